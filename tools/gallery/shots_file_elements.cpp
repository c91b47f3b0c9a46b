// The file element of a form (files listed, empty, failing its mandatory check, disabled, one
// file kept offline), the step PDF list, the view page of a picture, a download that failed,
// the library's document sheet, and the sheet of an equipment's documents.

#include "form_samples.h"
#include "gallery.h"

#include "blocs/document/document_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "config/api_client.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "database/store.h"
#include "modules/app/stacked_navigator.h"
#include "modules/equipment/equipment_documents.h"
#include "modules/equipment/installation_view.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/file_upload_view.h"
#include "modules/process_form/pdf_element_views.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_view.h"
#include "repositories/document_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "storages/asset_boxes.h"
#include "storages/store_layout.h"
#include "theme/theme.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <stdexcept>
#include <tuple>

namespace tarvik::gallery {

namespace shots_file_elements {
namespace {

// Each file is tied to an element of samples() by metriqueId. Three belong to 61: a picture, a
// sound, and a long name marked isLocal, the one kept offline. One belongs to 64. None names 62 or
// 63, which leaves 63 empty for its failed check.
const char *kProcess = R"({
  "id": 47201, "nomCourt": "Dossier photo", "version": 1,
  "processModele": {"id": 47010, "libelle": "Dossier photo"},
  "processFiles": [
    {"id": 11, "stepId": 1, "metriqueId": 61,
     "file": {"id": 111, "nom": "compteur-avant.png", "path": "/uploads/compteur-avant.png"}},
    {"id": 12, "stepId": 1, "metriqueId": 61,
     "file": {"id": 112, "nom": "audio_mobile.mp3", "path": "/uploads/audio_mobile.mp3"}},
    {"id": 13, "stepId": 1, "metriqueId": 61,
     "file": {"id": 113, "nom": "releve-de-la-chaufferie-du-batiment-c-apres-intervention.png",
              "path": "/tmp/releve.png", "isLocal": true}},
    {"id": 14, "stepId": 1, "metriqueId": 64,
     "file": {"id": 114, "nom": "bon-de-travail.pdf", "path": "/uploads/bon.pdf"}}]
})";

QList<Metric> samples()
{
    // The ids are shared with kProcess, which attaches files to 61 and 64, and with the setup in
    // fileElements, which gives 62 its PDF list and marks 63 as failed. The idx values repeat the
    // order of the list.
    return {
            element(R"({"id": 61, "nom": "Photos et enregistrements", "dataType": "file_uploader",
                "idx": 0, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Photos et enregistrements", "ar": "الصور والتسجيلات"}}})"),
            element(R"({"id": 62, "nom": "Plans du site", "dataType": "step_pdf", "idx": 1})"),
            element(R"({"id": 63, "nom": "Pièces du client", "dataType": "file_uploader",
                "idx": 2, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Pièces du client", "ar": "مستندات العميل"}}})"),
            element(R"({"id": 64, "nom": "Documents de la visite", "dataType": "file_uploader",
                "idx": 3, "propertyValues": {"documentEquipement": true,
                "language": {"fr": "Documents de la visite", "ar": "وثائق الزيارة"}}})"),
    };
}

// The engine with an open process and its files, the library and the pages; nothing is sent.
struct FileHolders
{
    // Members are destroyed from the last to the first, so the order here is a rule. The file
    // services go before the blocs they point to, the blocs before the repositories and the store,
    // and the store before its directory.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    DocumentRepository documentRepository{client};
    StackedNavigator navigator{RouteTable()};
    QuietNotify notify;
    // The box classes over the store in use.
    Registry boxClasses;
    ProcessFormulaBloc engine{equipment, fichiers, processes,
                              navigator, notify,   ProcessFormBoxes::from(boxClasses)};
    StateHolder<AuthenticationState> auth;
    std::unique_ptr<DocumentBloc> documents;
    std::unique_ptr<EquipmentBloc> equipmentBloc;
    std::unique_ptr<EquipmentDocumentBloc> equipmentDocuments;
    std::shared_ptr<FileElementServices> files;

    FileHolders()
    {
        // The path and the adapters are set before the boxes are opened. The ScopedBoxStore
        // follows, and only then do the box classes get asked for their instance.
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &e : storeBoxes())
            store->openBox(e.name, e.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        documents = std::make_unique<DocumentBloc>(documentRepository, DocumentBox::instance());
        DocumentState library;
        // The first element names the pair type and the bare braces after it take the same one.
        for (const auto &[id, name] : {std::pair{qint64(1), "Consignes de sécurité"},
                                       {qint64(2), "Schéma de la chaufferie"},
                                       {qint64(3), "Plan de prévention 2026"}}) {
            Document d;
            d.id = id;
            d.nom = QString::fromUtf8(name);
            // The file's id is the document's plus 10, giving 11, 12 and 13, so document ids and
            // file ids never coincide. documentSheet picks 12, which is the file of the second
            // document.
            d.file = Asset{10 + id, d.nom, QStringLiteral("/uploads/doc.pdf"), false};
            library.documents.append(d);
        }
        library.status = StatusEnum::success;
        documents->emitState(library);
        // A workshop and its machines; the press's documents are on the device.
        equipmentBloc = std::make_unique<EquipmentBloc>(equipment, EquipmentBox::instance(),
                                                        systemClock());
        EquipmentState tree;
        tree.status = StatusEnum::success;
        // The last number is the parent's id, and 0 means none: the workshop is the root and the
        // three machines hang under it.
        for (const auto &[id, name, parent] :
             {std::tuple{qint64(1), "Atelier d'usinage", qint64(0)},
              {qint64(2), "Presse hydraulique PH-250", qint64(1)},
              {qint64(3), "Tour à commande numérique TC-400", qint64(1)},
              {qint64(4), "Pont roulant 5 t PR-05", qint64(1)}}) {
            Equipment e;
            e.id = id;
            e.name = QString::fromUtf8(name);
            if (parent)
                e.parentId = parent;
            // Only the workshop starts open, so its machines are visible as soon as the sheet
            // appears.
            e.expanded = id == 1;
            tree.data.append(e);
        }
        equipmentBloc->emitState(tree);
        QList<Document> pressDocuments;
        for (const auto &[id, name, type] :
             {std::tuple{qint64(47501), "Notice constructeur — Presse hydraulique PH-250", "pdf"},
              {qint64(47502), "Schéma hydraulique de la presse, circuit principal et sécurités",
               "png"},
              {qint64(47503), "Registre des contrôles", "xlsx"},
              {qint64(47504), "Consignes de consignation", "docx"}}) {
            Document d;
            d.id = id;
            d.nom = QString::fromUtf8(name);
            d.type = QString::fromLatin1(type);
            d.equipmentId = 2;
            // The file ids are the document ids plus 100, so 47503 has file 47603, the one
            // equipmentDocumentSheet marks as selected. The shown type comes from d.type; the path
            // is the same for the four.
            d.file = Asset{id + 100, d.nom, QStringLiteral("/uploads/doc.pdf"), false};
            pressDocuments.append(d);
        }
        // These documents go into the box and not into a state, so choosing the press makes the
        // bloc read them from the device, which works with no server.
        DocumentBox::instance().addAll(pressDocuments);
        equipmentDocuments = std::make_unique<EquipmentDocumentBloc>(documentRepository,
                                                                     DocumentBox::instance());
        // The state is copied, given its process and emitted again, so the rest of what the engine
        // started with is kept.
        ProcessFormulaState s = engine.state();
        s.process = Process::fromJson(parseJson(QByteArray(kProcess)).toMap());
        engine.emitState(s);
        files = std::make_shared<FileElementServices>(
                FileElementServices{navigator, notify, MediaPlatform{}, nullptr,
                                    QUrl(QStringLiteral("https://forgerand.example"))});
        // Plain pointers and references into this struct: whoever shares files must let go of it
        // before the holders are destroyed. The shots declare their holders first for that reason.
        files->documents = documents.get();
        files->equipmentDocuments = std::make_shared<EquipmentDocumentSource>(
                *equipmentBloc, *equipmentDocuments, &auth);
    }
};

QString samplePhoto(const QTemporaryDir &dir)
{
    QImage image(640, 420, QImage::Format_RGB32);
    image.fill(QColor(0x8F, 0xA9, 0xC4));
    QPainter p(&image);
    p.fillRect(60, 240, 520, 150, QColor(0x4E, 0x6E, 0x4A));
    p.setBrush(QColor(0xF2, 0xD1, 0x6B));
    p.drawEllipse(QPoint(460, 120), 60, 60);
    p.end();
    // save() is given no format and takes it from the ending, so the name has to keep ".png".
    const QString path = dir.filePath(QStringLiteral("compteur.png"));
    image.save(path);
    return path;
}

bool fileElements(Shot &shot)
{
    FileHolders holders;
    // Refers to the engine and the sign-in state inside holders, and being declared after them it
    // goes first.
    ProcessFormServices services{holders.engine, holders.auth, &shot.translations()};
    services.files = holders.files;
    return captureElementColumn(
            shot, shot.wide() ? 900 : 1300,
            {QStringLiteral("file-elements"), QStringLiteral("file-elements-disabled")}, samples(),
            services, [](int disabled, ElementInputs &in) {
                // The step PDF list takes its files from its value, not from the process, so they
                // are given here. The second name is long enough to show how a row deals with it.
                if (in.metric.id == 62)
                    in.value = parseJson(QByteArray(R"([
                        {"name": "Plan de prévention", "path": "/uploads/plan.pdf"},
                        {"name": "Schéma des réseaux d'eau du bâtiment C, niveau -1",
                         "path": "/uploads/reseaux.pdf"}])"));
                // The client's pieces are missing: the step failed its check.
                in.valid = in.metric.id != 63;
                // The function runs for each of the two pictures named above: index 0 leaves the
                // elements in use, index 1 disables them.
                in.disabled = disabled == 1;
            });
}

bool fileViewer(Shot &shot)
{
    FileHolders holders;
    QTemporaryDir dir;
    const QString photo = samplePhoto(dir);
    bool ok = true;
    {
        // The page receives a function that yields the path as a task, so here the picture is
        // found at once with no download. The path is captured by copy, and the ending passed
        // beside it tells the page what kind of file to expect.
        auto *body = new file_upload::FileViewerPage(
                [photo]() -> QCoro::Task<QString> { co_return photo; }, QStringLiteral(".png"),
                nullptr);
        shot.setPage(new file_upload::ClosablePage(holders.navigator, body));
        Shot::settle(100);
        ok &= shot.capture(QStringLiteral("file-viewer-image"));
    }
    {
        // The server could not be reached and nothing was kept for this file.
        auto *body = new file_upload::FileViewerPage(
                []() -> QCoro::Task<QString> {
                    // Thrown inside a coroutine, so the error reaches the page when it awaits the
                    // path, as a failed download would. The co_return after it is not reached, but
                    // it is what makes the lambda a coroutine.
                    throw std::runtime_error("the downloaded process file could not be written");
                    co_return QString();
                },
                QStringLiteral(".pdf"), nullptr);
        shot.setPage(new file_upload::ClosablePage(holders.navigator, body));
        Shot::settle(100);
        ok &= shot.capture(QStringLiteral("file-viewer-error"));
    }
    // An empty page takes the viewer's place while the holders and the picture's directory still
    // exist; the viewer refers to the navigator in holders.
    shot.setPage(new QWidget);
    return ok;
}

bool documentSheet(Shot &shot)
{
    FileHolders holders;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // The library is the only source offered, since fromDevice is off, and both callbacks are left
    // empty because the shot needs no answer from the choice.
    auto *picker = new Pdf({.disabled = false, .fromDevice = false, .onDocument = {}, .onFile = {}},
                           holders.documents.get(), nullptr, page);
    column->addWidget(picker, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    shot.setPage(page);
    Shot::settle(50);
    // The choice is set before the sheet opens, so the sheet can show it. The 12 is a file id,
    // that of "Schéma de la chaufferie".
    picker->pick(12);
    picker->press();
    Shot::settle(400);
    const bool ok = shot.capture(QStringLiteral("file-document-sheet"));
    shot.setPage(new QWidget);
    // The replaced page and its sheet get a turn of the event loop to finish before the holders
    // are destroyed. The result was taken earlier, so this clearing up cannot change it.
    Shot::settle(50);
    return ok;
}

bool equipmentDocumentSheet(Shot &shot)
{
    FileHolders holders;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // The selected 47603 is the file of "Registre des contrôles", one of the press's documents, so
    // the second picture contains a row that is already chosen.
    auto *picker = new DocumentEquipmentActionSheet(
            {.disabled = false, .selected = 47603}, holders.equipmentBloc.get(),
            holders.equipmentDocuments.get(), nullptr, page);
    column->addWidget(picker, 0, Qt::AlignLeading | Qt::AlignTop);
    column->addStretch(1);
    shot.setPage(page);
    Shot::settle(50);
    picker->press();
    Shot::settle(400);
    bool ok = shot.capture(QStringLiteral("file-equipment-tree"));
    // Searched from the window, since the sheet need not be a child of the page. Without it there
    // is nothing to choose from and the shot fails.
    auto *sheet = page->window()->findChild<DocumentEquipmentSheet *>();
    if (!sheet)
        return false;
    // Keys are equipment ids written as text: "2" is the hydraulic press, the only machine here
    // with documents in the box.
    sheet->chooseKey(QStringLiteral("2"));
    Shot::settle(200);
    ok &= shot.capture(QStringLiteral("file-equipment-documents"));
    shot.setPage(new QWidget);
    Shot::settle(50);
    return ok;
}

// The four functions build a FileHolders each, with a store and a directory of its own, so a state
// emitted for one shot does not carry over to another.
const Registrar a("file-1-elements", fileElements);
const Registrar b("file-2-viewer", fileViewer);
const Registrar c("file-3-document-sheet", documentSheet);
const Registrar d("file-4-equipment-document-sheet", equipmentDocumentSheet);

} // namespace
} // namespace shots_file_elements

} // namespace tarvik::gallery
