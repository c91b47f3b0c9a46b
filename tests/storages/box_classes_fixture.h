#pragma once

// A store laid out as the program's over a temporary folder, put in place for the box classes.

#include "storages/abstract_box.h"
#include "support/test_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::testing {

template<class T>
T withId(qint64 id)
{
    T t;
    t.id = id;
    return t;
}

class BoxClassesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        open();
    }
    void TearDown() override
    {
        m_use.reset();
        m_store.reset();
    }

    // Closes every box and opens the folder again, as the next run of the program would.
    void restart()
    {
        m_use.reset();
        m_store.reset();
        open();
    }
    Store &store() { return *m_store; }

private:
    void open()
    {
        m_store = openTestStore(m_dir.path());
        m_use = std::make_unique<ScopedBoxStore>(*m_store);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ScopedBoxStore> m_use;
};

} // namespace tarvik::testing
