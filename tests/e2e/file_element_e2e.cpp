// The file element of a demo process used as a technician uses it: a photo taken with the camera
// and drawn on before it goes (the server receives its tracks and the merged picture), the photo
// the process came with drawn on again, a library document and an equipment's document linked, a
// voice note recorded (the server receives a WAV of the recorded length) and played, a step PDF
// opened, and a file removed offline whose removal the replay sends once. The camera, the
// microphone and the player are stand-ins registered before the host's plug-ins; everything else
// is the program's own.

#include "e2e_driver.h"
#include "pages/equipment_pages.h"
#include "pages/media_pages.h"

#include "platform/audio_recorder.h"
#include "platform/fakes/fake_media.h"
#include "platform/platform_registry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace tarvik::e2e;
using tarvik::AudioRecorder;
using tarvik::AudioRecorderFactory;
using tarvik::RecordSettings;
using tarvik::RecordState;

namespace {

// Drives the host program through its widgets and checks each result in two places: the lines the
// demo server logs and the names the file element lists. The test builds a Devices, registers its
// devices with the platform registry and hands scenario to runScenario, which signs in, opens the
// process and runs the steps in a fixed order. Steps share the element's list, the server's log
// and g_devices, so a later one relies on what earlier ones left. Widgets are looked up again by
// key or name, and results are polled with a time limit because the program works asynchronously.
const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");
const QString kNumber = QStringLiteral("DP-2026-0001");
// The log prefixes below spell this id out again as "element 47101", so the two have to change
// together or the upload waits time out.
const QString kFiles = QStringLiteral("47101");
const QString kPlans = QStringLiteral("47102");
// One second of 16-bit mono sound at 8 kHz, and its header.
constexpr int kRate = 8000;
// 44 + 8000 * 2 = 16044 bytes. The recorder checks its write against this, and the upload's log
// line must report the same number.
constexpr int kWavBytes = 44 + kRate * 2;

// Builds the same bytes at each call, so the recorder can write them and the playback check can
// compare against a fresh copy.
QByteArray oneSecondOfWav()
{
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while WAV numbers are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 16044 - 8 = 16036.
    out << quint32(kWavBytes - 8);
    out.writeRawData("WAVEfmt ", 8);
    // The casts fix each field's width; a plain int would write 4 bytes where WAV wants 2 and
    // shift the header. The values are a 16-byte format block, PCM, one channel, 8000 samples and
    // 16000 bytes a second, 2 bytes a sample, 16 bits.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(kRate * 2);
    // A period is 40 samples, 20 high and 20 low, so 8000 samples hold 200 periods: a 200 Hz tone.
    for (int i = 0; i < kRate; ++i)
        out << qint16((i % 40) < 20 ? 8000 : -8000);
    return wav;
}

// A microphone that records one second of a square wave into the file it is given.
class WavRecorder final : public AudioRecorder
{
public:
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<bool> isEncoderSupported(tarvik::AudioEncoder) override { co_return true; }
    // Only remembers the path; the settings are ignored and nothing is written until stop().
    QCoro::Task<void> start(RecordSettings, QString file) override
    {
        m_path = file;
        setState(RecordState::recording);
        co_return;
    }
    // Returns the path only when a recording was running or paused and the whole file was written,
    // otherwise nullopt. The state is already stopped when a failed write is reported.
    QCoro::Task<std::optional<QString>> stop() override
    {
        // Read before setState changes it, or a stop would look like one without a recording.
        const bool wasRunning = m_state != RecordState::stopped;
        setState(RecordState::stopped);
        if (!wasRunning)
            co_return std::nullopt;
        QFile out(m_path);
        if (!out.open(QIODevice::WriteOnly) || out.write(oneSecondOfWav()) != kWavBytes)
            co_return std::nullopt;
        // Closed before the path is handed back, so that whoever opens the file finds all its
        // bytes on disk.
        out.close();
        std::optional<QString> written = m_path;
        co_return written;
    }
    QCoro::Task<void> pause() override
    {
        setState(RecordState::paused);
        co_return;
    }
    QCoro::Task<void> resume() override
    {
        setState(RecordState::recording);
        co_return;
    }
    tarvik::Subscription onStateChanged(std::function<void(RecordState)> listener) override
    {
        return m_states.add(std::move(listener));
    }
    tarvik::Subscription onAmplitude(int, std::function<void(double)> listener) override
    {
        return m_levels.add(std::move(listener));
    }

private:
    // Listeners hear changes only: a second stop() in a row notifies nobody.
    void setState(RecordState next)
    {
        if (next == m_state)
            return;
        m_state = next;
        m_states.notify(m_state);
    }
    QString m_path;
    RecordState m_state = RecordState::stopped;
    tarvik::Listeners<RecordState> m_states;
    tarvik::Listeners<double> m_levels;
};

// Each call gives the caller a recorder of its own, with its own path and state.
class WavRecorders final : public AudioRecorderFactory
{
public:
    std::unique_ptr<AudioRecorder> create() override { return std::make_unique<WavRecorder>(); }
};

// Owns what the registry and the steps use by address, so it must outlive the run. The folder
// holds the camera's picture and is deleted with this object.
struct Devices
{
    QTemporaryDir folder;
    tarvik::fakes::FakeCameraService camera;
    WavRecorders recorders;
    tarvik::fakes::FakeAudioPlayerFactory players;
};
// The steps are plain functions without parameters, so they reach the players through this
// pointer. It is set only while the test runs the scenario.
Devices *g_devices = nullptr;

// The first line of the demo server's log that starts with `prefix`.
QByteArray demoLogLine(const QByteArray &prefix)
{
    for (const QByteArray &line : tarvik::e2e::demoServerLines()) {
        if (line.startsWith(prefix))
            return line;
    }
    // An empty line makes the caller's checks fail without a crash: it contains no text, and its
    // last word converts to 0.
    return {};
}

QWidget *element(const QString &key)
{
    return shownWith("elementKey", key);
}

// Finds visible descendants at any depth. A null parent gives an empty list, so an element that is
// missing shows up in the callers' isEmpty() checks instead of crashing them.
QList<QWidget *> shownIn(QWidget *in, const char *name)
{
    QList<QWidget *> out;
    if (!in)
        return out;
    for (QWidget *w : in->findChildren<QWidget *>(QString::fromLatin1(name))) {
        if (w->isVisible())
            out.append(w);
    }
    return out;
}

// The names the element lists, newest first.
QStringList listedNames()
{
    QStringList out;
    for (QWidget *name : shownIn(element(kFiles), FilePage::fileName.name))
        out.append(name->accessibleName());
    return out;
}

// Searches afresh at each call, so it can be polled for a row that appears or goes. Null means the
// element or the name is not shown.
QWidget *rowNamed(const QString &name)
{
    for (QWidget *row : shownIn(element(kFiles), FilePage::row.name)) {
        for (QWidget *label : shownIn(row, FilePage::fileName.name)) {
            if (label->accessibleName() == name)
                return row;
        }
    }
    return nullptr;
}

// A failed ASSERT returns from this function only; a caller that must not go on has to ask
// HasFatalFailure() afterwards.
void drawAStroke()
{
    ASSERT_TRUE(DrawingPage::surface.waitShown()) << "the drawing board never opened";
    QWidget *surface = DrawingPage::surface.get();
    // The stroke's points are fractions of the surface's size, so the layout has to have given it
    // a real width first.
    ASSERT_TRUE(QTest::qWaitFor([surface] { return surface->width() > 100; }, 10000));
    // The photo is read in the background; a stroke drawn before would have no page.
    QTest::qWait(1500);
    const QPoint from(surface->width() / 3, surface->height() / 3);
    const QPoint to(2 * surface->width() / 3, 2 * surface->height() / 3);
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    // Moves in eighths so that the board sees a path. On a 960 by 600 surface the stroke runs from
    // (320, 200) to (640, 400): the first move reaches (360, 225) and the eighth the end point.
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(surface, from + (to - from) * i / 8);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
}

void takeAndDrawAPhoto()
{
    QWidget *files = element(kFiles);
    ASSERT_NE(files, nullptr);
    const QList<QWidget *> camera = shownIn(files, CameraPage::plain.name);
    ASSERT_FALSE(camera.isEmpty()) << "the element has no camera button";
    clickWidget(camera.first());
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                // The shutter may not exist yet while the page opens, hence the null test inside
                // the poll.
                auto *shutter = CameraPage::shutter.get<QAbstractButton>();
                return shutter && shutter->isEnabled();
            },
            20000))
            << "the camera page never got ready";
    screenshot(QStringLiteral("file-camera"));
    clickWidget(CameraPage::shutter.get());
    drawAStroke();
    screenshot(QStringLiteral("file-drawing"));
    // The closing space ends the type number, so a type such as 12 would not match.
    const QByteArray uploaded = "file uploaded: process 47201 element 47101 type 1 ";
    clickWidget(DrawingPage::validate.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(uploaded) == 1; }, 30000))
            << "the drawn photo never reached the server";
    // The source picture went first, then the merged PNG with the stroke's tracks.
    EXPECT_EQ(demoLogLines("file source stored: "), 1);
    const QByteArray line = demoLogLine(uploaded);
    // The merged picture is checked by its .png name and the number of tracks by the line's last
    // word.
    EXPECT_TRUE(line.contains(".png part file bytes ")) << line.toStdString();
    // The photo's own track and the stroke's, at least.
    EXPECT_GE(line.split(' ').last().toInt(), 2) << line.toStdString();
    // The photo that was there plus the new one; this holds only while this step runs before those
    // that link documents.
    ASSERT_TRUE(QTest::qWaitFor([] { return listedNames().size() == 2; }, 20000))
            << "the photo is not listed";
    EXPECT_TRUE(listedNames().first().endsWith(u".png")) << listedNames().first().toStdString();
}

// The photo the process came with, drawn on again: the drawing replaces it on the server.
void drawOnTheShippedPhoto()
{
    QWidget *row = rowNamed(QStringLiteral("compteur-avant.png"));
    ASSERT_NE(row, nullptr);
    // Looked up inside this row, because the photo just taken is listed too.
    const QList<QWidget *> edit = shownIn(row, "fileEdit");
    ASSERT_FALSE(edit.isEmpty()) << "the photo has no edit button";
    clickWidget(edit.first());
    drawAStroke();
    if (::testing::Test::HasFatalFailure())
        return;
    clickWidget(DrawingPage::validate.get());
    ASSERT_TRUE(QTest::qWaitFor([] { return demoLogLines("file drawing updated: 47401 ") == 1; },
                                30000))
            << "the drawing never reached the server; server: " << demoLogTail().toStdString();
    // The next step clicks in the element again, so the board has to be gone first.
    ASSERT_TRUE(QTest::qWaitFor([] { return DrawingPage::surface.get() == nullptr; }, 20000))
            << "the drawing board stayed open after its save";
    screenshot(QStringLiteral("file-shipped-photo-drawn"));
}

void linkALibraryDocument()
{
    const QList<QWidget *> pdf = shownIn(element(kFiles), DocumentPickerPage::open.name);
    ASSERT_FALSE(pdf.isEmpty()) << "the element has no document button";
    ASSERT_TRUE(QTest::qWaitFor([&] { return pdf.first()->isEnabled(); }, 20000));
    clickWidget(pdf.first());
    ASSERT_TRUE(DocumentPickerPage::row.waitShown(20000)) << "the library sheet did not open";
    screenshot(QStringLiteral("file-library"));
    // The row is not chosen by name, yet the checks below expect document 47511, so they depend on
    // the order of the demo library.
    clickWidget(DocumentPickerPage::row.get());
    ASSERT_TRUE(
            QTest::qWaitFor([] { return demoLogLines("file linked: document 47511") == 1; }, 30000))
            << "the document was never linked";
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return listedNames().contains(QStringLiteral("consignes-securite.pdf")); },
            20000));
}

// The label of the visible tree row of an equipment id.
QWidget *treeLabelOf(const QString &key)
{
    // Only visible rows count, so a node under a closed parent gives null until that parent is
    // opened.
    for (QWidget *row : shownIn(hostWindow(), TreePage::row.name)) {
        if (row->property("nodeKey").toString() == key)
            return row->findChild<QWidget *>(TreePage::label.objectName());
    }
    return nullptr;
}

void openTreeNode(const QString &key)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return treeLabelOf(key) != nullptr; }, 20000))
            << "no node " << key.toStdString();
    // Searched under the label's parent to get this node's arrow and not that of another row.
    const QList<QWidget *> arrow
            = shownIn(treeLabelOf(key)->parentWidget(), TreePage::expander.name);
    ASSERT_FALSE(arrow.isEmpty()) << key.toStdString() << " has no arrow";
    clickWidget(arrow.first());
}

void linkAnEquipmentDocument()
{
    const QList<QWidget *> open = shownIn(element(kFiles), EquipmentPage::documentOpen.name);
    ASSERT_FALSE(open.isEmpty()) << "the element has no equipment-document button";
    clickWidget(open.first());
    ASSERT_TRUE(EquipmentPage::treePicker.waitShown(20000)) << "the equipment sheet did not open";
    // The press (5) sits in the factory's (1) machining workshop (2); its label picks it.
    openTreeNode(QStringLiteral("1"));
    if (::testing::Test::HasFatalFailure())
        return;
    openTreeNode(QStringLiteral("2"));
    if (::testing::Test::HasFatalFailure())
        return;
    const QString press = QStringLiteral("5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return treeLabelOf(press) != nullptr; }, 20000));
    screenshot(QStringLiteral("file-equipment-tree"));
    clickWidget(treeLabelOf(press));
    const QString notice = QStringLiteral("Notice constructeur — Presse hydraulique PH-250");
    const auto noticeRow = [&notice]() -> QWidget * {
        for (QWidget *r : shownIn(hostWindow(), EquipmentPage::documentRow.name)) {
            if (r->accessibleName() == notice)
                return r;
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeRow() != nullptr; }, 20000))
            << "the press's documents were not listed";
    screenshot(QStringLiteral("file-equipment-documents"));
    QWidget *row = noticeRow();
    clickWidget(row);
    ASSERT_TRUE(
            QTest::qWaitFor([] { return demoLogLines("file linked: document 5001") == 1; }, 30000))
            << "the equipment document was never linked";
    // The sheet shows the document's title, while the element lists its file name.
    ASSERT_TRUE(QTest::qWaitFor([] { return listedNames().contains(QStringLiteral("doc-1.pdf")); },
                                20000));
    EXPECT_EQ(EquipmentPage::treePicker.get(), nullptr) << "the sheet stayed open";
}

void recordAndPlayAVoiceNote()
{
    const QList<QWidget *> audio = shownIn(element(kFiles), RecorderPage::open.name);
    ASSERT_FALSE(audio.isEmpty()) << "the element has no microphone button";
    clickWidget(audio.first());
    ASSERT_TRUE(RecorderPage::record.waitShown(20000)) << "the recorder did not open";
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return RecorderPage::record.get<QAbstractButton>()->isEnabled(); }, 10000));
    clickWidget(RecorderPage::record.get());
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                auto *stop = RecorderPage::stop.get<QAbstractButton>();
                return stop && stop->isEnabled();
            },
            10000));
    // The pause does not set the recording's length: the recorder writes the same second of sound
    // however long it ran.
    QTest::qWait(300);
    screenshot(QStringLiteral("file-recording"));
    clickWidget(RecorderPage::stop.get());
    // The line ends in "bytes 16044". The name says mp3, but the content sent is the WAV, byte for
    // byte as long as recorded.
    const QByteArray expected = "file uploaded: process 47201 element 47101 type 5 name "
                                "audio_mobile.mp3 part blob bytes "
            + QByteArray::number(kWavBytes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(expected) == 1; }, 30000))
            << "the server never received the recording of " << kWavBytes << " bytes";
    ASSERT_TRUE(
            QTest::qWaitFor([] { return rowNamed(QStringLiteral("audio_mobile.mp3")); }, 20000));
    // Played from its downloaded copy, which holds what was recorded.
    const qsizetype before = g_devices->players.made.size();
    // first() has an element here: rowNamed returns a row only when a visible name label in it
    // matched.
    clickWidget(
            shownIn(rowNamed(QStringLiteral("audio_mobile.mp3")), FilePage::fileName.name).first());
    ASSERT_TRUE(PlayerPage::play.waitShown(20000)) << "the player did not open";
    ASSERT_GT(g_devices->players.made.size(), before);
    tarvik::fakes::FakeAudioPlayer *player = g_devices->players.made.last();
    clickWidget(PlayerPage::play.get());
    ASSERT_TRUE(QTest::qWaitFor([player] { return player->playing; }, 10000));
    QFile played(player->source);
    ASSERT_TRUE(played.open(QIODevice::ReadOnly)) << player->source.toStdString();
    EXPECT_EQ(played.readAll(), oneSecondOfWav());
    screenshot(QStringLiteral("file-player"));
    QWidget *popup = FilePage::player.get();
    ASSERT_NE(popup, nullptr);
    popup->close();
}

void openAStepPdf()
{
    QWidget *plans = element(kPlans);
    ASSERT_NE(plans, nullptr) << "the step PDFs are not shown";
    const QList<QWidget *> rows = shownIn(plans, FilePage::stepPdfRow.name);
    // The count is exact, so a step PDF added to the demo process has to be counted here as well.
    ASSERT_EQ(rows.size(), 2);
    clickWidget(rows.first());
    ASSERT_TRUE(FilePage::pdf.waitShown(30000)) << "the PDF was not shown";
    EXPECT_EQ(FilePage::error.get(), nullptr);
    screenshot(QStringLiteral("file-step-pdf"));
    clickWidget(FilePage::close.get());
    ASSERT_TRUE(QTest::qWaitFor([] { return FilePage::pdf.get() == nullptr; }, 10000));
}

// Runs last because it removes the photo that an earlier step draws on.
void removeAFileOffline()
{
    const QString name = QStringLiteral("compteur-avant.png");
    ASSERT_NE(rowNamed(name), nullptr);
    goOffline();
    if (::testing::Test::HasFatalFailure())
        return;
    const QList<QWidget *> bin = shownIn(rowNamed(name), FilePage::remove.name);
    ASSERT_FALSE(bin.isEmpty());
    clickWidget(bin.first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(name) == nullptr; }, 20000))
            << "the file stayed listed";
    screenshot(QStringLiteral("file-removed-offline"));
    // The row is gone while the server has heard nothing, which shows that the removal is still
    // waiting on the device.
    EXPECT_EQ(demoLogLines("file removed: "), 0);
    goOnline();
    if (::testing::Test::HasFatalFailure())
        return;
    // At least one, not exactly one: if two removals arrived between polls, the wait would still
    // end and the exact counts below would report the duplicate.
    ASSERT_TRUE(QTest::qWaitFor([] { return demoLogLines("file removed: 47301") >= 1; }, 60000))
            << "the removal was never replayed; routes: " << routesSoFar();
    // The replay screen, when the replay showed one, has gone; nothing is sent twice. (Waiting
    // for a screen to come and go made every run wait its full time out: a removal alone is
    // replayed without one.)
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() != u"/processSyncing"; }, 30000))
            << "the replay screen stayed; routes: " << routesSoFar();
    // Leaves time for a second sending to arrive before the counting.
    QTest::qWait(2000);
    EXPECT_EQ(demoLogLines("file removed: 47301"), 1);
    // Without an id the prefix counts removals of other files too.
    EXPECT_EQ(demoLogLines("file removed: "), 1);
}

void scenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    openBoardProcess("page-47001", kNumber);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([] { return element(kFiles) != nullptr; }, kScreenTimeoutMs))
            << "the file element never showed";
    // Its own file only: the work order belongs to another element.
    ASSERT_TRUE(QTest::qWaitFor([] { return listedNames().size() == 1; }, 20000));
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("compteur-avant.png")});
    screenshot(QStringLiteral("file-element"));
    // The order matters: the first step expects exactly two files afterwards, and the last one
    // removes the shipped photo. The first fatal failure ends the run, so no step starts from a
    // state that was never reached.
    for (const auto step :
         {&takeAndDrawAPhoto, &drawOnTheShippedPhoto, &linkALibraryDocument,
          &linkAnEquipmentDocument, &recordAndPlayAVoiceNote, &openAStepPdf, &removeAFileOffline}) {
        step();
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace

TEST(FileElementFlow, PhotoDocumentRecordingPdfAndAnOfflineRemovalReachTheServer)
{
    Devices devices;
    ASSERT_TRUE(devices.folder.isValid());
    const QString picture = devices.folder.filePath(QStringLiteral("shot.png"));
    QImage shot(640, 480, QImage::Format_RGB32);
    shot.fill(QColor(120, 160, 200));
    // The fake camera is given a path, so the picture has to be on disk before the run.
    ASSERT_TRUE(shot.save(picture));
    devices.camera.picturePath = picture;
    g_devices = &devices;
    // The registry receives addresses into devices, which stays alive until runScenario has
    // returned. EXPECT rather than ASSERT lets the reset below run after a failure too.
    EXPECT_EQ(runScenario(scenario,
                          [&devices](tarvik::PlatformRegistry &r) {
                              r.add<tarvik::CameraService>("camera", &devices.camera);
                              r.add<tarvik::AudioRecorderFactory>("recorder", &devices.recorders);
                              r.add<tarvik::AudioPlayerFactory>("player", &devices.players);
                          }),
              0);
    // devices is destroyed at the end of this function, so the pointer must not keep its address.
    g_devices = nullptr;
}
