/*
 * Shows one plan picture that the user can zoom and pan, with equipment pins on top that open a
 * detail screen when tapped. Pins are placed in the plan's drawing space, and m_transform maps
 * that space to the widget for painting, hit tests and the spinner alike. A load runs from
 * scheduleLoad() through load() to fit(), then the first paint sets m_firstFrame, after which pins
 * are drawn and taps count. m_generation marks the current load: a step of the counter makes
 * timers and coroutines holding an older number give up.
 */
#include "modules/equipment/plan_view.h"
#include "theme/equipment_colours.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/process_filter/filter_bloc.h"
#include "blocs/status/status_cubit.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/layout/responsive.h"
#include "components/routes/screen_routes.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "core/utils/color_utils.h"
#include "core/watch.h"
#include "models/location/pin_filter.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_names.h"
#include "modules/equipment/equipment_view_log.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// A pin is a square of this side on screen. Its point lies on the bottom edge, kPinShiftX from the
// left, so pinBox() and with it the hit test follow both numbers.
constexpr double kPinSize = 40;
constexpr double kPinShiftX = 15;
// A press that moves less than this is a tap.
constexpr double kPlanTapSlop = 8;

// The plans decoded last, by address and width: the tab shows one plan at a time and going
// back to the one before should not fetch and decode it again.
class PlanImageCache
{
public:
    static constexpr int kKept = 3;

    // A hit moves to the front, so insert(), which drops from the end, removes the plan unused for
    // longest. After opening A, B, C and then A again, a fourth plan pushes out B.
    std::optional<QPixmap> find(const QString &key)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == key) {
                m_entries.move(i, 0);
                return m_entries.first().second;
            }
        }
        return std::nullopt;
    }
    void insert(const QString &key, const QPixmap &image)
    {
        m_entries.prepend({key, image});
        while (m_entries.size() > kKept)
            m_entries.removeLast();
    }

private:
    QList<std::pair<QString, QPixmap>> m_entries;
};

// Built on first use and shared by the views of the program, so a view made anew still finds plans
// that an earlier one decoded. There is no lock: use it from the GUI thread, as QPixmap requires
// anyway.
PlanImageCache &planImages()
{
    static PlanImageCache cache;
    return cache;
}

// Decodes at most `width` pixels wide, never enlarged; a null image when it cannot be read.
QImage decodePlan(const QByteArray &bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The target size is set before reading, so the reader hands back the smaller picture
    // directly. A 6000 x 3000 plan with a width of 4000 comes out as 4000 x 2000. The height is
    // kept at 1 or more, since a very flat picture could otherwise round to 0. When the reader
    // cannot tell the size beforehand, the picture is read unscaled.
    if (size.isValid() && size.width() > width)
        reader.setScaledSize(
                QSize(width,
                      std::max(1, int(std::lround(double(size.height()) * width / size.width())))));
    return reader.read();
}

// Turns a missing, zero or negative size into 0, so one "> 0" test is enough before dividing by
// it.
double positive(const std::optional<double> &v)
{
    return v && *v > 0 ? *v : 0;
}

} // namespace

int planDecodeWidth(double longestSide, double devicePixelRatio)
{
    // A longest side of 1920 at ratio 1 gives 6720. At 1280 and ratio 2 the product is 8960, which
    // is cut to 8192, and a side of 200 is raised from 700 to 1024.
    const double width = std::clamp(longestSide * devicePixelRatio * 3.5, 1024.0, 8192.0);
    return int(std::clamp(std::lround(width), 512L, 8192L));
}

QTransform planFitting(QSizeF viewport, QSizeF image, bool portrait)
{
    // An empty image would divide by zero below; the identity is returned instead.
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    if (portrait) {
        // Width decides the zoom. An image of 1000 x 500 in a viewport of 400 x 800 gets zoom 0.4,
        // is 200 high and starts 300 down.
        const double z = viewport.width() / image.width();
        return QTransform(z, 0, 0, z, 0, (viewport.height() - image.height() * z) / 2);
    }
    // Height decides the zoom. An image of 1000 x 500 in a viewport of 1000 x 400 gets zoom 0.8,
    // is 800 wide and starts at 100. In a viewport 600 wide the offset is -100: the plan overflows
    // equally on both sides.
    const double z = viewport.height() / image.height();
    return QTransform(z, 0, 0, z, (viewport.width() - image.width() * z) / 2, 0);
}

double pinFactor(const QTransform &transform)
{
    // The lengths of the transformed unit vectors give the scale along each axis, which stays
    // right under a rotation too. The larger one counts: at zoom 4 the factor is 0.25. A
    // transformation that flattens everything to zero yields 1, not a division by zero.
    const double sx = std::hypot(transform.m11(), transform.m12());
    const double sy = std::hypot(transform.m21(), transform.m22());
    const double largest = std::max(sx, sy);
    return largest == 0 ? 1 : 1 / largest;
}

std::optional<QRectF> pinBox(const PlanPin &pin, double factor, double scaleX, double scaleY)
{
    if (!pin.x || !pin.y)
        return std::nullopt;
    // The pin's coordinates are scaled into the drawing space, while its size depends on the
    // factor alone. A pin at (100, 200) with scales of 1 and factor 0.5 gets a box from (92.5,
    // 180), 20 wide and 20 high.
    return QRectF(*pin.x * scaleX - kPinShiftX * factor, *pin.y * scaleY - kPinSize * factor,
                  kPinSize * factor, kPinSize * factor);
}

std::optional<qsizetype> pinAt(const QList<PlanPin> &pins, QPointF point, double factor,
                               double scaleX, double scaleY)
{
    // Runs backwards because paintEvent() draws the list forwards: where pins overlap, the last
    // one is on top and must take the tap.
    for (qsizetype i = pins.size() - 1; i >= 0; --i) {
        const std::optional<QRectF> box = pinBox(pins[i], factor, scaleX, scaleY);
        // Left and top edges in, right and bottom out.
        if (box && point.x() >= box->left() && point.x() < box->left() + box->width()
            && point.y() >= box->top() && point.y() < box->top() + box->height())
            return i;
    }
    return std::nullopt;
}

QString planImageAddress(const QString &apiHost, const Location &location)
{
    // An SVG plan is shown through its converted picture, so convertPath replaces path. An SVG
    // without one has no address, and its own path is not used as a substitute.
    QString path = location.isSVG.value_or(false) ? location.convertPath.value_or(QString())
                                                  : location.path.value_or(QString());
    if (path.isEmpty())
        return {};
    // One leading slash is removed because one is added in the join: "/plans/a.png" and
    // "plans/a.png" give the same address, and so the same cache key.
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    return apiHost + u'/' + path;
}

PlanViewItem::PlanViewItem(PlanViewServices services, Location location,
                           std::optional<qint64> menuId, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_location(std::move(location)),
      m_menuId(menuId), m_alive(std::make_shared<bool>(true))
{
    setObjectName(QString::fromLatin1(kEquipmentPlanName));
    // Qt delivers touch events only to widgets that ask for them. Without this, the touch branch
    // of event() and its pinch would not run.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMinimumHeight(equipmentLook().touchTarget * 4);
    m_progress = new BusyIndicator(equipmentLook().progressSize, this);
    m_progress->setObjectName(QStringLiteral("planProgress"));
    m_failure = equipmentRetryBox(
            uiText(u"Le plan n'a pas pu être chargé."),
            [this] {
                // The flag is cleared first, so that placeProgress() swaps the failure box for the
                // spinner before the new attempt begins.
                m_failed = false;
                placeProgress();
                scheduleLoad();
            },
            this, true);
    m_failure->hide();
    // Pins depend on four holders: the pins themselves, the equipment, the saved filter and the
    // statuses. Each watch ignores the values it is handed and lets refreshPins() read all four
    // again, so the order of their changes does not matter.
    watch(
            m_services.locations, this,
            [id = m_location.id](const LocationState &s) { return s.pinsByLocation.value(id); },
            [this](const LocationPin &, const LocationPin &) { refreshPins(); });
    watch(
            m_services.equipment, this, [](const EquipmentState &s) { return s.data; },
            [this](const QList<Equipment> &, const QList<Equipment> &) { refreshPins(); });
    watch(
            m_services.settings, this, [](const UserSettingState &s) { return s.data; },
            [this](const ValueMap &, const ValueMap &) { refreshPins(); });
    watch(
            m_services.statuses, this, [](const StatusState &s) { return s.data; },
            [this](const QList<Status> &, const QList<Status> &) { refreshPins(); });
    refreshPins();
    scheduleLoad();
}

// load() may be suspended in a download when the view goes. It holds its own reference to this
// flag and checks it before touching a member.
PlanViewItem::~PlanViewItem()
{
    *m_alive = false;
}

void PlanViewItem::setLocation(const Location &location)
{
    // Only what decides the picture and its scale is compared. The new location is stored in
    // either case, but an equal plan keeps its picture, zoom and pan.
    const bool same = location.id == m_location.id && location.path == m_location.path
            && location.convertPath == m_location.convertPath
            && location.locationPathInfo == m_location.locationPathInfo;
    m_location = location;
    if (same)
        return;
    reset();
    refreshPins();
    scheduleLoad();
}

void PlanViewItem::reset()
{
    // Makes a download in flight and timers already queued find an outdated number and stop.
    // Without it, the previous plan's picture could arrive after the change and replace the new
    // one.
    ++m_generation;
    m_failed = false;
    m_transform = QTransform();
    // Forgetting the laid out size is what lets fit() work again for the next plan, even though
    // the widget has not been resized.
    m_layoutSize.reset();
    m_image = QPixmap();
    m_imageWidth.reset();
    m_imageHeight.reset();
    m_firstFrame = false;
    m_scaleX = 1;
    m_scaleY = 1;
    placeProgress();
    update();
}

std::optional<QSizeF> PlanViewItem::imageSize() const
{
    // This is the plan's size in drawing space, not that of the decoded pixmap. It can be known
    // from the location's path information before the picture arrives, and may be larger than what
    // was decoded.
    if (!m_imageWidth || !m_imageHeight)
        return std::nullopt;
    return QSizeF(*m_imageWidth, *m_imageHeight);
}

bool PlanViewItem::showsProgress() const
{
    return m_progress->isVisible();
}

bool PlanViewItem::showsFailure() const
{
    return m_failure->isVisible();
}

void PlanViewItem::setTransformation(const QTransform &transform)
{
    // No bounds are applied here; zoomBy() keeps to them before it calls. The spinner is placed
    // again because it sits at the plan's middle, which moves with the transformation.
    m_transform = transform;
    placeProgress();
    update();
}

void PlanViewItem::refreshPins()
{
    const QList<PlanPin> pins
            = m_services.locations.state().pinsByLocation.value(m_location.id).pins;
    const ValueMap filter
            = selectFilterMap(m_services.settings, m_location.id).value_or(emptyMapFilter());
    QList<PlanPin> shown = filterPinsWithEquipments(pins, filter, m_services.equipment.state().data,
                                                    getFirstStatusColor(m_services.statuses));
    // The watches call this for many changes that leave this plan's pins as they were; comparing
    // saves a repaint each time.
    if (shown == m_pins)
        return;
    m_pins = std::move(shown);
    update();
}

void PlanViewItem::scheduleLoad()
{
    // After the first frame, so that opening the tab is not held up by the download; the pins
    // are asked for then too, since the holder's answer makes the owner rebuild, which must not
    // happen while it is making this view.
    const quint64 generation = m_generation;
    // A zero timer runs once control is back in the event loop. The number is the one at
    // scheduling, and load() steps it as it starts, so two calls in a row still lead to one load.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_services.locations.add(LocationGetPinsEvent{m_location.id});
        startDetached(load(), "plan picture");
    });
}

QCoro::Task<void> PlanViewItem::load()
{
    // Copied into the coroutine's own frame, since members cannot be read after an await until
    // this flag says the view still exists.
    const std::shared_ptr<bool> alive = m_alive;
    const QString address = planImageAddress(m_services.apiHost, m_location);
    if (address.isEmpty() || !m_services.fetch) {
        reset();
        co_return;
    }
    const quint64 generation = ++m_generation;
    LocationPathInfo info;
    if (m_location.locationPathInfo.isMap())
        info = LocationPathInfo::fromJson(m_location.locationPathInfo.toMap());
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    const int width = planDecodeWidth(std::max(screenSize.width(), screenSize.height()),
                                      screen ? screen->devicePixelRatio() : 1);
    const bool svg = m_location.isSVG.value_or(false);
    double scaleX = 1;
    double scaleY = 1;
    // Pins of an SVG plan are stored in its own units, while the drawing space is that of the
    // converted picture. With an SVG 500 wide and a picture 2000 wide, scaleX is 4 and a pin at x
    // 100 lands at 400.
    if (svg && info.pngWidth && info.pngHeight && positive(info.svgWidth) > 0
        && positive(info.svgHeight) > 0) {
        scaleX = *info.pngWidth / *info.svgWidth;
        scaleY = *info.pngHeight / *info.svgHeight;
    }
    // Set before the download, so that a known size already lets a resize fit the plan and place
    // the spinner at its middle while the bytes are on their way.
    m_firstFrame = false;
    m_imageWidth = info.pngWidth;
    m_imageHeight = info.pngHeight;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_layoutSize.reset();
    // The width is part of the key because the same plan decoded for another screen or pixel ratio
    // is a different picture.
    const QString key = address + u'@' + QString::number(width);
    std::optional<QPixmap> image = planImages().find(key);
    if (!image) {
        try {
            // A copy held by the coroutine: the callable must outlast the await even if the view,
            // and m_services with it, is destroyed meanwhile.
            MapFetch fetch = m_services.fetch;
            const QByteArray bytes = co_await fetch(address);
            // The flag comes first in the test, because m_generation belongs to the view and may
            // be read only while that exists. An outdated load leaves quietly, without storing its
            // picture.
            if (!*alive || generation != m_generation)
                co_return;
            const QImage decoded = decodePlan(bytes, width);
            // Thrown so that an unreadable picture ends in the same handler as a failed download.
            if (decoded.isNull())
                throw std::runtime_error("the picture cannot be decoded");
            image = QPixmap::fromImage(decoded);
            planImages().insert(key, *image);
        } catch (const std::exception &error) {
            // The await can also end by throwing, after the view has gone or moved on. The check
            // is repeated so that an old failure does not cover a newer plan.
            if (!*alive || generation != m_generation)
                co_return;
            qCWarning(lcUiEquipment)
                    << "Plan picture of location" << m_location.id << "not shown:" << error.what();
            m_failed = true;
            placeProgress();
            co_return;
        }
    }
    m_image = *image;
    // Without stored dimensions, the decoded picture defines the drawing space.
    if (!m_imageWidth)
        m_imageWidth = m_image.width();
    if (!m_imageHeight)
        m_imageHeight = m_image.height();
    // The scale could not be computed before the download, as the picture's width was not stored.
    // With an SVG of 800 x 400 decoded at 4000 x 2000, both scales become 5.
    if (svg && positive(info.svgWidth) > 0 && positive(info.svgHeight) > 0 && !info.pngWidth) {
        m_scaleX = *m_imageWidth / *info.svgWidth;
        m_scaleY = *m_imageHeight / *info.svgHeight;
    }
    // Before placeProgress(), which maps the plan's middle through the transformation set here.
    fit();
    placeProgress();
    update();
}

void PlanViewItem::fit()
{
    const std::optional<QSizeF> image = imageSize();
    if (!image)
        return;
    const QSizeF viewport = size();
    // The same viewport keeps the transformation, and with it the user's zoom and pan. A different
    // size lays the plan out afresh and discards them. Before a size is known nothing is recorded,
    // so the call at the end of load() still fits the plan.
    if (m_layoutSize && *m_layoutSize == viewport)
        return;
    m_layoutSize = viewport;
    m_transform
            = planFitting(viewport, *image, Responsive::isPortrait(Responsive::metricsOf(*this)));
}

void PlanViewItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
    placeProgress();
}

void PlanViewItem::placeProgress()
{
    const std::optional<QSizeF> image = imageSize();
    m_failure->setGeometry(rect());
    m_failure->setVisible(m_failed);
    // No size yet: the spinner over the whole view; a size but no first frame: the spinner at the
    // plan's middle, of screen size.
    const bool shown = !m_failed && (!image || m_image.isNull() || !m_firstFrame);
    m_progress->setVisible(shown);
    if (!shown)
        return;
    // Mapped through the transformation, so the spinner follows a plan that is moved before it is
    // drawn, without being scaled itself.
    const QPointF centre = image ? m_transform.map(QPointF(image->width() / 2, image->height() / 2))
                                 : QPointF(width() / 2.0, height() / 2.0);
    m_progress->move(int(centre.x()) - m_progress->width() / 2,
                     int(centre.y()) - m_progress->height() / 2);
}

void PlanViewItem::paintEvent(QPaintEvent *)
{
    const std::optional<QSizeF> image = imageSize();
    if (!image || m_image.isNull())
        return;
    QPainter painter(this);
    painter.save();
    // The picture is stretched over imageSize(), not drawn at its pixel size. A plan 10000 wide
    // decoded at 8192 still covers 10000 units, and the pins stay in place.
    painter.setTransform(m_transform);
    // Low filtering: a zoom redraws at once, the picture's detail is already at decode width.
    painter.drawPixmap(QRectF(QPointF(0, 0), *image), m_image, QRectF(m_image.rect()));
    // Pins are drawn in widget coordinates from here on, so the plan's transformation must be
    // gone.
    painter.restore();
    // The first paint shows the plan alone. The flag changes once painting is over, which hides
    // the spinner and asks for a second paint with pins. Several paints may queue this timer; the
    // test inside lets just the first one act.
    if (!m_firstFrame) {
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            if (generation == m_generation && !m_firstFrame) {
                m_firstFrame = true;
                placeProgress();
                update();
            }
        });
        return;
    }
    const double s = pinFactor(m_transform);
    QFont font(TarvikIcons::fontFamily());
    for (const PlanPin &pin : std::as_const(m_pins)) {
        const std::optional<QRectF> box = pinBox(pin, s, m_scaleX, m_scaleY);
        if (!box)
            continue;
        // Mapping undoes the factor: at zoom 4 the box is 10 units wide and comes out 40 pixels
        // wide. Pins wholly outside the widget are skipped.
        const QRectF onScreen = m_transform.mapRect(*box);
        if (!onScreen.intersects(rect()))
            continue;
        // The glyph is sized by the box; Qt rejects a pixel size of 0, hence the lower bound.
        font.setPixelSize(std::max(1, int(std::lround(onScreen.height()))));
        painter.setFont(font);
        const Color c = hexToColor(pin.color.value_or(defaultMarkerColour()));
        painter.setPen(QColor::fromRgba(c.argb()));
        painter.drawText(onScreen, Qt::AlignCenter,
                         QString(TarvikIcons::getIconData(pin.icon.value_or(QString()))));
    }
}

void PlanViewItem::tapAt(QPointF position)
{
    // Pins are not drawn before the first frame, so there is nothing to hit yet.
    if (!m_firstFrame)
        return;
    const double s = pinFactor(m_transform);
    // Pins are compared in drawing space, so the widget position goes back through the inverse
    // transformation.
    const QPointF point = m_transform.inverted().map(position);
    const std::optional<qsizetype> hit = pinAt(m_pins, point, s, m_scaleX, m_scaleY);
    if (!hit)
        return;
    const qint64 id = m_pins[*hit].equipmentId;
    const QList<Equipment> &list = m_services.equipment.state().data;
    // The equipment may have left the list since the pins were computed; its detail is then not
    // opened.
    if (std::none_of(list.begin(), list.end(), [id](const Equipment &e) { return e.id == id; }))
        return;
    ValueMap arguments{{"equipmentId", id},
                       {"tabs", QStringLiteral("registry")},
                       {"firstTab", m_services.generalTab.state().selectedTab}};
    if (m_menuId)
        arguments.insert("menuId", *m_menuId);
    m_services.navigator.push(QString::fromLatin1(kEquipmentDetailRoute), Value(arguments));
}

void PlanViewItem::zoomBy(double factor, QPointF centre)
{
    // The inverse of the pin factor is the present zoom. The bounds apply to the result, not to
    // the step: from 15, a factor of 2 stops at 20 and 1.33 is applied. At a bound the applied
    // factor is 1 and nothing is redrawn.
    const double current = 1 / pinFactor(m_transform);
    const double next = std::clamp(current * factor, kMinZoom, kMaxZoom);
    const double applied = next / current;
    if (applied == 1)
        return;
    // Keeps the plan's point under `centre` where it is.
    QTransform around;
    // Qt applies the last of these calls to a point first: the centre goes to the origin, the
    // scale acts there, and the centre goes back.
    around.translate(centre.x(), centre.y());
    around.scale(applied, applied);
    around.translate(-centre.x(), -centre.y());
    // The order matters: the plan is mapped to the widget first, then zoomed there, because the
    // centre is given in widget coordinates.
    setTransformation(m_transform * around);
}

void PlanViewItem::pressAt(QPointF position)
{
    m_pressAt = position;
    m_lastDrag = position;
    m_dragged = false;
}

void PlanViewItem::dragTo(QPointF position)
{
    // Without a press there is no drag. This is also how a pinch stops the finger left behind from
    // panning.
    if (!m_pressAt)
        return;
    if (!m_dragged && QLineF(*m_pressAt, position).length() < kPlanTapSlop)
        return;
    // m_lastDrag stays at the press while the move is under the threshold, so the plan catches up
    // on the first real step. From x 100, a move to 105 does nothing and one to 110 shifts the
    // plan by 10. Later moves count however small.
    const QPointF delta = position - m_lastDrag;
    m_dragged = true;
    m_lastDrag = position;
    setTransformation(m_transform * QTransform::fromTranslate(delta.x(), delta.y()));
}

void PlanViewItem::releaseAt(QPointF position)
{
    const bool tap = m_pressAt && !m_dragged;
    // The press is cleared before tapAt(), which may open another screen.
    m_pressAt.reset();
    if (tap)
        tapAt(position);
}

void PlanViewItem::mousePressEvent(QMouseEvent *event)
{
    pressAt(event->position());
}

void PlanViewItem::mouseMoveEvent(QMouseEvent *event)
{
    dragTo(event->position());
}

void PlanViewItem::mouseReleaseEvent(QMouseEvent *event)
{
    releaseAt(event->position());
}

void PlanViewItem::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch is 120 units. Two notches up zoom by 1.44 and two down undo it; finer
    // wheels give fractions of a step.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.2, steps), event->position());
    event->accept();
}

bool PlanViewItem::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // One finger pans and taps, two pinch.
        const auto *touch = static_cast<QTouchEvent *>(event);
        const QList<QEventPoint> &points = touch->points();
        if (points.size() >= 2) {
            const QEventPoint &a = points.at(0);
            const QEventPoint &b = points.at(1);
            const double before = QLineF(a.lastPosition(), b.lastPosition()).length();
            const double now = QLineF(a.position(), b.position()).length();
            // Fingers on the same spot have no distance to compare, and a zero would break the
            // ratio. From 100 to 150 apart, the zoom grows by 1.5 around the point midway.
            if (before > 0 && now > 0)
                zoomBy(now / before, (a.position() + b.position()) / 2);
            // Forgetting the press keeps the end of a pinch from counting as a tap or a pan.
            m_pressAt.reset();
        } else if (!points.isEmpty()) {
            const QPointF at = points.first().position();
            if (event->type() == QEvent::TouchBegin)
                pressAt(at);
            else if (event->type() == QEvent::TouchUpdate)
                dragTo(at);
            else
                releaseAt(at);
        }
        // An accepted touch keeps Qt sending its updates here and not turning it into mouse
        // events, which would handle the same finger twice.
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace tarvik
