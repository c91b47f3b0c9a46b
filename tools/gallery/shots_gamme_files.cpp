// The routine's attachments and row pictures: the picker of the comment's attachment, the list
// of attachments (editable and read-only), the picture input of a row's cell (empty and with a
// picture) and the picture of a cell.

#include "gallery.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "config/api_client.h"
#include "core/json.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "modules/app/stacked_navigator.h"
#include "modules/gamme_files/gamme_file_views.h"
#include "platform/fakes/fake_services.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "theme/theme.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace tarvik::gallery {

namespace shots_gamme_files {
namespace {

// Control 10 of model 7 holds a PDF and a picture; nothing is sent.
struct GammeFileHolders
{
    // Declared first, so that it is destroyed last: QTemporaryDir deletes its folder when it goes,
    // and picture() writes a file there that the views are given.
    QTemporaryDir dir;
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    StackedNavigator navigator{RouteTable()};
    QuietNotify notify;
    fakes::FakeFileDialogs files;
    // The box classes over the store in use.
    Registry boxClasses;
    // Built from the members above, so it must stay below them: it is then initialised after them
    // and destroyed before them.
    ProcessFormulaBloc engine{equipment, fichiers, processes,
                              navigator, notify,   ProcessFormBoxes::from(boxClasses)};
    // Kept whole because the attachment list takes the metric itself, while the picker takes just
    // its id, 10.
    Metric control;

    GammeFileHolders()
    {
        control = Metric::fromJson(parseJson(QByteArray(R"({"id": 10, "nom": "Gamme",
            "dataType": "gamme_type_picker", "config": {"gammeModeleId": 7,
            "gammePhase": "phase_1"}})"))
                                           .toMap());
        // Starts from a copy of the engine's own state and changes the metrics and the raw data,
        // so the rest keeps its initial values. Nothing shows in the engine until the copy is
        // emitted.
        ProcessFormulaState s = engine.state();
        s.groupMetrics.insert(control);
        // The attachments sit under the element's id, then the model's id, then "gammeActive":
        // "10", "7", "gammeActive", "fichier". The views below are given 10 and "7", which must
        // match these keys.
        s.rawData = parseJson(QByteArray(R"({"10": {"7": {"manoeuvres": [], "gammeActive": {
            "fichier": {"id": 5, "nom": "Plan de consignation du poste de relevage",
                        "path": "uploads/plan_3.pdf", "type": "pdf"},
            "image": {"id": 6, "nom": "Vanne V2", "path": "uploads/vanne.png",
                      "type": "image"}}}}})"))
                            .toMap();
        engine.emitState(s);
    }

    // Makes a new bundle at each call, around the same holders. It carries the address of the file
    // dialogs, so a view that received it must not outlive this object.
    GammeFileServices services()
    {
        return GammeFileServices{engine,    navigator, notify, &files,
                                 nullptr,   {},        false,  QStringLiteral("http://127.0.0.1:9"),
                                 dir.path()};
    }

    // Draws a plain 240 by 160 picture with a green band and returns its path. A second call would
    // write over the same file.
    QString picture()
    {
        QImage image(240, 160, QImage::Format_RGB32);
        image.fill(QColor(0x8F, 0xA9, 0xC4));
        QPainter p(&image);
        p.fillRect(20, 100, 200, 40, QColor(0x4E, 0x6E, 0x4A));
        // Ends the painting before the image is saved, so that the painter no longer holds it.
        p.end();
        const QString path = dir.filePath(QStringLiteral("cell.png"));
        image.save(path);
        return path;
    }
};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

bool gammeFiles(Shot &shot)
{
    GammeFileHolders h;
    const bool arabic = shot.look().language == u"ar";
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    const ThemeData &theme = *shot.look().theme;
    column->setContentsMargins(theme.spaceL, theme.spaceL, theme.spaceL, theme.spaceL);
    column->setSpacing(theme.spaceM);
    column->addWidget(
            caption(arabic ? QStringLiteral("المرفقات") : QStringLiteral("Pièces jointes"), page));
    // The first argument is false for the editable pair and true for the pair under the read-only
    // caption. Both pairs read the same element and model, so any difference on the picture comes
    // from that flag.
    column->addWidget(new GammeFilePicker(h.services(), {false, 10, QStringLiteral("7")}, page));
    column->addWidget(
            new GammeFileListView(h.services(), {false, h.control, QStringLiteral("7")}, page));
    column->addWidget(caption(
            arabic ? QStringLiteral("للقراءة فقط") : QStringLiteral("Lecture seule"), page));
    column->addWidget(new GammeFilePicker(h.services(), {true, 10, QStringLiteral("7")}, page));
    column->addWidget(
            new GammeFileListView(h.services(), {true, h.control, QStringLiteral("7")}, page));
    column->addWidget(caption(
            arabic ? QStringLiteral("صورة السطر") : QStringLiteral("Photo de la ligne"), page));
    // Given no path, this input shows its empty look; the one below gets the file that picture()
    // has just drawn.
    column->addWidget(new ImagePickerGamme(&h.files, h.notify, {}, false, std::nullopt, {}, page));
    const QString file = h.picture();
    column->addWidget(new ImagePickerGamme(&h.files, h.notify, {}, false, file, {}, page));
    // A picture kept on the device until it is sent, then one the server names on this device,
    // which is never read.
    column->addWidget(new ImageView(h.navigator, QStringLiteral("http://127.0.0.1:9"), 41,
                                    ValueMap{{"id", "700-10-41"}, {"path", file}}, h.dir.path(),
                                    page));
    // The path is the very file used just above, so what differs between the two comes from the
    // id: the number 42 here, the text "700-10-41" there.
    column->addWidget(new ImageView(h.navigator, QStringLiteral("http://127.0.0.1:9"), 42,
                                    ValueMap{{"id", 42}, {"path", file}}, h.dir.path(), page));
    column->addStretch(1);
    shot.setPage(page, 900);
    const bool ok = shot.capture(QStringLiteral("gamme-files"));
    // The views hear the holders above: they go first.
    shot.setPage(nullptr);
    return ok;
}

const Registrar a("gamme-files", gammeFiles);

} // namespace
} // namespace shots_gamme_files

} // namespace tarvik::gallery
