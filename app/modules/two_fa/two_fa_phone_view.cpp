#include "modules/two_fa/two_fa_phone_view.h"

#include "blocs/login/login_bloc.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "components/inputs/base_input.h"
#include "components/layout/responsive.h"
#include "components/shared/buttons.h"
#include "components/shared/progress.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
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

TwoFaPhoneBody::TwoFaPhoneBody(Registry &registry, const QString &phone, QWidget *parent)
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
    m_field->setFormatters({[](const QString &, const QString &after) {
        return after.left(kPhoneLength);
    }});
    m_field->setValidator([](const QString &text) { return phoneError(text); });
    m_field->setInitialValue(phone);
    if (!phone.isEmpty())
        m_field->validate();
    TwoFaBloc &bloc = registry.get<TwoFaBloc>();
    connect(m_field, &BaseInput::changed, this,
            [&bloc](const QString &text) { bloc.add(TwoFaAddPhoneEvent{text}); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(twoFaLook().gap);
    column->addWidget(prompt);
    column->addWidget(m_field);
}

// ---- footer ----

TwoFaPhoneFooter::TwoFaPhoneFooter(Registry &registry, const QString &phone, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("twoFaPhoneFooter"));
    const TwoFaLook &look = twoFaLook();
    // The registry outlives the screen; the press may end the screen.
    Registry *r = &registry;
    m_cancel = new CancelButton({.label = uiText(u"ANNULER"),
                                 .width = look.phoneButtonWidth,
                                 .onPressed =
                                         [r] {
                                             backToLogin(*r);
                                         }},
                                this);
    m_cancel->setObjectName(QStringLiteral("twoFaPhoneCancel"));
    m_validate = new ValidateButton({.label = uiText(u"VALIDER"),
                                     .width = look.phoneButtonWidth,
                                     .height = look.phoneButtonHeight,
                                     .onPressed =
                                             [r] {
                                                 r->get<TwoFaBloc>().add(TwoFaApplyPhoneEvent{});
                                             }},
                                    this);
    m_validate->setObjectName(QStringLiteral("twoFaPhoneSubmit"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look.footerGap);
    row->addStretch();
    row->addWidget(m_cancel);
    row->addWidget(m_validate);
    apply(phone);
}

void TwoFaPhoneFooter::apply(const QString &phone)
{
    m_validate->setEnabled(canApplyPhone(phone));
}

// ---- screen ----

TwoFaPhoneView::TwoFaPhoneView(Registry &registry, TwoFaArguments arguments, Notify *notify,
                               QWidget *parent)
    : QWidget(parent), m_registry(registry), m_arguments(std::move(arguments)), m_notify(notify)
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("twoFaPhone"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &twoFaStyle);
    const QString phone = registry.get<TwoFaBloc>().state().phone;

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("twoFaContent"));
    m_body = new TwoFaPhoneBody(registry, phone, m_content);
    m_footer = new TwoFaPhoneFooter(registry, phone, m_content);
    m_scroll = buildTwoFaPage(*this, m_content, m_body, m_footer);

    m_progress = new Progress(this);
    m_progress->hide();

    connect(&registry.get<TwoFaBloc>(), &StateHolderBase::changed, this, &TwoFaPhoneView::onState);
    onState();
}

void TwoFaPhoneView::onState()
{
    const TwoFaState &state = m_registry.get<TwoFaBloc>().state();
    m_footer->apply(state.phone);
    m_progress->setVisible(state.status == StatusEnum::loading);
    if (m_progress->isVisible())
        m_progress->raise();
    // The code screen opened over this one hears its own outcomes.
    if (!isVisible())
        return;
    if (state.status == StatusEnum::codeSuccess) {
        m_registry.get<LoginBloc>().add(
                ValidateEventLogin{m_arguments.username, m_arguments.password});
    } else if (state.status == StatusEnum::codeError) {
        Notify *notify = m_notify ? m_notify : rootNotify();
        if (notify)
            notify->toast(uiText(u"Update error"), NoticeKind::Error, ToastPosition::Center);
        else
            qCWarning(lcUi) << "No window for the phone update notice";
    }
}

void TwoFaPhoneView::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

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
