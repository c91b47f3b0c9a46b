/*
 * Holds the parts the second-factor screens are built from: the digit cells, the option and link
 * rows, the error box, the picture, the two outlined buttons and the page frame around them. The
 * input and its TextController mirror each other, whichever changes first. An option row does not
 * change its own value: a press sends an event to the bloc, and the value moves when the screen
 * hands the new state back through apply. buildTwoFaPage joins a screen's body and footer under
 * the picture in a scroll area.
 */
#include "modules/two_fa/two_fa_widgets.h"

#include "blocs/two_fa/two_fa_bloc.h"
#include "components/core/tarvik_icons.h"
#include "components/inputs/text_controller.h"
#include "components/shared/buttons.h"
#include "components/shared/tiles.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "modules/two_fa/two_fa_look.h"
#include "modules/two_fa/two_fa_names.h"
#include "theme/assets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

// ---- SMS reader ----

QCoro::Task<std::optional<QString>> SmsRetrieverImpl::getSmsCode()
{
    // No platform of this program offers a user-consent SMS reading.
    co_return std::nullopt;
}

void SmsRetrieverImpl::dispose() { }

// ---- code input ----

OtpInput::OtpInput(TextController &controller, QWidget *parent)
    : QLineEdit(parent), m_controller(controller), m_fill(twoFaLook(theme()).cellFill),
      m_border(twoFaLook(theme()).cellBorder), m_active(twoFaLook().cellActive),
      m_text(twoFaLook(theme()).cellText)
{
    setObjectName(QString::fromLatin1(kTwoFaCodeName));
    // A code is a number: its first digit is on the left in every language.
    setLayoutDirection(Qt::LeftToRight);
    setMaxLength(kCells);
    setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kCells)), this));
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The first text is copied before the two connections exist, so it is not echoed back.
    setText(m_controller.text());
    // Any change, typed or set, is the controller's.
    connect(this, &QLineEdit::textChanged, &m_controller, &TextController::setText);
    // The controller's change comes back here even when this input caused it; the comparison stops
    // that echo from setting the text again, which would also move the cursor. The repaint is
    // asked for either way, as the cells are drawn from the text.
    connect(&m_controller, &TextController::textChanged, this, [this](const QString &text) {
        if (text != this->text())
            setText(text);
        update();
    });
}

OtpInput::~OtpInput()
{
    if (m_sms)
        m_sms->dispose();
}

// Room for the cells and the gaps between them, one gap fewer than cells. With six cells 44 wide
// and a gap of 4, say, that is 6 * 44 + 5 * 4 = 284.
QSize OtpInput::sizeHint() const
{
    const TwoFaLook &look = twoFaLook();
    return {kCells * look.cellWidth + (kCells - 1) * look.cellGap, look.cellHeight};
}

// Centres the row of cells in the widget and steps by a cell and a gap. With the same numbers and
// a widget 300 wide, left is (300 - 284) / 2 = 8, and index 2 starts at 8 + 2 * 48 = 104.
QRect OtpInput::cellRect(int index) const
{
    const TwoFaLook &look = twoFaLook();
    const QSize whole = sizeHint();
    const int left = (width() - whole.width()) / 2;
    const int top = (height() - look.cellHeight) / 2;
    return {left + index * (look.cellWidth + look.cellGap), top, look.cellWidth, look.cellHeight};
}

// The fragment from twoFaStyle sets the four cell colours through its qproperty entries;
// paintEvent reads the members, hence the repaint in each setter.
void OtpInput::setCellFill(const QColor &c)
{
    m_fill = c;
    update();
}

void OtpInput::setCellBorder(const QColor &c)
{
    m_border = c;
    update();
}

void OtpInput::setCellActive(const QColor &c)
{
    m_active = c;
    update();
}

void OtpInput::setCellText(const QColor &c)
{
    m_text = c;
    update();
}

// Replaces the line edit's painting altogether: the base class is not called, so no cursor,
// selection or text of its own appears.
void OtpInput::paintEvent(QPaintEvent *)
{
    const TwoFaLook &look = twoFaLook();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont digitFont = font();
    digitFont.setPixelSize(look.cellFontSize);
    digitFont.setWeight(QFont::Medium);
    painter.setFont(digitFont);
    const QString digits = text();
    // The cell the next digit goes in shows the focus.
    const int current = hasFocus() ? qMin(digits.size(), kCells - 1) : -1;
    for (int i = 0; i < kCells; ++i) {
        // Half a pixel in on each side puts a one-pixel outline on the pixel centres, which keeps
        // it sharp with antialiasing: a cell 44 wide is drawn 43 wide.
        const QRectF cell = QRectF(cellRect(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        // With two digits typed the third cell, index 2, is active. A full code keeps the last
        // cell active, and without the focus current is -1 and matches no cell.
        const bool active = i == current;
        painter.setPen(QPen(active ? m_active : m_border,
                            active ? look.cellActiveBorderWidth : look.cellBorderWidth));
        painter.setBrush(m_fill);
        painter.drawRoundedRect(cell, look.cellRadius, look.cellRadius);
        if (i < digits.size()) {
            painter.setPen(m_text);
            painter.drawText(cell, Qt::AlignCenter, digits.mid(i, 1));
        }
    }
}

void OtpInput::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // The reader is made at the first show and kept, so showing the screen again does not start a
    // second reading.
    if (m_sms)
        return;
    m_sms = std::make_unique<SmsRetrieverImpl>();
    startDetached(readSms(), "SMS code reading");
}

QCoro::Task<void> OtpInput::readSms()
{
    // The input may be destroyed while the reading waits. The guard is checked before m_controller
    // is touched, and a dead input or an absent code ends the coroutine.
    QPointer<OtpInput> self(this);
    const std::optional<QString> code = co_await m_sms->getSmsCode();
    if (!self || !code)
        co_return;
    m_controller.setText(code->left(kCells));
}

// ---- option row ----

OptionCheckbox::OptionCheckbox(const QString &label, bool value,
                               std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent), m_box(new TileMark(TileMark::Shape::Box, this)),
      m_label(new QLabel(label, this)), m_value(value), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("optionCheckbox"));
    setCursor(Qt::PointingHandCursor);
    m_box->setOn(value);
    m_label->setObjectName(QStringLiteral("optionLabel"));
    m_label->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(twoFaLook().optionGap);
    row->addWidget(m_box, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    connect(m_box, &QAbstractButton::clicked, this, [this] { report(!m_value); });
}

void OptionCheckbox::setValue(bool value)
{
    m_value = value;
    m_box->setOn(value);
}

void OptionCheckbox::mousePressEvent(QMouseEvent *event)
{
    // Accepting keeps the press in this row; QWidget would ignore it and pass it on to the parent.
    event->accept();
}

// Counts as a click only when the left button is released inside the row, so dragging out before
// the release cancels it. The box reports its own clicks through its signal.
void OptionCheckbox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        report(!m_value);
    event->accept();
}

void OptionCheckbox::report(bool value)
{
    if (m_onChanged)
        m_onChanged(value);
}

// ---- error, logo, buttons ----

ErrorCode::ErrorCode(QWidget *parent)
    : QLabel(uiText(u"Code incorrect. Veuillez réessayer ou sélectionnez à nouveau un mode "
                    u"d’envoi."),
             parent)
{
    setObjectName(QStringLiteral("twoFaError"));
    setWordWrap(true);
    setAttribute(Qt::WA_StyledBackground);
}

QString DoubleAuthLogo::imagePath()
{
    return assetPath(u"images/logo/tarvik_svg_logo_double_authentification.png");
}

DoubleAuthLogo::DoubleAuthLogo(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("twoFaLogo"));
    const TwoFaLook &look = twoFaLook();
    // The fixed size holds the picture's place even when it cannot be loaded, and the scaled
    // contents stretch the picture to fill that size.
    setFixedSize(look.logoWidth, look.logoHeight);
    setScaledContents(true);
    const QString path = imagePath();
    const QPixmap picture(path);
    if (picture.isNull())
        qCWarning(lcUi).noquote() << "The second-factor picture cannot be shown:"
                                  << (path.isEmpty() ? QStringLiteral("no assets folder") : path);
    else
        setPixmap(picture);
}

// Expects a page and a content that have no layout, as it sets one on each. Ownership ends up
// running from page to scroll area, centring widget and content.
QScrollArea *buildTwoFaPage(QWidget &page, QWidget *content, QWidget *body, QWidget *footer)
{
    const TwoFaLook &look = twoFaLook();
    auto *logo = new DoubleAuthLogo(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    column->setSpacing(look.gap);
    column->addStretch();
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addWidget(body);
    // Comes on top of the column's own spacing, so the footer stands farther from the body than
    // the body does from the logo.
    column->addSpacing(look.gap);
    column->addWidget(footer);
    column->addStretch();

    auto *centred = new QWidget;
    centred->setObjectName(QStringLiteral("twoFaPage"));
    auto *row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(content);
    row->addStretch();

    auto *scroll = new QScrollArea(&page);
    scroll->setObjectName(QStringLiteral("twoFaScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Set once the layout is filled, as QScrollArea needs the widget's layout in place before it
    // takes the widget.
    scroll->setWidget(centred);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return scroll;
}

OutlineButton *makeBtnCancel(std::function<void()> onPressed, QWidget *parent)
{
    // The look goes by the kind, so that a screen may name the button for its own tests
    // (the authenticator sign-in's) and keep the theme's colours.
    auto *button = new OutlineButton(uiText(u"ANNULER"),
                                     TarvikIcons::getIconData(QStringLiteral("icon-annuler")),
                                     twoFaLook(theme()).cancel, std::move(onPressed), parent);
    button->setObjectName(QStringLiteral("twoFaCancel"));
    button->setProperty("kind", QStringLiteral("twoFaCancel"));
    return button;
}

OutlineButton *makeBtnValid(std::function<void()> onPressed, QWidget *parent)
{
    auto *button = new OutlineButton(uiText(u"VALIDER"),
                                     TarvikIcons::getIconData(QStringLiteral("icon-valider")),
                                     twoFaLook(theme()).valid, std::move(onPressed), parent);
    button->setObjectName(QString::fromLatin1(kTwoFaSubmitName));
    button->setProperty("kind", QStringLiteral("twoFaSubmit"));
    return button;
}

// ---- remember and link rows ----

RememberAction::RememberAction(TwoFaBloc &bloc, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rememberAction"));
    const TwoFaState &state = bloc.state();
    m_trust = new OptionCheckbox(
            uiText(u"Ne plus demander le code sur cet appareil"), state.isTrustDevice,
            [&bloc](bool value) { bloc.add(TwoFaSaveTrustDeviceEvent{value}); }, this);
    m_trust->setObjectName(QStringLiteral("twoFaTrustDevice"));
    m_remember = new OptionCheckbox(
            uiText(u"Rester connecté"), state.isRemember,
            [&bloc](bool value) { bloc.add(TwoFaSaveRememberEvent{value}); }, this);
    m_remember->setObjectName(QStringLiteral("twoFaRemember"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(twoFaLook().optionRowGap);
    column->addWidget(m_trust);
    column->addWidget(m_remember);
}

void RememberAction::apply(bool isRemember, bool isTrustDevice)
{
    m_trust->setValue(isTrustDevice);
    m_remember->setValue(isRemember);
}

LinkAction::LinkAction(const TwoFaServices &services, std::function<void()> onSwitch,
                       QWidget *parent)
    : QWidget(parent), m_services(services), m_onSwitch(std::move(onSwitch)),
      m_resend(new QLabel(uiText(u"Code non reçu ?"), this)), m_switch(new QLabel(this))
{
    setObjectName(QStringLiteral("linkAction"));
    for (QLabel *link : {m_resend, m_switch}) {
        link->setProperty("kind", QStringLiteral("twoFaLink"));
        link->setCursor(Qt::PointingHandCursor);
        link->setWordWrap(true);
        // A QLabel has no clicked signal, so eventFilter watches for the mouse release.
        link->installEventFilter(this);
    }
    m_resend->setObjectName(QStringLiteral("twoFaResend"));
    m_switch->setObjectName(QStringLiteral("twoFaSwitch"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(twoFaLook().optionRowGap);
    column->addWidget(m_resend);
    column->addWidget(m_switch);
    // Hides both links until the screen applies the real flags.
    apply(false, false, true);
}

// Keeps two of the flags for switchFactor, which runs later, on a press. The link names the other
// factor: with SMS in use it offers the authenticator, otherwise SMS.
void LinkAction::apply(bool isSms, bool hasTwoFactors, bool isLogin)
{
    m_isSms = isSms;
    m_isLogin = isLogin;
    m_resend->setVisible(isSms);
    m_switch->setVisible(hasTwoFactors);
    m_switch->setText(isSms ? uiText(u"Passer à la double authentification par Authenticator")
                            : uiText(u"Passer à la double authentification par SMS"));
}

bool LinkAction::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_resend) {
            resend();
            return true;
        }
        if (watched == m_switch) {
            switchFactor();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LinkAction::resend()
{
    m_services.twoFa.add(TwoFaResendCodeEvent{});
    m_services.notify.showSnackBar(uiText(u"Send code success"));
}

void LinkAction::switchFactor()
{
    // With SMS in use and isLogin false the notice opens, and the return leaves the code and the
    // factor as they are. The other three combinations go on to the switch.
    if (m_isSms && !m_isLogin) {
        // The authenticator is not set up yet: the notice says how to do it.
        m_services.navigator.push(QStringLiteral("/authLogin"),
                                  Value(ValueMap{{"isLogin", false}}));
        return;
    }
    // The code is cleared first, so its save event reaches the bloc ahead of the switch event.
    if (m_onSwitch)
        m_onSwitch();
    m_services.twoFa.add(TwoFaSwitchOptionEvent{});
}

} // namespace tarvik
