/*
 * Keeps the state of a screen that follows the replay of offline work and lets the user resend or
 * give up single pieces. The replay's signals rebuild the piece list, and publish() derives the
 * counts from it before emitting. Each emitted change is checked by the constructor's handler,
 * which leaves once the run has stopped, nothing is left and no action is under way. retry() and
 * discard() raise `acting` and hand over to free coroutines, which hold guarded pointers, tell the
 * user the outcome and lower the flag again.
 */
#include "modules/sync/process_syncing_controller.h"

#include "blocs/menu/menu_bloc.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "services/offline/offline_replay.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace tarvik {

// Refused pieces come first, then the held ones, each group in the replay's order. For a creation,
// the other works that name the created object are counted: one creation with two edits about it
// gives dependents = 2. The second test keeps the creation from counting itself.
QList<SyncingPiece> syncingPieces(const QList<offline::WaitingWork> &waiting)
{
    QList<SyncingPiece> refused;
    QList<SyncingPiece> held;
    for (const offline::WaitingWork &w : waiting) {
        SyncingPiece piece;
        piece.queue = w.queue;
        piece.key = w.work.key;
        piece.label = w.work.label;
        piece.title = w.title;
        piece.refused = w.refused;
        piece.status = w.status;
        piece.reason = w.reason.trimmed();
        if (const std::optional<offline::WorkRef> &created = w.work.creates) {
            piece.creates = true;
            // As the replay gives them up with it.
            piece.dependents = int(std::count_if(
                    waiting.cbegin(), waiting.cend(), [&created](const offline::WaitingWork &o) {
                        return o.work.about.contains(*created) && o.work.creates != created;
                    }));
        }
        (piece.refused ? refused : held).append(std::move(piece));
    }
    return refused + held;
}

// The most precise text wins: the server's reason, then a positive status code, then the bare
// refusal. With an empty reason, status 409 gives "(code 409)" and status 0 gives no code.
QString pieceStatusText(const SyncingPiece &piece)
{
    if (!piece.refused)
        return uiText(u"En attente d'envoi");
    if (!piece.reason.isEmpty())
        return uiText(u"Refusé par le serveur : %1").arg(piece.reason);
    if (piece.status > 0)
        return uiText(u"Refusé par le serveur (code %1)").arg(piece.status);
    return uiText(u"Refusé par le serveur");
}

// Only 1 takes the singular, so a count of 0 reads as a plural.
QString waitingCountText(int count)
{
    return count == 1 ? uiText(u"1 modification en attente d'envoi")
                      : uiText(u"%1 modifications en attente d'envoi").arg(count);
}

QString refusedCountText(int count)
{
    return count == 1 ? uiText(u"1 modification refusée par le serveur")
                      : uiText(u"%1 modifications refusées par le serveur").arg(count);
}

QString discardQuestion(const SyncingPiece &piece)
{
    QString text = piece.label + QStringLiteral("\n\n")
            + uiText(u"Elle sera supprimée de cet appareil sans être envoyée : elle sera perdue "
                     u"définitivement.");
    if (!piece.creates)
        return text;
    // A creation with no counted dependents still gets a general warning, so each creation's
    // question mentions dependent work.
    text += QLatin1Char('\n');
    if (piece.dependents == 1)
        text += uiText(u"La modification qui en dépend sera aussi perdue.");
    else if (piece.dependents > 1)
        text += uiText(u"Les %1 modifications qui en dépendent seront aussi perdues.")
                        .arg(piece.dependents);
    else
        text += uiText(u"Tout travail qui dépend de cette création sera aussi perdu.");
    return text;
}

namespace {

// The piece as the replay lists it now, if it is still on the device.
std::optional<offline::WaitingWork> waitingPieceNow(const offline::OfflineReplay &replay,
                                                    const SyncingPiece &piece)
{
    for (const offline::WaitingWork &w : replay.waiting()) {
        // Both the queue and the key must match for the piece to count as still there.
        if (w.queue == piece.queue && w.work.key == piece.key)
            return w;
    }
    return std::nullopt;
}

// Sends the piece again and tells the user how it went; the controller may go meanwhile.
QCoro::Task<void> sendPieceAgain(QPointer<ProcessSyncingController> self,
                                 QPointer<offline::OfflineReplay> replay, Notify *notify,
                                 SyncingPiece piece)
{
    // A replay that is already gone counts as a failure, so the user still gets an answer.
    bool failed = !replay;
    try {
        if (replay)
            co_await replay->retry(piece.queue, piece.key);
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "Refused work not sent again:" << e.what();
        failed = true;
    }
    // The outcome is read from the queue, not from the call: a piece no longer listed counts as
    // sent, one still listed is either refused again or waiting. The replay is tested once more
    // because it may have gone during the wait.
    const std::optional<offline::WaitingWork> now
            = replay && !failed ? waitingPieceNow(*replay, piece) : std::nullopt;
    if (failed || !replay)
        notify->showSnackBar(uiText(u"Le renvoi a échoué : la modification reste sur l'appareil"),
                             NoticeKind::Error);
    else if (!now)
        notify->showSnackBar(uiText(u"Modification envoyée"), NoticeKind::Success);
    else if (now->refused && !now->reason.trimmed().isEmpty())
        notify->showSnackBar(
                uiText(u"Refusée à nouveau par le serveur : %1").arg(now->reason.trimmed()),
                NoticeKind::Error);
    else if (now->refused)
        notify->showSnackBar(uiText(u"Refusée à nouveau par le serveur"), NoticeKind::Error);
    else
        notify->showSnackBar(uiText(u"Pas encore envoyée : elle reste sur l'appareil"),
                             NoticeKind::Info);
    // Checked after the notice, so the user hears the result even when the screen has closed.
    // `notify` is a plain pointer and must outlive the wait.
    if (!self)
        co_return;
    // Read afresh, as refreshes during the wait may have replaced the list; a copy from before it
    // would bring old pieces back. The list is not touched here, so the counts stand and publish()
    // is not needed.
    ProcessSyncingState s = self->state();
    s.acting = false;
    self->emitState(std::move(s));
}

// Reports by the number of works removed: giving up a creation with two dependents can remove 3.
// Zero, an exception or a replay that is gone all read as not given up.
QCoro::Task<void> givePieceUp(QPointer<ProcessSyncingController> self,
                              QPointer<offline::OfflineReplay> replay, Notify *notify,
                              SyncingPiece piece)
{
    int removed = 0;
    try {
        if (replay)
            removed = co_await replay->discard(piece.queue, piece.key);
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "Refused work not given up:" << e.what();
        removed = 0;
    }
    if (removed <= 0)
        notify->showSnackBar(uiText(u"Cette modification n'a pas pu être abandonnée"),
                             NoticeKind::Error);
    else if (removed == 1)
        notify->showSnackBar(uiText(u"Modification abandonnée"), NoticeKind::Success);
    else
        notify->showSnackBar(uiText(u"%1 modifications abandonnées").arg(removed),
                             NoticeKind::Success);
    if (!self)
        co_return;
    // Lowering `acting` also lets the constructor's handler leave if this was the last piece.
    ProcessSyncingState s = self->state();
    s.acting = false;
    self->emitState(std::move(s));
}

// A finished task for retry() and discard() to return when they decline; they are plain functions,
// so they cannot use co_return themselves.
QCoro::Task<void> noAnswer()
{
    co_return;
}

} // namespace

ProcessSyncingController::ProcessSyncingController(ProcessSyncingControls controls, QObject *parent)
    : StateHolder<ProcessSyncingState>(ProcessSyncingState{}, parent), m_controls(controls)
{
    // Each connection has this controller as its context and ends with it.
    offline::OfflineReplay *replay = &m_controls.replay;
    connect(replay, &offline::OfflineReplay::runStarted, this, [this] { runStarted(); });
    connect(replay, &offline::OfflineReplay::runFinished, this, [this] { runEnded(); });
    connect(replay, &offline::OfflineReplay::changed, this, [this] { refresh(); });
    // Emitted after the state changes, whatever changed it: an action that ends, the list.
    connect(this, &StateHolderBase::changed, this, [this] {
        const ProcessSyncingState &s = state();
        // `acting` holds the leave back until the user has been told the outcome, even if the list
        // empties earlier. `left` stops a loop, since leave() publishes and so comes back here.
        if (s.phase == SyncingPhase::stopped && s.pieces.isEmpty() && !s.acting && !s.left)
            leave();
    });
}

void ProcessSyncingController::start()
{
    // A replay that never ends must not keep the user here: the way on leaves it running.
    QPointer<ProcessSyncingController> self(this);
    // The timer gets no context object, so the guarded pointer is what protects against a
    // controller that has gone.
    m_controls.timers.singleShot(kOfferLeaveMs, [self] {
        if (!self)
            return;
        ProcessSyncingState s = self->state();
        s.mayLeave = true;
        self->publish(std::move(s));
    });
    // A run already under way has sent its start signal before anyone listened here, so its
    // handler is called by hand.
    if (m_controls.replay.isRunning()) {
        runStarted();
        return;
    }
    // Shows the pieces at once, then gives a replay one turn of the event loop to start before the
    // screen is treated as stopped.
    refresh();
    QTimer::singleShot(0, this, [this] {
        // A run that started or ended in between has already moved the phase on, and its result
        // must not be overwritten.
        if (state().phase != SyncingPhase::opening)
            return;
        if (m_controls.replay.isRunning()) {
            runStarted();
            return;
        }
        qCInfo(lcUi) << "Synchronisation screen opened with no replay under way";
        runEnded();
    });
}

void ProcessSyncingController::runStarted()
{
    ProcessSyncingState s = state();
    s.phase = SyncingPhase::running;
    s.pieces = syncingPieces(m_controls.replay.waiting());
    publish(std::move(s));
}

// An empty list here makes the publish lead straight to leave(), unless an action is still under
// way.
void ProcessSyncingController::runEnded()
{
    ProcessSyncingState s = state();
    s.phase = SyncingPhase::stopped;
    const QList<SyncingPiece> pieces = syncingPieces(m_controls.replay.waiting());
    s.pieces = pieces;
    if (!pieces.isEmpty())
        qCInfo(lcUi).nospace() << "Replay ended with " << pieces.size()
                               << " pieces left on the device";
    publish(std::move(s));
}

void ProcessSyncingController::refresh()
{
    ProcessSyncingState s = state();
    s.pieces = syncingPieces(m_controls.replay.waiting());
    publish(std::move(s));
}

// Callers change a copy of the state and pass it here, which keeps the counts in step with the
// pieces: 5 pieces of which 2 are refused give waiting = 3 and refused = 2.
void ProcessSyncingController::publish(ProcessSyncingState s)
{
    s.waiting = int(std::count_if(s.pieces.cbegin(), s.pieces.cend(),
                                  [](const SyncingPiece &p) { return !p.refused; }));
    s.refused = int(s.pieces.size()) - s.waiting;
    // The permission is only ever raised, by this or by the timer in start(); a later run does not
    // withdraw it.
    if (s.phase == SyncingPhase::stopped)
        s.mayLeave = true;
    emitState(std::move(s));
}

// Works once: `left` is set before publishing, so the handler that this publish triggers does not
// call back in, and a second call returns at once.
void ProcessSyncingController::leave()
{
    if (state().left)
        return;
    ProcessSyncingState s = state();
    s.left = true;
    publish(std::move(s));
    // Once the current frame is drawn; the screen goes with the stack it replaces.
    const MenuBloc *menu = &m_controls.menu;
    // Copied to locals so that the deferred call does not read members after the navigation, which
    // may take the controller down.
    DrawerBloc *drawer = &m_controls.drawer;
    Navigator *navigator = &m_controls.navigator;
    QTimer::singleShot(0, this, [menu, drawer, navigator] {
        const std::optional<DrawerItem> first = readFirstMenuItem(*menu);
        if (!first) {
            qCInfo(lcUi) << "Synchronisation screen left with an empty menu";
            navigator->pushAndRemoveAll(QStringLiteral("/accessDenied"));
            return;
        }
        // Navigation comes first, then the drawer is told which entry is current. An item without
        // a route opens "/".
        const QString key = first->key;
        navigator->pushAndRemoveAll(first->route.value_or(QStringLiteral("/")),
                                    Value(first->arguments));
        drawer->add(DrawerChangeEvent{key});
    });
}

// The piece is taken by value because it must outlast the wait, while a refresh may replace the
// list it came from. `acting` is raised before the sending starts and lowered by sendPieceAgain().
QCoro::Task<void> ProcessSyncingController::retry(SyncingPiece piece)
{
    if (!state().answers())
        return noAnswer();
    ProcessSyncingState s = state();
    s.acting = true;
    publish(std::move(s));
    return sendPieceAgain(QPointer<ProcessSyncingController>(this),
                          QPointer<offline::OfflineReplay>(&m_controls.replay), &m_controls.notify,
                          std::move(piece));
}

void ProcessSyncingController::askDiscard(const SyncingPiece &piece)
{
    if (!state().answers())
        return;
    // The dialog may outlive the controller, and the state may change while it is open. Hence the
    // guarded pointer and the piece's copy, and discard() asks again whether the state answers.
    QPointer<ProcessSyncingController> self(this);
    m_controls.notify.showConfirmDialog(
            uiText(u"Abandonner cette modification ?"), discardQuestion(piece), [self, piece] {
                if (self)
                    startDetached(self->discard(piece), "refused work given up");
            });
}

QCoro::Task<void> ProcessSyncingController::discard(SyncingPiece piece)
{
    if (!state().answers())
        return noAnswer();
    // Raised before the removal begins, so a list that empties during it does not close the screen
    // ahead of the notice.
    ProcessSyncingState s = state();
    s.acting = true;
    publish(std::move(s));
    return givePieceUp(QPointer<ProcessSyncingController>(this),
                       QPointer<offline::OfflineReplay>(&m_controls.replay), &m_controls.notify,
                       std::move(piece));
}

} // namespace tarvik
