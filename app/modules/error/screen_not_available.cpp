/*
 * Builds a centred column of picture, message and return button for a route that cannot be shown.
 * The button's handler is goBack(), which picks the way out when pressed, from the navigator's
 * state at that moment.
 */
#include "modules/error/screen_not_available.h"

#include "components/shared/buttons.h"
#include "components/shared/denied_look.h"
#include "components/shared/placeholders.h"
#include "core/navigator.h"
#include "core/translation_service.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

ScreenNotAvailable::ScreenNotAvailable(Navigator &navigator, std::function<void(Navigator &)> home,
                                       QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_home(std::move(home))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("screenNotAvailable"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    const DeniedLook &look = deniedLook();

    auto *picture = new NoneItem(this);
    auto *text = new QLabel(uiText(u"Cet écran n'est pas encore disponible."), this);
    text->setObjectName(QStringLiteral("notAvailableText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    m_back = new ReturnButton({.label = uiText(u"Retour"),
                               .width = look.backButtonWidth,
                               .onPressed =
                                       [this] {
                                           goBack();
                                       }},
                              this);
    m_back->setObjectName(QStringLiteral("notAvailableBack"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    // This stretch and the one at the end share the spare height, which keeps the column in the
    // middle.
    layout->addStretch();
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(look.titleGap);
    layout->addWidget(text);
    layout->addSpacing(look.buttonGap);
    layout->addWidget(m_back, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void ScreenNotAvailable::goBack()
{
    // Going back one screen comes first because it keeps the rest of the stack; the other two ways
    // are for when nothing lies below.
    if (m_navigator.canPop())
        m_navigator.pop();
    else if (m_home)
        m_home(m_navigator);
    else
        m_navigator.pushAndRemoveAll(QStringLiteral("login"));
}

} // namespace tarvik
