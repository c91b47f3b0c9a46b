#include "support/shell_test_setup.h"

#include "modules/app/root_providers.h"
#include "support/api_test_helpers.h"
#include "support/test_store.h"

namespace tarvik::testing {

void ShellTestSetup::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    store = openTestStore(dir.path());
    scoped = std::make_unique<ScopedBoxStore>(*store);
    ASSERT_TRUE(server.listen());
    pointSharedClientAt(server.baseUrl());
    provideSignInServices(registry, repository, records, clock, 0);
}

void ShellTestSetup::TearDown()
{
    scoped.reset();
    store.reset();
}

} // namespace tarvik::testing
