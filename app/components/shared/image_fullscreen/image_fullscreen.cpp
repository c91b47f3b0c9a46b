/*
 * Builds pages that show one zoomable picture over their whole area. The loader passed in fetches
 * the picture, and taps on the image come back as a signal that either slides the bar or closes
 * the page. In the view with a bar, m_visible holds the state the bar is heading for; both the
 * slide and the placement after a resize read it, so they agree on where the bar belongs.
 */
#include "components/shared/image_fullscreen/image_fullscreen.h"

#include "components/shared/media/media_buttons.h"
#include "components/shared/media/media_look.h"
#include "components/shared/media/viewer_bar.h"
#include "core/navigator.h"
#include "core/translation_service.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tarvik {

// The navigator is captured by reference for the close action, so it must outlive the page. The
// slide is built on m_bar, which must therefore be declared and initialised before it.
ImageFullscreen::ImageFullscreen(Picture picture, std::function<void()> onDelete,
                                 Navigator &navigator, ImageLoader loader, QWidget *parent)
    : QWidget(parent), m_image(new ZoomableImage(this)),
      m_bar(new ViewerBar(
              picture.nom, [this, &navigator] { popLater(*this, navigator); }, this)),
      m_slide(new QPropertyAnimation(m_bar, "pos", this))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("imageFullscreen"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &mediaStyle);
    const MediaLook &look = mediaLook();
    // Without a delete callback there is no button, and deleteButton() stays null.
    if (onDelete) {
        m_delete = new RoundButton({.glyph = MediaGlyph::trash,
                                    .diameter = look.touchTarget,
                                    .glyphSize = look.smallGlyph,
                                    .fill = {},
                                    .ink = look.onViewerBar},
                                   m_bar);
        m_delete->setObjectName(QStringLiteral("imageDelete"));
        m_delete->setAccessibleName(uiText(u"Supprimer"));
        connect(m_delete, &QAbstractButton::clicked, this,
                [onDelete = std::move(onDelete)] { onDelete(); });
        m_bar->addTrailing(m_delete);
    }
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_image, &ZoomableImage::tapped, this, [this] { toggleBar(); });
    m_image->load(loader, picture.path.value_or(QString()));
    // The image fills the page and overlaps the bar, so the bar has to be on top to be seen and
    // clicked.
    m_bar->raise();
}

// The slide starts from the bar's present position, so a tap in the middle of a slide turns it
// back without a jump. For a bar 56 pixels high the end is y = 0 when shown and y = -56 when
// hidden.
void ImageFullscreen::toggleBar()
{
    m_visible = !m_visible;
    m_slide->stop();
    m_slide->setStartValue(m_bar->pos());
    m_slide->setEndValue(QPoint(0, m_visible ? 0 : -m_bar->height()));
    m_slide->start();
}

// The image and the bar overlap and the bar moves on its own, so both are placed by hand instead
// of by a layout.
void ImageFullscreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_image->setGeometry(rect());
    placeBar();
}

// Puts the bar straight at its resting place with the new width; a hidden bar stays just above the
// top edge.
void ImageFullscreen::placeBar()
{
    const int h = m_bar->sizeHint().height();
    m_bar->setGeometry(0, m_visible ? 0 : -h, width(), h);
}

ImageFullScreenWithUrl::ImageFullScreenWithUrl(QString address, Navigator &navigator,
                                               ImageLoader loader, QWidget *parent)
    : QWidget(parent), m_image(new ZoomableImage(this))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("imageFullscreen"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &mediaStyle);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_image);
    connect(m_image, &ZoomableImage::tapped, this,
            [this, &navigator] { popLater(*this, navigator); });
    m_image->load(loader, address);
}

// The base class does all the work; a local path differs from an address just in the loader that
// reads it.
ImageFullScreenWithLocalUrl::ImageFullScreenWithLocalUrl(QString path, Navigator &navigator,
                                                         QWidget *parent)
    : ImageFullScreenWithUrl(std::move(path), navigator, localImageLoader(), parent)
{ }

} // namespace tarvik
