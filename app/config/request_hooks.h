#pragma once

// The hooks every server call passes, in the order they must run: maintenance, cookies, logging.

namespace tarvik {

class ApiClient;
class Store;

// `store` must hold the open untyped boxes "cache" and "session".
void installRequestHooks(ApiClient &client, Store &store);

} // namespace tarvik
