#include "modules/app/routes.h"

#include "blocs/menu/menu_bloc.h"
#include "blocs/shell/logout.h"
#include "components/shared/placeholders.h"
#include "config/maintenance_hook.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "modules/access_denied/access_denied.h"
#include "modules/app/media_wiring.h"
#include "modules/chat/chat_button_view.h"
#include "modules/drawer/drawer_scaffold.h"
#include "modules/drawer/logout_warning.h"
#include "modules/equipment/equipment_detail_view.h"
#include "modules/equipment/equipment_view.h"
#include "modules/error/screen_not_available.h"
#include "modules/gamme/gamme_view.h"
#include "modules/login/login_view.h"
#include "modules/maintenance/maintenance_page.h"
#include "modules/process/process_model_view.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_list/process_list_view.h"
#include "modules/saml/saml_view.h"
#include "modules/splash/splash_view.h"
#include "modules/sync/process_syncing_view.h"
#include "modules/two_fa/auth_login_view.h"
#include "modules/two_fa/two_fa_phone_view.h"
#include "modules/two_fa/two_fa_view.h"
#include "platform/pdf_support.h"
#include "platform/platform_registry.h"
#include "services/offline/offline_replay.h"
#include "storages/sign_in_records.h"

#include <QWidget>

#include <memory>

namespace tarvik {

namespace {

QWidget *withoutRegistry(const char *route)
{
    qCWarning(lcUi) << "No state holders for the screen of" << route << "- the splash shows";
    return new SplashView;
}

QWidget *withoutWindow(const char *route)
{
    qCWarning(lcUi) << "No navigator or notices for the screen of" << route << "- the splash shows";
    return new SplashView;
}

} // namespace

void RouteTable::add(const QString &name, ScreenBuilder builder)
{
    if (!contains(name))
        m_routes.emplace_back(name, std::move(builder));
}

bool RouteTable::contains(const QString &name) const
{
    for (const auto &route : m_routes) {
        if (route.first == name)
            return true;
    }
    return false;
}

QStringList RouteTable::names() const
{
    QStringList out;
    for (const auto &route : m_routes)
        out.append(route.first);
    return out;
}

QWidget *RouteTable::build(const QString &name, const Value &arguments) const
{
    for (const auto &route : m_routes) {
        if (route.first == name)
            return route.second(arguments);
    }
    return m_fallback ? m_fallback(arguments) : nullptr;
}

RouteTable Routes::registerRoutes(const ScreenServices &services)
{
    RouteTable table;
    // Known once every route is in: the process screen offers the chat only when it can open.
    auto chatRoute = std::make_shared<bool>(false);
    // The start, while the first sign-in status is on its way.
    table.add(QStringLiteral("/"), [](const Value &) -> QWidget * { return new SplashView; });
    // Opened by the maintenance hook, replacing every screen.
    table.add(QString(Maintenance::kRoute), [services](const Value &) -> QWidget * {
        return new MaintenancePage(services.webViews, services.apiHost, services.translations);
    });
    // Opened when the signed-in user's menu is empty.
    table.add(QStringLiteral("/accessDenied"), [services](const Value &) -> QWidget * {
        std::function<void()> signOut = services.signOut;
        // The sign-in side signs the user out itself.
        if (!signOut && services.registry && services.registry->peek<SignInRecords>()) {
            Registry *registry = services.registry;
            signOut = [registry] {
                onLogout(*registry);
            };
            // Work the user leaves unsent is told of first, as at the drawer's logout.
            if (Notify *notify = services.notify)
                signOut = [registry, notify, leave = std::move(signOut)] {
                    logoutAfterWarning(*notify, registry->get<offline::OfflineReplay>(), leave);
                };
        }
        if (!services.navigator)
            return withoutWindow("/accessDenied");
        return new AccessDenied(*services.navigator, std::move(signOut));
    });
    // Where the shell sends every signed-out session.
    table.add(QStringLiteral("login"), [services](const Value &) -> QWidget * {
        if (!services.registry || !services.registry->peek<SignInRecords>()) {
            qCWarning(lcUi) << "No sign-in side: the sign-in screen cannot be made";
            return new SplashView;
        }
        if (!services.notify)
            return withoutWindow("login");
        return new LoginView(LoginViewServices::from(*services.registry, *services.notify));
    });
    table.add(QStringLiteral("/saml"), [services](const Value &arguments) -> QWidget * {
        return new SamlView(services.webViews, services.apiHost,
                            SamlView::Arguments::from(arguments));
    });
    // The second factor: the code, and the phone number SMS codes need.
    table.add(QStringLiteral("/twoFa"), [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return withoutRegistry("/twoFa");
        if (!services.navigator || !services.notify)
            return withoutWindow("/twoFa");
        return new TwoFaView(
                TwoFaServices::from(*services.registry, *services.navigator, *services.notify),
                TwoFaArguments::fromValue(arguments));
    });
    table.add(QStringLiteral("/twoFaPhone"), [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return withoutRegistry("/twoFaPhone");
        if (!services.navigator || !services.notify)
            return withoutWindow("/twoFaPhone");
        return new TwoFaPhoneView(
                TwoFaServices::from(*services.registry, *services.navigator, *services.notify),
                TwoFaArguments::fromValue(arguments));
    });
    // A user who must create an authenticator code on a computer first.
    table.add(QStringLiteral("/authLogin"), [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return withoutRegistry("/authLogin");
        if (!services.navigator || !services.notify)
            return withoutWindow("/authLogin");
        return new AuthLoginView(
                TwoFaServices::from(*services.registry, *services.navigator, *services.notify),
                AuthLoginView::isLoginOf(arguments));
    });
    // An open process: {"processId": id} and, optionally, "pageId", "companyId", "parentId",
    // "validateStep" and "fromPage".
    table.add(QString::fromLatin1(ProcessModelView::kRoute),
              [services, chatRoute](const Value &arguments) -> QWidget * {
                  if (!services.registry)
                      return withoutRegistry(ProcessModelView::kRoute);
                  if (!services.navigator || !services.notify)
                      return withoutWindow(ProcessModelView::kRoute);
                  const std::optional<ProcessScreenArguments> opened
                          = ProcessScreenArguments::from(arguments);
                  if (!opened) {
                      qCWarning(lcUi) << "No process id for the process screen - the splash shows";
                      return new SplashView;
                  }
                  ProcessScreenServices screen
                          = ProcessScreenServices::from(*services.registry, *services.navigator,
                                                        *services.notify, services.translations);
                  screen.chatAvailable = *chatRoute;
                  wireFormMedia(screen.form, *services.registry, services.platform,
                                *services.navigator, *services.notify, services.apiHost);
                  return new ProcessModelView(std::move(screen), *opened);
              });
    // A board page's processes, inside the signed-in frame.
    const ScreenBuilder processList = [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return withoutRegistry("process");
        if (!services.navigator || !services.notify)
            return withoutWindow("process");
        ProcessViewServices list
                = ProcessViewServices::from(*services.registry, *services.navigator,
                                            *services.notify, services.interfaceLanguage);
        auto shown = std::make_shared<QPointer<QWidget>>();
        list.openPdf = processPdfOpener(
                *services.navigator,
                services.platform ? services.platform->get<PdfSupport>() : nullptr, shown);
        auto *view = new ProcessView(std::move(list), ProcessListArguments::from(arguments));
        *shown = view;
        return new DrawerScaffold(DrawerContext::from(*services.registry, *services.navigator,
                                                      *services.notify, services.interfaceLanguage),
                                  view);
    };
    // The routine type editor of a page's routine model: {"name", "gammeModeleId", "pageId"}.
    const ScreenBuilder gammeEditor = [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return withoutRegistry("gamme");
        if (!services.navigator || !services.notify)
            return withoutWindow("gamme");
        return new DrawerScaffold(
                DrawerContext::from(*services.registry, *services.navigator, *services.notify,
                                    services.interfaceLanguage),
                new GammeView(GammeViewServices::from(*services.registry, *services.notify),
                              GammeViewArguments::from(arguments)));
    };
    // Shown over the current screen while the work kept on the device is replayed, and opened
    // from the drawer to see that work.
    table.add(QStringLiteral("/processSyncing"), [services](const Value &) -> QWidget * {
        if (!services.registry)
            return withoutRegistry("/processSyncing");
        if (!services.navigator || !services.notify)
            return withoutWindow("/processSyncing");
        return new ProcessSyncingView(ProcessSyncingServices::from(
                *services.registry, *services.navigator, *services.notify));
    });
    // The equipment registry, inside the signed-in frame.
    const ScreenBuilder equipment = [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return withoutRegistry("/mm_equipement");
        if (!services.navigator || !services.notify)
            return withoutWindow("/mm_equipement");
        return new DrawerScaffold(
                DrawerContext::from(*services.registry, *services.navigator, *services.notify,
                                    services.interfaceLanguage),
                new EquipmentView(EquipmentScreenServices::from(
                                          *services.registry, *services.navigator, *services.notify,
                                          services.platform, services.webViews,
                                          equipmentApiHost(services.apiHost)),
                                  EquipmentView::menuIdOf(arguments)));
    };
    // The menu's entries open the signed-in frame, its drawer included; each body says that
    // nothing can be shown until the entry's own screen takes its place here.
    QStringList menuRoutes = availableMenuSlugs();
    menuRoutes << QStringLiteral("process") << QStringLiteral("gamme");
    for (const QString &route : std::as_const(menuRoutes)) {
        if (route == QLatin1String("process")) {
            table.add(route, processList);
            continue;
        }
        if (route == QLatin1String("gamme")) {
            table.add(route, gammeEditor);
            continue;
        }
        if (route == QLatin1String("/mm_equipement")) {
            table.add(route, equipment);
            continue;
        }
        table.add(route, [services, route](const Value &) -> QWidget * {
            if (!services.registry)
                return withoutRegistry(qUtf8Printable(route));
            if (!services.navigator || !services.notify)
                return withoutWindow(qUtf8Printable(route));
            return new DrawerScaffold(
                    DrawerContext::from(*services.registry, *services.navigator, *services.notify,
                                        services.interfaceLanguage, services.translations),
                    new DataNotAvailable);
        });
    }
    // The detail of one equipment, opened from the registry or from a process form.
    table.add(QString::fromLatin1(kEquipmentDetailRoute),
              [services](const Value &arguments) -> QWidget * {
                  if (!services.registry)
                      return withoutRegistry(kEquipmentDetailRoute);
                  if (!services.navigator || !services.notify)
                      return withoutWindow(kEquipmentDetailRoute);
                  return EquipmentDetailView::fromArguments(
                          EquipmentScreenServices::from(*services.registry, *services.navigator,
                                                        *services.notify, services.platform,
                                                        services.webViews,
                                                        equipmentApiHost(services.apiHost)),
                          arguments);
              });
    // The routes below join the table with their screens, in this order:
    // "chat" ChatView, "/document" CategoryView, "/personnel" UserView,
    // "process" ProcessViewWrapper (softwareId, pageId, workflowId),
    // "activity_progress" ActivityInstanceView (softwareId),
    // "activity_planning" ActivityPlanningView (softwareId), "activity" ActivityView,
    // "/mm_equipement" EquipmentView (menuId), "/prestataire" ProviderView,
    // "/entrainer" EntrainerView, "/evaluer-nfc" EvaluerView (NFC), "/evaluer-qcm" EvaluerView
    // (QCM), "gamme" GammeView (name, gammeModeleId, pageId), "/fournisseurs" SupplierView,
    // "/articles" ArticleView (menuId), "/message" MessageCollationView, "/edition"
    // ActivityView (as "activity"), "/indicateur" DataView, "/evaluer_aces" EvaluerView (ACES).
    // A route whose screen this version does not have yet says so and leads back: to the
    // screen below, else to the first menu entry, else to sign-in.
    table.setFallback([services](const Value &) -> QWidget * {
        if (!services.navigator)
            return withoutWindow("an unknown route");
        Registry *registry = services.registry;
        return new ScreenNotAvailable(*services.navigator, [registry](Navigator &navigator) {
            const MenuBloc *menu = registry ? registry->peek<MenuBloc>() : nullptr;
            const std::optional<DrawerItem> first = menu ? readFirstMenuItem(*menu) : std::nullopt;
            if (first)
                navigator.pushAndRemoveAll(first->route.value_or(QStringLiteral("/")),
                                           Value(first->arguments));
            else
                navigator.pushAndRemoveAll(QStringLiteral("login"));
        });
    });
    *chatRoute = table.contains(QString::fromLatin1(ChatButtonView::kRoute));
    return table;
}

} // namespace tarvik
