/*
 * Decides whether dynamic values count as empty, whether a query occurs in a text regardless of
 * case and accents, and whether a text reads as a number or a plain email address. Search folds
 * the text and the query with the same function, one table lookup per code point, so both sides
 * meet in one spelling. The number check walks the grammar by hand first and leaves only the range
 * question to std::from_chars.
 */
#include "core/utils/utilities.h"

#include "core/utils/latin_folding_table.h"
#include "core/utils/string_utils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tarvik {

namespace {

// Binary search, so latinFoldingTable must stay sorted by ascending code. A null result means the
// code point has no folding and is kept as it is.
const char *foldingFor(char32_t code)
{
    using detail::latinFoldingTable;
    const auto *end = std::end(latinFoldingTable);
    const auto *it = std::lower_bound(
            std::begin(latinFoldingTable), end, code,
            [](const detail::FoldingEntry &e, char32_t c) { return e.code < c; });
    // lower_bound stops at the first entry not below the code, which may belong to a larger one,
    // hence the equality check.
    return it != end && it->code == code ? it->replacement : nullptr;
}

bool isDartSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
            || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
            || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

} // namespace

bool isFalsy(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return true;
    case Value::Type::Bool:
        return !value.toBool();
    case Value::Type::Text:
        return isBlank(value.toText());
    case Value::Type::Int:
        return value.toInt() == 0;
    case Value::Type::Double:
        // -0.0 counts as falsy too; a NaN does not, since it compares unequal to 0.0.
        return value.toDouble() == 0.0;
    case Value::Type::List:
        return value.toList().isEmpty();
    case Value::Type::Map:
        return value.toMap().isEmpty();
    case Value::Type::Bytes:
        return value.toBytes().isEmpty();
    case Value::Type::DateTime:
    case Value::Type::Record:
        // Even an invalid date or a null record is not falsy.
        return false;
    }
    return false;
}

QString removeAccents(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char32_t code = lower.at(i).unicode();
        qsizetype units = 1;
        // A character above U+FFFF takes two UTF-16 units, joined here for the lookup; an unpaired
        // surrogate passes through as a single unit.
        if (QChar::isHighSurrogate(code) && i + 1 < lower.size()
            && lower.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1));
            units = 2;
        }
        // Dropping the mark makes a decomposed "e" + U+0301 come out as "e". Skipping the step at
        // the loop's end is fine, as these marks take one unit.
        if (code >= 0x0300 && code <= 0x036F)
            continue;
        if (const char *replacement = foldingFor(code))
            out += QLatin1String(replacement);
        else
            out += QStringView(lower).mid(i, units);
        i += units - 1;
    }
    return out;
}

bool searchWithoutAccents(const std::optional<QString> &text, const QString &query)
{
    if (!text)
        return false;
    const QString folded = removeAccents(*text);
    // An empty query gives one empty term and so matches any text that is not null.
    const QStringList terms = removeAccents(query).split(u' ', Qt::KeepEmptyParts);
    return std::all_of(terms.cbegin(), terms.cend(),
                       [&folded](const QString &term) { return folded.contains(term); });
}

bool isNumeric(const QString &text)
{
    // Trim the white space a number may be written with.
    const std::u32string all = text.toStdU32String();
    size_t begin = 0;
    size_t end = all.size();
    while (begin < end && isDartSpace(all[begin]))
        ++begin;
    while (end > begin && isDartSpace(all[end - 1]))
        --end;
    std::string s;
    for (size_t i = begin; i < end; ++i) {
        // Runs after trimming, so wide spaces are accepted around the number but not inside it,
        // and the cast to char below loses nothing.
        if (all[i] > 0x7F)
            return false;
        s += char(all[i]);
    }

    size_t pos = 0;
    bool negative = false;
    // The sign is taken off and remembered, because std::from_chars does not accept a leading
    // plus.
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
        negative = s[pos++] == '-';
    const std::string body = s.substr(pos);
    if (body == "Infinity")
        return negative;
    if (body == "NaN")
        return false;

    // digits [. digits] | . digits, then an optional exponent.
    auto isDigit = [](char c) {
        return c >= '0' && c <= '9';
    };
    size_t i = 0;
    size_t intDigits = 0;
    size_t fracDigits = 0;
    while (i < body.size() && isDigit(body[i]))
        ++i, ++intDigits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && isDigit(body[i]))
            ++i, ++fracDigits;
    }
    // At least one digit on either side of the point is enough. This also turns away words such as
    // "inf", which std::from_chars would read.
    if (intDigits + fracDigits == 0)
        return false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < body.size() && isDigit(body[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    if (i != body.size())
        return false;

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // The error is the same for overflow and underflow and leaves value untouched, so the side is
    // worked out from the text.
    if (ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero: only a positive overflow fails. The
        // side is the sign of the decimal magnitude: digits before the point, less leading
        // zeros, plus the exponent.
        const size_t e = body.find_first_of("eE");
        const std::string mantissa = body.substr(0, e);
        long long magnitude = 0;
        const size_t point = std::min(mantissa.find('.'), mantissa.size());
        const size_t firstNonZero = mantissa.find_first_not_of("0.");
        if (firstNonZero == std::string::npos)
            return true; // zero
        // "1e999" has its point at 1 and its first digit at 0, giving 1, plus 999 makes 1000:
        // overflow. "0.001e-400" gives -(4 - 1 - 1) = -2, less 400 makes -402: underflow, which
        // passes.
        magnitude = firstNonZero < point ? (long long)(point - firstNonZero)
                                         : -(long long)(firstNonZero - point - 1);
        if (e != std::string::npos) {
            long long exponent = 0;
            size_t k = e + 1;
            const bool negativeExponent = k < body.size() && body[k] == '-';
            if (k < body.size() && (body[k] == '+' || body[k] == '-'))
                ++k;
            // The cap keeps a very long exponent from overflowing while leaving it large.
            for (; k < body.size(); ++k)
                exponent = std::min(exponent * 10 + (body[k] - '0'), 1'000'000'000LL);
            magnitude += negativeExponent ? -exponent : exponent;
        }
        return magnitude <= 0 || negative;
    }
    if (ec != std::errc() || ptr != body.data() + body.size())
        return false;
    return !std::isnan(value) && !(std::isinf(value) && !negative);
}

bool isValidEmail(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 127)
            return false;
    }
    // Anchored at the very end: a trailing newline does not pass for the end of the text.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            QStringLiteral("[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9-]+\\.[a-zA-Z]{2,}")));
    return pattern.match(text).hasMatch();
}

} // namespace tarvik
