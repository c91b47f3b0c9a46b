#pragma once

// A player bar for one local audio file: play and pause, position and length, a seek slider
// and a mute button.

#include "platform/subscription.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QSlider;

namespace tarvik {

inline constexpr const char *kPlayerPlayName = "playerPlay";

class AudioPlayer;
class AudioPlayerFactory;
class RoundButton;

class AudioPlayerWindow : public QWidget
{
    Q_OBJECT

public:
    // Without a player factory the bar says that playback is not available here.
    AudioPlayerWindow(AudioPlayerFactory *players, QString path, QWidget *parent = nullptr);
    ~AudioPlayerWindow() override;

    void play();
    void pause();
    void stop();
    // Moves to `share` (0 to 1) of the length; nothing while the length is unknown.
    void seekTo(double share);

    bool muted() const { return m_muted; }
    std::optional<qint64> position() const { return m_position; }
    std::optional<qint64> duration() const { return m_duration; }
    QString timeText() const;
    double sliderShare() const { return sliderValue(m_position, m_duration); }
    RoundButton *playButton() const { return m_play; }
    RoundButton *muteButton() const { return m_mute; }
    QSlider *slider() const { return m_slider; }

    // "mm:ss" of a time, hours left out; "00:00" for none.
    static QString formatTimer(std::optional<qint64> ms);
    // The slider's share for a position and a length; 0 unless 0 < position < length.
    static double sliderValue(std::optional<qint64> positionMs, std::optional<qint64> durationMs);

private:
    void refresh();
    void toggleMute();

    std::unique_ptr<AudioPlayer> m_player;
    QString m_path;
    std::optional<qint64> m_position;
    std::optional<qint64> m_duration;
    bool m_muted = false;
    bool m_started = false; // the source is set and has not been stopped since
    Subscription m_playerStateChangedSubscription;
    Subscription m_positionChangedSubscription;
    Subscription m_durationChangedSubscription;
    RoundButton *m_play;
    QLabel *m_time;
    QSlider *m_slider;
    RoundButton *m_mute;
    QLabel *m_note;
};

} // namespace tarvik
