#pragma once

// The pieces of the second-factor screens: the six-cell code input and its SMS reader, the
// option rows, the error box, the logo, the footer buttons, and the remember and link rows.

#include "modules/two_fa/two_fa_flow.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class OutlineButton;
class TextController;
class TileMark;
class TwoFaBloc;

// Reads the one-time code of an incoming SMS where the platform lets the user consent to it.
// The desktop has no such service: it gives none and the user types the code.
class SmsRetrieverImpl
{
public:
    QCoro::Task<std::optional<QString>> getSmsCode();
    void dispose();
};

// Six digit cells over one line of text. The text is the caller's controller's: the input shows
// it and writes the user's edits into it. The digits read left to right in every language.
class OtpInput final : public QLineEdit
{
    Q_OBJECT
    // Set by the style sheet.
    Q_PROPERTY(QColor cellFill READ cellFill WRITE setCellFill)
    Q_PROPERTY(QColor cellBorder READ cellBorder WRITE setCellBorder)
    Q_PROPERTY(QColor cellActive READ cellActive WRITE setCellActive)
    Q_PROPERTY(QColor cellText READ cellText WRITE setCellText)

public:
    static constexpr int kCells = 6;

    explicit OtpInput(TextController &controller, QWidget *parent = nullptr);
    ~OtpInput() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The cell of each digit, left to right.
    QRect cellRect(int index) const;
    bool hasSmsReader() const { return m_sms != nullptr; }

    QColor cellFill() const { return m_fill; }
    void setCellFill(const QColor &c);
    QColor cellBorder() const { return m_border; }
    void setCellBorder(const QColor &c);
    QColor cellActive() const { return m_active; }
    void setCellActive(const QColor &c);
    QColor cellText() const { return m_text; }
    void setCellText(const QColor &c);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> readSms();

    TextController &m_controller;
    std::unique_ptr<SmsRetrieverImpl> m_sms;
    QColor m_fill;
    QColor m_border;
    QColor m_active;
    QColor m_text;
};

// A dense check box row, box first. A change reports the new value; the caller sets it back.
class OptionCheckbox final : public QWidget
{
    Q_OBJECT
public:
    OptionCheckbox(const QString &label, bool value, std::function<void(bool)> onChanged,
                   QWidget *parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    TileMark *box() const { return m_box; }
    QLabel *label() const { return m_label; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void report(bool value);

    TileMark *m_box;
    QLabel *m_label;
    bool m_value;
    std::function<void(bool)> m_onChanged;
};

// The red box that says the code was refused.
class ErrorCode final : public QLabel
{
    Q_OBJECT
public:
    explicit ErrorCode(QWidget *parent = nullptr);
};

// The second-factor picture, drawn from the PNG made beside its SVG (the program reads no
// SVG).
class DoubleAuthLogo final : public QLabel
{
    Q_OBJECT
public:
    static QString imagePath();
    explicit DoubleAuthLogo(QWidget *parent = nullptr);
};

// Lays a second-factor screen out: the logo, `body` and `footer` in `content`, centred on `page`
// and scrolled when taller than the window. Gives the scroll area.
QScrollArea *buildTwoFaPage(QWidget &page, QWidget *content, QWidget *body, QWidget *footer);

// The outlined "ANNULER" in red and "VALIDER" in green of the code screen.
OutlineButton *makeBtnCancel(std::function<void()> onPressed, QWidget *parent = nullptr);
OutlineButton *makeBtnValid(std::function<void()> onPressed, QWidget *parent = nullptr);

// "Ne plus demander le code sur cet appareil" and "Rester connecté".
class RememberAction final : public QWidget
{
    Q_OBJECT
public:
    RememberAction(TwoFaBloc &twoFa, QWidget *parent = nullptr);

    void apply(bool isRemember, bool isTrustDevice);
    OptionCheckbox *trustDevice() const { return m_trust; }
    OptionCheckbox *remember() const { return m_remember; }

private:
    OptionCheckbox *m_trust;
    OptionCheckbox *m_remember;
};

// The resend link (SMS only) and the link that switches the factor (two factors only).
class LinkAction final : public QWidget
{
    Q_OBJECT
public:
    // `onSwitch` runs before the switch is asked.
    LinkAction(const TwoFaServices &services, std::function<void()> onSwitch,
               QWidget *parent = nullptr);

    void apply(bool isSms, bool hasTwoFactors, bool isLogin);
    QLabel *resendLink() const { return m_resend; }
    QLabel *switchLink() const { return m_switch; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resend();
    void switchFactor();

    TwoFaServices m_services;
    std::function<void()> m_onSwitch;
    QLabel *m_resend;
    QLabel *m_switch;
    bool m_isSms = false;
    bool m_isLogin = true;
};

} // namespace tarvik
