#pragma once

// The full-page waiting screen shown over the current screen while the offline process queues
// are replayed. It starts nothing: when the replay ends, well or badly, it opens the first menu
// entry in place of every screen. A replay that takes long can be left; it goes on unseen.

#include "platform/subscription.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QTimer;

namespace tarvik {

class DrawerBloc;
class MenuBloc;
class Navigator;
class ProcessEngineCalls;
class Registry;
class Timers;
class ValidateButton;

struct ProcessSyncingServices
{
    const MenuBloc &menu;
    DrawerBloc &drawer;
    ProcessEngineCalls &engine;
    Navigator &navigator;
    // The screen's own delays (the way out, the end of the turning); the event loop's when null.
    Timers *timers = nullptr;

    static ProcessSyncingServices from(Registry &registry, Navigator &navigator);
};

class ProcessSyncingView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTurnMs = 10000; // four turns
    static constexpr int kTurningLimitMs = 3600 * 1000;
    // How long a replay runs before the user is offered to leave it.
    static constexpr int kOfferLeaveMs = 30000;

    explicit ProcessSyncingView(ProcessSyncingServices services, QWidget *parent = nullptr);
    ~ProcessSyncingView() override;

    // The picture's angle now, in degrees (anticlockwise is negative).
    qreal angle() const;
    bool isTurning() const;
    QLabel *text() const { return m_text; }
    // Shown once the replay has run for kOfferLeaveMs.
    ValidateButton *leaveButton() const { return m_leave; }
    // Opens the first menu entry (or the access-denied screen without one); once.
    void leave();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void stopTurning();

    ProcessSyncingServices m_services;
    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers;
    Subscription m_engineChanges;
    QTimer *m_tick;
    qint64 m_startedMs = 0;
    qreal m_stillAngle = -1;
    QPixmap m_picture;
    QWidget *m_pictureArea;
    QLabel *m_text;
    ValidateButton *m_leave;
    bool m_leaving = false;
};

} // namespace tarvik
