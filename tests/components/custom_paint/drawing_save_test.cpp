/*
 * Runs whole saves of photo and PDF drawings and checks what reaches the callbacks. An input built
 * from a real file in a temporary folder goes through saveFichier, and a SaveRecorder keeps each
 * document handed over, whose tracks are then compared as JSON text. The first callback receives
 * the merged picture inside the document, the second receives it as a file. Other tests cover
 * titles, restored tracks and the cache of downloaded backgrounds, the last against a local fake
 * server.
 */
#include "components/shared/custom_paint/drawing_save.h"
#include "core/async.h"
#include "core/drawing/drawing_tracks.h"
#include "core/json.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace tarvik;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;

namespace {

// Collects what a save hands over. The callback captures this, so the recorder must stay in place
// and outlive the save.
struct SaveRecorder
{
    QList<DrawingSaved> saved;
    DrawingSaveCallback callback()
    {
        return [this](DrawingSaved s) -> QCoro::Task<void> {
            saved.append(std::move(s));
            co_return;
        };
    }
};

// Opening for writing empties an existing file, so a name can be reused. The bytes are flushed
// when the QFile is destroyed on return, and a reader that comes afterwards sees them all.
QString writeSaveFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// The 40 by 30 size must agree with the imageWidth and imageHeight set in photoInput.
QByteArray savePhotoBytes(const char *format)
{
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(0xFF808080);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, format);
    return bytes;
}

// Two calls with the same page must serialise to the same JSON: the tests save one line and
// compare it with a freshly made one.
DrawingObject saveTestLine(int page = 0)
{
    DrawingObject line = *createDrawingObject({1, 1}, page, "line", DrawingPalette::green, 3);
    line.points.append({20, 20});
    return line;
}

// Starts without pages, which means a photo without marks; tests add pages when the picture has to
// be merged.
DrawingSaveInput photoInput(const QString &file, const QTemporaryDir &dir)
{
    DrawingSaveInput input;
    input.type = QStringLiteral("image");
    input.workingFile = file;
    input.imageWidth = 40;
    input.imageHeight = 30;
    input.title = QStringLiteral("releve");
    input.folder = dir.path();
    return input;
}

// Comparing text makes the order of the tracks, and of the keys inside them, part of the check.
QByteArray tracksText(const ValueMap &document)
{
    return toJson(document.value("tracks"));
}

} // namespace

TEST(DrawingSave, PhotoDocumentCarriesTheMergedPictureInline)
{
    QTemporaryDir dir;
    const QString photo = writeSaveFile(dir, "photo.jpg", savePhotoBytes("JPG"));
    DrawingSaveInput input = photoInput(photo, dir);
    // A page entry starts with its page index, followed by the objects drawn on it.
    input.pages = {{0, {saveTestLine()}, {}}};
    SaveRecorder recorder;
    const DrawingSaveOutcome outcome = runSync(saveFichier(input, recorder.callback(), {}));
    EXPECT_EQ(outcome.result, DrawingSaveResult::success);
    ASSERT_EQ(recorder.saved.size(), 1);
    const DrawingSaved &saved = recorder.saved.first();
    EXPECT_EQ(saved.workingFile, photo);
    // With the first callback the picture travels in the document, so there is no separate file.
    EXPECT_FALSE(saved.mergedFile);
    EXPECT_EQ(saved.document.keys(),
              (QList<MapKey>{"titre", "tracks", "description", "mergedFile"}));
    EXPECT_EQ(saved.document.value("titre").toText(), "releve");
    EXPECT_EQ(saved.document.value("description").toText(), "drawer");
    const QString merged = saved.document.value("mergedFile").toText();
    ASSERT_TRUE(merged.startsWith("data:image/png;base64,"));
    // 22 is the length of the prefix checked above; what follows it is plain base64.
    const QImage image = QImage::fromData(QByteArray::fromBase64(merged.mid(22).toLatin1()));
    EXPECT_EQ(image.size(), QSize(40, 30));
    // The input names no stored background, so the default photo background track comes first.
    EXPECT_EQ(tracksText(saved.document),
              "[" + toJson(drawing::photoBackgroundTrack()) + ","
                      + toJson(*drawing::toJson(saveTestLine())) + "]");
}

TEST(DrawingSave, MergedFileIsNamedAfterTheTitle)
{
    QTemporaryDir dir;
    const QString photo = writeSaveFile(dir, "photo.jpg", savePhotoBytes("JPG"));
    // Marks turn the result into a PNG, while a photo without marks keeps its own extension. A
    // title that looks like a path is cut to its last part, with either kind of slash:
    // "../../etc/passwd" becomes "passwd.png".
    const struct
    {
        const char *title;
        bool marks;
        const char *name;
    } cases[] = {
            {"releve", true, "releve.png"},
            {"releve", false, "releve.jpg"},
            {"photo", false, "photo.jpg"},
            {"C:\\photos\\chantier", true, "chantier.png"},
            {"../../etc/passwd", true, "passwd.png"},
    };
    for (const auto &c : cases) {
        DrawingSaveInput input = photoInput(photo, dir);
        input.title = QString::fromUtf8(c.title);
        if (c.marks)
            input.pages = {{0, {saveTestLine()}, {}}};
        SaveRecorder recorder;
        ASSERT_EQ(runSync(saveFichier(input, {}, recorder.callback())).result,
                  DrawingSaveResult::success);
        ASSERT_EQ(recorder.saved.size(), 1);
        ASSERT_TRUE(recorder.saved[0].mergedFile) << c.title;
        const QFileInfo merged(*recorder.saved[0].mergedFile);
        EXPECT_EQ(merged.fileName(), QString::fromUtf8(c.name)) << c.title;
        // Never over the photo, even when both bear the same name.
        EXPECT_EQ(merged.dir().absolutePath().section(u'/', 0, -2),
                  QDir(dir.path()).absolutePath());
        EXPECT_NE(merged.absoluteFilePath(), QFileInfo(photo).absoluteFilePath());
        EXPECT_FALSE(recorder.saved[0].document.contains("mergedFile"));
    }
}

TEST(DrawingSave, TracksOfPagesThePhotoDoesNotShowAreWrittenBack)
{
    const Value background = parseJson(
            R"({"id":1,"type":"image","path":"uploads/a.png","config":{"name":"node-1"}})");
    const Value ownPage = *drawing::toJson(saveTestLine());
    const Value otherPage = *drawing::toJson(saveTestLine(), 2);
    // A group whose line has no points cannot become a drawing object; it has to survive as it was
    // read.
    const Value unreadable
            = parseJson(R"({"id":"x","type":"group","config":{"children":[{"type":"line"}]}})");
    // For a photo, page 0 is the one shown. The track of page 2 and the unreadable one go to
    // keptTracks in their original order, so that a save does not lose them.
    const RestoredDrawing restored
            = restoreTracks({background, ownPage, otherPage, unreadable}, true);
    ASSERT_EQ(restored.pages.size(), 1);
    EXPECT_EQ(restored.pages[0].objects.size(), 1);
    EXPECT_EQ(restored.keptTracks, (ValueList{otherPage, unreadable}));

    QTemporaryDir dir;
    DrawingSaveInput input
            = photoInput(writeSaveFile(dir, "photo.png", savePhotoBytes("PNG")), dir);
    input.pages = restored.pages;
    input.keptTracks = restored.keptTracks;
    // A stored background is written back as it is, in place of the default track.
    input.backgroundTrack = background;
    SaveRecorder recorder;
    ASSERT_EQ(runSync(saveFichier(input, recorder.callback(), {})).result,
              DrawingSaveResult::success);
    // Reopened and saved without a change: the same tracks, the stored background first.
    EXPECT_EQ(tracksText(recorder.saved[0].document),
              toJson(ValueList{background, ownPage, otherPage, unreadable}));
}

TEST(DrawingSave, PhotoOverTheImportLimitIsNotHandedOver)
{
    QTemporaryDir dir;
    // The limit is 13 * 1024 * 1024 bytes inclusive: that size still succeeds, one byte more gives
    // sizeLimited and the callback is not called. The content is no picture, which does no harm
    // because a photo without marks is not decoded.
    for (const qint64 size : {13LL * 1024 * 1024, 13LL * 1024 * 1024 + 1}) {
        const QString file = writeSaveFile(dir, "big.jpg", QByteArray(size, 'x'));
        SaveRecorder recorder;
        const DrawingSaveResult result
                = runSync(saveFichier(photoInput(file, dir), recorder.callback(), {})).result;
        const bool over = size > 13LL * 1024 * 1024;
        EXPECT_EQ(result, over ? DrawingSaveResult::sizeLimited : DrawingSaveResult::success);
        EXPECT_EQ(recorder.saved.size(), over ? 0 : 1);
    }
}

TEST(DrawingSave, FailuresAreOutcomesNotThrows)
{
    QTemporaryDir dir;
    const QString photo = writeSaveFile(dir, "photo.png", savePhotoBytes("PNG"));
    const DrawingSaveCallback refusing = [](DrawingSaved) -> QCoro::Task<void> {
        throw std::runtime_error("upload refused");
        // Never reached, but it makes the lambda a coroutine. The exception is therefore stored in
        // the task and comes out when the save awaits it, not at the call itself.
        co_return;
    };
    DrawingSaveOutcome outcome = runSync(saveFichier(photoInput(photo, dir), refusing, {}));
    EXPECT_EQ(outcome.result, DrawingSaveResult::fail);
    EXPECT_TRUE(outcome.error.contains("upload refused"));

    DrawingSaveInput unknown = photoInput(photo, dir);
    unknown.type = QStringLiteral("video");
    EXPECT_EQ(runSync(saveFichier(unknown, refusing, {})).result, DrawingSaveResult::fail);

    DrawingSaveInput damaged = photoInput(writeSaveFile(dir, "bad.png", "no picture"), dir);
    // The mark forces the photo to be decoded; without marks its bytes would pass through unread.
    damaged.pages = {{0, {saveTestLine()}, {}}};
    EXPECT_EQ(runSync(saveFichier(damaged, refusing, {})).result, DrawingSaveResult::fail);
}

TEST(DrawingSave, PdfDocumentListsThePagesInTheOrderTheyWereMade)
{
    QTemporaryDir dir;
    QByteArray pdf;
    {
        // Painter and writer must be destroyed before the bytes are used, since the end of the PDF
        // is written when painting ends. The writer starts with one page and newPage adds the
        // second, matching pageCount.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(100, 100), QPageSize::Point));
        QPainter painter(&writer);
        writer.newPage();
    }
    DrawingSaveInput input;
    input.type = QStringLiteral("pdf");
    input.workingFile = writeSaveFile(dir, "plan.pdf", pdf);
    input.imageWidth = 100;
    input.imageHeight = 100;
    input.pageCount = 2;
    input.folder = dir.path();
    // The order 1, 0, 7 must be kept. Page 7 lies beyond the two pages of the PDF, yet its tracks
    // are still written. Its line was made for page 0, so the index of the page entry is the one
    // that counts.
    input.pages
            = {{1, {saveTestLine(1)}, {}}, {0, {saveTestLine()}, {}}, {7, {saveTestLine()}, {}}};
    SaveRecorder recorder;
    ASSERT_EQ(runSync(saveFichier(input, recorder.callback(), {})).result,
              DrawingSaveResult::success);
    const ValueMap &document = recorder.saved[0].document;
    EXPECT_EQ(document.keys(), (QList<MapKey>{"tracks", "mergedFile"}));
    // For a PDF the value is bare base64, without the "data:" prefix a photo has.
    EXPECT_TRUE(QByteArray::fromBase64(document.value("mergedFile").toText().toLatin1())
                        .startsWith("%PDF"));
    EXPECT_EQ(tracksText(document),
              toJson(ValueList{drawing::pdfBackgroundTrack(), *drawing::toJson(saveTestLine(1), 1),
                               *drawing::toJson(saveTestLine(), 0),
                               *drawing::toJson(saveTestLine(), 7)}));

    SaveRecorder withFile;
    ASSERT_EQ(runSync(saveFichier(input, {}, withFile.callback())).result,
              DrawingSaveResult::success);
    ASSERT_TRUE(withFile.saved[0].mergedFile);
    EXPECT_TRUE(withFile.saved[0].mergedFile->endsWith(".pdf"));
}

// A given name wins over the file, and the text is cut at its first dot: "photo.1.jpg" gives
// "photo". Folders are removed at forward slashes but not at backslashes, so a Windows path stays
// in the title; the merged file name is cut separately.
TEST(DrawingSave, TitleComesFromTheNameOrTheFile)
{
    EXPECT_EQ(drawingTitle(QStringLiteral("plan.v2.pdf"), QStringLiteral("/tmp/x.png")), "plan");
    EXPECT_EQ(drawingTitle(std::nullopt, QStringLiteral("/tmp/photo.1.jpg")), "photo");
    EXPECT_EQ(drawingTitle(std::nullopt, QStringLiteral("C:\\photos\\img.jpg")), "C:\\photos\\img");
    EXPECT_EQ(drawingTitle(std::nullopt, std::nullopt), "mobile_photo");
}

TEST(DrawingSave, BackgroundsAreCachedByTheirWholeAddressInsideTheCacheFolder)
{
    FakeServer server;
    ASSERT_TRUE(server.listen());
    // Both addresses end in the same file name; a cache keyed by that name alone would return
    // "first" for both.
    server.route("GET", "/a/plan.png", FakeAnswer::text("first"));
    server.route("GET", "/b/plan.png", FakeAnswer::text("second"));
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    const QString host = server.baseUrl().toString();
    const QString a = runSync(downloadFile(host + "/a/plan.png", host, cache));
    const QString b = runSync(downloadFile(host + "/b/plan.png", host, cache));
    EXPECT_NE(a, b);
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), "first");
    EXPECT_EQ(fb.readAll(), "second");
    // The second opening of a drawing finds its background in the cache.
    EXPECT_EQ(runSync(downloadFile(host + "/a/plan.png", host, cache)), a);
    EXPECT_EQ(server.requestsTo("/a/plan.png").size(), 1);

    // Names made of dots, encoded slashes or backslashes must still land directly in the cache
    // folder.
    for (const QString &name : {cachedBackgroundPath(host + "/x/..", cache),
                                cachedBackgroundPath(host + "/x/..%2F..%2Fevil", cache),
                                cachedBackgroundPath("..\\..\\evil.png", cache)})
        EXPECT_EQ(QFileInfo(name).absolutePath(), QDir(cache).absolutePath()) << name.toStdString();

    // The server has no route for this address. A failed download returns the address without its
    // host and leaves nothing in the cache, so the count below stays at the two files fetched
    // earlier.
    EXPECT_EQ(runSync(downloadFile(host + "/uploads/missing.png", host, cache)),
              "uploads/missing.png");
    EXPECT_EQ(QDir(cache).entryList(QDir::Files).size(), 2);
}
