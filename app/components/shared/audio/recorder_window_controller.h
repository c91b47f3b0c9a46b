#pragma once

// One voice recording: the platform recorder, a new WAV file per recording in the recordings
// folder, the seconds elapsed and the input level. Listeners hear `changed` on every change.

#include "platform/audio_recorder.h"
#include "platform/subscription.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

class Clock;
class Timers;

class RecorderWindowController : public QObject
{
    Q_OBJECT

public:
    // Why nothing is being recorded, when the user asked for it.
    enum class Problem { none, noMicrophone, startFailed };

    // The server expects the name to end in ".m4a"; the content is WAV all the same.
    static constexpr const char *kSuffix = ".m4a";

    // Without a recorder factory the machine has no recording at all.
    RecorderWindowController(AudioRecorderFactory *recorders, Timers &timers, const Clock &clock,
                             QString recordingDir, QObject *parent = nullptr);
    ~RecorderWindowController() override;

    // Receives each finished recording's path.
    void setStopCallback(std::function<void(const QString &file)> callback);
    void init();
    QCoro::Task<void> startRecorder();
    QCoro::Task<void> stopRecorder();
    QCoro::Task<void> handlePauseAndResumeRecorder();

    RecordState state() const { return m_state; }
    int elapsedSeconds() const { return m_elapsed; }
    std::optional<double> level() const { return m_level; }
    // The last finished recording.
    std::optional<QString> file() const { return m_file; }
    Problem problem() const { return m_problem; }

    QString formatDuration() const { return formatDuration(m_elapsed); }
    double recordingDecibel() const { return recordingDecibel(m_level); }
    // "00:00", "01:01", "01:01:01".
    static QString formatDuration(int seconds);
    // The level as a share of the bar: -60 dB and below empty, 0 dB and above full.
    static double recordingDecibel(std::optional<double> levelDb);

    static RecordSettings settings();

Q_SIGNALS:
    void changed();

private:
    QString nextPath();
    void startTimer();
    void scheduleTick(quint64 generation);
    void cancelTimer();
    void updateRecordState(RecordState state);
    void setProblem(Problem problem);

    AudioRecorderFactory *m_recorders;
    Timers &m_timers;
    const Clock &m_clock;
    QString m_recordingDir;
    std::function<void(const QString &)> m_onStop;
    std::unique_ptr<AudioRecorder> m_recorder;
    Subscription m_stateSubscription;
    Subscription m_levelSubscription;
    RecordState m_state = RecordState::stopped;
    int m_elapsed = 0;
    quint64 m_tickGeneration = 0;
    qint64 m_lastStamp = 0;
    std::optional<double> m_level;
    std::optional<QString> m_file;
    Problem m_problem = Problem::none;
};

} // namespace tarvik
