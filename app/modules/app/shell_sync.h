#pragma once

// The shell's synchronisation: the connectivity it holds and the window's online look, the
// queue replays on each synchronisation, and the real-time hub (started when the connection is
// fast enough, its events handed to the features, its completed replay announced).

#include "core/status_enum.h"
#include "platform/connectivity.h"
#include "platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace tarvik {

struct ShellContext;

// True when the result holds a wifi, mobile or ethernet connection.
bool isOnline(const ConnectivityResult &result);

class ShellSync final : public QObject
{
public:
    ShellSync(ShellContext &context, QObject *parent);

    // Checks the connectivity and follows its changes.
    void start();

    const ConnectivityResult &connectivity() const { return m_connectivity; }
    // False only when the held result says there is no connection.
    bool mayReachServer() const;
    bool hasHubSubscription() const { return m_hub.active(); }
    // The application-wide hub topic of the signed-in company.
    QString hubTopic() const;

    // Probes the connection, then subscribes to the company topic; not when offline.
    void startHub();
    // The grant and topics were the signed-out user's: nothing of theirs reaches the next.
    void endHub() { m_hub.cancel(); }

    // Replays every queue; with process work queued, the replays that depend on it follow the
    // process replay's end.
    void syncTasks();
    // After each rebuild: a synced engine hands on the dependent replays, a syncing one shows
    // that it synchronises once the menu's loads are in.
    void followEngineStatus(bool ready);

private:
    QCoro::Task<void> initConnectivity();
    void updateConnectionStatus(const ConnectivityResult &result);
    void holdConnectivity(const ConnectivityResult &result);
    void syncDataDepend();
    QCoro::Task<void> startMercure();
    void dispatchHubEvent(const QByteArray &data);
    void onHubChanged();
    void tellWorkKept();

    ShellContext &m_context;
    ConnectivityResult m_connectivity{ConnectionKind::none};
    bool m_shownOnline = true;
    bool m_hubCompleted = false;
    bool m_syncingShown = false;
    qint64 m_lastKeptNoticeMs = 0;
    Subscription m_connectivityChanges;
    Subscription m_hub;
    Subscription m_hubChanges;
};

} // namespace tarvik
