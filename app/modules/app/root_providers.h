#pragma once

// The repositories and state holders the root view serves to every screen, each made at its
// first lookup and kept until the root view goes.

namespace tarvik {

class ApiClient;
class AuthenticationRepository;
class Clock;
class Registry;
class SignInRecords;

// Provides them in `registry`, which should refuse what is not provided; the repositories send
// through `api`, which must outlive the registry. The process form engine takes the window's
// Navigator from the registry: serve one before its first lookup.
void provideRootServices(Registry &registry, ApiClient &api);

// The sign-in side, over the entry point's repository and records, which must outlive the
// registry: the authentication and login state holders and the repository itself by lookup.
void provideSignInServices(Registry &registry, AuthenticationRepository &repository,
                           SignInRecords &records, const Clock &clock,
                           int firstStatusDelayMs = 1000);

} // namespace tarvik
