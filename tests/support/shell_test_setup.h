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

// Besides: a store in a temporary folder laid out as the program's.
class StoreAndServerSetup : public ServerSetup
{
public:
    void SetUp() override;
    // Closes the store; what still runs on it must have ended.
    void TearDown() override;

    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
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
