/*
 * Builds the bar shared by the media pages and closes a page without deleting it during its own
 * click. The bar knows nothing of navigation: a click on the arrow runs the callback it was given,
 * and popLater is there for such a callback to use.
 */
#include "components/shared/media/viewer_bar.h"

#include "components/core/tarvik_icons.h"
#include "components/shared/media/media_look.h"
#include "core/navigator.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace tarvik {

void popLater(QObject &page, Navigator &navigator, Value result)
{
    // With the page as context, Qt drops the call if the page is destroyed first, so a later page
    // is not popped in its place. The navigator is held by address and must outlive the wait.
    QTimer::singleShot(0, &page, [nav = &navigator, result = std::move(result)] {
        // Copied first: the pop deletes the page, and with it this call's state.
        Navigator *target = nav;
        const Value value = result;
        target->pop(value);
    });
}

ViewerBar::ViewerBar(const QString &title, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_back(new QToolButton(this)), m_title(new QLabel(title, this)),
      m_row(new QHBoxLayout(this))
{
    // The style sheet from mediaStyle selects the bar by this name.
    setObjectName(QStringLiteral("viewerBar"));
    // Without this attribute Qt does not paint a style sheet background on a QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    const MediaLook &look = mediaLook();
    setMinimumHeight(look.touchTarget + look.spacing);
    m_row->setContentsMargins(look.spacing, 0, look.gap, 0);
    m_row->setSpacing(look.spacing);
    m_back->setObjectName(QStringLiteral("viewerBack"));
    // The arrow points where the pages came from: left, or right in a right-to-left language.
    m_back->setText(QString(TarvikIcons::getIconData(QString::fromLatin1(backArrowIcon()))));
    QFont glyphs(TarvikIcons::fontFamily());
    glyphs.setPixelSize(look.playerGlyph);
    m_back->setFont(glyphs);
    m_back->setFixedSize(look.touchTarget, look.touchTarget);
    connect(m_back, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    m_title->setObjectName(QStringLiteral("viewerTitle"));
    // A title holding markup characters is shown as written, not interpreted as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_row->addWidget(m_back);
    // The stretch gives the title all spare width, which pushes the widgets of addTrailing to the
    // far end, in the order they are added.
    m_row->addWidget(m_title, 1);
}

void ViewerBar::addTrailing(QWidget *widget)
{
    m_row->addWidget(widget);
}

} // namespace tarvik
