#include "models/document/log.h"

#include <QRegularExpression>

#include <limits>

namespace tarvik {

std::optional<qint64> hundredthsOf(const QString &text)
{
    static const QRegularExpression syntax(
            QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?\\s*$"));
    const auto m = syntax.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    const bool negative = m.captured(1) == u"-";
    QString digits = m.captured(2) + m.captured(3);
    bool ok = true;
    const qint64 exponent = m.captured(4).isEmpty() ? 0 : m.captured(4).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // digits × 10^(shift): the fraction moves left by its length, the factor 100 right by two.
    qint64 shift = exponent + 2 - m.captured(3).size();
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (shift < 0) {
        if (-shift >= digits.size())
            return 0;
        digits.chop(-shift);
        shift = 0;
    }
    if (digits == u"0")
        return 0;
    if (digits.size() + shift > 19)
        return std::nullopt;
    digits.append(QString(shift, u'0'));
    const quint64 magnitude = digits.toULongLong(&ok);
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (!ok || magnitude > limit)
        return std::nullopt;
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

Log Log::fromJson(const ValueMap &json)
{
    Log l;
    l.id = json::required<qint64>(json, "id");
    const Value &nom = asset::get(json, "nom");
    if (!(nom.isText() && nom.toText().isEmpty()))
        l.nom = json::maybe<QString>(json, "nom");
    const Value &number = asset::get(json, "number");
    if (!number.isNull()) {
        l.number = hundredthsOf(number.textForm());
        if (!l.number)
            throw ValueFormatError("number: not a decimal number");
    }
    l.color = json::maybe<QString>(json, "color");
    const Value &date = asset::get(json, "date");
    if (!(date.isText() && date.toText().isEmpty()))
        l.date = json::maybe<QString>(json, "date");
    l.equipmentId = json::maybe<qint64>(json, "equipmentId");
    l.processId = json::maybe<qint64>(json, "process_id");
    l.status = json::optional<ValueMap>(json, "status");
    l.equipmentEtat = json::maybe<Status>(json, "equipment_etat");
    return l;
}

Log Log::copyWidth(std::optional<qint64> newEquipmentId) const
{
    Log l = *this;
    if (newEquipmentId)
        l.equipmentId = newEquipmentId;
    return l;
}

using stored::put;

void LogAdapter::writeFields(BinaryWriter &out, const Log &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 10);
    w.field(0, put(e.id));
    w.field(1, put(e.nom));
    w.field(2, put(e.number));
    w.field(3, put(e.color));
    w.field(4, put(e.date));
    w.field(5, put(e.equipmentId));
    w.field(6, put(e.processId));
    w.field(7, put(e.status));
    w.field(8, put(e.equipmentEtat));
    w.field(9, put(e.isTemporary));
}

Log LogAdapter::readFields(const RecordReader &f) const
{
    Log l;
    l.id = stored::required<qint64>(f, 0);
    l.nom = stored::optional<QString>(f, 1);
    l.number = stored::optional<qint64>(f, 2);
    l.color = stored::optional<QString>(f, 3);
    l.date = stored::optional<QString>(f, 4);
    l.equipmentId = stored::optional<qint64>(f, 5);
    l.processId = stored::optional<qint64>(f, 6);
    l.status = stored::optional<ValueMap>(f, 7);
    l.equipmentEtat = stored::optional<Status>(f, 8);
    l.isTemporary = stored::optional<bool>(f, 9);
    return l;
}

} // namespace tarvik
