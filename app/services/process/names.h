#pragma once

#include "models/people/user.h"

#include <QString>

namespace tarvik {

// "nom prenom", as the user records carry it (made again when a record has none).
inline QString userFullName(const User &user)
{
    return user.fullName ? *user.fullName : user.nom + QLatin1Char(' ') + user.prenom;
}

} // namespace tarvik
