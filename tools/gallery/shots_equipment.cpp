// The equipment screens, offline over a stored site: the registry's tree, a search and a search
// that finds nothing, its map tab on a map and on a plan; the detail's general tab with its
// image and status pickers, its readings (editable and read-only) with the incident button, its
// journal, its location tab (and its refused load), the tabs a process form opens it with, and
// a map whose service cannot be reached.

#include "gallery.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/status/status_cubit.h"
#include "components/sheets/bottom_sheet.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "config/secure_storage.h"
#include "core/clock.h"
#include "core/registry.h"
#include "core/timers.h"
#include "database/store.h"
#include "models/access/permission_rules.h"
#include "modules/app/root_providers.h"
#include "modules/app/stacked_navigator.h"
#include "modules/equipment/equipment_detail_view.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_map_views.h"
#include "modules/equipment/equipment_view.h"
#include "modules/equipment/map_page.h"
#include "modules/equipment/pin_filter_sheet.h"
#include "platform/fakes/fake_web.h"
#include "platform/memory_secure_store.h"
#include "repositories/asset_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/equipment_log_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/image_repository.h"
#include "repositories/location_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/process_repository.h"
#include "repositories/setting_repository.h"
#include "repositories/status_repository.h"
#include "repositories/survey_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"
#include "storages/sign_in_records.h"
#include "storages/store_layout.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace tarvik::gallery {

namespace shots_equipment {
namespace {

// The using-declarations make emitState public and keep the base constructors. A shot can then set
// a finished state directly, with no sign-in behind it, while the screens still find the object
// under its base type. The four structs after it do the same for their own blocs.
struct ShownAuthentication : AuthenticationBloc
{
    using AuthenticationBloc::AuthenticationBloc;
    using AuthenticationBloc::emitState;
};
struct ShownPermission : PermissionBloc
{
    using PermissionBloc::emitState;
    using PermissionBloc::PermissionBloc;
};
struct ShownSurveys : EquipmentSurveyBloc
{
    using EquipmentSurveyBloc::emitState;
    using EquipmentSurveyBloc::EquipmentSurveyBloc;
};
struct ShownLogs : EquipmentLogBloc
{
    using EquipmentLogBloc::emitState;
    using EquipmentLogBloc::EquipmentLogBloc;
};
struct ShownStatuses : StatusCubit
{
    using StatusCubit::emitState;
    using StatusCubit::StatusCubit;
};
// Both shots that show locations emit through this one: registry() sets the company's locations
// and their pins, detail() also sets the locations of a single equipment.
struct ShownLocations : LocationBloc
{
    using LocationBloc::emitState;
    using LocationBloc::LocationBloc;
};

// A floor plan drawn for the shots, as the data text a stored plan carries.
QString planPicture(bool layer)
{
    // Plan and layer share the size of 640 by 400, so the layer can lie over the plan without any
    // shift or scaling.
    QImage image(640, 400, QImage::Format_ARGB32);
    image.fill(layer ? Qt::transparent : QColor(250, 250, 250));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (layer) {
        painter.setBrush(QColor(229, 57, 53));
        painter.setPen(Qt::NoPen);
        // The dot's centre (430, 150) falls inside the box the plan draws from (360, 90) to (500,
        // 200), so over the plan the pump appears in that box.
        painter.drawEllipse(QPoint(430, 150), 26, 26);
    } else {
        painter.setPen(QPen(QColor(66, 66, 66), 6));
        painter.drawRect(20, 20, 600, 360);
        painter.drawLine(320, 20, 320, 260);
        painter.drawLine(20, 220, 240, 220);
        painter.setPen(QPen(QColor(120, 144, 156), 3));
        painter.drawRect(360, 90, 140, 110);
        painter.drawRect(60, 60, 200, 120);
    }
    // Painting is finished before the image is encoded below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The text has one comma, between the prefix and the base64 part; the fetch in registry() cuts
    // there to get the bytes back.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QList<Location> companyLocations()
{
    // Callers depend on the order and the ids: detail() takes index 0 as the map and index 1 as
    // the plan, and registry() files its pins under id 2 and chooses that id.
    Location map;
    map.id = 1;
    map.nom = QStringLiteral("Site de Lyon");
    MapInfo info;
    info.lat = 45.7578;
    info.lng = 4.832;
    info.zoom = 15;
    map.map = info;
    // The same point as in the MapInfo above, in its nested map form; the two have to be changed
    // together.
    map.geoData = ValueMap{{"geo_data", Value(ValueMap{{"lat", 45.7578}, {"lng", 4.832}})}};
    Location plan;
    plan.id = 2;
    plan.nom = QStringLiteral("Chaufferie - niveau 0");
    plan.imageUrl = QStringLiteral("plans/chaufferie.png");
    plan.path = QStringLiteral("/public/plans/chaufferie.png");
    // The picture travels inside the location as data text, so this copy of the plan needs no
    // download.
    plan.imageBase64Decrypted = planPicture(false);
    return {map, plan};
}

MenuItem entry(qint64 id, const char *name, const char *slug, std::optional<qint64> parent)
{
    // Names are read as UTF-8 because several carry accents. A parent of nullopt makes a top-level
    // entry; the others name the id of the entry they hang under.
    MenuItem m;
    m.id = id;
    m.name = QString::fromUtf8(name);
    m.slug = QString::fromUtf8(slug);
    m.parentId = parent;
    return m;
}

Equipment equipment(qint64 id, const char *name, std::optional<qint64> parent, qint64 idx)
{
    Equipment e;
    e.id = id;
    e.name = QString::fromUtf8(name);
    e.parentId = parent;
    // A position among siblings, not in the whole list: under the boiler room (3) the boiler has 0
    // and the pumps 1 and 2, while the numbering starts again at 0 under building B (9).
    e.idx = idx;
    return e;
}

QList<Equipment> site()
{
    // Parents come before their children, and parentId carries the nesting: pump P1 (5) sits in
    // the boiler room (3), in building A (2), in the plant (1). The ids are used again by the
    // readings, the plan's pins and openDetail.
    QList<Equipment> out{equipment(1, "Usine de Lyon", std::nullopt, 0),
                         equipment(2, "Bâtiment A - Production", 1, 0),
                         equipment(3, "Chaufferie", 2, 0),
                         equipment(4, "Chaudière gaz 450 kW", 3, 0),
                         equipment(5, "Pompe de circulation P1", 3, 1),
                         equipment(6, "Pompe de circulation P2", 3, 2),
                         equipment(7, "Ligne d'assemblage 1", 2, 1),
                         equipment(8, "Compresseur d'air", 2, 2),
                         equipment(9, "Bâtiment B - Stockage", 1, 1),
                         equipment(10, "Quai de chargement", 9, 0),
                         equipment(11, "Porte sectionnelle 3", 10, 0)};
    // Index 4 is the fifth entry, the pump with id 5. Inserting an entry above it would move the
    // details to another equipment. It is a reference into the list, so nothing may be appended
    // while it is in use.
    Equipment &pump = out[4];
    General g;
    g.id = 50;
    g.number = QStringLiteral("P1-2019-044");
    // The badge shot looks for the start of this code in lower case, so a change here must keep
    // the two in step.
    g.codeRfid = QStringLiteral("E2003412AB01");
    g.unit = QStringLiteral("m³/h");
    g.comment = QStringLiteral("Garniture mécanique changée en mars. Surveiller les vibrations.");
    Status running;
    running.id = 3;
    running.libelle = QStringLiteral("En service");
    // Id 3 and its label are the same as the first status that Site puts into the status state;
    // the ids must stay equal for the pump to match it.
    g.currentStatus = running;
    g.initStatus = running;
    pump.general = g;
    Geometry geometry;
    Position p;
    // The pump stands at the very point of the map location in companyLocations().
    p.lat = 45.7578;
    p.lng = 4.832;
    geometry.position = p;
    geometry.iconId = 1;
    pump.geometry = geometry;
    return out;
}

Survey reading(qint64 id, const char *name, qint64 type, Value value)
{
    // The readings belong to equipment 5, the pump openDetail shows. The type is passed through as
    // a number, and an empty Value stands for a reading not yet filled in.
    Survey s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.type = type;
    s.value = std::move(value);
    s.equipmentId = 5;
    return s;
}

struct Site
{
    // Declaration order is part of the design, since members are destroyed from the last to the
    // first. The registry, which owns the blocs, goes before the clock, the repository and the
    // client those blocs were built on, and the store goes before its directory. A new member
    // belongs after whatever it refers to.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    // Nothing answers there: every load takes the offline path at once.
    ApiClient client;
    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_GALLERY")};
    AuthenticationRepository authRepository{client, records, nullptr};
    SystemClock clock;
    Registry registry{Unprovided::Refuse};
    // Plain pointers that own nothing: the objects belong to the registry. They are kept because
    // they have the derived type, whose emitState can be called; asking the registry gives the
    // base type.
    ShownAuthentication *auth = nullptr;
    ShownSurveys *surveys = nullptr;
    ShownLogs *logs = nullptr;
    ShownLocations *locations = nullptr;

    Site()
    {
        // The environment is one object for the whole program, so it is set only when no earlier
        // code has done so.
        if (!Environment::instance().isConfigured())
            Environment::instance().initConfig(
                    {QStringLiteral("http://127.0.0.1:9"),
                     QStringLiteral("http://127.0.0.1:9/.well-known/mercure"),
                     ConfigKind::Test,
                     {},
                     {},
                     {}});
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        // The steps have an order: the home path and the codec's adapters come before the boxes
        // are opened, and the boxes are open before the ScopedBoxStore is made and a box class is
        // asked for its instance.
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &e : storeBoxes())
            store->openBox(e.name, e.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        // Has to come before the get calls below, which need the repositories and boxes to be
        // provided. The set calls after it then file the Shown blocs under the base types that the
        // screens ask for.
        provideRootServices(registry, client);
        // The general tab asks it for the hub's grant of its equipment.
        registry.use<AuthenticationRepository>(authRepository);
        // The tree goes into the store, keyed by id, and no equipment state is emitted, so the
        // registry screen gets its equipment by way of the box. The statuses, menu and rights
        // below are set the other way, as states.
        for (const Equipment &e : site())
            registry.get<EquipmentBox>().put(MapKey(e.id), e);
        auth = &registry.set<AuthenticationBloc>(std::make_unique<ShownAuthentication>(
                authRepository, AuthenticationBox::instance(), clock, 3600 * 1000));
        auto *permissions = &registry.set<PermissionBloc>(std::make_unique<ShownPermission>(
                registry.get<PermissionRepository>(), PermissionBox::instance()));
        surveys = &registry.set<EquipmentSurveyBloc>(std::make_unique<ShownSurveys>(
                registry.get<SurveyRepository>(), registry.get<AssetRepository>(),
                registry.get<FichierRepository>(), registry.get<SurveyBox>()));
        logs = &registry.set<EquipmentLogBloc>(std::make_unique<ShownLogs>(
                registry.get<EquipmentLogRepository>(), registry.get<ProcessRepository>(),
                registry.get<LogBox>(), clock));
        auto *statuses = &registry.set<StatusCubit>(std::make_unique<ShownStatuses>(
                registry.get<StatusRepository>(), registry.get<StatusBox>()));
        // Three statuses for the pickers and the pin filter. Id 3 is used in two more places: it
        // is the pump's status in site(), and the state that registry() ticks in the filter sheet.
        StatusState states;
        states.data = {
                Status{3, QStringLiteral("En service"), QStringLiteral("#2E7D32"), {}, {}, {}},
                Status{4, QStringLiteral("En maintenance"), QStringLiteral("#F9A825"), {}, {}, {}},
                Status{5, QStringLiteral("À l'arrêt"), QStringLiteral("#C62828"), {}, {}, {}}};
        states.status = StatusEnum::success;
        statuses->emitState(states);
        locations = &registry.set<LocationBloc>(std::make_unique<ShownLocations>(
                registry.get<LocationRepository>(), registry.get<ImageRepository>(),
                registry.get<LocationBox>(), registry.get<ImageBox>(),
                registry.get<LocationPinBox>(), QUrl(QStringLiteral("http://127.0.0.1:9"))));
        Authentication a;
        a.idUser = 5;
        // Three levels: entry 10 is the equipment module, 11 to 17 hang under it as its tabs, and
        // 20 to 27 hang under 11 as the parts of the general tab. detail() finds its tabs by these
        // slugs, so a slug changed here must be changed there as well.
        a.menuItems = QList<MenuItem>{
                entry(10, "Équipements", "/mm_equipement", std::nullopt),
                entry(11, "Général", "/mm_equipement/general", 10),
                entry(12, "Journal", "/mm_equipement/journal", 10),
                entry(13, "Relevés", "/mm_equipement/releves", 10),
                entry(14, "Documents", "/mm_equipement/documents", 10),
                entry(16, "Risques", "/mm_equipement/risques", 10),
                entry(17, "Localisation", "/mm_equipement/localisation", 10),
                entry(20, "Photo", "/mm_equipement/general/image", 11),
                entry(21, "Numéro", "/mm_equipement/general/number", 11),
                entry(22, "Code RFID", "/mm_equipement/general/code-rfid", 11),
                entry(23, "Unité", "/mm_equipement/general/units", 11),
                entry(24, "Coordonnées", "/mm_equipement/general/contact-detail", 11),
                entry(25, "Commentaires", "/mm_equipement/general/comment", 11),
                entry(26, "Etat en cours", "/mm_equipement/general/etat-current", 11),
                entry(27, "Etat initial", "/mm_equipement/general/etat-initial", 11)};
        AuthenticationState s;
        s.authentication = a;
        auth->emitState(s);
        Rights all;
        all.canRead = all.canEdit = all.allowMobileAccess = true;
        PermissionState p;
        // Rights are filed under a key made from the menu id, so entry 10 becomes "menu-10". Going
        // through the same list gives full rights to each entry, including any added later. The
        // items are still in a because the state above took a copy.
        for (const MenuItem &m : a.menuItems.value_or(QList<MenuItem>()))
            p.permission.insert(QStringLiteral("menu-%1").arg(m.id), all);
        permissions->emitState(p);
    }

    ~Site()
    {
        // Runs before any member is destroyed. Each of these blocs may still have a load under way
        // that uses the client, the store or the registry, so the destructor waits until they are
        // idle. EquipmentBloc has no pointer of its own here and is fetched from the registry.
        for (StateHolderBase *holder : std::initializer_list<StateHolderBase *>{
                     &registry.get<EquipmentBloc>(), surveys, logs, locations})
            runSync(holder->idle());
    }
};

Site &theSite()
{
    // Built on the first call and then shared by registry() and detail(). States emitted by one
    // shot are still there for the next, which is why each shot emits what it needs before it
    // captures.
    static Site s;
    return s;
}

bool registry(Shot &shot)
{
    Site &s = theSite();
    // Lives on this function's stack while the page refers to it, so the page must be taken down
    // before the function returns.
    StackedNavigator navigator{RouteTable()};
    EquipmentScreenServices services
            = EquipmentScreenServices::from(s.registry, navigator, shot.notify());
    // The plan's picture, as the server would give it.
    services.apiHost = QStringLiteral("http://127.0.0.1:9");
    services.fetch = [](QString) -> QCoro::Task<QByteArray> {
        // The address asked for is ignored and the plan is returned for any request. The prefix is
        // 22 characters long with its comma at index 21, so mid(22) leaves only the base64 text to
        // decode.
        const QString data = planPicture(false);
        co_return QByteArray::fromBase64(data.mid(data.indexOf(u',') + 1).toLatin1());
    };
    // The 10 is the id of the module's menu entry, the same one openDetail passes as menuId.
    auto *view = new EquipmentView(services, qint64(10));
    shot.setPage(view);
    Shot::settle(300);
    bool ok = shot.capture(QStringLiteral("equipment-registry"));
    // A badge read by the reader finds the equipment of its RFID code.
    view->takeBadge(QStringLiteral("e2003412"));
    // The badge text is the first eight characters of the pump's code E2003412AB01, in lower case,
    // so the shot covers a partial match and a difference in case. The wait lets the list follow
    // before the capture.
    Shot::settle(200);
    ok &= shot.capture(QStringLiteral("equipment-registry-badge"));
    // A search that finds nothing.
    view->takeBadge(QStringLiteral("xq-999"));
    Shot::settle(200);
    ok &= shot.capture(QStringLiteral("equipment-registry-nothing"));
    // The map tab: a geographic location (no web view here: the map says so), then a plan.
    view->tabs()->setCurrentIndex(1);
    // Opening the tab may start a load of its own. It is given time to end before the state is
    // emitted, as a late result could replace what is set below.
    Shot::settle(300);
    LocationState locations;
    locations.status = StatusEnum::success;
    locations.data = companyLocations();
    s.locations->emitState(locations);
    Shot::settle(200);
    ok &= shot.capture(QStringLiteral("equipment-registry-map"));
    // The plan with its pins: the boiler, two pumps and a compressor, each in its colour.
    const auto pin
            = [](qint64 equipment, double x, double y, const char *icon, const char *colour) {
                  // Ids are those of site(), so each pin points to an equipment that exists, and
                  // its x and y stay within the 640 by 400 of the plan picture.
                  PlanPin p;
                  p.equipmentId = equipment;
                  p.x = x;
                  p.y = y;
                  p.icon = QString::fromLatin1(icon);
                  p.color = QString::fromLatin1(colour);
                  return p;
              };
    // The key is the plan's location id. The same state object is extended and emitted a second
    // time, so the locations and the success status stay as they were and only the pins are new.
    locations.pinsByLocation.insert(2,
                                    LocationPin{{pin(4, 130, 120, "icon-chantier", "#E65100"),
                                                 pin(5, 420, 140, "icon-chantier", "#1B5E20"),
                                                 pin(6, 470, 170, "icon-chantier", "#1B5E20"),
                                                 pin(8, 230, 300, "icon-chantier", "#0D47A1")},
                                                {}});
    s.locations->emitState(locations);
    // The map view may not exist, so it is tested before use; the pins have been emitted by now,
    // so choosing the plan shows them at once.
    if (view->mapView())
        view->mapView()->chooseLocation(2);
    Shot::settle(500);
    ok &= shot.capture(QStringLiteral("equipment-registry-plan"));
    // Its pin filter; a state ticked without a network: the filter stays as it was, and says so.
    if (view->mapView()) {
        view->mapView()->openFilter();
        Shot::settle(400);
        ok &= shot.capture(QStringLiteral("equipment-plan-filter"));
        // The sheet is searched for from the window down, not from the view, because a sheet need
        // not be a child of the view that opened it.
        if (auto *sheet = view->window()->findChild<FilterSheetContent *>())
            sheet->toggleState(3);
        Shot::settle(600);
        ok &= shot.capture(QStringLiteral("equipment-plan-filter-unsaved"));
        // The sheet is closed and given time to go before the page under it is removed.
        if (BottomSheet *open = BottomSheet::around(view))
            open->close();
        Shot::settle(400);
    }
    shot.setPage(nullptr);
    return ok;
}

EquipmentDetailView *openDetail(Shot &shot, StackedNavigator &navigator, bool builtIn)
{
    Site &s = theSite();
    // The page is made from the same kind of argument map that a route would carry. Equipment 5 is
    // the pump, the only one site() gives general data and a position, and "tabs" chooses between
    // the registry's tabs and those opened from a process form.
    ValueMap arguments{{"equipmentId", qint64(5)},
                       {"tabs", builtIn ? QStringLiteral("builtIn") : QStringLiteral("registry")},
                       {"menuId", qint64(10)}};
    QWidget *page = EquipmentDetailView::fromArguments(
            EquipmentScreenServices::from(s.registry, navigator, shot.notify()), Value(arguments));
    shot.setPage(page);
    Shot::settle(300);
    // fromArguments returns a plain QWidget, and the cast gives null when it made something other
    // than the detail view. Both calls in detail() test for that before they use the page.
    return qobject_cast<EquipmentDetailView *>(page);
}

void showReadings(Site &s)
{
    EquipmentSurveyState state;
    state.status = StatusEnum::success;
    // Four different types, two with a value and two without, so one picture shows filled and
    // empty rows. It has to be called once the readings tab is open and settled, or the tab's own
    // load could replace the state.
    state.data = {reading(1, "Pression de refoulement (bar)", 1, Value(QStringLiteral("3.2"))),
                  reading(2, "Observation", 2, Value(QStringLiteral("Léger bruit au démarrage"))),
                  reading(3, "Compteur horaire", 12, Value()),
                  reading(4, "Relever aussi la température du palier", 15, Value())};
    s.surveys->emitState(state);
    Shot::settle(100);
}

bool detail(Shot &shot)
{
    Site &s = theSite();
    StackedNavigator navigator{RouteTable()};
    EquipmentDetailView *page = openDetail(shot, navigator, false);
    if (!page)
        return false;
    bool ok = shot.capture(QStringLiteral("equipment-detail-general"));
    // The tab is found by its slug, so its place in the row may change. The slug has to be among
    // the menu entries that Site emits; otherwise indexOf gives -1.
    page->showTab(page->tabSlugs().indexOf(QStringLiteral("/mm_equipement/releves")));
    Shot::settle(200);
    showReadings(s);
    ok &= shot.capture(QStringLiteral("equipment-detail-readings"));
    page->showTab(page->tabSlugs().indexOf(QStringLiteral("/mm_equipement/journal")));
    Shot::settle(200);
    EquipmentLogState logs;
    logs.status = StatusEnum::success;
    logs.isLoaded = true;
    // The rows differ by the counter alone: ids 100 to 103, numbers 2040 to 2043 and days 10 to
    // 13, which have two digits and need no leading zero.
    for (int i = 0; i < 4; ++i) {
        Log l;
        l.id = 100 + i;
        l.number = 2040 + i;
        l.nom = QStringLiteral("Maintenance préventive");
        l.date = QStringLiteral("2026-12-%1 09:00:00").arg(10 + i);
        l.color = QStringLiteral("#1E88E5");
        Status st;
        st.libelle = QStringLiteral("En service");
        l.equipmentEtat = st;
        logs.data.append(l);
    }
    s.logs->emitState(logs);
    Shot::settle(100);
    ok &= shot.capture(QStringLiteral("equipment-detail-journal"));
    page->showTab(page->tabSlugs().indexOf(QStringLiteral("/mm_equipement/documents")));
    // No state is emitted for this tab: the picture shows what the load leaves behind when nothing
    // answers.
    Shot::settle(300);
    ok &= shot.capture(QStringLiteral("equipment-detail-documents-offline"));
    // The location tab: the plan with the pump's layer over it, and the site's map.
    page->showTab(page->tabSlugs().indexOf(QStringLiteral("/mm_equipement/localisation")));
    Shot::settle(300);
    LocationState locations;
    locations.status = StatusEnum::success;
    locations.data = companyLocations();
    // Each call builds a new list, and the element is copied out of it before it goes. Adding the
    // layer therefore changes this copy only, and the plan in locations.data stays without one.
    Location placed = companyLocations().at(1);
    placed.layer = planPicture(true);
    Location onMap = companyLocations().at(0);
    locations.equipmentLocations = {placed, onMap};
    // The equipment's own locations have their own list and status, apart from data and status,
    // which describe the company's.
    locations.equipmentStatus = StatusEnum::success;
    s.locations->emitState(locations);
    Shot::settle(300);
    ok &= shot.capture(QStringLiteral("equipment-detail-location"));
    // The server refused the equipment's locations: said so, with a way to try again.
    locations.equipmentLocations = {};
    // Only the equipment's part fails; the company's locations remain loaded, as when one request
    // of the two is refused.
    locations.equipmentStatus = StatusEnum::error;
    s.locations->emitState(locations);
    Shot::settle(200);
    ok &= shot.capture(QStringLiteral("equipment-detail-location-failed"));
    // The first page goes before the second is built on the same navigator.
    shot.setPage(nullptr);

    // From a process form: the same tabs, the readings read-only.
    page = openDetail(shot, navigator, true);
    if (!page)
        return false;
    page->showTab(page->tabSlugs().indexOf(QStringLiteral("/mm_equipement/releves")));
    Shot::settle(200);
    // The same readings as before, so the two pictures differ only in whether they can be edited.
    showReadings(s);
    ok &= shot.capture(QStringLiteral("equipment-detail-readings-read-only"));
    shot.setPage(nullptr);
    return ok;
}

// A map page that outran its deadline without a network: its words and "Réessayer".
bool unreachableMap(Shot &shot)
{
    fakes::FakeInAppWebViewFactory webViews;
    // Time moves only when advance() is called, so the deadline passes at once and the shot does
    // not wait for it. Both fakes are declared before the page, which refers to them.
    ManualTimers timers;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    setLookStyle(*page, &equipmentStyle);
    auto *column = new QVBoxLayout(page);
    auto *map = new GoogleMapView(MapServices{webViews, QString(), &timers}, {}, MapPoint{45, 5},
                                  14, page);
    column->addWidget(map);
    shot.setPage(page);
    timers.advance(kMapLoadDeadlineMs);
    Shot::settle(100);
    // The words are checked first: if the map does not report itself unreachable, no picture is
    // taken and the shot counts as failed.
    const bool ok
            = map->showsUnreachable() && shot.capture(QStringLiteral("equipment-map-unreachable"));
    // The map still refers to the local timers and web views, so it is taken down before they are
    // destroyed.
    shot.setPage(nullptr);
    return ok;
}

// The registrars receive the functions themselves, so theSite() is not built at program start but
// when one of the first two shots runs.
const Registrar a("equipment-1-registry", registry);
const Registrar b("equipment-2-detail", detail);
const Registrar c("equipment-3-map-unreachable", unreachableMap);

} // namespace
} // namespace shots_equipment

} // namespace tarvik::gallery
