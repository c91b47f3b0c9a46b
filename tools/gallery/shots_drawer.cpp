// The signed-in frame and its navigation drawer: the drawer open over a screen with a menu, an
// account to switch to and the personal entries of an owner; then a personal panel and the
// language dialog over it; then the entry of the work still on the device and the warning a
// logout gives of it.

#include "config/api_client.h"
#include "gallery.h"
#include "shown_work.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/language/language_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "components/shared/placeholders.h"
#include "config/secure_storage.h"
#include "core/clock.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "modules/app/stacked_navigator.h"
#include "modules/drawer/drawer_panels.h"
#include "modules/drawer/drawer_scaffold.h"
#include "platform/memory_secure_store.h"
#include "repositories/authentication_repository.h"
#include "repositories/language_repository.h"
#include "repositories/permission_repository.h"
#include "services/offline/offline_replay.h"
#include "storages/access_boxes.h"
#include "storages/messaging_boxes.h"
#include "storages/sign_in_records.h"

#include <QPushButton>

namespace tarvik::gallery {

namespace shots_drawer {
namespace {

// Shows the signed-in frame with its drawer, and what opens over it, without any login. Each of
// the three shots builds a SignedIn, which registers the blocs and puts the account, the rights,
// the languages and the menu straight into them. showFrame then builds the scaffold from that
// registry and makes it the page. The frame works on the session's blocs, so each shot clears the
// page before the session goes out of scope.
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
// Opens emitState for the languages too, so the list can be given without asking a server for it.
struct ShownLanguage : LanguageBloc
{
    using LanguageBloc::emitState;
    using LanguageBloc::LanguageBloc;
};

// A signed-in owner with a menu of three entries and one account to switch to.
struct SignedIn
{
    // From here each member builds on those above it: storage on secure, records on storage, the
    // repository on client and records, login on all of these. The registry follows them, so the
    // blocs it owns are destroyed before the repositories they were given.
    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_GALLERY")};
    // No server: the shots only set the state.
    ApiClient client;
    AuthenticationRepository repository{client, records, nullptr};
    SystemClock clock;
    PermissionRepository permissionRepository{client};
    LanguageRepository languageRepository{client};
    EmailSuggestionBloc suggestions{EmailSuggestionBox::instance()};
    LoginBloc login{repository, records, suggestions};
    Registry registry;
    // The shots open no other screen.
    StackedNavigator navigator{RouteTable()};

    SignedIn()
    {
        // Login stays a member of this struct and is registered by reference; the three blocs
        // below are handed over to the registry.
        registry.use<LoginBloc>(login);
        // The status stream stays quiet for the shots' lifetime.
        auto &auth = registry.set<AuthenticationBloc>(std::make_unique<ShownAuthentication>(
                repository, AuthenticationBox::instance(), clock, 3600 * 1000));
        auto &permissions = registry.set<PermissionBloc>(
                std::make_unique<ShownPermission>(permissionRepository, PermissionBox::instance()));
        auto &languages = registry.set<LanguageBloc>(
                std::make_unique<ShownLanguage>(languageRepository, repository));
        Authentication a;
        a.fullName = QStringLiteral("Jeanne Marchetti");
        a.companyName = QStringLiteral("Forgerand Industrie");
        // An account to switch to is a plain map: an id, and a nested client map that holds the
        // name. The id is written as qint64 so that the value is a 64-bit one rather than an int.
        a.switchableUsers = {ValueMap{
                {"id", qint64(8)}, {"client", Value(ValueMap{{"name", "Forgerand Maintenance"}})}}};
        auth.emitState(AuthenticationState{AuthenticationStatus::authenticated, a});
        // These rights are stored under the owner key, not under the key of a menu entry. The
        // flags not named here keep their defaults.
        Rights all;
        all.canRead = true;
        all.allowMobileAccess = true;
        permissions.emitState(
                PermissionState{PermissionMap{{kOwnerPermissionKey, all}}, StatusEnum::success});
        Language offered;
        // Several codes, so that the language dialog has a choice to show. Which one is current
        // comes from the shot's translations, not from this state.
        offered.languageCodes = {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("ar"),
                                 QStringLiteral("de")};
        languages.emitState(LanguageState{StatusEnum::success, offered});
        // The fields are filled by position, so a member added in the middle of DrawerItem would
        // shift the rest. The third entry differs from the others: its key starts with page- and
        // its route has no leading slash.
        const QList<DrawerItem> menu{
                {"menu-3",
                 "Documents",
                 QStringLiteral("icon-document"),
                 QStringLiteral("/document"),
                 0,
                 ValueMap{},
                 {}},
                {"menu-5",
                 "Equipements",
                 QStringLiteral("icon-equipement"),
                 QStringLiteral("/mm_equipement"),
                 1,
                 ValueMap{},
                 {}},
                {"page-7",
                 "Permis de feu",
                 QStringLiteral("icon-permis-feu"),
                 QStringLiteral("process"),
                 2,
                 ValueMap{},
                 {}},
        };
        // These two blocs are not set above, so the registry supplies them itself, and they are
        // fed through events rather than emitState. The menu goes in first; menu-5 then picks its
        // second entry, so the key has to be one from the list.
        registry.get<MenuBloc>().add(MenuAddEvent{menu});
        registry.get<DrawerBloc>().add(DrawerChangeEvent{QStringLiteral("menu-5")});
    }
};

// The session must outlive the page built here. The caller does not delete the returned frame and
// must not use it once the page is cleared.
DrawerScaffold *showFrame(Shot &shot, SignedIn &session)
{
    auto *frame
            = new DrawerScaffold(DrawerContext::from(session.registry, session.navigator,
                                                     shot.notify(), nullptr, &shot.translations()),
                                 new DataNotAvailable);
    shot.setPage(frame);
    return frame;
}

// One frame is captured three times, first closed, then open, then still open in a lower window,
// so the resize has to come last.
bool drawerOpen(Shot &shot)
{
    bool ok = true;
    SignedIn session;
    DrawerScaffold *frame = showFrame(shot, session);
    ok &= shot.capture(QStringLiteral("frame"));
    frame->openDrawer();
    ok &= shot.capture(QStringLiteral("drawer"));
    // A window 720 px high: the language row and log-out stay on screen, the rows scroll.
    shot.window().resize(shot.look().width, 720);
    ok &= shot.capture(QStringLiteral("drawer-720"));
    // The page goes before the holders it shows.
    shot.setPage(nullptr);
    return ok;
}

bool drawerPanels(Shot &shot)
{
    bool ok = true;
    SignedIn session;
    DrawerScaffold *frame = showFrame(shot, session);
    frame->openDrawer();
    // The panel calls this function to build its content and passes it a way to close the panel,
    // which the view takes over. The session is captured by reference, which holds because the
    // page goes before the session does.
    auto *panel = new LeftPanel(*frame, [&session](std::function<void()> close) -> QWidget * {
        return new ItemView(session.registry.get<AuthenticationBloc>(), new DataNotAvailable,
                            std::move(close));
    });
    // Gives the panel time to come to rest before it is captured.
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("panel"));
    panel->close();
    // The callback is empty because the shot shows the choice and picks nothing. The panel was
    // closed just before, so the two are captured one at a time.
    auto *dialog = new LanguageDialog(*frame, session.registry.get<LanguageBloc>(),
                                      shot.translations().language(), [](const QString &) {});
    ok &= shot.capture(QStringLiteral("language"));
    dialog->close();
    shot.setPage(nullptr);
    return ok;
}

bool drawerPending(Shot &shot)
{
    bool ok = true;
    // Declared before the session and therefore destroyed after it: the registry holds a reference
    // to this object's replay. The work is run first, so that the drawer opens on what is left of
    // it.
    ShownWork work;
    work.run();
    SignedIn session;
    // Registered before showFrame, because the frame's context is drawn from the registry when the
    // frame is built.
    session.registry.use<offline::OfflineReplay>(work.replay());
    DrawerScaffold *frame = showFrame(shot, session);
    frame->openDrawer();
    ok &= shot.capture(QStringLiteral("drawer-pending"));
    // Found by its object name, which has to match the one the drawer sets; without a match the
    // click and the capture of the warning are skipped.
    if (auto *logout = shot.window().findChild<QPushButton *>(QStringLiteral("drawerLogout"))) {
        logout->click();
        ok &= shot.capture(QStringLiteral("logout-warning"));
    }
    shot.setPage(nullptr);
    return ok;
}

// The digits in the names keep the shots in this order when they are sorted by name.
const Registrar a("drawer-1-open", drawerOpen);
const Registrar b("drawer-2-panels", drawerPanels);
const Registrar c("drawer-3-pending", drawerPending);

} // namespace
} // namespace shots_drawer

} // namespace tarvik::gallery
