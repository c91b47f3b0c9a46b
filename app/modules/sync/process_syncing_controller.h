#pragma once

// What the synchronisation screen shows and decides, without a window. It follows the replay of
// the work kept on the device itself (not the form engine's status, which other work changes
// too): while a run is under way the screen waits; once it ends with nothing left the screen
// leaves; with work left it lists what waits and what the server refused, and offers the way on.
// A refused piece can be sent again or, once the user confirms, given up.

#include "core/state_holder.h"
#include "core/value.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

namespace tarvik {

class DrawerBloc;
class MenuBloc;
class Navigator;
class Notify;
class Timers;

namespace offline {
class OfflineReplay;
struct WaitingWork;
} // namespace offline

enum class SyncingPhase {
    opening, // no run was under way at the opening: looked at again once the turn ends
    running,
    stopped, // the run ended with work left on the device
};

// One piece of work the screen lists.
struct SyncingPiece
{
    QString queue;
    MapKey key = MapKey(qint64(0));
    QString label; // already in the user's language
    QString title; // the queue's
    bool refused = false;
    int status = 0;
    QString reason;
    // It creates an entity: the pieces listed about it go with it when it is given up.
    bool creates = false;
    int dependents = 0;

    friend bool operator==(const SyncingPiece &, const SyncingPiece &) = default;
};

// The session user's pieces as listed: the refused ones first, each group in sending order.
QList<SyncingPiece> syncingPieces(const QList<offline::WaitingWork> &waiting);
// "Refusé par le serveur : <reason>" for a refused piece, else that it waits.
QString pieceStatusText(const SyncingPiece &piece);
// "1 modification en attente d'envoi", "3 modifications en attente d'envoi".
QString waitingCountText(int count);
// "1 modification refusée par le serveur", ...
QString refusedCountText(int count);
// What the user confirms before giving a piece up: it is lost for good, with what depends on it.
QString discardQuestion(const SyncingPiece &piece);

struct ProcessSyncingState
{
    SyncingPhase phase = SyncingPhase::opening;
    QList<SyncingPiece> pieces;
    int waiting = 0; // not refused
    int refused = 0;
    // The way on is offered: at once when stopped, after a while when a run takes long.
    bool mayLeave = false;
    // An answer to a refused piece is under way: the answers wait for it.
    bool acting = false;
    bool left = false;

    // The answers to a refused piece are taken once the run has ended, one at a time.
    bool answers() const { return phase == SyncingPhase::stopped && !acting && !left; }

    friend bool operator==(const ProcessSyncingState &, const ProcessSyncingState &) = default;
};

// What the controller works with; all must outlive it.
struct ProcessSyncingControls
{
    offline::OfflineReplay &replay;
    const MenuBloc &menu;
    DrawerBloc &drawer;
    Navigator &navigator;
    Notify &notify;
    Timers &timers;
};

class ProcessSyncingController final : public StateHolder<ProcessSyncingState>
{
public:
    // How long a run goes before the user is offered to leave it running.
    static constexpr int kOfferLeaveMs = 30000;

    explicit ProcessSyncingController(ProcessSyncingControls controls, QObject *parent = nullptr);

    // Follows a run under way; with none, looks again once this turn ends, since a screen opened
    // as a replay is asked for opens before that run has started.
    void start();
    // Opens the first menu entry (or the access-denied screen without one) in place of every
    // screen; once. A run under way goes on unseen.
    void leave();
    // Sends a refused piece again; ends once the user has been told how it went.
    QCoro::Task<void> retry(SyncingPiece piece);
    // Asks the user first; the piece goes only on their confirmation.
    void askDiscard(const SyncingPiece &piece);
    // Gives the piece up (with what depends on it); ends once the user has been told.
    QCoro::Task<void> discard(SyncingPiece piece);

private:
    void refresh();
    void runStarted();
    void runEnded();
    void publish(ProcessSyncingState s);

    ProcessSyncingControls m_controls;
};

} // namespace tarvik
