/*
 * Decides, without any widget, which process files belong to an element and what a tap on a file
 * leads to. The opening decision runs as a cascade: a queued PDF and an empty path are refused
 * first, then the extension picks the app's own view page or audio player, and the rest goes
 * through the local check or the address check. The functions share no changing state, so they may
 * be called in any order. The caller reads the first bytes of a local file beforehand, as nothing
 * here touches the disk.
 */
#include "modules/process_form/file_upload_rules.h"

#include <QSet>

#include <algorithm>

namespace tarvik {

QList<ProcessFile> elementFiles(const QList<ProcessFile> &processFiles, qint64 elementId)
{
    QList<ProcessFile> own;
    for (const ProcessFile &file : processFiles) {
        if (file.metriqueId == elementId)
            own.append(file);
    }
    // Ids 3, 7, 5 come out as 7, 5, 3; entries with the same id keep the order of the process's
    // list.
    std::stable_sort(own.begin(), own.end(),
                     [](const ProcessFile &a, const ProcessFile &b) { return a.id > b.id; });
    return own;
}

bool fileUploadStartsFilled(const QList<ProcessFile> &processFiles, qint64 elementId)
{
    return std::any_of(
            processFiles.cbegin(), processFiles.cend(),
            [elementId](const ProcessFile &file) { return file.metriqueId == elementId; });
}

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The last segment of a path, or of an address's path.
QString lastSegment(const QString &path)
{
    QString name = path;
    const QUrl url(path);
    if (isWebScheme(url.scheme()))
        name = url.path();
    // Both separators count. When neither occurs the index is -1, and mid(0) returns the whole
    // name.
    const qsizetype slash
            = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(slash + 1);
}

QString extensionOf(const QString &name)
{
    // A dot in first place starts a hidden file's name, not an extension: ".pdf" gives "",
    // "a.tar.gz" gives ".gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// Types the system's handler opens in a viewer or a player, never as a program. Documents that
// can carry macros or scripts (".docm", ".svg", ".html") are left out on purpose.
bool isLaunchableExtension(const QString &lowerExtension)
{
    static const QSet<QString> known
            = {// documents
               ".pdf", ".doc", ".docx", ".xls", ".xlsx", ".ppt", ".pptx", ".odt", ".ods", ".odp",
               ".rtf", ".txt", ".csv",
               // images
               ".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".wbmp", ".heic", ".heif", ".tif",
               ".tiff",
               // audio
               ".mp3", ".m4a", ".aac", ".wav", ".ogg", ".oga", ".opus", ".flac", ".amr",
               // video
               ".mp4", ".m4v", ".mov", ".3gp", ".webm", ".mkv", ".avi"};
    return known.contains(lowerExtension);
}

// Programs and scripts whatever their name says: the system's handler may go by content.
bool looksExecutable(const QByteArray &head)
{
    // The first literal is split because E is a hex digit: written in one piece, the escape would
    // swallow it.
    static const QByteArray magics[] = {
            QByteArrayLiteral("\x7F"
                              "ELF"),
            QByteArrayLiteral("MZ"),
            QByteArrayLiteral("#!"),
            QByteArrayLiteral("\xFE\xED\xFA\xCE"),
            QByteArrayLiteral("\xFE\xED\xFA\xCF"),
            QByteArrayLiteral("\xCE\xFA\xED\xFE"),
            QByteArrayLiteral("\xCF\xFA\xED\xFE"),
            QByteArrayLiteral("\xCA\xFE\xBA\xBE"),
            QByteArrayLiteral("dex\n"),
    };
    return std::any_of(std::begin(magics), std::end(magics),
                       [&head](const QByteArray &magic) { return head.startsWith(magic); });
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool onServer(const QUrl &url, const QUrl &serverBase)
{
    // Plain comparison is enough for scheme and host, as QUrl lower-cases both when it parses.
    return url.isValid() && isWebScheme(url.scheme()) && !url.host().isEmpty()
            && url.scheme() == serverBase.scheme() && url.host() == serverBase.host()
            && portOf(url) == portOf(serverBase);
}

FileOpenDecision refused(FileOpenRefusal why)
{
    return {FileOpenKind::Refused, QUrl(), why};
}

FileOpenDecision openAddress(const QString &path, const QUrl &serverBase)
{
    const QUrl url(path);
    if (!url.isValid())
        return refused(FileOpenRefusal::NoAddress);
    if (!url.scheme().isEmpty() && !isWebScheme(url.scheme()))
        return refused(FileOpenRefusal::UnsafeScheme);
    if (!serverBase.isValid() || !isWebScheme(serverBase.scheme()) || serverBase.host().isEmpty())
        return refused(FileOpenRefusal::NotOnServer);
    // A path without a scheme is the server's; "//host/..." names another host and is checked
    // like any address.
    const QUrl address = url.scheme().isEmpty() ? serverBase.resolved(url) : url;
    if (!onServer(address, serverBase))
        return refused(FileOpenRefusal::NotOnServer);
    return {FileOpenKind::Browser, address, FileOpenRefusal::None};
}

FileOpenDecision openLocal(const FileOpenInput &file)
{
    // A one-letter scheme is a drive letter.
    if (QUrl(file.path).scheme().size() > 1)
        return refused(FileOpenRefusal::UnsafeScheme);
    const QString name = lastSegment(file.path);
    // Names padded at their end ("x.exe.", "x.pdf ") are read differently by different systems.
    if (name.isEmpty() || name.back() == QLatin1Char('.') || name.back().isSpace())
        return refused(FileOpenRefusal::UnsafeType);
    // Format characters include the marks that reverse text direction, with which a name can be
    // displayed with another ending than it has.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return refused(FileOpenRefusal::UnsafeType);
    }
    // The extension is lower-cased for the lookup, so "report.DOCX" is known too. Name and content
    // both have to pass.
    if (!isLaunchableExtension(extensionOf(name).toLower()) || looksExecutable(file.head))
        return refused(FileOpenRefusal::UnsafeType);
    return {FileOpenKind::SystemLauncher, QUrl::fromLocalFile(file.path), FileOpenRefusal::None};
}

} // namespace

QString fileExtension(const QString &path)
{
    return extensionOf(lastSegment(path));
}

bool isViewableExtension(const QString &extension)
{
    static const QSet<QString> viewable
            = {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".wbmp", ".pdf"};
    return viewable.contains(extension);
}

FileOpenDecision fileOpenDecision(const FileOpenInput &file, const QUrl &serverBase)
{
    const QString extension = fileExtension(file.path);
    // Has to come before the viewable test, which also holds ".pdf" and would send a queued
    // document to the view page.
    if (file.isLocal && extension == QLatin1String(".pdf"))
        return refused(FileOpenRefusal::CannotOpen);
    if (file.path.isEmpty())
        return refused(FileOpenRefusal::NoAddress);
    // The in-app kinds carry no URL: the caller obtains the file itself.
    if (isViewableExtension(extension))
        return {FileOpenKind::ViewPage, QUrl(), FileOpenRefusal::None};
    if (extension == QLatin1String(".mp3"))
        return {FileOpenKind::AudioPlayer, QUrl(), FileOpenRefusal::None};
    return file.isLocal ? openLocal(file) : openAddress(file.path, serverBase);
}

QString fileOpenRefusalText(FileOpenRefusal refusal)
{
    switch (refusal) {
    case FileOpenRefusal::None:
        return QString();
    case FileOpenRefusal::CannotOpen:
        return uiText(kQueuedDocumentText);
    case FileOpenRefusal::NoAddress:
        return uiText(u"Ce fichier n'a pas d'adresse : il ne peut pas être ouvert.");
    case FileOpenRefusal::NotOnServer:
        return uiText(u"Ce fichier n'est pas sur le serveur de l'entreprise : il n'est pas "
                      u"ouvert.");
    case FileOpenRefusal::UnsafeScheme:
        return uiText(u"Cette adresse ne peut pas être ouverte.");
    case FileOpenRefusal::UnsafeType:
        return uiText(u"Ce type de fichier ne peut pas être ouvert sur cet appareil.");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new refusal lacks its text.
    return QString();
}

} // namespace tarvik
