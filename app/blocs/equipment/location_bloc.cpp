/*
 * Loads locations and plan pins in coroutines that turn one event into a series of published
 * states. Each handler publishes loading, then awaits the repository; the two location loads pass
 * their list through updateLocationPaths, which gives SVG plans a PNG path, and put it in a box
 * before publishing success. When a request fails because the device is offline, the handlers
 * answer from the boxes instead; other failures are logged and published as an error. Every new
 * state starts as a copy of the current one, so the fields a handler does not set survive.
 */
#include "blocs/equipment/location_bloc.h"

#include "blocs/equipment/equipment_failures.h"
#include "blocs/equipment/equipment_log.h"
#include "repositories/image_repository.h"
#include "repositories/location_repository.h"
#include "storages/asset_boxes.h"

namespace tarvik {

namespace {

QString withoutLeadingSlashes(QString path)
{
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

// For an equipment's locations only the path part of `imageUrl` is used, so host and query go, and
// the leading slashes too: "/plans/a.svg" becomes "plans/a.svg". Other locations use `path`
// unchanged. An empty result makes the caller skip the location.
QString imagePathOf(const Location &location, bool ofEquipment)
{
    if (!ofEquipment)
        return location.path.value_or(QString());
    if (!location.imageUrl || location.imageUrl->isEmpty())
        return QString();
    return withoutLeadingSlashes(QUrl(*location.imageUrl).path());
}

} // namespace

LocationBloc::LocationBloc(LocationRepository &repository, ImageRepository &images,
                           LocationBox &box, ImageBox &imageBox, LocationPinBox &pinBox,
                           QUrl apiHost, Precache precache)
    : m_repository(repository), m_images(images), m_box(box), m_imageBox(imageBox),
      m_pinBox(pinBox), m_apiHost(std::move(apiHost)), m_precache(std::move(precache))
{
    setPublicationLog(lcLogicEquipment(), "LocationBloc");
    on<LocationGetEvent>(&LocationBloc::onGet);
    on<LocationGetByEquipmentEvent>(&LocationBloc::onGetByEquipment);
    on<LocationGetPinsEvent>(&LocationBloc::onGetPins);
}

bool LocationBloc::isSvgImage(const QString &path)
{
    return path.trimmed().toLower().endsWith(QStringLiteral(".svg"));
}

std::optional<QString> LocationBloc::trimAfterPublic(const QString &path)
{
    QString forward = path;
    forward.replace(u'\\', u'/');
    const qsizetype at = forward.indexOf(QStringLiteral("public/"));
    if (at < 0)
        return std::nullopt;
    // 7 is the length of "public/". In "storage\public\plans\a.png" the match is at 8, so the text
    // from 15 on is returned: "plans/a.png".
    return forward.mid(at + 7);
}

// An argument left out keeps its field as it is, while an empty list replaces the old one;
// `status` is overwritten on every call.
void LocationBloc::emitWith(StatusEnum status, std::optional<QList<Location>> data,
                            std::optional<QList<Location>> equipmentLocations,
                            std::optional<StatusEnum> equipmentStatus)
{
    LocationState next = state();
    if (data)
        next.data = std::move(*data);
    if (equipmentLocations)
        next.equipmentLocations = std::move(*equipmentLocations);
    next.status = status;
    if (equipmentStatus)
        next.equipmentStatus = *equipmentStatus;
    emitState(std::move(next));
}

QCoro::Task<QList<Location>> LocationBloc::updateLocationPaths(QList<Location> list,
                                                               bool ofEquipment)
{
    for (Location &location : list) {
        const QString path = imagePathOf(location, ofEquipment);
        if (path.isEmpty() || !isSvgImage(path))
            continue;
        // An entry without a rendition counts as a miss, so its image is sent for conversion
        // again.
        if (const std::optional<LocationPathInfo> cached = m_imageBox.get(MapKey(path));
            cached && !cached->convertPath.value_or(QString()).isEmpty()) {
            location = location.copyWith(cached->convertPath, cached);
            continue;
        }
        const Value answer = co_await m_images.convertImageSVGToPNG(path);
        // Without an answer the location stays as loaded and nothing is remembered, so the next
        // load asks again. An exception instead leaves the loop and reaches the calling handler's
        // catch.
        if (answer.isNull())
            continue;
        const LocationPathInfo read = LocationPathInfo::fromJson(answer.toMap());
        const std::optional<QString> trimmed = trimAfterPublic(read.pngPath.value_or(QString()));
        // The PNG path cut after "public/" wins; the answer's own `convertPath` serves only when
        // that cut finds nothing.
        const std::optional<QString> rendition = trimmed ? trimmed : read.convertPath;
        const LocationPathInfo info = read.copyWith(rendition);
        location = location.copyWith(rendition, info);
        // Stored under the same path the lookup above uses; the load does not wait for the write.
        startDetached(m_imageBox.put(path, info), "storing a converted plan");
    }
    precacheImages(list);
    co_return list;
}

void LocationBloc::precacheImages(const QList<Location> &list) const
{
    if (!m_precache)
        return;
    const QString host = m_apiHost.toString();
    for (const Location &location : list) {
        QString relative;
        if (location.isSVG.value_or(false) && !location.convertPath.value_or(QString()).isEmpty())
            relative = *location.convertPath;
        else if (!location.path.value_or(QString()).isEmpty())
            relative = *location.path;
        else
            continue;
        // The join below adds its own slash, so one leading slash is dropped here.
        if (relative.startsWith(u'/'))
            relative.remove(0, 1);
        m_precache(QUrl(host + u'/' + relative));
    }
}

QCoro::Task<void> LocationBloc::onGet(const LocationGetEvent &)
{
    // The list is emptied as soon as loading starts, so after an error it is empty rather than
    // stale.
    emitWith(StatusEnum::loading, QList<Location>());
    std::exception_ptr failure;
    try {
        QList<Location> list = co_await m_repository.getLocations();
        list = co_await updateLocationPaths(std::move(list), false);
        m_box.addAll(list);
        emitWith(StatusEnum::success, list);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        QList<Location> stored;
        for (const Location &l : m_box.getAll().values()) {
            // Both location loads write to this box, so entries tied to an equipment are left out
            // here.
            if (!l.equipmentId)
                stored.append(l);
        }
        emitWith(StatusEnum::success, stored);
        co_return;
    }
    logFailure("Loading the locations", failure);
    emitWith(StatusEnum::error);
}

QCoro::Task<void> LocationBloc::onGetByEquipment(const LocationGetByEquipmentEvent &event)
{
    // Both statuses change, but the locations of the equipment asked for before stay in the state
    // until new ones are published.
    emitWith(StatusEnum::loading, std::nullopt, std::nullopt, StatusEnum::loading);
    std::exception_ptr failure;
    try {
        QList<Location> list = co_await m_repository.getLocationsByEquipment(event.equipmentId);
        list = co_await updateLocationPaths(std::move(list), true);
        m_box.addAll(list);
        emitWith(StatusEnum::success, std::nullopt, list, StatusEnum::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        QList<Location> stored;
        for (const Location &l : m_box.getAll().values()) {
            // An entry without an equipment id never equals the asked one. Finding no match still
            // ends in success, with an empty list.
            if (l.equipmentId == event.equipmentId)
                stored.append(l);
        }
        emitWith(StatusEnum::success, std::nullopt, stored, StatusEnum::success);
        co_return;
    }
    logFailure("Loading an equipment's locations", failure);
    emitWith(StatusEnum::error, std::nullopt, std::nullopt, StatusEnum::error);
}

QCoro::Task<void> LocationBloc::onGetPins(const LocationGetPinsEvent &event)
{
    emitWith(StatusEnum::loading);
    std::exception_ptr failure;
    try {
        const LocationPin pins = co_await m_repository.getLocationPins(event.locationId);
        m_pinBox.put(MapKey(event.locationId), pins);
        // Copied after the await, so states published meanwhile are kept, and the pins of other
        // plans stay in the hash.
        LocationState next = state();
        next.pinsByLocation.insert(event.locationId, pins);
        next.status = StatusEnum::success;
        emitState(std::move(next));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        // Offline without stored pins falls through to the error below, unlike the location loads,
        // which succeed with whatever the box holds.
        if (std::optional<LocationPin> stored = m_pinBox.get(MapKey(event.locationId))) {
            LocationState next = state();
            next.pinsByLocation.insert(event.locationId, std::move(*stored));
            next.status = StatusEnum::success;
            emitState(std::move(next));
            co_return;
        }
    }
    logFailure("Loading a plan's pins", failure);
    emitWith(StatusEnum::error);
}

} // namespace tarvik
