/*
 * Adds three request hooks to an API client in their running order; of the three, only the logging
 * hook is handed the store.
 */
#include "config/request_hooks.h"

#include "config/api_client.h"
#include "config/cookie_hook.h"
#include "config/logging_hook.h"
#include "config/maintenance_hook.h"

#include <memory>

namespace tarvik {

void installRequestHooks(ApiClient &client, Store &store)
{
    client.addHook(std::make_shared<Maintenance>());
    client.addHook(std::make_shared<CookieHook>());
    client.addHook(std::make_shared<Logging>(store));
}

} // namespace tarvik
