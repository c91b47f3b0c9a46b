#pragma once

// Throw-away TLS certificates for tests, made by the openssl program, and the rule for a tool
// that is missing: a skip on a developer's machine, a failure in CI, where everything the tests
// need is installed and a skip would hide that they never ran.

#include <gtest/gtest.h>

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace tarvik::testing {

struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
    // Why none could be made; empty when it could.
    QString problem;
};

// A self-signed certificate (EC P-256) naming `altName` ("IP:127.0.0.1", "DNS:x.example"; empty:
// no subjectAltName at all) and `commonName`, written into `folder` as cert.pem and key.pem.
// Without a TLS backend in Qt or without openssl, only a problem.
TestCertificate makeTestCertificate(const QString &folder, const QString &altName,
                                    const QString &commonName = QStringLiteral("tarvik test"));

// True when the environment variable CI is "true".
bool runningInCi();

} // namespace tarvik::testing

// Skips the test for `why`, or fails it under CI. Returns from the calling void function.
#define TARVIK_SKIP_OR_FAIL_IN_CI(why) \
    do { \
        if (::tarvik::testing::runningInCi()) \
            FAIL() << "CI must run this test: " << (why); \
        else \
            GTEST_SKIP() << (why); \
    } while (false)
