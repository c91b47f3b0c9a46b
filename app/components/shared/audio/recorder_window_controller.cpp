/*
 * Drives one voice recorder through coroutines and mirrors its state for listeners. init() creates
 * the recorder and subscribes to its state and level; without that call a start ends in
 * noMicrophone. A start passes permission, encoder and folder checks before the recorder gets a
 * new path, while m_state changes only when the recorder reports to updateRecordState(), which
 * also runs the seconds counter. Ticks are one-shot timers tied to a generation number, so raising
 * the number ends the running chain.
 */
#include "components/shared/audio/recorder_window_controller.h"

#include "components/shared/media/media_files.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/timers.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <cmath>

namespace tarvik {

namespace {

constexpr int kTickMs = 1000;
constexpr int kLevelIntervalMs = 300;
constexpr double kFloorDb = -60.0;

} // namespace

RecorderWindowController::RecorderWindowController(AudioRecorderFactory *recorders, Timers &timers,
                                                   const Clock &clock, QString recordingDir,
                                                   QObject *parent)
    : QObject(parent), m_recorders(recorders), m_timers(timers), m_clock(clock),
      m_recordingDir(std::move(recordingDir))
{ }

RecorderWindowController::~RecorderWindowController()
{
    cancelTimer();
    // Both subscriptions end before the recorder does, so nothing it reports while shutting down
    // reaches this half-destroyed object.
    m_stateSubscription.cancel();
    m_levelSubscription.cancel();
    // Ends a running recording; its file stays in the recordings folder.
    m_recorder.reset();
}

void RecorderWindowController::setStopCallback(std::function<void(const QString &)> callback)
{
    m_onStop = std::move(callback);
}

RecordSettings RecorderWindowController::settings()
{
    RecordSettings s;
    // startRecorder() asks about WAV support by name, so a change of encoder here needs the same
    // change there.
    s.encoder = AudioEncoder::wav;
    s.bitRate = 128000;
    s.sampleRate = 44100;
    s.channels = 1;
    s.autoGain = true;
    s.echoCancel = false;
    s.noiseSuppress = false;
    return s;
}

void RecorderWindowController::init()
{
    if (!m_recorders || m_recorder)
        return;
    m_recorder = m_recorders->create();
    if (!m_recorder)
        return;
    m_stateSubscription
            = m_recorder->onStateChanged([this](RecordState state) { updateRecordState(state); });
    m_levelSubscription = m_recorder->onAmplitude(kLevelIntervalMs, [this](double level) {
        m_level = level;
        Q_EMIT changed();
    });
}

QString RecorderWindowController::nextPath()
{
    // Two recordings within one millisecond still get two files.
    const qint64 stamp = qMax(m_clock.nowMs(), m_lastStamp + 1);
    const QString path = stampedPath(m_recordingDir, QStringLiteral("audio_"), stamp,
                                     QString::fromLatin1(kSuffix));
    // The number is read back from the file name, not taken from `stamp`, so the next one goes
    // above what the last name carries: after 1001, with the clock still at 1000, it is 1002.
    m_lastStamp = path.section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0).toLongLong();
    return path;
}

QCoro::Task<void> RecorderWindowController::startRecorder()
{
    // The controller can be deleted while a call below is awaited; `self` is tested after each
    // wait, before any member is touched.
    const QPointer<RecorderWindowController> self(this);
    if (!m_recorder) {
        setProblem(Problem::noMicrophone);
        co_return;
    }
    if (m_state != RecordState::stopped)
        co_return;
    try {
        if (!co_await m_recorder->hasPermission()) {
            if (self)
                setProblem(Problem::noMicrophone);
            co_return;
        }
        if (!self || !co_await m_recorder->isEncoderSupported(AudioEncoder::wav)) {
            if (self)
                setProblem(Problem::startFailed);
            co_return;
        }
        if (!self)
            co_return;
        // The voice of whoever records: for this user's eyes only.
        if (!QDir().mkpath(m_recordingDir)
            || !QFile::setPermissions(m_recordingDir,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner)) {
            qCWarning(lcUi).noquote() << "Recording not started: no folder" << m_recordingDir;
            setProblem(Problem::startFailed);
            co_return;
        }
        // The path is made only once the checks have passed, so a refused start uses up no stamp.
        co_await m_recorder->start(settings(), nextPath());
        if (!self)
            co_return;
        m_problem = Problem::none;
        m_elapsed = 0;
        // The recorder's own report of `recording` may have started a chain already; this one
        // replaces it, so seconds are not counted twice.
        startTimer();
        Q_EMIT changed();
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Recording not started:" << e.what();
        if (self)
            setProblem(Problem::startFailed);
    }
}

QCoro::Task<void> RecorderWindowController::stopRecorder()
{
    const QPointer<RecorderWindowController> self(this);
    if (!m_recorder)
        co_return;
    std::optional<QString> path;
    try {
        path = co_await m_recorder->stop();
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Recording not stopped:" << e.what();
    }
    // No path means the stop failed or yielded no file: m_file keeps the earlier recording and the
    // callback is not called.
    if (!self || !path)
        co_return;
    m_file = path;
    Q_EMIT changed();
    // Last: the owner may close the window, and this controller with it.
    if (m_onStop)
        m_onStop(*path);
}

QCoro::Task<void> RecorderWindowController::handlePauseAndResumeRecorder()
{
    if (!m_recorder)
        co_return;
    try {
        // m_state is not set here but by updateRecordState(). No member is used after the waits,
        // hence no QPointer; code added there would need one.
        if (m_state == RecordState::paused)
            co_await m_recorder->resume();
        else
            co_await m_recorder->pause();
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Recording not paused or resumed:" << e.what();
    }
}

void RecorderWindowController::startTimer()
{
    // If a start takes generation 1, a pause makes it 2 and a resume 3; a shot still pending from
    // 1 then finds 3 and does nothing.
    scheduleTick(++m_tickGeneration);
}

void RecorderWindowController::scheduleTick(quint64 generation)
{
    const QPointer<RecorderWindowController> self(this);
    m_timers.singleShot(kTickMs, [self, generation] {
        if (!self || self->m_tickGeneration != generation)
            return;
        ++self->m_elapsed;
        Q_EMIT self->changed();
        // A listener may have deleted, paused or stopped the controller during the signal, so both
        // are tested again.
        if (self && self->m_tickGeneration == generation)
            self->scheduleTick(generation);
    });
}

void RecorderWindowController::cancelTimer()
{
    ++m_tickGeneration;
}

void RecorderWindowController::updateRecordState(RecordState state)
{
    m_state = state;
    Q_EMIT changed();
    switch (state) {
    case RecordState::stopped:
        cancelTimer();
        m_elapsed = 0;
        m_level.reset();
        break;
    case RecordState::recording:
        // A resumed recording counts on from where it paused.
        startTimer();
        break;
    // m_elapsed stays, but the unfinished second is lost: paused after 2.6 s it holds 2, and the
    // next tick comes a full second after resuming.
    case RecordState::paused:
        cancelTimer();
        break;
    }
}

void RecorderWindowController::setProblem(Problem problem)
{
    m_problem = problem;
    Q_EMIT changed();
}

QString RecorderWindowController::formatDuration(int seconds)
{
    if (seconds <= 0)
        return QStringLiteral("00:00");
    // 3725 gives 1 hour, 125 / 60 = 2 minutes and 5 seconds: "01:02:05".
    const int hours = seconds / 3600;
    const int minutes = (seconds % 3600) / 60;
    const int rest = seconds % 60;
    const auto two = [](int n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    if (hours > 0)
        return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(rest);
    return two(minutes) + QLatin1Char(':') + two(rest);
}

double RecorderWindowController::recordingDecibel(std::optional<double> levelDb)
{
    const double value = levelDb.value_or(kFloorDb);
    // -15 dB gives (-15 + 60) / 60 = 0.75; a missing level counts as the floor and gives 0.
    const double share = (value - kFloorDb) / -kFloorDb;
    if (std::isnan(share) || std::isinf(share))
        return 0;
    return qBound(0.0, share, 1.0);
}

} // namespace tarvik
