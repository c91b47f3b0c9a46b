#include "modules/access_denied/access_denied.h"

#include "components/kit_look.h"
#include "components/shared/denied_look.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "theme/assets.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

QString AccessDenied::imagePath()
{
    return assetPath(u"images/denied.png");
}

AccessDenied::AccessDenied(Navigator &navigator, std::function<void()> signOut, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_signOut(std::move(signOut))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("accessDenied"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &deniedStyle);
    const DeniedLook &look = deniedLook();
    const ThemeData &t = theme();

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("deniedImage"));
    const QString path = imagePath();
    const QPixmap picture(path);
    if (picture.isNull()) {
        qCWarning(lcUi).noquote() << "The access-denied picture cannot be shown:"
                                  << (path.isEmpty() ? QStringLiteral("no assets folder") : path);
    } else {
        image->setPixmap(picture);
        image->setScaledContents(true);
        image->setFixedSize(look.imageWidth, look.imageWidth * picture.height() / picture.width());
    }

    auto *title = new QLabel(uiText(u"ACCÈS REFUSÉ"), this);
    title->setObjectName(QStringLiteral("deniedTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);

    m_button = new QPushButton(uiText(u"ALLER À LA PAGE DE CONNEXION"), this);
    m_button->setObjectName(QStringLiteral("deniedLoginButton"));
    m_button->setCursor(Qt::PointingHandCursor);
    auto *shadow = new QGraphicsDropShadowEffect(m_button);
    shadow->setColor(t.noticeShadow);
    shadow->setBlurRadius(kitLook().noticeShadowBlur);
    shadow->setOffset(0, kitLook().noticeShadowOffset);
    m_button->setGraphicsEffect(shadow);
    connect(m_button, &QPushButton::clicked, this, &AccessDenied::goToLogin);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    layout->addStretch();
    layout->addWidget(image, 0, Qt::AlignHCenter);
    layout->addSpacing(look.titleGap);
    layout->addWidget(title);
    layout->addSpacing(look.buttonGap);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void AccessDenied::goToLogin()
{
    if (m_signOut)
        m_signOut();
    else
        qCWarning(lcUi) << "No sign-out is wired: going to sign-in without signing out";
    m_navigator.pushAndRemoveAll(QStringLiteral("login"));
}

} // namespace tarvik
