/*
 * Probes the disk for the first free stamped name and returns it without creating the file: with
 * stamps 5 and 6 taken, a start at 5 gives 7.
 */
#include "components/shared/media/media_files.h"

#include <QFileInfo>

namespace tarvik {

QString stampedPath(const QString &dir, const QString &prefix, qint64 ms, const QString &suffix)
{
    for (qint64 stamp = ms;; ++stamp) {
        const QString path = dir + QLatin1Char('/') + prefix + QString::number(stamp) + suffix;
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace tarvik
