#pragma once

// Offline files go to the system's temporary folder: a test program that writes them points it
// at a folder of its own, removed when the program ends, so no run leaves files behind. Include
// this header in one source file of the program.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::testing {

class OwnTemporaryFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        m_previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
    }
    void TearDown() override
    {
        if (m_previous.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previous);
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_previous;
};

[[maybe_unused]] inline const ::testing::Environment *const ownTemporaryFolder
        = ::testing::AddGlobalTestEnvironment(new OwnTemporaryFolder);

} // namespace tarvik::testing
