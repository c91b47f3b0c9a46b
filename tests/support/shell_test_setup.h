#pragma once

// What a test of the shell, of its state holders or of a sign-in screen starts from. A fixture
// derives from one and calls its SetUp and TearDown.

#include "config/api_client.h"
#include "config/secure_storage.h"
#include "core/clock.h"
#include "core/registry.h"
#include "database/store.h"
#include "platform/memory_secure_store.h"
#include "repositories/authentication_repository.h"
#include "storages/abstract_box.h"
#include "storages/sign_in_records.h"
#include "support/fake_server/fake_server.h"

#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace tarvik::testing {

// A store in a temporary folder laid out as the program's, and the fake company server behind
// the test's own client.
class StoreAndServerSetup : public ::testing::Test
{
public:
    void SetUp() override;
    // Closes the store; what still runs on it must have ended.
    void TearDown() override;

    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    FakeServer server;
    ApiClient client;
};

// Besides: the secure store in memory with the sign-in records and repository over it, a fixed
// clock, and a registry serving the sign-in state holders.
class ShellTestSetup : public StoreAndServerSetup
{
public:
    explicit ShellTestSetup(Unprovided unprovided = Unprovided::Create) : registry(unprovided) { }

    void SetUp() override;

    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_TEST")};
    AuthenticationRepository repository{client, records, nullptr};
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC)};
    Registry registry;
};

} // namespace tarvik::testing
