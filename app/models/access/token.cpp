/*
 * Writes the tokens as a JSON map with the caller's tenant id; unset optional texts become "", so
 * every key is present.
 */
#include "models/access/token.h"

namespace tarvik {

ValueMap Token::toJson(const QString &tenantId) const
{
    ValueMap m;
    m.appendUnique("accessToken", accessToken.value_or(QString()));
    m.appendUnique("idToken", idToken);
    m.appendUnique("tokenType", tokenType.value_or(QString()));
    m.appendUnique("refreshToken", refreshToken.value_or(QString()));
    m.appendUnique("tenantId", tenantId);
    m.appendUnique("email", email.value_or(QString()));
    return m;
}

} // namespace tarvik
