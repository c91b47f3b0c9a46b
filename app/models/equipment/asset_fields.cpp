/*
 * Implements the shared helpers for reading server JSON: key lookup, JSON or decimals carried as
 * text, and the server address for file paths. Bad JSON text throws, whereas parseDecimalText
 * returns none and lets its caller decide whether that is an error.
 */
#include "models/equipment/asset_fields.h"

#include "core/json.h"
#include "core/time_of_day.h"

#include <QTimeZone>

#include <cmath>

namespace tarvik::asset {

void throwElementKind(const char *expected, const Value &actual)
{
    throw JsonTypeError(QStringLiteral("list element"), QLatin1StringView(expected),
                        QLatin1StringView(actual.typeName()));
}

// Hands out a reference instead of a copy, so the map has to outlive the result.
const Value &get(const ValueMap &json, const char *key)
{
    return json.value(MapKey(key));
}

ValueMap objectOrEmpty(const ValueMap &json, const char *key)
{
    return json::optional<ValueMap>(json, key);
}

Value decodeJsonText(const QString &text, const char *key)
{
    const QByteArray utf8 = text.toUtf8();
    try {
        return parseJson(utf8);
    } catch (const JsonParseError &e) {
        // Rethrows with the same offset and puts the key before the reason, so the error tells
        // which field held the bad text.
        throw JsonParseError(e.offset(),
                             QStringLiteral("%1: %2").arg(QLatin1StringView(key), e.reason()));
    }
}

std::optional<double> decimal(const ValueMap &json, const char *key)
{
    return json::maybe<double>(json, key);
}

std::optional<double> parseDecimalText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only the plain decimal syntax: no hexadecimal, no "inf" or "nan" words.
    for (QChar c : t) {
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace tarvik::asset

namespace tarvik {

ReadContext ReadContext::forServer(const QUrl &baseUrl)
{
    QString host = baseUrl.toString();
    // fileUrl adds its own "/", so keeping this one would double it in each address.
    if (host.endsWith(u'/'))
        host.chop(1);
    return ReadContext{host};
}

} // namespace tarvik
