#pragma once

// Whether a server's certificate names the host it was reached at, by its subjectAltName only:
// a common name alone no longer names a host, and a name matched only there is not enough.

#include <QSslCertificate>
#include <QString>

#include <optional>

namespace tarvik {

// Why `leaf` does not name `host` (a DNS name or an IP literal); none when it does. A DNS name
// matches exactly (case aside) or through a wildcard standing for the whole first label of a
// name of three labels or more.
std::optional<QString> unnamedHost(const QSslCertificate &leaf, const QString &host);

} // namespace tarvik
