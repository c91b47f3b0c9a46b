#pragma once

// What a file element decides before any widget is made: which of the process's files it lists,
// whether its form field starts filled, and how a tapped file may be opened. Pure functions, so
// the rules are tested without a window.

#include "core/translation_service.h"
#include "models/process/process_parts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace tarvik {

// The files attached through the element: its own entries of the process's file list, highest
// process-file id (newest) first.
QList<ProcessFile> elementFiles(const QList<ProcessFile> &processFiles, qint64 elementId);
// Whether the element's form field starts with a value: only its own files count, a file of
// another element does not fill a mandatory file element.
bool fileUploadStartsFilled(const QList<ProcessFile> &processFiles, qint64 elementId);

// The extension of a path or address with its dot, taken from its last segment as written (no
// query, no fragment); "" when there is none.
QString fileExtension(const QString &path);
// The extensions the app's own view page shows, compared exactly.
bool isViewableExtension(const QString &extension);

enum class FileOpenKind {
    ViewPage, // the app's own image and PDF view page
    AudioPlayer,
    Browser, // an address on the company server
    SystemLauncher, // a local file of a known document or media type
    Refused,
};

enum class FileOpenRefusal {
    None,
    CannotOpen, // a PDF that exists only in the offline queue
    NoAddress,
    NotOnServer,
    UnsafeScheme,
    UnsafeType,
};

struct FileOpenDecision
{
    FileOpenKind kind = FileOpenKind::Refused;
    // What is handed to the browser or the system launcher; empty otherwise.
    QUrl url;
    FileOpenRefusal refusal = FileOpenRefusal::None;

    friend bool operator==(const FileOpenDecision &, const FileOpenDecision &) = default;
};

struct FileOpenInput
{
    QString path; // the file's path or address
    bool isLocal = false; // the file exists only in the offline queue, `path` is on this device
    // The first bytes of a local file (the caller reads them); a file named as a document whose
    // content is a program is refused.
    QByteArray head;
};

// How a tapped file opens. Files of other users are never run: an address opens in the browser
// only on the company server (same scheme, host and port as `serverBase`; a path without a
// scheme is the server's), and a local file reaches the system launcher only when its real type
// is a known document or media type.
FileOpenDecision fileOpenDecision(const FileOpenInput &file, const QUrl &serverBase);

// A document linked while offline is the library's: it opens once the link reached the server.
inline constexpr QStringView kQueuedDocumentText
        = uiKey(u"Ce document s'ouvrira une fois envoyé au serveur.");

// The text shown for a refusal, in the user's language.
QString fileOpenRefusalText(FileOpenRefusal refusal);

} // namespace tarvik
