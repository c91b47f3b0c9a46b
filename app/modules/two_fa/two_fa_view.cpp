/*
 * Builds the code screen and keeps it in step with the two-factor bloc. Typed text goes from the
 * input to a TextController and on to the bloc as an event; state changes come back through two
 * watches that refresh the body and the progress. The submit button only sends an event, and the
 * sign-in follows when the status turns to codeSuccess. The body and the input share the
 * controller's text, and the services must outlive the screen.
 */
#include "modules/two_fa/two_fa_view.h"

#include "blocs/two_fa/two_fa_bloc.h"
#include "components/inputs/text_controller.h"
#include "components/layout/responsive.h"
#include "components/shared/buttons.h"
#include "components/shared/progress.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/two_fa/two_fa_look.h"
#include "modules/two_fa/two_fa_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

// Halves the width in landscape or on a tablet and cuts the fraction: 801 gives 400.5, returned as
// 400. On a phone held upright the same 801 stays whole.
int twoFaContentWidth(const WindowMetrics &metrics)
{
    const double width = Responsive::getWidth(metrics);
    const bool half = Responsive::isLandscape(metrics) || Responsive::isTablet(metrics);
    return int(half ? width / 2 : width);
}

// ---- body ----

TwoFaBody::TwoFaBody(const TwoFaServices &services, QWidget *parent)
    : QWidget(parent), m_code(new TextController(this))
{
    setObjectName(QStringLiteral("twoFaBody"));
    const TwoFaLook &look = twoFaLook();
    TwoFaBloc &bloc = services.twoFa;
    // Set before the connection below, so that restoring the bloc's code does not send it back as
    // a new one.
    m_code->setText(bloc.state().code);
    connect(m_code, &TextController::textChanged, this,
            [&bloc](const QString &text) { bloc.add(TwoFaSaveCodeEvent{text}); });

    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("twoFaPrompt"));
    m_prompt->setWordWrap(true);
    m_input = new OtpInput(*m_code, this);
    m_error = new ErrorCode(this);
    m_remember = new RememberAction(bloc, this);
    // Clearing through the controller empties the input and, through the connection above, the
    // code kept in the bloc.
    m_links = new LinkAction(
            services, [this] { m_code->clear(); }, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.gap);
    column->addWidget(m_prompt);
    column->addWidget(m_input, 0, Qt::AlignHCenter);
    column->addWidget(m_error);
    column->addWidget(m_remember);
    column->addWidget(m_links);
}

void TwoFaBody::apply(const TwoFaFlags &flags)
{
    m_prompt->setText(flags.isSms ? uiText(u"Veuillez entrer le code reçu par sms :")
                                  : uiText(u"Veuillez entrer le code généré sur Authenticator :"));
    m_error->setVisible(flags.isCodeError);
    m_remember->apply(flags.isRemember, flags.isTrustDevice);
    m_links->apply(flags.isSms, flags.hasTwoFactors, flags.isLogin);
}

// ---- footer ----

TwoFaFooter::TwoFaFooter(const TwoFaServices &services, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("twoFaFooter"));
    // A copy: the holders outlive the screen, which the press may end.
    m_cancel = makeBtnCancel([services] { backToLogin(services); }, this);
    TwoFaBloc *bloc = &services.twoFa;
    m_submit = makeBtnValid([bloc] { bloc->add(TwoFaSubmitEvent{}); }, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(twoFaLook().footerGap);
    row->addWidget(m_cancel, 1);
    row->addWidget(m_submit, 1);
}

// ---- screen ----

TwoFaView::TwoFaView(const TwoFaServices &services, TwoFaArguments arguments, QWidget *parent)
    : QWidget(parent), m_services(services), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("twoFa"));
    // Lets this QWidget subclass paint the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &twoFaStyle);

    // Has no parent yet: buildTwoFaPage puts it inside the scroll area, through which the screen
    // then owns it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("twoFaContent"));
    m_body = new TwoFaBody(services, m_content);
    m_footer = new TwoFaFooter(services, m_content);
    m_scroll = buildTwoFaPage(*this, m_content, m_body, m_footer);

    m_progress = new Progress(this);
    m_progress->hide();

    const TwoFaBloc &bloc = services.twoFa;
    // TwoFaFlags has no loading flag, so the status needs its own watch. When both change,
    // showState runs twice with the same result, as it only copies the current state.
    watch(bloc, this, &TwoFaFlags::of,
          [this](const TwoFaFlags &, const TwoFaFlags &) { showState(); });
    watch(
            bloc, this, [](const TwoFaState &s) { return s.status; },
            [this](StatusEnum, StatusEnum now) {
                showState();
                // A screen under another one (the authenticator notice) leaves the success to
                // the top one.
                const TwoFaState &state = m_services.twoFa.state();
                if (now == StatusEnum::codeSuccess && isVisible())
                    acceptCode(m_services, m_arguments, state.isTrustDevice, state.isRemember);
            });
    // Without this first call the prompt would have no text, since TwoFaBody does not set one when
    // it is built.
    showState();
}

void TwoFaView::showState()
{
    const TwoFaState &state = m_services.twoFa.state();
    m_body->apply(TwoFaFlags::of(state));
    m_progress->setVisible(state.status == StatusEnum::loading);
    if (m_progress->isVisible())
        m_progress->raise();
}

// Fixes the content to the wanted width or the viewport's, whichever is smaller; the stretches on
// either side in buildTwoFaPage then centre it.
void TwoFaView::fitContent()
{
    m_content->setFixedWidth(
            qMin(twoFaContentWidth(Responsive::metricsOf(*this)), m_scroll->viewport()->width()));
}

void TwoFaView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitContent();
}

void TwoFaView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitContent();
    // The code is typed at once, from its first cell.
    m_body->codeInput()->setFocus(Qt::OtherFocusReason);
}

} // namespace tarvik
