#pragma once

// The hooks every server call passes, in the order they must run: maintenance, cookies, logging.

namespace tarvik {

class ApiClient;
class Store;

// `store` must outlive the client; its untyped boxes "cache" and "session" are looked up at
// each use.
void installRequestHooks(ApiClient &client, Store &store);

} // namespace tarvik
