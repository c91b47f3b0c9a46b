#pragma once

// The data side of the drawing board: reading stored tracks back, downloading a stored
// background, and the save that renders the merged file and hands the drawing document over.

#include "core/drawing/drawing_objects.h"
#include "core/value.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tarvik {

// What a save hands to the feature that opened the board. `mergedFile` is the rendered file
// written to the save's folder; none when the document carries it inline ("mergedFile").
struct DrawingSaved
{
    QString workingFile;
    ValueMap document;
    std::optional<QString> mergedFile;
};
// The feature's side of a save; a throw fails the save and the board keeps the drawing.
using DrawingSaveCallback = std::function<QCoro::Task<void>(DrawingSaved)>;

// What a feature throws when it could not take the drawing (the server refused it, ...): the
// board shows `userText`, already in the user's language, instead of its own words.
class DrawingSaveRefused : public std::runtime_error
{
public:
    explicit DrawingSaveRefused(QString userText);
    const QString &userText() const { return m_userText; }

private:
    QString m_userText;
};

enum class DrawingSaveResult { success, fail, sizeLimited };
struct DrawingSaveOutcome
{
    DrawingSaveResult result = DrawingSaveResult::fail;
    QString error;
    // A refusal's own words for the user; empty: the board says the drawing was not saved.
    QString userText = {};
};

struct DrawingSaveInput
{
    QString type; // "image" or "pdf"
    DrawingPages pages;
    std::optional<Value> backgroundTrack;
    // Stored tracks the board does not show (another page of a photo, a track it cannot
    // read): written back as they came.
    ValueList keptTracks;
    QString workingFile;
    int imageWidth = 0;
    int imageHeight = 0;
    int pageCount = 0;
    QString title;
    // Where the merged photo and the annotated PDF are written; the user's work folder when
    // empty.
    QString folder;
};

// The document's title: `name` up to its first "."; else the file's name after its last "/"
// up to its first "."; else "mobile_photo".
QString drawingTitle(const std::optional<QString> &name, const std::optional<QString> &file);

// With `onSave` the document carries the merged file inline; otherwise `onSaveWithFile` gets
// it as a file. Never throws: every failure is an outcome.
QCoro::Task<DrawingSaveOutcome> saveFichier(DrawingSaveInput input, DrawingSaveCallback onSave,
                                            DrawingSaveCallback onSaveWithFile);

// Stored tracks merged into the pages. `photo`: the tracks of other pages are kept aside.
struct RestoredDrawing
{
    DrawingPages pages;
    ValueList keptTracks;
};
RestoredDrawing restoreTracks(const ValueList &tracks, bool photo, DrawingPages pages = {});
// The first stored track that describes the annotated file itself.
std::optional<Value> findBackgroundTrack(const ValueList &tracks, const QString &kindKey);

// The background of a stored drawing: served from `cacheFolder` when fetched before, else
// fetched with a plain GET (no shared hooks or cookies). Never throws: a failure gives the
// server-relative path, which names no local file.
QCoro::Task<QString> downloadFile(QString url, QString apiHost, QString cacheFolder);
// The cached file of an address: a hash of the whole address and a safe form of its last part.
QString cachedBackgroundPath(const QString &url, const QString &cacheFolder);
// The folder downloaded backgrounds are kept in.
QString drawingCacheFolder();

} // namespace tarvik
