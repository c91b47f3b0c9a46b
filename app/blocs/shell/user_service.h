#pragma once

// The signed-in user as a person record, for work made offline in their name.

#include "models/people/user.h"

#include <optional>

namespace tarvik {

class UserService
{
public:
    // From the stored session; none when nobody's session is stored. Absent names read as
    // empty texts.
    static std::optional<User> getUser();
};

} // namespace tarvik
