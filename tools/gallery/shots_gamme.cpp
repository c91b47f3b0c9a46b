// The routine type editor: its list of routine types and the table of one of them, editable
// and validated (read-only), loaded from the local store as it is offline; its equipment and
// state columns show names.

#include "gallery.h"

#include "blocs/gamme/gamme_type_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "database/store.h"
#include "models/access/permission_rules.h"
#include "modules/gamme/gamme_view.h"
#include "repositories/gamme_repository.h"
#include "repositories/permission_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/routine_boxes.h"
#include "storages/store_layout.h"

#include <QTemporaryDir>

#include <memory>

namespace tarvik::gallery {

namespace shots_gamme {
namespace {

// Takes three pictures of the routine type editor: its list, the table of type 9501, and that of
// type 9502, which is marked valid. For each picture a fresh Editor opens a store in a temporary
// folder, fills it with model 15, its columns and its two types, and emits the rights before the
// view is opened. The view works on the Editor's holders, so it is taken off the shot while the
// Editor still stands. ShownPermission makes emitState callable from here, so the rights are set
// without a load.
struct ShownPermission : PermissionBloc
{
    using PermissionBloc::emitState;
    using PermissionBloc::PermissionBloc;
};

QString sample(const Shot &shot, const char *french, const char *arabic)
{
    return QString::fromUtf8(shot.look().language == u"ar" ? arabic : french);
}

// One id serves both the link and its metric, and type() uses the same number as the key of the
// cell: column 2 goes with the row entry "2". The model id 15 is fixed here and must stay the key
// under which the columns are stored.
GammeModeleMetrique link(qint64 id, const QString &name, const char *dataType)
{
    GammeMetric m;
    m.id = id;
    m.nom = name;
    m.dataType = QString::fromLatin1(dataType);
    GammeMetricConfig c;
    c.library = c.mobile = c.tablette = true;
    m.propertyValues = c;
    GammeModeleMetrique l;
    l.id = id;
    l.gammeModeleId = 15;
    l.metrique = m;
    return l;
}

// Member order matters. The client precedes the repositories that take it, and these precede the
// two holders; destruction runs the other way, so the holders go before the store and the
// temporary folder.
struct Editor
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    SystemClock clock;
    // Nothing answers there: the editor reads the local store, as offline.
    ApiClient client;
    GammeRepository gammeRepository{client};
    PermissionRepository permissionRepository{client};
    GammeTypeBloc gammes{gammeRepository,
                         GammeTypeBoxes{GammeTypeBox::instance(), GammeModeleBox::instance(),
                                        GammeMetricBox::instance()},
                         clock};
    ShownPermission permissions{permissionRepository, PermissionBox::instance()};

    explicit Editor(const Shot &shot)
    {
        // The environment is shared by the whole program, so it is configured by the first shot
        // that needs it and left alone afterwards.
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
        // The boxes are opened once the store has its folder and its adapters, and before anything
        // below is put in them.
        for (const BoxLayoutEntry &entry : storeBoxes())
            store->openBox(entry.name, entry.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        GammeMetricBox::instance().put(
                15,
                {link(1, sample(shot, "Opération", "العملية"), "short_text"),
                 link(2, sample(shot, "Équipement", "المعدات"), "equipment_picker"),
                 link(3, sample(shot, "État attendu", "الحالة المتوقعة"), "etat_picker"),
                 link(5, sample(shot, "Ordre", "الترتيب"), "number_field")});
        GammeModele model;
        model.id = 15;
        model.name = QStringLiteral("Pompes");
        model.gammeMetrics = TypedList<GammeType>{
                type(9501, sample(shot, "Consignation pompe P1", "عزل المضخة P1"), false, shot),
                type(9502, sample(shot, "Vanne de purge", "صمام التصريف"), true, shot)};
        GammeModeleBox::instance().addAll({model});
        Rights all;
        all.canRead = all.canCreate = all.canEdit = all.canRemove = all.canValidation
                = all.allowMobileAccess = true;
        // The key ends in the same 15 that open() hands to the view; the two have to change
        // together.
        permissions.emitState(
                PermissionState{PermissionMap{{"page-15", all}}, StatusEnum::success});
    }

    // The holder outlives its handlers.
    ~Editor() { runSync(gammes.idle()); }

    static GammeType type(qint64 id, const QString &name, bool valid, const Shot &shot)
    {
        GammeType t;
        t.id = id;
        t.libelle = name;
        t.gammeModeleId = 15;
        t.isValid = valid;
        const char *fr[]
                = {"Ouvrir le sectionneur", "Poser le cadenas", "Vérifier l'absence de tension"};
        const char *ar[] = {"فتح القاطع", "وضع القفل", "التحقق من انعدام الجهد"};
        // Row i gets id and order i + 1, equipment 30 and a state of 3 or 4: i = 0 gives row 1 in
        // state 3, i = 2 gives row 3 in state 4. These are the ids that open() supplies names for.
        for (int i = 0; i < 3; ++i)
            t.rawData.append(ValueMap{{"id", qint64(i + 1)},
                                      {"1", sample(shot, fr[i], ar[i])},
                                      {"2", qint64(30)},
                                      {"3", qint64(i == 0 ? 3 : 4)},
                                      {"5", qint64(i + 1)}});
        return t;
    }

    GammeView *open(Shot &shot)
    {
        Equipment pump;
        pump.id = 30;
        pump.name = sample(shot, "Pompe P1", "المضخة P1");
        Status open;
        open.id = 3;
        open.libelle = sample(shot, "Ouvert", "مفتوح");
        Status locked;
        locked.id = 4;
        locked.libelle = sample(shot, "Consigné", "معزول");
        // The lookups capture copies of the pump and the two states, so they still work after
        // open() has returned and its locals are gone.
        GammeViewServices services{gammes, permissions, shot.notify(), [pump, open, locked] {
                                       gamme::CellLookups l;
                                       l.equipment = {pump};
                                       l.statuses = {open, locked};
                                       return l;
                                   }};
        auto *view = new GammeView(
                services,
                GammeViewArguments{sample(shot, "Gammes pompes", "روتينات المضخات"), 15, 15});
        shot.setPage(view, shot.wide() ? 700 : 800);
        // Waits with the view already in the page, so that callers act on a list that has had time
        // to fill.
        Shot::settle(400);
        return view;
    }
};

// Each block has its own Editor, so a table opened in one cannot show in the next. A failed
// capture does not stop the later ones, but it makes the result false.
bool editor(Shot &shot)
{
    bool ok = true;
    {
        Editor e(shot);
        e.open(shot);
        ok &= shot.capture(QStringLiteral("gamme-types"));
        // Takes the view away before the end of the block destroys the holders it was given.
        shot.setPage(nullptr);
    }
    {
        Editor e(shot);
        GammeView *view = e.open(shot);
        view->openGammeType(9501);
        Shot::settle(200);
        ok &= shot.capture(QStringLiteral("gamme-table"));
        shot.setPage(nullptr);
    }
    {
        Editor e(shot);
        GammeView *view = e.open(shot);
        view->openGammeType(9502);
        Shot::settle(200);
        ok &= shot.capture(QStringLiteral("gamme-table-validated"));
        shot.setPage(nullptr);
    }
    return ok;
}

const Registrar a("gamme-editor", editor);

} // namespace
} // namespace shots_gamme

} // namespace tarvik::gallery
