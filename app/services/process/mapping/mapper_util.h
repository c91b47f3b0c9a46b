#pragma once

// Keys and compact date forms of the display values.

#include <QDateTime>
#include <QString>

namespace tarvik {

class MapperUtil
{
public:
    static QString withLangueSuffix(const QString &key) { return key + QLatin1String("-language"); }
    static QString withServicePrefix(const QString &key) { return QLatin1String("service_") + key; }
    static QString withCompanyPrefix(const QString &key) { return QLatin1String("company_") + key; }
    static QString withDateSuffix(const QString &key) { return key + QLatin1String("_date"); }
    static QString withTimeSuffix(const QString &key) { return key + QLatin1String("_time"); }
    static QString withDateTimeSuffix(const QString &key)
    {
        return key + QLatin1String("_datetime");
    }

    // The fields as stored, with no conversion between local time and UTC.
    static QString toDateFormat(const QDateTime &dateTime);
    static QString toTimeFormat(const QDateTime &dateTime);
    static QString toDateTimeFormat(const QDateTime &dateTime);
};

} // namespace tarvik
