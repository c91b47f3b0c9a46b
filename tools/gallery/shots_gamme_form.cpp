// The routine element of a process form in each of its phases: phase 1 with its import menu and
// new-row line, phase 2 with a row pointed and the others waiting, phase 3 bottom-up with only
// the rows pointed in phase 2 pointable, and the active routine of a "phase_4" element with its
// concerned equipment. Nothing answers the routine loads: the columns come from the store, as
// offline; without stored columns the element says it cannot load them and offers to try again.

#include "gallery.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/gamme/gamme_article_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "database/store.h"
#include "modules/app/stacked_navigator.h"
#include "modules/gamme/gamme_element_view.h"
#include "modules/gamme/gamme_form_services.h"
#include "modules/gamme_files/gamme_file_views.h"
#include "platform/fakes/fake_services.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/gamme_repository.h"
#include "repositories/process_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"
#include "storages/store_layout.h"

#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace tarvik::gallery {

namespace shots_gamme_form {
namespace {

// Pictures the routine element of a process form, once for each of four elements, then once
// without columns. GammeShotForm prepares it all: a store in a temporary folder with columns and
// names, an engine holding a process parsed from JSON, and a ShownGammes whose state is emitted
// directly, as the derived type makes emitState public. show() then builds the element from these
// holders, feeds it from the engine's state, captures it and removes it. Holders must outlive the
// page, and the destructor waits for their pending work before the members go.
struct ShownGammes : GammeBloc
{
    using GammeBloc::emitState;
    using GammeBloc::GammeBloc;
};

// Arabic is used for "ar" alone; any other language gets the French text. The literals hold
// accented and Arabic letters, hence fromUtf8.
QString gammeSample(const Shot &shot, const char *french, const char *arabic)
{
    return QString::fromUtf8(shot.look().language == u"ar" ? arabic : french);
}

// The id names the link, its metric and the cell in the rows: column 2 is read against entries
// such as "2": 49301. The size goes to taille, and the model id 49 has to match the key used in
// the store and in the process.
GammeModeleMetrique gammeColumn(qint64 id, const QString &name, const char *dataType, qint64 size)
{
    GammeMetric m;
    m.id = id;
    m.nom = name;
    m.dataType = QString::fromLatin1(dataType);
    GammeMetricConfig c;
    c.mobile = c.tablette = true;
    c.taille = size;
    m.propertyValues = c;
    GammeModeleMetrique l;
    l.id = id;
    l.gammeModeleId = 49;
    l.metrique = m;
    return l;
}

// Four steps hold one element each, 49101 to 49104, and rawData files each element's content under
// its id and then under the model's, "49". The texts and the photo path are joined into the JSON
// as they are, without escaping, so they must contain no double quote or backslash.
QByteArray gammeShotProcess(const Shot &shot, const QString &photo)
{
    const auto text = [&shot](const char *fr, const char *ar) {
        return gammeSample(shot, fr, ar).toUtf8();
    };
    // In a row, "1" is the operation, "2" an equipment, "3" a state, "5" the order and "6" a
    // picture: 49601 is the id listed in gammeImages with the photo's path. Element 49102 has no
    // rows of its own, just the pointing of row 1 by user 21, who is named in usersPointedGamme.
    // The ids 49301, 49302, 49401 and 49402 get their names from the boxes that GammeShotForm
    // fills.
    QByteArray json = R"({"id": 49001, "nomCourt": "Consignation pompe P1",
      "processModele": {"id": 49, "libelle": "Consignation"},
      "gammeImages": [{"id": 49601, "path": ")"
            + photo.toUtf8() + R"("}],
      "etapes": [
        {"id": 49010, "nom": "Préparation", "ordre": 1, "metriques": [
          {"id": 49101, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
           "config": {"gammeModeleId": 49, "gammePhase": "phase_1", "gammeLibrary": true,
                      "documents": true, "gammeRowEditable": true}}]},
        {"id": 49011, "nom": "Consignation", "ordre": 2, "metriques": [
          {"id": 49102, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
           "config": {"gammeModeleId": 49, "gammePhase": "phase_2", "checkAll": true}}]},
        {"id": 49012, "nom": "Déconsignation", "ordre": 3, "metriques": [
          {"id": 49103, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
           "config": {"gammeModeleId": 49, "gammePhase": "phase_3"}}]},
        {"id": 49013, "nom": "Gamme active", "ordre": 4, "metriques": [
          {"id": 49104, "nom": "Gamme active", "dataType": "gamme_type_picker", "idx": 0,
           "config": {"gammeModeleId": 49, "gammePhase": "phase_4"}}]}],
      "rawData": {
        "49101": {"49": {"manoeuvres": [
          {"id": 1, "1": ")"
            + text("Ouvrir le sectionneur", "فتح القاطع")
            + R"(", "2": 49301, "3": 49401, "5": 1, "6": 49601},
          {"id": 2, "1": ")"
            + text("Poser le cadenas", "وضع القفل")
            + R"(", "2": 49301, "3": 49402, "5": 2, "pointArret": true},
          {"id": 3, "1": ")"
            + text("Vérifier l'absence de tension", "التحقق من انعدام الجهد")
            + R"(", "2": 49302, "3": 49402, "5": 3}],
          "gammeActive": {"comment": ")"
            + text("Prévenir le chef de quart.", "إبلاغ رئيس الوردية.") + R"(",
            "fichier": {"id": 49602, "nom": ")"
            + text("Plan de consignation", "مخطط العزل") + R"(",
                        "path": "uploads/plan_consignation.pdf", "type": "pdf"}}}},
        "49102": {"49": {"pointedManoeuvres": {"1": "16/12/26 08:30"},
                         "pointedSignataire": {"1": 21}}},
        "49103": {"49": {"manoeuvres": [
          {"id": 4, "1": ")"
            + text("Retirer le cadenas", "إزالة القفل") + R"(", "2": 49301, "3": 49401, "5": 1},
          {"id": 1, "1": ")"
            + text("Fermer le sectionneur", "إغلاق القاطع")
            + R"(", "2": 49301, "3": 49401, "5": 2}]}},
        "49104": {"49": {"manoeuvres": [
          {"id": 1, "1": ")"
            + text("Ouvrir le sectionneur", "فتح القاطع") + R"(", "2": 49301, "3": 49401, "5": 1}],
          "gammeActive": {"libelle": ")"
            + text("Consignation P1", "عزل P1") + R"(",
            "rawData": [{"id": 1, "1": ")"
            + text("Ouvrir le sectionneur", "فتح القاطع") + R"(", "2": 49301, "3": 49401, "5": 1}],
            "equipmentConcern": [{"id": 7, "equipment_picker": 49301, "etat_picker": 49402}]}}}},
      "usersPointedGamme": [{"id": 21, "name": "Benali Karim"}]})";
    return json;
}

// The members held by unique_ptr wait for the constructor's body, because they need the store
// opened or another holder built first. Destruction runs from the bottom up: articles goes before
// the equipment holder, the boxes and the engine it was given, and the store and its folder go
// last.
struct GammeShotForm
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    // Nothing answers there: the loads fall back on the store.
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    GammeRepository gammeRepository{client};
    StackedNavigator navigator{RouteTable()};
    QuietNotify notify;
    // The box classes over the store in use.
    Registry boxClasses;
    std::unique_ptr<ProcessFormulaBloc> engine;
    std::unique_ptr<ShownGammes> gammes;
    AssocieeGammeBloc associated;
    StateHolder<AuthenticationState> auth;
    SystemClock clock;
    std::unique_ptr<EquipmentBox> equipmentBox;
    std::unique_ptr<UserBox> userBox;
    std::unique_ptr<ProviderBox> providerBox;
    std::unique_ptr<StatusBox> statusBox;
    std::unique_ptr<EquipmentBloc> equipmentHolder;
    // Shown only: it points nothing and follows no hub.
    std::unique_ptr<GammeArticleBloc> articles;
    StepForm form;
    fakes::FakeFileDialogs fileDialogs;
    QString photo;

    explicit GammeShotForm(const Shot &shot)
    {
        // A form is built for each picture, but the environment belongs to the whole program: the
        // first form configures it and the later ones find it ready.
        if (!Environment::instance().isConfigured())
            Environment::instance().initConfig(
                    {QStringLiteral("http://127.0.0.1:9"),
                     QStringLiteral("http://127.0.0.1:9/.well-known/mercure"),
                     ConfigKind::Test,
                     {},
                     {},
                     {}});
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &entry : storeBoxes())
            store->openBox(entry.name, entry.kind);
        // Comes after the boxes are opened and before the first instance() call below, which
        // reaches the box classes without naming a store.
        scoped = std::make_unique<ScopedBoxStore>(*store);
        // The list order differs from the ids: the order number, column 5, comes first. Column 4
        // has no cell in the rows of the process, since the time of a pointing is kept apart, in
        // pointedManoeuvres.
        const QList<GammeModeleMetrique> columns{
                gammeColumn(5, gammeSample(shot, "N°", "رقم"), "number_field", 5),
                gammeColumn(1, gammeSample(shot, "Opération", "العملية"), "short_text", 25),
                gammeColumn(2, gammeSample(shot, "Équipement", "المعدات"), "equipment_picker", 15),
                gammeColumn(3, gammeSample(shot, "État attendu", "الحالة المتوقعة"), "etat_picker",
                            13),
                gammeColumn(4, gammeSample(shot, "Pointé le", "تاريخ التأشير"), "date_time_field",
                            12),
                gammeColumn(6, gammeSample(shot, "Photo", "صورة"), "file_uploader", 10)};
        // Filed under model 49, where a load that gets no answer finds the columns. dropColumns()
        // empties this same entry.
        GammeMetricBox::instance().put(49, columns);
        // These are the two equipments named by the "2" cells: 49301 shows as the pump and 49302
        // as the cabinet.
        for (const auto &[id, name] :
             {std::pair{qint64(49301), gammeSample(shot, "Pompe P1", "المضخة P1")},
              std::pair{qint64(49302), gammeSample(shot, "Armoire A2", "الخزانة A2")}}) {
            Equipment e;
            e.id = id;
            e.name = name;
            EquipmentBox::instance().put(MapKey(id), e);
        }
        QList<Status> statuses;
        // The "3" cells point here: 49401 is the open state and 49402 the locked one.
        for (const auto &[id, name] :
             {std::pair{qint64(49401), gammeSample(shot, "Ouvert", "مفتوح")},
              std::pair{qint64(49402), gammeSample(shot, "Consigné", "معزول")}}) {
            Status s;
            s.id = id;
            s.libelle = name;
            statuses.append(s);
        }
        StatusBox::instance().addAll(statuses);
        engine = std::make_unique<ProcessFormulaBloc>(equipment, fichiers, processes, navigator,
                                                      notify, ProcessFormBoxes::from(boxClasses));
        gammes = std::make_unique<ShownGammes>(
                gammeRepository,
                GammeBoxes{GammeMetricBox::instance(), GammeModeleBox::instance()});
        // These boxes are built over the same store for the lookups of show(); the equipment one
        // also serves the two holders below. They must therefore outlive those holders.
        equipmentBox = std::make_unique<EquipmentBox>(*store);
        userBox = std::make_unique<UserBox>(*store);
        providerBox = std::make_unique<ProviderBox>(*store);
        statusBox = std::make_unique<StatusBox>(*store);
        equipmentHolder = std::make_unique<EquipmentBloc>(equipment, *equipmentBox, clock);
        articles = std::make_unique<GammeArticleBloc>(
                GammeArticleParts{*engine, *equipmentHolder, *equipmentBox, auth});
        GammeState g;
        QMap<QString, QList<GammeModeleMetrique>> data;
        // The state holds columns per element, not per model, so the same list is entered four
        // times, under the text form of each element's id.
        for (const QString &element : {QStringLiteral("49101"), QStringLiteral("49102"),
                                       QStringLiteral("49103"), QStringLiteral("49104")})
            data.insert(element, columns);
        g.data = data;
        g.status = StatusEnum::success;
        g.documents = true;
        gammes->emitState(g);
        Authentication user;
        // The signed-in user has the id 21, the same as the one who pointed row 1 in the process.
        user.idUser = 21;
        user.fullName = QStringLiteral("Benali Karim");
        AuthenticationState s;
        s.authentication = user;
        auth.emitState(s);
        // A small picture of a valve, kept on the device.
        photo = dir.filePath(QStringLiteral("vanne.png"));
        // The picture is drawn and saved before the process is built, as its path goes into the
        // JSON. The circle has its centre at (60, 45), the middle of the 120 by 90 image.
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor(0x60, 0x7D, 0x8B));
        QPainter paint(&picture);
        paint.setBrush(QColor(0xE5, 0x39, 0x35));
        paint.drawEllipse(QPoint(60, 45), 28, 28);
        paint.end();
        picture.save(photo);
        // updateState() works out the state for the parsed process, and runSync waits for it. It
        // is then emitted so that the engine holds it before show() looks up its metrics and raw
        // data.
        ProcessFormulaState state = runSync(engine->updateState(
                Process::fromJson(parseJson(gammeShotProcess(shot, photo)).toMap()),
                StatusEnum::success));
        engine->emitState(state);
    }

    // Waits for work still running in the holders while the members it may use exist. The engine
    // comes last because articles was built on it.
    ~GammeShotForm()
    {
        runSync(gammes->idle());
        runSync(articles->idle());
        runSync(engine->idle());
    }

    // Offline with no columns stored: the elements say why they show no table.
    void dropColumns()
    {
        // Both sources must be emptied: with the stored list left, a load could bring the columns
        // back, and with the state's data left, the element would still have them. reset() leaves
        // no data at all, which is not the same as an empty map.
        GammeMetricBox::instance().put(49, {});
        GammeState g = gammes->state();
        g.data.reset();
        gammes->emitState(g);
    }

    // Puts one element in a page, lets it load, refreshes its inputs and captures it. The id must
    // be one of the process's elements, and the page is gone again on return, so the form can then
    // be destroyed.
    bool show(Shot &shot, qint64 elementId, const QString &name)
    {
        auto services = std::make_shared<GammeFormServices>(
                GammeFormServices{*engine, *gammes, associated, auth, *articles, shot.notify()});
        // Runs when a view asks for names, so it reads the boxes as they are at that time. It
        // captures this object, which must still exist then.
        services->lookups = [this] {
            return storedCellLookups(
                    CellLookupBoxes{*equipmentBox, *userBox, *providerBox, *statusBox}, nullptr,
                    nullptr);
        };
        services->translations = &shot.translations();
        services->files = std::make_shared<GammeFileServices>(
                GammeFileServices{*engine,
                                  navigator,
                                  shot.notify(),
                                  &fileDialogs,
                                  nullptr,
                                  {},
                                  false,
                                  QStringLiteral("http://127.0.0.1:9"),
                                  dir.path()});
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        auto *column = new QVBoxLayout(page);
        auto *element = new GammeTypePicker(form, services, page);
        // Reads the engine's state afresh at each call. The iterator from find() is used
        // unchecked, so the element must be in groupMetrics. For 49102 the key is "49102" and the
        // value is the map that holds "49".
        const auto inputs = [this, elementId] {
            ElementInputs in;
            in.metric = *engine->state().groupMetrics.find(elementId);
            in.key = QString::number(elementId);
            in.label = QStringLiteral("Gamme");
            in.value = engine->state().rawData.value(MapKey(in.key));
            return in;
        };
        ElementInputs in = inputs();
        in.label = gammeSample(shot, "Gamme de consignation", "روتين العزل");
        element->setInputs(in);
        column->addWidget(element);
        column->addStretch();
        shot.setPage(page, shot.wide() ? 760 : 900);
        // Gives the loads six short waits, about 300 ms if settle() counts in milliseconds, before
        // the inputs are read again. Without the second reading the element would keep those taken
        // before the waits, whatever the engine has emitted since.
        for (int i = 0; i < 6; ++i)
            Shot::settle(50);
        in = inputs();
        in.label = gammeSample(shot, "Gamme de consignation", "روتين العزل");
        element->setInputs(in);
        Shot::settle(100);
        const bool ok = shot.capture(name);
        // The element's services refer to this form's members, so the page is dropped here and not
        // left to a later shot.
        shot.setPage(nullptr);
        Shot::settle();
        return ok;
    }
};

// A new form for each phase keeps whatever one element changed in the store or the engine out of
// the next picture. Results are combined with &=, so one failed capture fails the shot without
// skipping the others.
bool gammeForm(Shot &shot)
{
    bool ok = true;
    const QList<std::pair<qint64, const char *>> phases{{49101, "gamme-form-phase1"},
                                                        {49102, "gamme-form-phase2"},
                                                        {49103, "gamme-form-phase3"},
                                                        {49104, "gamme-form-active"}};
    for (const auto &[id, name] : phases) {
        GammeShotForm form(shot);
        ok &= form.show(shot, id, QString::fromLatin1(name));
    }
    // The same phase 2 element as in the loop, but its columns are dropped before the view is
    // built, so the element never has them.
    GammeShotForm offline(shot);
    offline.dropColumns();
    ok &= offline.show(shot, 49102, QStringLiteral("gamme-form-offline"));
    return ok;
}

const Registrar r("gamme-form", gammeForm);

} // namespace
} // namespace shots_gamme_form

} // namespace tarvik::gallery
