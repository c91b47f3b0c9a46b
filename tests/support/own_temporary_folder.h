#pragma once

// Offline and work files go to the user's cache folder (and old ones are looked for in the
// system's temporary folder): a test program that writes them points both at a folder of its
// own, removed when the program ends, so no run leaves files behind or takes another run's.
// Include this header in one source file of the program.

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
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("cache"))));
    }
    void TearDown() override
    {
        restore("TMPDIR", m_previous);
        restore("XDG_CACHE_HOME", m_previousCache);
        m_dir.reset();
    }

private:
    static void restore(const char *name, const QByteArray &previous)
    {
        if (previous.isNull())
            qunsetenv(name);
        else
            qputenv(name, previous);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_previous;
    QByteArray m_previousCache;
};

[[maybe_unused]] inline const ::testing::Environment *const ownTemporaryFolder
        = ::testing::AddGlobalTestEnvironment(new OwnTemporaryFolder);

} // namespace tarvik::testing
