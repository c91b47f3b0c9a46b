/*
 * Builds compact digit strings from a date and time. Each field is padded with zeros to a fixed
 * width, so position alone tells the fields apart: 5 March 2024, 08:07:09 gives "20240305080709"
 * for date and time and "080709" for the time.
 */
#include "services/process/mapping/mapper_util.h"

namespace tarvik {

namespace {

QString fields(const QDateTime &dt, bool date, bool time)
{
    QString out;
    if (date) {
        const QDate d = dt.date();
        out += QStringLiteral("%1%2%3")
                       .arg(d.year(), 4, 10, QLatin1Char('0'))
                       .arg(d.month(), 2, 10, QLatin1Char('0'))
                       .arg(d.day(), 2, 10, QLatin1Char('0'));
    }
    if (time) {
        const QTime t = dt.time();
        out += QStringLiteral("%1%2%3")
                       .arg(t.hour(), 2, 10, QLatin1Char('0'))
                       .arg(t.minute(), 2, 10, QLatin1Char('0'))
                       .arg(t.second(), 2, 10, QLatin1Char('0'));
    }
    return out;
}

} // namespace

QString MapperUtil::toDateFormat(const QDateTime &dateTime)
{
    // The zeros fill the time part, so the same moment gives "20240305000000", as long as the full
    // form.
    return fields(dateTime, true, false) + QLatin1String("000000");
}

QString MapperUtil::toTimeFormat(const QDateTime &dateTime)
{
    return fields(dateTime, false, true);
}

QString MapperUtil::toDateTimeFormat(const QDateTime &dateTime)
{
    return fields(dateTime, true, true);
}

} // namespace tarvik
