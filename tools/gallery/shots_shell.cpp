// The shell: splash and maintenance screens through the navigator, with notices and dialogs.

#include "gallery.h"

#include "core/notify.h"
#include "core/translation_service.h"
#include "modules/app/stacked_navigator.h"

namespace tarvik::gallery {

// Drives the splash and maintenance screens through a real navigator and captures them alone and
// with notices or dialogs on top. routedPage builds the navigator and makes it the shot's page;
// showRoute adds the jump to one screen. The other start screens use routedPage too, which is why
// it sits outside the unnamed namespace.
StackedNavigator *routedPage(Shot &shot, ScreenServices services)
{
    // The navigator begins with an empty table because the routes need services that already point
    // to it. The services are a copy, so filling them in leaves the caller's set unchanged.
    auto *navigator = new StackedNavigator(RouteTable());
    services.navigator = navigator;
    services.notify = &shot.notify();
    navigator->setRoutes(Routes::registerRoutes(services));
    shot.setPage(navigator);
    return navigator;
}

namespace shots_shell {
namespace {

constexpr int kLong = 60000;

StackedNavigator *showRoute(Shot &shot, const ScreenServices &services, const QString &route)
{
    StackedNavigator *navigator = routedPage(shot, services);
    navigator->pushAndRemoveAll(route);
    return navigator;
}

bool splashAndNotices(Shot &shot)
{
    bool ok = true;
    StackedNavigator *navigator = showRoute(shot, shot.services(), QStringLiteral("/"));
    ok &= shot.capture(QStringLiteral("splash"));
    shot.notify().showSnackBar(uiText(u"Supprimer") + QStringLiteral(" : ") + uiText(u"Annuler"),
                               NoticeKind::Error, kLong);
    ok &= shot.capture(QStringLiteral("snackbar"));
    shot.notify().showMessageDialog(QString(), uiText(u"Enregistrer"));
    ok &= shot.capture(QStringLiteral("message"));
    // The overlay notice stays across a change of screen.
    shot.notify().showGlobalSnackBar(uiText(u"Déconnexion"), NoticeKind::Info, kLong);
    // The same navigator changes screen, replacing its whole stack, while the notice shown just
    // before is still up.
    navigator->pushAndRemoveAll(QStringLiteral("maintenance"));
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("maintenance-overlay"));
    return ok;
}

bool maintenance(Shot &shot)
{
    bool ok = true;
    showRoute(shot, shot.services(), QStringLiteral("maintenance"));
    ok &= shot.capture(QStringLiteral("maintenance"));
    shot.notify().showConfirmDialog(uiText(u"Supprimer"),
                                    uiText(u"Supprimer") + QStringLiteral(" ?"), [] {});
    ok &= shot.capture(QStringLiteral("confirm"));
    return ok;
}

bool maintenanceWithoutWebEngine(Shot &shot)
{
    // A system without a web engine: the page says so instead of loading forever.
    ScreenServices noEngine = shot.services();
    // Only this local copy loses its web views; the shot's own services keep theirs for the shots
    // that follow.
    noEngine.webViews = nullptr;
    showRoute(shot, noEngine, QStringLiteral("maintenance"));
    return shot.capture(QStringLiteral("maintenance-no-engine"));
}

const Registrar a("shell-1-splash", splashAndNotices);
const Registrar b("shell-2-maintenance", maintenance);
const Registrar c("shell-3-maintenance-no-engine", maintenanceWithoutWebEngine);

} // namespace
} // namespace shots_shell

} // namespace tarvik::gallery
