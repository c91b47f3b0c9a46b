#pragma once

// Where equipment are: the registry's map tab (the company's locations, one at a time, a
// plan as its image, a geographic map with the equipment markers) and the detail's location
// tab (each plan with the equipment's layer over it, each map with the equipment's marker).

#include "models/equipment/equipment.h"
#include "models/location/location.h"
#include "modules/equipment/map_page.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tarvik {

class EquipmentBloc;
class EquipmentGeneralBloc;
class EquipmentGeneralTabBloc;
class Geolocation;
class LocationBloc;
class Navigator;
class Notify;
class PlanViewItem;
class SettingBloc;
class StatusCubit;
class UserSettingBloc;

// The position of a device without a location service: it has none, and says so once.
Geolocation &noMapGeolocation();

// Bytes of an address or a server path; throws when they cannot be had.
using MapFetch = std::function<QCoro::Task<QByteArray>(QString url)>;

struct EquipmentMapServices
{
    LocationBloc &locations;
    Navigator &navigator;
    MapServices map;
    MapFetch fetch; // none: no picture is fetched
    QString apiHost;
    Geolocation &geolocation = noMapGeolocation();
    // The colour of the company's first status, for markers without their own.
    std::optional<QString> fallbackColour;
};

// What the pins of a plan follow: the equipment (their colour, what a tap opens), the pin
// filters of the user's settings, the statuses (the colour of pins without their own) and the
// detail's first tab.
struct PlanViewServices
{
    LocationBloc &locations;
    const EquipmentBloc &equipment;
    UserSettingBloc &settings;
    const StatusCubit &statuses;
    const EquipmentGeneralTabBloc &generalTab;
    Navigator &navigator;
    // A pin filter that could not be saved is told here.
    Notify &notify;
    // The company's naming of the custom texts the pin filter offers.
    const SettingBloc &companySettings;
    MapFetch fetch; // none: the plan's picture is never had
    QString apiHost;
    // The people, contractors, suppliers and departments a custom text is filtered by.
    std::function<QList<std::pair<Value, QString>>(const QString &dataType)> filterChoices{};
};

// The equipment that get a marker: a main geometry that is not a line.
QList<Equipment> equipmentWithMarkers(const QList<Equipment> &list);
// The colour of a marker's glyph: the general colour, its state colour, then the fallback, the
// first that is not blank; black without any.
QString markerColour(const Equipment &equipment, const std::optional<QString> &fallback);
// The address of a file path (a picture, a document): as it is when it begins with "http",
// else under the server.
QString pictureAddress(const QString &apiHost, const QString &path);
// The markers of the equipment, in order; a picture path that cannot be fetched gives none.
QCoro::Task<std::optional<QList<GoogleMapCustomMarker>>>
buildEquipmentMarkers(QList<Equipment> list, std::optional<QString> fallbackColour, QString apiHost,
                      MapFetch fetch);
// The locations the detail's tab shows: those with a layer, or with "geo_data" holding a
// "lat" and a "lng".
QList<Location> shownEquipmentLocations(const QList<Location> &list);
// A plan picture decoded from its data text (what precedes the first "," is dropped).
QImage imageFromDataText(const QString &text);
// An SVG document drawn at its own size, 800 x 600 for a size it does not give.
QImage rasterizeSvg(const QByteArray &svg);

// A plan: its picture fitted in the card, with the equipment's layer over it at half opacity.
class EquipmentLocationImageView final : public QWidget
{
    Q_OBJECT
public:
    EquipmentLocationImageView(Location location, MapFetch fetch, QWidget *parent = nullptr);
    ~EquipmentLocationImageView() override;

    bool isLoading() const { return m_loading; }
    const QImage &plan() const { return m_plan; }
    const QImage &layer() const { return m_layer; }
    QSize sizeHint() const override { return {300, 300}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<QImage> loadAddress(QString address);

    Location m_location;
    MapFetch m_fetch;
    QImage m_plan;
    QImage m_layer;
    bool m_loading = true;
    std::shared_ptr<bool> m_alive;
};

// The registry's map tab.
class EquipmentMapView final : public QWidget
{
    Q_OBJECT
public:
    EquipmentMapView(EquipmentMapServices services, PlanViewServices plans,
                     std::optional<qint64> menuId, QWidget *parent = nullptr);
    ~EquipmentMapView() override;

    // A new list builds the markers again; the search narrows them by title.
    void setInputs(const QList<Equipment> &list, const std::optional<QString> &search);
    const QList<GoogleMapCustomMarker> &markers() const { return m_markers; }
    QComboBox *locationChoice() const { return m_choice; }
    std::optional<qint64> shownLocation() const { return m_selected; }
    // The map of the shown location, null for a plan.
    GoogleMapView *map() const { return m_map; }
    PlanViewItem *plan() const;
    void chooseLocation(qint64 id);
    // The round button that opens the pin filter of the shown location.
    QAbstractButton *filterButton() const;
    // Opens the pin filter sheet of the shown location.
    void openFilter();
    // 0 progress, 1 the location, 2 the failure with "Réessayer", 3 no location at all.
    int shownPage() const;

private:
    QCoro::Task<void> rebuildMarkers(QList<Equipment> list);
    QCoro::Task<void> askPosition();
    void rebuild();
    QList<GoogleMapCustomMarker> shownMarkers() const;
    MapPoint centreOf(const Location &location) const;

    EquipmentMapServices m_services;
    QList<Equipment> m_list;
    std::optional<QString> m_search;
    QList<GoogleMapCustomMarker> m_markers;
    quint64 m_generation = 0;
    std::optional<qint64> m_selected;
    std::optional<MapPoint> m_device;
    QStackedWidget *m_stack;
    QComboBox *m_choice;
    QAbstractButton *m_filter;
    QLabel *m_name;
    QVBoxLayout *m_body;
    QPointer<QWidget> m_shown;
    QString m_shownKey;
    QPointer<GoogleMapView> m_map;
    QPointer<PlanViewItem> m_plan;
    PlanViewServices m_plans;
    std::optional<qint64> m_menuId;
    std::shared_ptr<bool> m_alive;
};

// The detail's location tab.
class EquipmentLocationView final : public QWidget
{
    Q_OBJECT
public:
    EquipmentLocationView(EquipmentMapServices services, EquipmentGeneralBloc &general,
                          const Equipment &equipment, QWidget *parent = nullptr);
    ~EquipmentLocationView() override;

    const QList<GoogleMapCustomMarker> &markers() const { return m_markers; }
    // The ids of the locations shown, in order.
    QList<qint64> shownLocations() const { return m_shown; }
    bool showsEmpty() const;
    // The load failed: its words and "Réessayer" show.
    bool showsFailure() const;

private:
    QCoro::Task<void> buildMarker(Equipment equipment);
    void rebuild();

    EquipmentMapServices m_services;
    EquipmentGeneralBloc &m_general;
    QList<GoogleMapCustomMarker> m_markers;
    QList<qint64> m_shown;
    QList<Location> m_shownData;
    bool m_markersChanged = false;
    QVBoxLayout *m_column;
    QWidget *m_progress;
    QWidget *m_failure;
    QWidget *m_empty;
    QList<QPointer<QWidget>> m_items;
    std::shared_ptr<bool> m_alive;
};

} // namespace tarvik
