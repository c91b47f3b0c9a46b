#include "core/utils/text_utils.h"

namespace tarvik {

namespace {

// The lower-cased text with, for every unit of it, the range of the source character it came
// from. Lower-casing can change the length ("İ" gives two units), so positions found in the
// lower-cased copy are mapped back through this instead of being used on the source directly.
struct LoweredText
{
    QString text;
    QList<qsizetype> sourceStart;
    QList<qsizetype> sourceEnd;
};

LoweredText lowered(const QString &source)
{
    LoweredText out;
    out.text.reserve(source.size());
    out.sourceStart.reserve(source.size());
    out.sourceEnd.reserve(source.size());
    for (qsizetype i = 0; i < source.size();) {
        const qsizetype len = (source.at(i).isHighSurrogate() && i + 1 < source.size()
                               && source.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        const QString lower = source.mid(i, len).toLower();
        for (qsizetype k = 0; k < lower.size(); ++k) {
            out.sourceStart.append(i);
            out.sourceEnd.append(i + len);
        }
        out.text += lower;
        i += len;
    }
    return out;
}

} // namespace

TextStyle highlightStyle()
{
    return TextStyle{700, Color::fromArgb(0xFF000000)};
}

TextSpans highlightOccurrences(const QString &text, const QString &query)
{
    if (query.isEmpty())
        return {TextSpan{text, std::nullopt}};
    const LoweredText lowText = lowered(text);
    const QString lowQuery = query.toLower();
    if (lowQuery.isEmpty() || !lowText.text.contains(lowQuery))
        return {TextSpan{text, std::nullopt}};

    TextSpans spans;
    qsizetype plainFrom = 0; // in the source text
    qsizetype searchFrom = 0; // in the lowered text
    while (true) {
        const qsizetype found = lowText.text.indexOf(lowQuery, searchFrom);
        if (found < 0)
            break;
        const qsizetype lowEnd = found + lowQuery.size();
        const qsizetype start = qMax(lowText.sourceStart.at(found), plainFrom);
        const qsizetype end = lowText.sourceEnd.at(lowEnd - 1);
        if (start > plainFrom)
            spans.append(TextSpan{text.mid(plainFrom, start - plainFrom), std::nullopt});
        if (end > start)
            spans.append(TextSpan{text.mid(start, end - start), highlightStyle()});
        plainFrom = qMax(plainFrom, end);
        searchFrom = lowEnd;
    }
    if (plainFrom < text.size())
        spans.append(TextSpan{text.mid(plainFrom), std::nullopt});
    return spans;
}

} // namespace tarvik
