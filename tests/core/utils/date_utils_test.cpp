/*
 * Checks how dates and times are formatted, read from several text forms, rewritten from one
 * pattern to another, and labelled relative to a given moment. Many tests run a table of inputs
 * and expected results through one function. Where the local zone matters to the result, a guard
 * sets TZ for the length of the test. The tests of two-digit years and of day labels pass in their
 * own moment, so their results do not depend on the day they run.
 */
#include "core/utils/date_utils.h"
#include "core/utils/time_of_day_format.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <ctime>

using namespace tarvik;

namespace {

// Runs a test in a given local zone.
class ZoneGuard
{
public:
    // Declare the guard before building any local time in a test, because local times depend on
    // the zone in force.
    explicit ZoneGuard(const char *zone)
        : m_old(qgetenv("TZ")), m_hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library may go on using the zone it read earlier until tzset makes it read TZ
        // again; the destructor needs the same call after restoring.
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_hadOld)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    // Tells an unset TZ from an empty one, so that the destructor removes the variable instead of
    // leaving it set to empty text.
    bool m_hadOld;
};

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(FormatDate, NullGivesNull)
{
    EXPECT_EQ(formatDate(std::nullopt), std::nullopt);
}

TEST(FormatDate, WritesPatterns)
{
    const QDateTime dt = local(2024, 3, 5, 14, 7, 9, 45);
    // Hm works as a skeleton and brings its own colon, and a single y writes the full year. Quoted
    // letters are copied as they are, and a doubled quote gives one quote.
    const struct
    {
        const char *pattern;
        const char *expected;
    } cases[] = {
            {"dd/MM/yy", "05/03/24"},
            {"yyyy-MM-dd HH:mm:ss", "2024-03-05 14:07:09"},
            {"Hm", "14:07"},
            {"d/M/y", "5/3/2024"},
            {"d MMM yyyy", "5 Mar 2024"},
            {"EEEE d MMMM", "Tuesday 5 March"},
            {"EEE", "Tue"},
            {"h:mm a", "2:07 PM"},
            {"HH'h'mm", "14h07"},
            {"''yy''", "'24'"},
            {"ss.SSS", "09.045"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatDate(dt, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
                << c.pattern;
    // Without a pattern, dd/MM/yy is used.
    EXPECT_EQ(formatDate(dt), QStringLiteral("05/03/24"));
    // Hour 0 is written as 12 on the twelve-hour clock.
    EXPECT_EQ(formatDate(local(2024, 3, 5, 0, 30), QStringLiteral("h a")), QStringLiteral("12 AM"));
}

TEST(ParseDate, ReadsServerForms)
{
    ZoneGuard zone("Europe/Paris");
    // Text without an offset is read as local time, and text with one is converted to UTC: 00:30
    // at +0100 becomes 23:30 on the day before. Missing minutes and seconds count as zero, and a
    // fraction may follow a dot or a comma.
    const struct
    {
        const char *text;
        QDateTime expected;
    } cases[] = {
            {"2024-03-05", local(2024, 3, 5)},
            {"2024-03-05T14:07:00", local(2024, 3, 5, 14, 7)},
            {"2024-03-05 14:07", local(2024, 3, 5, 14, 7)},
            {"2024-03-05T14", local(2024, 3, 5, 14)},
            {"2024-03-05T14:07:00Z", utc(2024, 3, 5, 14, 7)},
            {"2024-03-05t14:07:00z", utc(2024, 3, 5, 14, 7)},
            {"2024-03-05T14:07:00+01:00", utc(2024, 3, 5, 13, 7)},
            {"2024-03-05T00:30:00+0100", utc(2024, 3, 4, 23, 30)},
            {"2024-03-05T14:07:00-03", utc(2024, 3, 5, 17, 7)},
            {"2024-03-05T14:07:00.5Z", utc(2024, 3, 5, 14, 7, 0, 500)},
            {"2024-03-05T14:07:00,25 +01:00", utc(2024, 3, 5, 13, 7, 0, 250)},
            {"20240305T140700Z", utc(2024, 3, 5, 14, 7)},
            {"+002024-03-05", local(2024, 3, 5)},
    };
    for (const auto &c : cases) {
        const auto parsed = parseDate(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed) << c.text;
        // Comparing two QDateTime values compares moments, so a local and a UTC value can be
        // equal. The spec and the stored fields are therefore checked on their own.
        EXPECT_EQ(parsed->timeSpec(), c.expected.timeSpec()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        EXPECT_EQ(parsed->date(), c.expected.date()) << c.text;
        EXPECT_EQ(parsed->time(), c.expected.time()) << c.text;
    }
}

TEST(ParseDate, KeepsMicroseconds)
{
    const auto parsed = parsePreciseDate(QStringLiteral("2024-03-05T14:07:00.1234569Z"));
    ASSERT_TRUE(parsed);
    // Of the digits 1234569, the first three become milliseconds and the next three go to the
    // separate microsecond field.
    EXPECT_EQ(parsed->dateTime, utc(2024, 3, 5, 14, 7, 0, 123));
    EXPECT_EQ(parsed->microsecond, 456); // digits beyond the sixth are cut, not rounded
}

TEST(ParseDate, RejectsWhatIsNoDate)
{
    EXPECT_EQ(parseDate(std::nullopt), std::nullopt);
    // These mark the limits of the accepted forms: hour 24 is refused, minutes and offset hours
    // need two digits, and blanks around the text are not skipped. A signed year passes with six
    // digits but not with four, and basic and extended forms may not be mixed within the date.
    for (const char *text :
         {"", "not a date", "05/03/2024", "2024-13-01", "2024-02-30", "2024-03-05T24:00",
          "2024-03-05T14:60", "2024-03-05T14:7", "2024-03-05T14:07:00X", "2024-03-05T14:07:00+1",
          "2024-03-05T14:07:00+25:00", "2024-03-05T", "2024-03-05T14:07:00.", " 2024-03-05",
          "2024-03-05 ", "202-03-05", "+2024-03-05", "12024-03-05", "2024-0305T14:07"})
        EXPECT_EQ(parseDate(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(FormatISODate, ConvertsToLocalTimeUnlessTold)
{
    ZoneGuard zone("Europe/Paris");
    const QString text = QStringLiteral("2024-03-05T14:07:00Z");
    // Paris is one hour ahead of UTC in early March, so 14:07 becomes 15:07; passing false keeps
    // the UTC fields.
    EXPECT_EQ(formatISODate(text, QStringLiteral("HH:mm")), QStringLiteral("15:07"));
    EXPECT_EQ(formatISODate(text, QStringLiteral("HH:mm"), false), QStringLiteral("14:07"));
    // QString's comparison treats null and empty text alike, so either would pass here.
    EXPECT_EQ(formatISODate(QStringLiteral("yesterday"), QStringLiteral("HH:mm")), QString());
    // The last three digits lie beyond what a QDateTime can hold, so they show that formatting
    // also uses the separate microseconds.
    EXPECT_EQ(formatISODate(QStringLiteral("2024-03-05T14:07:00.123456Z"),
                            QStringLiteral("ss.SSSSSS"), false),
              QStringLiteral("00.123456"));
}

TEST(GetCurrentDateTime, IsLocalTimeInItsFixedForm)
{
    const QString now = getCurrentDateTime();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                        .match(now)
                        .hasMatch())
            << now.toStdString();
    const QDateTime read = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Allows a few seconds between the two clock readings; the text also drops the fraction of a
    // second.
    EXPECT_LE(qAbs(read.secsTo(QDateTime::currentDateTime())), 5);
}

TEST(ParseDateByIOPattern, RewritesMatchingTexts)
{
    // With this moment the window for two-digit years ends at 1 June 2044. So 31/05/44 falls just
    // inside and is 2044, while 01/07/44 falls outside and becomes 1944.
    const QDateTime now = local(2024, 6, 1, 12, 0);
    // Fields without separators, as in yyyyMMdd, are split by their widths, and month names match
    // in any of the cases tried here. The pattern yy also takes a four-digit year and then keeps
    // it as written.
    const struct
    {
        const char *text, *in, *out, *expected;
    } cases[] = {
            {"05/03/24", "dd/MM/yy", "yyyy-MM-dd", "2024-03-05"},
            {"5/3/2024", "d/M/yyyy", "dd/MM/yy", "05/03/24"},
            {"20240305", "yyyyMMdd", "dd/MM/yyyy", "05/03/2024"},
            {"2024-03-05 14:07:09", "yyyy-MM-dd HH:mm:ss", "Hm", "14:07"},
            {"5 mar 2024", "d MMM yyyy", "dd/MM", "05/03"},
            {"Tuesday 5 March 2024", "EEEE d MMMM yyyy", "dd/MM", "05/03"},
            {"2:07 PM", "h:mm a", "HH:mm", "14:07"},
            // two-digit years fall in [now - 80 years, now + 20 years)
            {"05/03/50", "dd/MM/yy", "yyyy", "1950"},
            {"05/03/43", "dd/MM/yy", "yyyy", "2043"},
            {"31/05/44", "dd/MM/yy", "yyyy", "2044"},
            {"01/07/44", "dd/MM/yy", "yyyy", "1944"},
            {"05/03/2024", "dd/MM/yy", "yyyy", "2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseDateByIOPattern(QString::fromUtf8(c.text), QString::fromUtf8(c.in),
                                       QString::fromUtf8(c.out), now),
                  QString::fromUtf8(c.expected))
                << c.text << " / " << c.in;
}

TEST(ParseDateByIOPattern, ReportsTextsThatDoNotMatch)
{
    const QDateTime now = local(2024, 6, 1);
    // Text left over after the pattern, wrong separators and too few digits all throw. So do
    // impossible values: 31 February is an error and does not roll over into March, and 13 is no
    // hour for h.
    const struct
    {
        const char *text, *in;
    } cases[] = {
            {"5-3-24", "dd/MM/yy"},   {"05/03/24 extra", "dd/MM/yy"},
            {"31/02/24", "dd/MM/yy"}, {"05/13/24", "dd/MM/yy"},
            {"", "dd/MM/yy"},         {"202403", "yyyyMMdd"},
            {"25:00", "HH:mm"},       {"5 foo 2024", "d MMM yyyy"},
            {"13:00 PM", "h:mm a"},
    };
    for (const auto &c : cases)
        EXPECT_THROW(parseDateByIOPattern(QString::fromUtf8(c.text), QString::fromUtf8(c.in),
                                          QStringLiteral("yyyy"), now),
                     DateParseError)
                << c.text << " / " << c.in;
}

TEST(GetDateTime, LabelsTheDayRelativeToNow)
{
    ZoneGuard zone("UTC");
    // The 500 microseconds separate the first two rows of the table: equal to the last microsecond
    // is Now, while one microsecond earlier is only Today.
    const PreciseDateTime now{local(2024, 3, 15, 12, 0), 500}; // a Friday
    // Another moment of the same day gives Today, an earlier day its date, and a later day its
    // weekday. Yesterday has no label of its own, and a day ten days ahead still gets just its
    // weekday.
    const struct
    {
        const char *text;
        std::optional<QString> expected;
    } cases[] = {
            {"2024-03-15T12:00:00.000500Z", QStringLiteral("Now")},
            {"2024-03-15T12:00:00.000499Z", QStringLiteral("Today")},
            {"2024-03-15T08:00:00Z", QStringLiteral("Today")},
            {"2024-03-15T18:00:00Z", QStringLiteral("Today")},
            {"2024-03-15T08:00:00", QStringLiteral("Today")},
            {"2024-03-14T23:00:00Z", QStringLiteral("14/03/24")},
            {"2024-03-13T12:00:00Z", QStringLiteral("13/03/24")},
            {"2023-12-31T12:00:00Z", QStringLiteral("31/12/23")},
            {"2024-03-16T01:00:00Z", QStringLiteral("Saturday")},
            {"2024-03-18T12:00:00Z", QStringLiteral("Monday")},
            {"2024-03-25T12:00:00Z", QStringLiteral("Monday")},
            {"no date", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getDateTime(QString::fromUtf8(c.text), now), c.expected) << c.text;
    EXPECT_EQ(getDateTime(std::nullopt, now), std::nullopt);
}

TEST(GetDateTime, TakesTheClockReadingAsUtc)
{
    // In Paris a local 11:00 is 10:00 UTC, but the label reads the 11:00 as UTC.
    ZoneGuard zone("Europe/Paris");
    // The clock value reads 12:00 in Paris, which is 11:00 UTC. The text's 11:00 is relabelled as
    // 11:00 UTC, so the two coincide; as true moments they would be an hour apart.
    const PreciseDateTime now{utc(2024, 3, 15, 11, 0).toLocalTime(), 0};
    EXPECT_EQ(getDateTime(QStringLiteral("2024-03-15T11:00:00"), now), QStringLiteral("Now"));
}

TEST(DateFields, SameDayAndUtcRelabelKeepStoredFields)
{
    ZoneGuard zone("Europe/Paris");
    const QDateTime lateUtc = utc(2024, 3, 5, 23, 30);
    const QDateTime earlyParis = local(2024, 3, 5, 0, 10); // 23:10 UTC on the 4th
    // The stored dates are compared without converting zones, and both say the 5th.
    EXPECT_TRUE(isSameDay(lateUtc, earlyParis));
    // The moments are only 20 minutes apart, 23:30 and 23:10 UTC, but the stored dates differ.
    EXPECT_FALSE(isSameDay(lateUtc, local(2024, 3, 6, 0, 10)));

    // Only the label changes: 14:07 in Paris becomes 14:07 UTC, not 13:07.
    const QDateTime relabelled = toUtc(local(2024, 3, 5, 14, 7, 9, 123));
    EXPECT_EQ(relabelled.timeSpec(), Qt::UTC);
    EXPECT_EQ(relabelled, utc(2024, 3, 5, 14, 7, 9, 123));
}

TEST(TimeOfDayText, ReadsHourAndMinute)
{
    // Hour and minute are the parts around the first colon, with one digit enough for each, and
    // seconds are ignored. A missing colon, an empty or non-numeric part, or a value beyond 23:59
    // gives no result.
    const struct
    {
        std::optional<QString> text;
        std::optional<TimeOfDay> expected;
    } cases[] = {
            {QStringLiteral("7:5"), TimeOfDay{7, 5}},
            {QStringLiteral("07:30:15"), TimeOfDay{7, 30}},
            {QStringLiteral("23:59"), TimeOfDay{23, 59}},
            {QStringLiteral("0730"), std::nullopt},
            {QStringLiteral("7a:30"), std::nullopt},
            {QStringLiteral("07:"), std::nullopt},
            {QStringLiteral(""), std::nullopt},
            {std::nullopt, std::nullopt},
            {QStringLiteral("24:00"), std::nullopt},
            {QStringLiteral("12:60"), std::nullopt},
            {QStringLiteral("-1:30"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stringToTimeOfDay(c.text), c.expected) << c.text.value_or("<null>").toStdString();
}

TEST(TimeOfDayText, WritesPaddedHourAndMinute)
{
    // Both fields are padded, so reading 7:5 and writing it back gives 07:05.
    EXPECT_EQ(timeOfDayToString(TimeOfDay{7, 5}), QStringLiteral("07:05"));
    EXPECT_EQ(timeOfDayToString(TimeOfDay{12, 30}), QStringLiteral("12:30"));
    EXPECT_EQ(timeOfDayToString(std::nullopt), std::nullopt);
}
