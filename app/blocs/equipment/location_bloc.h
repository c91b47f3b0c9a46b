#pragma once

// `LocationBloc`: the company's locations (plans and maps), the locations of the equipment
// asked for last and the pins of every plan opened so far, kept for showing them offline. SVG
// plans get a PNG rendition from the server once per image path, remembered in the box
// "imageConvertCache"; after each load the plan images are handed to the image cache so they
// open quickly, offline too.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/location/location.h"

#include <QHash>
#include <QUrl>

#include <functional>

namespace tarvik {

class ImageBox;
class ImageRepository;
class LocationBox;
class LocationPinBox;
class LocationRepository;

struct LocationState
{
    QList<Location> data;
    QList<Location> equipmentLocations;
    QHash<qint64, LocationPin> pinsByLocation;
    StatusEnum status = StatusEnum::unknown;
    // The outcome of the last load of an equipment's locations alone: the other loads share
    // `status`, and the location tab must tell a failure from an equipment placed nowhere.
    StatusEnum equipmentStatus = StatusEnum::unknown;

    friend bool operator==(const LocationState &, const LocationState &) = default;
};

struct LocationGetEvent
{ };

struct LocationGetByEquipmentEvent
{
    qint64 equipmentId = 0;
};

struct LocationGetPinsEvent
{
    qint64 locationId = 0;
};

class LocationBloc : public StateHolder<LocationState>
{
public:
    // Starts the download of an image into the image cache; its outcome is not reported.
    using Precache = std::function<void(const QUrl &address)>;

    // All must outlive the holder. `apiHost` is the company server's base address.
    LocationBloc(LocationRepository &repository, ImageRepository &images, LocationBox &box,
                 ImageBox &imageBox, LocationPinBox &pinBox, QUrl apiHost, Precache precache = {});

    // Whether the path, trimmed and lower-cased, ends with ".svg".
    static bool isSvgImage(const QString &path);
    // Back-slashes made forward, then the text after the first "public/"; none without one.
    static std::optional<QString> trimAfterPublic(const QString &path);

private:
    QCoro::Task<void> onGet(const LocationGetEvent &event);
    QCoro::Task<void> onGetByEquipment(const LocationGetByEquipmentEvent &event);
    QCoro::Task<void> onGetPins(const LocationGetPinsEvent &event);

    QCoro::Task<QList<Location>> updateLocationPaths(QList<Location> list, bool ofEquipment);
    void precacheImages(const QList<Location> &list) const;
    void emitWith(StatusEnum status, std::optional<QList<Location>> data = std::nullopt,
                  std::optional<QList<Location>> equipmentLocations = std::nullopt,
                  std::optional<StatusEnum> equipmentStatus = std::nullopt);

    LocationRepository &m_repository;
    ImageRepository &m_images;
    LocationBox &m_box;
    ImageBox &m_imageBox;
    LocationPinBox &m_pinBox;
    QUrl m_apiHost;
    Precache m_precache;
};

} // namespace tarvik
