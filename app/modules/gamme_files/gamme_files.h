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
// Where a picture the server names is fetched from: the company server's address of a server
// path (attachmentAddress), or a whole http(s) address at the company server's origin (scheme,
// host and port of `apiHost`). None for any other address (another host or scheme, a local
// file's) or an empty path: what the server names is never read from this device.
std::optional<QString> routinePictureAddress(const QString &apiHost, const QString &path);

enum class PictureSource { device, server, refused };
struct RoutinePicture
{
    PictureSource source = PictureSource::refused;
    QString where; // the file of this device or the server's address
};
// Where a routine picture record ("id", "path") is shown from: a picture kept on this device
// until it is sent (a local key as its id, a file of this device as its path) from that file;
// any other from the company server (routinePictureAddress), or refused.
RoutinePicture routinePicture(const QString &apiHost, const ValueMap &image);
bool isPdfAttachment(const Fichier &file);

// Where downloaded routine files are kept: a folder of the user's own (made so, or refused, by
// loadNetworkFile).
QString routineFileFolder();
// A local copy of the document at `url` in `folder`: the copy made before when there is one,
// else downloaded with a plain GET. Throws std::runtime_error "Failed to download file: " and
// the status (or the reason when no answer came); nothing is kept then.
QCoro::Task<QString> loadNetworkFile(QString url, QString folder = routineFileFolder());

} // namespace tarvik
