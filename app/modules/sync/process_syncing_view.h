#pragma once

// The full-page synchronisation screen: shown over the current screen while the work kept on
// the device is replayed, and opened from the drawer to see that work. It starts nothing. While a
// run is under way its picture turns; the work still on the device is listed below, the pieces
// the server refused first, each with its answers. Once the run ends with nothing left it opens
// the first menu entry in place of every screen; with work left it stays, says what is left and
// offers the way on. A run that takes long can be left; it goes on unseen.

#include "modules/sync/process_syncing_controller.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tarvik {

class DrawerBloc;
class MenuBloc;
class Navigator;
class Notify;
class Registry;
class Timers;
class ValidateButton;

namespace offline {
class OfflineReplay;
}

// Qt's timers on the event loop, for the screens given no timers of their own.
Timers &syncingEventLoopTimers();

struct ProcessSyncingServices
{
    const MenuBloc &menu;
    DrawerBloc &drawer;
    offline::OfflineReplay &replay;
    Navigator &navigator;
    Notify &notify;
    // The screen's own delays (the way out, the end of the turning).
    Timers &timers = syncingEventLoopTimers();

    static ProcessSyncingServices from(Registry &registry, Navigator &navigator, Notify &notify);
};

class ProcessSyncingView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTurnMs = 10000; // four turns
    static constexpr int kTurningLimitMs = 3600 * 1000;
    // How long a replay runs before the user is offered to leave it.
    static constexpr int kOfferLeaveMs = ProcessSyncingController::kOfferLeaveMs;

    explicit ProcessSyncingView(ProcessSyncingServices services, QWidget *parent = nullptr);
    ~ProcessSyncingView() override;

    // The picture's angle now, in degrees (anticlockwise is negative).
    qreal angle() const;
    bool isTurning() const;
    QLabel *text() const { return m_text; }
    // How many pieces wait and how many were refused; hidden with none.
    QLabel *counts() const { return m_counts; }
    // The cards of the pieces listed, top to bottom.
    QList<QWidget *> pieceCards() const;
    // The way on shown now: "Continuer" once the run has ended with work left, "Continuer en
    // arrière-plan" once a run has gone on for kOfferLeaveMs; the first while neither shows.
    ValidateButton *leaveButton() const;
    ProcessSyncingController &controller() { return m_controller; }

private:
    void present(const ProcessSyncingState &state);
    void showPieces(const ProcessSyncingState &state);
    QWidget *pieceCard(const SyncingPiece &piece, bool answers);
    void stopTurning();

    ProcessSyncingServices m_services;
    ProcessSyncingController m_controller;
    QTimer *m_tick;
    qint64 m_startedMs = 0;
    qreal m_stillAngle = -1;
    bool m_turnedLong = false;
    QPixmap m_picture;
    QWidget *m_pictureBox;
    QWidget *m_pictureArea;
    QLabel *m_text;
    QLabel *m_counts;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_column;
    ValidateButton *m_leave = nullptr;
    ValidateButton *m_leaveRunning = nullptr;
};

} // namespace tarvik
