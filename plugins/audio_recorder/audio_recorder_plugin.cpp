#include "audio_recorder/audio_recorder_plugin.h"

#include "common/completion.h"
#include "platform/platform_error.h"

#include <QAudioInput>
#include <QAudioSource>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <cstdlib>

namespace tarvik::plugins {

double levelDbfs(const qint16 *samples, qsizetype count)
{
    int peak = 0;
    for (qsizetype i = 0; i < count; ++i)
        peak = qMax(peak, std::abs(int(samples[i])));
    if (peak == 0)
        return kSilenceDbfs;
    return qMax(kSilenceDbfs, 20.0 * std::log10(double(peak) / 32768.0));
}

namespace {

RecordState stateOf(QMediaRecorder::RecorderState state)
{
    switch (state) {
    case QMediaRecorder::RecordingState:
        return RecordState::recording;
    case QMediaRecorder::PausedState:
        return RecordState::paused;
    case QMediaRecorder::StoppedState:
        break;
    }
    return RecordState::stopped;
}

QMediaFormat formatFor(AudioEncoder encoder)
{
    switch (encoder) {
    case AudioEncoder::wav:
        break;
    }
    QMediaFormat format(QMediaFormat::Wave);
    format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
    return format;
}

class QtAudioRecorder final : public AudioRecorder
{
public:
    QtAudioRecorder()
    {
        m_session.setRecorder(&m_recorder);
        QObject::connect(&m_recorder, &QMediaRecorder::recorderStateChanged, &m_recorder,
                         [this](QMediaRecorder::RecorderState state) {
                             updateMeter(state);
                             m_states.notify(stateOf(state));
                         });
        QObject::connect(&m_levelTimer, &QTimer::timeout, &m_levelTimer,
                         [this] { m_levels.notify(std::exchange(m_level, kSilenceDbfs)); });
    }
    ~QtAudioRecorder() override
    {
        stopMeter();
        m_recorder.stop();
    }

    QCoro::Task<bool> hasPermission() override
    {
        co_return !QMediaDevices::audioInputs().isEmpty();
    }

    QCoro::Task<bool> isEncoderSupported(AudioEncoder encoder) override
    {
        co_return formatFor(encoder).isSupported(QMediaFormat::Encode);
    }

    QCoro::Task<void> start(RecordSettings settings, QString path) override
    {
        if (m_recorder.recorderState() != QMediaRecorder::StoppedState)
            throw PlatformError(QStringLiteral("busy"), QStringLiteral("already recording"));
        if (QMediaDevices::audioInputs().isEmpty())
            throw PlatformError(QStringLiteral("noInput"), QStringLiteral("no microphone"));
        m_input = std::make_unique<QAudioInput>(QMediaDevices::defaultAudioInput());
        m_session.setAudioInput(m_input.get());
        m_recorder.setMediaFormat(formatFor(settings.encoder));
        m_recorder.setAudioBitRate(settings.bitRate);
        m_recorder.setAudioSampleRate(settings.sampleRate);
        m_recorder.setAudioChannelCount(settings.channels);
        m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
        co_await answer(QMediaRecorder::RecordingState, [this] { m_recorder.record(); });
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        if (m_recorder.recorderState() == QMediaRecorder::StoppedState)
            co_return std::nullopt;
        co_await answer(QMediaRecorder::StoppedState, [this] { m_recorder.stop(); });
        const QString path = m_recorder.actualLocation().toLocalFile();
        const QFileInfo file(path);
        if (path.isEmpty() || !file.exists() || file.size() == 0)
            co_return std::nullopt;
        co_return path;
    }

    QCoro::Task<void> pause() override
    {
        if (m_recorder.recorderState() != QMediaRecorder::RecordingState)
            co_return;
        co_await answer(QMediaRecorder::PausedState, [this] { m_recorder.pause(); });
    }

    QCoro::Task<void> resume() override
    {
        if (m_recorder.recorderState() != QMediaRecorder::PausedState)
            co_return;
        co_await answer(QMediaRecorder::RecordingState, [this] { m_recorder.record(); });
    }

    Subscription onStateChanged(std::function<void(RecordState)> listener) override
    {
        return m_states.add(std::move(listener));
    }

    Subscription onAmplitude(int intervalMs, std::function<void(double)> listener) override
    {
        m_levelTimer.setInterval(qMax(10, intervalMs));
        return m_levels.add(std::move(listener));
    }

private:
    // Runs `action` and waits until the recorder reaches `wanted`, or reports an error.
    template<class Action>
    QCoro::Task<void> answer(QMediaRecorder::RecorderState wanted, Action action)
    {
        QFuture<void> future;
        {
            Completion<void> done;
            auto *context = new QObject(&m_recorder);
            QObject::connect(&m_recorder, &QMediaRecorder::recorderStateChanged, context,
                             [done, context, wanted](QMediaRecorder::RecorderState state) {
                                 if (state != wanted)
                                     return;
                                 done.succeed();
                                 context->deleteLater();
                             });
            QObject::connect(&m_recorder, &QMediaRecorder::errorOccurred, context,
                             [done, context](QMediaRecorder::Error, const QString &text) {
                                 done.fail(PlatformError(QStringLiteral("recorder"), text));
                                 context->deleteLater();
                             });
            future = done.future();
            action();
            if (m_recorder.recorderState() == wanted) {
                done.succeed();
                context->deleteLater();
            }
        }
        co_await future;
    }

    // The input level is read beside the recording, from the same device.
    void updateMeter(QMediaRecorder::RecorderState state)
    {
        if (state == QMediaRecorder::RecordingState)
            startMeter();
        else
            stopMeter();
    }

    void startMeter()
    {
        if (m_meter)
            return;
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull() || !device.isFormatSupported(format))
            return;
        m_meter = std::make_unique<QAudioSource>(device, format);
        QIODevice *samples = m_meter->start();
        if (!samples) {
            m_meter.reset();
            return;
        }
        QObject::connect(samples, &QIODevice::readyRead, m_meter.get(), [this, samples] {
            const QByteArray data = samples->readAll();
            const auto *values = reinterpret_cast<const qint16 *>(data.constData());
            m_level = qMax(m_level, levelDbfs(values, data.size() / qsizetype(sizeof(qint16))));
        });
        m_level = kSilenceDbfs;
        m_levelTimer.start();
    }

    void stopMeter()
    {
        m_levelTimer.stop();
        if (m_meter) {
            m_meter->stop();
            m_meter.reset();
        }
    }

    Listeners<RecordState> m_states;
    Listeners<double> m_levels;
    double m_level = kSilenceDbfs;
    QTimer m_levelTimer;
    std::unique_ptr<QAudioSource> m_meter;
    std::unique_ptr<QAudioInput> m_input;
    QMediaRecorder m_recorder;
    QMediaCaptureSession m_session;
};

} // namespace

std::unique_ptr<AudioRecorder> AudioRecorderPlugin::create()
{
    return std::make_unique<QtAudioRecorder>();
}

} // namespace tarvik::plugins
