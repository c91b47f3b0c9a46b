/*
 * Asks the user for a proxy's user name and password, and hands them to the coroutine that waits
 * for them. ProxyCredentialDialogs::ask makes one dialog per question, opens it over the program's
 * window and suspends until it finishes. An accepted dialog gives up its text through
 * takeCredentials, which empties the fields; a cancelled one, or one destroyed with its window,
 * gives no value.
 */
#include "modules/app/proxy_credential_dialog.h"

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/buttons.h"
#include "core/async.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QString proxyDialogStyle(const ThemeData &theme)
{
    // Each arg() fills the lowest markers still left, so the order of the calls is the numbering:
    // surface is %1, accentText %2, fontL %3, and so on to line, which comes last because the
    // border is %10. A new colour or size needs its marker and its call in the same place.
    return QStringLiteral("QDialog#proxyCredentials { background: %1; border: 1px solid %10; }\n"
                          "QDialog#proxyCredentials QLabel[kind=\"proxyTitle\"] { color: %2; "
                          "font-size: %3px; font-weight: 600; }\n"
                          "QDialog#proxyCredentials QLabel[kind=\"proxyText\"] { color: %4; "
                          "font-size: %5px; }\n"
                          "QDialog#proxyCredentials QLabel[kind=\"proxyRefused\"] { color: %6; "
                          "background: %7; border-radius: %8px; padding: %9px; }\n")
            .arg(cssColour(theme.surface), cssColour(theme.accentText))
            .arg(theme.fontL)
            .arg(cssColour(theme.textStrong))
            .arg(theme.fontM)
            .arg(cssColour(theme.negative), cssColour(theme.negativeFill))
            .arg(theme.radiusS)
            .arg(theme.spaceS)
            .arg(cssColour(theme.line));
}

QLabel *textLine(const QString &text, const char *kind, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The style sheet's QLabel[kind="..."] selectors match on this property, so the text here must
    // be spelled as it is there.
    label->setProperty("kind", QByteArray(kind));
    label->setWordWrap(true);
    // The proxy's name and realm are shown through this label; as plain text, any markup in them
    // appears as characters.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ProxyCredentialDialog::ProxyCredentialDialog(const ProxyCredentialQuestion &question,
                                             QWidget *window)
    : QDialog(window)
{
    setObjectName(QStringLiteral("proxyCredentials"));
    setWindowTitle(uiText(u"Identification du proxy"));
    setWindowModality(Qt::WindowModal);
    // A window of its own takes no palette from the program's.
    setPalette(paletteOf(currentTheme()));
    setLookStyle(*this, &proxyDialogStyle);
    const ThemeData &look = currentTheme();
    // Seven touch targets wide at the least: a touchTarget of 48 gives 336 pixels.
    setMinimumWidth(look.touchTarget * 7);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(look.spaceL, look.spaceL, look.spaceL, look.spaceL);
    column->setSpacing(look.spaceM);
    column->addWidget(textLine(uiText(u"Identification du proxy"), "proxyTitle", this));
    column->addWidget(
            textLine(uiText(u"Le proxy %1 demande une identification.").arg(question.proxy),
                     "proxyText", this));
    // The realm line is left out when empty, and a longer realm is cut to its first 120 characters
    // to keep the dialog's size in bounds.
    if (!question.realm.isEmpty())
        column->addWidget(
                textLine(uiText(u"Zone : %1").arg(question.realm.left(120)), "proxyText", this));
    if (question.refusedBefore)
        column->addWidget(textLine(uiText(u"Le proxy a refusé l'utilisateur ou le mot de passe."),
                                   "proxyRefused", this));

    m_user = new BaseInput(BaseInput::Lines::One, nullptr, this);
    m_user->setLabel(uiText(u"Utilisateur"));
    m_user->lineEditor()->setObjectName(QString::fromLatin1(kProxyUserName));
    column->addWidget(m_user);
    m_password = new BaseInput(BaseInput::Lines::One, nullptr, this);
    m_password->setLabel(uiText(u"Mot de passe"));
    m_password->lineEditor()->setObjectName(QString::fromLatin1(kProxyPasswordName));
    m_password->lineEditor()->setEchoMode(QLineEdit::Password);
    column->addWidget(m_password);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(look.spaceM);
    auto *cancel = new CancelButton({.label = uiText(u"Annuler"),
                                     .onPressed =
                                             [this] {
                                                 reject();
                                             }},
                                    this);
    // Starts disabled because the user field starts empty; the changed handler below enables it.
    // The press checks the field once more before accepting.
    m_validate = new ValidateButton({.label = uiText(u"Valider"),
                                     .disabled = true,
                                     .onPressed =
                                             [this] {
                                                 if (!m_user->text().isEmpty())
                                                     accept();
                                             }},
                                    this);
    buttons->addWidget(cancel);
    buttons->addWidget(m_validate);
    column->addLayout(buttons);

    // No user, nothing the proxy could take.
    connect(m_user, &BaseInput::changed, this,
            [this](const QString &text) { m_validate->setEnabled(!text.isEmpty()); });
    connect(m_user->lineEditor(), &QLineEdit::returnPressed, this,
            [this] { m_password->lineEditor()->setFocus(Qt::TabFocusReason); });
    // Return accepts under the same rule as the button: a user is required, an empty password is
    // not.
    connect(m_password->lineEditor(), &QLineEdit::returnPressed, this, [this] {
        if (!m_user->text().isEmpty())
            accept();
    });
    m_user->lineEditor()->setFocus(Qt::OtherFocusReason);
}

ProxyCredentialDialog::~ProxyCredentialDialog()
{
    // Covers the dialogs that were cancelled, whose text nobody took. The inputs are children of
    // the dialog and still exist here, since Qt deletes children in the base destructors that run
    // afterwards.
    clearFields();
}

ProxyCredentials ProxyCredentialDialog::takeCredentials()
{
    // Copied before the clearing, so a second call returns two empty strings.
    ProxyCredentials typed{m_user->text(), m_password->text()};
    clearFields();
    return typed;
}

void ProxyCredentialDialog::clearFields()
{
    for (BaseInput *input : {m_user, m_password}) {
        input->lineEditor()->clear();
        input->controller()->setText(QString());
    }
}

QCoro::Task<std::optional<ProxyCredentials>>
ProxyCredentialDialogs::ask(ProxyCredentialQuestion question)
{
    if (!m_window) {
        qCWarning(lcApp) << "A proxy asks for credentials and the window to ask them in is gone";
        co_return std::nullopt;
    }
    // The dialog is a child of the window and can be destroyed with it during the wait; the
    // QPointer then turns null, which is checked after the co_await.
    const QPointer<ProxyCredentialDialog> dialog = new ProxyCredentialDialog(question, m_window);
    // The closed dialog must survive until its result and its text have been read; deleteLater
    // below ends it instead.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await nextSignal(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    std::optional<ProxyCredentials> given;
    if (dialog->result() == QDialog::Accepted)
        given = dialog->takeCredentials();
    // Deleted from the event loop, because this coroutine may be resumed from inside the dialog's
    // own finished signal.
    dialog->deleteLater();
    co_return given;
}

} // namespace tarvik
