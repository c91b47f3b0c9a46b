#pragma once

// The signed-in user as a person record, for work made offline in their name.

#include "models/people/user.h"

#include <optional>

namespace tarvik {

class AuthenticationBox;

class UserService
{
public:
    // From the session stored in `box`; none when nobody's session is stored. Absent names read
    // as empty texts.
    static std::optional<User> getUser(const AuthenticationBox &box);
};

} // namespace tarvik
