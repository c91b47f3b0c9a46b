#pragma once

// The code screen of the second factor: the user types the six-digit code received by SMS or
// shown by the authenticator application. It shows and drives the two-factor state holder and,
// once the code is accepted, signs the user in.

#include "modules/two_fa/two_fa_flow.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class ErrorCode;
class LinkAction;
class OtpInput;
class OutlineButton;
class Progress;
class RememberAction;
class TextController;
struct WindowMetrics;

// The width of the screens' content: half the window held sideways or on a tablet, else all of it.
int twoFaContentWidth(const WindowMetrics &metrics);

// The prompt, the code input, the error box and the remember and link rows.
class TwoFaBody final : public QWidget
{
    Q_OBJECT
public:
    explicit TwoFaBody(const TwoFaServices &services, QWidget *parent = nullptr);

    void apply(const TwoFaFlags &flags);
    TextController &code() const { return *m_code; }
    OtpInput *codeInput() const { return m_input; }
    QLabel *prompt() const { return m_prompt; }
    ErrorCode *errorBox() const { return m_error; }
    RememberAction *rememberAction() const { return m_remember; }
    LinkAction *linkAction() const { return m_links; }

private:
    TextController *m_code;
    QLabel *m_prompt;
    OtpInput *m_input;
    ErrorCode *m_error;
    RememberAction *m_remember;
    LinkAction *m_links;
};

// "ANNULER" and "VALIDER" side by side, equal widths, both always enabled.
class TwoFaFooter final : public QWidget
{
    Q_OBJECT
public:
    explicit TwoFaFooter(const TwoFaServices &services, QWidget *parent = nullptr);

    OutlineButton *cancelButton() const { return m_cancel; }
    OutlineButton *submitButton() const { return m_submit; }

private:
    OutlineButton *m_cancel;
    OutlineButton *m_submit;
};

class TwoFaView final : public QWidget
{
    Q_OBJECT
public:
    TwoFaView(const TwoFaServices &services, TwoFaArguments arguments, QWidget *parent = nullptr);

    TwoFaBody *body() const { return m_body; }
    TwoFaFooter *footer() const { return m_footer; }
    Progress *progress() const { return m_progress; }
    const TwoFaArguments &arguments() const { return m_arguments; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showState();
    void fitContent();

    TwoFaServices m_services;
    TwoFaArguments m_arguments;
    QScrollArea *m_scroll;
    QWidget *m_content;
    TwoFaBody *m_body;
    TwoFaFooter *m_footer;
    Progress *m_progress;
};

} // namespace tarvik
