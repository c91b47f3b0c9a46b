#pragma once

// What a test of the shell, of its state holders or of a sign-in screen starts from. A fixture
// derives from one and calls its SetUp and TearDown.

#include "config/api_client.h"
#include "core/clock.h"
#include "core/registry.h"
#include "database/store.h"
#include "storages/abstract_box.h"
#include "support/fake_server/fake_server.h"
#include "support/sign_in_setup.h"

#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace tarvik::testing {

// The fake company server behind the test's own client.
class ServerSetup : public ::testing::Test
{
public:
    void SetUp() override;

    FakeServer server;
    ApiClient client;
};

// A store in a temporary folder laid out as the program's, in use by the box classes while it is
// open. The set-ups below hold one.
class StoreFolder
{
public:
    void openStore();
    // What still runs on the store must have ended.
    void closeStore();
    // Closes the store and opens the folder again, as the next run of the program would.
    void reopenStore();

    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
};

// The store alone, for the box classes and the rules that read boxes.
class BoxStoreSetup : public ::testing::Test, public StoreFolder
{
public:
    void SetUp() override;
    void TearDown() override;
};

// Besides the server: the store.
class StoreAndServerSetup : public ServerSetup, public StoreFolder
{
public:
    void SetUp() override;
    // Closes the store; what still runs on it must have ended.
    void TearDown() override;
};

// Besides: the sign-in side over the client, a fixed clock, and a registry serving the sign-in
// state holders.
class ShellTestSetup : public StoreAndServerSetup, public SignInSetup
{
public:
    explicit ShellTestSetup(Unprovided unprovided = Unprovided::Create)
        : SignInSetup(client), registry(unprovided)
    { }

    void SetUp() override;

    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC)};
    Registry registry;
};

} // namespace tarvik::testing
