#include "modules/app/app_content.h"
#include "services/mercure_hub.h"

#include "blocs/language/language_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "blocs/status/status_cubit.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "config/environment.h"
#include "config/logging_hook.h"
#include "config/maintenance_hook.h"
#include "core/async.h"
#include "core/json.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "database/box.h"
#include "database/store.h"
#include "modules/app/speed_probe.h"
#include "platform/deep_links.h"
#include "platform/platform_error.h"
#include "repositories/authentication_repository.h"
#include "repositories/two_fa_repository.h"
#include "storages/abstract_box.h"
#include "storages/sign_in_records.h"
#include "storages/store_layout.h"

#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace tarvik {

namespace {

const QString kCache = QStringLiteral("cache");
const QString kLink = QStringLiteral("link");
const QString kNavigateChat = QStringLiteral("navigateChat");
const QString kOfflineMode = QStringLiteral("offlineMode");
constexpr int kConnectivityNoticeMs = 4000;
constexpr int kOfflineNoticeMs = 6000;

Box *openBox(const QString &name)
{
    const BoxLayoutEntry *entry = storeBox(name);
    if (!entry || !boxStore().isOpen(name))
        return nullptr;
    return &boxStore().box(name, entry->kind);
}

const Value *cacheValue(const QString &key)
{
    Box *cache = openBox(kCache);
    return cache ? cache->find(MapKey(key)) : nullptr;
}

bool inCache(const QString &key)
{
    const Value *v = cacheValue(key);
    return v && !v->isNull();
}

QString cachedText(const QString &key)
{
    const Value *v = cacheValue(key);
    return v && v->isText() ? v->toText() : QString();
}

std::optional<qint64> cachedInt(const QString &key)
{
    const Value *v = cacheValue(key);
    if (v && v->isInt())
        return v->toInt();
    return std::nullopt;
}

void writeCache(const QString &key, std::optional<Value> value)
{
    Box *cache = openBox(kCache);
    if (!cache) {
        qCWarning(lcStore) << "The cache box is not open:" << key << "not written";
        return;
    }
    if (value)
        boxStore().writeReports().detach(cache->put(MapKey(key), std::move(*value)), kCache,
                                         QStringLiteral("put"));
    else
        boxStore().writeReports().detach(cache->deleteKey(MapKey(key)), kCache,
                                         QStringLiteral("delete"));
}

std::optional<qint64> clientOf(const AuthenticationState &state)
{
    return state.authentication ? state.authentication->client : std::nullopt;
}

bool signedOut(AuthenticationStatus status)
{
    return status == AuthenticationStatus::unknown
            || status == AuthenticationStatus::unauthenticated;
}

std::optional<qint64> formsSoftwareId(const std::optional<Authentication> &authentication)
{
    if (!authentication || !authentication->softwares)
        return std::nullopt;
    for (const Software &software : *authentication->softwares) {
        if (software.code == u"formulaires")
            return software.id;
    }
    return std::nullopt;
}

Value twoFaArguments(const QString &username, const QString &password, qint64 trustedVersion)
{
    return Value(ValueMap{
            {"username", username}, {"password", password}, {"trustedVersion", trustedVersion}});
}

Value phoneArguments(const QString &username, const QString &password)
{
    return Value(ValueMap{{"username", username}, {"password", password}});
}

Value authLoginArguments()
{
    return Value(ValueMap{{"isLogin", true}});
}

bool hasNone(const ConnectivityResult &result)
{
    return result.contains(ConnectionKind::none);
}

} // namespace

std::optional<ProcessLink> parseProcessLink(const QString &link)
{
    if (link.isEmpty())
        return std::nullopt;
    const QUrl url(link);
    if (!url.isValid())
        return std::nullopt;
    QStringList segments = url.path().split(u'/');
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    if (segments.isEmpty() || !segments.contains(QStringLiteral("synthese")))
        return std::nullopt;
    bool processOk = false;
    const qint64 processId = segments.last().toLongLong(&processOk);
    const QUrlQuery query(url);
    bool boardOk = false;
    const qint64 boardId = query.hasQueryItem(QStringLiteral("tableauId"))
            ? query.queryItemValue(QStringLiteral("tableauId")).toLongLong(&boardOk)
            : 0;
    if (!processOk || !boardOk)
        return std::nullopt;
    return ProcessLink{boardId, processId};
}

bool isOnline(const ConnectivityResult &result)
{
    return result.contains(ConnectionKind::wifi) || result.contains(ConnectionKind::mobile)
            || result.contains(ConnectionKind::ethernet);
}

bool isEmptyDataProcessToSync()
{
    for (const char *name : {"processCreation", "processData", "processAction"}) {
        Box *box = openBox(QString::fromLatin1(name));
        if (!box) {
            qCWarning(lcStore) << "Queue box not open, counted as empty:" << name;
            continue;
        }
        if (!box->isEmpty())
            return false;
    }
    return true;
}

AppContent::AppContent(AppContentServices services, QObject *parent)
    : QObject(parent), m_services(services)
{
    Registry &registry = m_services.registry;
    AuthenticationBloc &authentication = registry.get<AuthenticationBloc>();
    m_lastAuthentication = authentication.state();
    connect(&authentication, &StateHolderBase::changed, this, &AppContent::onAuthenticationChanged);
    PermissionBloc &permissions = registry.get<PermissionBloc>();
    PageBloc &pages = registry.get<PageBloc>();
    m_permissionStatus = permissions.state().status;
    m_pageStatus = pages.state().status;
    connect(&permissions, &StateHolderBase::changed, this, &AppContent::onHolderStatusChanged);
    connect(&pages, &StateHolderBase::changed, this, &AppContent::onHolderStatusChanged);
    ProcessEngineCalls &engine = registry.get<ProcessEngineCalls>();
    m_engineStatus = engine.status();
    m_engineChanges = engine.onStatusChanged([this] { onHolderStatusChanged(); });
    HubCalls &hub = registry.get<HubCalls>();
    m_hubCompleted = hub.isCompleted();
    m_hubChanges = hub.onChanged([this] { onHubChanged(); });
}

AppContent::~AppContent() = default;

void AppContent::start()
{
    startDetached(initConnectivity(), "connectivity check");
    startDetached(readRememberedUser(), "remembered user");
    if (m_services.connectivity)
        m_connectivityChanges = m_services.connectivity->onChanged(
                [this](const ConnectivityResult &result) { updateConnectionStatus(result); });
    if (m_services.deepLinks)
        m_deepLinkSubscription
                = m_services.deepLinks->onLink([this](const QUrl &url) { openAppLink(url); });
    m_services.registry.get<MessagingCalls>().startNotificationListeners();
    m_sessionExpiredSubscription = onSessionExpired([this] { sessionExpired(); });
}

QString AppContent::hubTopic() const
{
    const QString host = Environment::instance().isConfigured() ? Environment::instance().apiHost()
                                                                : QString();
    const QString site = getSiteFromBaseUrl(host).value_or(QString());
    const std::optional<QString> secret
            = readSecretCode(m_services.registry.get<AuthenticationBloc>());
    return QStringLiteral("/") + site + secret.value_or(QString());
}

void AppContent::notifyError(const QString &text, int durationMs)
{
    if (m_services.notify)
        m_services.notify->showGlobalSnackBar(text, NoticeKind::Error, durationMs);
    else
        qCWarning(lcUi).noquote() << "No window for the notice:" << text;
}

// ---- sign-in routing ----

void AppContent::sessionExpired()
{
    // What was routed for the ended session is over: the next sign-in, of this user or of
    // another of the same company, is routed again and builds its own menu.
    m_lastAuthentication = AuthenticationState{};
    m_sessionExpired = true;
    m_services.registry.get<LoginBloc>().add(LoginNavigatedEvent{false});
}

void AppContent::onAuthenticationChanged()
{
    const AuthenticationState next = m_services.registry.get<AuthenticationBloc>().state();
    const std::optional<qint64> before = clientOf(m_lastAuthentication);
    const std::optional<qint64> after = clientOf(next);
    m_lastAuthentication = next;
    if ((before || after) && before == after)
        return;
    startDetached(route(next), "sign-in routing");
}

QCoro::Task<void> AppContent::route(AuthenticationState state)
{
    // The hub's grant and topics were the signed-out user's: nothing of theirs reaches the next.
    if (signedOut(state.status))
        m_hub.cancel();
    const std::optional<qint64> softwareId = formsSoftwareId(state.authentication);
    if (state.status == AuthenticationStatus::authenticated && state.authentication) {
        m_services.registry.get<MessagingCalls>().startChatManager();
        // The desktop has no push-notification device id, so nothing is sent yet.
        startDetached(
                m_services.registry.get<AuthenticationRepository>().updateDeviceTokens(QString()),
                "device tokens");
    }
    if (m_remembered) {
        if (signedOut(state.status))
            m_services.registry.get<LoginBloc>().add(LoginEventInit{});
        else
            co_await navigateLogin(std::move(state), softwareId);
        co_return;
    }
    if (signedOut(state.status)) {
        if (m_services.navigator.currentRoute() != shell_routes::login)
            m_services.navigator.pushAndRemoveAll(shell_routes::login);
        co_return;
    }
    co_await navigateLogin(std::move(state), softwareId);
}

QCoro::Task<void> AppContent::navigateLogin(AuthenticationState state,
                                            std::optional<qint64> softwareId)
{
    QPointer<AppContent> self(this);
    // The second-factor screens sign in as the user the decision ran for: never with the
    // remembered user's credentials, which may be another user's.
    QString username;
    QString password;
    if (const std::optional<SignInCredentials> pending
        = m_services.registry.get<AuthenticationRepository>().pendingSignIn()) {
        username = pending->username;
        password = pending->password;
    } else {
        const LoginState &login = m_services.registry.get<LoginBloc>().state();
        username = login.username.value;
        password = login.password.value;
    }

    const bool available
            = co_await m_services.registry.get<AuthenticationRepository>().checkMaintenance();
    if (!self)
        co_return;
    if (!available) {
        m_services.navigator.pushAndRemoveAll(QString(Maintenance::kRoute));
        co_return;
    }

    Navigator &navigator = m_services.navigator;
    switch (state.status) {
    case AuthenticationStatus::unknown:
    case AuthenticationStatus::unauthenticated:
        co_return;
    case AuthenticationStatus::authenticated: {
        if (!state.authentication) {
            // The session of an account switch is on its way; its own state routes.
            qCInfo(lcApp) << "Signed in, session record not read yet";
            co_return;
        }
        if (!softwareId) {
            qCWarning(lcApp) << "The company has no forms software: nothing can be loaded";
            navigator.pushAndRemoveAll(shell_routes::accessDenied);
            co_return;
        }
        // Opened on what this device stored: the user is told, as the loads will not refresh.
        if (m_services.registry.get<AuthenticationRepository>().signedInOffline()
            && m_services.notify)
            m_services.notify->showGlobalSnackBar(
                    uiText(u"Le serveur ne peut pas être joint : vous travaillez hors ligne, "
                           u"sur les données de cet appareil."),
                    NoticeKind::Info, kOfflineNoticeMs);
        runTasks(*state.authentication, *softwareId);
        navigateDeepLink(cachedText(kLink), true);
        navigateChat(cachedInt(kNavigateChat));
        co_return;
    }
    case AuthenticationStatus::doubleAuthenticatedCode: {
        PendingTwoFactor pending;
        try {
            pending = co_await m_services.records.getAuthUserStorageValue();
        } catch (const std::exception &e) {
            qCWarning(lcData) << "Pending second factor unreadable:" << e.what();
            pending = PendingTwoFactor{};
        }
        if (!self)
            co_return;
        const QString authType
                = pending.hasValue ? pending.authType.value_or(QString()) : QString();
        const QStringList authTypes = pending.hasValue ? pending.authTypes : QStringList();
        const bool isLogin = pending.hasValue ? pending.isLogin : true;
        const qint64 trustedVersion = pending.hasValue ? pending.trustedVersion.value_or(0) : 0;
        m_services.registry.get<TwoFaBloc>().add(
                TwoFaSaveAuthTypeEvent{authType, authTypes, isLogin});
        if (authType == u"sms")
            m_services.registry.get<TwoFaRepository>().sendCode();
        m_services.navigator.push(shell_routes::twoFa,
                                  twoFaArguments(username, password, trustedVersion));
        co_return;
    }
    case AuthenticationStatus::doubleAuthenticated:
        navigator.pushAndRemoveAll(shell_routes::authLogin, authLoginArguments());
        co_return;
    case AuthenticationStatus::authenticatedPhone:
        navigator.push(shell_routes::twoFaPhone, phoneArguments(username, password));
        co_return;
    }
}

// ---- start-up tasks and synchronisation ----

void AppContent::runTasks(Authentication authentication, qint64 softwareId)
{
    // After the routing that asked for them has returned, before anything else is handled.
    QTimer::singleShot(0, this, [this, authentication = std::move(authentication), softwareId] {
        issueTasks(authentication, softwareId);
    });
}

void AppContent::issueTasks(const Authentication &authentication, qint64 softwareId)
{
    Registry &r = m_services.registry;
    startDetached(startMercure(), "hub start");
    r.get<PermissionBloc>().add(PermissionGetEvent{authentication, softwareId});
    r.get<PageBloc>().add(PageGetEvent{softwareId});
    if (authentication.client)
        r.get<UserCalls>().getByCompany(*authentication.client);
    r.get<WorkflowCalls>().get();
    r.get<AuthorizationCalls>().getSchema();
    r.get<LocationCalls>().get();
    r.get<UserSettingCalls>().get();
    r.get<ProviderCalls>().get();
    r.get<SupplierCalls>().get();
    r.get<ServiceCalls>().get();
    r.get<SettingBloc>().add(SettingGetEvent{softwareId});
    if (authentication.idCompany)
        startDetached(r.get<StatusCubit>().getStatus(*authentication.idCompany), "status load");
    else
        qCWarning(lcApp) << "The session names no company: its statuses are not loaded";
    r.get<HabilitationEvaluationCalls>().get();
    r.get<QcmSettingCalls>().get();
    r.get<LanguageBloc>().add(LanguageGetEvent{});
    r.get<ArticleCalls>().get();
    r.get<RiskCalls>().get();
    r.get<ActivityInstanceCalls>().get();
    r.get<EquipmentCalls>().get();
    r.get<ActivityCaptureCalls>().getAll();
    r.get<ModeOperatoireCalls>().fetch();
    r.get<ArticleFamilyCalls>().get();
    r.get<AssociatedCalls>().load();
    r.get<HabilitationCalls>().get();
    r.get<HabilitationDomainCalls>().get();
    r.get<MessageProfilCalls>().get();
    if (authentication.idCompany)
        r.get<UserCalls>().get(*authentication.idCompany);
    r.get<GammeModeleMetricCalls>().refreshLocal();
    r.get<MessageNotificationCalls>().getUnread();
    if (!hasNone(m_connectivity))
        syncTasks();
    m_tasksStarted = true;
    m_sessionExpired = false;
    rebuild();
}

void AppContent::syncTasks()
{
    Registry &r = m_services.registry;
    ProcessEngineCalls &engine = r.get<ProcessEngineCalls>();
    // Every queue is replayed on every synchronisation, whatever becomes of the others. Work on
    // a process created offline needs its server id, so with process work queued the other
    // replays follow the process replay's end: on synced through processSyncStatus, on syncError
    // (an entry refused, or the server lost) through the watch below.
    if (isEmptyDataProcessToSync()) {
        syncDataDepend();
    } else {
        const auto watch = std::make_shared<Subscription>();
        QPointer<AppContent> self(this);
        *watch = engine.onStatusChanged([self, watch] {
            const StatusEnum status = self
                    ? self->m_services.registry.get<ProcessEngineCalls>().status()
                    : StatusEnum::unknown;
            if (self && status != StatusEnum::synced && status != StatusEnum::syncError)
                return;
            // Cancelling may end this very callback's captures: keep what is used after.
            const QPointer<AppContent> content = self;
            const std::shared_ptr<Subscription> ending = watch;
            ending->cancel();
            if (content && status == StatusEnum::syncError)
                content->syncDataDepend();
        });
        engine.sync();
    }
    r.get<GammeTypeCalls>().sync();
    r.get<EquipmentSurveyCalls>().sync();
    r.get<ProfilCalls>().sync();
    r.get<MessageCollationCalls>().sync();
    r.get<EquipmentCalls>().sync();
    engine.syncUpdateEquipmentStatus();
}

void AppContent::syncDataDepend()
{
    Registry &r = m_services.registry;
    ProcessEngineCalls &engine = r.get<ProcessEngineCalls>();
    engine.riskBulkCreate();
    r.get<ActivityCaptureCalls>().sync();
    engine.syncSignatures();
    engine.syncStepValidSignatures();
    engine.syncUploadFiles();
}

void AppContent::processSyncStatus(StatusEnum status, bool ready)
{
    if (status == StatusEnum::synced)
        syncDataDepend();
    else if (status == StatusEnum::syncing && ready)
        m_services.navigator.push(shell_routes::processSyncing);
}

void AppContent::onHolderStatusChanged()
{
    const StatusEnum permission = m_services.registry.get<PermissionBloc>().state().status;
    const StatusEnum page = m_services.registry.get<PageBloc>().state().status;
    const StatusEnum engine = m_services.registry.get<ProcessEngineCalls>().status();
    if (permission == m_permissionStatus && page == m_pageStatus && engine == m_engineStatus)
        return;
    m_permissionStatus = permission;
    m_pageStatus = page;
    m_engineStatus = engine;
    rebuild();
}

void AppContent::rebuild()
{
    // A step of the build may change what the build reads: build again once it has returned.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    m_rebuilding = true;
    do {
        m_rebuildAgain = false;
        buildOnce();
    } while (m_rebuildAgain);
    m_rebuilding = false;
}

void AppContent::buildOnce()
{
    Registry &r = m_services.registry;
    const bool ready = r.get<PermissionBloc>().state().status == StatusEnum::success
            && r.get<PageBloc>().state().status == StatusEnum::success;
    // The loads of a signed-out session stay in their holders: they build no menu.
    const bool signedIn
            = r.get<AuthenticationBloc>().state().status == AuthenticationStatus::authenticated;
    if (signedIn && !m_sessionExpired && !inCache(kLink) && !inCache(kNavigateChat) && ready
        && !r.get<LoginBloc>().state().isNavigated)
        addMenu(r, m_services.navigator, m_services.translations, true);
    processSyncStatus(r.get<ProcessEngineCalls>().status(), ready);
}

// ---- real-time hub ----

QCoro::Task<void> AppContent::startMercure()
{
    if (hasNone(m_connectivity))
        co_return;
    QPointer<AppContent> self(this);
    const double rate = m_services.speedProbe ? co_await m_services.speedProbe->measure() : 0.0;
    if (!self)
        co_return;
    if (rate <= 2.0) {
        m_hub.cancel();
        notifyError(uiText(u"Slow connection, unable to load data from server."),
                    kConnectivityNoticeMs);
        co_return;
    }
    const QStringList topics{hubTopic()};
    const MercureHub::GrantCall grant
            = MercureHub::serverGrant(m_services.registry.get<AuthenticationRepository>());
    try {
        co_await grant(topics);
    } catch (const std::exception &e) {
        qCWarning(lcHttp) << "Hub rights refused, no real-time updates:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    // A later start replaces an earlier subscription.
    m_hub = m_services.registry.get<HubSubscriber>().subscribe(
            topics, [this](const QByteArray &data) { dispatchHubEvent(data); });
    m_services.registry.get<HubCalls>().start();
}

void AppContent::dispatchHubEvent(const QByteArray &data)
{
    ValueMap event;
    try {
        event = parseJson(data).toMap();
    } catch (const std::exception &e) {
        qCWarning(lcHttp) << "Hub event is not JSON, ignored:" << e.what();
        return;
    }
    const QString type = event.value("type").isText() ? event.value("type").toText() : QString();
    Registry &r = m_services.registry;
    try {
        if (type == u"settings")
            r.get<SettingBloc>().add(
                    SettingUpdateEvent{Setting::fromJson(event.value("content").toMap())});
        else if (type == u"equipment")
            r.get<EquipmentCalls>().refresh(event);
        else if (type == u"article")
            r.get<ArticleCalls>().refresh(event);
        else
            r.get<HubCalls>().parse(event);
    } catch (const std::exception &e) {
        qCWarning(lcHttp).noquote() << "Hub event of type" << type << "not applied:" << e.what();
    }
}

void AppContent::onHubChanged()
{
    HubCalls &hub = m_services.registry.get<HubCalls>();
    const bool completed = hub.isCompleted();
    const bool differs = completed != m_hubCompleted;
    m_hubCompleted = completed;
    if (!differs || hub.status() != StatusEnum::success || !completed)
        return;
    m_services.registry.get<EquipmentCalls>().get();
    if (m_services.notify)
        m_services.notify->showSnackBar(uiText(u"Data loaded successfully"));
}

// ---- connectivity ----

QCoro::Task<void> AppContent::initConnectivity()
{
    QPointer<AppContent> self(this);
    if (!m_services.connectivity) {
        qCWarning(lcApp) << "No connectivity service: the device counts as offline";
        notifyError(uiText(u"Couldn't check connectivity status"), kConnectivityNoticeMs);
        co_return;
    }
    ConnectivityResult result;
    try {
        result = co_await m_services.connectivity->check();
    } catch (const PlatformError &e) {
        qCWarning(lcApp) << "Connectivity not read:" << e.what();
        if (self)
            notifyError(uiText(u"Couldn't check connectivity status"), kConnectivityNoticeMs);
        co_return;
    }
    if (!self)
        co_return;
    holdConnectivity(result);
    rebuild();
}

QCoro::Task<void> AppContent::readRememberedUser()
{
    QPointer<AppContent> self(this);
    const RememberMe remembered = co_await m_services.records.getRememberMeStorageValue();
    if (!self)
        co_return;
    m_remembered
            = !remembered.hasValue ? false : (remembered.isDA ? remembered.isDARemember : true);
    rebuild();
}

void AppContent::updateConnectionStatus(const ConnectivityResult &result)
{
    if (!m_tasksStarted) {
        holdConnectivity(result);
        rebuild();
        return;
    }
    if (isOnline(result)) {
        writeCache(kOfflineMode, Value(false));
        syncTasks();
        if (!m_hub.active()) {
            holdConnectivity(result);
            startDetached(startMercure(), "hub start");
        }
    } else {
        writeCache(kOfflineMode, Value(true));
        m_hub.cancel();
    }
    holdConnectivity(result);
    rebuild();
}

void AppContent::holdConnectivity(const ConnectivityResult &result)
{
    m_connectivity = result;
    const bool online = isOnline(result);
    if (online == m_shownOnline)
        return;
    m_shownOnline = online;
    if (m_services.onlineChanged)
        m_services.onlineChanged(online);
}

// ---- deep links and pending chat ----

void AppContent::openAppLink(const QUrl &url)
{
    const QString link = url.toString();
    if (!parseProcessLink(link)) {
        // Kept, it would hold back the menu for good.
        qCInfo(lcApp) << "A link that opens no process, ignored";
        return;
    }
    navigateDeepLink(link, false);
    writeCache(kLink, Value(link));
}

void AppContent::navigateDeepLink(const QString &link, bool afterSignIn)
{
    if (link.isEmpty())
        return;
    const std::optional<ProcessLink> target = parseProcessLink(link);
    if (!target) {
        qCInfo(lcApp) << "The stored link opens no process and is dropped";
        writeCache(kLink, std::nullopt);
        rebuild();
        return;
    }
    QPointer<AppContent> self(this);
    m_services.navigator.pushThen(
            shell_routes::processModel,
            Value(ValueMap{{"tableauId", target->boardId}, {"processId", target->processId}}),
            [self, afterSignIn](const Value &) {
                if (!self)
                    return;
                writeCache(kLink, std::nullopt);
                if (afterSignIn)
                    addMenu(self->m_services.registry, self->m_services.navigator,
                            self->m_services.translations, false);
            });
}

void AppContent::navigateChat(std::optional<qint64> processId)
{
    if (!processId)
        return;
    m_services.navigator.push(
            shell_routes::chat,
            Value(ValueMap{{"processId", *processId}, {"title", "Chat"}, {"flag", false}}));
}

} // namespace tarvik
