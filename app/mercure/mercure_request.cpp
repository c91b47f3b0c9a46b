/*
 * Makes the address and the headers of a hub connection, without sending anything. The address is
 * put together as text from the hub and the encoded topics, then parsed and checked as a whole, so
 * a bad hub shows up as an exception before any connection is tried. The headers depend only on
 * the arguments.
 */
#include "mercure/mercure_request.h"

#include "config/environment.h"
#include "mercure/mercure_event.h"

namespace tarvik {

QString encodeUriComponent(const QString &text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index outside kHex.
        const auto c = static_cast<unsigned char>(byte);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\''
                || c == '(' || c == ')';
        if (kept) {
            out += QLatin1Char(char(c));
        } else {
            // The high four bits come first: "é" is the bytes C3 A9 and becomes "%C3%A9". A space
            // becomes "%20", not "+".
            out += u'%';
            out += QLatin1Char(kHex[c >> 4]);
            out += QLatin1Char(kHex[c & 0xF]);
        }
    }
    return out;
}

QUrl MercureRequest::build(const QString &hub, const QStringList &topics)
{
    if (topics.isEmpty())
        throw MercureRequestException(
                hub, topics,
                QStringLiteral("Missing one or many expression matching one or several topics"));
    QStringList parts;
    parts.reserve(topics.size());
    for (const QString &topic : topics)
        parts.append(QStringLiteral("topic=") + encodeUriComponent(topic));
    const QString text = hub + u'?' + parts.join(u'&');
    // Strict parsing refuses a malformed address where the tolerant mode would try to repair it.
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so the comparisons below also hold for a hub written
    // with "HTTPS".
    const QString scheme = url.scheme();
    // A hub that is a bare host with no slash after it has an empty path and is refused here.
    if (!url.isValid() || url.host().isEmpty() || !url.path().startsWith(u'/')
        || (scheme != u"https" && scheme != u"http"))
        throw MercureRequestException(
                hub, topics,
                QStringLiteral("Mercure: Malformed Uniform Resource Identifier (URI): ") + hub);
    // The cookies that grant the topics travel with the request: never in the clear to another
    // machine.
    if (scheme == u"http" && !isLoopbackHost(url.host()))
        throw MercureRequestException(
                hub, topics,
                QStringLiteral("Mercure: the hub address must use HTTPS (plain HTTP only to this "
                               "machine): ")
                        + hub);
    return url;
}

MercureRequest::Headers MercureRequest::headers(const std::optional<QByteArray> &cookie,
                                                const std::optional<QString> &lastEventId)
{
    Headers out{{"Accept", "text/event-stream"},
                {"Cache-Control", "no-cache"},
                {"Keep-Alive", "timeout=5, max=1000"}};
    // Presence decides, not content: a cookie that is set but empty still adds its header.
    if (cookie)
        out.append({"Cookie", *cookie});
    if (lastEventId)
        out.append({"Last-Event-ID", lastEventId->toUtf8()});
    return out;
}

} // namespace tarvik
