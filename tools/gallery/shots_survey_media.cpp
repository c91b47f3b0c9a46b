// The photo, signature and list reading inputs (empty, filled, read-only, a stored signature that
// does not load, a picture above the size limit, the list's sheet) and the readings tab of an
// equipment showing the shared input of every type that has one.

#include "gallery.h"

#include "blocs/equipment/equipment_survey_bloc.h"
#include "components/sheets/action_sheet.h"
#include "components/signature/signature_pad.h"
#include "components/survey/media_inputs.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/timers.h"
#include "database/store.h"
#include "modules/app/stacked_navigator.h"
#include "modules/equipment/equipment_survey_views.h"
#include "platform/fakes/fake_services.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/survey_repository.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"
#include "storages/store_layout.h"
#include "theme/theme.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <stdexcept>

namespace tarvik::gallery {

namespace shots_survey_media {
namespace {

// Captures the photo, signature and list inputs on a scrolling page, with the list's sheet and the
// refusal of a large picture, then the same kinds of reading inside an equipment's tab. Small
// builders produce the readings, in Arabic or French after the shot's language, and both runs
// share them. The tab run needs a store and a bloc, kept together in one holder, and feeds the
// readings straight into the bloc's state. Pages are taken down before the local services they
// were given go out of scope.
QString sample(const Shot &shot, const char *french, const char *arabic)
{
    return QString::fromUtf8(shot.look().language == u"ar" ? arabic : french);
}

// The equipment id 5 is the one given to the pump in the tab run, so these readings belong to the
// equipment shown there.
Survey mediaReading(qint64 id, QString name, qint64 type)
{
    Survey s;
    s.id = id;
    s.name = std::move(name);
    s.type = type;
    s.equipmentId = 5;
    return s;
}

Survey listReading(const Shot &shot, qint64 id)
{
    Survey s = mediaReading(id, sample(shot, "Vanne d'isolement", "صمام العزل"), 7);
    s.obligatoire = true;
    // The choices mix text and a number on purpose: 230 is stored as an integer, and the read-only
    // list input is given that same integer as its value, while the other input is given the text
    // "V-102".
    s.excelList = TypedList<Value>::fromValues({Value(QStringLiteral("V-101")),
                                                Value(QStringLiteral("V-102")), Value(qint64(230)),
                                                Value(QStringLiteral("V-210 Nord"))});
    return s;
}

Survey photoReading(const Shot &shot, qint64 id, bool withPicture)
{
    Survey s = mediaReading(id, sample(shot, "Photo du compteur", "صورة العداد"), 14);
    // Without a picture both the value and the image configuration stay at their defaults, which
    // is the empty input. With one, the value is an id, 55, and the name and path travel in
    // imageConfig.
    if (withPicture) {
        s.value = Value(qint64(55));
        s.imageConfig = Value(ValueMap{{"nom", Value("compteur-chaufferie-est-2026-12-18.png")},
                                       {"path", Value("public/compteur.png")}});
    }
    return s;
}

// A few strokes that read as a signature, inside the pad.
QList<SignaturePadController::Stroke> strokes(QSize area)
{
    const double w = area.width();
    const double h = area.height();
    QList<SignaturePadController::Stroke> out;
    SignaturePadController::Stroke first;
    // Draws 25 points of about one sine period, since 6.3 is close to two pi. The coordinates are
    // shares of the area, so the stroke fits any pad size: on 400 x 200, i = 0 gives (60, 110) and
    // i = 6 gives about (105, 60), near the top of the wave. The x values end at 0.6 of the width.
    for (int i = 0; i <= 24; ++i) {
        const double t = i / 24.0;
        first.append({w * (0.15 + 0.45 * t), h * (0.55 - 0.25 * std::sin(t * 6.3))});
    }
    out.append(first);
    // A separate V-shaped stroke that starts at 0.62 of the width, just right of the wave, so the
    // two do not overlap.
    out.append({{w * 0.62, h * 0.35}, {w * 0.7, h * 0.7}, {w * 0.8, h * 0.4}});
    return out;
}

ImageLoader failingLoader()
{
    // The co_return is never reached, but its presence makes the lambda a coroutine. The exception
    // is therefore kept in the task and raised where the task is awaited; without it, the throw
    // would leave the call to the loader itself.
    return [](QString) -> QCoro::Task<QImage> {
        throw std::runtime_error("no picture there");
        co_return QImage();
    };
}

// Returns the scroll area and hands out, through the two reference parameters, the body that is to
// be the parent of the inputs and the layout that takes them. The scroll area owns the body, so
// the caller has only the returned widget to place.
QWidget *column(QWidget *&body, QVBoxLayout *&rows)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("page"));
    rows = new QVBoxLayout(body);
    const ThemeData &t = currentTheme();
    rows->setContentsMargins(t.spaceL, t.spaceL, t.spaceL, t.spaceL);
    scroll->setWidget(body);
    return scroll;
}

bool inputs(Shot &shot)
{
    bool ok = true;
    QTemporaryDir dir;
    StackedNavigator navigator{RouteTable()};
    fakes::FakeFileDialogs files;
    SurveyMediaServices media{navigator, shot.notify()};
    media.files = &files;
    QWidget *body = nullptr;
    QVBoxLayout *rows = nullptr;
    QWidget *page = column(body, rows);
    // The page is installed while still empty and the inputs are added to it afterwards, so a
    // settle is needed before their sizes can be relied on.
    shot.setPage(page, shot.wide() ? 0 : 1500);

    auto *emptyPhoto = new PhotoView(media, {.survey = photoReading(shot, 1, false)}, body);
    rows->addWidget(emptyPhoto);
    rows->addWidget(new PhotoView(media, {.survey = photoReading(shot, 2, true)}, body));
    rows->addWidget(
            new PhotoView(media, {.survey = photoReading(shot, 3, true), .readOnly = true}, body));
    auto *signature = new SignatureView(
            {.survey = mediaReading(4, sample(shot, "Visa du technicien", "توقيع الفني"), 11)},
            body);
    rows->addWidget(signature);
    // A wrong input: the stored signature's picture is not there.
    rows->addWidget(new SignatureView(
            {.survey = mediaReading(5, sample(shot, "Visa du client", "توقيع العميل"), 11),
             .value = Value(QStringLiteral("public/signature-perdue.png")),
             .loader = failingLoader()},
            body));
    auto *list = new ExcelView(
            {.value = Value(QStringLiteral("V-102")), .survey = listReading(shot, 6)}, body);
    rows->addWidget(list);
    rows->addWidget(new ExcelView(
            {.value = Value(qint64(230)), .survey = listReading(shot, 7), .readOnly = true}, body));
    rows->addStretch(1);
    Shot::settle(100);
    // The strokes are scaled to the pad's size, which is only meaningful after the layout has been
    // settled just above. If the input has no controller or no pad, the signature stays empty and
    // the shot is still taken.
    if (signature->controller() && signature->pad())
        signature->controller()->setStrokes(strokes(signature->pad()->size()));
    Shot::settle(100);
    ok &= shot.capture(QStringLiteral("survey-media-inputs"));

    // The list's sheet, its chosen item marked.
    list->field()->open();
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("survey-media-list-sheet"));
    // The sheet is dismissed through one of its child widgets, without a new choice, and the long
    // settle lets it leave the window before the next capture.
    if (QWidget *sheet = list->field()->sheet())
        cancelActionSheet(sheet->findChild<QWidget *>());
    Shot::settle(400);

    // A picked picture above the size limit: refused with its notice, no board.
    const QString big = dir.filePath(QStringLiteral("grande-photo.png"));
    QFile file(big);
    if (file.open(QIODevice::WriteOnly)) {
        // Resizing gives the file a length of 14 x 1024 x 1024 = 14,680,064 bytes without writing
        // any image data. It holds no valid picture, so it serves only a check made on the size.
        file.resize(14LL * 1024 * 1024);
        file.close();
    }
    emptyPhoto->pickedPicture(big);
    Shot::settle(200);
    ok &= shot.capture(QStringLiteral("survey-media-photo-too-large"));
    // Takes the page down while the navigator, the file dialogs and the media services, all locals
    // of this function, still exist.
    shot.setPage(nullptr);
    Shot::settle(50);
    return ok;
}

// The readings of the equipment as its holder has them; nothing is sent.
struct ShownReadings : EquipmentSurveyBloc
{
    using EquipmentSurveyBloc::emitState;
    using EquipmentSurveyBloc::EquipmentSurveyBloc;
};

// The store, client and bloc behind the equipment tab. The bloc is declared last and so destroyed
// first, before the box and the repositories it was built with; the temporary directory outlives
// the store that uses it.
struct Holders
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    ApiClient client;
    SurveyRepository surveys{client};
    AssetRepository assets{client};
    FichierRepository fichiers{client};
    std::unique_ptr<SurveyBox> box;
    std::unique_ptr<ShownReadings> readings;

    Holders()
    {
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &e : storeBoxes())
            store->openBox(e.name, e.kind);
        // The box is built on the store only after the adapters are registered and the boxes
        // opened, and the bloc only after the box, which it takes by dereferencing the pointer.
        box = std::make_unique<SurveyBox>(*store);
        readings = std::make_unique<ShownReadings>(surveys, assets, fichiers, *box);
    }
    // Waits until the bloc has no work left. The body of a destructor runs before the members are
    // destroyed, so a pending load ends while the client and the repositories are still there.
    ~Holders() { runSync(readings->idle()); }
};

// Builds the six readings and emits them as a successful state. Since nothing is kept between
// calls, a second call restores exactly what the first one showed.
void showTabReadings(Shot &shot, ShownReadings &holder)
{
    Survey value
            = mediaReading(1, sample(shot, "Pression de refoulement (bar)", "ضغط الدفع (بار)"), 1);
    value.value = Value(QStringLiteral("3.2"));
    Survey text = mediaReading(2, sample(shot, "Observation", "ملاحظة"), 2);
    Survey audio = mediaReading(8, sample(shot, "Bruit du palier", "ضجيج المحمل"), 13);
    EquipmentSurveyState state;
    state.status = StatusEnum::success;
    state.data = {value,
                  text,
                  listReading(shot, 7),
                  mediaReading(11, sample(shot, "Visa du technicien", "توقيع الفني"), 11),
                  photoReading(shot, 14, true),
                  audio};
    holder.emitState(state);
}

bool equipmentTab(Shot &shot)
{
    bool ok = true;
    Holders holders;
    StackedNavigator navigator{RouteTable()};
    ManualTimers timers;
    for (const bool readOnly : {false, true}) {
        auto media = std::make_shared<SurveyMediaServices>(
                SurveyMediaServices{navigator, shot.notify()});
        Equipment pump;
        pump.id = 5;
        pump.name = QStringLiteral("Pompe P-101");
        // The readings are in the bloc before the tab is built, so it starts from a filled state.
        // The same bloc serves both rounds, which is why this is repeated for the read-only tab.
        showTabReadings(shot, *holders.readings);
        auto *tab = new EquipmentSurveyView(*holders.readings, shot.notify(), timers, pump,
                                            readOnly, nullptr, media);
        tab->setObjectName(QStringLiteral("page"));
        shot.setPage(tab, shot.wide() ? 0 : 1400);
        Shot::settle(200);
        // The load the tab asks for finds no server: the readings are put back as shown.
        showTabReadings(shot, *holders.readings);
        Shot::settle(200);
        ok &= shot.capture(readOnly ? QStringLiteral("survey-media-equipment-tab-read-only")
                                    : QStringLiteral("survey-media-equipment-tab"));
        shot.setPage(nullptr);
        Shot::settle(50);
    }
    return ok;
}

// Objects in one source file are initialised in the order they are defined, so the inputs are
// registered before the equipment tab.
const Registrar a("survey-media-1-inputs", inputs);
const Registrar b("survey-media-2-equipment-tab", equipmentTab);

} // namespace
} // namespace shots_survey_media

} // namespace tarvik::gallery
