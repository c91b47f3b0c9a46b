// The activity screens, offline over what the device kept: the activity list with its create
// button and row menus, a search that finds nothing, the create dialog with an empty name, a
// creation refused offline; the equipment of an activity, its add view (a page on a phone, a
// side panel on a wide window) and an import refused offline.

#include "gallery.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_equipment_bloc.h"
#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "config/secure_storage.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/registry.h"
#include "database/store.h"
#include "models/access/permission_rules.h"
#include "modules/activity/activity_equipment_add_view.h"
#include "modules/activity/activity_equipment_import.h"
#include "modules/activity/activity_equipment_view.h"
#include "modules/activity/activity_header_view.h"
#include "modules/activity/activity_view.h"
#include "modules/app/root_providers.h"
#include "modules/app/stacked_navigator.h"
#include "platform/memory_secure_store.h"
#include "repositories/authentication_repository.h"
#include "repositories/permission_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/sign_in_records.h"
#include "storages/store_layout.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace tarvik::gallery {

namespace shots_activity_screens {
namespace {

using namespace tarvik::activity_setup;

// Builds the activity list and the equipment of one activity over a temporary store and captures
// them in states that need no server. Both shots start with a Company: it opens the boxes,
// provides the services and blocs, emits a signed-in user, a menu entry and its rights, and writes
// sample records. The views then take their services from its registry. The Shown types make
// emitState callable, so these states are set directly instead of coming from a login or a load.
// Blocs work asynchronously, so a shot settles them before it captures, and it replaces its page
// while the Company still exists.
struct ShownAuthentication : AuthenticationBloc
{
    using AuthenticationBloc::AuthenticationBloc;
    using AuthenticationBloc::emitState;
};

// No constructor is inherited here: this bloc is built without arguments, so the implicit default
// constructor is enough.
struct ShownMenu : MenuBloc
{
    using MenuBloc::emitState;
};

struct ShownPermission : PermissionBloc
{
    using PermissionBloc::emitState;
    using PermissionBloc::PermissionBloc;
};

// Arabic text for the language code "ar", French for any other, so a shot in English still shows
// French sample names.
QString sample(const Shot &shot, const char *french, const char *arabic)
{
    // The literals hold accented and Arabic letters as several bytes each; fromUtf8 joins them
    // again, where fromLatin1 would make one wrong character of each byte.
    return QString::fromUtf8(shot.look().language == u"ar" ? arabic : french);
}

// Members are built from top to bottom and destroyed in reverse. The registry comes last, so the
// blocs it owns go first, while the clock, the repository, the client and the store are still
// there.
struct Company
{
    // Declared before the store, so the directory is removed after the store has been destroyed.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    // Nothing answers there: every load takes the offline path at once.
    ApiClient client;
    MemorySecureStore secure;
    // Storage is built over secure, the records over storage and the repository over the records,
    // so these lines cannot be reordered.
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_GALLERY")};
    AuthenticationRepository authRepository{client, records, nullptr};
    SystemClock clock;
    Registry registry{Unprovided::Refuse};

    // The steps depend on each other: the store is open before a record is put into a box, and the
    // root services are provided before the permission repository is taken from the registry.
    explicit Company(const Shot &shot)
    {
        // The environment is one object for the whole process, so it is configured once; a later
        // Company finds it ready and leaves it alone.
        if (!Environment::instance().isConfigured())
            Environment::instance().initConfig(
                    {QStringLiteral("http://127.0.0.1:9"),
                     QStringLiteral("http://127.0.0.1:9/.well-known/mercure"),
                     ConfigKind::Test,
                     {},
                     {},
                     {}});
        // Set on this client as well, so it points at the loopback address even when the block
        // above was skipped.
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &e : storeBoxes())
            store->openBox(e.name, e.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        provideRootServices(registry, client);
        // use registers an object that stays a member of this struct, while set hands the registry
        // an object to own. What goes through use has to outlive the registry.
        registry.use<AuthenticationRepository>(authRepository);
        // Registered under the base type, so a lookup of AuthenticationBloc finds it, while the
        // returned reference keeps emitState callable here.
        auto *auth = &registry.set<AuthenticationBloc>(std::make_unique<ShownAuthentication>(
                authRepository, AuthenticationBox::instance(), clock, 3600 * 1000));
        Authentication signedIn;
        signedIn.idUser = 5;
        AuthenticationState a;
        a.authentication = signedIn;
        auth->emitState(a);
        auto *menu = &registry.set<MenuBloc>(std::make_unique<ShownMenu>());
        auto *permissions = &registry.set<PermissionBloc>(std::make_unique<ShownPermission>(
                registry.get<PermissionRepository>(), PermissionBox::instance()));
        // The key menu-8 is also the key of the rights emitted below. The two strings have to stay
        // equal, or the rights would belong to an entry that this menu does not have.
        DrawerItem edition;
        edition.key = QStringLiteral("menu-8");
        edition.route = QStringLiteral("/edition");
        MenuState m;
        m.data = {edition};
        menu->emitState(m);
        Rights all;
        all.canRead = all.canCreate = all.canValidation = all.allowMobileAccess = true;
        permissions->emitState(
                PermissionState{PermissionMap{{"menu-8", all}}, StatusEnum::success});

        // Id, French name, Arabic name, validity. Activity 4 is the one that is not valid, and the
        // one whose equipment is filled in below and opened by activityEquipment.
        const std::tuple<qint64, const char *, const char *, bool> activities[]
                = {{1, "Tournée chaufferie", "جولة غرفة الغلايات", true},
                   {2, "Relevés atelier d'usinage", "قراءات ورشة التشغيل", true},
                   {3, "Contrôle ligne de conditionnement L2", "مراقبة خط التعبئة L2", true},
                   {4, "Inventaire des équipements (brouillon)", "جرد المعدات (مسودة)", false}};
        for (const auto &[id, fr, ar, valid] : activities) {
            Activity a;
            a.id = id;
            a.name = sample(shot, fr, ar);
            a.isValid = valid;
            registry.get<ActivityBox>().put(MapKey(id), a);
        }
        QList<ActivityEquipment> placed;
        const std::tuple<qint64, const char *, const char *> equipment[]
                = {{5, "Presse hydraulique PH-250", "مكبس هيدروليكي PH-250"},
                   {8, "Ensacheuse E-12", "آلة التعبئة E-12"},
                   {11, "Chaudière gaz C1", "غلاية غاز C1"}};
        // Raised before each use, so the placements are 401, 402 and 403. The number identifies
        // the placing, not the equipment: the press has equipment id 5 and placement 401.
        qint64 placement = 400;
        for (const auto &[id, fr, ar] : equipment) {
            ActivityEquipment e;
            e.id = ++placement;
            e.name = sample(shot, fr, ar);
            e.nom = e.name;
            e.activiteId = 4;
            e.equipementId = id;
            e.objectActiviteId = placement;
            placed << e;
        }
        // One entry holds the whole list under the activity's id, unlike the activity and
        // equipment boxes, which get one entry per record.
        registry.get<ActivityEquipmentBox>().put(qint64(4), placed);
        // The last value is the parent id: 1 is the root, 2 and 4 hang under it, 5 and 6 under 2,
        // and 11 under 4. Equipment 6 is not among the placed ones (5, 8, 11), which leaves it
        // free for the import.
        const std::tuple<qint64, const char *, const char *, std::optional<qint64>> site[]
                = {{1, "Usine de Saint-Priest", "مصنع سان بريست", std::nullopt},
                   {2, "Atelier d'usinage", "ورشة التشغيل", 1},
                   {5, "Presse hydraulique PH-250", "مكبس هيدروليكي PH-250", 2},
                   {6, "Tour CN T-400", "مخرطة رقمية T-400", 2},
                   {4, "Chaufferie", "غرفة الغلايات", 1},
                   {11, "Chaudière gaz C1", "غلاية غاز C1", 4}};
        for (const auto &[id, fr, ar, parent] : site) {
            Equipment e;
            e.id = id;
            e.name = sample(shot, fr, ar);
            e.parentId = parent;
            e.idx = id;
            e.expanded = true;
            registry.get<EquipmentBox>().put(MapKey(id), e);
        }
    }

    // The holders outlive their handlers.
    ~Company()
    {
        // A destructor's body runs before the members are destroyed, so work still under way in
        // these blocs can finish while the client, the store and the registry exist.
        for (StateHolderBase *holder : std::initializer_list<StateHolderBase *>{
                     &registry.get<ActivityBloc>(), &registry.get<ActivityEquipmentBloc>(),
                     &registry.get<EquipmentBloc>()})
            runSync(holder->idle());
    }

    // Repeats the round because the event loop turned by Shot::settle can give new work to a bloc
    // already found idle. Three rounds are a fixed bound, not a test that nothing is left.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            runSync(registry.get<ActivityBloc>().idle());
            runSync(registry.get<ActivityEquipmentBloc>().idle());
            runSync(registry.get<EquipmentBloc>().idle());
            Shot::settle(100);
        }
    }
};

// Each step starts from what the one before left on screen, so their order counts. The results are
// gathered with &=, which does not short-circuit: after a failed capture the later ones are still
// taken.
bool activityList(Shot &shot)
{
    Company c(shot);
    auto *navigator = new StackedNavigator(RouteTable());
    shot.setPage(navigator);
    auto *view
            = new ActivityView(ActivityViewServices::from(c.registry, *navigator, shot.notify()));
    navigator->pushScreen(QStringLiteral("activity"), view);
    c.settle();
    bool ok = shot.capture(QStringLiteral("activity-list"));
    // The text is set for the picture and the search is called directly. None of the four sample
    // names contains zzz.
    view->header()->field()->setText(QStringLiteral("zzz"));
    view->search(QStringLiteral("zzz"));
    Shot::settle(100);
    ok &= shot.capture(QStringLiteral("activity-list-nothing-found"));
    // Both the field and the search are reset, so that the dialog opens over the full list again.
    view->header()->field()->clear();
    view->search(QString());
    view->openCreateDialog();
    if (AddActivityDialog *dialog = view->dialog()) {
        // Three spaces rather than no text at all. The same dialog is filled in again below, which
        // counts on a blank name leaving it open.
        dialog->field()->setText(QStringLiteral("   "));
        dialog->validate();
        Shot::settle(100);
        ok &= shot.capture(QStringLiteral("activity-create-empty-name"));
        dialog->field()->setText(sample(shot, "Ronde de nuit", "جولة ليلية"));
        // Offline: the creation is refused and says so.
        dialog->validate();
    }
    // Runs the blocs as well as the window, since the attempt has to fail before there is a
    // refusal to show.
    c.settle();
    ok &= shot.capture(QStringLiteral("activity-create-offline"));
    // The screens go before the holders they follow.
    shot.setPage(new QWidget);
    return ok;
}

// Chooses the elements on the importer itself rather than by clicks in the add view, then opens
// that view and leaves it, which sets off the import.
bool activityEquipment(Shot &shot)
{
    Company c(shot);
    auto *navigator = new StackedNavigator(RouteTable());
    shot.setPage(navigator);
    // The 4 has to match the key under which Company stored the placements; this scene holds no
    // list for another activity.
    auto *view = new ActivityEquipmentView(
            ActivityEquipmentServices::from(c.registry, *navigator, shot.notify()),
            ActivityEquipmentArguments{4, sample(shot, "Inventaire", "جرد"), false});
    navigator->pushScreen(QStringLiteral("activity_equipment"), view);
    c.settle();
    bool ok = shot.capture(QStringLiteral("activity-equipment"));
    // One existing equipment, 6, and the key that stands for a new element, both as strings. The
    // selection is in place before the add view opens, so the view can be captured with it.
    view->importer().setSelection({QStringLiteral("6"), QString::fromLatin1(kNewElementKey)});
    // Started without waiting: the view it opens is closed further down, and waiting here for the
    // end could block before that point is reached.
    startDetached(view->openAddView(), "gallery add view");
    c.settle();
    Shot::settle(500);
    ok &= shot.capture(QStringLiteral("activity-equipment-add"));
    // Leaving the add view imports the choice; offline, the element cannot be made.
    if (auto *page = qobject_cast<ActivityEquipmentAddView *>(navigator->currentScreen()))
        page->validate();
    else if (auto *panel = shot.window().findChild<ActivityEquipmentAddView *>())
        panel->closeWith(Value());
    // The import goes on from here, so the blocs are run to idle again before its outcome is
    // captured.
    c.settle();
    Shot::settle(500);
    ok &= shot.capture(QStringLiteral("activity-equipment-import-offline"));
    shot.setPage(new QWidget);
    return ok;
}

// Objects at namespace scope: their constructors run at program start and hand over each function
// with its shot name, so no other line here calls the functions.
const Registrar a("activity-screens-list", activityList);
const Registrar b("activity-screens-equipment", activityEquipment);

} // namespace
} // namespace shots_activity_screens

} // namespace tarvik::gallery
