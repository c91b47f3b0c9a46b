/*
 * Builds the synchronisation page once, then redraws it from the controller's state. Each state
 * change goes through present(), which sets the picture, texts and way on; the cards are rebuilt
 * by showPieces() only when the pieces or the right to answer them changed. Taps go the other way,
 * into the controller, whose next state brings the result back. The constructor must finish the
 * widgets before it watches and starts the controller, because both drawing methods use them.
 */
#include "modules/sync/process_syncing_view.h"

#include "blocs/menu/menu_bloc.h"
#include "components/shared/buttons.h"
#include "core/async.h"
#include "core/registry.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/sync/process_syncing_look.h"
#include "modules/sync/sync_names.h"
#include "services/offline/offline_replay.h"
#include "theme/assets.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace tarvik {

namespace {

// About 30 repaints a second (1000 / 33). A tick only asks for a repaint; the angle comes from the
// clock, so late or dropped ticks do not slow the turning.
constexpr int kSyncTickMs = 33;

// The picture, drawn at the angle the screen gives.
class SyncingPicture final : public QWidget
{
public:
    SyncingPicture(const QPixmap &picture, std::function<qreal()> angle, QWidget *parent)
        : QWidget(parent), m_picture(picture), m_angle(std::move(angle))
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = rect();
        // Moving the origin to the middle before rotating makes the picture turn about its own
        // centre; the target rectangle is therefore laid out around (0, 0).
        painter.translate(box.center());
        painter.rotate(m_angle());
        const QRectF centred(-box.width() / 2, -box.height() / 2, box.width(), box.height());
        if (!m_picture.isNull()) {
            painter.drawPixmap(centred, m_picture, QRectF(m_picture.rect()));
            return;
        }
        const ProcessSyncingLook &look = processSyncingLook();
        QPen pen(look.arc, look.arcWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const qreal inset = look.arcWidth;
        // Qt counts arc angles in sixteenths of a degree, so this draws three quarters of a
        // circle; the open quarter lets the turning be seen. The inset of one pen width keeps the
        // stroke inside the widget.
        painter.drawArc(centred.adjusted(inset, inset, -inset, -inset), 0, 270 * 16);
    }

private:
    QPixmap m_picture;
    std::function<qreal()> m_angle;
};

// A line of a card, at the start edge of the interface whatever the text's own direction (a
// French label in an Arabic interface starts on the right too).
QLabel *syncingLine(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Labels and server reasons are shown literally; by default QLabel would render text that
    // looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const Qt::Alignment edge
            = parent->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // Without AlignAbsolute Qt may swap left and right for right-to-left text, undoing the edge
    // picked above. The edge is read from the parent once, when the line is built.
    label->setAlignment(edge | Qt::AlignAbsolute | Qt::AlignVCenter);
    return label;
}

} // namespace

Timers &syncingEventLoopTimers()
{
    // Created at the first call and shared by every view whose services name no timers; it lives
    // until the program ends, so the reference stays valid.
    static EventLoopTimers timers;
    return timers;
}

ProcessSyncingServices ProcessSyncingServices::from(Registry &registry, Navigator &navigator,
                                                    Notify &notify)
{
    // The values follow the declaration order of the struct. The timers are left out on purpose of
    // the default member initialiser, which then supplies the event loop ones.
    return ProcessSyncingServices{registry.get<MenuBloc>(), registry.get<DrawerBloc>(),
                                  registry.get<offline::OfflineReplay>(), navigator, notify};
}

ProcessSyncingView::ProcessSyncingView(ProcessSyncingServices services, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_controller(ProcessSyncingControls{services.replay, services.menu, services.drawer,
                                          services.navigator, services.notify, services.timers}),
      m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("processSyncing"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &processSyncingStyle);
    const ProcessSyncingLook &look = processSyncingLook();

    // The texts and the list keep a readable width on a wide window.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    row->setSpacing(0);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("processSyncingContent"));
    content->setMaximumWidth(look.columnMaxWidth);
    row->addWidget(content);

    m_picture = QPixmap(assetPath(u"images/loading.png"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // This stretch must stay the first item of the column and the one added at the end the last:
    // showPieces() finds them by position to centre the texts or give the room to the list.
    m_column->addStretch(1);
    // The picture and its gap go together once the run has ended.
    m_pictureBox = new QWidget(content);
    auto *pictureColumn = new QVBoxLayout(m_pictureBox);
    pictureColumn->setContentsMargins(0, 0, 0, look.pictureGap);
    m_pictureArea = new SyncingPicture(
            m_picture, [this] { return angle(); }, m_pictureBox);
    m_pictureArea->setObjectName(QStringLiteral("processSyncingPicture"));
    // Keeps the picture's proportions at the fixed width: with a width of 100, a 200 x 100 image
    // gets a height of 50. Without an image the box is square, for the ring.
    const int pictureHeight = m_picture.isNull()
            ? look.pictureWidth
            : look.pictureWidth * m_picture.height() / std::max(1, m_picture.width());
    m_pictureArea->setFixedSize(look.pictureWidth, pictureHeight);
    pictureColumn->addWidget(m_pictureArea, 0, Qt::AlignHCenter);
    m_column->addWidget(m_pictureBox);
    m_text = new QLabel(content);
    m_text->setObjectName(QStringLiteral("processSyncingText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_column->addWidget(m_text);
    m_column->addSpacing(look.countGap);
    m_counts = new QLabel(content);
    m_counts->setObjectName(QStringLiteral("processSyncingCounts"));
    m_counts->setTextFormat(Qt::PlainText);
    m_counts->setAlignment(Qt::AlignCenter);
    m_counts->setWordWrap(true);
    m_column->addWidget(m_counts);
    m_column->addSpacing(look.listGap);

    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it. Being resizable there, it takes the width of the viewport and the lines of the cards
    // wrap.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("processSyncingList"));
    auto *cards = new QVBoxLayout(m_list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(look.listGap);
    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("processSyncingScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_list);
    m_scroll->hide();
    m_column->addWidget(m_scroll, 0);

    m_column->addSpacing(look.leaveGap);
    // "Continuer" once the run has ended; while it still runs, the user leaves it running.
    for (const bool running : {false, true}) {
        auto *leave = new ValidateButton(
                {.label = running ? uiText(u"Continuer en arrière-plan") : uiText(u"Continuer"),
                 .width = look.leaveWidth,
                 .onPressed =
                         [this] {
                             m_controller.leave();
                         }},
                content);
        leave->setObjectName(running ? QStringLiteral("processSyncingLeaveRunning")
                                     : QString::fromLatin1(kProcessSyncingLeaveName));
        // Both buttons start hidden in neighbouring places; present() shows at most one, as one
        // needs a stopped run and the other the opposite.
        leave->hide();
        m_column->addWidget(leave, 0, Qt::AlignHCenter);
        (running ? m_leaveRunning : m_leave) = leave;
    }
    m_column->addStretch(1);

    // The zero point of angle(), set before present() first starts the tick.
    m_startedMs = QDateTime::currentMSecsSinceEpoch();
    connect(m_tick, &QTimer::timeout, m_pictureArea, [this] { m_pictureArea->update(); });
    QPointer<ProcessSyncingView> self(this);
    // The timers can outlive the page, hence the guarded pointer. After an hour the flag is set
    // before the picture is stilled, so that later calls of present() do not start it turning
    // again.
    m_services.timers.singleShot(kTurningLimitMs, [self] {
        if (!self)
            return;
        self->m_turnedLong = true;
        self->stopTurning();
    });

    // A rebuild of the list deletes the card whose answer was tapped: once per turn.
    const std::function<void()> rebuild
            = oncePerTurn(this, [this] { showPieces(m_controller.state()); });
    // The whole state is watched, but a change such as mayLeave alone leaves the cards as they
    // are. The deferred rebuild reads the controller's state when it runs, not the one that
    // triggered it, so several changes in one turn end in a single list showing the latest.
    watch(
            m_controller, this, [](const ProcessSyncingState &s) { return s; },
            [this, rebuild](const ProcessSyncingState &before, const ProcessSyncingState &now) {
                present(now);
                if (before.pieces != now.pieces || before.answers() != now.answers())
                    rebuild();
            });
    // Started after the watch is in place, so that changes made from here on are followed. The two
    // calls below draw the first state directly, whether or not start() changed anything.
    m_controller.start();
    present(m_controller.state());
    showPieces(m_controller.state());
}

ProcessSyncingView::~ProcessSyncingView() = default;

qreal ProcessSyncingView::angle() const
{
    // Zero or more means the picture is held at that angle; -1 means it follows the clock.
    if (m_stillAngle >= 0)
        return -m_stillAngle;
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startedMs;
    // Four turns in 10 seconds, so one takes 2500 ms: at 1250 ms the result is -0.125 * 4 * 360 =
    // -180, half a turn anticlockwise. The wrap at 10000 ms goes from nearly -1440 to 0, the same
    // position, so no jump shows.
    return -qreal(elapsed % kTurnMs) / kTurnMs * 4 * 360;
}

bool ProcessSyncingView::isTurning() const
{
    return m_tick->isActive();
}

void ProcessSyncingView::stopTurning()
{
    // Back to its start and still; the text stays.
    m_tick->stop();
    // Any value from zero up takes angle() off the clock. The update is needed because no further
    // tick will repaint the picture.
    m_stillAngle = 0;
    m_pictureArea->update();
}

ValidateButton *ProcessSyncingView::leaveButton() const
{
    // Asks isHidden() rather than isVisible(), since the latter is also false while the page
    // itself is not on screen.
    return m_leaveRunning->isHidden() ? m_leave : m_leaveRunning;
}

QList<QWidget *> ProcessSyncingView::pieceCards() const
{
    QList<QWidget *> out;
    const QLayout *cards = m_list->layout();
    for (int i = 0; i < cards->count(); ++i) {
        // The layout ends with a stretch, an item without a widget, which is skipped here.
        if (QWidget *w = cards->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}

void ProcessSyncingView::present(const ProcessSyncingState &state)
{
    // The opening phase counts as running here: the picture turns and the waiting text shows until
    // the controller says the run has stopped.
    const bool stopped = state.phase == SyncingPhase::stopped;
    // The picture turns while a run is under way (for an hour at most), and goes once it ended.
    m_pictureBox->setVisible(!stopped);
    // Called at every state change, so the tick is started only when idle. The start time is not
    // reset, so a picture that turns again after a stop resumes where the clock puts it.
    if (stopped || m_turnedLong) {
        stopTurning();
    } else if (!m_tick->isActive()) {
        m_stillAngle = -1;
        m_tick->start(kSyncTickMs);
    }
    m_text->setText(stopped ? uiText(u"Des modifications restent sur cet appareil")
                            : uiText(u"Synchronisation des données en cours, veuillez "
                                     u"patienter..."));
    QStringList counts;
    if (state.waiting > 0)
        counts.append(waitingCountText(state.waiting));
    if (state.refused > 0)
        counts.append(refusedCountText(state.refused));
    // One line per group that is not empty: 3 waiting and 1 refused give two lines, none of either
    // hides the label.
    m_counts->setText(counts.join(QLatin1Char('\n')));
    m_counts->setVisible(!counts.isEmpty());
    const bool mayLeave = state.mayLeave && !state.left;
    m_leave->setVisible(mayLeave && stopped);
    m_leaveRunning->setVisible(mayLeave && !stopped);
}

void ProcessSyncingView::showPieces(const ProcessSyncingState &state)
{
    QLayout *cards = m_list->layout();
    // takeAt() hands the item over but leaves its widget alone, so both are deleted. The closing
    // stretch has no widget, and deleting null does nothing. Cards die at once here, which is why
    // state changes reach this method through the deferred rebuild.
    while (QLayoutItem *item = cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A gap on the scroll bar's side, the end edge of the interface.
    const ProcessSyncingLook &look = processSyncingLook();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    cards->setContentsMargins(rtl ? look.listGap : 0, 0, rtl ? 0 : look.listGap, 0);
    for (const SyncingPiece &piece : state.pieces)
        cards->addWidget(pieceCard(piece, state.answers()));
    // The cards keep their own height at the top of the list, however few they are.
    if (auto *column = qobject_cast<QVBoxLayout *>(cards))
        column->addStretch(1);
    const bool listed = !state.pieces.isEmpty();
    m_scroll->setVisible(listed);
    // With a list, the list takes the room; without, the texts stay in the middle.
    const int scrollAt = m_column->indexOf(m_scroll);
    m_column->setStretch(0, listed ? 0 : 1);
    m_column->setStretch(scrollAt, listed ? 1 : 0);
    m_column->setStretch(m_column->count() - 1, listed ? 0 : 1);
}

QWidget *ProcessSyncingView::pieceCard(const SyncingPiece &piece, bool answers)
{
    const ProcessSyncingLook &look = processSyncingLook();
    auto *card = new QFrame(m_list);
    card->setObjectName(QString::fromLatin1(kSyncingPieceName));
    card->setProperty("refused", piece.refused);
    card->setAttribute(Qt::WA_StyledBackground);
    auto *lines = new QVBoxLayout(card);
    lines->setContentsMargins(look.cardPadding, look.cardPadding, look.cardPadding,
                              look.cardPadding);
    lines->setSpacing(look.cardLineGap);
    lines->addWidget(syncingLine(piece.label, "syncingPieceLabel", card));
    lines->addWidget(syncingLine(piece.title, "syncingPieceTitle", card));
    QLabel *status = syncingLine(pieceStatusText(piece), kSyncingPieceStatusName, card);
    status->setProperty("refused", piece.refused);
    lines->addWidget(status);
    // Only a refused piece has answers, and only while the controller takes them. When an answer
    // is under way, answers() turns false and the rebuilt cards come without buttons.
    if (!piece.refused || !answers)
        return card;
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, look.cardLineGap, 0, 0);
    actions->setSpacing(look.actionGap);
    // The handlers hold their own copy of the piece, because the reference points into a state
    // that will be replaced. retry() also takes it by value, so the task keeps its piece after a
    // rebuild has deleted this button.
    ProcessSyncingController *controller = &m_controller;
    auto *retry = new OutlineButton(
            uiText(u"Renvoyer"), QChar(), look.retry,
            [controller, piece] {
                // A click handler cannot wait for the task, so it is started and left to run; the
                // outcome comes back through the controller.
                startDetached(controller->retry(piece), "refused work sent again");
            },
            card);
    retry->setProperty("syncingAnswer", QStringLiteral("retry"));
    auto *discard = new OutlineButton(
            uiText(u"Abandonner"), QChar(), look.discard,
            [controller, piece] { controller->askDiscard(piece); }, card);
    discard->setProperty("syncingAnswer", QStringLiteral("discard"));
    actions->addWidget(retry);
    actions->addWidget(discard);
    actions->addStretch();
    lines->addLayout(actions);
    return card;
}

} // namespace tarvik
