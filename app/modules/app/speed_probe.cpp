/*
 * Times one GET and converts the size the server declares into kilobytes per second. measure()
 * takes the clock before the request and after its end, then leaves the arithmetic to
 * transferRate().
 */
#include "modules/app/speed_probe.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tarvik {

double transferRate(qint64 contentLength, qint64 elapsedMs)
{
    if (contentLength <= 0)
        return 0.0;
    // Raising 0 ms to 1 avoids a division by zero. 51200 bytes in 250 ms give 50 / 0.25 = 200.
    const double seconds = double(std::max<qint64>(elapsedMs, 1)) / 1000.0;
    return double(contentLength) / 1024.0 / seconds;
}

QUrl defaultSpeedProbeAddress()
{
    return QUrl(QStringLiteral("https://upload.wikimedia.org/wikipedia/commons/thumb/4/47/"
                               "PNG_transparency_demonstration_1.png/"
                               "280px-PNG_transparency_demonstration_1.png"));
}

HttpSpeedProbe::HttpSpeedProbe(QUrl address, const Clock &clock)
    : m_address(std::move(address)), m_clock(clock),
      m_network(std::make_unique<QNetworkAccessManager>())
{ }

HttpSpeedProbe::~HttpSpeedProbe() = default;

QCoro::Task<double> HttpSpeedProbe::measure()
{
    QNetworkRequest request(m_address);
    request.setTransferTimeout(50 * 1000);
    const qint64 started = m_clock.nowMs();
    QPointer<QNetworkReply> reply = m_network->get(request);
    // A reply that has already finished will not signal again, so waiting on it would never end.
    if (!reply->isFinished())
        co_await nextSignal(reply.get(), &QNetworkReply::finished);
    // The reply belongs to m_network and goes with it; leaving here keeps m_clock untouched in
    // that case.
    if (!reply)
        co_return 0.0;
    // Deleted once this coroutine has left the reply's finished signal.
    reply->deleteLater();
    const qint64 elapsed = m_clock.nowMs() - started;
    // Any failure is a rate of 0.0, an error answer with a body included.
    if (reply->error() != QNetworkReply::NoError
        || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        qCInfo(lcHttp) << "Speed probe failed:" << reply->errorString();
        co_return 0.0;
    }
    // The body is not counted: an answer without this header yields 0.0.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    co_return transferRate(length.isValid() ? length.toLongLong() : 0, elapsed);
}

} // namespace tarvik
