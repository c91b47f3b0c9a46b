/*
 * Turns both the certificate's names and the host into one comparable form, then looks for a first
 * match; no match yields the reason as text.
 */
#include "config/certificate_names.h"

#include <QHostAddress>
#include <QUrl>

namespace tarvik {

namespace {

QString dnsForm(QString name)
{
    name = name.trimmed().toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

bool dnsMatches(const QString &pattern, const QString &host)
{
    if (pattern == host)
        return true;
    if (!pattern.startsWith(QLatin1String("*.")))
        return false;
    // Keeps the leading dot: "*.example.com" gives ".example.com", which has the two dots
    // required.
    const QString rest = pattern.mid(1);
    // "*.com" would stand for a whole top-level domain.
    if (rest.count(u'.') < 2)
        return false;
    // Cutting at the first dot lets the wildcard cover one label only: "a.example.com" matches,
    // "a.b.example.com" and "example.com" do not.
    const qsizetype dot = host.indexOf(u'.');
    return dot > 0 && host.mid(dot) == rest;
}

} // namespace

std::optional<QString> unnamedHost(const QSslCertificate &leaf, const QString &host)
{
    const auto names = leaf.subjectAlternativeNames();
    const QList<QString> dns = names.values(QSsl::DnsEntry);
    const QList<QString> ips = names.values(QSsl::IpAddressEntry);
    if (dns.isEmpty() && ips.isEmpty())
        return QStringLiteral("the server's certificate names no host name in a "
                              "subjectAltName (a common name alone is not accepted)");
    QHostAddress address;
    // An IP literal is compared with the IP entries alone, never with DNS names or wildcards.
    if (address.setAddress(host)) {
        for (const QString &ip : ips) {
            // Strict: an IPv4 address does not equal its IPv6-mapped form.
            if (QHostAddress(ip).isEqual(address, QHostAddress::StrictConversion))
                return std::nullopt;
        }
    } else {
        const QString wanted = dnsForm(QString::fromLatin1(QUrl::toAce(host)));
        for (const QString &name : dns) {
            // toAce gives an empty result for an invalid host, which must not match an empty
            // entry.
            if (!wanted.isEmpty() && dnsMatches(dnsForm(name), wanted))
                return std::nullopt;
        }
    }
    return QStringLiteral("the server's certificate does not name the host name %1 in its "
                          "subjectAltName")
            .arg(host);
}

} // namespace tarvik
