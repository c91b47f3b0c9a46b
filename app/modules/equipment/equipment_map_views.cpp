/*
 * Shows where equipment stands, as markers on a Google map or as pictures of a plan, for a list of
 * equipment and for a single one. Free functions turn the models into colours, addresses, images
 * and markers, and the widgets below are built from these. The two larger views send events to the
 * location bloc, watch its state and bring their widgets in line with it in their own rebuild(),
 * which replaces a map or picture only when what it depends on has changed. Pictures, markers and
 * the device position arrive from detached coroutines, which hold a copy of m_alive and test it
 * after a wait before they touch the view again.
 */
#include "modules/equipment/equipment_map_views.h"
#include "modules/equipment/equipment_names.h"
#include "modules/equipment/equipment_view_log.h"
#include "theme/equipment_colours.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/process_filter/filter_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/shared/placeholders.h"
#include "components/sheets/bottom_sheet.h"
#include "core/absent_part.h"
#include "core/async.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "models/location/pin_filter.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/pin_filter_sheet.h"
#include "modules/equipment/plan_view.h"
#include "platform/geolocation.h"
#include "platform/platform_error.h"
#include "theme/theme.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

// Answers for a device without location: the service is off, permission is refused for good, and
// asking for a position throws. EquipmentMapView::askPosition() stops at the first answer, so its
// maps keep the centre of their location.
class NoMapGeolocation final : public Geolocation
{
public:
    QCoro::Task<bool> isServiceEnabled() override
    {
        reportAbsentPart("geolocation");
        co_return false;
    }
    QCoro::Task<LocationPermission> checkPermission() override
    {
        co_return LocationPermission::deniedForever;
    }
    QCoro::Task<LocationPermission> requestPermission() override
    {
        co_return LocationPermission::deniedForever;
    }
    QCoro::Task<GeoPosition> currentPosition() override
    {
        // The co_return after the throw is never reached, but it makes this function a coroutine.
        // The error is therefore kept in the task and rethrown where the caller awaits it, not
        // thrown at the call itself.
        throw PlatformError(QStringLiteral("absent"), QStringLiteral("no location service"));
        co_return GeoPosition{};
    }
};

} // namespace

Geolocation &noMapGeolocation()
{
    return absentPart<NoMapGeolocation>();
}

// Equipment without geometry is dropped, and so is geometry of type "line". Geometry with no type
// counts as a point and stays, because the missing type reads as an empty string.
QList<Equipment> equipmentWithMarkers(const QList<Equipment> &list)
{
    QList<Equipment> out;
    for (const Equipment &e : list) {
        if (e.geometry && e.geometry->type.value_or(QString()) != u"line")
            out.append(e);
    }
    return out;
}

// The first colour that is not blank wins, in the order iconColor, etatColor, fallback, then the
// default. With iconColor "  " and etatColor " #00ff00 " the result is "#00ff00". Blank text has
// to be skipped here, since it would not parse as a colour later.
QString markerColour(const Equipment &equipment, const std::optional<QString> &fallback)
{
    const std::optional<General> &g = equipment.general;
    for (const std::optional<QString> &c :
         {g ? g->iconColor : std::nullopt, g ? g->etatColor : std::nullopt, fallback}) {
        if (c && !c->trimmed().isEmpty())
            return c->trimmed();
    }
    return defaultMarkerColour();
}

// An address that already starts with "http", in either case, is returned as it is. Otherwise the
// leading slashes go, so that exactly one stands between the two parts: "host" with "//img/a.png"
// gives "host/img/a.png".
QString pictureAddress(const QString &apiHost, const QString &path)
{
    if (path.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return path;
    QString relative = path;
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    return apiHost + u'/' + relative;
}

namespace {

QString dataUrl(const QByteArray &png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Scales to a width of 32 and lets the height follow, so 64 by 96 becomes 32 by 48, then encodes
// as PNG whatever the source format was. Bytes that are no image give an empty array, which the
// caller takes as "keep the default pin".
QByteArray resizedMarker(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return {};
    image = image.scaledToWidth(32, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// A missing position, or a missing half of one, reads as 0, so equipment without coordinates lands
// on latitude 0, longitude 0 and is not left out.
MapPoint pointOf(const Equipment &e)
{
    const std::optional<Position> p = e.geometry ? e.geometry->position : std::nullopt;
    return mapPoint(p && p->lat ? *p->lat : 0, p && p->lng ? *p->lng : 0);
}

QWidget *progressBox(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new BusyIndicator(equipmentLook().progressSize, box), 0, Qt::AlignCenter);
    column->addStretch(1);
    return box;
}

// A card that opens the full-screen map on a tap; the map under it takes no taps.
class MapCard final : public QWidget
{
public:
    MapCard(GoogleMapView *map, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("equipmentMapCard"));
        setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        map->setParent(this);
        // The map lets mouse events through to the card beneath it, which is what makes
        // mouseReleaseEvent() below see the tap. Without it the map would take the tap and the
        // full screen would not open.
        map->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(map);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the card and released outside it opens nothing.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

double zoomOf(const Location &l)
{
    return l.map && l.map->zoom ? *l.map->zoom : 14.0;
}

MapPoint locationCentre(const Location &l)
{
    return mapPoint(l.map && l.map->lat ? *l.map->lat : 0, l.map && l.map->lng ? *l.map->lng : 0);
}

} // namespace

// Builds one marker per equipment, in list order: the icon font glyph if one is named, else the
// fetched picture, else the default pin. The arguments are taken by value so that they live in the
// coroutine across its waits. An empty optional means a picture could not be fetched from either
// address; the caller then keeps the markers it has.
QCoro::Task<std::optional<QList<GoogleMapCustomMarker>>>
buildEquipmentMarkers(QList<Equipment> list, std::optional<QString> fallbackColour, QString apiHost,
                      MapFetch fetch)
{
    QList<GoogleMapCustomMarker> out;
    for (const Equipment &e : list) {
        GoogleMapCustomMarker marker;
        marker.title = e.name;
        marker.position = pointOf(e);
        marker.equipmentId = e.id;
        const std::optional<QString> iconName = e.general ? e.general->icon : std::nullopt;
        const std::optional<QString> picture = e.geometry ? e.geometry->icon : std::nullopt;
        if (iconName && !iconName->isEmpty()) {
            try {
                const QByteArray png = co_await createIconFromIconMoon(
                        QColor::fromString(markerColour(e, fallbackColour)),
                        TarvikIcons::getIconData(*iconName));
                marker.iconDataUrl = dataUrl(png);
            } catch (const IconImageError &) {
                // A glyph that draws nothing leaves the default pin.
            }
        } else if (picture && !picture->isEmpty() && fetch) {
            QByteArray bytes;
            // The second attempt cannot sit in the catch block, because C++ does not allow
            // co_await inside a handler. This flag carries the failure out of it.
            bool fetched = false;
            try {
                // The path is first joined to the host unchanged, which works when it begins with
                // a slash. If that fails, pictureAddress() is tried: "host" and "a.png" give
                // "hosta.png" here and "host/a.png" there, and a full http address is used alone.
                bytes = co_await fetch(apiHost + *picture);
                fetched = true;
            } catch (const std::exception &error) {
                qCInfo(lcUiEquipment) << "marker picture, first address:" << error.what();
            }
            if (!fetched) {
                try {
                    bytes = co_await fetch(pictureAddress(apiHost, *picture));
                } catch (const std::exception &error) {
                    // The markers built before stay.
                    qCWarning(lcUiEquipment) << "marker picture:" << error.what();
                    // One picture that fails at both addresses ends the whole build, including the
                    // markers already made in this run.
                    co_return std::nullopt;
                }
            }
            // Empty or undecodable bytes are not a failure: the marker is still added, with the
            // default pin.
            const QByteArray png = bytes.isEmpty() ? QByteArray() : resizedMarker(bytes);
            if (!png.isEmpty())
                marker.iconDataUrl = dataUrl(png);
        }
        out.append(marker);
    }
    co_return out;
}

// Keeps a location that has a layer picture, or whose geo_data map holds both lat and lng. Only
// the presence of the two keys is tested, not their values. The order of the list is kept.
QList<Location> shownEquipmentLocations(const QList<Location> &list)
{
    QList<Location> out;
    for (const Location &l : list) {
        bool geo = false;
        if (l.geoData) {
            const Value &inner = (*l.geoData)[MapKey("geo_data")];
            geo = inner.isMap() && inner.toMap().contains(MapKey("lat"))
                    && inner.toMap().contains(MapKey("lng"));
        }
        if (l.layer || geo)
            out.append(l);
    }
    return out;
}

// Takes the text after the first comma, so both "data:image/png;base64,AAAA" and a bare "AAAA" are
// decoded from "AAAA". Decoding stops at the first invalid character, and any failure gives a null
// image, which paintEvent() simply does not draw.
QImage imageFromDataText(const QString &text)
{
    const qsizetype comma = text.indexOf(u',');
    const QByteArray::FromBase64Result decoded
            = QByteArray::fromBase64Encoding((comma >= 0 ? text.mid(comma + 1) : text).toLatin1(),
                                             QByteArray::AbortOnBase64DecodingErrors);
    QImage image;
    if (decoded && !decoded.decoded.isEmpty())
        image.loadFromData(decoded.decoded);
    return image;
}

QImage rasterizeSvg(const QByteArray &svg)
{
    QBuffer buffer;
    buffer.setData(svg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    const QSize own = reader.size();
    // The size must be set before read(), as the drawing is rendered at that size. Each side falls
    // back on its own: an SVG that reports no size is rendered at 800 by 600. An SVG that cannot
    // be read gives a null image.
    reader.setScaledSize(
            QSize(own.width() > 0 ? own.width() : 800, own.height() > 0 ? own.height() : 600));
    return reader.read();
}

// ---- EquipmentLocationImageView

EquipmentLocationImageView::EquipmentLocationImageView(Location location, MapFetch fetch,
                                                       QWidget *parent)
    : QWidget(parent), m_location(std::move(location)), m_fetch(std::move(fetch)),
      m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("equipmentPlan"));
    setMinimumHeight(300);
    // The task starts running at once, up to its first wait, so m_loading is already set when the
    // widget is first painted.
    startDetached(load(), "plan pictures");
}

// Coroutines that are still waiting own a copy of the shared pointer, so they can read the flag
// after the view is gone and stop there.
EquipmentLocationImageView::~EquipmentLocationImageView()
{
    *m_alive = false;
}

// Returns a null image when there is nothing to fetch with or the bytes do not decode; an error of
// the fetch itself passes to load(). After the wait only locals are used, so m_alive needs no test
// here. SVG is told by the end of the address, ignoring case and outer spaces, and is drawn by
// rasterizeSvg().
QCoro::Task<QImage> EquipmentLocationImageView::loadAddress(QString address)
{
    if (address.startsWith(u"data:"))
        co_return imageFromDataText(address);
    if (!m_fetch)
        co_return QImage();
    const QByteArray bytes = co_await m_fetch(address);
    if (address.trimmed().toLower().endsWith(u".svg"))
        co_return rasterizeSvg(bytes);
    QImage image;
    image.loadFromData(bytes);
    co_return image;
}

// The embedded picture goes before the address, and the layer is loaded after the plan. The plan
// is stored before the layer is asked for, so a layer that fails still leaves the plan to be
// drawn.
QCoro::Task<void> EquipmentLocationImageView::load()
{
    const std::shared_ptr<bool> alive = m_alive;
    m_loading = true;
    try {
        QImage plan;
        if (m_location.imageBase64Decrypted)
            plan = imageFromDataText(*m_location.imageBase64Decrypted);
        else if (m_location.imageUrl)
            plan = co_await loadAddress(*m_location.imageUrl);
        if (!*alive)
            co_return;
        m_plan = plan;
        if (m_location.layer) {
            QImage layer = co_await loadAddress(*m_location.layer);
            if (!*alive)
                co_return;
            m_layer = layer;
        }
    } catch (const std::exception &error) {
        qCInfo(lcUiEquipment) << "Error loading images:" << error.what();
    }
    // Reached after an error too, and the error may have come when the view was already destroyed,
    // hence one more test before the members are written.
    if (!*alive)
        co_return;
    m_loading = false;
    update();
}

void EquipmentLocationImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ThemeData &theme = currentTheme();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), equipmentLook(theme).fill);
    if (m_loading) {
        painter.setPen(equipmentLook(theme).muted);
        painter.drawText(rect(), Qt::AlignCenter, uiText(u"Chargement..."));
        return;
    }
    // Scales the image to the largest size that fits the inset box without distortion and centres
    // it. In a widget of 400 by 300 with no inset, an image of 800 by 400 is drawn at 400 by 200,
    // starting 50 from the top.
    const auto fit = [this](const QImage &image, int inset) {
        const QRect box = rect().adjusted(inset, inset, -inset, -inset);
        QSize size = image.size().scaled(box.size(), Qt::KeepAspectRatio);
        return QRect(box.x() + (box.width() - size.width()) / 2,
                     box.y() + (box.height() - size.height()) / 2, size.width(), size.height());
    };
    if (!m_plan.isNull())
        painter.drawImage(fit(m_plan, 0), m_plan);
    // Drawn after the plan, so that it lies on top, at half opacity so that the plan shows
    // through.
    if (!m_layer.isNull()) {
        painter.setOpacity(0.5);
        painter.drawImage(fit(m_layer, 16), m_layer);
    }
}

// ---- EquipmentMapView

EquipmentMapView::EquipmentMapView(EquipmentMapServices services, PlanViewServices plans,
                                   std::optional<qint64> menuId, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_plans(std::move(plans)), m_menuId(menuId),
      m_alive(std::make_shared<bool>(true))
{
    setObjectName(QString::fromLatin1(kEquipmentMapTabName));
    const EquipmentLook &look = equipmentLook();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    // The order in which pages are added fixes the indexes rebuild() uses: 0 progress, 1 the map
    // or plan, 2 the failure, 3 no locations. A page added in between would shift them.
    m_stack->addWidget(progressBox(m_stack));
    auto *page = new QWidget(m_stack);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(look.sideInset, look.rowGap, look.sideInset, look.rowGap);
    column->setSpacing(look.rowGap);
    auto *header = new QWidget(page);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *pin = new QLabel(QString(TarvikIcons::getIconData(QStringLiteral("icon-localisation"))),
                           header);
    pin->setObjectName(QStringLiteral("equipmentGlyph"));
    row->addWidget(pin);
    m_choice = new QComboBox(header);
    m_choice->setObjectName(QStringLiteral("equipmentLocationChoice"));
    m_choice->setAccessibleName(uiText(u"Localisation"));
    m_choice->setMinimumHeight(look.touchTarget);
    row->addWidget(m_choice, 1);
    auto *filter = new QToolButton(header);
    filter->setObjectName(QStringLiteral("pinFilterButton"));
    filter->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-filtre"))));
    filter->setAccessibleName(uiText(u"Filtrer les équipements"));
    filter->setFixedSize(look.touchTarget, look.touchTarget);
    connect(filter, &QToolButton::clicked, this, [this] { openFilter(); });
    m_filter = filter;
    row->addWidget(filter);
    column->addWidget(header);
    auto *divider = new QFrame(page);
    divider->setObjectName(QStringLiteral("equipmentDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    m_name = new QLabel(page);
    m_name->setObjectName(QStringLiteral("equipmentHeading"));
    alignToReading(*m_name);
    column->addWidget(m_name);
    m_body = new QVBoxLayout;
    column->addLayout(m_body, 1);
    m_stack->addWidget(page);
    m_stack->addWidget(equipmentRetryBox(
            uiText(u"Les localisations n'ont pas pu être chargées."),
            [this] { m_services.locations.add(LocationGetEvent{}); }, m_stack, true));
    m_stack->addWidget(new NoneItemText(m_stack));
    outer->addWidget(m_stack);
    // activated comes only from a choice made by the user, unlike currentIndexChanged, which also
    // follows changes made in code. The location id travels as the data of the entry.
    connect(m_choice, &QComboBox::activated, this,
            [this](int index) { chooseLocation(m_choice->itemData(index).toLongLong()); });
    watch(
            m_services.locations, this, [](const LocationState &s) { return s.data; },
            [this](const QList<Location> &, const QList<Location> &) { rebuild(); });
    watch(
            m_services.locations, this, [](const LocationState &s) { return s.status; },
            [this](StatusEnum, StatusEnum) { rebuild(); });
    // The pin filters the markers and the filter button follow.
    watch(
            m_plans.settings, this, [](const UserSettingState &s) { return s.data; },
            [this](const ValueMap &, const ValueMap &) { rebuild(); });
    // Reacts at each failure: the previous filter stays shown, and the user is told why.
    watch(
            m_plans.settings, this, [](const UserSettingState &s) { return s.unsavedMapFilters; },
            [this](int, int) {
                m_plans.notify.showSnackBar(uiText(u"Le filtre n'a pas pu être enregistré."),
                                            NoticeKind::Error);
            });
    m_plans.settings.add(GetUserSettingEvent{});
    startDetached(askPosition(), "device position");
    rebuild();
}

EquipmentMapView::~EquipmentMapView()
{
    *m_alive = false;
}

// Asks for permission only when it is denied but can still be asked for; a refusal for good ends
// here. The service is held through a local pointer so that the view itself is not read after a
// wait until m_alive has been tested.
QCoro::Task<void> EquipmentMapView::askPosition()
{
    Geolocation *geo = &m_services.geolocation;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        if (!co_await geo->isServiceEnabled())
            co_return;
        LocationPermission permission = co_await geo->checkPermission();
        if (permission == LocationPermission::denied) {
            permission = co_await geo->requestPermission();
            if (permission == LocationPermission::denied
                || permission == LocationPermission::deniedForever)
                co_return;
        } else if (permission == LocationPermission::deniedForever) {
            co_return;
        }
        const GeoPosition position = co_await geo->currentPosition();
        if (!*alive)
            co_return;
        m_device = mapPoint(position.latitude, position.longitude);
        // An existing card keeps the centre it was made with for its full-screen map. Clearing the
        // key makes rebuild() create a new card, which then holds the device position.
        m_shownKey.clear();
        rebuild();
    } catch (const std::exception &error) {
        // No position: the maps centre on their own centre.
        qCInfo(lcUiEquipment) << "device position:" << error.what();
    }
}

// Markers are built again only when the list differs, since that may fetch pictures; a new search
// text just filters those already built. The generation is 0 until the first build, so the first
// call builds even for an empty list, which would otherwise equal the initial m_list.
void EquipmentMapView::setInputs(const QList<Equipment> &list, const std::optional<QString> &search)
{
    m_search = search;
    if (m_generation == 0 || !(list == m_list)) {
        m_list = list;
        startDetached(rebuildMarkers(list), "equipment markers");
    }
    rebuild();
}

QCoro::Task<void> EquipmentMapView::rebuildMarkers(QList<Equipment> list)
{
    // Each run takes the next number, and a run that finishes late finds a higher one and drops
    // its result. If run 1 ends after run 2 has started, only the markers of run 2 are kept.
    const quint64 generation = ++m_generation;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QList<GoogleMapCustomMarker>> built
            = co_await buildEquipmentMarkers(equipmentWithMarkers(list), m_services.fallbackColour,
                                             m_services.apiHost, m_services.fetch);
    // m_alive is tested first, because m_generation is a member and must not be read once the view
    // is gone. A failed build leaves the earlier markers in place.
    if (!*alive || generation != m_generation || !built)
        co_return;
    m_markers = std::move(*built);
    m_shownKey.clear();
    rebuild();
}

// Narrows the built markers by the search text and then by the pin filter saved for the selected
// location. Without a selection or a saved filter only the search applies. A marker whose
// equipment is not found is passed on as a null pointer, and passesMapFilter() decides about it.
QList<GoogleMapCustomMarker> EquipmentMapView::shownMarkers() const
{
    QList<GoogleMapCustomMarker> matching
            = m_search ? markersMatching(m_markers, *m_search) : m_markers;
    if (!m_selected)
        return matching;
    const std::optional<ValueMap> filter = selectFilterMap(m_plans.settings, *m_selected);
    if (!filter)
        return matching;
    const QHash<qint64, const Equipment *> byId = equipmentById(m_plans.equipment.state().data);
    QList<GoogleMapCustomMarker> kept;
    for (const GoogleMapCustomMarker &marker : matching) {
        const Equipment *equipment
                = marker.equipmentId ? byId.value(*marker.equipmentId, nullptr) : nullptr;
        if (passesMapFilter(*filter, equipment))
            kept.append(marker);
    }
    return kept;
}

// The position of the device, once known, takes precedence over the centre of each location; the
// zoom still comes from the location.
MapPoint EquipmentMapView::centreOf(const Location &location) const
{
    return m_device ? *m_device : locationCentre(location);
}

QAbstractButton *EquipmentMapView::filterButton() const
{
    return m_filter;
}

// Does nothing before a location is selected, since the filter is stored per location. A location
// with no filter yet opens the sheet on the empty one.
void EquipmentMapView::openFilter()
{
    if (!m_selected)
        return;
    const ValueMap filter
            = selectFilterMap(m_plans.settings, *m_selected).value_or(emptyMapFilter());
    // Copied into the lambda, so that the choices do not depend on this view when the sheet asks
    // for them. With no source the list of choices is empty.
    auto sources = m_plans.filterChoices;
    MapFilterChoices choices = [sources](const QString &dataType, const TypeTextConfig &) {
        QList<MapFilterChoice> out;
        if (sources) {
            for (const auto &[value, label] : sources(dataType))
                out.append({value, label});
        }
        return out;
    };
    auto *content = new FilterSheetContent(m_plans.settings, m_plans.statuses,
                                           getEquipmentCustomNameSetting(m_plans.companySettings),
                                           std::move(choices), *m_selected, filter);
    BottomSheet::open(this, content);
}

PlanViewItem *EquipmentMapView::plan() const
{
    return m_plan.data();
}

// 0 is progress, 1 the map or plan, 2 the failure and 3 no locations.
int EquipmentMapView::shownPage() const
{
    return m_stack->currentIndex();
}

void EquipmentMapView::chooseLocation(qint64 id)
{
    m_selected = id;
    rebuild();
}

// Brings the page, the choice, the filter button and the map or plan in line with the blocs. It
// can be called at any time and as often as needed: as long as the key of the shown widget stays
// the same, that widget is kept.
void EquipmentMapView::rebuild()
{
    const LocationState &state = m_services.locations.state();
    const QList<Location> &locations = state.data;
    if (locations.isEmpty()) {
        // Progress while a load runs; then the failure with "Réessayer", or a company without
        // locations.
        const bool loading
                = state.status == StatusEnum::loading || state.status == StatusEnum::unknown;
        m_stack->setCurrentIndex(loading ? 0 : (state.status == StatusEnum::error ? 2 : 3));
        return;
    }
    m_stack->setCurrentIndex(1);
    const Location *shown = nullptr;
    for (const Location &l : locations) {
        if (m_selected && l.id == *m_selected)
            shown = &l;
    }
    // A selection that is no longer in the list falls back to the first location: with 7 selected
    // and only 3 and 5 left, 3 is shown. m_selected is then set to match, so that the markers and
    // the filter sheet refer to the location on screen.
    if (!shown)
        shown = &locations.first();
    m_selected = shown->id;
    // Yellow while the location's pins are filtered.
    const bool filtering
            = isFiltering(selectFilterMap(m_plans.settings, shown->id).value_or(ValueMap{}));
    // Qt does not apply a style sheet again when a dynamic property changes, so the button is
    // unpolished and polished by hand, and only when the value really changes.
    if (m_filter->property("filtering").toBool() != filtering) {
        m_filter->setProperty("filtering", filtering);
        m_filter->style()->unpolish(m_filter);
        m_filter->style()->polish(m_filter);
    }
    {
        // The list is filled from scratch on each call; the block keeps these changes from
        // reaching anyone listening to the combo box.
        const QSignalBlocker block(m_choice);
        m_choice->clear();
        for (const Location &l : locations)
            m_choice->addItem(l.nom, QVariant::fromValue(l.id));
        m_choice->setCurrentIndex(m_choice->findData(QVariant::fromValue(shown->id)));
    }
    const bool geographic = shown->map.has_value();
    // Names what the shown widget was built for: location 12 gives "map_12" with a map, and
    // "12_svg" as a plan without convertPath. A new convertPath therefore replaces the plan, while
    // a change of markers alone does not replace the map.
    const QString key = geographic ? QStringLiteral("map_") + QString::number(shown->id)
                                   : QString::number(shown->id) + u'_'
                    + shown->convertPath.value_or(QStringLiteral("svg"));
    // Same location and same kind: the map takes the new markers, centre and zoom in place. A plan
    // is left as it is.
    if (key == m_shownKey && m_shown) {
        if (m_map)
            m_map->setInputs(shownMarkers(), centreOf(*shown), zoomOf(*shown));
        return;
    }
    m_shownKey = key;
    if (m_shown) {
        // Hidden at once because deleteLater() waits for the event loop, and the old widget would
        // otherwise share the space with the new one until then.
        m_shown->hide();
        m_shown->deleteLater();
    }
    m_map = nullptr;
    m_plan = nullptr;
    m_name->setText(shown->nom);
    m_name->setVisible(geographic);
    if (geographic) {
        const QList<GoogleMapCustomMarker> markers = shownMarkers();
        const MapPoint centre = centreOf(*shown);
        const double zoom = zoomOf(*shown);
        m_map = new GoogleMapView(m_services.map, markers, centre, zoom);
        m_shown = new MapCard(
                m_map,
                [this, centre, zoom] {
                    // The markers are worked out at the moment of the tap, so they follow the
                    // current search and filter, while centre and zoom are those the card was made
                    // with.
                    openFullscreenMap(m_services.navigator, m_services.map,
                                      uiText(u"Rechercher équipement"), shownMarkers(), centre,
                                      zoom, true);
                },
                this);
    } else {
        m_plan = new PlanViewItem(m_plans, *shown, m_menuId, this);
        m_shown = m_plan;
    }
    m_body->addWidget(m_shown, 1);
}

// ---- EquipmentLocationView

EquipmentLocationView::EquipmentLocationView(EquipmentMapServices services,
                                             EquipmentGeneralBloc &general,
                                             const Equipment &equipment, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_general(general),
      m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("equipmentLocationTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("kind", QStringLiteral("equipmentScroll"));
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("equipmentGeneralBody"));
    const EquipmentLook &look = equipmentLook();
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(look.sideInset, 0, look.sideInset, look.sectionGap);
    m_column->setSpacing(0);
    m_progress = new BusyIndicator(look.progressSize, body);
    m_column->addWidget(m_progress, 0, Qt::AlignHCenter);
    // Copied because equipment is only a reference to the caller's object, and the retry button
    // may be pressed long after the constructor has returned.
    const qint64 id = equipment.id;
    m_failure = equipmentRetryBox(
            uiText(u"Les localisations de l'équipement n'ont pas pu être chargées."),
            [this, id] { m_services.locations.add(LocationGetByEquipmentEvent{id}); }, body);
    m_column->addWidget(m_failure);
    m_empty = new NoneItemText(body);
    m_column->addWidget(m_empty);
    m_column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    watch(
            m_services.locations, this, [](const LocationState &s) { return s.equipmentLocations; },
            [this](const QList<Location> &, const QList<Location> &) { rebuild(); });
    watch(
            m_services.locations, this, [](const LocationState &s) { return s.equipmentStatus; },
            [this](StatusEnum, StatusEnum) { rebuild(); });
    m_services.locations.add(LocationGetByEquipmentEvent{equipment.id});
    m_general.add(EquipmentGeneralGetEvent{equipment.id});
    startDetached(buildMarker(equipment), "equipment marker");
    rebuild();
}

EquipmentLocationView::~EquipmentLocationView()
{
    *m_alive = false;
}

// isHidden() tells whether the text was hidden on purpose, so the answer also holds while the tab
// itself is not on screen; isVisible() would be false then.
bool EquipmentLocationView::showsEmpty() const
{
    return m_shown.isEmpty() && !m_empty->isHidden();
}

bool EquipmentLocationView::showsFailure() const
{
    return !m_failure->isHidden();
}

// Uses the glyph of the equipment, else its picture, else a location pin in the state colour held
// by the general bloc. Unlike in buildEquipmentMarkers(), an error here leaves no marker at all,
// and the maps are shown without one. Members are read before the wait, and after it only once
// m_alive has been tested.
QCoro::Task<void> EquipmentLocationView::buildMarker(Equipment equipment)
{
    const std::shared_ptr<bool> alive = m_alive;
    GoogleMapCustomMarker marker;
    marker.title = equipment.name;
    marker.position = pointOf(equipment);
    const std::optional<QString> iconName
            = equipment.general ? equipment.general->icon : std::nullopt;
    const std::optional<QString> picture
            = equipment.geometry ? equipment.geometry->icon : std::nullopt;
    try {
        QByteArray png;
        if (iconName && !iconName->isEmpty()) {
            png = co_await createIconFromIconMoon(
                    QColor::fromString(markerColour(equipment, std::nullopt)),
                    TarvikIcons::getIconData(*iconName));
        } else if (picture && !picture->isEmpty()) {
            if (!m_services.fetch)
                co_return;
            png = co_await m_services.fetch(pictureAddress(m_services.apiHost, *picture));
        } else {
            const std::optional<Equipment> &held = m_general.state().equipment;
            const std::optional<QString> colour
                    = held && held->general ? held->general->etatColor : std::nullopt;
            png = co_await createIconFromIconMoon(
                    QColor::fromString(colour.value_or(defaultMarkerColour())),
                    TarvikIcons::getIconData(QStringLiteral("icon-localisation")));
        }
        if (!png.isEmpty())
            marker.iconDataUrl = dataUrl(png);
    } catch (const std::exception &error) {
        // A picture that cannot be had makes no marker.
        qCInfo(lcUiEquipment) << "equipment marker:" << error.what();
        co_return;
    }
    if (!*alive)
        co_return;
    m_markers = {marker};
    // The locations are the same as before, so without this flag rebuild() would return early and
    // the maps would stay without the marker.
    m_markersChanged = true;
    rebuild();
}

void EquipmentLocationView::rebuild()
{
    const LocationState &state = m_services.locations.state();
    const QList<Location> shown = shownEquipmentLocations(state.equipmentLocations);
    // A failed load says so over what the holder still has; the empty text is for an equipment
    // that really is placed nowhere.
    const bool failed = state.equipmentStatus == StatusEnum::error;
    const bool loading = state.equipmentStatus == StatusEnum::loading
            || state.equipmentStatus == StatusEnum::unknown;
    // Failure may appear above locations that are still held, progress only while there are none,
    // and the empty text only after a load that ended without error and gave nothing to show.
    m_failure->setVisible(failed);
    m_progress->setVisible(loading && shown.isEmpty());
    m_empty->setVisible(!failed && !loading && shown.isEmpty());
    // Keeps the existing items, and the pictures they have loaded, when a status change brings the
    // same locations.
    if (shown == m_shownData && m_items.size() == shown.size() && !m_markersChanged)
        return;
    m_markersChanged = false;
    m_shownData = shown;
    for (const QPointer<QWidget> &item : std::as_const(m_items)) {
        if (item)
            item->deleteLater();
    }
    m_items.clear();
    m_shown.clear();
    const EquipmentLook &look = equipmentLook();
    // Items go right after the empty text and before the stretch, which stays last and pushes them
    // to the top. With progress, failure and empty text at 0, 1 and 2, the first item is inserted
    // at 3 and the next at 4.
    int at = m_column->indexOf(m_empty) + 1;
    for (const Location &l : shown) {
        auto *item = new QWidget(m_column->parentWidget());
        item->setFixedHeight(300 + look.sectionGap);
        auto *itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(0, look.sectionGap, 0, 0);
        itemColumn->setSpacing(4);
        auto *name = new QLabel(l.nom, item);
        name->setObjectName(QStringLiteral("equipmentHeading"));
        alignToReading(*name);
        itemColumn->addWidget(name);
        // A location without a picture address gets a map centred on itself, and one with an
        // address gets its plan drawn with the layer over it.
        if (!l.imageUrl) {
            const MapPoint centre = locationCentre(l);
            const double zoom = zoomOf(l);
            auto *map = new GoogleMapView(m_services.map, m_markers, centre, zoom);
            itemColumn->addWidget(new MapCard(
                                          map,
                                          [this, centre, zoom] {
                                              openFullscreenMap(m_services.navigator,
                                                                m_services.map,
                                                                uiText(u"Rechercher équipement"),
                                                                m_markers, centre, zoom, false);
                                          },
                                          item),
                                  1);
        } else {
            itemColumn->addWidget(new EquipmentLocationImageView(l, m_services.fetch, item), 1);
        }
        m_column->insertWidget(at++, item);
        m_items.append(item);
        m_shown.append(l.id);
    }
}

} // namespace tarvik
