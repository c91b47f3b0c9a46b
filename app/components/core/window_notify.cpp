/*
 * Builds notices and dialogs as direct children of one window and keeps them in place as it
 * changes size. A dialog is a DialogLayer with one card: a method fills the card, hands the layer
 * to openLayer(), and finish() later runs the caller's callback and removes the layer. Snack bars
 * pass through a queue, each started by the timer of the one before or at once when none shows;
 * global notices skip the queue and have their own timer and slide. Resizes, new notices and slide
 * steps all go through layoutOverlays(), which finds global notices and dialog layers by object
 * name.
 */
#include "components/core/window_notify.h"

#include "components/core/tarvik_icons.h"
#include "components/kit_look.h"
#include "components/shared/buttons.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tarvik {

namespace {

// Property with the number of pixels a global notice sits below its resting place. The slide
// writes it and layoutOverlays() reads it, so a resize in mid-slide keeps the current step.
const char *kSlideOffset = "slideOffset";

// Notice colours and sizes are the same in both themes.
const ThemeData &look()
{
    return theme();
}

const char *kindName(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::Success:
        return "success";
    case NoticeKind::Error:
        return "error";
    case NoticeKind::Info:
        break;
    }
    return "info";
}

// Wrapped text needs more lines in a narrower space, so the height is asked for at the given
// width; the size hint serves only widgets whose height does not depend on it. Polishing comes
// first because style sheet fonts and padding change the result.
int heightFor(QWidget *widget, int width)
{
    widget->ensurePolished();
    return widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                       : widget->sizeHint().height();
}

// The dimmed layer over the window that holds one dialog card in its centre.
class DialogLayer final : public QWidget
{
public:
    explicit DialogLayer(QWidget &window) : QWidget(&window), card(new QFrame(this))
    {
        // layoutOverlays() recognises the layer by this name and casts on the strength of it. The
        // attribute below lets a style sheet background paint on a plain QWidget subclass.
        setObjectName(QStringLiteral("dialogBarrier"));
        setAttribute(Qt::WA_StyledBackground);
        setFocusPolicy(Qt::StrongFocus);
        card->setObjectName(QStringLiteral("dialogCard"));
    }

    // Closes the dialog once, after running `callback`.
    void finish(const std::function<void()> &callback)
    {
        // A second click or an Escape press can arrive while the callback runs or before
        // deleteLater() takes effect; only the first call may act.
        if (m_closing)
            return;
        m_closing = true;
        // The callback may destroy the window and this layer with it; the pointer then reads null
        // and the members are left alone.
        QPointer<DialogLayer> self(this);
        // A copy: the callback may delete whatever held it.
        if (const std::function<void()> run = callback)
            run();
        if (self) {
            self->hide();
            // Deferred, because the call can come from a button inside this layer, which must
            // still exist when its handler returns.
            self->deleteLater();
        }
    }

    // Fits the layer to the window and centres the card. A widthPercent above 0 sets the card's
    // share of the width, otherwise its preferred width counts. In a 1000 pixel window, 80 percent
    // gives 800; with an inset of 20 the limit is 960, so 800 stands.
    void place()
    {
        const QWidget *window = parentWidget();
        setGeometry(window->rect());
        // Runs before the card is measured, since a fixed width set on the content changes the
        // card's size hint.
        if (beforePlace)
            beforePlace(size());
        const int maxWidth = width() - 2 * outerInset;
        int w = widthPercent > 0 ? width() * widthPercent / 100
                                 : qMin(card->sizeHint().width(), maxWidth);
        // A window narrower than both insets gives a negative limit: 30 wide with an inset of 20
        // makes maxWidth -10, which becomes 0 here. The height is measured afterwards, as it
        // depends on this width.
        w = qMax(0, qMin(w, maxWidth));
        const int h = qMin(fixedHeight > 0 ? fixedHeight : heightFor(card, w), height());
        QRect box(0, 0, w, h);
        box.moveCenter(rect().center());
        card->setGeometry(box);
    }

    QFrame *card;
    // Tap outside the card, or Escape; nothing when the dialog cannot be dismissed so.
    std::function<void()> onDismiss;
    int widthPercent = 0;
    int fixedHeight = 0;
    int outerInset = kitLook().dialogMargin;
    // Sizes the content to the window before the card is placed.
    std::function<void(const QSize &)> beforePlace;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press inside the card that no child takes also arrives here, hence the test of the
        // position. The event stays accepted, which keeps it from the screen below.
        if (!card->geometry().contains(event->position().toPoint()) && onDismiss)
            onDismiss();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && onDismiss)
            onDismiss();
        else
            QWidget::keyPressEvent(event);
    }

private:
    bool m_closing = false;
};

// Last step of a dialog method, after the card has its content, because place() measures that
// content. Raising puts the layer above notices and dialogs already open, and the focus lets
// Escape reach it without a click.
void openLayer(DialogLayer *layer)
{
    layer->place();
    layer->show();
    layer->raise();
    layer->setFocus();
}

// The kit's buttons, named for the dialog they sit in.
template<typename Button>
Button *named(const char *objectName, Button *button)
{
    button->setObjectName(QLatin1String(objectName));
    return button;
}

// The heading of the titled dialogs: the title at the start, the close control at the end.
QHBoxLayout *titledHeader(const QString &title, DialogLayer *layer)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(kitLook().dialogMargin);
    auto *heading = new QLabel(title, layer->card);
    heading->setObjectName(QStringLiteral("titledDialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    row->addWidget(heading, 1);
    auto *close = new QToolButton(layer->card);
    close->setObjectName(QStringLiteral("dialogClose"));
    close->setProperty("kind", QStringLiteral("titled"));
    close->setText(QStringLiteral("\u2715"));
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QToolButton::clicked, layer, [layer] { layer->finish({}); });
    row->addWidget(close, 0, Qt::AlignTop);
    return row;
}

// The caller's content in a box of a share of the window's width, at most a fixed width.
QWidget *titledContent(DialogLayer *layer, const DialogContent &content, const QMargins &insets)
{
    auto *box = new QWidget(layer->card);
    box->setObjectName(QStringLiteral("titledDialogContent"));
    auto *holder = new QVBoxLayout(box);
    holder->setContentsMargins(insets);
    // Without a content function, or when it returns null, the box stays empty but keeps its
    // insets and width.
    if (content) {
        if (QWidget *view = content(box))
            holder->addWidget(view);
    }
    // The box lives inside the layer's card, so the captured pointer lasts as long as the layer
    // that calls this. With 80 percent and a maximum of 600, for example, a 1000 pixel window
    // gives 600 and a 500 pixel one gives 400.
    layer->beforePlace = [box](const QSize &window) {
        box->setFixedWidth(qMin(window.width() * kitLook().titledDialogWidthPercent / 100,
                                kitLook().titledDialogMaxWidth));
    };
    return box;
}

} // namespace

WindowNotify::WindowNotify(QWidget &window, const TranslationService *translations)
    : QObject(&window), m_window(window), m_translations(translations)
{
    m_window.installEventFilter(this);
}

QString WindowNotify::translate(const QString &french) const
{
    return m_translations ? m_translations->tr(french) : french;
}

QFrame *WindowNotify::makeNotice(const char *objectName, const QString &text, NoticeKind kind)
{
    auto *frame = new QFrame(&m_window);
    frame->setObjectName(QLatin1String(objectName));
    frame->setProperty("kind", QLatin1String(kindName(kind)));
    // Clicks fall through the notice and its label to whatever lies beneath.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(text, frame);
    label->setObjectName(QString::fromLatin1(kNoticeTextName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(label);
    return frame;
}

// Queues first and starts the queue only when no bar shows; otherwise the text waits until the
// running bar's timer calls showNextSnackBar().
void WindowNotify::showSnackBar(const QString &text, NoticeKind kind, int durationMs)
{
    m_queue.push_back({text, kind, durationMs});
    if (!m_snackBar)
        showNextSnackBar();
}

void WindowNotify::showNextSnackBar()
{
    if (m_queue.empty())
        return;
    // Copied, since pop_front() destroys the entry while its text, kind and duration are still
    // needed.
    const Pending next = m_queue.front();
    m_queue.pop_front();
    QFrame *bar = makeNotice(kSnackBarName, next.text, next.kind);
    // Set before layoutOverlays(), which reaches the bar through this member and would otherwise
    // leave it unplaced.
    m_snackBar = bar;
    layoutOverlays();
    bar->show();
    bar->raise();
    // Its time starts when it reaches the front of the queue.
    QTimer::singleShot(next.durationMs, this, [this, bar = QPointer<QFrame>(bar)] {
        if (bar) {
            bar->hide();
            bar->deleteLater();
        }
        // Cleared at once: deleteLater() keeps the bar alive until the event loop runs, and with
        // an empty queue a showSnackBar() call in between would take it as still showing and only
        // queue its text.
        m_snackBar = nullptr;
        showNextSnackBar();
    });
}

// Shows at once, without the queue. Notices open together share the bottom edge, the newest raised
// above the others.
void WindowNotify::showGlobalSnackBar(const QString &text, NoticeKind kind, int durationMs)
{
    const ThemeData &t = look();
    QFrame *panel = makeNotice(kGlobalSnackBarName, text, kind);
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setColor(t.noticeShadow);
    shadow->setOffset(0, -kitLook().noticeShadowOffset);
    shadow->setBlurRadius(kitLook().noticeShadowBlur);
    panel->setGraphicsEffect(shadow);
    // The starting offset has to be there before the first layoutOverlays(), or the panel would be
    // placed at rest and then jump down.
    panel->setProperty(kSlideOffset, kitLook().noticeSlideDistance);

    // A child of the panel, so the animation ends with it and no step reaches a deleted panel.
    auto *slide = new QVariantAnimation(panel);
    slide->setStartValue(kitLook().noticeSlideDistance);
    slide->setEndValue(0);
    slide->setDuration(kitLook().noticeSlideMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide, &QVariantAnimation::valueChanged, this, [this, panel](const QVariant &value) {
        // The last step leaves 0 on the panel, so later resizes put it at its resting place.
        panel->setProperty(kSlideOffset, value.toInt());
        layoutOverlays();
    });

    layoutOverlays();
    panel->show();
    panel->raise();
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    // Each notice has its own time, from its own start.
    QTimer::singleShot(durationMs, panel, [panel] {
        panel->hide();
        panel->deleteLater();
    });
}

// The close control, a press outside the card and Escape all end in finish() without a callback.
// The title is shown as passed; only the text goes through translate().
void WindowNotify::showMessageDialog(const QString &title, const QString &text)
{
    auto *layer = new DialogLayer(m_window);
    layer->widthPercent = kitLook().messageDialogWidthPercent;
    layer->fixedHeight = kitLook().messageDialogHeight;
    layer->onDismiss = [layer] {
        layer->finish({});
    };

    auto *column = new QVBoxLayout(layer->card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->addStretch();
    auto *close = new QToolButton(layer->card);
    close->setObjectName(QStringLiteral("dialogClose"));
    close->setText(QStringLiteral("\u2715"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, layer, [layer] { layer->finish({}); });
    top->addWidget(close);
    column->addLayout(top);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(kitLook().dialogMargin, 0, kitLook().dialogMargin,
                             kitLook().dialogMargin);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, layer->card);
        heading->setObjectName(QString::fromLatin1(kDialogTitleName));
        heading->setAlignment(Qt::AlignCenter);
        heading->setWordWrap(true);
        body->addWidget(heading);
    }
    auto *message = new QLabel(translate(text), layer->card);
    message->setObjectName(QString::fromLatin1(kDialogTextName));
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    body->addWidget(message, 1);
    column->addLayout(body, 1);

    openLayer(layer);
}

// The card takes its size from its content, as widthPercent and fixedHeight stay 0. A press
// outside or Escape counts as cancelling and runs onCancel, like the cancel button; an empty
// function just closes the dialog.
void WindowNotify::showConfirmDialog(const QString &title, const QString &text,
                                     std::function<void()> onConfirm,
                                     std::function<void()> onCancel)
{
    auto *layer = new DialogLayer(m_window);
    layer->onDismiss = [layer, onCancel] {
        layer->finish(onCancel);
    };

    auto *column = new QVBoxLayout(layer->card);
    column->setContentsMargins(kitLook().dialogMargin, kitLook().dialogMargin,
                               kitLook().dialogMargin, kitLook().dialogMargin);
    column->setSpacing(kitLook().dialogMargin);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, layer->card);
        heading->setObjectName(QString::fromLatin1(kDialogTitleName));
        heading->setWordWrap(true);
        column->addWidget(heading);
    }
    auto *question = new QLabel(text, layer->card);
    question->setObjectName(QString::fromLatin1(kDialogTextName));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    column->addWidget(question);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(kitLook().dialogButtonGap);
    actions->addStretch();
    // Translated before upper-casing, because the lookup goes by the French text as written:
    // "Annuler" is looked up, not "ANNULER".
    auto *cancel
            = named("returnButton",
                    new ReturnButton({.label = translate(uiKey(u"Annuler").toString()).toUpper(),
                                      .width = kitLook().dialogButtonWidth,
                                      .height = kitLook().dialogButtonHeight,
                                      .onPressed =
                                              [layer, onCancel] {
                                                  layer->finish(onCancel);
                                              }},
                                     layer->card));
    auto *validate
            = named(kValidateButtonName,
                    new ValidateButton({.label = translate(uiKey(u"Valider").toString()).toUpper(),
                                        .width = kitLook().dialogButtonWidth,
                                        .height = kitLook().dialogButtonHeight,
                                        .onPressed =
                                                [layer, onConfirm] {
                                                    layer->finish(onConfirm);
                                                }},
                                       layer->card));
    actions->addWidget(cancel);
    actions->addWidget(validate);
    actions->addStretch();
    column->addLayout(actions);

    openLayer(layer);
}

// onDismiss stays empty, so a press outside or Escape does not close this dialog. The close
// control ends it without a callback, the confirm button with onConfirm.
void WindowNotify::showTitledConfirmDialog(TitledConfirmDialog dialog,
                                           std::function<void()> onConfirm)
{
    const ThemeData &t = look();
    auto *layer = new DialogLayer(m_window);
    layer->outerInset = 0;
    layer->card->setProperty("kind", QStringLiteral("confirm"));
    auto *column = new QVBoxLayout(layer->card);
    column->setContentsMargins(kitLook().dialogMargin, kitLook().dialogMargin,
                               kitLook().dialogMargin, kitLook().dialogMargin);
    column->setSpacing(0);
    column->addLayout(titledHeader(translate(dialog.title).toUpper(), layer));
    column->addSpacing(kitLook().titledDialogHeadingGap);
    // titledContent() also sets the layer's beforePlace, so it must run before openLayer().
    column->addWidget(titledContent(layer, dialog.content, dialog.contentInsets), 0,
                      Qt::AlignHCenter);
    column->addSpacing(kitLook().dialogMargin);
    auto *confirm = named(
            "confirmButton",
            new BaseButton({.label = translate(dialog.confirmLabel).toUpper(),
                            .icon = TarvikIcons::getIconData(QStringLiteral("icon-dupliquer")),
                            .width = kitLook().titledDialogButtonWidth,
                            .height = kitLook().titledDialogButtonHeight,
                            .background = t.dialogConfirm,
                            .foreground = t.onPrimary,
                            .fontWeight = 700,
                            .insets = dialog.buttonInsets,
                            .onPressed =
                                    [layer, onConfirm] {
                                        layer->finish(onConfirm);
                                    }},
                           layer->card));
    column->addWidget(confirm, 0, Qt::AlignHCenter);
    openLayer(layer);
}

// Has no onDismiss either. With hideHeader the close control goes too, which leaves the cancel
// button as the control that closes the dialog without running onAction.
void WindowNotify::showActionDialog(ActionDialog dialog, std::function<void()> onAction)
{
    const ThemeData &t = look();
    auto *layer = new DialogLayer(m_window);
    layer->outerInset = 0;
    layer->card->setProperty("kind", QStringLiteral("action"));
    auto *column = new QVBoxLayout(layer->card);
    column->setContentsMargins(kitLook().dialogMargin, kitLook().dialogMargin,
                               kitLook().dialogMargin, kitLook().dialogMargin);
    column->setSpacing(0);
    if (!dialog.hideHeader) {
        column->addLayout(titledHeader(translate(dialog.title).toUpper(), layer));
        column->addSpacing(kitLook().titledDialogHeadingGap);
    }
    column->addWidget(titledContent(layer, dialog.content, QMargins()), 0, Qt::AlignHCenter);
    column->addSpacing(kitLook().dialogMargin);

    // The look picks the colours of both buttons; whether they carry icons depends on
    // hideBtnActionIcon alone.
    const bool deletion = dialog.look == ActionLook::Delete;
    const bool icons = !dialog.hideBtnActionIcon;
    auto *actions = new QHBoxLayout;
    actions->setSpacing(kitLook().actionDialogButtonGap);
    actions->addStretch();
    auto *cancel
            = named("actionCancelButton",
                    new ReturnButton({.label = translate(uiKey(u"Annuler").toString()).toUpper(),
                                      .width = kitLook().titledDialogButtonWidth,
                                      .height = kitLook().titledDialogButtonHeight,
                                      .insets = dialog.buttonInsets,
                                      .onPressed = [layer] { layer->finish({}); },
                                      .textColour = deletion ? t.onDeleteCancel : t.onNeutralButton,
                                      .background = deletion ? t.deleteCancel : t.neutralButton,
                                      .fontWeight = 700,
                                      .hideIcon = !icons},
                                     layer->card));
    auto *action = named(kActionButtonName,
                         new BaseButton({.label = translate(dialog.actionLabel).toUpper(),
                                         .icon = icons ? TarvikIcons::getIconData(
                                                         QStringLiteral("icon-poubelle"))
                                                       : QChar(),
                                         .width = kitLook().titledDialogButtonWidth,
                                         .height = kitLook().titledDialogButtonHeight,
                                         .background = deletion ? t.deleteAction : t.primary,
                                         .foreground = t.onPrimary,
                                         .fontWeight = 700,
                                         .insets = dialog.buttonInsets,
                                         .onPressed =
                                                 [layer, onAction] {
                                                     layer->finish(onAction);
                                                 }},
                                        layer->card));
    actions->addWidget(cancel);
    actions->addWidget(action);
    actions->addStretch();
    column->addLayout(actions);
    openLayer(layer);
}

void WindowNotify::toast(const QString &, NoticeKind, ToastPosition)
{
    // The request reaches no facility here; the caller goes on as if it had been shown.
    qCDebug(lcUi) << "no toast facility on this platform";
}

// Only watches: the base class returns false, so the window still handles its own resize. The
// window already has its new size when this event arrives, and layoutOverlays() reads it from
// there.
bool WindowNotify::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Resize)
        layoutOverlays();
    return QObject::eventFilter(watched, event);
}

void WindowNotify::layoutOverlays()
{
    const int width = m_window.width();
    const int bottom = m_window.height();
    if (m_snackBar) {
        const int h = heightFor(m_snackBar, width);
        m_snackBar->setGeometry(0, bottom - h, width, h);
    }
    // Overlays are created with the window as parent, so a widget of the same name deeper in a
    // screen is left alone.
    const auto children = m_window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child->objectName() == QLatin1StringView(kGlobalSnackBarName)) {
            const int h = heightFor(child, width);
            // In a window 600 high, a notice of 40 with an offset of 40 starts at y 600, just out
            // of sight, and rests at 560 once the offset is 0.
            child->setGeometry(0, bottom - h + child->property(kSlideOffset).toInt(), width, h);
        } else if (child->objectName() == u"dialogBarrier") {
            // The name alone vouches for the type, so no other direct child of the window may be
            // called "dialogBarrier". DialogLayer declares no Q_OBJECT, which rules out
            // qobject_cast.
            static_cast<DialogLayer *>(child)->place();
        }
    }
}

} // namespace tarvik
