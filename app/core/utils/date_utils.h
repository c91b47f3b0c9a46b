#pragma once

// Dates as servers send them and as screens show them.
//
// Patterns use the usual date pattern letters: y (yy is the two-digit year), M (MMM and MMMM are
// month names), d, E (EEE and EEEE are weekday names), H, h, k, K, m, s, S (fraction of a
// second), a (AM/PM); text in single quotes is literal and '' is one quote. The pattern "Hm" on
// its own means "HH:mm". Names are English, as the formatting default locale has them.
//
// QDateTime keeps milliseconds only; PreciseDateTime carries the microseconds a server time may
// have, for the one comparison that needs them.

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tarvik {

struct PreciseDateTime
{
    QDateTime dateTime;
    int microsecond = 0; // 0 to 999, beyond the milliseconds of dateTime

    friend bool operator==(const PreciseDateTime &, const PreciseDateTime &) = default;
};

// Thrown by parseDateByIOPattern for a text that does not match its input pattern.
class DateParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *defaultDatePattern = "dd/MM/yy";

// None for none, else the date-time written with the pattern, fields as stored (no conversion).
std::optional<QString> formatDate(const std::optional<QDateTime> &dateTime,
                                  const QString &pattern = QString::fromLatin1(defaultDatePattern));

// An ISO 8601 text: "2024-03-05", "2024-03-05T14:07:00", a space instead of "T", minutes or
// seconds optional, a fraction of up to six digits (more are cut), then "Z" or an offset such as
// "+01:00", "+0100" or "+01". With a zone the result is UTC (the offset applied); without one it
// is local time. None for none and for anything else, including impossible dates.
std::optional<QDateTime> parseDate(const std::optional<QString> &text);
std::optional<PreciseDateTime> parsePreciseDate(const std::optional<QString> &text);

// The ISO text written with the pattern, in local time when toLocal is set (else with the clock
// reading of its own zone); "" when the text does not parse.
QString formatISODate(const QString &text, const QString &pattern, bool toLocal = true);

// The current local time as "yyyy-MM-dd HH:mm:ss".
QString getCurrentDateTime();

// The text read with the input pattern and written with the output pattern, as local time.
// A two-digit year ("yy" matched by exactly two digits) falls in the hundred years that start 80
// years before now. Throws DateParseError when the text does not match the input pattern or names
// an impossible date.
QString parseDateByIOPattern(const QString &text, const QString &inputPattern,
                             const QString &outputPattern);
QString parseDateByIOPattern(const QString &text, const QString &inputPattern,
                             const QString &outputPattern, const QDateTime &now);

// The day label of a conversation's creation time: "Now", "Today", an English weekday name for
// later times, or the "dd/MM/yy" date for earlier days (also for yesterday less than 24 hours
// ago). The time's clock reading is taken as UTC. None when the text does not parse.
std::optional<QString> getDateTime(const std::optional<QString> &text);
std::optional<QString> getDateTime(const std::optional<QString> &text, const PreciseDateTime &now);

// Equal year, month and day, each as stored (no conversion between zones).
bool isSameDay(const QDateTime &a, const QDateTime &b);

// The same clock reading labelled UTC (not shifted).
QDateTime toUtc(const QDateTime &dateTime);

// The current local time with its microseconds.
PreciseDateTime currentPreciseDateTime();

} // namespace tarvik
