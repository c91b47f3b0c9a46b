#pragma once

// Names of the files the media tools leave in the temporary folder.

#include <QString>
#include <QtGlobal>

namespace tarvik {

// <dir>/<prefix><ms><suffix>, with the first millisecond stamp from `ms` on that names no
// existing file: two files made in one millisecond must not overwrite each other.
QString stampedPath(const QString &dir, const QString &prefix, qint64 ms, const QString &suffix);

} // namespace tarvik
