// The file element of a form (files listed, empty, failing its mandatory check, disabled, one
// file kept offline), the step PDF list, the view page of a picture, a download that failed,
// and the library's document sheet.

#include "gallery.h"

#include "blocs/document/document_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "config/api_client.h"
#include "core/json.h"
#include "core/quiet_notify.h"
#include "database/store.h"
#include "modules/app/stacked_navigator.h"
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

namespace tarvik::gallery {

namespace {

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

Metric element(const char *json)
{
    return Metric::fromJson(parseJson(QByteArray(json)).toMap());
}

QList<Metric> samples()
{
    return {
            element(R"({"id": 61, "nom": "Photos et enregistrements", "dataType": "file_uploader",
                "idx": 0, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Photos et enregistrements", "ar": "الصور والتسجيلات"}}})"),
            element(R"({"id": 62, "nom": "Plans du site", "dataType": "step_pdf", "idx": 1})"),
            element(R"({"id": 63, "nom": "Pièces du client", "dataType": "file_uploader",
                "idx": 2, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Pièces du client", "ar": "مستندات العميل"}}})"),
            element(R"({"id": 64, "nom": "Documents de la visite", "dataType": "file_uploader",
                "idx": 3, "propertyValues": {
                "language": {"fr": "Documents de la visite", "ar": "وثائق الزيارة"}}})"),
    };
}

// The engine with an open process and its files, the library and the pages; nothing is sent.
struct FileHolders
{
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
    ProcessFormulaBloc engine{equipment, fichiers, processes, navigator, notify};
    StateHolder<AuthenticationState> auth;
    std::unique_ptr<DocumentBloc> documents;
    std::shared_ptr<FileElementServices> files;

    FileHolders()
    {
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &e : storeBoxes())
            store->openBox(e.name, e.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        documents = std::make_unique<DocumentBloc>(documentRepository, DocumentBox::instance());
        DocumentState library;
        for (const auto &[id, name] : {std::pair{qint64(1), "Consignes de sécurité"},
                                       {qint64(2), "Schéma de la chaufferie"},
                                       {qint64(3), "Plan de prévention 2026"}}) {
            Document d;
            d.id = id;
            d.nom = QString::fromUtf8(name);
            d.file = Asset{10 + id, d.nom, QStringLiteral("/uploads/doc.pdf"), false};
            library.documents.append(d);
        }
        library.status = StatusEnum::success;
        documents->emitState(library);
        ProcessFormulaState s = engine.state();
        s.process = Process::fromJson(parseJson(QByteArray(kProcess)).toMap());
        engine.emitState(s);
        files = std::make_shared<FileElementServices>(
                FileElementServices{navigator, notify, MediaPlatform{}, nullptr,
                                    QUrl(QStringLiteral("https://forgerand.example"))});
        files->documents = documents.get();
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
    const QString path = dir.filePath(QStringLiteral("compteur.png"));
    image.save(path);
    return path;
}

bool fileElements(Shot &shot)
{
    FileHolders holders;
    bool ok = true;
    for (const bool disabled : {false, true}) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        setLookStyle(*page, &processFormStyle);
        const ProcessFormLook &look = processFormLook(*shot.look().theme);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(look.gridMargin, look.gridMargin, look.gridMargin,
                                   look.gridMargin);
        column->setSpacing(look.gridGap * 2);
        StepForm form;
        ProcessFormServices services{holders.engine, holders.auth, &shot.translations()};
        services.files = holders.files;
        const QList<Metric> elements = samples();
        for (const Metric &m : elements) {
            ElementInputs in;
            in.metric = m;
            in.key = elementKey(m);
            in.label = elementLabel(&shot.translations(), m);
            if (m.id == 62)
                in.value = parseJson(QByteArray(R"([
                    {"name": "Plan de prévention", "path": "/uploads/plan.pdf"},
                    {"name": "Schéma des réseaux d'eau du bâtiment C, niveau -1",
                     "path": "/uploads/reseaux.pdf"}])"));
            // The client's pieces are missing: the step failed its check.
            in.valid = m.id != 63;
            in.disabled = disabled;
            in.hasProcess = true;
            in.formElements = &elements;
            in.services = &services;
            in.onChanged = [](const Value &) {
            };
            ElementView *view = makeElementView(elementViewKind(m), form, page);
            view->setInputs(in);
            column->addWidget(view);
        }
        column->addStretch(1);
        shot.setPage(page, shot.wide() ? 900 : 1300);
        Shot::settle(100);
        ok &= shot.capture(
                QString::fromLatin1(disabled ? "file-elements-disabled" : "file-elements"));
        shot.setPage(new QWidget);
    }
    return ok;
}

bool fileViewer(Shot &shot)
{
    FileHolders holders;
    QTemporaryDir dir;
    const QString photo = samplePhoto(dir);
    bool ok = true;
    {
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
                    throw std::runtime_error("the downloaded process file could not be written");
                    co_return QString();
                },
                QStringLiteral(".pdf"), nullptr);
        shot.setPage(new file_upload::ClosablePage(holders.navigator, body));
        Shot::settle(100);
        ok &= shot.capture(QStringLiteral("file-viewer-error"));
    }
    shot.setPage(new QWidget);
    return ok;
}

bool documentSheet(Shot &shot)
{
    FileHolders holders;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *picker = new Pdf({.disabled = false, .fromDevice = false, .onDocument = {}, .onFile = {}},
                           holders.documents.get(), nullptr, page);
    column->addWidget(picker, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    shot.setPage(page);
    Shot::settle(50);
    picker->pick(12);
    picker->press();
    Shot::settle(400);
    const bool ok = shot.capture(QStringLiteral("file-document-sheet"));
    shot.setPage(new QWidget);
    Shot::settle(50);
    return ok;
}

const Registrar a("file-1-elements", fileElements);
const Registrar b("file-2-viewer", fileViewer);
const Registrar c("file-3-document-sheet", documentSheet);

} // namespace

} // namespace tarvik::gallery
