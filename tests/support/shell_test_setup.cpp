/*
 * Builds the fixtures in layers, each SetUp running its base's steps before its own.
 */
#include "support/shell_test_setup.h"

#include "modules/app/root_providers.h"
#include "support/api_test_helpers.h"
#include "support/test_store.h"

namespace tarvik::testing {

void ServerSetup::SetUp()
{
    ASSERT_TRUE(server.listen());
    pointClientAt(client, server.baseUrl());
}

void StoreFolder::openStore()
{
    ASSERT_TRUE(dir.isValid());
    store = openTestStore(dir.path());
    scoped = std::make_unique<ScopedBoxStore>(*store);
}

void StoreFolder::closeStore()
{
    // The scope was built on *store, so it goes before the store it refers to.
    scoped.reset();
    store.reset();
}

void StoreFolder::reopenStore()
{
    closeStore();
    openStore();
}

void BoxStoreSetup::SetUp()
{
    openStore();
}

void BoxStoreSetup::TearDown()
{
    closeStore();
}

void StoreAndServerSetup::SetUp()
{
    openStore();
    // A failed ASSERT returns only from the function it stands in, so each layer has to check
    // before it goes on with a half-made fixture.
    if (HasFatalFailure())
        return;
    ServerSetup::SetUp();
}

void StoreAndServerSetup::TearDown()
{
    closeStore();
}

void ShellTestSetup::SetUp()
{
    StoreAndServerSetup::SetUp();
    if (HasFatalFailure())
        return;
    provideSignInServices(registry, repository, records, clock, 0);
}

} // namespace tarvik::testing
