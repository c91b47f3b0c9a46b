/*
 * Checks the PDF page, the helper that downloads a PDF and opens it, and the general file page.
 * PDF support is faked and the downloads are lambdas, but the files and folders are real ones
 * under a temporary directory, so that permissions and removal can be checked on disk. Content is
 * downloaded or decoded, written to a private folder, shown, and removed with its page. A failure
 * must end in an error state or an empty result and not in an exception that reaches the test.
 */
#include "components/core/busy_indicator.h"
#include "components/shared/file_viewer/file_viewer_page.h"
#include "components/shared/pdf_viewer/pdf_viewer.h"
#include "core/async.h"
#include "platform/fakes/fake_media.h"
#include "support/recording_navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

#include <sys/stat.h>

using namespace tarvik;

namespace {

// Returns the permission bits, including the set-id and sticky bits that 07777 keeps, so a
// comparison with 0600 is exact. The -1 for a failed stat() equals no mode, which makes a missing
// file fail the check. encodeName() turns the path into the bytes the file system expects.
int viewerFileMode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// FileViewerPage reaches its final phase through coroutines, so these passes come before phase()
// is read.
void settleViewers()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The format is named in save() because a QBuffer has no file name to take it from. The test
// recognises the decoded picture by its size.
QString pngDataUrl(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

TEST(PdfViewerPage, ThePageFieldFollowsTheViewerAndJumpsOnlyToPagesThatExist)
{
    fakes::FakePdfSupport pdf;
    pdf.documents.insert(QStringLiteral("/tmp/report.pdf"), QList<QSizeF>(5, QSizeF(595, 842)));
    tarvik::testing::RecordingNavigator navigator(QStringLiteral("list"));
    viewers::PdfViewer page(QStringLiteral("Rapport"), QStringLiteral("/tmp/report.pdf"), &pdf,
                            navigator);
    ASSERT_TRUE(page.loaded());
    EXPECT_EQ(page.pageCount(), 5);
    EXPECT_EQ(page.pageField()->text(), QStringLiteral("1"));
    EXPECT_TRUE(page.pageTotal()->text().endsWith(QStringLiteral(" 5")));

    // A scroll in the viewer shows in the field.
    auto *viewer = pdf.viewers.first().data();
    viewer->scrollTo(2);
    // The viewer counts pages from 0 and the field from 1, so index 2 reads as "3".
    EXPECT_EQ(page.currentIndex(), 2);
    EXPECT_EQ(page.pageField()->text(), QStringLiteral("3"));

    struct Case
    {
        QString typed;
        int page; // shown afterwards, from 0
        QString field;
    };
    // The rows share one page, and each starts where the one before ended. "5" moves to index 4.
    // "0", "-2" and "6" lie outside 1 to 5 and "six" is no number, so the viewer stays at 4 and
    // the field returns to "5". "1" shows that a good entry still works after the refusals.
    const QList<Case> cases = {
            {QStringLiteral("5"), 4, QStringLiteral("5")},
            {QStringLiteral("0"), 4, QStringLiteral("5")},
            {QStringLiteral("-2"), 4, QStringLiteral("5")},
            {QStringLiteral("six"), 4, QStringLiteral("5")},
            {QStringLiteral("6"), 4, QStringLiteral("5")},
            {QStringLiteral("1"), 0, QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        // setText() does not emit editingFinished, which Qt sends on Return or on loss of focus,
        // so the test emits it itself.
        page.pageField()->setText(c.typed);
        Q_EMIT page.pageField()->editingFinished();
        EXPECT_EQ(viewer->currentPage(), c.page) << c.typed.toStdString();
        EXPECT_EQ(page.pageField()->text(), c.field) << c.typed.toStdString();
    }
}

TEST(PdfViewerPage, AFileThatIsNoPdfShowsTheViewersReasonAndNoPages)
{
    fakes::FakePdfSupport pdf;
    tarvik::testing::RecordingNavigator navigator(QStringLiteral("list"));
    // No document was registered with the fake under this path, and that is how it plays a file
    // that is no PDF.
    viewers::PdfViewer page(std::nullopt, QStringLiteral("/tmp/broken.pdf"), &pdf, navigator);
    EXPECT_FALSE(page.loaded());
    EXPECT_EQ(page.errorText(), QStringLiteral("Le fichier n'est pas un document PDF"));
    EXPECT_EQ(page.pageField()->text(), QStringLiteral("1"));
    EXPECT_TRUE(page.pageTotal()->text().endsWith(QStringLiteral(" 0")));

    // A machine without PDF support says so instead of loading for ever.
    viewers::PdfViewer without(std::nullopt, QStringLiteral("/tmp/report.pdf"), nullptr, navigator);
    EXPECT_FALSE(without.loaded());
    EXPECT_FALSE(without.errorText().isEmpty());
}

TEST(PdfOpener, EachOpeningWritesItsOwnFileAndAFailedDownloadOpensNothing)
{
    QTemporaryDir dir;
    fakes::FakePdfSupport pdf;
    tarvik::testing::RecordingNavigator navigator(QStringLiteral("list"));
    QWidget caller;
    QStringList fetched;
    PdfOpenerServices services{navigator, &pdf,
                               [&](QString url) -> QCoro::Task<QByteArray> {
                                   // Noted before the throw, so a failed download counts in
                                   // fetched too.
                                   fetched << url;
                                   if (url.contains(QStringLiteral("missing")))
                                       throw std::runtime_error("404");
                                   co_return QByteArray("%PDF-1.4 fake");
                               },
                               dir.path(),
                               [] {
                                   return qint64(1700000000000);
                               }};

    // Both in the same millisecond: two files all the same, each in a folder of its own that is
    // the user's only and goes with its page.
    const QString first = runSync(PdfOpener::open(QStringLiteral("/files/a.pdf"),
                                                  QStringLiteral("A"), &caller, services));
    const QString second = runSync(PdfOpener::open(QStringLiteral("/files/a.pdf"),
                                                   QStringLiteral("A"), &caller, services));
    // The starting route and one for each opening.
    EXPECT_EQ(navigator.routeNames().size(), 3);
    for (const QString &file : {first, second}) {
        const QFileInfo folder(QFileInfo(file).absolutePath());
        EXPECT_EQ(folder.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        // 0700 lets only the owner enter the folder, and 0600 lets only the owner read or write
        // the file. The modes are compared exactly, so wider defaults would fail here.
        EXPECT_EQ(viewerFileMode(folder.absoluteFilePath()), 0700) << file.toStdString();
        EXPECT_EQ(viewerFileMode(file), 0600) << file.toStdString();
    }
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    // The second page is on top, so pop() takes that one. Its folder must be gone without an event
    // pass, while the first page is still on the stack and keeps its file.
    navigator.pop();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(second).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(first));

    EXPECT_TRUE(runSync(PdfOpener::open(QStringLiteral("/files/missing.pdf"), std::nullopt, &caller,
                                        services))
                        .isEmpty());
    EXPECT_TRUE(runSync(PdfOpener::open(QString(), std::nullopt, &caller, services)).isEmpty());
    // Two downloads of a.pdf and one of the missing file make three: the empty URL was turned away
    // before any download. The two routes left are the starting one and the first PDF page.
    EXPECT_EQ(fetched.size(), 3);
    EXPECT_EQ(navigator.routeNames().size(), 2);
    // What failed left no folder behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST(FileViewerPage, ADataUrlWinsOverThePathAndIsNeverDownloaded)
{
    QTemporaryDir dir;
    int downloads = 0;
    // Held by pointer so that the test can destroy the page midway and then look for its folder.
    auto page = std::make_unique<viewers::FileViewerPage>(
            viewers::FileViewerPage::Params{.path = QStringLiteral("/files/photo.png"),
                                            .extension = QStringLiteral("png"),
                                            .mergedFile = pngDataUrl({40, 20}),
                                            .download = [&](QString) -> QCoro::Task<QString> {
                                                ++downloads;
                                                co_return QString();
                                            },
                                            .temporaryDir = dir.path()});
    settleViewers();
    EXPECT_EQ(page->phase(), viewers::FileViewerPage::Phase::shown);
    const QString file = page->file();
    const QFileInfo folder(QFileInfo(file).absolutePath());
    EXPECT_EQ(folder.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    // The "photo" of the path does not carry over to the decoded copy.
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("file.png"));
    EXPECT_EQ(viewerFileMode(folder.absoluteFilePath()), 0700);
    EXPECT_EQ(viewerFileMode(file), 0600);
    EXPECT_EQ(QImage(file).size(), QSize(40, 20));
    EXPECT_EQ(downloads, 0);
    // The decoded copy goes with the page.
    page.reset();
    EXPECT_FALSE(QFileInfo::exists(folder.absoluteFilePath()));
}

TEST(FileViewerPage, WhatItShowsForAPathNothingOrABrokenValue)
{
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("downloaded.png"));
    QImage(10, 10, QImage::Format_RGB32).save(local);
    viewers::FileViewerPage downloaded({.path = QStringLiteral("/files/photo.png"),
                                        .download = [&](QString) -> QCoro::Task<QString> {
                                            co_return local;
                                        }});
    // The value is null and the path is left out, so there is no source at all. That has a phase
    // of its own, apart from failed.
    viewers::FileViewerPage nothing({.mergedFile = QString()});
    // The header is well formed, but "@" is not in the base64 alphabet, so no picture can come out
    // of it.
    viewers::FileViewerPage broken({.extension = QStringLiteral("png"),
                                    .mergedFile = QStringLiteral("data:image/png;base64,@@@"),
                                    .temporaryDir = dir.path()});
    viewers::FileViewerPage failing({.path = QStringLiteral("/files/gone.png"),
                                     .download = [](QString) -> QCoro::Task<QString> {
                                         throw std::runtime_error("connection refused");
                                         // Not reached, but it makes the lambda a coroutine. The
                                         // exception is then kept in the task and appears when the
                                         // task is awaited; without this line it would leave the
                                         // call itself.
                                         co_return QString();
                                     }});
    settleViewers();
    EXPECT_EQ(downloaded.phase(), viewers::FileViewerPage::Phase::shown);
    // A downloaded file is shown from the path the download returned, not from a copy.
    EXPECT_EQ(downloaded.file(), local);
    // No value and no path: no ring that turns for good, but a line that says so.
    EXPECT_EQ(nothing.phase(), viewers::FileViewerPage::Phase::noFile);
    EXPECT_EQ(broken.phase(), viewers::FileViewerPage::Phase::failed);
    EXPECT_EQ(failing.phase(), viewers::FileViewerPage::Phase::failed);
    // Gives an empty string both for a missing label and for a hidden one. These pages are never
    // shown, so isVisible() would be false for every label; isHidden() tells whether the label
    // itself was hidden.
    const auto shownError = [](const viewers::FileViewerPage &page) {
        auto *error = page.findChild<QLabel *>(QStringLiteral("fileViewerError"));
        return error && !error->isHidden() ? error->text() : QString();
    };
    EXPECT_EQ(shownError(nothing), QStringLiteral("Aucun fichier à afficher."));
    // The program's reason stays in the log: the user reads what failed and what to do.
    EXPECT_EQ(shownError(failing),
              QStringLiteral("Le fichier n'a pas pu être affiché. Vérifiez la connexion et "
                             "rouvrez-le."));
    EXPECT_FALSE(shownError(broken).isEmpty());
    for (const viewers::FileViewerPage *page : {&nothing, &failing, &broken})
        EXPECT_TRUE(page->findChild<BusyIndicator *>()->isHidden());
}
