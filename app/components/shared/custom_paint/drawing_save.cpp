/*
 * Turns the board's pages into a stored document with a merged file, and stored tracks back into
 * pages. saveFichier picks the photo or the PDF path by the input's type and makes an outcome of
 * whatever they throw. Both paths order the tracks the same way: background first, then drawn
 * marks, then the kept tracks. restoreTracks goes the other way, and what it sets aside in
 * keptTracks has to come back in the next save's input, or those marks are lost. downloadFile
 * fetches backgrounds into a cache keyed by address.
 */
#include "components/shared/custom_paint/drawing_save.h"

#include "components/shared/custom_paint/drawing_pdf.h"
#include "components/shared/custom_paint/drawing_render.h"
#include "components/shared/image/image_utils.h"
#include "core/drawing/drawing_tracks.h"
#include "core/exception_text.h"
#include "core/log.h"
#include "core/own_files.h"
#include "services/offline/offline_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

namespace tarvik {

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    writeOwnFile(path, bytes);
}

// The merged files wait in the user's own folder for the feature that takes them; a later
// start sweeps what no upload took.
QString saveFolder(const DrawingSaveInput &input)
{
    return input.folder.isEmpty() ? ownWorkFolder() : input.folder;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the path is not taken
    // for a placeholder.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
                QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

// Logs the reason and returns it in `error`; userText stays empty, so the board falls back to its
// own words.
DrawingSaveOutcome failed(const QString &why)
{
    qCWarning(lcUi) << "Drawing not saved:" << why;
    return {DrawingSaveResult::fail, why};
}

// An object for which toJson gives no track is left out, so the list can be shorter than the
// objects.
ValueList pageTracks(const DrawingObjects &objects, int page)
{
    ValueList tracks;
    for (const DrawingObject &object : objects) {
        if (std::optional<Value> track = drawing::toJson(object, page))
            tracks.append(std::move(*track));
    }
    return tracks;
}

// The parameters are by value because the coroutine keeps them in its frame; references could
// dangle once it suspends in a callback.
QCoro::Task<DrawingSaveOutcome> savePhoto(DrawingSaveInput input, DrawingSaveCallback onSave,
                                          DrawingSaveCallback onSaveWithFile)
{
    // A photo's marks all live on page 0. Without that page the drawing counts as empty and
    // toPngBytes gives back the working file's own bytes.
    const DrawingPage *shown = findPage(input.pages, 0);
    const DrawingObjects objects = shown ? shown->objects : DrawingObjects();
    ValueList tracks = pageTracks(objects, 0);
    // Height comes before width here; both are ints, so a swap would compile unnoticed.
    const std::optional<QByteArray> bytes
            = toPngBytes(objects, input.imageHeight, input.imageWidth, input.workingFile);
    if (!bytes)
        co_return failed(QStringLiteral("the picture could not be rendered"));
    // Checked before anything is written or handed over, so a picture over the limit leaves no
    // file and reaches no callback.
    if (exceedsImportLimit(bytes->size()))
        co_return DrawingSaveOutcome{DrawingSaveResult::sizeLimited, QString()};
    tracks.prepend(input.backgroundTrack.value_or(drawing::photoBackgroundTrack()));
    tracks.append(input.keptTracks);

    ValueMap document;
    document.insert("titre", input.title);
    document.insert("tracks", std::move(tracks));
    document.insert("description", "drawer");
    // onSave wins when both callbacks are set; no file is then written for the photo.
    if (onSave) {
        document.insert("mergedFile",
                        QStringLiteral("data:image/png;base64,")
                                + QString::fromLatin1(bytes->toBase64()));
        // Named first: GCC 12 destroys a braced temporary of a co_await expression too early.
        DrawingSaved saved{input.workingFile, std::move(document), std::nullopt};
        QCoro::Task<void> handedOver = onSave(std::move(saved));
        co_await std::move(handedOver);
    } else if (onSaveWithFile) {
        QString extension = QStringLiteral(".png");
        // Without objects the bytes are the original file's, so its suffix is kept: "roof.jpg"
        // stays ".jpg", and a file without a suffix gets none. With marks the bytes are PNG.
        if (objects.isEmpty()) {
            const QString suffix = QFileInfo(input.workingFile).suffix();
            extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        }
        // A folder of its own for every save: the photo itself may bear the same name in the
        // temporary folder, and an earlier merged file may still wait for its upload. The title
        // comes from a stored or picked name: only a plain name of it is used.
        QTemporaryDir own(saveFolder(input) + QStringLiteral("/tarvik_drawing_XXXXXX"));
        if (!own.isValid())
            throw std::runtime_error(own.errorString().toStdString());
        // The path outlives this block: with auto-removal on, the folder would be deleted with
        // `own` although the receiver may still need the file.
        own.setAutoRemove(false);
        const QString merged = own.path() + QLatin1Char('/')
                + offline::safeFileName(input.title, SystemClock()) + extension;
        writeFile(merged, *bytes);
        DrawingSaved saved{input.workingFile, std::move(document), merged};
        QCoro::Task<void> handedOver = onSaveWithFile(std::move(saved));
        co_await std::move(handedOver);
    }
    co_return DrawingSaveOutcome{DrawingSaveResult::success, QString()};
}

QCoro::Task<DrawingSaveOutcome> savePdf(DrawingSaveInput input, DrawingSaveCallback onSave,
                                        DrawingSaveCallback onSaveWithFile)
{
    // Runs for both callbacks: the annotated PDF is written to the save folder first, then either
    // read back inline or handed over by its path.
    const QString exported = exportPdf(input.pages, input.imageHeight, input.pageCount,
                                       input.workingFile, input.imageWidth, saveFolder(input));
    ValueList tracks{input.backgroundTrack.value_or(drawing::pdfBackgroundTrack())};
    // Each page's own index goes into its tracks, which is how restoreTracks finds the page again.
    for (const DrawingPage &page : input.pages)
        tracks.append(pageTracks(page.objects, page.index));
    tracks.append(input.keptTracks);
    ValueMap document;
    document.insert("tracks", std::move(tracks));
    if (onSave) {
        // Bare Base64, without the data URL prefix that the photo's inline file carries.
        document.insert("mergedFile", QString::fromLatin1(readFile(exported).toBase64()));
        DrawingSaved saved{input.workingFile, std::move(document), std::nullopt};
        QCoro::Task<void> handedOver = onSave(std::move(saved));
        co_await std::move(handedOver);
    } else if (onSaveWithFile) {
        DrawingSaved saved{input.workingFile, std::move(document), exported};
        QCoro::Task<void> handedOver = onSaveWithFile(std::move(saved));
        co_await std::move(handedOver);
    }
    co_return DrawingSaveOutcome{DrawingSaveResult::success, QString()};
}

} // namespace

// The base class is initialised before the member, so the text is read for what() before it is
// moved away.
DrawingSaveRefused::DrawingSaveRefused(QString userText)
    : std::runtime_error(userText.toStdString()), m_userText(std::move(userText))
{ }

// "/tmp/a.b/plan.v2.pdf" gives "plan": the folder is cut first, so its dots do not count. Without
// a slash lastIndexOf gives -1, and mid(0) keeps the whole name. A name that is present but empty
// gives an empty title, not the fallback.
QString drawingTitle(const std::optional<QString> &name, const std::optional<QString> &file)
{
    if (name)
        return name->section(QLatin1Char('.'), 0, 0);
    if (file)
        return file->mid(file->lastIndexOf(QLatin1Char('/')) + 1).section(QLatin1Char('.'), 0, 0);
    return QStringLiteral("mobile_photo");
}

QCoro::Task<DrawingSaveOutcome> saveFichier(DrawingSaveInput input, DrawingSaveCallback onSave,
                                            DrawingSaveCallback onSaveWithFile)
{
    try {
        if (input.type == QLatin1String("image")) {
            // Awaited inside the try, because a coroutine's exception surfaces at the co_await;
            // handing the task on unawaited would let it pass the handlers below.
            QCoro::Task<DrawingSaveOutcome> photo
                    = savePhoto(std::move(input), std::move(onSave), std::move(onSaveWithFile));
            co_return co_await std::move(photo);
        }
        if (input.type == QLatin1String("pdf")) {
            QCoro::Task<DrawingSaveOutcome> pdf
                    = savePdf(std::move(input), std::move(onSave), std::move(onSaveWithFile));
            co_return co_await std::move(pdf);
        }
        co_return failed(QStringLiteral("unknown kind of drawing \"%1\"").arg(input.type));
    } catch (const DrawingSaveRefused &refused) {
        DrawingSaveOutcome outcome = failed(QString::fromUtf8(refused.what()));
        outcome.userText = refused.userText();
        co_return outcome;
    } catch (...) {
        co_return failed(exceptionText(std::current_exception()));
    }
}

// Adds to the pages passed in. A track that cannot be read is kept aside on its own, and the loop
// goes on with the next one.
RestoredDrawing restoreTracks(const ValueList &tracks, bool photo, DrawingPages pages)
{
    RestoredDrawing restored{std::move(pages), {}};
    for (const Value &track : tracks) {
        try {
            drawing::TrackObjects read = drawing::fromJson(track, &measureDrawingText);
            // A track of another page that yields no objects is dropped rather than kept.
            if (photo && read.page != 0) {
                // A photo has one page: marks of another stay stored as they are.
                if (!read.objects.isEmpty())
                    restored.keptTracks.append(track);
                continue;
            }
            pageOf(restored.pages, read.page).objects.append(read.objects);
        } catch (...) {
            qCWarning(lcUi) << "Stored drawing track kept unread:"
                            << exceptionText(std::current_exception());
            restored.keptTracks.append(track);
        }
    }
    return restored;
}

std::optional<Value> findBackgroundTrack(const ValueList &tracks, const QString &kindKey)
{
    for (const Value &track : tracks) {
        if (drawing::isBackgroundTrack(track, kindKey))
            return track;
    }
    return std::nullopt;
}

QString cachedBackgroundPath(const QString &url, const QString &cacheFolder)
{
    // 32 of the 64 hex digits, that is 128 bits. The hash covers the query too, so "plan.pdf?v=1"
    // and "plan.pdf?v=2" get different files although both end in the same readable name.
    const QByteArray hash
            = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    QString last = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    last = last.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    return cacheFolder + QLatin1Char('/') + QString::fromLatin1(hash) + QLatin1Char('_')
            + offline::safeFileName(last, SystemClock());
}

QString drawingCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
            + QStringLiteral("/tarvik_drawings");
}

// The cache is looked up by existence alone: a file already there is returned without a request.
// The body is written only after the whole download has arrived.
QCoro::Task<QString> downloadFile(QString url, QString apiHost, QString cacheFolder)
{
    try {
        makeOwnFolder(cacheFolder);
        const QString path = cachedBackgroundPath(url, cacheFolder);
        if (QFileInfo::exists(path))
            co_return path;
        // A plain request of its own: a stored background needs none of the session's hooks.
        const QByteArray body = co_await plainDownload(url);
        writeFile(path, body);
        co_return path;
    } catch (...) {
        qCWarning(lcUi) << "Drawing background not downloaded:"
                        << exceptionText(std::current_exception());
    }
    // With apiHost "host", "host/files/a.pdf" becomes "files/a.pdf". The copy is needed because
    // remove() edits in place.
    co_return QString(url).remove(apiHost + QLatin1Char('/'));
}

} // namespace tarvik
