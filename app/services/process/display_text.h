#pragma once

#include "core/value.h"
#include "models/people/user.h"

#include <QString>

namespace tarvik {

// "nom prenom", as the user records carry it (made again when a record has none).
inline QString userFullName(const User &user)
{
    return user.fullName ? *user.fullName : user.nom + QLatin1Char(' ') + user.prenom;
}

// The text a plain value shows: a text as is, a number or boolean in its usual form, a list or
// map as compact JSON. Throws std::runtime_error for what JSON cannot hold.
QString valueText(const Value &value);

} // namespace tarvik
