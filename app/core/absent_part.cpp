/*
 * Logs an absent part when its name first comes up, remembering reported names in one
 * mutex-guarded set for the process.
 */
#include "core/absent_part.h"

#include "core/log.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <set>
#include <string>

namespace tarvik {

namespace {

struct ReportedParts
{
    QMutex mutex;
    std::set<std::string, std::less<>> names;
};

ReportedParts &reportedParts()
{
    static ReportedParts parts;
    return parts;
}

} // namespace

bool reportAbsentPart(std::string_view part)
{
    ReportedParts &parts = reportedParts();
    {
        QMutexLocker lock(&parts.mutex);
        // Test and insertion are one step under the lock, so of two threads reporting the same
        // name only one logs.
        if (!parts.names.emplace(part).second)
            return false;
    }
    qCInfo(lcCore).noquote() << QString::fromUtf8(part.data(), qsizetype(part.size()))
                             << "is absent: its calls do nothing";
    return true;
}

void forgetReportedAbsentParts()
{
    ReportedParts &parts = reportedParts();
    QMutexLocker lock(&parts.mutex);
    parts.names.clear();
}

} // namespace tarvik
