/*
 * Finds map values by key form and reports failed reads as JsonTypeError. The header's read
 * templates call lookup first and then Convert, handing on the key form lookup reported, so an
 * error names the form that matched. A null counts as absent in lookup, which leaves the choice
 * between default and error to its caller.
 */
#include "core/json_reader.h"

namespace tarvik {

namespace {
std::string typeErrorMessage(const QString &key, const QString &expected, const QString &actual)
{
    // required() passes "present" as a marker, not a type, so the actual type is left out.
    if (expected == QLatin1String("present"))
        return QStringLiteral("Missing value for key \"%1\"").arg(key).toStdString();
    return QStringLiteral("Wrong type for key \"%1\": expected %2, got %3")
            .arg(key, expected, actual)
            .toStdString();
}
} // namespace

// The base is built before the members, so the message reads the strings before they are moved
// from.
JsonTypeError::JsonTypeError(QString key, QString expected, QString actual)
    : std::runtime_error(typeErrorMessage(key, expected, actual)), m_key(std::move(key)),
      m_expected(std::move(expected)), m_actual(std::move(actual))
{ }

namespace json {

QString Keys::joined() const
{
    QString out;
    for (const char *k : m_keys) {
        if (!out.isEmpty())
            out += u'/';
        out += QString::fromUtf8(k);
    }
    return out;
}

const Value *lookup(const ValueMap &object, const Keys &keys, const char **foundKey)
{
    for (const char *k : keys.list()) {
        const Value *v = object.find(MapKey(k));
        if (v && !v->isNull()) {
            if (foundKey)
                *foundKey = k;
            return v;
        }
    }
    // With no match the first form is reported, so required() can name it.
    if (foundKey)
        *foundKey = keys.list().isEmpty() ? "" : keys.list().first();
    return nullptr;
}

void throwType(const char *key, const char *expected, const Value &actual)
{
    throw JsonTypeError(QString::fromUtf8(key ? key : ""), QString::fromUtf8(expected),
                        QString::fromUtf8(actual.typeName()));
}

void throwRange(const char *key, const Value &actual)
{
    throw JsonTypeError(QString::fromUtf8(key ? key : ""), QStringLiteral("int"),
                        QStringLiteral("int %1 out of range").arg(actual.toInt()));
}

QDateTime Convert<QDateTime>::from(const Value &v, const char *key)
{
    if (v.isDateTime())
        return v.toDateTime();
    if (!v.isText())
        throwType(key, "DateTime", v);
    // Text without a zone offset is taken as local time.
    QDateTime dt = QDateTime::fromString(v.toText(), Qt::ISODateWithMs);
    if (!dt.isValid())
        throw JsonTypeError(QString::fromUtf8(key ? key : ""), QStringLiteral("DateTime"),
                            QStringLiteral("String \"%1\"").arg(v.toText()));
    return dt;
}

} // namespace json
} // namespace tarvik
