// The recorder and the player on a real sound server: a PulseAudio daemon of the test's own,
// in a private folder, whose default input is a pipe the test writes a known sine into and
// whose default output goes nowhere. The daemon is started and stopped by this program, by its
// own process id; no other sound server is touched. Without pulseaudio on the machine the
// cases are skipped.

#include "audio_player/audio_player_plugin.h"
#include "audio_recorder/audio_recorder_plugin.h"
#include "platform/platform_error.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <numbers>
#include <optional>
#include <unistd.h>

using namespace tarvik;
using namespace tarvik::plugins;

namespace {

// Must agree with the rate in the daemon's configuration below, since the pipe carries bare
// samples with no header to tell it.
constexpr int kRate = 44100;
constexpr double kAmplitude = 0.5;

// Runs the daemon and owns its folder. The destructor stops the process before the members go, so
// the folder is removed only after the daemon has ended.
struct SoundServer
{
    QTemporaryDir dir;
    QProcess daemon;
    QString failure;

    // Returns true only once the daemon's socket and pipe exist and this process's environment
    // points to them.
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) {
            failure = QStringLiteral("pulseaudio is not installed");
            return false;
        }
        const QString root = dir.path();
        QFile config(root + QStringLiteral("/tarvik.pa"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // Both %1 marks become the private folder. The format, rate and channel count given for
        // the pipe must match what SineFeeder writes, or the recording would hold another tone.
        config.write(
                QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 "
                               "socket=%1/native\n"
                               "load-module module-null-sink sink_name=tarvik_out\n"
                               "load-module module-pipe-source source_name=tarvik_mic file=%1/mic "
                               "format=s16le rate=44100 channels=1\n"
                               "set-default-source tarvik_mic\n"
                               "set-default-sink tarvik_out\n")
                        .arg(root)
                        .toUtf8());
        // Closed before the daemon starts, so the whole script is on disk when it is read.
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each of these points into the private folder, which keeps the daemon away from the
        // user's own settings and state.
        for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH",
                                 "PULSE_STATE_PATH", "PULSE_CONFIG_PATH"})
            env.insert(QString::fromLatin1(name), root);
        daemon.setProcessEnvironment(env);
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        // With -n the default script is not loaded, only the one given by -F. Without daemonizing,
        // the process stays this program's child and can be stopped through QProcess. The idle
        // time of -1 keeps it running while no client is connected.
        daemon.start(program,
                     {QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(),
                      QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--disable-shm=true"), QStringLiteral("--use-pid-file=false"),
                      QStringLiteral("--log-target=stderr")});
        if (!daemon.waitForStarted(10000)) {
            failure = QStringLiteral("pulseaudio did not start");
            return false;
        }
        const QString socket = root + QStringLiteral("/native");
        const QString pipe = root + QStringLiteral("/mic");
        // A started process is not yet a ready one, so the wait is for the two files that clients
        // need.
        if (!QTest::qWaitFor([&] { return QFile::exists(socket) && QFile::exists(pipe); }, 30000)) {
            // The daemon logs to stderr, which the merged channels make readable here.
            failure = QStringLiteral("pulseaudio made no socket: ")
                    + QString::fromLocal8Bit(daemon.readAll());
            return false;
        }
        // This program's own sound clients find the daemon here, and only here.
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", root.toLocal8Bit());
        qputenv("PULSE_CONFIG_PATH", root.toLocal8Bit());
        qputenv("PULSE_STATE_PATH", root.toLocal8Bit());
        qputenv("PULSE_COOKIE", (root + QStringLiteral("/cookie")).toLocal8Bit());
        return true;
    }

    // Asks politely first and kills only after five seconds. The wait after kill() lets the
    // process end before its QProcess is destroyed.
    ~SoundServer()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(5000)) {
                daemon.kill();
                daemon.waitForFinished(5000);
            }
        }
    }
};

// Writes the sine into the pipe at about its real rate, as a microphone would deliver it.
class SineFeeder
{
public:
    explicit SineFeeder(const QString &pipe)
    {
        // Opening a pipe for writing without blocking fails when nobody has it open for reading,
        // so open() also tells whether the daemon is listening. Later writes to a full pipe return
        // at once and do not hold up the event loop.
        m_fd = ::open(pipe.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        // feed() runs only while events are processed, which in these tests means during the
        // waits.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { feed(); });
        m_timer.start(10);
    }
    ~SineFeeder()
    {
        m_timer.stop();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open() const { return m_fd >= 0; }

private:
    void feed()
    {
        // Kept a little ahead; a full pipe takes the rest next time.
        QByteArray chunk(2 * 882, Qt::Uninitialized);
        // 882 samples are 20 ms of sound, made on each 10 ms tick, so the feeder runs ahead of the
        // daemon. m_sample goes on counting from chunk to chunk, which keeps the sine free of
        // jumps at the seams.
        for (int i = 0; i < 882; ++i, ++m_sample) {
            const double v = kAmplitude
                    * std::sin(2 * std::numbers::pi * 1000.0 * double(m_sample) / kRate);
            qToLittleEndian(qint16(std::lround(v * 32767)), chunk.data() + 2 * i);
        }
        m_pending.append(chunk);
        // The pipe may take only part of the bytes, or none and return -1. Only what was taken is
        // removed, so the rest goes first next time.
        const ssize_t written = ::write(m_fd, m_pending.constData(), size_t(m_pending.size()));
        if (written > 0)
            m_pending.remove(0, written);
        // The shift binds tighter than the comparison: the limit is 1048576 bytes, nearly 12
        // seconds of sound.
        if (m_pending.size() > 1 << 20)
            m_pending.clear();
    }

    int m_fd = -1;
    qint64 m_sample = 0;
    QByteArray m_pending;
    QTimer m_timer;
};

// Runs a task to its end from plain test code by processing events until it has a result or has
// thrown. Both an exception and a timeout give an empty optional.
template<class T>
std::optional<T> awaitTask(QCoro::Task<T> task, int timeoutMs = 30000)
{
    std::optional<T> result;
    bool failed = false;
    // The lambda is kept in a variable because its coroutine reaches the captures through it even
    // after suspending. A temporary would be gone by then.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            result = co_await std::move(task);
        } catch (const std::exception &) {
            // Noting the failure ends the wait at once instead of letting the timeout run out.
            failed = true;
        }
    };
    auto runner = run();
    (void)QTest::qWaitFor([&] { return result.has_value() || failed; }, timeoutMs);
    return result;
}

// The counterpart for tasks without a value: `done` is set only after the await returns normally,
// so false covers both an exception and a timeout.
bool awaitVoid(QCoro::Task<void> task, int timeoutMs = 30000)
{
    bool done = false;
    bool failed = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
            done = true;
        } catch (const std::exception &) {
            failed = true;
        }
    };
    auto runner = run();
    (void)QTest::qWaitFor([&] { return done || failed; }, timeoutMs);
    return done;
}

// Stays null when the daemon could not be started, which makes the case skip itself. Otherwise it
// points to a local of main that outlives the test run.
SoundServer *g_server = nullptr;

} // namespace

TEST(RealAudio, ARecordingOfThePipeHoldsTheSineAndPlaysBackToTheEnd)
{
    if (!g_server)
        GTEST_SKIP() << "no sound server for the test";
    // The sine is set up before the recorder starts, and the feeder stays in scope to the end of
    // the case.
    SineFeeder feeder(g_server->dir.filePath(QStringLiteral("mic")));
    ASSERT_TRUE(feeder.open());

    AudioRecorderPlugin recorders;
    std::unique_ptr<AudioRecorder> recorder = recorders.create();
    QList<double> levels;
    const Subscription l = recorder->onAmplitude(100, [&](double db) { levels << db; });
    ASSERT_EQ(awaitTask(recorder->hasPermission()), std::optional<bool>(true));
    // The name the server expects; the content is WAV.
    const QString path = g_server->dir.filePath(QStringLiteral("audio_1700000000000.m4a"));
    ASSERT_TRUE(awaitVoid(recorder->start(RecordSettings{}, path)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return levels.size() >= 8; }, 30000));
    // The outer optional tells whether stop() finished, the inner one whether it gave a file.
    const std::optional<std::optional<QString>> stopped = awaitTask(recorder->stop());
    ASSERT_TRUE(stopped.has_value());
    ASSERT_EQ(*stopped, std::optional<QString>(path));

    // The loudest report is the sine's peak: half of full scale, about -6 dB.
    const double loudest = *std::max_element(levels.cbegin(), levels.cend());
    EXPECT_NEAR(loudest, 20 * std::log10(kAmplitude), 1.0);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Asks for more than 4410 bytes of sound, which is 50 ms.
    ASSERT_GT(bytes.size(), 44 + kRate / 10);
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("WAVE"));
    const quint32 dataBytes = qFromLittleEndian<quint32>(bytes.constData() + 40);
    EXPECT_EQ(dataBytes, quint32(bytes.size() - 44));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 24), quint32(kRate));
    // Two bytes per sample: 88200 bytes give 1000 ms. The cast comes first because the product
    // would pass 32 bits after about 48 seconds of sound.
    const qint64 recordedMs = qint64(dataBytes) * 1000 / (2 * kRate);

    AudioPlayerPlugin players;
    std::unique_ptr<AudioPlayer> player = players.create();
    std::optional<qint64> duration;
    bool completed = false;
    const Subscription d = player->onDurationChanged([&](qint64 ms) {
        if (ms > 0)
            duration = ms;
    });
    const Subscription c = player->onCompleted([&] { completed = true; });
    player->setSource(path);
    player->setVolume(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return duration.has_value(); }, 30000))
            << "the player found no length in the recording";
    EXPECT_NEAR(double(*duration), double(recordedMs), 100.0);
    // Plays only the last 300 ms to reach the end soon. A recording shorter than that starts at 0
    // instead of at a negative position.
    player->seek(qMax<qint64>(0, *duration - 300));
    player->play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return completed; }, 30000));
}

int main(int argc, char **argv)
{
    // Set before any sound client starts: Qt's audio reads the server's address once.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // Declared before the application object and so destroyed after it, which keeps the daemon
    // running until the application is gone.
    SoundServer server;
    const bool started = server.start();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (started)
        g_server = &server;
    else
        std::fprintf(stderr, "real audio skipped: %s\n", qPrintable(server.failure));
    return RUN_ALL_TESTS();
}
