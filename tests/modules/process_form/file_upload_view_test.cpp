// The file element and the step PDF list against the real form engine and the fake company
// server: which files an element lists and counts, what its rows do, how a tapped file opens,
// and the camera page the signature dialogs take their photo from.

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "components/shared/custom_paint/drawing_board.h"
#include "modules/equipment/equipment_documents.h"
#include "modules/equipment/installation_view.h"
#include "modules/process_form/file_upload_view.h"
#include "modules/process_form/pdf_element_views.h"
#include "modules/process_form/process_form_view.h"
#include "platform/fakes/fake_services.h"
#include "repositories/document_repository.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "support/api_test_helpers.h"
#include "support/form_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Element 61 holds two files, element 64 one; 63 is mandatory and has none.
ProcessJson fileProcess()
{
    // Files 11 and 15 belong to element 61 and file 14, between them, to element 64, so a view
    // that took the step's files as one run would list the wrong ones. In each entry `id` is the
    // process file and `file.id` the stored file behind it: 11 against 111.
    ProcessJson process(470, "Dossier");
    process.with("version", 1)
            .withJson("processDetails",
                      R"([{"id": 90, "isValid": false,
                           "etape": {"id": 40, "nom": "Pièces", "ordre": 1}}])")
            .withJson("processFiles", R"([
                {"id": 11, "stepId": 40, "metriqueId": 61,
                 "file": {"id": 111, "nom": "avant.png", "path": "/uploads/avant.png"}},
                {"id": 14, "stepId": 40, "metriqueId": 64,
                 "file": {"id": 114, "nom": "bon.pdf", "path": "/uploads/bon.pdf"}},
                {"id": 15, "stepId": 40, "metriqueId": 61,
                 "file": {"id": 115, "nom": "apres.png", "path": "/uploads/apres.png"}}])")
            .rawData(R"({"62": [{"name": "Plan de prévention", "path": "/uploads/plan.pdf"},
                                {"path": "/uploads/sans-nom.pdf"}]})");
    // Element 62 takes its rows from the raw data under its own key, "62", not from processFiles.
    // Element 63 shares step 40 with three files that are not its own, which is what makes its
    // mandatory check worth testing. `documentEquipement` on 64 is what makes it offer an
    // equipment's documents.
    process.step(40, "Pièces")
            .element(61, "Photos", "file_uploader", R"({"obligatoire": true})")
            .element(62, "Plans", "step_pdf")
            .element(63, "Pièces du client", "file_uploader", R"({"obligatoire": true})")
            .element(64, "Documents", "file_uploader", R"({"documentEquipement": true})");
    return process;
}

// Serves and loads process 470 before each test and keeps the services a file element needs. A
// test changes `files`, signs in or adds routes first, then calls open(), and from there works on
// the views through element() and names().
class FileUploadViewTest : public FormFixture
{
protected:
    // The process must be served before load(470) asks for it. If it does not arrive, the
    // assertion ends the setup and the test body is not run.
    void SetUp() override
    {
        FormFixture::SetUp();
        fileProcess().serve(server);
        load(470);
        ASSERT_TRUE(state().process);
        // The server's address goes in with the services because a file's path is resolved against
        // it, and a file on another host is refused. The equipment document source is not given
        // here; the one test that needs it sets it before open().
        files = std::make_shared<FileElementServices>(FileElementServices{
                navigator, notify, MediaPlatform{}, &launcher, server.baseUrl()});
    }

    void TearDown() override
    {
        // The form goes first, so no view is left to react while the bloc's pending work is
        // awaited. That wait has to come before the base teardown, because the repository behind
        // the bloc uses the base fixture's client.
        form.reset();
        runSync(equipmentDocuments.idle());
        FormFixture::TearDown();
    }

    // The company's owner may change every element; nobody signed in may change none.
    void signInOwner()
    {
        // The same user goes to the fixture's sign-in and into the authentication box, so code
        // reading either one finds user 5 of company 12.
        Authentication a;
        a.idUser = 5;
        a.idCompany = 12;
        a.isOwner = true;
        a.fullName = QStringLiteral("Claire Petit");
        signIn(a);
        AuthenticationBox::instance().put(a);
    }

    ProcessFormServices fileServices()
    {
        // `files` is a shared pointer, so the form gets the same object the test holds, with
        // whatever the test put into it before open().
        ProcessFormServices services = formServices();
        services.notify = notify;
        services.files = files;
        return services;
    }

    ProcessFormView &open()
    {
        // This open() hides the base fixture's function of the same name, hence the qualified
        // call. Showing the view gives its widgets real sizes, which the clicks and the button
        // size checks rely on.
        ProcessFormView &shown = FormFixture::open(fileServices());
        shown.show();
        return shown;
    }

    FileUploadView *element(const char *key)
    {
        // Null when no view has that key or when the view is of another kind. Tests call this
        // again after a change to the process instead of keeping the old pointer, since the form
        // may have built a new view.
        return qobject_cast<FileUploadView *>(form->viewFor(QString::fromLatin1(key)));
    }

    static QStringList names(FileUploadView *view)
    {
        // Names are collected in row order, so comparing the list checks the order of the rows as
        // well as their content.
        QStringList out;
        for (file_upload::FileListItem *item : view->items())
            out.append(item->nameButton()->accessibleName());
        return out;
    }

    // The order of these members matters: the bloc is built on the repository and so must come
    // after it, and it is destroyed before it.
    DocumentRepository documentRepository{client};
    EquipmentDocumentBloc equipmentDocuments{documentRepository, DocumentBox::instance()};
    fakes::FakeUrlLauncher launcher;
    std::shared_ptr<FileElementServices> files;
};

} // namespace

// Runs the mandatory check twice on the same form: first with 61 filled and 63 empty, then after
// both files of 61 were deleted through their own row buttons, so that 61 moves from accepted to
// refused.
TEST_F(FileUploadViewTest, AnElementListsAndCountsOnlyItsOwnFilesAndLosesItsValueWithTheLast)
{
    signInOwner();
    open();
    FileUploadView *photos = element("61");
    FileUploadView *client = element("63");
    ASSERT_NE(photos, nullptr);
    ASSERT_NE(client, nullptr);
    // The server sends avant.png (11) before apres.png (15), yet the later file comes first here,
    // just as upload 30 is listed ahead of file 14 in the equipment test.
    EXPECT_EQ(names(photos), (QStringList{"apres.png", "avant.png"}));
    EXPECT_TRUE(photos->card()->isVisibleTo(photos));
    // Files of other elements do not fill a mandatory element.
    EXPECT_FALSE(client->card()->isVisibleTo(client));
    EXPECT_TRUE(client->fieldValue().isNull());
    // The field's value is a plain true while there is a file and null when there is none; it does
    // not carry the files themselves.
    EXPECT_EQ(photos->fieldValue(), Value(true));
    StepForm::Result checked = form->saveAndValidate();
    EXPECT_FALSE(checked.ok);
    EXPECT_TRUE(checked.errors.contains("63"));
    EXPECT_FALSE(checked.errors.contains("61"));

    int removals = 0;
    // The answer repeats the last segment of the requested path as its content, so a path ending
    // in /15 gets {"content": 15} and one handler serves both deletions.
    server.routePrefix("DELETE", "/api/v3/process_file/remove/", [&](const RecordedRequest &r) {
        ++removals;
        return FakeAnswer::json(QByteArray(R"({"content": )") + r.path.section(u'/', -1).toUtf8()
                                + "}");
    });
    // Each pass deletes the first row and waits for the count to fall, from 2 to 1 and then to 0.
    // The waiting lambda looks the element up each time, and `photos` is renewed before the next
    // pass, because a deletion may replace the view.
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(photos->items().isEmpty());
        const qsizetype before = photos->items().size();
        QTest::mouseClick(photos->items().first()->deleteButton(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return element("61")->items().size() < before; }, 2000));
        photos = element("61");
    }
    // One request per click: a row that sent its deletion twice, or not at all, would show here
    // even if the list looked right.
    EXPECT_EQ(removals, 2);
    EXPECT_TRUE(photos->items().isEmpty());
    EXPECT_TRUE(photos->fieldValue().isNull());
    // The other element's file stays, and keeps the element it belongs to.
    EXPECT_EQ(names(element("64")), QStringList{"bon.pdf"});
    checked = form->saveAndValidate();
    EXPECT_TRUE(checked.errors.contains("61"));
}

// Picks one document with the server answering and a second with it out of reach. The first row
// can be built from the upload's answer; the second has just the emitted list to take its name
// from.
TEST_F(FileUploadViewTest, AnEquipmentDocumentIsLinkedOnlineAndListedFromThePickedListOffline)
{
    signInOwner();
    EquipmentBloc equipmentBloc(equipment, EquipmentBox::instance(), systemClock());
    // The source has to be in the shared services before open(), which builds the element views
    // from them.
    files->equipmentDocuments
            = std::make_shared<EquipmentDocumentSource>(equipmentBloc, equipmentDocuments, &auth);
    EquipmentDocumentState picked;
    picked.status = StatusEnum::success;
    // The document ids are 1 and 2 (901 - 900 and 902 - 900) while their files are 901 and 902.
    // Keeping them apart proves that the picker and the upload go by the file's id.
    for (const auto &[id, name] : {std::pair{qint64(901), "Notice de la presse"},
                                   std::pair{qint64(902), "Registre de la presse"}}) {
        Document d;
        d.id = id - 900;
        d.nom = QString::fromUtf8(name);
        d.type = QStringLiteral("pdf");
        d.equipmentId = 2;
        d.file = Asset{id, d.nom, QStringLiteral("/uploads/") + QString::number(id) + ".pdf",
                       false};
        picked.data.append(d);
    }
    // Emitting the state directly fills the bloc's list without a request, so the picker has its
    // documents as soon as the form opens.
    equipmentDocuments.emitState(picked);
    open();
    // Only the element configured so offers an equipment's documents.
    EXPECT_EQ(element("61")->findChild<Installation *>(), nullptr);
    auto *installation = element("64")->findChild<Installation *>();
    ASSERT_NE(installation, nullptr);
    EXPECT_TRUE(installation->picker()->button()->isEnabled());

    server.route("POST", "/api/v3/process_file/upload", FakeAnswer::json(QByteArray(R"({
        "content": {"id": 30, "stepId": 40, "metriqueId": 64,
                    "file": {"id": 901, "nom": "Notice de la presse",
                             "path": "/uploads/901.pdf"}}})")));
    // Stands for the user choosing the entry with file id 901; the upload follows from the pick
    // alone, with no further button.
    installation->picker()->report(901, nullptr);
    EXPECT_EQ(installation->picked(), 901);
    settle();
    const QList<RecordedRequest> sent = server.requestsTo("/api/v3/process_file/upload");
    ASSERT_EQ(sent.size(), 1);
    // The upload is a multipart request, so its parts are gathered by name to check the fields
    // whatever order they were sent in.
    QMap<QString, QString> fields;
    for (const RecordedPart &p : sent.first().parts)
        fields.insert(p.name, QString::fromUtf8(p.data));
    EXPECT_EQ(fields.value("fileId"), "901");
    EXPECT_EQ(fields.value("metriqueId"), "64");
    EXPECT_EQ(fields.value("processId"), "470");
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(element("64")).size() == 2; }, 2000));
    EXPECT_EQ(names(element("64")).first(), "Notice de la presse");

    // Unreachable: the element lists the document from the list it was picked in.
    client.setBaseUrl(unreachableBaseUrl());
    element("64")->findChild<Installation *>()->picker()->report(902, nullptr);
    settle();
    // The count goes from 2 to 3 though no answer came. No server reply in this test ever names
    // 902, so a row saying "Registre" can come just from the picked list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(element("64")).size() == 3; }, 2000));
    EXPECT_TRUE(names(element("64")).join(u'|').contains(u"Registre"))
            << names(element("64")).join(u'|').toStdString();
    // The client belongs to the fixture, so its address is put back before the teardown runs.
    client.setBaseUrl(server.baseUrl());
}

// Builds the view by hand, because the disabled state is then set directly and does not depend on
// who is signed in or on the step's state.
TEST_F(FileUploadViewTest, ADisabledElementOffersNoChangeButStillOpensItsFiles)
{
    ProcessFormServices services = fileServices();
    StepForm stepForm;
    FileUploadView photos(stepForm);
    ElementInputs in;
    in.metric = Metric::fromJson(parseJson(QByteArray(R"({"id": 61, "nom": "Photos",
        "dataType": "file_uploader", "propertyValues": {"obligatoire": true}})"))
                                         .toMap());
    in.key = QStringLiteral("61");
    in.disabled = true;
    in.hasProcess = true;
    // The inputs hold a bare pointer to `parts`, so it and the services must stay alive while the
    // view is used. The inputs carry no files: the two rows come from the process loaded in the
    // setup, reached through these parts.
    const FormParts parts = formPartsOf(services);
    in.parts = &parts;
    photos.setInputs(in);
    photos.show();
    ASSERT_EQ(photos.items().size(), 2);
    // The two kinds of control differ: rows leave their edit and delete buttons out altogether,
    // while the add buttons below remain and are disabled.
    for (file_upload::FileListItem *item : photos.items()) {
        EXPECT_EQ(item->editButton(), nullptr);
        EXPECT_EQ(item->deleteButton(), nullptr);
    }
    for (QAbstractButton *b : photos.actions()->findChildren<QAbstractButton *>())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(photos.items().first()->nameButton(), Qt::LeftButton);
    EXPECT_EQ(navigator.routeNames().last(), QStringLiteral("file_viewer"));
}

// How a tapped file opens: the app's own page for pictures and PDFs (extensions compared
// exactly), the browser for other files on the company server, nothing elsewhere.
TEST_F(FileUploadViewTest, ATappedFileOpensInThePageTheBrowserOrNotAtAll)
{
    // Nobody signs in here, so the rows are also opened without any right to change the element.
    open();
    FileUploadView *photos = element("61");
    ASSERT_NE(photos, nullptr);
    const QUrl base = server.baseUrl();
    struct Row
    {
        const char *path;
        // Copied into the asset's last field. It marks a file that has not reached the server yet.
        bool queued;
        const char *page; // the page pushed, or null
        std::optional<QUrl> launched;
        const char *notice; // the snack bar shown, or null
    };
    // PHOTO.PNG goes to the browser because ".PNG" is not ".png". The queued file ends in .pdf and
    // still opens no page, so being queued outweighs the extension. Relative paths must reach the
    // launcher as full addresses on the server.
    const QList<Row> rows = {
            {"/uploads/avant.png", false, "file_viewer", std::nullopt, nullptr},
            {"/uploads/plan.pdf", false, "file_viewer", std::nullopt, nullptr},
            {"/uploads/PHOTO.PNG", false, nullptr, base.resolved(QUrl("/uploads/PHOTO.PNG")),
             nullptr},
            {"/uploads/rapport.docx", false, nullptr, base.resolved(QUrl("/uploads/rapport.docx")),
             nullptr},
            {"https://autre.example/run.sh", false, nullptr, std::nullopt,
             "Ce fichier n'est pas sur le serveur de l'entreprise : il n'est pas ouvert."},
            {"/tmp/queued.pdf", true, nullptr, std::nullopt,
             "Ce document s'ouvrira une fois envoyé au serveur."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        navigator.clearCalls();
        launcher.launched.clear();
        // The navigator and launcher are emptied for each row, but the notices pile up, so a new
        // one is recognised by the count growing.
        const qsizetype notices = notify.calls().size();
        ProcessFile file;
        file.id = 99;
        file.metriqueId = 61;
        file.file = Asset{999, QStringLiteral("x"), QString::fromLatin1(row.path), row.queued};
        photos->openFile(file);
        // A row may expect that nothing happens, which gives no condition to wait for; a short
        // fixed wait gives a late launch or notice the time to appear.
        QTest::qWait(20);
        if (row.page) {
            ASSERT_FALSE(navigator.calls().isEmpty());
            EXPECT_EQ(navigator.calls().last().route, QString::fromLatin1(row.page));
            navigator.pop();
        } else {
            EXPECT_TRUE(navigator.calls().isEmpty());
        }
        // Comparing the whole list also catches a file launched twice.
        EXPECT_EQ(launcher.launched, row.launched ? QList<QUrl>{*row.launched} : QList<QUrl>());
        if (row.notice) {
            ASSERT_GT(notify.calls().size(), notices);
            EXPECT_EQ(notify.calls().last().text, QString::fromUtf8(row.notice));
        } else {
            EXPECT_EQ(notify.calls().size(), notices);
        }
    }
}

// The page shows the copy the engine fetched, also when the process is reloaded meanwhile;
// another process opened before the file came ends the ring with the reason.
TEST_F(FileUploadViewTest, AFileViewerShowsTheCopyTheEngineFetched)
{
    // The answer must be a genuine PNG, since the page decodes it; the 4 by 4 size is what
    // identifies the copy further down.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The route uses the process file's id, 11, and not the stored file's id, 111.
    server.route("GET", "/api/process_detail_fichiers/11/file", FakeAnswer::text(png));
    open();
    FileUploadView *photos = element("61");
    ASSERT_NE(photos, nullptr);
    ProcessFile file;
    file.id = 11;
    file.metriqueId = 61;
    file.file
            = Asset{111, QStringLiteral("avant.png"), QStringLiteral("/uploads/avant.png"), false};

    // Looks at the top screen anew on each call, so it is null once the page is popped and finds
    // the new page after the next openFile().
    const auto viewer = [&]() -> file_upload::FileViewerPage * {
        QWidget *top = navigator.topScreen();
        return top ? top->findChild<file_upload::FileViewerPage *>() : nullptr;
    };
    photos->openFile(file);
    ASSERT_NE(viewer(), nullptr);
    // Waits for the end of the waiting phase and not for the image, so a failed fetch shows up in
    // the next check at once instead of as a timeout.
    ASSERT_TRUE(FakeServer::waitUntil(
            [&] { return viewer()->phase() != file_upload::FileViewerPage::Phase::waiting; }));
    EXPECT_EQ(viewer()->phase(), file_upload::FileViewerPage::Phase::image);
    EXPECT_NE(viewer()->file(), QStringLiteral("/uploads/avant.png")) << "a copy on this machine";
    EXPECT_EQ(QImage(viewer()->file()).size(), QSize(4, 4));
    EXPECT_EQ(state().fetched.fileId, 11);
    navigator.pop();

    photos->openFile(file);
    ASSERT_NE(viewer(), nullptr);
    // The reload of the same process is queued right after the page asked for its file, so the two
    // overlap. The page must still end with the image.
    bloc->add(ProcessGetOneEvent{470, std::nullopt});
    ASSERT_TRUE(FakeServer::waitUntil(
            [&] { return viewer()->phase() != file_upload::FileViewerPage::Phase::waiting; }));
    EXPECT_EQ(viewer()->phase(), file_upload::FileViewerPage::Phase::image);
    navigator.pop();
    turn();
    photos = element("61");
    ASSERT_NE(photos, nullptr);

    // Process 471 has no element 61 and no file 11. It is served before the page opens, so the
    // switch can follow immediately after openFile().
    ProcessJson other(471, "Autre");
    other.step(40, "Pièces");
    other.serve(server);
    photos->openFile(file);
    ASSERT_NE(viewer(), nullptr);
    bloc->add(ProcessGetOneEvent{471, std::nullopt});
    ASSERT_TRUE(FakeServer::waitUntil(
            [&] { return viewer()->phase() != file_upload::FileViewerPage::Phase::waiting; }));
    EXPECT_EQ(viewer()->phase(), file_upload::FileViewerPage::Phase::failed);
    EXPECT_FALSE(viewer()->errorText().isEmpty());
}

// Saves the same drawing twice, refused the first time and accepted the second, without drawing
// again in between.
TEST_F(FileUploadViewTest, ADrawingTheServerRefusesStaysOnTheBoardWithWhatFailed)
{
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.route("GET", "/api/process_detail_fichiers/11/file", FakeAnswer::text(png));
    server.route("POST", "/api/process_detail_fichier/update",
                 FakeAnswer::json(QByteArray(R"({"message": "Fichier inconnu."})"), 400));
    signInOwner();
    open();
    FileUploadView *photos = element("61");
    ASSERT_NE(photos, nullptr);
    // The row is found by its file id because later files are listed first, so position 0 is not
    // file 11.
    file_upload::FileListItem *before = nullptr;
    for (file_upload::FileListItem *item : photos->items()) {
        if (item->file().id == 11)
            before = item;
    }
    ASSERT_NE(before, nullptr);
    QTest::mouseClick(before->editButton(), Qt::LeftButton);
    // Null as soon as the top screen is no drawing board, which is how the test later sees that
    // the board has closed.
    const auto board = [&] {
        return qobject_cast<DrawingBoard *>(navigator.topScreen());
    };
    // The picture is fetched first; the stroke is drawn after isLoaded() so that it lands on a
    // board that is ready.
    ASSERT_TRUE(FakeServer::waitUntil([&] { return board() && board()->isLoaded(); }));
    // The size is set by hand so that the surface covers the points of the stroke, the farthest
    // being (120, 60).
    board()->resize(400, 500);
    board()->show();
    QWidget *surface = board()->surface();
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(surface, QPoint(15, 15));
    QTest::mouseMove(surface, QPoint(120, 60));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(120, 60));
    ASSERT_EQ(board()->model().pageList().size(), 1);

    board()->save();
    ASSERT_TRUE(FakeServer::waitUntil([&] { return !board()->isSaving(); }));
    EXPECT_EQ(server.requestsTo("/api/process_detail_fichier/update").size(), 1);
    // The drawing is still there, with what failed in the user's words.
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(board()->model().pageList().size(), 1);
    // The server's own "Fichier inconnu." does not appear; the user reads a sentence that says
    // what was not done and why.
    EXPECT_EQ(board()->errorText(),
              "Le dessin n'a pas été enregistré. Le serveur a refusé la demande.");
    EXPECT_EQ(notify.snackBarTexts().last(), board()->errorText());

    server.route("POST", "/api/process_detail_fichier/update",
                 FakeAnswer::json(QByteArray(R"({"id": 11})")));
    // The new route replaces the refusal, and success is seen by the board leaving the top screen.
    // The request count is 2 because it includes the refused one.
    board()->save();
    ASSERT_TRUE(FakeServer::waitUntil([&] { return !board(); }));
    EXPECT_EQ(server.requestsTo("/api/process_detail_fichier/update").size(), 2);
}

TEST_F(FileUploadViewTest, EveryAddButtonIsAFullTargetWithItsCaption)
{
    signInOwner();
    open();
    FileUploadView *photos = element("61");
    ASSERT_NE(photos, nullptr);
    QStringList captions;
    // Captions are found by their object name, and a caption's parent is the cell that also holds
    // its button, so each size is checked next to the right caption.
    for (QLabel *caption : photos->actions()->findChildren<QLabel *>(kFileActionCaptionName)) {
        captions.append(caption->text());
        QWidget *cell = caption->parentWidget();
        QList<QAbstractButton *> buttons = cell->findChildren<QAbstractButton *>();
        ASSERT_FALSE(buttons.isEmpty()) << caption->text().toStdString();
        for (QAbstractButton *button : buttons) {
            // Hidden buttons are skipped: the user cannot tap them, and their size need not be
            // laid out.
            if (!button->isVisibleTo(cell))
                continue;
            EXPECT_GE(button->width(), 48) << caption->text().toStdString();
            EXPECT_GE(button->height(), 48) << caption->text().toStdString();
        }
    }
    EXPECT_EQ(captions.mid(0, 3), (QStringList{"Photo", "Galerie", "Vocal"}));
}

TEST_F(FileUploadViewTest, AStepPdfListShowsItsEntriesAndOpensEachInItsPage)
{
    open();
    auto *plans = qobject_cast<StepPdfView *>(form->viewFor(QStringLiteral("62")));
    ASSERT_NE(plans, nullptr);
    ASSERT_EQ(plans->rows().size(), 2);
    // The second entry has no name, and it must still have a row that opens.
    QTest::mouseClick(plans->rows().at(1), Qt::LeftButton);
    EXPECT_EQ(navigator.routeNames().last(), QStringLiteral("step_pdf_viewer"));

    // Values that are no list show nothing; unreadable names and addresses are empty.
    EXPECT_TRUE(stepPdfEntries(Value()).isEmpty());
    EXPECT_TRUE(stepPdfEntries(Value("plan.pdf")).isEmpty());
    EXPECT_TRUE(stepPdfEntries(Value(ValueMap{{"name", Value("Plan")}})).isEmpty());
    // Each list item yields one entry, even an unusable one, so positions are kept: the number 3
    // as a name, a null path and the bare text "texte" all become empty strings.
    const Value odd = parseJson(QByteArray(R"([{"path": "/a.pdf"}, {"name": 3, "path": null},
                                                 "texte"])"));
    EXPECT_EQ(stepPdfEntries(odd),
              (QList<StepPdfEntry>{
                      {QString(), "/a.pdf"}, {QString(), QString()}, {QString(), QString()}}));
}

TEST(FileElementViewer, APageWithNothingToShowSaysWhatFailedInsteadOfSpinning)
{
    QTemporaryDir dir;
    const QString notAPicture = dir.filePath(QStringLiteral("note.png"));
    {
        QFile f(notAPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain text");
    }
    struct Case
    {
        const char *name;
        file_upload::FileViewerPage::Obtain obtain;
        QString said;
    };
    // A lambda's captures live in the lambda object and not in the coroutine it starts, so the
    // callables in this table have to outlive the pages that run them.
    const Case cases[] = {
            {"no file", []() -> QCoro::Task<QString> { co_return QString(); },
             "Aucun fichier à afficher."},
            {"no picture", [notAPicture]() -> QCoro::Task<QString> { co_return notAPicture; },
             "Ce fichier n'est pas une image lisible."},
            {"fetch failed",
             []() -> QCoro::Task<QString> {
                 // The co_return after the throw is never reached, but it makes the lambda a
                 // coroutine. Without it the exception would leave the call itself instead of
                 // arriving when the task is awaited.
                 throw std::runtime_error("socket closed");
                 co_return QString();
             },
             "Le fichier n'a pas pu être affiché. Vérifiez la connexion et rouvrez-le."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        file_upload::FileViewerPage page(c.obtain, QStringLiteral(".png"), nullptr);
        ASSERT_TRUE(FakeServer::waitUntil(
                [&] { return page.phase() != file_upload::FileViewerPage::Phase::waiting; }));
        EXPECT_EQ(page.phase(), file_upload::FileViewerPage::Phase::failed);
        EXPECT_EQ(page.errorText(), c.said);
    }
}

TEST(FileElementCamera, TheSignaturePhotoComesFromTheCameraPageOverWhichTheDialogSteppedAside)
{
    RecordingNavigator navigator(QStringLiteral("/processForm"));
    QWidget window;
    // The window has to be shown too: isVisible() is false for a child whose parent is hidden, and
    // the checks below would then mean nothing.
    auto *dialog = new QWidget(&window);
    window.show();
    dialog->show();
    const auto takePhoto = cameraPhotoSource(nullptr, navigator);
    // The callback ignores its path because no photo is taken; the test follows the dialog, hidden
    // while the camera page is up and back once it is left.
    takePhoto(dialog, [](const QString &) {});
    EXPECT_EQ(navigator.routeNames().last(), QStringLiteral("camera_window"));
    EXPECT_FALSE(dialog->isVisible());
    navigator.pop();
    // The dialog returns after the pop through the event loop, so the loop gets a moment to run
    // before the check.
    QTest::qWait(20);
    EXPECT_TRUE(dialog->isVisible());
}
