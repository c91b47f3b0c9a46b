/*
 * Shows pictures as tiles and, for a carousel, moves between them. Swipes on a tile and taps on a
 * dot both end in goTo, which wraps the page number, tells the indicator and has place() lay out
 * the tiles. The layout is computed from the track's real size, so it runs again whenever the
 * track is resized. Tile positions and dot order mirror in a right-to-left layout, and the swipe
 * direction turns with them.
 */
#include "components/shared/image_list/image_list.h"

#include "components/shared/media/media_look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The shortest horizontal movement, in pixels, that turns a page; exactly 40 counts.
constexpr int kSwipe = 40;
constexpr double kPageShare = 0.9;

} // namespace

ImageListItem::ImageListItem(Picture picture, PictureTap onTap, const ImageLoader &loader,
                             QWidget *parent)
    : QWidget(parent), m_picture(std::move(picture)), m_image(new ZoomableImage(this))
{
    // Read from the member, because the parameter has already been moved from.
    setObjectName(QStringLiteral("imageListItem") + QString::number(m_picture.id));
    auto *column = new QVBoxLayout(this);
    // Integer division: a spacing of 8 gives a margin of 5, and the added 1 keeps it above zero
    // for a small spacing.
    const int gap = mediaLook().spacing / 2 + 1;
    column->setContentsMargins(gap, gap, gap, gap);
    m_image->setTile(mediaLook().cardRadius);
    column->addWidget(m_image);
    connect(m_image, &ZoomableImage::tapped, this, [this, onTap = std::move(onTap)] {
        if (onTap)
            onTap(m_picture);
    });
    m_image->load(loader, m_picture.path.value_or(QString()));
}

ImageIndicator::ImageIndicator(qsizetype count, int currentIndex, std::function<void(int)> onTap,
                               QWidget *parent)
    : QWidget(parent), m_count(count), m_current(currentIndex), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("imageIndicator"));
}

// Changes just the highlight and does not call the tap callback, so goTo can call it without
// starting a loop.
void ImageIndicator::setCurrent(int index)
{
    m_current = index;
    update();
}

QSize ImageIndicator::sizeHint() const
{
    const MediaLook &look = mediaLook();
    // Each dot gets a finger's width of room, so that a tap finds it.
    return {int(m_count) * look.touchTarget, look.touchTarget};
}

// The row of boxes is centred in the widget. With a width of 200, three dots and a step of 48, it
// starts at (200 - 144) / 2 = 28, so dot 0 is at 28 and dot 2 at 124; right to left, these two
// swap. Painting and tapping both use these boxes, so a tap matches what is drawn.
QRect ImageIndicator::dotBox(int index) const
{
    const int step = mediaLook().touchTarget;
    const int start = (width() - int(m_count) * step) / 2;
    const int slot = layoutDirection() == Qt::RightToLeft ? int(m_count) - 1 - index : index;
    return {start + slot * step, 0, step, height()};
}

void ImageIndicator::paintEvent(QPaintEvent *)
{
    const MediaLook &look = mediaLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The window colour decides between light and dark dots, so they stand out from the
    // background.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    for (int i = 0; i < m_count; ++i) {
        QColor colour = dark ? look.onControl : look.primary;
        colour.setAlphaF(i == m_current ? 0.9f : 0.4f);
        p.setBrush(colour);
        const QRect box = dotBox(i);
        p.drawEllipse(QRectF(box.center().x() - look.dotSize / 2.0,
                             box.center().y() - look.dotSize / 2.0, look.dotSize, look.dotSize));
    }
}

void ImageIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_count; ++i) {
        if (dotBox(i).contains(event->position().toPoint())) {
            if (m_onTap)
                m_onTap(i);
            return;
        }
    }
}

ImageList::ImageList(QList<Picture> pictures, PictureTap onTap, ImageLoader loader, QWidget *parent)
    : QWidget(parent), m_pictures(std::move(pictures))
{
    setObjectName(QStringLiteral("imageList"));
    const MediaLook &look = mediaLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, look.gap, 0, 0);
    column->setSpacing(0);
    // A single picture needs no track or indicator; both stay null, and the methods below check
    // for that.
    if (m_pictures.size() == 1) {
        auto *item = new ImageListItem(m_pictures.first(), onTap, loader, this);
        item->setFixedHeight(look.listTileHeight);
        m_items.append(item);
        column->addWidget(item);
        return;
    }
    m_track = new QWidget(this);
    m_track->setObjectName(QStringLiteral("imageCarousel"));
    // The layout sizes the track after this widget's own resize event, so the track's event is
    // watched too.
    m_track->installEventFilter(this);
    for (const Picture &picture : m_pictures) {
        auto *item = new ImageListItem(picture, onTap, loader, m_track);
        connect(item->image(), &ZoomableImage::swiped, this, [this](int dx) { swiped(dx); });
        m_items.append(item);
    }
    column->addWidget(m_track);
    m_indicator = new ImageIndicator(
            m_pictures.size(), 0, [this](int i) { goTo(i); }, this);
    column->addWidget(m_indicator, 0, Qt::AlignCenter);
}

void ImageList::goTo(int page)
{
    // Guards the remainder below against a division by zero.
    if (m_pictures.isEmpty())
        return;
    const int n = int(m_pictures.size());
    // In C++ the remainder of a negative number is negative, hence the second step: page -1 of 4
    // gives (-1 + 4) % 4 = 3, the last picture.
    m_index = ((page % n) + n) % n;
    if (m_indicator)
        m_indicator->setCurrent(m_index);
    place();
}

void ImageList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_track)
        m_track->setFixedHeight(width() / 2);
    place();
}

void ImageList::place()
{
    if (!m_track)
        return;
    // The current page in the middle at 90 % of the width, its neighbours peeking at the sides.
    const int w = int(m_track->width() * kPageShare);
    const int left = (m_track->width() - w) / 2;
    const int n = int(m_items.size());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < n; ++i) {
        int offset = i - m_index;
        // Each tile takes the shorter way round the ring. With 5 pictures and page 0 current, tile
        // 4 has offset 4, becomes -1 and sits before the current one. With 2 pictures the other
        // one gets offset 1 from either page, so it appears on the following side.
        if (offset > n / 2)
            offset -= n;
        if (offset < -(n - 1) / 2)
            offset += n;
        // On a track 400 pixels wide, w is 360 and left is 20: the next tile starts at 380 and
        // shows 20 pixels.
        const int x = left + (rtl ? -offset : offset) * w;
        m_items[i]->setGeometry(x, 0, w, m_track->height());
        m_items[i]->setVisible(qAbs(offset) <= 1);
    }
}

void ImageList::swiped(int dx)
{
    if (qAbs(dx) < kSwipe)
        return;
    // A negative dx goes forward in a left-to-right layout and back in a right-to-left one.
    const bool forward = (dx < 0) != (layoutDirection() == Qt::RightToLeft);
    goTo(m_index + (forward ? 1 : -1));
}

bool ImageList::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on afterwards, so the track still handles its own resize.
    if (watched == m_track && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvik
