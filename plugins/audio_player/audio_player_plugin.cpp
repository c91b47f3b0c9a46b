/*
 * Plays local audio files through Qt Multimedia behind the AudioPlayer interface. Each create()
 * gives an independent player with its own output and listener lists. Commands go straight to the
 * QMediaPlayer, and its signals come back through the lists as completion, position and duration
 * notices.
 */
#include "audio_player/audio_player_plugin.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace tarvik::plugins {

namespace {

class QtAudioPlayer final : public AudioPlayer
{
public:
    QtAudioPlayer()
    {
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) {
                             // Other statuses, such as loading or invalid media, do not count as
                             // completion.
                             if (status == QMediaPlayer::EndOfMedia)
                                 m_completed.notify();
                         });
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, &m_player,
                         [this](qint64 position) { m_position.notify(position); });
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, &m_player,
                         [this](qint64 duration) { m_duration.notify(duration); });
    }
    // Stopping here, while the members still exist, lets any signal it raises find its listener
    // list.
    ~QtAudioPlayer() override { m_player.stop(); }

    // The text is taken as a file path, not as a URL, so a "#" or "%" in a file name stays part of
    // the name.
    void setSource(const QString &path) override { m_player.setSource(QUrl::fromLocalFile(path)); }
    // Out-of-range volumes are clamped: 1.5 plays as 1.0 and -0.2 as 0.0.
    void setVolume(double volume) override { m_output.setVolume(float(qBound(0.0, volume, 1.0))); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void stop() override { m_player.stop(); }
    void seek(qint64 positionMs) override { m_player.setPosition(qMax<qint64>(0, positionMs)); }
    bool isPlaying() const override
    {
        return m_player.playbackState() == QMediaPlayer::PlayingState;
    }
    Subscription onCompleted(std::function<void()> listener) override
    {
        return m_completed.add(std::move(listener));
    }
    Subscription onPositionChanged(std::function<void(qint64)> listener) override
    {
        return m_position.add(std::move(listener));
    }
    Subscription onDurationChanged(std::function<void(qint64)> listener) override
    {
        return m_duration.add(std::move(listener));
    }

private:
    // The listeners outlive the player's signals: members are destroyed in reverse order.
    Listeners<> m_completed;
    Listeners<qint64> m_position;
    Listeners<qint64> m_duration;
    // Declared before the player, which points to it, so it is destroyed after it.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

} // namespace

std::unique_ptr<AudioPlayer> AudioPlayerPlugin::create()
{
    return std::make_unique<QtAudioPlayer>();
}

} // namespace tarvik::plugins
