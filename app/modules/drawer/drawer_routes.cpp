#include "modules/drawer/drawer_routes.h"

#include "blocs/menu/menu_bloc.h"
#include "components/routes/route_table.h"
#include "components/shared/placeholders.h"
#include "modules/drawer/drawer_scaffold.h"

namespace tarvik {

void registerMenuRoutes(RouteTable &table, const ScreenServices &services)
{
    // The menu's entries open the signed-in frame, its drawer included; each body says that
    // nothing can be shown until the entry's own screen takes its place here.
    QStringList menuRoutes = availableMenuSlugs();
    menuRoutes << QStringLiteral("process") << QStringLiteral("gamme");
    for (const QString &route : std::as_const(menuRoutes)) {
        table.add(route, [services, route](const Value &) -> QWidget * {
            if (!services.registry)
                return screenWithoutRegistry(qUtf8Printable(route));
            if (!services.navigator || !services.notify)
                return screenWithoutWindow(qUtf8Printable(route));
            return new DrawerScaffold(
                    DrawerContext::from(*services.registry, *services.navigator, *services.notify,
                                        services.interfaceLanguage, services.translations),
                    new ScreenComingLater);
        });
    }
    // The routes below take their stand-in's place with their screens:
    // "chat" ChatView, "/document" CategoryView, "/personnel" UserView,
    // "process" ProcessViewWrapper (softwareId, pageId, workflowId),
    // "activity_progress" ActivityInstanceView (softwareId),
    // "activity_planning" ActivityPlanningView (softwareId), "activity" ActivityView,
    // "/mm_equipement" EquipmentView (menuId), "/prestataire" ProviderView,
    // "/entrainer" EntrainerView, "/evaluer-nfc" EvaluerView (NFC), "/evaluer-qcm" EvaluerView
    // (QCM), "gamme" GammeView (name, gammeModeleId, pageId), "/fournisseurs" SupplierView,
    // "/articles" ArticleView (menuId), "/message" MessageCollationView, "/edition"
    // ActivityView (as "activity"), "/indicateur" DataView, "/evaluer_aces" EvaluerView (ACES).
}

std::function<QWidget *(QWidget *body)> drawerFrame(const ScreenServices &services)
{
    return [services](QWidget *body) -> QWidget * {
        return new DrawerScaffold(DrawerContext::from(*services.registry, *services.navigator,
                                                      *services.notify, services.interfaceLanguage),
                                  body);
    };
}

} // namespace tarvik
