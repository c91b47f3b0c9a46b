#pragma once

#include "core/value.h"

#include <QString>

#include <optional>

namespace tarvik {

// The token set of a Microsoft (OpenID Connect) sign-in.
struct Token
{
    QString idToken = {};
    std::optional<QString> accessToken = {};
    std::optional<QString> tokenType = {};
    std::optional<QString> refreshToken = {};
    std::optional<QString> email = {};

    // The tenant is a deployment setting, not part of the token; absent texts are written "".
    ValueMap toJson(const QString &tenantId) const;

    friend bool operator==(const Token &, const Token &) = default;
};

} // namespace tarvik
