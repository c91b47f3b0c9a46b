#pragma once

// The routine's attachments and row pictures: what the list shows of an attachment, which
// attachments open, the server address of a stored file and its download into a folder of the
// user's own, keyed by the whole address so that files of one name in two folders of the server
// never stand in for each other.

#include "core/value.h"
#include "models/process/fichier.h"

#include <QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// The attachments of the routine control: its "fichier", then its "image"; an unreadable one
// is left out.
QList<Fichier> routineAttachments(const ValueMap &rawData, qint64 controlId,
                                  const QString &modelKey);
// The attachment's "nom", else its path's file name without extension.
QString attachmentName(const Fichier &file);
// The extension of the path from its last "." on, when the viewer opens it (compared as
// written: ".PDF" does not open).
std::optional<QString> openableExtension(const QString &path);
// `apiHost` and the decoded segments of the path part of `path`, joined by "/".
QString attachmentAddress(const QString &apiHost, const QString &path);
// Where a routine picture's "path" is fetched from: none when it names a file of this device,
// the path itself when it is a whole address, else the company server's address of that server
// path (attachmentAddress).
std::optional<QString> routinePictureAddress(const QString &apiHost, const QString &path);
bool isPdfAttachment(const Fichier &file);

// Where downloaded routine files are kept: a folder of the user's own.
QString routineFileFolder();
// A local copy of the document at `url` in `folder`: the copy made before when there is one,
// else downloaded with a plain GET. Throws std::runtime_error "Failed to download file: " and
// the status (or the reason when no answer came); nothing is kept then.
QCoro::Task<QString> loadNetworkFile(QString url, QString folder = routineFileFolder());

} // namespace tarvik
