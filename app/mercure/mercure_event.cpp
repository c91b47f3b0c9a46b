/*
 * Turns the text of one hub event into values. A block that comes as one text is cut into lines,
 * each line into a field name and value, and the fields are folded into one result, where data
 * lines add up and a later line of another field replaces an earlier one. Lines that mean nothing
 * are passed over rather than reported.
 */
#include "mercure/mercure_event.h"

#include <limits>

namespace tarvik {

// Both views point into the text behind `line` and must not outlive it. "data:  x" with two spaces
// gives "data" and " x"; a line without a colon is all name.
EventField splitEventLine(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return {line, {}};
    QStringView value = line.mid(colon + 1);
    if (value.startsWith(u' '))
        value = value.mid(1);
    return {line.left(colon), value};
}

std::optional<qint64> parseRetry(QStringView value)
{
    // Digits only: a sign, blanks or a fraction leave it unset. Too many digits for 64 bits is
    // still a wait, the longest there is: the client clamps it.
    if (value.isEmpty())
        return std::nullopt;
    constexpr qint64 kLongest = std::numeric_limits<qint64>::max();
    qint64 retry = 0;
    for (QChar c : value) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Compared before multiplying, so the result cannot overflow: at 922337203685477580 a
        // digit 7 still fits exactly, while an 8 gives kLongest, where further digits keep it. A
        // non-digit after that still returns none.
        retry = retry > (kLongest - digit) / 10 ? kLongest : retry * 10 + digit;
    }
    return retry;
}

BlockFields readBlockLines(const QStringList &lines)
{
    BlockFields out;
    MercureEvent &event = out.event;
    for (const QString &line : lines) {
        const EventField field = splitEventLine(line);
        if (field.name.isEmpty())
            continue;
        if (field.name == u"event") {
            event.type = field.value.toString();
        } else if (field.name == u"data") {
            // "data: a" then "data: b" gives "a\nb\n". A bare "data" adds just "\n" and still sets
            // hasData.
            event.data += field.value;
            event.data += u'\n';
            out.hasData = true;
        } else if (field.name == u"id") {
            // The event takes the value either way; an earlier id without U+0000 stays in out.id.
            event.id = field.value.toString();
            // As the event-stream format says, an id holding U+0000 is not a last event id.
            if (!field.value.contains(QChar(u'\0')))
                out.id = event.id;
        } else if (field.name == u"retry") {
            // A value that does not parse leaves the one from an earlier "retry" line in place.
            if (const std::optional<qint64> retry = parseRetry(field.value)) {
                event.retry = *retry;
                out.retry = retry;
            }
        }
    }
    return out;
}

MercureEvent MercureEvent::fromLines(const QStringList &lines)
{
    return readBlockLines(lines).event;
}

MercureEvent MercureEvent::raw(const QString &block)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < block.size(); ++i) {
        const QChar c = block.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(block.mid(start, i - start));
        // CR LF is one line end: in "a\r\nb" the LF at index 2 is skipped and the next line starts
        // at 3, with no empty line between.
        if (c == u'\r' && i + 1 < block.size() && block.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // The last line may lack its line end; a block that ends with one gets no extra empty line.
    if (start < block.size())
        lines.append(block.mid(start));
    return fromLines(lines);
}

QString MercureEvent::toString() const
{
    // Concatenated: an argument may hold "%1".
    return QStringLiteral("MercureEvent(id: ") + id + QStringLiteral(", data: ") + data
            + QStringLiteral(", type: ") + type + QStringLiteral(", retry: ")
            + QString::number(retry) + u')';
}

} // namespace tarvik
