/*
 * Reads and writes dates by two routes. Pattern work goes through tokenize, which splits a pattern
 * into letter runs and literals; formatWith turns these into text and parseWithPattern matches
 * them against text, so both directions share one pattern syntax. ISO texts go through parseIso, a
 * single left-to-right pass over an IsoReader, which gives UTC when the text carries a zone and
 * local time otherwise. Failures differ: the ISO functions return none or an empty string, while
 * pattern reading throws DateParseError. Microseconds travel beside QDateTime, which stops at
 * milliseconds.
 */
#include "core/utils/date_utils.h"

#include <QLocale>

#include <chrono>

namespace tarvik {

namespace {

constexpr qint64 microsPerDay = 86'400'000'000LL;

// One piece of a date pattern: a run of one letter, or literal text.
struct PatternToken
{
    QChar letter; // null for literal text
    // Length of the letter run, which sets the width or the name form; 0 for literal text.
    int count = 0;
    QString literal;
};

// ASCII letters only, so an accented letter in a pattern counts as literal text.
bool isPatternLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Splits a pattern in one pass: "dd/MM" gives d×2, the literal "/", M×2. The shorthand "Hm" is
// expanded only when it is the whole pattern.
QList<PatternToken> tokenize(const QString &pattern)
{
    const QString effective = pattern == u"Hm" ? QStringLiteral("HH:mm") : pattern;
    QList<PatternToken> tokens;
    // Joins neighbouring literal pieces, so two literal tokens do not follow each other, and drops
    // empty ones.
    auto appendLiteral = [&tokens](const QString &text) {
        if (text.isEmpty())
            return;
        if (!tokens.isEmpty() && tokens.last().letter.isNull())
            tokens.last().literal += text;
        else
            tokens.append(PatternToken{QChar(), 0, text});
    };
    for (qsizetype i = 0; i < effective.size();) {
        const QChar c = effective.at(i);
        if (c == u'\'') {
            if (i + 1 < effective.size() && effective.at(i + 1) == u'\'') {
                appendLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote; '' inside stands for one quote.
            QString text;
            qsizetype j = i + 1;
            while (j < effective.size()) {
                if (effective.at(j) == u'\'') {
                    if (j + 1 < effective.size() && effective.at(j + 1) == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += effective.at(j++);
            }
            appendLiteral(text);
            // Steps over the closing quote. When the quote is not closed, j is the pattern's
            // length, the rest has become literal text and the loop ends.
            i = j + 1;
        } else if (isPatternLetter(c)) {
            qsizetype j = i;
            while (j < effective.size() && effective.at(j) == c)
                ++j;
            tokens.append(PatternToken{c, int(j - i), QString()});
            i = j;
        } else {
            appendLiteral(QString(c));
            ++i;
        }
    }
    return tokens;
}

// The width is a minimum: 5 at width 2 gives "05", but 2024 at width 1 stays "2024".
QString padded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The C locale gives English names whatever the system language; parseWithPattern matches against
// these same names.
QString monthName(int month, bool full)
{
    return QLocale::c().monthName(month, full ? QLocale::LongFormat : QLocale::ShortFormat);
}

QString dayName(int weekday, bool full)
{
    return QLocale::c().dayName(weekday, full ? QLocale::LongFormat : QLocale::ShortFormat);
}

// Writes the tokens one after another. The microseconds come separately because QTime cannot hold
// them; only the S field uses them.
QString formatWith(const QDateTime &dateTime, int microsecond, const QString &pattern)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    QString out;
    for (const PatternToken &t : tokenize(pattern)) {
        if (t.letter.isNull()) {
            out += t.literal;
            continue;
        }
        const int n = t.count;
        switch (t.letter.unicode()) {
        case u'y':
            // Only "yy" cuts the year, so 2024 gives "24"; with another count the year is written
            // whole and padded to that width.
            out += n == 2 ? padded(date.year() % 100, 2) : padded(date.year(), n);
            break;
        case u'M':
        case u'L':
            // One or two letters give the number, three the short name, four or more the full
            // name.
            out += n >= 3 ? monthName(date.month(), n >= 4) : padded(date.month(), n);
            break;
        case u'd':
            out += padded(date.day(), n);
            break;
        case u'E':
            out += dayName(date.dayOfWeek(), n >= 4);
            break;
        case u'H':
            out += padded(time.hour(), n);
            break;
        case u'k':
            // The k clock runs from 1 to 24, so midnight is 24.
            out += padded(time.hour() == 0 ? 24 : time.hour(), n);
            break;
        case u'h':
            // The h clock runs from 1 to 12: hours 0 and 12 both show 12, and 15 shows 3.
            out += padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, n);
            break;
        case u'K':
            out += padded(time.hour() % 12, n);
            break;
        case u'm':
            out += padded(time.minute(), n);
            break;
        case u's':
            out += padded(time.second(), n);
            break;
        case u'S': {
            // The leading digits of the fraction, cut rather than rounded.
            QString fraction = padded(qint64(time.msec()) * 1000 + microsecond, 6);
            // With 123 ms and 456 µs the fraction is "123456": S gives "1", SSS gives "123", and
            // eight letters give "12345600".
            out += n <= 6 ? fraction.left(n) : fraction + QString(n - 6, u'0');
            break;
        }
        case u'a':
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        default:
            out += QString(n, t.letter);
            break;
        }
    }
    return out;
}

// --- ISO 8601 ------------------------------------------------------------------------------

class IsoReader
{
public:
    explicit IsoReader(QStringView text) : m_text(text) { }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Gives a null character at the end, so take and digits fail there without a bounds check of
    // their own.
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    // Reads exactly count digits. On failure value is left alone, but digits already passed stay
    // consumed, so a caller has to give up rather than try another reading.
    bool digits(int count, int &value)
    {
        int v = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = peek();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c.unicode() - u'0');
            ++m_pos;
        }
        value = v;
        return true;
    }
    bool isDigit() const { return peek() >= u'0' && peek() <= u'9'; }
    qsizetype position() const { return m_pos; }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

std::optional<PreciseDateTime> parseIso(QStringView text)
{
    IsoReader r(text);
    // An explicit sign calls for six year digits, as in "+002024-03-05".
    const bool explicitSign = r.peek() == u'+' || r.peek() == u'-';
    const int sign = r.peek() == u'-' ? -1 : 1;
    if (explicitSign)
        r.take(r.peek());
    // Four digits, or six for an expanded year, which carries its sign.
    int year = 0;
    if (!r.digits(explicitSign ? 6 : 4, year))
        return std::nullopt;
    year *= sign;
    int month = 0, day = 0;
    // A hyphen after the year demands one after the month: "2024-03-05" and "20240305" pass,
    // "2024-0305" does not.
    const bool extended = r.take(u'-');
    if (!r.digits(2, month) || (extended && !r.take(u'-')) || !r.digits(2, day))
        return std::nullopt;
    // QDate is invalid for an impossible day such as 30 February, which ends the parse here.
    const QDate date(year, month, day);
    if (!date.isValid() || date.month() != month || date.day() != day)
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, micro = 0;
    // Stays empty when the text names no zone, which is different from an offset of 0: empty means
    // local time, 0 means UTC.
    std::optional<int> offsetSeconds;
    if (!r.atEnd()) {
        if (!(r.take(u'T') || r.take(u't') || r.take(u' ')))
            return std::nullopt;
        if (!r.digits(2, hour))
            return std::nullopt;
        // "HH:mm:ss" or "HHmmss", minutes and seconds optional.
        const bool colons = r.peek() == u':';
        // The separator after the hour fixes the style for the seconds too. In "14:0700" the last
        // two digits are not taken as seconds and the end check below refuses them. In the compact
        // form isDigit only looks ahead and consumes nothing.
        if (colons ? r.take(u':') : r.isDigit()) {
            if (!r.digits(2, minute))
                return std::nullopt;
            if (colons ? r.take(u':') : r.isDigit()) {
                if (!r.digits(2, second))
                    return std::nullopt;
                if (r.take(u'.') || r.take(u',')) {
                    if (!r.isDigit())
                        return std::nullopt;
                    // Each digit is worth a tenth of the one before: ".5" gives 500000. From the
                    // seventh digit on place is 0, so further digits are consumed but add nothing.
                    int place = 100000;
                    while (r.isDigit()) {
                        int d = 0;
                        r.digits(1, d);
                        micro += d * place;
                        place /= 10;
                    }
                }
            }
        }
        r.take(u' ');
        if (r.take(u'Z') || r.take(u'z')) {
            offsetSeconds = 0;
        } else if (r.peek() == u'+' || r.peek() == u'-') {
            const int offsetSign = r.peek() == u'-' ? -1 : 1;
            r.take(r.peek());
            int offH = 0, offM = 0;
            if (!r.digits(2, offH))
                return std::nullopt;
            const bool offColon = r.take(u':');
            // Offset minutes may be left out, but a colon makes them required: "+01" passes and
            // "+01:" does not.
            if (r.isDigit() || offColon) {
                if (!r.digits(2, offM))
                    return std::nullopt;
            }
            if (offH > 23 || offM > 59)
                return std::nullopt;
            // "+01:30" gives 5400 seconds; this is subtracted below, so 14:00+01:30 becomes 12:30
            // UTC.
            offsetSeconds = offsetSign * (offH * 3600 + offM * 60);
        }
        if (!r.atEnd())
            return std::nullopt;
    }
    // The digit reads check only the form, so the ranges are checked here; hour 24 and second 60
    // are refused.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    // The six-digit fraction is split: 123456 gives 123 ms for QTime and 456 for the microsecond
    // field.
    const QTime time(hour, minute, second, micro / 1000);
    PreciseDateTime result;
    result.microsecond = micro % 1000;
    if (offsetSeconds)
        result.dateTime = QDateTime(date, time, Qt::UTC).addSecs(-*offsetSeconds);
    else
        result.dateTime = QDateTime(date, time, Qt::LocalTime);
    if (!result.dateTime.isValid())
        return std::nullopt;
    return result;
}

// --- Reading with a pattern ----------------------------------------------------------------

bool isNumericToken(const PatternToken &t)
{
    if (t.letter.isNull())
        return false;
    switch (t.letter.unicode()) {
    case u'y':
    case u'd':
    case u'H':
    case u'h':
    case u'k':
    case u'K':
    case u'm':
    case u's':
    case u'S':
        return true;
    case u'M':
    case u'L':
        // MMM and longer are names, so a number field in front of them is not held to its exact
        // width.
        return t.count <= 2;
    default:
        return false;
    }
}

// Matches the longest of the names at the position, case-insensitively; gives its index + 1.
int matchName(QStringView text, qsizetype &pos, const QStringList &names)
{
    // 0 means no match and leaves pos where it was. Taking the longest name makes "Monday" win
    // over "Mon", which would leave "day" unread.
    int best = 0;
    qsizetype bestLen = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (name.size() > bestLen && text.mid(pos).startsWith(name, Qt::CaseInsensitive)) {
            best = i + 1;
            bestLen = name.size();
        }
    }
    pos += bestLen;
    return best;
}

// Matches the text token by token, with pos marking how far it has been consumed, then settles
// AM/PM, the ranges and the century once all fields are known. The clock reading now matters only
// for two-digit years.
QDateTime parseWithPattern(const QString &text, const QString &pattern, const QDateTime &now)
{
    const QList<PatternToken> tokens = tokenize(pattern);
    const auto fail = [&]() {
        return DateParseError(QStringLiteral("\"%1\" does not match the date pattern \"%2\"")
                                      .arg(text, pattern)
                                      .toStdString());
    };
    // Fields the pattern does not mention keep these values, so a pattern with only a time gives
    // that time on 1 January 1970.
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, micro = 0;
    bool twoDigitYear = false;
    std::optional<bool> pm;
    bool twelveHour = false;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const PatternToken &t = tokens.at(i);
        if (t.letter.isNull()) {
            if (!QStringView(text).mid(pos).startsWith(t.literal))
                throw fail();
            pos += t.literal.size();
            continue;
        }
        if (isNumericToken(t)) {
            // Next to another number field a field takes exactly its width; otherwise all digits.
            const bool abutting = i + 1 < tokens.size() && isNumericToken(tokens.at(i + 1));
            const qsizetype start = pos;
            // With "yyyyMMdd" the year stops after four digits and the month after two, while the
            // last field is not bound to its width. The limit of nine digits keeps the value
            // within int.
            while (pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9'
                   && (!abutting || pos - start < t.count) && pos - start < 9)
                ++pos;
            const qsizetype len = pos - start;
            if (len == 0 || (abutting && len != t.count))
                throw fail();
            const int value = QStringView(text).mid(start, len).toInt();
            switch (t.letter.unicode()) {
            case u'y':
                year = value;
                // "yy" also accepts other lengths when no number field follows: "24" gets a
                // century below, while "2024" is taken as the year itself.
                twoDigitYear = t.count == 2 && len == 2;
                break;
            case u'M':
            case u'L':
                month = value;
                break;
            case u'd':
                day = value;
                break;
            case u'H':
                hour = value;
                break;
            case u'k':
                hour = value == 24 ? 0 : value;
                if (value < 1 || value > 24)
                    throw fail();
                break;
            case u'h':
                twelveHour = true;
                if (value < 1 || value > 12)
                    throw fail();
                // 12 becomes 0, so 12 AM is hour 0 and 12 PM, with 12 added at the end, is hour
                // 12.
                hour = value % 12;
                break;
            case u'K':
                twelveHour = true;
                if (value > 11)
                    throw fail();
                hour = value;
                break;
            case u'm':
                minute = value;
                break;
            case u's':
                second = value;
                break;
            case u'S': {
                // The digits are a fraction, not a count: "5" becomes "500000", and digits after
                // the sixth are cut.
                const QString digits = text.mid(start, len).left(6).leftJustified(6, u'0');
                micro = digits.toInt();
                break;
            }
            }
            continue;
        }
        switch (t.letter.unicode()) {
        case u'M':
        case u'L': {
            QStringList names;
            for (int m = 1; m <= 12; ++m)
                names << monthName(m, true);
            // Full names go first: trying "Mar" on "March" would succeed and leave "ch" to fail
            // later. Either form is accepted whatever the letter count.
            int found = matchName(text, pos, names);
            if (!found) {
                names.clear();
                for (int m = 1; m <= 12; ++m)
                    names << monthName(m, false);
                found = matchName(text, pos, names);
            }
            if (!found)
                throw fail();
            month = found;
            break;
        }
        case u'E': {
            QStringList names;
            for (int d = 1; d <= 7; ++d)
                names << dayName(d, true) << dayName(d, false);
            // The weekday is only consumed; it is not compared with the date.
            if (!matchName(text, pos, names))
                throw fail();
            break;
        }
        case u'a': {
            const int found = matchName(text, pos, {QStringLiteral("AM"), QStringLiteral("PM")});
            if (!found)
                throw fail();
            pm = found == 2;
            break;
        }
        default:
            // A letter with no meaning here stands for itself, as when writing.
            if (!QStringView(text).mid(pos).startsWith(QString(t.count, t.letter)))
                throw fail();
            pos += t.count;
            break;
        }
    }
    // Text left over after the last token is a mismatch.
    if (pos != text.size())
        throw fail();
    // Done after the loop because the marker may come before the hour in the pattern. It has no
    // effect on an hour read with H or k alone.
    if (twelveHour && pm && *pm)
        hour += 12;
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        throw fail();
    if (twoDigitYear) {
        // With now at 15 June 2024 the window starts on 15 June 1944. "50" becomes 1950 and stays;
        // "24" becomes 1924, which lies before the window, and moves to 2024.
        const QDateTime windowStart = now.addYears(-80);
        const int startYear = windowStart.date().year();
        year += startYear - startYear % 100;
        const QDate candidate(year, month, 1);
        if (candidate.isValid() && day <= candidate.daysInMonth()) {
            const QDateTime at(QDate(year, month, day), QTime(hour, minute, second, micro / 1000));
            if (at < windowStart)
                year += 100;
        } else if (year < startYear) {
            year += 100;
        }
    }
    // Checked only now because whether 29 February exists depends on the final year.
    const QDate date(year, month, day);
    if (!date.isValid() || date.day() != day)
        throw fail();
    const QDateTime result(date, QTime(hour, minute, second, micro / 1000), Qt::LocalTime);
    if (!result.isValid())
        throw fail();
    return result;
}

} // namespace

std::optional<QString> formatDate(const std::optional<QDateTime> &dateTime, const QString &pattern)
{
    if (!dateTime)
        return std::nullopt;
    return formatWith(*dateTime, 0, pattern);
}

std::optional<PreciseDateTime> parsePreciseDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return parseIso(*text);
}

std::optional<QDateTime> parseDate(const std::optional<QString> &text)
{
    const auto parsed = parsePreciseDate(text);
    if (!parsed)
        return std::nullopt;
    return parsed->dateTime;
}

QString formatISODate(const QString &text, const QString &pattern, bool toLocal)
{
    const auto parsed = parsePreciseDate(text);
    if (!parsed)
        return QString();
    // Without toLocal a text with an offset shows in UTC, as parseIso has already applied the
    // offset: "14:00+01:00" gives 13:00. A text without a zone is local already and reads the same
    // either way.
    const QDateTime shown = toLocal ? parsed->dateTime.toLocalTime() : parsed->dateTime;
    return formatWith(shown, parsed->microsecond, pattern);
}

QString getCurrentDateTime()
{
    return formatWith(QDateTime::currentDateTime(), 0, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString parseDateByIOPattern(const QString &text, const QString &inputPattern,
                             const QString &outputPattern, const QDateTime &now)
{
    const QDateTime parsed = parseWithPattern(text, inputPattern, now);
    // parseWithPattern keeps only milliseconds, so 0 is passed for the microseconds.
    return formatWith(parsed, 0, outputPattern);
}

QString parseDateByIOPattern(const QString &text, const QString &inputPattern,
                             const QString &outputPattern)
{
    return parseDateByIOPattern(text, inputPattern, outputPattern, QDateTime::currentDateTime());
}

bool isSameDay(const QDateTime &a, const QDateTime &b)
{
    return a.date() == b.date();
}

QDateTime toUtc(const QDateTime &dateTime)
{
    // Builds a new value from the same date and time fields; toUTC() would convert the clock
    // reading instead.
    return QDateTime(dateTime.date(), dateTime.time(), Qt::UTC);
}

PreciseDateTime currentPreciseDateTime()
{
    using namespace std::chrono;
    // The clock is read once and then split, so the milliseconds and the microseconds belong to
    // the same moment.
    const qint64 micros
            = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return PreciseDateTime{QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::LocalTime),
                           int(micros % 1000)};
}

std::optional<QString> getDateTime(const std::optional<QString> &text, const PreciseDateTime &now)
{
    const auto parsed = parsePreciseDate(text);
    if (!parsed)
        return std::nullopt;
    const PreciseDateTime time{toUtc(parsed->dateTime), parsed->microsecond};
    // The microsecond part may be negative and borrows from the milliseconds: 5 ms 100 µs minus 4
    // ms 900 µs is 1000 − 800 = 200.
    const qint64 diff
            = (now.dateTime.toMSecsSinceEpoch() - time.dateTime.toMSecsSinceEpoch()) * 1000
            + (now.microsecond - time.microsecond);
    if (diff == 0)
        return QStringLiteral("Now");
    // The division truncates towards zero, so it is 0 for less than a day either way; a time later
    // today also gives "Today".
    if (diff / microsPerDay == 0 && isSameDay(now.dateTime, time.dateTime))
        return QStringLiteral("Today");
    // Any earlier day shows its date; that includes a time less than 24 hours ago on another
    // day (late yesterday), which reads better as a date than as a weekday name.
    if (diff > 0)
        return formatDate(time.dateTime);
    static const char *const weekdays[]
            = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // Only times after now get here, however far ahead. dayOfWeek runs from 1 for Monday to 7 for
    // Sunday, hence the −1.
    return QString::fromLatin1(weekdays[time.dateTime.date().dayOfWeek() - 1]);
}

std::optional<QString> getDateTime(const std::optional<QString> &text)
{
    return getDateTime(text, currentPreciseDateTime());
}

} // namespace tarvik
