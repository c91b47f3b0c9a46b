#include "modules/app/feature_routes.h"

#include "blocs/shell/logout.h"
#include "components/routes/route_table.h"
#include "components/routes/screen_parts.h"
#include "components/routes/screen_routes.h"
#include "components/shared/splash_view.h"
#include "core/registry.h"
#include "modules/access_denied/access_denied_routes.h"
#include "modules/activity/activity_instance_routes.h"
#include "modules/activity/activity_routes.h"
#include "modules/activity_capture/activity_capture_parts.h"
#include "modules/app/media_wiring.h"
#include "modules/authorization/authorization_parts.h"
#include "modules/chat/chat_parts.h"
#include "modules/drawer/drawer_routes.h"
#include "modules/drawer/logout_warning.h"
#include "modules/equipment/equipment_routes.h"
#include "modules/error/error_routes.h"
#include "modules/gamme/gamme_routes.h"
#include "modules/login/login_routes.h"
#include "modules/maintenance/maintenance_routes.h"
#include "modules/process/process_routes.h"
#include "modules/process_list/process_list_routes.h"
#include "modules/saml/saml_routes.h"
#include "modules/sync/sync_routes.h"
#include "modules/two_fa/two_fa_routes.h"
#include "services/offline/offline_replay.h"
#include "storages/sign_in_records.h"

#include <QWidget>

#include <memory>

namespace tarvik {

namespace {

// The sign-in side signs the user out itself; work the user leaves unsent is told of first, as
// at the drawer's logout.
SessionSignOut sessionSignOutOf(const ScreenServices &services)
{
    return [services]() -> std::function<void()> {
        if (!services.registry || !services.registry->peek<SignInRecords>())
            return {};
        Registry *registry = services.registry;
        std::function<void()> signOut = [registry] {
            onLogout(*registry);
        };
        if (Notify *notify = services.notify)
            signOut = [registry, notify, leave = std::move(signOut)] {
                logoutAfterWarning(*notify, registry->get<offline::OfflineReplay>(), leave);
            };
        return signOut;
    };
}

} // namespace

void registerFeatureRoutes(RouteTable &table, const ScreenServices &given)
{
    ScreenServices services = given;
    services.signedInFrame = drawerFrame(given);
    // Known once every route is in: the process screen offers the chat only when it can open.
    auto chatRoute = std::make_shared<bool>(false);
    // The start, while the first sign-in status is on its way.
    table.add(QStringLiteral("/"), [](const Value &) -> QWidget * { return new SplashView; });
    registerMaintenanceRoutes(table, services);
    registerAccessDeniedRoutes(table, services, sessionSignOutOf(services));
    registerLoginRoutes(table, services);
    registerSamlRoutes(table, services);
    registerTwoFaRoutes(table, services);
    ProcessRouteWiring process;
    process.wireMedia = [](ProcessFormServices &form, const ScreenServices &screens) {
        wireFormMedia(form, *screens.registry, screens.platform, *screens.navigator,
                      *screens.notify, screens.apiHost);
    };
    process.chatRoute = chatRoute;
    registerProcessRoutes(table, services, std::move(process));
    registerSyncRoutes(table, services);
    // The menu's stand-ins, then the features' own screens in their place.
    registerMenuRoutes(table, services);
    registerProcessListRoutes(table, services);
    registerGammeRoutes(table, services);
    registerEquipmentRoutes(table, services);
    // The equipment screen of an activity opens the readings screen of one of its equipment.
    const ActivityReadingsBuilder readings = activityReadingsBuilder(services);
    registerActivityRoutes(
            table, services,
            [readings](const activity_setup::ActivityReadingsRequest &r) -> QWidget * {
                return readings ? readings(r.equipment, r.activityValid, r.panel, r.close)
                                : nullptr;
            });
    registerActivityRunRoutes(table, services);
    registerErrorRoutes(table, services);
    *chatRoute = table.contains(QString::fromLatin1(kChatRoute));
}

void registerFeatureParts(ScreenParts &parts)
{
    registerChatParts(parts);
    registerAuthorizationParts(parts);
    registerActivityCaptureParts(parts);
}

} // namespace tarvik
