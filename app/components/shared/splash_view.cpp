/*
 * Builds the loading screen: a logo, a busy layer and a line of text, stacked in a centred column.
 * The constructor takes the sizes and gaps from splashLook(). A palette change reaches
 * changeEvent(), which calls showLogo() again to pick the picture that suits the page's
 * background.
 */
#include "components/shared/splash_view.h"

#include "components/shared/progress.h"
#include "components/shared/splash_look.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "theme/assets.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace tarvik {

SplashView::SplashView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("splash"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &splashStyle);
    const SplashLook &look = splashLook();

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("splashLogo"));
    m_logo->setFixedSize(look.logoWidth, look.logoHeight);
    // Stretches the picture to the fixed size above, whatever its size in pixels.
    m_logo->setScaledContents(true);
    showLogo();

    // The screens' busy layer, in a box of its own under the logo.
    auto *layer = new QWidget(this);
    layer->setObjectName(QStringLiteral("splashIndicatorLayer"));
    layer->setFixedSize(look.indicatorBox, look.indicatorBox);
    // Progress covers its parent, so the small layer keeps the veil off the logo and the text. The
    // layer owns it.
    new Progress(layer);

    auto *text = new QLabel(uiText(u"Chargement des données depuis le serveur"), this);
    text->setObjectName(QStringLiteral("splashText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    // This stretch and the equal one at the end share the spare height, which centres the column.
    layout->addStretch();
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    layout->addSpacing(look.logoGap);
    layout->addWidget(layer, 0, Qt::AlignHCenter);
    layout->addSpacing(look.textGap);
    layout->addWidget(text);
    layout->addStretch();
}

QString SplashView::logoPath(bool darkPage)
{
    return assetPath(darkPage ? u"images/logo/tarvik_logo_dark.png"
                              : u"images/logo/tarvik_logo.png");
}

void SplashView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showLogo();
}

// Lightness runs from 0 to 255 and is cut at 128: a white page takes the light page's logo, a grey
// of 32 the dark one.
void SplashView::showLogo()
{
    // The page's colour decides, whichever theme set it.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QString path = logoPath(dark);
    QPixmap logo(path);
    if (logo.isNull())
        qCWarning(lcUi).noquote() << "The logo cannot be shown:"
                                  << (path.isEmpty() ? QStringLiteral("no assets folder") : path);
    // A picture that failed to load leaves the label empty, but its fixed size keeps the rest in
    // place.
    m_logo->setPixmap(logo);
}

} // namespace tarvik
