/*
 * Watches API traffic for the maintenance path and, once it is seen, fails that request, cancels
 * the others and refuses new ones. The answer, error and redirect handlers all lead to activate,
 * which throws, so a request that revealed maintenance does not go on as a success. The flag and
 * the cancel token they share are process-wide.
 */
#include "config/maintenance_hook.h"

#include "core/navigator.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tarvik {

namespace {

struct MaintenanceState
{
    bool active = false;
    std::shared_ptr<CancelToken> token;
};

MaintenanceState &state()
{
    static MaintenanceState s;
    return s;
}

bool revealsMaintenance(QStringView text)
{
    return text.contains(Maintenance::kPagePath);
}

} // namespace

void Maintenance::onRequest(ApiRequest &request)
{
    auto &s = state();
    // All requests share this token, so a single cancel reaches each one under way.
    if (!s.token)
        s.token = std::make_shared<CancelToken>();
    request.cancelToken = s.token;
    if (s.active)
        throw ApiError(ApiErrorKind::Cancelled, QString(kActivePayload), request);
}

void Maintenance::onResponse(ApiResponse &response)
{
    if (revealsMaintenance(response.finalUrl))
        activate(response.request);
}

void Maintenance::onError(ApiError &error)
{
    const auto &response = error.response();
    if (!response || response->status != 302)
        return;
    for (const QByteArray &location : response->headerValues("location")) {
        // activate throws, so the first matching header ends the loop.
        if (revealsMaintenance(QString::fromUtf8(location)))
            activate(error.request());
    }
}

void Maintenance::onHopAnswer(const ApiRequest &request, const ApiHop &hop)
{
    if (!hop.next.isEmpty() && revealsMaintenance(hop.next.toString()))
        activate(request);
}

void Maintenance::activate(const ApiRequest &request)
{
    auto &s = state();
    // A later detection skips the switch and the navigation but still throws below, so its own
    // request fails too.
    if (!s.active) {
        s.active = true;
        // Swap first: a request started from a cancellation handler gets the fresh token and
        // is then refused by the flag.
        const auto old = std::exchange(s.token, std::make_shared<CancelToken>());
        if (old)
            old->cancel();
        // After the current handler returns, so the failure reaches its caller first.
        if (auto *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                    app,
                    [] {
                        // Looked up when the queued call runs; without a navigator by then, no
                        // screen opens.
                        if (auto *navigator = rootNavigator())
                            navigator->pushAndRemoveAll(QString(kRoute));
                    },
                    Qt::QueuedConnection);
        }
    }
    throw ApiError(ApiErrorKind::BadResponse, QString(kActivatedPayload), request);
}

bool Maintenance::isActive()
{
    return state().active;
}

// After activation this is the fresh token, not the cancelled one.
std::shared_ptr<CancelToken> Maintenance::sharedToken()
{
    return state().token;
}

void Maintenance::resetForTesting()
{
    // Drops the token without cancelling it.
    state() = MaintenanceState();
}

} // namespace tarvik
