/*
 * Answers position requests from Qt's default position source, which source() creates on first use
 * and keeps. Without a source, the service counts as disabled, the permission as denied, and
 * currentPosition() throws serviceDisabled. Otherwise currentPosition() asks for one update and
 * suspends until a position or an error signal settles its Completion. The source is the parent of
 * each request's context, so its destruction fails the requests still waiting.
 */
#include "geolocation/geolocation_plugin.h"

#include "common/completion.h"
#include "platform/platform_error.h"

#include <QGeoPositionInfoSource>

namespace tarvik::plugins {

namespace {

constexpr int kPositionTimeoutMs = 30000;

QString codeOf(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return QStringLiteral("accessDenied");
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("serviceClosed");
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return QStringLiteral("timeout");
    case QGeoPositionInfoSource::NoError:
    case QGeoPositionInfoSource::UnknownSourceError:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

GeolocationPlugin::GeolocationPlugin() = default;
GeolocationPlugin::~GeolocationPlugin() = default;

QGeoPositionInfoSource *GeolocationPlugin::source()
{
    // The flag and not the pointer records the attempt, so a system without a source is asked just
    // once and null is returned from then on.
    if (!std::exchange(m_triedSource, true))
        m_source.reset(QGeoPositionInfoSource::createDefaultSource(nullptr));
    return m_source.get();
}

QCoro::Task<bool> GeolocationPlugin::isServiceEnabled()
{
    auto *positions = source();
    // A source can exist without a usable positioning method, which counts as disabled.
    co_return positions
            && positions->supportedPositioningMethods()
                    != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> GeolocationPlugin::checkPermission()
{
    co_return source() ? LocationPermission::whileInUse : LocationPermission::denied;
}

QCoro::Task<LocationPermission> GeolocationPlugin::requestPermission()
{
    // Nothing is asked of the user here; the answer is that of checkPermission().
    co_return co_await checkPermission();
}

QCoro::Task<GeoPosition> GeolocationPlugin::currentPosition()
{
    auto *positions = source();
    if (!positions)
        throw PlatformError(QStringLiteral("serviceDisabled"),
                            QStringLiteral("the system offers no position source"));
    QFuture<GeoPosition> answer;
    {
        // Ends with this block, so that only the handlers hold the request and it is cancelled
        // when they go.
        Completion<GeoPosition> done;
        // One answer per request: the context goes with the first one, or with the source.
        auto *context = new QObject(positions);
        QObject::connect(positions, &QGeoPositionInfoSource::positionUpdated, context,
                         [done, context](const QGeoPositionInfo &info) {
                             GeoPosition position;
                             position.latitude = info.coordinate().latitude();
                             position.longitude = info.coordinate().longitude();
                             // Not every source measures accuracy; without it the field keeps its
                             // initial value.
                             if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
                                 position.accuracy
                                         = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
                             position.timestamp = info.timestamp();
                             done.succeed(position);
                             context->deleteLater();
                         });
        QObject::connect(positions, &QGeoPositionInfoSource::errorOccurred, context,
                         [done, context](QGeoPositionInfoSource::Error error) {
                             done.fail(PlatformError(codeOf(error),
                                                     QStringLiteral("no position could be had")));
                             context->deleteLater();
                         });
        answer = done.future();
        // Requested after both connections stand, so an answer given within the call is not lost.
        // After 30 seconds without a position the source reports an error, which becomes
        // "timeout".
        positions->requestUpdate(kPositionTimeoutMs);
    }
    co_return co_await answer;
}

} // namespace tarvik::plugins
