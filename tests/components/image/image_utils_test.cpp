/*
 * Exercises the picture helpers on real files: scaling, the import size limit, path and base64
 * handling, downloads and marker thumbnails. Most tests write a small file into a temporary
 * folder, call one helper and read the file back, because several helpers work through the file
 * and not through a return value. The download tests fetch from a local fake server and count its
 * requests to show when the cache answers.
 */
#include "components/shared/image/image_utils.h"
#include "core/async.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_notify.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tarvik;
using tarvik::testing::RecordingNotify;

namespace {

// Reusing a name replaces the earlier file; the content is complete on disk once the function
// returns.
QString imageUtilsFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

QByteArray imageUtilsRead(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(ImageUtils, LargePicturesAreScaledToAThousandPixels)
{
    // The longer side is brought down to 1000 and the other follows in proportion, rounded: 1500
    // by 1499 gives 1499 * 1000 / 1500 = 999.3, so 999. Smaller pictures are never enlarged.
    const struct
    {
        QSize from;
        QSize to;
    } sizes[] = {
            {{999, 999}, {999, 999}},    {{1000, 500}, {1000, 500}},  {{4000, 3000}, {1000, 750}},
            {{3000, 4000}, {750, 1000}}, {{1500, 1499}, {1000, 999}}, {{2000, 2000}, {1000, 1000}},
    };
    for (const auto &c : sizes)
        EXPECT_EQ(downscaledSize(c.from), c.to) << c.from.width() << "x" << c.from.height();

    QTemporaryDir dir;
    QImage small(999, 999, QImage::Format_RGB32);
    small.fill(0xFF102030);
    const QString smallPath = dir.filePath("small.jpg");
    small.save(smallPath, "JPG");
    // The bytes are compared, not just the size, because saving a JPEG again could change them.
    // Below 1000 pixels the file must not be rewritten.
    const QByteArray smallBytes = imageUtilsRead(smallPath);
    EXPECT_EQ(resizeImage(smallPath), smallPath);
    EXPECT_EQ(imageUtilsRead(smallPath), smallBytes);

    // At exactly 1000 the size stays the same but the file is rewritten as PNG, and it keeps its
    // .jpg name. Code reading it must go by the content, not the extension.
    QImage wide(1000, 500, QImage::Format_RGB32);
    wide.fill(0xFF102030);
    const QString widePath = dir.filePath("wide.jpg");
    wide.save(widePath, "JPG");
    resizeImage(widePath);
    const QByteArray rewritten = imageUtilsRead(widePath);
    EXPECT_TRUE(rewritten.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(rewritten).size(), QSize(1000, 500));

    // A file that cannot be decoded is left as it was, without an exception.
    const QString text = imageUtilsFile(dir, "notes.txt", "not a picture");
    resizeImage(text);
    EXPECT_EQ(imageUtilsRead(text), "not a picture");
}

TEST(ImageUtils, ImportLimitRefusesBeforeItTells)
{
    QTemporaryDir dir;
    RecordingNotify notify;
    for (const qint64 size : {13LL * 1024 * 1024, 13LL * 1024 * 1024 + 1}) {
        const QString path = imageUtilsFile(dir, "file.bin", QByteArray(size, 'x'));
        QStringList order;
        checkLimitSize(
                notify, path,
                [&] {
                    order << "refused";
                    // Records how many notifications exist at the moment of refusal. The "0"
                    // expected below means the caller's callback runs before the user is told.
                    order << QString::number(notify.calls().size());
                },
                [&] { order << "accepted"; });
        if (size > 13LL * 1024 * 1024)
            EXPECT_EQ(order, (QStringList{"refused", "0"}));
        else
            EXPECT_EQ(order, QStringList{"accepted"});
    }
    // One message for the two sizes: the file exactly at the limit is accepted silently.
    ASSERT_EQ(notify.calls().size(), 1);
    EXPECT_EQ(notify.calls()[0].text,
              "Le document ne peut pas être importé car sa taille est supérieure à 13Mo");
    // A missing file is an error of its own, reported neither as accepted nor as refused.
    EXPECT_THROW(checkLimitSize(notify, dir.filePath("missing"), {}, {}), std::runtime_error);
}

TEST(ImageUtils, PathsNamesAndBase64)
{
    EXPECT_EQ(trimAfterPublic(QStringLiteral("C:\\srv\\public\\plans\\a.svg")),
              std::optional<QString>("plans/a.svg"));
    EXPECT_EQ(trimAfterPublic(QStringLiteral("/srv/plans/a.svg")), std::nullopt);
    // Nothing after "public/" gives an empty text, while a path without that folder gives no
    // value; callers must keep the two apart.
    EXPECT_EQ(trimAfterPublic(QStringLiteral("/srv/public/")), std::optional<QString>(""));
    EXPECT_EQ(trimAfterPublic(std::nullopt), std::nullopt);

    EXPECT_TRUE(isSVGImage("  Plan.SVG "));
    EXPECT_FALSE(isSVGImage(".sv"));
    EXPECT_FALSE(isSVGImage("plan.svgz"));

    const QString first = runSync(convertBase64ToFile("aGVsbG8=", "note.txt"));
    // Each call creates its own folder, so equal names do not collide, and the leading "../" is
    // dropped from the name.
    const QString second = runSync(convertBase64ToFile("aGVsbG8=", "../note.txt"));
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    EXPECT_EQ(QFileInfo(second).fileName(), "note.txt");
    EXPECT_EQ(imageUtilsRead(first), "hello");
    EXPECT_THROW(runSync(convertBase64ToFile("*not base64*", "x")), std::invalid_argument);
    // No QTemporaryDir owns these folders, so the test has to remove them itself.
    QDir(QFileInfo(first).absolutePath()).removeRecursively();
    QDir(QFileInfo(second).absolutePath()).removeRecursively();

    // Empty input means no size, while bytes that are no picture throw.
    EXPECT_EQ(getImageSize(QByteArray()), std::nullopt);
    EXPECT_THROW(getImageSize("garbage"), std::runtime_error);
}

TEST(ImageUtils, DownloadedPictureStaysInsideItsFolder)
{
    tarvik::testing::FakeServer server;
    ASSERT_TRUE(server.listen());
    // "/img/.." reaches the server as "/": every path but the missing picture answers.
    server.routePrefix("GET", "/", [](const tarvik::testing::RecordedRequest &request) {
        return request.path.contains("none") ? tarvik::testing::FakeAnswer::empty(404)
                                             : tarvik::testing::FakeAnswer::text("png bytes");
    });
    QTemporaryDir dir;
    // An address ending in ".." has no usable file name, yet the download must still be stored
    // directly in the given folder.
    for (const char *last : {"cell.png", ".."}) {
        const QString url = server.baseUrl().toString() + "/img/" + last;
        const QString path = runSync(fileFromImageUrl(url, dir.path()));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath())
                << path.toStdString();
        EXPECT_EQ(imageUtilsRead(path), "png bytes");
    }

    // On a failed download the address comes back unchanged, so the caller cannot assume that the
    // result is a local path.
    const QString missing = server.baseUrl().toString() + "/other/none.png";
    EXPECT_EQ(runSync(fileFromImageUrl(missing, dir.path())), missing);
}

TEST(ImageUtils, MarkerThumbnailsAreMadeOnceFromTheServerAndThenFromTheCache)
{
    tarvik::testing::FakeServer server;
    ASSERT_TRUE(server.listen());
    QImage pin(30, 30, QImage::Format_ARGB32);
    pin.fill(0xFF00AA00);
    QByteArray pinBytes;
    QBuffer buffer(&pinBytes);
    buffer.open(QIODevice::WriteOnly);
    pin.save(&buffer, "PNG");
    server.route("GET", "/uploads/pin.png", tarvik::testing::FakeAnswer::text(pinBytes));
    QTemporaryDir dir;
    const QString host = server.baseUrl().toString();
    // Both rounds must give the full 70 by 100 thumbnail from the 30 by 30 pin, but the second
    // must not ask the server again.
    for (int i = 0; i < 2; ++i) {
        const std::optional<QByteArray> png = runSync(
                getImage(QStringLiteral("uploads/pin.png"), "uploads/pin.png", host, dir.path()));
        ASSERT_TRUE(png);
        EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(70, 100));
    }
    EXPECT_EQ(server.requestsTo("/uploads/pin.png").size(), 1);
    // No address gives no picture, whereas an address the server cannot answer throws. The key
    // "none" is new, so the cache cannot hide that failure.
    EXPECT_EQ(runSync(getImage(std::nullopt, "k", host, dir.path())), std::nullopt);
    EXPECT_THROW(runSync(getImage(host + "/uploads/none.png", "none", host, dir.path())),
                 std::runtime_error);
}
