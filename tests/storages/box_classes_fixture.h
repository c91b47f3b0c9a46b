#pragma once

// A store laid out as the program's over a temporary folder, put in place for the box classes.

#include "storages/abstract_box.h"
#include "support/shell_test_setup.h"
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
    void SetUp() override { m_folder.openStore(); }
    void TearDown() override { m_folder.closeStore(); }

    // Closes every box and opens the folder again, as the next run of the program would.
    void restart() { m_folder.reopenStore(); }
    Store &store() { return *m_folder.store; }

private:
    StoreFolder m_folder;
};

} // namespace tarvik::testing
