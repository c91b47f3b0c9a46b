#include "modules/app/app_view.h"

#include "components/core/window_notify.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "database/store.h"
#include "modules/app/app_content.h"
#include "modules/app/root_providers.h"
#include "modules/app/stacked_navigator.h"
#include "platform/connectivity.h"

#include "theme/theme.h"

#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

AppView::AppView(QWidget &window, ApiClient &api, const ScreenServices &screens,
                 TranslationService &translations, Store &store, const ShellServices &shell)
    : QWidget(&window)
{
    provideRootServices(m_registry, api);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notify = new WindowNotify(window, &translations);
    m_navigator = new StackedNavigator(RouteTable(), this);
    ScreenServices withHolders = screens;
    withHolders.registry = &m_registry;
    withHolders.interfaceLanguage = &translations;
    withHolders.navigator = m_navigator;
    withHolders.notify = m_notify;
    m_navigator->setRoutes(Routes::registerRoutes(withHolders));
    // Holders that change the screen or tell the user (the process form engine) get the
    // window's navigator and notices.
    m_registry.use<Navigator>(*m_navigator);
    m_registry.use<Notify>(*m_notify);
    // The process screen follows the connectivity itself.
    if (shell.connectivity)
        m_registry.use<ConnectivityMonitor>(*shell.connectivity);
    layout->addWidget(m_navigator);
    if (QLayout *windowLayout = window.layout())
        windowLayout->addWidget(this);
    setRootNavigator(m_navigator);
    setRootNotify(m_notify);
    // A write nobody waits for has no one else to tell the user that it was lost.
    connect(&store.writeReports(), &StoreWriteReports::writeFailed, this,
            [this](const QString &box) {
                // None once the view is being taken down.
                if (m_notify)
                    m_notify->showGlobalSnackBar(
                            uiText(u"Enregistrement local impossible : %1").arg(box),
                            NoticeKind::Error);
            });
    if (const std::optional<ShellSignIn> &signIn = shell.signIn) {
        provideSignInServices(m_registry, signIn->authentication, signIn->records, signIn->clock);
        AppContentServices services{
                .registry = m_registry,
                .navigator = *m_navigator,
                .records = signIn->records,
                .store = store,
                .notify = *m_notify,
                .connectivity = partOr<NoConnectivityMonitor>(shell.connectivity),
                .deepLinks = shell.deepLinks,
                .speedProbe = shell.speedProbe,
                .translations = &translations,
                .hubSite = shell.hubSite,
        };
        QPointer<QWidget> shown(&window);
        services.onlineChanged = [shown](bool online) {
            if (shown)
                applyTheme(*shown, online ? theme() : offlineTheme());
        };
        m_content = new AppContent(services, this);
        m_content->start();
    }
}

AppView::~AppView()
{
    if (rootNotify() == m_notify)
        setRootNotify(nullptr);
    // The shell's listeners go before the notices and screens they reach.
    delete m_content;
    delete m_notify;
    m_notify = nullptr;
    // The screens go before the repositories and state holders they use.
    delete m_navigator;
}

} // namespace tarvik
