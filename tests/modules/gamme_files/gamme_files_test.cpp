/*
 * Checks how a process's attached PDFs and pictures are named, addressed, downloaded, shown,
 * listed, picked and removed. The address functions are tested with tables of cases, while
 * downloads and row pictures run against a local fake server and a temporary folder, so that
 * request counts tell a fetched file from a kept one. The list and picker tests load process 700
 * through the form fixture, act on the widgets, let the work settle and then read the bloc's state
 * again. A removal takes effect only after the test has run the confirmation's callback itself.
 */
#include "modules/gamme_files/gamme_file_views.h"
#include "modules/gamme_files/gamme_files.h"

#include "blocs/process_form/process_form_fixture.h"
#include "models/routine/gamme_value.h"
#include "platform/fakes/fake_services.h"
#include "platform/file_dialogs.h"
#include "support/recording_navigator.h"

#include <QBuffer>
#include <QImage>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

TEST(GammeFiles, NamesOpeningAndAddresses)
{
    // An explicit name wins over the path. Once it is reset, the name comes from the last path
    // segment without its extension: "uploads/plan_3.pdf" gives "plan_3".
    Fichier named;
    named.nom = QStringLiteral("Plan du site");
    named.path = QStringLiteral("uploads/plan_3.pdf");
    EXPECT_EQ(attachmentName(named), QStringLiteral("Plan du site"));
    named.nom.reset();
    EXPECT_EQ(attachmentName(named), QStringLiteral("plan_3"));

    struct Case
    {
        const char *path;
        // The extension comes back with its dot; nullopt means the file is not one to open, either
        // because its type is not accepted or because it has no extension.
        std::optional<QString> extension;
    } cases[] = {{"uploads/plan_3.pdf", QStringLiteral(".pdf")},
                 {"uploads/photo.jpeg", QStringLiteral(".jpeg")},
                 {"uploads/PLAN.PDF", std::nullopt}, // compared as written
                 {"uploads/run.exe", std::nullopt},
                 {"uploads/notes", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(openableExtension(QString::fromLatin1(c.path)), c.extension) << c.path;

    // Only the path of the stored link survives: its host gives way to the API's, the query "?v=2"
    // is dropped and "%C3%A9" is decoded to "é".
    EXPECT_EQ(attachmentAddress(
                      QStringLiteral("http://127.0.0.1:8000"),
                      QStringLiteral("https://cdn.example/uploads/r%C3%A9seau/plan.pdf?v=2")),
              QStringLiteral("http://127.0.0.1:8000/uploads/réseau/plan.pdf"));
}

class GammeFileDownloadTest : public ::testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running, so the tests can rely on a
    // listening server and a usable folder.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(folder.isValid());
    }
    // The path must start with a slash, because it is appended to the base address as it stands.
    QString at(const char *path) const
    {
        return server.baseUrl().toString() + QString::fromLatin1(path);
    }

    FakeServer server;
    QTemporaryDir folder;
};

TEST_F(GammeFileDownloadTest, OneNameInTwoFoldersOfTheServerIsTwoFiles)
{
    server.route("GET", "/a/plan.pdf", FakeAnswer::text("A"));
    server.route("GET", "/b/plan.pdf", FakeAnswer::text("B"));
    // Both addresses end in "plan.pdf", so a local name made from the last segment alone would let
    // the second download replace or reuse the first.
    const QString a = runSync(loadNetworkFile(at("/a/plan.pdf"), folder.path()));
    const QString b = runSync(loadNetworkFile(at("/b/plan.pdf"), folder.path()));
    ASSERT_NE(a, b);
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), "A");
    EXPECT_EQ(fb.readAll(), "B");
    EXPECT_TRUE(QFileInfo(a).absolutePath() == QDir(folder.path()).absolutePath());

    // The second load must return the same path while the server's count stays at 1, which proves
    // that the local name is stable for one address and that the file is looked up before a
    // request is made.
    EXPECT_EQ(runSync(loadNetworkFile(at("/a/plan.pdf"), folder.path())), a);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/a/plan.pdf")).size(), 1) << "kept, not fetched";
}

TEST_F(GammeFileDownloadTest, AMissingDocumentFailsWithItsStatusAndLeavesNothing)
{
    server.route("GET", "/a/gone.pdf", FakeAnswer::json(QByteArray("{}"), 404));
    try {
        runSync(loadNetworkFile(at("/a/gone.pdf"), folder.path()));
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error &e) {
        // Only the end of the message is compared, so text in front of it may change, but the
        // status code must stay last.
        EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(u"Failed to download file: 404"))
                << e.what();
    }
    // An error answer must not leave a file behind, since a file found in this folder is what
    // spares the next load its request.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

TEST(GammeFiles, RoutinePicturesComeOnlyFromTheCompanyServer)
{
    // The explicit port makes the cases cover scheme, host and port separately: changing any one
    // of the three turns the address into nullopt.
    const QString api = QStringLiteral("https://tarvik.example:8443");
    struct Case
    {
        const char *path;
        // A relative path is joined to the server with exactly one slash, with or without a
        // leading one. An absolute address on the same server is returned as written, so "TARVIK"
        // keeps its capitals although the host is matched without regard to case.
        std::optional<QString> address;
    } cases[] = {
            {"uploads/vanne.png", QStringLiteral("https://tarvik.example:8443/uploads/vanne.png")},
            {"/uploads/vanne.png", QStringLiteral("https://tarvik.example:8443/uploads/vanne.png")},
            {"https://tarvik.example:8443/up/a.png",
             QStringLiteral("https://tarvik.example:8443/up/a.png")},
            {"https://TARVIK.example:8443/up/a.png",
             QStringLiteral("https://TARVIK.example:8443/up/a.png")},
            {"https://other.example:8443/up/a.png", std::nullopt},
            {"https://tarvik.example/up/a.png", std::nullopt}, // another port
            {"http://tarvik.example:8443/up/a.png", std::nullopt}, // another scheme
            {"ftp://tarvik.example:8443/up/a.png", std::nullopt},
            {"file:///home/me/.ssh/id_rsa", std::nullopt},
            {"C:\\photos\\a.png", std::nullopt},
            {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(routinePictureAddress(api, QString::fromLatin1(c.path)), c.address) << c.path;
}

TEST_F(GammeFileDownloadTest, ARowPictureIsTheServersOrOneThisDeviceKeepsNeverAFileTheServerNames)
{
    // The same small image is encoded once for the server and saved once on disk, so a local file
    // that ends in the failed phase was refused for where it is, not for unreadable content.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    server.route("GET", "/uploads/vanne.png",
                 FakeAnswer::text(png).withHeader("Content-Type", "image/png"));
    // This folder is separate from the download folder, which is emptied before each case; the
    // local picture has to survive all of them.
    QTemporaryDir device;
    ASSERT_TRUE(device.isValid());
    const QString local = device.filePath(QStringLiteral("prise.png"));
    ASSERT_TRUE(image.save(local));

    struct Case
    {
        // The id decides whether a local path may be read: the number 6 stands for a server
        // record, the text "700-10-1" for a row that exists only on this device. The same local
        // path is shown with the second and fails with the first.
        Value id;
        QString path;
        ImageView::Phase phase;
        bool fromTheServer;
    } cases[] = {{6, QStringLiteral("uploads/vanne.png"), ImageView::Phase::shown, true},
                 {6, QStringLiteral("/uploads/vanne.png"), ImageView::Phase::shown, true},
                 {6, at("/uploads/vanne.png"), ImageView::Phase::shown, true},
                 // Kept on this device until the process is sent: a local key.
                 {Value(QStringLiteral("700-10-1")), local, ImageView::Phase::shown, false},
                 // The server's record naming a file of this device: never read.
                 {6, local, ImageView::Phase::failed, false},
                 {6, QUrl::fromLocalFile(local).toString(), ImageView::Phase::failed, false},
                 {6, QStringLiteral("http://elsewhere.invalid/uploads/vanne.png"),
                  ImageView::Phase::failed, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The first three cases lead to one address. Without this removal the second and third
        // would find the kept file and make 0 requests where 1 is expected. The folder itself goes
        // too, so the download has to create it again.
        QDir(folder.path()).removeRecursively();
        // The server's log grows over the whole loop, so each case is measured by the difference
        // from this count.
        const qsizetype before = server.requestsTo(QStringLiteral("/uploads/vanne.png")).size();
        RecordingNavigator navigator;
        ImageView view(navigator, server.baseUrl().toString(), 6,
                       ValueMap{{"id", c.id}, {"path", c.path}}, folder.path());
        // The view loads asynchronously, and any phase other than loading is final enough to
        // check.
        ASSERT_TRUE(QTest::qWaitFor([&view] { return view.phase() != ImageView::Phase::loading; },
                                    10000));
        EXPECT_EQ(view.phase(), c.phase);
        EXPECT_EQ(server.requestsTo(QStringLiteral("/uploads/vanne.png")).size() - before,
                  c.fromTheServer ? 1 : 0);
        // The view points at the device's own file only in the local-key case; a refused path must
        // not show up here either.
        EXPECT_EQ(view.file() == local, c.phase == ImageView::Phase::shown && !c.fromTheServer);
        if (c.fromTheServer) {
            EXPECT_EQ(QFileInfo(view.file()).absolutePath(), QDir(folder.path()).absolutePath());
        }
    }
}

TEST(GammeImagePicker, AFailureToPickIsShownInRed)
{
    fakes::FakeFileDialogs files;
    files.fails = true;
    RecordingNotify notify;
    bool changed = false;
    // The callback stands for a new choice being handed on, so it must stay silent when the dialog
    // fails.
    ImagePickerGamme picker(&files, notify, {}, false, std::nullopt,
                            [&changed](const std::optional<QString> &) { changed = true; });
    runSync(picker.pickImage());
    ASSERT_EQ(notify.callsOf(RecordingNotify::Op::SnackBar).size(), 1);
    EXPECT_EQ(notify.last()->text, QStringLiteral("La photo n’a pas pu être choisie."));
    EXPECT_EQ(notify.last()->kind, NoticeKind::Error);
    EXPECT_FALSE(changed);
}

// Model 7 shown by control 10 (phase 1) and 20 (phase 2); the routine holds a PDF and a picture.
QByteArray attachedProcess()
{
    // The raw data is keyed by control id, then by model id, both as text. The PDF has no "nom",
    // so its label must come from its path, and control 20 carries the picture but no PDF.
    return R"({"id": 700, "nomCourt": "Pompe",
      "processModele": {"id": 3, "libelle": "Intervention"},
      "etapes": [{"id": 40, "nom": "Préparation", "ordre": 1, "metriques": [
          {"id": 10, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
           "config": {"gammeModeleId": 7, "gammePhase": "phase_1"}},
          {"id": 20, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 1,
           "config": {"gammeModeleId": 7, "gammePhase": "phase_2"}}]}],
      "rawData": {
        "10": {"7": {"manoeuvres": [], "gammeActive": {
          "fichier": {"id": 5, "path": "uploads/plan_3.pdf", "type": "pdf"}, "fichierId": 5,
          "image": {"id": 6, "nom": "Vanne", "path": "uploads/vanne.png", "type": "image"},
          "imageId": 6}}},
        "20": {"7": {"manoeuvres": [], "gammeActive": {
          "image": {"id": 6, "nom": "Vanne", "path": "uploads/vanne.png", "type": "image"},
          "imageId": 6}}}}})";
}

class GammeFileListTest : public ProcessFormTest
{
protected:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        // The answers are registered before load(700), which needs them.
        server.route("GET", "/api/v3/process/get/700", FakeAnswer::json(attachedProcess()));
        server.route("GET", "/api/etape/get_log/700/40", FakeAnswer::json(QByteArray("[]")));
        load(700);
        ASSERT_TRUE(state().process);
    }

    GammeFileServices services()
    {
        return GammeFileServices{*bloc,       navigator, notify, nullptr,
                                 nullptr,     {},        false,  server.baseUrl().toString(),
                                 files.path()};
    }

    // The result of find is dereferenced without a check, so the id must be a loaded control, here
    // 10 or 20.
    Metric control(qint64 id) const { return *state().groupMetrics.find(id); }
    // Reads the current state at each call, so a check made after settle() sees the change and not
    // an earlier copy.
    ValueMap active(qint64 id) const
    {
        return gamme::routineEntry(state().rawData, id, QStringLiteral("7"))
                .value("gammeActive")
                .toMap();
    }

    QTemporaryDir files;
};

TEST_F(GammeFileListTest, TheFileComesFirstAndRemovingItGoesToEveryPhase)
{
    GammeFileListView list(services(), {false, control(10), QStringLiteral("7")});
    ASSERT_EQ(list.items().size(), 2);
    EXPECT_EQ(list.items().at(0)->nameButton()->accessibleName(), QStringLiteral("plan_3"));
    EXPECT_EQ(list.items().at(1)->nameButton()->accessibleName(), QStringLiteral("Vanne"));
    EXPECT_TRUE(list.items().at(0)->annotateButton()->isVisibleTo(&list));
    EXPECT_FALSE(list.items().at(1)->annotateButton()->isVisibleTo(&list))
            << "a picture is not annotated";

    // Asking removes nothing yet; the picture goes only when the test runs onConfirm, as a user's
    // "yes" would.
    list.items().at(1)->askRemove();
    ASSERT_EQ(notify.callsOf(RecordingNotify::Op::ConfirmDialog).size(), 1);
    EXPECT_EQ(notify.last()->text, QStringLiteral("Voulez-vous vraiment supprimer ?"));
    notify.last()->onConfirm();
    settle();
    EXPECT_TRUE(active(10).value("image").isNull());
    EXPECT_TRUE(active(20).value("image").isNull()) << "phase 1 removes it everywhere";
    // Removing the picture must leave the PDF of the same routine in place.
    EXPECT_EQ(active(10).value("fichierId"), Value(5));
    // Widgets given to deleteLater() are not destroyed by processEvents() alone here, so the
    // deferred deletions are sent explicitly before the rows are counted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list.items().size(), 1) << "the list follows the engine";
}

TEST_F(GammeFileListTest, ReadOnlyStillOpensButNeitherAnnotatesNorRemoves)
{
    GammeFileListView list(services(), {true, control(10), QStringLiteral("7")});
    GammeFileListItem *pdf = list.items().at(0);
    EXPECT_TRUE(pdf->annotateButton()->text().isEmpty());
    EXPECT_FALSE(pdf->deleteButton()->isEnabled());
    // Called directly, past the disabled button, to show that the method itself refuses in
    // read-only mode: no confirmation appears.
    pdf->askRemove();
    EXPECT_TRUE(notify.calls().isEmpty());
    // A 404 leads the viewer to its error label without a real PDF to render, while open() still
    // returns true because the screen was pushed before the download ended.
    server.route("GET", "/uploads/plan_3.pdf", FakeAnswer::json(QByteArray("{}"), 404));
    EXPECT_TRUE(pdf->open()) << "the name opens, read-only too";
    ASSERT_TRUE(navigator.topScreen());
    auto *error
            = navigator.topScreen()->findChild<QLabel *>(QStringLiteral("gammeFileViewerError"));
    ASSERT_TRUE(error);
    // Events are pumped in slices of up to 20 ms until the label has text or 10 seconds have
    // passed; on a timeout the comparison below fails on the empty text.
    QDeadlineTimer deadline(10'000);
    while (error->text().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(error->text(),
              u"Le fichier n'a pas pu être affiché. Vérifiez la connexion et rouvrez-le.");
}

TEST_F(GammeFileListTest, APhase2RemovalStaysOnItsControl)
{
    GammeFileListView list(services(), {false, control(20), QStringLiteral("7")});
    ASSERT_EQ(list.items().size(), 1);
    list.items().at(0)->askRemove();
    notify.last()->onConfirm();
    settle();
    EXPECT_TRUE(active(20).value("image").isNull());
    // Control 10 keeps image 6, whereas a removal from phase 1 reaches both controls.
    EXPECT_EQ(active(10).value("imageId"), Value(6));
}

} // namespace

TEST_F(GammeFileListTest, ThePdfButtonAsksForAPdfOfTheMachineAndSendsItUnlessDisabled)
{
    const QString pdf = QDir(files.path()).filePath(QStringLiteral("consignes.pdf"));
    {
        // The inner block closes the file, which flushes it to disk before the picker can read it.
        QFile out(pdf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("%PDF-1.4\n%%EOF\n");
    }
    fakes::FakeFileDialogs dialogs;
    GammeFileServices withDialogs = services();
    withDialogs.files = &dialogs;

    GammeFilePicker disabled(withDialogs, {true, 10, QStringLiteral("7")});
    EXPECT_FALSE(disabled.documentButton()->isEnabled());
    QTest::mouseClick(disabled.documentButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.asked.isEmpty());

    // One answer is used per dialog: the first click gets an empty list, which is a cancel, and
    // the second gets the PDF.
    dialogs.answers = {{}, {pdf}};
    GammeFilePicker picker(withDialogs, {false, 10, QStringLiteral("7")});
    // A cancelled dialog sends nothing.
    QTest::mouseClick(picker.documentButton(), Qt::LeftButton);
    // The dialog is asked asynchronously after the click, so the test waits for it before checking
    // that nothing was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.asked.size() == 1; }, 2000));
    QCoreApplication::processEvents();
    settle();
    EXPECT_TRUE(server.requestsTo("/api/fichier/uploadAll").isEmpty());
    EXPECT_EQ(dialogs.asked.first().filters,
              (QList<FileFilter>{{QStringLiteral("PDF"), {QStringLiteral("pdf")}}}));

    // Only the sending is checked here, not what the server makes of the file.
    QTest::mouseClick(picker.documentButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !server.requestsTo("/api/fichier/uploadAll").isEmpty(); }, 5000))
            << "the picked PDF was not sent";
    settle();
}
