/*
 * Loads a picture asynchronously, then paints it fitted to the widget, zoomed and moved by the
 * user. Scale and offset are the whole view state: wheel, pinch and drag change them, and
 * paintEvent derives the picture's rectangle from them each time. Tile mode switches the same
 * widget to cropping, turns zoom and panning off, and reports drags as swipes.
 */
#include "components/shared/media/zoomable_image.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/log.h"

#include <QGestureEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>
#include <stdexcept>

namespace tarvik {

namespace {

// The largest distance, horizontal plus vertical, that still counts as a tap: a move of 5 and 3 is
// one, a move of 5 and 4 is a drag.
constexpr int kTapSlop = 8;

} // namespace

ImageLoader networkImageLoader()
{
    return [](QString address) -> QCoro::Task<QImage> {
        // Shared by all loaders made here and kept until the program ends. Only decoded pictures
        // enter it, so a failed address is asked for again next time.
        static QHash<QString, QImage> cache;
        if (const auto it = cache.constFind(address); it != cache.cend())
            co_return *it;
        RequestOptions options;
        options.responseType = ResponseType::Bytes;
        const ApiResponse response = co_await ApiClient::shared().get(address, {}, options);
        QImage image = QImage::fromData(response.rawBody);
        if (image.isNull())
            throw std::runtime_error("the answer is not a picture");
        cache.insert(address, image);
        co_return image;
    };
}

ImageLoader localImageLoader()
{
    // Nothing is awaited, so the file is read and decoded in one go on the calling thread.
    return [](QString path) -> QCoro::Task<QImage> {
        QImage image(path);
        if (image.isNull())
            throw std::runtime_error("the file is not a picture");
        co_return image;
    };
}

ZoomableImage::ZoomableImage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zoomableImage"));
    grabGesture(Qt::PinchGesture);
}

void ZoomableImage::load(const ImageLoader &loader, const QString &address)
{
    // An empty loader or address changes nothing: the picture shown stays, and a load under way
    // may still deliver.
    if (!loader || address.isEmpty())
        return;
    startDetached(fetch(loader, address), "load a picture");
}

// Loader and address are taken by value because they must survive the wait, when the caller's own
// may be gone.
QCoro::Task<void> ZoomableImage::fetch(ImageLoader loader, QString address)
{
    const QPointer<ZoomableImage> self(this);
    // Numbers the loads so that only the newest one shows: if load 1 answers after load 2 has
    // started, 1 no longer equals m_request and its picture is dropped.
    const quint64 request = ++m_request;
    try {
        const QImage image = co_await loader(address);
        if (self && self->m_request == request)
            self->setImage(image);
    } catch (const std::exception &e) {
        // The box stays empty: nothing more is shown for a picture that does not load.
        qCWarning(lcUi).noquote() << "Picture not loaded:" << e.what();
    }
}

void ZoomableImage::setImage(const QImage &image)
{
    m_image = image;
    m_scale = kMinScale;
    m_offset = {};
    update();
}

void ZoomableImage::setScale(double scale)
{
    m_scale = qBound(kMinScale, scale, kMaxScale);
    // qBound returns the bound itself, so the exact comparison holds. Back at the smallest scale
    // the picture is centred again, since it can't be dragged there.
    if (m_scale == kMinScale)
        m_offset = {};
    update();
}

void ZoomableImage::setTile(int cornerRadius)
{
    m_tile = true;
    m_radius = cornerRadius;
    update();
}

void ZoomableImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(clip);
    // A 400 by 200 picture in a 200 by 200 box is fitted to 200 by 100, or to 400 by 200 as a
    // tile. At scale 2 the fitted one becomes 400 by 200 and starts at x = -100, centred before
    // the offset is added.
    const QSizeF fitted
            = QSizeF(m_image.size())
                      .scaled(size(), m_tile ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio)
            * m_scale;
    const QPointF origin((width() - fitted.width()) / 2 + m_offset.x(),
                         (height() - fitted.height()) / 2 + m_offset.y());
    painter.drawImage(QRectF(origin, fitted), m_image);
}

void ZoomableImage::wheelEvent(QWheelEvent *event)
{
    if (m_tile) {
        // Left unaccepted, the wheel goes on to the parent, so a list of tiles still scrolls.
        event->ignore();
        return;
    }
    // A usual wheel notch is 120, so 240 gives two steps and a factor of 1.25 squared, about 1.56.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        setScale(m_scale * std::pow(1.25, steps));
    event->accept();
}

void ZoomableImage::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_dragged = false;
    m_pressAt = event->position().toPoint();
    m_offsetAtPress = m_offset;
}

void ZoomableImage::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPoint moved = event->position().toPoint() - m_pressAt;
    // Stays set until the next press, so a drag that returns to its start does not end as a tap.
    if (moved.manhattanLength() > kTapSlop)
        m_dragged = true;
    if (m_dragged && !m_tile && m_scale > kMinScale) {
        // Counted from the offset at the press, not from the last move, so repeated moves don't
        // add up.
        m_offset = m_offsetAtPress + moved;
        update();
    }
}

void ZoomableImage::mouseReleaseEvent(QMouseEvent *event)
{
    // Both outcomes are worked out before m_pressed is cleared. A drag over a picture that is not
    // a tile ends without a signal.
    const bool tap = m_pressed && !m_dragged;
    const bool swipe = m_pressed && m_dragged && m_tile;
    m_pressed = false;
    if (tap)
        Q_EMIT tapped();
    else if (swipe)
        Q_EMIT swiped(event->position().toPoint().x() - m_pressAt.x());
}

bool ZoomableImage::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture));
        if (pinch && !m_tile) {
            // The factor is the change since the previous pinch event, hence the multiplication by
            // the current scale.
            setScale(m_scale * pinch->scaleFactor());
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace tarvik
