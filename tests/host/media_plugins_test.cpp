// The recorder's WAV files and levels, and the PDF viewer, over their Qt plug-ins; built with
// those plug-ins only (tests/host/tests.cmake).

#include <gtest/gtest.h>

#ifdef TARVIK_TEST_MEDIA_PLUGINS

#include "audio_player/audio_player_plugin.h"
#include "audio_recorder/audio_recorder_plugin.h"
#include "audio_recorder/wav_writer.h"
#include "core/async.h"
#include "pdf/pdf_plugin.h"
#include "platform/platform_error.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace tarvik;
using namespace tarvik::plugins;

namespace {

// The samples a test hands the recorder, as a sound card would.
class PushedSamples final : public QIODevice
{
public:
    // QIODevice refuses to read from a device that is not open, so it is opened at once and stays
    // open for the object's life.
    PushedSamples() { open(QIODevice::ReadOnly); }
    void push(const QByteArray &bytes)
    {
        // The bytes go in before the signal. A directly connected slot runs inside readyRead() and
        // reads at once, so with the order turned round it would find the buffer without them.
        m_data.append(bytes);
        Q_EMIT readyRead();
    }
    qint64 bytesAvailable() const override { return m_data.size() + QIODevice::bytesAvailable(); }

protected:
    // Hands out at most what is held and removes it, so each pushed byte is delivered once. An
    // empty buffer gives 0, meaning nothing for now, and not -1, which would be an error.
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = qMin<qint64>(max, m_data.size());
        memcpy(data, m_data.constData(), size_t(n));
        m_data.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

// Owns neither pointer: the samples and the flag belong to the test and must outlive the recorder
// that holds this input. suspend() only sets the flag and push() goes on delivering, so leaving
// out the paused samples is up to the recorder.
struct PushedInput final : public SampleInput
{
    PushedSamples *samples;
    bool *suspended;
    explicit PushedInput(PushedSamples *s, bool *flag) : samples(s), suspended(flag) { }
    QIODevice *start() override { return samples; }
    void suspend() override { *suspended = true; }
    void resume() override { *suspended = false; }
    void stop() override { }
    // Rate and channels match sineSamples(), which lets the test compare the recorded bytes with
    // the pushed ones directly.
    int sampleRate() const override { return 44100; }
    int channels() const override { return 1; }
    bool failed() const override { return false; }
};

// A 1 kHz sine at `amplitude` of full scale, 16-bit mono at 44.1 kHz.
QByteArray sineSamples(double amplitude, int count)
{
    // Two bytes per sample. The loop fills each of them, so the buffer needs no clearing first.
    QByteArray out(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        // One cycle takes 44.1 samples. With amplitude 0.5, sample 11 lies almost on the crest:
        // 0.5 * 32767 is 16383.5, the sine is just below 1, and 16383 is stored.
        const double v = amplitude * std::sin(2 * std::numbers::pi * 1000.0 * i / 44100.0);
        // Scaling by 32767 keeps an amplitude of 1 inside qint16, where 32768 would not fit.
        qToLittleEndian(qint16(std::lround(v * 32767)), out.data() + 2 * i);
    }
    return out;
}

// Header numbers are little-endian whatever the machine. `at` counts bytes from the start of the
// file, and four bytes must exist there, as nothing checks the range.
quint32 u32At(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16At(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// A QPdfWriter begins on its first page, so newPage() is called only between pages: three pages
// take two calls. Ending the painter finishes the document before the path is handed back for
// reading.
QString makePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(i + 1));
    }
    painter.end();
    return path;
}

} // namespace

TEST(WavWriter, WritesAPcmHeaderWhoseSizesMatchTheSamples)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audio_1.m4a"));
    WavWriter writer;
    ASSERT_TRUE(writer.open(path, 44100, 1));
    // A frame split between two arrivals stays whole.
    const QByteArray samples = sineSamples(0.5, 1001);
    // The 1001 samples are 2002 bytes. Cutting after byte 1001 leaves the low byte of sample 500
    // in the first write and its high byte in the second.
    ASSERT_TRUE(writer.write(samples.left(1001)));
    ASSERT_TRUE(writer.write(samples.mid(1001)));
    ASSERT_TRUE(writer.finish());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 44 + 2002);
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out the eight bytes of the tag and the size itself: 44 + 2002 - 8 = 36
    // + 2002.
    EXPECT_EQ(u32At(bytes, 4), 36u + 2002u);
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(u32At(bytes, 16), 16u);
    EXPECT_EQ(u16At(bytes, 20), 1); // PCM
    EXPECT_EQ(u16At(bytes, 22), 1); // mono
    EXPECT_EQ(u32At(bytes, 24), 44100u);
    // Bytes per second: 44100 samples, one channel, two bytes each. The next two fields are the
    // bytes per frame and the bits per sample.
    EXPECT_EQ(u32At(bytes, 28), 88200u);
    EXPECT_EQ(u16At(bytes, 32), 2);
    EXPECT_EQ(u16At(bytes, 34), 16);
    EXPECT_EQ(bytes.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(u32At(bytes, 40), 2002u);
    EXPECT_EQ(bytes.mid(44), samples);
}

TEST(WavRecorder, RecordsWhatArrivesLeavesOutThePauseAndMeasuresTheLevel)
{
    QTemporaryDir dir;
    PushedSamples samples;
    bool suspended = false;
    // Built from two callables: one answers yes or no, the other makes the input. Each input made
    // here reads the same `samples` and sets the same flag, so the test keeps control of both
    // after the recorder takes ownership.
    auto recorder
            = makeAudioRecorder({[] { return true; },
                                 [&](const RecordSettings &) -> std::unique_ptr<SampleInput> {
                                     return std::make_unique<PushedInput>(&samples, &suspended);
                                 }});
    QList<RecordState> states;
    QList<double> levels;
    // Both subscriptions must stay in scope, since destroying one ends its calls. They are
    // declared after the lists their callbacks fill and so go before them.
    const Subscription s = recorder->onStateChanged([&](RecordState st) { states << st; });
    const Subscription l = recorder->onAmplitude(10, [&](double db) { levels << db; });
    EXPECT_TRUE(runSync(recorder->isEncoderSupported(AudioEncoder::wav)));

    const QString path = dir.filePath(QStringLiteral("audio_2.m4a"));
    runSync(recorder->start(RecordSettings{}, path));
    // 4410 samples are a tenth of a second, or 100 whole cycles, so the crest is surely among
    // them.
    samples.push(sineSamples(0.5, 4410));
    // The next level report holds the sine's peak: half of full scale, about -6 dB.
    const auto loudest = [&] {
        // Takes the maximum of all reports, so a quieter one arriving later does not hide the
        // peak. The empty list is handled apart because max_element would return the end, which
        // must not be dereferenced.
        return levels.isEmpty() ? kSilenceDbfs : *std::max_element(levels.cbegin(), levels.cend());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return loudest() > -100; }, 5000));
    EXPECT_NEAR(loudest(), 20 * std::log10(0.5), 0.05);

    runSync(recorder->pause());
    EXPECT_TRUE(suspended);
    samples.push(sineSamples(0.9, 2000)); // arrives while paused: left out
    runSync(recorder->resume());
    EXPECT_FALSE(suspended);
    // Quieter than the first stretch, so the byte comparison below also shows that the two parts
    // are joined in order.
    samples.push(sineSamples(0.25, 441));
    const std::optional<QString> written = runSync(recorder->stop());
    EXPECT_EQ(states,
              (QList<RecordState>{RecordState::recording, RecordState::paused,
                                  RecordState::recording, RecordState::stopped}));
    ASSERT_EQ(written, std::optional<QString>(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    // 4851 samples make 9702 bytes. The 2000 samples pushed during the pause would have added 4000
    // more.
    EXPECT_EQ(u32At(bytes, 40), quint32((4410 + 441) * 2));
    EXPECT_EQ(bytes.mid(44), sineSamples(0.5, 4410) + sineSamples(0.25, 441));

    // Nothing recorded: no file, and nothing to hand on.
    const QString empty = dir.filePath(QStringLiteral("audio_3.m4a"));
    // The same recorder is used again after stop(), this time with no push between start and stop.
    runSync(recorder->start(RecordSettings{}, empty));
    EXPECT_EQ(runSync(recorder->stop()), std::nullopt);
    EXPECT_FALSE(QFile::exists(empty));
}

TEST(WavRecorder, WithoutAnInputItRefusesToStart)
{
    auto recorder = makeAudioRecorder({[] { return false; },
                                       [](const RecordSettings &) {
                                           // Becomes an empty pointer to the input, which start()
                                           // must turn into a PlatformError.
                                           return nullptr;
                                       }});
    EXPECT_FALSE(runSync(recorder->hasPermission()));
    EXPECT_THROW(runSync(recorder->start(RecordSettings{}, QStringLiteral("/tmp/x.m4a"))),
                 PlatformError);
    // Stopping after a refused start is allowed and gives no path.
    EXPECT_EQ(runSync(recorder->stop()), std::nullopt);
}

TEST(AudioPlayerPlugin, ReadsAWavRecordingNamedAsTheServerExpects)
{
    // Recordings are WAV in a file whose name ends in ".m4a": the player goes by the content.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audio_1700000000000.m4a"));
    WavWriter writer;
    ASSERT_TRUE(writer.open(path, 44100, 1));
    // 66150 samples at 44100 a second last 1.5 seconds, hence the 1500 ms expected below.
    ASSERT_TRUE(writer.write(sineSamples(0.5, 44100 * 3 / 2)));
    ASSERT_TRUE(writer.finish());
    AudioPlayerPlugin players;
    std::unique_ptr<AudioPlayer> player = players.create();
    std::optional<qint64> duration;
    const Subscription d = player->onDurationChanged([&](qint64 ms) {
        // A length of zero is passed over, so the wait ends only on a real one.
        if (ms > 0)
            duration = ms;
    });
    player->setSource(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return duration.has_value(); }, 30000));
    EXPECT_NEAR(double(*duration), 1500.0, 50.0);
}

TEST(PdfPlugin, NavigatesTheDocumentsPagesAndKeepsTheZoomWithinBounds)
{
    QTemporaryDir dir;
    const QString path = makePdf(dir.filePath(QStringLiteral("three.pdf")), 3);
    PdfPlugin pdf;
    EXPECT_EQ(pdf.pageSizes(path).size(), 3);
    QWidget parent;
    parent.resize(400, 600);
    PdfViewer *viewer = pdf.createViewer(&parent);
    viewer->widget()->resize(400, 600);
    parent.show();
    QList<int> pages;
    const Subscription s = viewer->onPageChanged([&](int p) { pages << p; });
    ASSERT_TRUE(viewer->open(path));
    EXPECT_TRUE(viewer->errorText().isEmpty());
    EXPECT_EQ(viewer->pageCount(), 3);
    viewer->goToPage(2);
    EXPECT_EQ(viewer->currentPage(), 2);
    EXPECT_EQ(pages.last(), 2);
    // The document has no such page: the request is ignored and not moved to the last page.
    viewer->goToPage(7);
    EXPECT_EQ(viewer->currentPage(), 2);

    viewer->setZoom(100);
    EXPECT_DOUBLE_EQ(viewer->zoom(), PdfViewer::kMaxZoom);
    viewer->setZoom(0);
    EXPECT_DOUBLE_EQ(viewer->zoom(), PdfViewer::kMinZoom);
    viewer->setZoom(1);
    // Ctrl and the wheel zoom by steps, within the same bounds.
    for (int i = 0; i < 20; ++i) {
        // An angle delta of 120 is one notch of a common wheel. Twenty notches from zoom 1 must be
        // enough to reach the upper bound and stop there.
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        // A scroll area receives wheel events through its viewport, so the event goes there. The
        // static cast holds only while the viewer's widget is a QAbstractScrollArea.
        QApplication::sendEvent(static_cast<QAbstractScrollArea *>(viewer->widget())->viewport(),
                                &wheel);
    }
    EXPECT_DOUBLE_EQ(viewer->zoom(), PdfViewer::kMaxZoom);

    QFile junk(dir.filePath(QStringLiteral("junk.pdf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a pdf at all");
    junk.close();
    // The viewer, which had a good document open, reports the failure by its return value and
    // error text, while pageSizes() throws for the same file.
    EXPECT_FALSE(viewer->open(junk.fileName()));
    EXPECT_FALSE(viewer->errorText().isEmpty());
    EXPECT_THROW(pdf.pageSizes(junk.fileName()), PlatformError);
}

#else

// Leaves a skipped case in the results when the plug-ins are not built, so their absence shows.
TEST(MediaPlugins, NeedTheRecorderAndPdfPlugins)
{
    GTEST_SKIP() << "built without Qt Multimedia or Qt PDF";
}

#endif
