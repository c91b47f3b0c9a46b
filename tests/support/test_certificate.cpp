/*
 * Runs openssl to write a key and a certificate as PEM files, then loads both into Qt types. Each
 * failure ends in `problem` instead of an assertion, so the caller chooses between skipping and
 * failing.
 */
#include "support/test_certificate.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>

namespace tarvik::testing {

TestCertificate makeTestCertificate(const QString &folder, const QString &altName,
                                    const QString &commonName)
{
    TestCertificate made;
    if (!QSslSocket::supportsSsl()) {
        made.problem = QStringLiteral("Qt has no TLS backend");
        return made;
    }
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        made.problem = QStringLiteral("openssl is not installed");
        return made;
    }
    QProcess p;
    // The output names below are relative, so this is what places them in `folder`.
    p.setWorkingDirectory(folder);
    // -nodes leaves the key unencrypted, so it can be read back without a passphrase.
    QStringList arguments{"req",    "-x509",    "-newkey",
                          "ec",     "-pkeyopt", "ec_paramgen_curve:prime256v1",
                          "-nodes", "-keyout",  "key.pem",
                          "-out",   "cert.pem", "-days",
                          "2",      "-subj",    "/CN=" + commonName};
    if (!altName.isEmpty())
        arguments << "-addext"
                  << "subjectAltName=" + altName;
    p.start(openssl, arguments);
    // False also when the program never started or is still running after 60 seconds; the exit
    // code means something only after a normal exit.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        made.problem
                = QStringLiteral("openssl failed: ") + QString::fromUtf8(p.readAllStandardError());
        return made;
    }
    QFile cert(folder + QStringLiteral("/cert.pem"));
    QFile key(folder + QStringLiteral("/key.pem"));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        made.problem = QStringLiteral("openssl wrote no files");
        return made;
    }
    made.certificate = QSslCertificate(cert.readAll(), QSsl::Pem);
    made.key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    // Qt reports unparsable PEM data as a null object, not as an error.
    if (made.certificate.isNull() || made.key.isNull())
        made.problem = QStringLiteral("openssl wrote no readable certificate and key");
    return made;
}

bool runningInCi()
{
    // An exact match: "1" or "TRUE" does not count as CI.
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace tarvik::testing
