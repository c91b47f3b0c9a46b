/*
 * Builds the phone screen and ties it to the two-factor bloc. Typing in the field sends the text
 * to the bloc as an event, the new state comes back through a watch and enables or disables the
 * validate button, and pressing that button asks the bloc to apply the stored number. The status
 * watch shows the progress, starts the sign-in again on success or shows an error toast. Body and
 * footer do not talk to each other directly; the bloc's phone is what they share.
 */
#include "modules/two_fa/two_fa_phone_view.h"

#include "blocs/login/login_bloc.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "components/inputs/base_input.h"
#include "components/layout/responsive.h"
#include "components/shared/buttons.h"
#include "components/shared/progress.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/two_fa/two_fa_look.h"
#include "modules/two_fa/two_fa_view.h"
#include "modules/two_fa/two_fa_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

// ---- body ----

TwoFaPhoneBody::TwoFaPhoneBody(TwoFaBloc &bloc, const QString &phone, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("twoFaPhoneBody"));
    auto *prompt = new QLabel(uiText(u"Veuillez renseigner votre numéro de téléphone afin "
                                     u"d'accéder à la double authentification :"),
                              this);
    prompt->setObjectName(QStringLiteral("twoFaPhonePrompt"));
    prompt->setWordWrap(true);

    m_field = new BaseInput(nullptr, this);
    m_field->setObjectName(QStringLiteral("twoFaPhone"));
    m_field->setLabel(uiText(u"Téléphone *"));
    m_field->setKeyboard(BaseInput::Keyboard::Number);
    m_field->editor()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The formatter keeps the first kPhoneLength characters: a pasted text of thirteen is cut to
    // ten.
    m_field->setFormatters({[](const QString &, const QString &after) {
        return after.left(kPhoneLength);
    }});
    m_field->setValidator([](const QString &text) { return phoneError(text); });
    // The stored number is set before the changed signal is connected, so filling the field does
    // not send it back to the bloc. It is checked at once only when not empty, so a first visit
    // opens without an error.
    m_field->setInitialValue(phone);
    if (!phone.isEmpty())
        m_field->validate();
    connect(m_field, &BaseInput::changed, this,
            [&bloc](const QString &text) { bloc.add(TwoFaAddPhoneEvent{text}); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(twoFaLook().gap);
    column->addWidget(prompt);
    column->addWidget(m_field);
}

// ---- footer ----

TwoFaPhoneFooter::TwoFaPhoneFooter(const TwoFaServices &services, const QString &phone,
                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("twoFaPhoneFooter"));
    const TwoFaLook &look = twoFaLook();
    // Copies: the holders outlive the screen, which the press may end.
    TwoFaBloc *bloc = &services.twoFa;
    m_cancel = new CancelButton({.label = uiText(u"ANNULER"),
                                 .width = look.phoneButtonWidth,
                                 .onPressed =
                                         [services] {
                                             backToLogin(services);
                                         }},
                                this);
    m_cancel->setObjectName(QStringLiteral("twoFaPhoneCancel"));
    m_validate = new ValidateButton({.label = uiText(u"VALIDER"),
                                     .width = look.phoneButtonWidth,
                                     .height = look.phoneButtonHeight,
                                     .onPressed =
                                             [bloc] {
                                                 bloc->add(TwoFaApplyPhoneEvent{});
                                             }},
                                    this);
    m_validate->setObjectName(QStringLiteral("twoFaPhoneSubmit"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look.footerGap);
    row->addStretch();
    row->addWidget(m_cancel);
    row->addWidget(m_validate);
    // Gives the validate button its first state; later ones come from the phone watch in
    // TwoFaPhoneView.
    apply(phone);
}

void TwoFaPhoneFooter::apply(const QString &phone)
{
    m_validate->setEnabled(canApplyPhone(phone));
}

// ---- screen ----

TwoFaPhoneView::TwoFaPhoneView(const TwoFaServices &services, TwoFaArguments arguments,
                               QWidget *parent)
    : QWidget(parent), m_services(services), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("twoFaPhone"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &twoFaStyle);
    const TwoFaBloc &bloc = services.twoFa;
    const QString phone = bloc.state().phone;

    // Has no parent yet: buildTwoFaPage puts it inside the scroll area, through which the screen
    // then owns it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("twoFaContent"));
    m_body = new TwoFaPhoneBody(services.twoFa, phone, m_content);
    m_footer = new TwoFaPhoneFooter(services, phone, m_content);
    m_scroll = buildTwoFaPage(*this, m_content, m_body, m_footer);

    m_progress = new Progress(this);
    m_progress->hide();

    watch(
            bloc, this, [](const TwoFaState &s) { return s.phone; },
            [this](const QString &, const QString &now) { m_footer->apply(now); });
    watch(
            bloc, this, [](const TwoFaState &s) { return s.status; },
            [this](StatusEnum, StatusEnum now) {
                // Set before the visibility check below, so that a covered screen still drops its
                // progress once loading ends.
                m_progress->setVisible(now == StatusEnum::loading);
                if (m_progress->isVisible())
                    m_progress->raise();
                // The code screen opened over this one hears its own outcomes.
                if (!isVisible())
                    return;
                // Only these two outcomes act here; any other status changes nothing but the
                // progress.
                if (now == StatusEnum::codeSuccess)
                    m_services.login.add(
                            ValidateEventLogin{m_arguments.username, m_arguments.password});
                else if (now == StatusEnum::codeError)
                    m_services.notify.toast(uiText(u"Update error"), NoticeKind::Error,
                                            ToastPosition::Center);
            });
    // The bloc may already be loading when the screen is built, so the progress also starts from
    // the current state.
    m_progress->setVisible(bloc.state().status == StatusEnum::loading);
}

void TwoFaPhoneView::mousePressEvent(QMouseEvent *event)
{
    // A press that no child has taken lands here and ends the editing. The ancestor check leaves
    // the focus alone when it is outside this screen, and a null focus widget is skipped.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

// Takes the smaller of the wanted width and the viewport's, since the horizontal scroll bar is off
// and anything wider would be cut. With 400 wanted in a viewport 385 wide, the content gets 385.
void TwoFaPhoneView::fitContent()
{
    m_content->setFixedWidth(
            qMin(twoFaContentWidth(Responsive::metricsOf(*this)), m_scroll->viewport()->width()));
}

void TwoFaPhoneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitContent();
}

void TwoFaPhoneView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitContent();
}

} // namespace tarvik
