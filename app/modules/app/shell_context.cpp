/*
 * Stands in for native services a platform lacks: the calls report the absent part, then give an
 * empty subscription, a rate of zero or an error.
 */
#include "modules/app/shell_context.h"

#include "core/notify.h"
#include "platform/platform_error.h"

namespace tarvik {

QCoro::Task<ConnectivityResult> NoConnectivityMonitor::check()
{
    reportAbsentPart("connectivity monitor");
    throw PlatformError(QStringLiteral("absent"),
                        QStringLiteral("no connectivity service: the device counts as offline"));
    // Not reached, but it makes the body a coroutine, so the error is delivered when the task is
    // awaited, where ShellSync::initConnectivity catches it.
    co_return ConnectivityResult{ConnectionKind::none};
}

Subscription NoConnectivityMonitor::onChanged(std::function<void(const ConnectivityResult &)>)
{
    reportAbsentPart("connectivity monitor");
    return {};
}

Subscription NoDeepLinks::onLink(std::function<void(const QUrl &)>)
{
    reportAbsentPart("deep link source");
    return {};
}

QCoro::Task<double> NoSpeedProbe::measure()
{
    reportAbsentPart("connection speed probe");
    co_return 0.0;
}

void ShellContext::notifyError(const QString &text, int durationMs) const
{
    services.notify.showGlobalSnackBar(text, NoticeKind::Error, durationMs);
}

} // namespace tarvik
