/*
 * Records the microphone into a WAV file and measures the peak level on the same samples.
 * WavRecorder asks its SampleInputs for a new input at each start, and take() moves the arriving
 * bytes into the writer and the level. The state decides what is allowed: start from stopped,
 * pause from recording, resume from paused. A stop, a failed input, a failed write and destruction
 * all end in finish(), which gives the path only when the file was completed and holds samples.
 */
#include "audio_recorder/audio_recorder_plugin.h"

#include "audio_recorder/wav_writer.h"
#include "platform/platform_error.h"

#include <QAudioSource>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace tarvik::plugins {

double levelDbfs(const qint16 *samples, qsizetype count)
{
    int peak = 0;
    // Widening to int before abs matters for -32768, whose positive value does not fit 16 bits.
    // That peak gives 0 dB, and a peak of 16384 gives 20 * log10(0.5), about -6 dB.
    for (qsizetype i = 0; i < count; ++i)
        peak = qMax(peak, std::abs(int(samples[i])));
    // The logarithm of 0 is minus infinity, so silence and an empty block get the fixed floor.
    if (peak == 0)
        return kSilenceDbfs;
    return qMax(kSilenceDbfs, 20.0 * std::log10(double(peak) / 32768.0));
}

namespace {

class MicrophoneInput final : public SampleInput
{
public:
    MicrophoneInput(const QAudioDevice &device, const QAudioFormat &format)
        : m_source(device, format)
    {
        QObject::connect(&m_source, &QAudioSource::stateChanged, &m_source, [this] {
            // An underrun is only a gap in the data and does not end the recording. The flag is
            // never cleared, so the recorder's periodic check cannot miss a failure between two
            // looks.
            if (m_source.error() != QAudio::NoError && m_source.error() != QAudio::UnderrunError)
                m_failed = true;
        });
    }
    ~MicrophoneInput() override { m_source.stop(); }

    QIODevice *start() override { return m_source.start(); }
    void suspend() override { m_source.suspend(); }
    void resume() override { m_source.resume(); }
    void stop() override { m_source.stop(); }
    int sampleRate() const override { return m_source.format().sampleRate(); }
    int channels() const override { return m_source.format().channelCount(); }
    bool failed() const override { return m_failed; }

private:
    QAudioSource m_source;
    bool m_failed = false;
};

class WavRecorder final : public AudioRecorder
{
public:
    explicit WavRecorder(SampleInputs inputs) : m_inputs(std::move(inputs))
    {
        // Each tick reports the loudest level since the previous one and starts over: blocks at
        // -20 and -12 dB between two ticks are reported as -12.
        QObject::connect(&m_levelTimer, &QTimer::timeout, &m_levelTimer,
                         [this] { m_levels.notify(std::exchange(m_level, kSilenceDbfs)); });
        // A failed input ends the recording with what it holds.
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] {
            if (m_input && m_input->failed())
                finish();
        });
        m_watch.setInterval(500);
    }
    ~WavRecorder() override
    {
        // A recording cut short by the window's end still leaves a readable file.
        finish(false);
    }

    QCoro::Task<bool> hasPermission() override { co_return m_inputs.available(); }

    QCoro::Task<bool> isEncoderSupported(AudioEncoder encoder) override
    {
        // WAV is written here, whatever the system's encoders.
        co_return encoder == AudioEncoder::wav;
    }

    QCoro::Task<void> start(RecordSettings settings, QString path) override
    {
        // A paused recording counts as busy too.
        if (m_state != RecordState::stopped)
            throw PlatformError(QStringLiteral("busy"), QStringLiteral("already recording"));
        std::unique_ptr<SampleInput> input = m_inputs.make(settings);
        if (!input)
            throw PlatformError(QStringLiteral("noInput"), QStringLiteral("no microphone"));
        // The rate and channels come from the input, not the settings, because the device may have
        // fallen back to its own format and the file must describe the samples it really gets.
        if (!m_writer.open(path, input->sampleRate(), input->channels()))
            throw PlatformError(QStringLiteral("file"), m_writer.errorString());
        QIODevice *samples = input->start();
        if (!samples) {
            // The file has been opened by now, so it is ended and removed; otherwise a failed
            // start would leave a file without samples.
            m_writer.finish();
            QFile::remove(path);
            throw PlatformError(QStringLiteral("noInput"),
                                QStringLiteral("the microphone cannot be opened"));
        }
        // Members are set only after every step that can fail, so a failed start leaves the state
        // stopped and no input held.
        m_input = std::move(input);
        m_samples = samples;
        m_path = path;
        // finish() disconnects by this same receiver, m_levelTimer, so the two must match.
        QObject::connect(samples, &QIODevice::readyRead, &m_levelTimer, [this] { take(); });
        m_level = kSilenceDbfs;
        setState(RecordState::recording);
        co_return;
    }

    QCoro::Task<std::optional<QString>> stop() override { co_return finish(); }

    QCoro::Task<void> pause() override
    {
        if (m_state != RecordState::recording)
            co_return;
        // Samples already delivered belong to the recording. They are taken before the state
        // changes, since take() discards what it reads in any state but recording.
        take();
        m_input->suspend();
        setState(RecordState::paused);
    }

    QCoro::Task<void> resume() override
    {
        if (m_state != RecordState::paused)
            co_return;
        // What arrived while paused is not part of the recording.
        if (m_samples)
            m_samples->readAll();
        m_input->resume();
        setState(RecordState::recording);
    }

    Subscription onStateChanged(std::function<void(RecordState)> listener) override
    {
        return m_states.add(std::move(listener));
    }

    Subscription onAmplitude(int intervalMs, std::function<void(double)> listener) override
    {
        // The timer is shared, so the latest call sets the interval for every listener; values
        // under 10 ms become 10.
        m_levelTimer.setInterval(qMax(10, intervalMs));
        return m_levels.add(std::move(listener));
    }

private:
    void take()
    {
        if (!m_samples)
            return;
        // The device is drained before the state is checked, so samples that arrive outside a
        // recording are dropped, not kept for later.
        const QByteArray data = m_samples->readAll();
        if (m_state != RecordState::recording || data.isEmpty())
            return;
        // The ending is queued, not called directly, because finish() itself calls take() while
        // the state is still recording and would be entered a second time.
        if (!m_writer.write(data)) {
            // A full disk: keep what is written and end there.
            QTimer::singleShot(0, &m_levelTimer, [this] { finish(); });
            return;
        }
        const auto *values = reinterpret_cast<const qint16 *>(data.constData());
        // The count covers all channels together: 960 bytes are 480 values, and the loudest in any
        // channel sets the level.
        m_level = qMax(m_level, levelDbfs(values, data.size() / qsizetype(sizeof(qint16))));
    }

    std::optional<QString> finish(bool notify = true)
    {
        // A second call finds the state stopped and gives no path, so the endings may overlap.
        if (m_state == RecordState::stopped)
            return std::nullopt;
        // The last samples are read while the state is still unchanged and the device still open.
        // The signal is then disconnected and the pointer cleared before the input that provides
        // the device goes away.
        take();
        if (m_samples)
            QObject::disconnect(m_samples, nullptr, &m_levelTimer, nullptr);
        m_samples = nullptr;
        if (m_input)
            m_input->stop();
        m_input.reset();
        const bool written = m_writer.finish();
        const bool empty = m_writer.dataBytes() == 0;
        if (empty)
            QFile::remove(m_path);
        if (notify)
            setState(RecordState::stopped);
        else
            m_state = RecordState::stopped;
        // A file that could not be completed but holds samples stays on disk, though its path is
        // not returned.
        if (!written || empty)
            return std::nullopt;
        return m_path;
    }

    void setState(RecordState state)
    {
        // The state and timers are settled before listeners hear of the change, so one that calls
        // back into the recorder meets the new state.
        m_state = state;
        if (state == RecordState::recording) {
            m_levelTimer.start();
            m_watch.start();
        } else {
            m_levelTimer.stop();
            m_watch.stop();
        }
        m_states.notify(state);
    }

    SampleInputs m_inputs;
    Listeners<RecordState> m_states;
    Listeners<double> m_levels;
    RecordState m_state = RecordState::stopped;
    double m_level = kSilenceDbfs;
    QTimer m_levelTimer;
    QTimer m_watch;
    WavWriter m_writer;
    std::unique_ptr<SampleInput> m_input;
    // Becomes null by itself if the device is deleted, which is why its users check it first.
    QPointer<QIODevice> m_samples;
    QString m_path;
};

} // namespace

SampleInputs microphoneInputs()
{
    SampleInputs inputs;
    inputs.available = [] {
        return !QMediaDevices::audioInputs().isEmpty();
    };
    inputs.make = [](const RecordSettings &settings) -> std::unique_ptr<SampleInput> {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        format.setSampleRate(settings.sampleRate);
        format.setChannelCount(settings.channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            // The device's own rate and channels, still as 16-bit samples.
            format = device.preferredFormat();
            format.setSampleFormat(QAudioFormat::Int16);
            // The preferred format may use another sample type, so the combination with 16-bit
            // samples has to be checked again before it is used.
            if (!device.isFormatSupported(format))
                return nullptr;
        }
        return std::make_unique<MicrophoneInput>(device, format);
    };
    return inputs;
}

std::unique_ptr<AudioRecorder> makeAudioRecorder(SampleInputs inputs)
{
    return std::make_unique<WavRecorder>(std::move(inputs));
}

std::unique_ptr<AudioRecorder> AudioRecorderPlugin::create()
{
    return makeAudioRecorder(microphoneInputs());
}

} // namespace tarvik::plugins
