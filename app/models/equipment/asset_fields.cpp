#include "models/equipment/asset_fields.h"

#include "core/json.h"
#include "core/time_of_day.h"

#include <QTimeZone>

#include <cmath>

namespace tarvik::asset {

namespace {
QString g_apiHost;
}

void throwElementKind(const char *expected, const Value &actual)
{
    throw JsonTypeError(QStringLiteral("list element"), QLatin1StringView(expected),
                        QLatin1StringView(actual.typeName()));
}

void throwStoredKind(int index, const char *expected, const Value &actual)
{
    throw StoreDecodeError(
            QStringLiteral("stored field %1: expected %2, found %3")
                    .arg(index)
                    .arg(QLatin1StringView(expected), QLatin1StringView(actual.typeName()))
                    .toStdString());
}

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

QString apiHost()
{
    return g_apiHost;
}

void setApiHost(const QString &host)
{
    g_apiHost = host;
}

std::optional<QDateTime> parseDate(const Value &text)
{
    if (!text.isText() || text.toText().isEmpty())
        return std::nullopt;
    QDateTime dt = QDateTime::fromString(text.toText(), Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text.toText(), Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text.toText(), Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

std::optional<Value> timeOfDay(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(u':');
    if (parts.size() < 2)
        return std::nullopt;
    bool okHour = false;
    bool okMinute = false;
    const int hour = parts.at(0).toInt(&okHour);
    const int minute = parts.at(1).toInt(&okMinute);
    if (!okHour || !okMinute)
        return std::nullopt;
    return Value::fromRecord(TimeOfDay{hour, minute});
}

bool isFalsy(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null:
        return true;
    case Value::Type::Bool:
        return !v.toBool();
    case Value::Type::Int:
        return v.toInt() == 0;
    case Value::Type::Double:
        return v.toDouble() == 0.0;
    case Value::Type::Text:
        return v.toText().trimmed().isEmpty();
    case Value::Type::Bytes:
        return v.toBytes().isEmpty();
    case Value::Type::List:
        return v.toList().isEmpty();
    case Value::Type::Map:
        return v.toMap().isEmpty();
    default:
        return false;
    }
}

} // namespace tarvik::asset
