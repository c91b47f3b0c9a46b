/*
 * Reads log entries from the server's JSON and converts their number to hundredths without
 * floating point. Log::fromJson hands the number's text form to hundredthsOf and turns a refusal
 * into a ValueFormatError; empty names and dates are treated as absent.
 */
#include "models/document/log.h"

#include <QRegularExpression>

#include <limits>

namespace tarvik {

std::optional<qint64> hundredthsOf(const QString &text)
{
    static const QRegularExpression syntax(
            QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?\\s*$"));
    const auto m = syntax.match(text);
    // Both digit groups are optional in the pattern, so "." or an empty text matches and has to be
    // refused here; "5." and ".5" pass.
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
    // Tested before the length check, which would otherwise refuse a zero with a large exponent
    // such as "0e30".
    if (digits == u"0")
        return 0;
    // The largest qint64 has 19 digits, so anything longer cannot fit; this also bounds the zeros
    // appended next.
    if (digits.size() + shift > 19)
        return std::nullopt;
    digits.append(QString(shift, u'0'));
    const quint64 magnitude = digits.toULongLong(&ok);
    // The negative range reaches one further than the positive one. Negating in unsigned
    // arithmetic lets that lowest value through without signed overflow.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (!ok || magnitude > limit)
        return std::nullopt;
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

Log Log::fromJson(const ValueMap &json)
{
    Log l;
    l.id = json::required<qint64>(json, "id");
    // An empty name stays absent instead of becoming an empty text; the date below follows the
    // same rule.
    const Value &nom = asset::get(json, "nom");
    if (!(nom.isText() && nom.toText().isEmpty()))
        l.nom = json::maybe<QString>(json, "nom");
    const Value &number = asset::get(json, "number");
    // Null means no number, but an empty, malformed or too large one throws.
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

// Passing none keeps the current equipment, so this copy cannot clear it.
Log Log::copyWidth(std::optional<qint64> newEquipmentId) const
{
    Log l = *this;
    if (newEquipmentId)
        l.equipmentId = newEquipmentId;
    return l;
}

template<>
struct stored::Declared<Log>
{
    static constexpr Fields fields{
            field(0, &Log::id),          field(1, &Log::nom),    field(2, &Log::number),
            field(3, &Log::color),       field(4, &Log::date),   field(5, &Log::equipmentId),
            field(6, &Log::processId),   field(7, &Log::status), field(8, &Log::equipmentEtat),
            field(9, &Log::isTemporary),
    };
};
template class DeclaredAdapter<Log>;

} // namespace tarvik
