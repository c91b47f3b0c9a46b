/*
 * Folds a monitor's first answer and its later changes into one online flag, and emits the signal
 * only when that flag flips. Both sources end in hold(), and a first answer that arrives after a
 * streamed change is dropped.
 */
#include "core/online_status.h"

#include "core/async.h"
#include "core/log.h"
#include "platform/platform_error.h"

#include <QPointer>

namespace tarvik {

OnlineStatus::OnlineStatus(ConnectivityMonitor *monitor, QObject *parent)
    : QObject(parent), m_monitor(monitor)
{
    if (!m_monitor)
        return;
    m_changes = m_monitor->onChanged([this](const ConnectivityResult &result) {
        m_streamed = true;
        hold(result);
    });
    startDetached(readOnce(), "online status");
}

bool OnlineStatus::isOnline() const
{
    return !m_result.contains(ConnectionKind::none);
}

QCoro::Task<void> OnlineStatus::readOnce()
{
    // The object may be destroyed while check() is awaited, so this pointer is tested before any
    // member is touched again.
    QPointer<OnlineStatus> self(this);
    ConnectivityResult result;
    try {
        result = co_await m_monitor->check();
    } catch (const PlatformError &e) {
        qCWarning(lcApp) << "Connectivity not read:" << e.what();
        co_return;
    }
    // A change heard meanwhile is newer than this answer.
    if (self && !self->m_streamed)
        self->hold(result);
}

void OnlineStatus::hold(const ConnectivityResult &result)
{
    const bool before = isOnline();
    m_result = result;
    if (isOnline() != before)
        Q_EMIT changed(isOnline());
}

OnlineStatus *useOnlineStatus(QObject &view, ConnectivityMonitor *monitor)
{
    return new OnlineStatus(monitor, &view);
}

} // namespace tarvik
