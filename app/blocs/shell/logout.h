#pragma once

namespace tarvik {

class Registry;

// Signs the user out and tells the sign-in form that the shell has left the signed-in screens.
// It navigates nowhere: the screens follow the authentication status.
void onLogout(Registry &registry);

} // namespace tarvik
