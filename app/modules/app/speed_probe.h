#pragma once

// The connection-speed probe that decides whether the real-time subscription is worth opening:
// one plain GET of a small image, outside the shared client and its hooks.

#include <QCoro/QCoroTask>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace tarvik {

class Clock;

class ConnectionSpeedProbe
{
public:
    virtual ~ConnectionSpeedProbe() = default;
    // Kilobytes per second; 0.0 on any failure.
    virtual QCoro::Task<double> measure() = 0;
};

// The declared size in kilobytes over the elapsed seconds; 0.0 without a declared size. An
// answer within the clock's resolution counts as one millisecond.
double transferRate(qint64 contentLength, qint64 elapsedMs);

// The probe's address unless a setting names another: a small image that stays put.
QUrl defaultSpeedProbeAddress();

class HttpSpeedProbe final : public ConnectionSpeedProbe
{
public:
    // `clock` times the request and must outlive the probe.
    HttpSpeedProbe(QUrl address, const Clock &clock);
    ~HttpSpeedProbe() override;

    QCoro::Task<double> measure() override;

private:
    QUrl m_address;
    const Clock &m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace tarvik
