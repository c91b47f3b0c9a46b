/*
 * Asks logoutWarning whether the replay holds something to tell the user, then either calls
 * `signOut` straight away or hands it to the notifier together with a dialog. The dialog's content
 * is a function that makes the widgets once it is given a parent, from two texts worked out
 * beforehand.
 */
#include "modules/drawer/logout_warning.h"

#include "blocs/shell/logout.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "modules/drawer/drawer_look.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

void logoutAfterWarning(Notify &notify, const offline::OfflineReplay &replay,
                        std::function<void()> signOut)
{
    const std::optional<LogoutWarning> warning = logoutWarning(replay);
    if (!warning) {
        signOut();
        return;
    }
    ActionDialog dialog;
    dialog.title = uiKey(u"Déconnexion").toString();
    dialog.actionLabel = uiKey(u"Se déconnecter").toString();
    dialog.look = ActionLook::Plain;
    dialog.hideBtnActionIcon = true;
    // The two texts are copied into the lambda because `warning` is local and the content may be
    // built after this function has returned.
    dialog.content = [headline = warning->headline,
                      detail = warning->detail](QWidget *parent) -> QWidget * {
        auto *box = new QWidget(parent);
        box->setObjectName(QString::fromLatin1(kLogoutWarningName));
        // Over the window, outside the drawer: the drawer's look is set here too.
        setLookStyle(*box, &drawerStyle);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(drawerLook().warningGap);
        for (const auto &[text, name] : {std::pair{headline, kLogoutWarningHeadlineName},
                                         std::pair{detail, "logoutWarningDetail"}}) {
            auto *label = new QLabel(text, box);
            label->setObjectName(QString::fromLatin1(name));
            // Plain text shows the characters as they are; QLabel would otherwise render a text
            // that looks like markup.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            column->addWidget(label);
        }
        return box;
    };
    notify.showActionDialog(std::move(dialog), std::move(signOut));
}

} // namespace tarvik
