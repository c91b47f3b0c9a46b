/*
 * Turns the repository's status notices and the screens' requests into one published
 * authentication state, and keeps the device's stored data in step with it. A status notice
 * becomes an event; an authenticated one loads the user's record, empties the per-company boxes if
 * the user differs from the last one, stores the record and then publishes. Logging out removes
 * the record before and after the server call and holds back unauthenticated notices meanwhile,
 * through a counter shared with the status handler. The free functions at the end read the
 * session, menus and settings out of the current state, with a fallback when there is no record.
 */
#include "blocs/authentication/authentication_bloc.h"

#include "blocs/authentication/authentication_log.h"
#include "config/logging_hook.h"
#include "core/clock.h"
#include "core/log.h"
#include "database/box.h"
#include "database/store.h"
#include "repositories/plan_picture_repository.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/store_layout.h"

#include <QMetaObject>

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicAuthentication, logic, authentication)

namespace {

const QString kCache = QStringLiteral("cache");

// The state carries the empty record, not an absent one, so code that tests whether there is a
// record must look at the status as well.
AuthenticationState stateOf(AuthenticationStatus status)
{
    return AuthenticationState{status, Authentication::empty()};
}

// Gives null for a name that the store layout does not know as well as for a box that is not open,
// so callers must test the result before use.
Box *openBox(Store &store, const QString &name)
{
    const BoxLayoutEntry *entry = storeBox(name);
    if (!entry || !store.isOpen(name))
        return nullptr;
    return &store.box(name, entry->kind);
}

// The caller does not wait for the write to end. The store's write reports take it over, with the
// box name and the operation to identify it.
void detachWrite(Store &store, QCoro::Task<void> write, const QString &box, const char *op)
{
    store.writeReports().detach(std::move(write), box, QString::fromLatin1(op));
}

QCoro::Task<void> clearBox(Box &box)
{
    co_await box.clear();
}

// The activity instances made on the device whose creation waits for the replay.
QSet<qint64> queuedInstanceIds(Store &store)
{
    QSet<qint64> ids;
    Box *queue = openBox(store, QString::fromLatin1(offline::kActivityInstanceCreationBox));
    if (!queue)
        return ids;
    // Keys that are not integers cannot be instance ids and are passed over.
    for (const MapKey &key : queue->keys()) {
        if (key.isInt())
            ids.insert(key.toInt());
    }
    return ids;
}

} // namespace

// An absent record normally means "keep the present one". Passing isUpdate as true makes it mean
// "remove it", which is how the account switch and the sign-in as another user drop the old
// record.
AuthenticationState AuthenticationState::copyWith(std::optional<AuthenticationStatus> newStatus,
                                                  std::optional<Authentication> newAuthentication,
                                                  bool isUpdate) const
{
    AuthenticationState s = *this;
    if (newStatus)
        s.status = *newStatus;
    if (isUpdate || newAuthentication)
        s.authentication = std::move(newAuthentication);
    return s;
}

AuthenticationBloc::AuthenticationBloc(AuthenticationRepository &repository, AuthenticationBox &box,
                                       const Clock &clock, int firstStatusDelayMs)
    : StateHolder(stateOf(AuthenticationStatus::unknown)), m_repository(repository), m_box(box),
      m_clock(clock)
{
    setPublicationLog(lcLogicAuthentication(), "AuthenticationBloc");
    on<AuthenticationStatusChangedEvent>(&AuthenticationBloc::onStatusChanged);
    on<AuthenticationLogoutEvent>(&AuthenticationBloc::onLogout);
    on<AuthenticationSwitchAccountEvent>(&AuthenticationBloc::onSwitchAccount);
    on<AuthenticationAutoLoginEvent>(&AuthenticationBloc::onAutoLogin);
    on<AuthenticationGetMecureTokenEvent>(&AuthenticationBloc::onGetMecureToken);
    on<AuthenticationSetLoginTimeEvent>(&AuthenticationBloc::onSetLoginTime);
    on<AuthenticationLanguageChangedEvent>(&AuthenticationBloc::onLanguageChanged);
    // Subscribed after the handlers are registered, so that a status event finds its handler in
    // place. The callback captures this, which is why close() has to cancel the subscription.
    m_status = m_repository.listenStatus(
            [this](AuthenticationStatus s) { add(AuthenticationStatusChangedEvent{s}); },
            firstStatusDelayMs);
}

void AuthenticationBloc::close()
{
    // Cancelled before the repository is disposed of, so that the callback does not add events to
    // a holder that is closing.
    m_status.cancel();
    m_repository.dispose();
}

const QStringList &AuthenticationBloc::perCompanyBoxes()
{
    static const QStringList names = {"process",
                                      "survey",
                                      "log",
                                      "location",
                                      "locationPin",
                                      "document",
                                      "equipment",
                                      "menuItem",
                                      "page",
                                      "permission",
                                      "provider",
                                      "survey",
                                      "user",
                                      "chat",
                                      "service",
                                      "setting",
                                      "status",
                                      "activityCapture",
                                      "risk",
                                      "workflow",
                                      "imageConvertCache",
                                      "activityEquipment",
                                      "activityProperty",
                                      "activity",
                                      "activityInstance"};
    return names;
}

// Starts the clearing of the boxes without waiting for it. A box that is not open is logged and
// skipped, so one closed box does not stop the others from being emptied.
void AuthenticationBloc::emptyPerCompanyBoxes(Store &store)
{
    for (const QString &name : perCompanyBoxes()) {
        Box *box = openBox(store, name);
        if (!box) {
            qCWarning(lcStore).noquote() << "Box not open, not emptied:" << name;
            continue;
        }
        // The equipment holding queued edits, and the activity instances made on the device, are
        // work not sent yet: the replay sends it in its author's session.
        if (name == QLatin1StringView(EquipmentBox::kBoxName)) {
            // The loop must move on here: falling through to the plain clear at the end would also
            // delete the queued edits.
            detachWrite(store, EquipmentBox(store).clearKeepingQueued(), name, "clear");
            continue;
        }
        if (name == QLatin1StringView(ActivityInstanceBox::kBoxName)) {
            // The ids to keep are read from the creation queue now, before the clearing starts; an
            // instance whose id is not in that queue is removed.
            detachWrite(store, ActivityInstanceBox(store).clearKeeping(queuedInstanceIds(store)),
                        name, "clear");
            continue;
        }
        detachWrite(store, clearBox(*box), name, "clear");
    }
    removeKeptPlanPictures();
}

void AuthenticationBloc::forgetSessionCookies(Store &store)
{
    // After the server's logout answer, whose cookies the request hooks keep there too. Clearing
    // empties the file itself: the ended session's cookie is not left readable on disk.
    const QString name = QStringLiteral("session");
    Box *box = openBox(store, name);
    if (!box) {
        qCWarning(lcStore).noquote() << "Box not open, not emptied:" << name;
        return;
    }
    detachWrite(store, clearBox(*box), name, "clear");
}

void AuthenticationBloc::publish(AuthenticationState s)
{
    // The first status is news even when it equals the initial state: the shell routes on it.
    const bool first = !m_published;
    // Set before anything is signalled, so that a slot which leads to another publication is not
    // treated as the first.
    m_published = true;
    // The state already has the right value, so there is nothing to store and the signal is raised
    // by hand. A first state that differs takes the normal way below.
    if (first && s == state()) {
        Q_EMIT changed();
        return;
    }
    emitState(std::move(s));
}

QCoro::Task<void> AuthenticationBloc::onStatusChanged(const AuthenticationStatusChangedEvent &event)
{
    switch (event.status) {
    case AuthenticationStatus::unknown:
    case AuthenticationStatus::doubleAuthenticatedCode:
    case AuthenticationStatus::doubleAuthenticated:
    case AuthenticationStatus::authenticatedPhone:
        publish(stateOf(event.status));
        co_return;
    case AuthenticationStatus::unauthenticated: {
        // A logout that failed at the server must not bring the session back.
        if (m_logouts > 0)
            co_return;
        // A stored record wins over the unauthenticated notice and is published as authenticated.
        // This path does not go through signedIn(): no box is emptied, the remembered user id is
        // left alone and no login time is added.
        const std::optional<Authentication> stored = m_box.get();
        if (stored)
            publish(AuthenticationState{AuthenticationStatus::authenticated, *stored});
        else
            publish(stateOf(AuthenticationStatus::unauthenticated));
        co_return;
    }
    case AuthenticationStatus::authenticated:
        co_await signedIn();
        co_return;
    }
}

// Works in a fixed order: find the record, compare it with the user remembered in the cache box,
// empty the boxes if they differ, store the new values, publish. The comparison must come before
// the new user id is written, or a change of user would go unnoticed.
QCoro::Task<void> AuthenticationBloc::signedIn()
{
    std::optional<Authentication> user;
    try {
        user = co_await m_repository.getUser();
        // The stored record replaces an answer without a user. A request that throws does not get
        // this fallback: it ends as unauthenticated.
        if (!user)
            user = m_box.get();
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Session record not read:" << e.what();
        user.reset();
    }
    if (!user) {
        publish(stateOf(AuthenticationStatus::unauthenticated));
        co_return;
    }

    Store &store = m_box.store();
    Box *cache = openBox(store, kCache);
    const std::optional<Value> lastUser
            = cache ? cache->find(MapKey(QStringLiteral("userId"))) : std::nullopt;
    // A missing or non-integer id counts as another user. With 12 remembered, user 12 keeps the
    // boxes and user 15 has them emptied; if the cache box is not open, nothing can be compared
    // and they are emptied too.
    if (!lastUser || !lastUser->isInt() || lastUser->toInt() != user->idUser) {
        emptyPerCompanyBoxes(store);
        if (cache)
            detachWrite(store, cache->deleteKey(MapKey(QStringLiteral("lastUpdated"))), kCache,
                        "delete");
    }
    // Stored as received; the login time is added below to the published copy alone.
    m_box.put(*user);
    if (cache) {
        detachWrite(store, cache->put(MapKey(QStringLiteral("userId")), Value(user->idUser)),
                    kCache, "put");
        // A user without a key has a null written, so that the previous user's key does not stay
        // in the cache.
        detachWrite(
                store,
                cache->put(MapKey(QStringLiteral("googleMapApiKeyWeb")),
                           user->googleMapApiKeyWeb ? Value(*user->googleMapApiKeyWeb) : Value()),
                kCache, "put");
    }
    publish(AuthenticationState{AuthenticationStatus::authenticated,
                                user->copyWith(m_clock.now().toLocalTime())});
}

QCoro::Task<void> AuthenticationBloc::onLogout(const AuthenticationLogoutEvent &)
{
    // Raised before the first wait, so that an unauthenticated notice arriving during the logout
    // is ignored. It is a count and not a flag: with two logouts overlapping it reaches 2, and the
    // end of the first leaves 1, which still holds the notices back.
    ++m_logouts;
    endSessionRequests();
    // Dropped before the server answers, so that nothing meanwhile reads the old session back.
    m_box.removeAll();
    co_await m_repository.logout();
    // Removed a second time because a sign-in that was still being handled may have stored its
    // record while the server was answering.
    m_box.removeAll();
    emptyPerCompanyBoxes(m_box.store());
    forgetSessionCookies(m_box.store());
    // The log-out's own request, and any sent while it ran, were the old session's too.
    endSessionRequests();
    emitState(stateOf(AuthenticationStatus::unknown));
    // Statuses reach this holder from the event loop: the logout's own ones are still queued
    // ahead of this, and are ignored.
    QMetaObject::invokeMethod(
            this, [this] { --m_logouts; }, Qt::QueuedConnection);
}

QCoro::Task<void> AuthenticationBloc::onSwitchAccount(const AuthenticationSwitchAccountEvent &event)
{
    // The old record is dropped before the request, so that readers do not take the previous
    // account's ids for the new one while it runs. The status meanwhile is authenticated without a
    // record, a combination that readers must accept.
    emitState(state().copyWith(AuthenticationStatus::authenticated, std::nullopt, true));
    try {
        co_await m_repository.validateSwitchAuth(event.id);
        // The state is read again after the wait, so a record that was published in the meantime
        // is kept and just the status is set.
        emitState(state().copyWith(AuthenticationStatus::authenticated));
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Account switch failed:" << e.what();
        emitState(state().copyWith(AuthenticationStatus::unauthenticated));
    }
}

// Follows the same steps as the account switch, but names the target by company and user: the
// record goes first, and the outcome then sets the status.
QCoro::Task<void> AuthenticationBloc::onAutoLogin(const AuthenticationAutoLoginEvent &event)
{
    emitState(state().copyWith(AuthenticationStatus::authenticated, std::nullopt, true));
    try {
        co_await m_repository.autoLogin(event.companyId, event.userId);
        emitState(state().copyWith(AuthenticationStatus::authenticated));
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Sign-in as another user failed:" << e.what();
        emitState(state().copyWith(AuthenticationStatus::unauthenticated));
    }
}

QCoro::Task<void> AuthenticationBloc::onGetMecureToken(const AuthenticationGetMecureTokenEvent &)
{
    // The session does not depend on this token, so a failure is logged and does not change the
    // status.
    try {
        const ValueMap noQuery;
        co_await m_repository.getMecureToken(noQuery);
    } catch (const std::exception &e) {
        qCInfo(lcData) << "Hub token request failed:" << e.what();
        emitState(state());
    }
}

QCoro::Task<void> AuthenticationBloc::onSetLoginTime(const AuthenticationSetLoginTimeEvent &)
{
    const AuthenticationState &s = state();
    // Without a signed-in user there is nothing to stamp. The time goes into the state in memory
    // and is not written to the box.
    if (s.status == AuthenticationStatus::authenticated && s.authentication)
        emitState(
                s.copyWith(std::nullopt, s.authentication->copyWith(m_clock.now().toLocalTime())));
    co_return;
}

QCoro::Task<void>
AuthenticationBloc::onLanguageChanged(const AuthenticationLanguageChangedEvent &event)
{
    const AuthenticationState &s = state();
    // Ignored outside a signed-in session. Otherwise the language is changed in two places, the
    // stored record and the published one, so that it also survives a restart.
    if (s.status != AuthenticationStatus::authenticated || !s.authentication)
        co_return;
    Authentication held = *s.authentication;
    held.languageCode = event.languageCode;
    // The stored copy of the same user only: it carries no login time.
    std::optional<Authentication> stored = m_box.get();
    if (stored && stored->idUser == held.idUser) {
        stored->languageCode = event.languageCode;
        m_box.put(*stored);
    }
    emitState(s.copyWith(std::nullopt, std::move(held)));
    co_return;
}

// ---- selectors ----

const std::optional<Authentication> &readAuthentication(const AuthenticationBloc &bloc)
{
    // This is a reference into the holder's current state, so copy what must outlast the next
    // state change.
    return bloc.state().authentication;
}

std::optional<qint64> readUserId(const AuthenticationBloc &bloc)
{
    const auto &a = readAuthentication(bloc);
    return a ? std::optional<qint64>(a->idUser) : std::nullopt;
}

std::optional<qint64> readCompanyId(const AuthenticationBloc &bloc)
{
    // An empty result has two meanings: no record, or a user without a company.
    const auto &a = readAuthentication(bloc);
    return a ? a->idCompany : std::nullopt;
}

std::optional<qint64> readClientId(const AuthenticationBloc &bloc)
{
    const auto &a = readAuthentication(bloc);
    return a ? a->client : std::nullopt;
}

std::optional<QString> readSecretCode(const AuthenticationBloc &bloc)
{
    const auto &a = readAuthentication(bloc);
    return a ? a->companySecretCode : std::nullopt;
}

std::optional<QString> readPrivateCode(const AuthenticationBloc &bloc)
{
    const auto &a = readAuthentication(bloc);
    return a ? a->privateCode : std::nullopt;
}

QString selectLanguageCode(const AuthenticationBloc &bloc)
{
    const auto &a = readAuthentication(bloc);
    // French is the default, both without a record and for a record that has no language.
    if (!a || !a->languageCode)
        return QStringLiteral("fr");
    return *a->languageCode;
}

QList<MenuItem> selectMenuItems(const AuthenticationBloc &bloc)
{
    const auto &a = readAuthentication(bloc);
    return a && a->menuItems ? *a->menuItems : QList<MenuItem>{};
}

// Keeps one item per slug, at the place where the slug first appeared but with the content of its
// last item. Slugs a, b, a give two entries: a with the third item, then b with the second.
QList<QPair<QString, MenuItem>> groupMenuItems(const AuthenticationBloc &bloc)
{
    QList<QPair<QString, MenuItem>> grouped;
    for (const MenuItem &item : selectMenuItems(bloc)) {
        // Items without a slug share the key "-1", so just the last of them remains.
        const QString key = item.slug.value_or(QStringLiteral("-1"));
        auto it = std::find_if(grouped.begin(), grouped.end(),
                               [&](const auto &entry) { return entry.first == key; });
        if (it != grouped.end())
            it->second = item;
        else
            grouped.append({key, item});
    }
    return grouped;
}

namespace {

// Takes the first match, whereas groupMenuItems() keeps the last one, so the two can give
// different items when a slug is repeated.
std::optional<MenuItem> firstWithSlug(const AuthenticationBloc &bloc, const QString &slug)
{
    for (const MenuItem &item : selectMenuItems(bloc)) {
        if (item.slug == slug)
            return item;
    }
    return std::nullopt;
}

} // namespace

std::optional<MenuItem> getMenuItemBySlug(const AuthenticationBloc &bloc)
{
    // The slug is fixed here and not chosen by the caller: this finds the message entry or
    // nothing.
    return firstWithSlug(bloc, QStringLiteral("/message"));
}

MenuItem equipmentMenuItem(const AuthenticationBloc &bloc)
{
    return equipmentMenuItem(bloc.state());
}

MenuItem equipmentMenuItem(const AuthenticationState &state)
{
    const std::optional<Authentication> &a = state.authentication;
    if (a && a->menuItems) {
        for (const MenuItem &item : *a->menuItems) {
            if (item.slug == u"/mm_equipement")
                return item;
        }
    }
    // Callers get a usable item even when the user's menu lacks this entry. The id -1 tells the
    // built-in item from one that came with the menu.
    MenuItem builtIn;
    builtIn.id = -1;
    builtIn.name = QStringLiteral("Installation");
    builtIn.icon = QStringLiteral("icon-equipement");
    builtIn.slug = QStringLiteral("/mm_equipement");
    return builtIn;
}

ValueMap selectSettings(const AuthenticationBloc &bloc)
{
    const auto &a = readAuthentication(bloc);
    // Without a record the map is empty, so callers can look up a setting without testing for a
    // session first.
    return a ? a->settings : ValueMap{};
}

ValueList selectMenuData(const AuthenticationBloc &bloc)
{
    return selectSettings(bloc).value("menu_data").toList();
}

std::optional<Software> selectSoftwareFormula(const AuthenticationBloc &bloc)
{
    const auto &a = readAuthentication(bloc);
    if (!a || !a->softwares)
        return std::nullopt;
    for (const Software &s : *a->softwares) {
        if (s.code == u"formulaires")
            return s;
    }
    return std::nullopt;
}

bool isSupperAdmin(const AuthenticationBloc &bloc)
{
    const auto &a = readAuthentication(bloc);
    // An owner flag that is not set counts as false, like a missing record.
    return a && a->isOwner.value_or(false);
}

} // namespace tarvik
