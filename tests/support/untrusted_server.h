#pragma once

// A server whose certificate nobody trusts, as a captive portal's or a TLS-inspecting gateway's.

#include "support/fake_server/fake_server.h"
#include "support/test_certificate.h"

#include <QSslConfiguration>
#include <QString>

namespace tarvik::testing {

// Listens over TLS on the loopback address with a fresh self-signed certificate written into
// `folder`. Why it could not, or empty.
inline QString listenUntrusted(FakeServer &server, const QString &folder)
{
    const TestCertificate made = makeTestCertificate(folder, QStringLiteral("IP:127.0.0.1"));
    if (!made.problem.isEmpty())
        return made.problem;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(made.certificate);
    tls.setPrivateKey(made.key);
    return server.listenTls(tls) ? QString() : QStringLiteral("no TLS listener");
}

} // namespace tarvik::testing
