/*
 * Checks audio recording and playback from the recorder's controller up to the dialog behind the
 * audio button. Fake recorders and players stand in for the devices and keep the paths, sources
 * and calls they were given, while a fixed clock and hand-driven timers replace real time.
 * Controller tests run each coroutine to its end with runSync; window tests click buttons and must
 * then let the event loop turn with settleAudio before they read a result. A finished recording
 * travels from the recorder through the controller's stop callback to the window's owner.
 */
#include "components/shared/audio/audio_player_window.h"
#include "components/shared/audio/recorder_window.h"
#include "components/shared/audio/recorder_window_controller.h"
#include "components/shared/media/media_buttons.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/timers.h"
#include "platform/fakes/fake_media.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// Holds the fakes one recording test needs. The timers keep a pointer to the clock, so the clock
// must stay declared before them. The temporary folder is removed together with the rig.
struct RecorderRig
{
    fakes::FakeAudioRecorderFactory recorders;
    FixedClock clock{qint64(1700000000000)};
    ManualTimers timers{&clock};
    QTemporaryDir home;
    // Only a path: nothing here creates the folder, which lets a test see the controller make it.
    QString folder() const { return home.filePath(QStringLiteral("recordings")); }
    // The result carries plain pointers into the rig, so the rig must be declared before the
    // windows that use it and outlive them. Players are not set; a test that needs them adds its
    // own factory.
    MediaPlatform media()
    {
        MediaPlatform m;
        m.recorders = &recorders;
        m.timers = &timers;
        m.clock = &clock;
        m.recordingDir = folder();
        return m;
    }
};

// One pass over the event queue can post events that only a later pass handles, so a click that
// sets off several steps gets three. A longer chain of steps would need more.
void settleAudio()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(RecorderWindowController, DurationAndLevelTexts)
{
    // Hours appear only from 3600 seconds on: 3599 is still 59:59, while 3661 is one hour, one
    // minute and one second, 01:01:01. Negative times count as zero.
    const QList<std::pair<int, QString>> durations
            = {{0, QStringLiteral("00:00")},      {-5, QStringLiteral("00:00")},
               {59, QStringLiteral("00:59")},     {61, QStringLiteral("01:01")},
               {3599, QStringLiteral("59:59")},   {3600, QStringLiteral("01:00:00")},
               {3661, QStringLiteral("01:01:01")}};
    for (const auto &[seconds, text] : durations)
        EXPECT_EQ(RecorderWindowController::formatDuration(seconds), text) << seconds;

    // The expected shares fit (dB + 60) / 60 held between 0 and 1: -30 gives 0.5, 6 is cut to 1
    // and -90 to 0. NaN has a row of its own because each ordered comparison with it is false, so
    // a plain clamp could let it through.
    const QList<std::pair<std::optional<double>, double>> levels
            = {{std::nullopt, 0.0}, {-30.0, 0.5}, {0.0, 1.0},
               {6.0, 1.0},          {-90.0, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const auto &[db, share] : levels)
        EXPECT_DOUBLE_EQ(RecorderWindowController::recordingDecibel(db), share);
}

TEST(RecorderWindowController, RecordsWithTheFixedSettingsAndCountsOnAfterAPause)
{
    RecorderRig rig;
    RecorderWindowController controller(&rig.recorders, rig.timers, rig.clock, rig.folder());
    QStringList stopped;
    controller.setStopCallback([&](const QString &file) { stopped << file; });
    controller.init();
    runSync(controller.startRecorder());
    // init() has already asked the factory for this recorder, and the controller uses the same one
    // for its second recording, so the reference stays good for the whole test.
    fakes::FakeAudioRecorder &recorder = *rig.recorders.made.first();
    // The folder is made on the first recording, for its user alone.
    EXPECT_EQ(recorder.path, rig.folder() + QStringLiteral("/audio_1700000000000.m4a"));
    // Qt reports the current user's rights next to the owner's. The user bits are masked out, and
    // what is left must be the owner's three rights exactly; a single right for the group or for
    // others makes this fail.
    EXPECT_EQ(QFileInfo(rig.folder()).permissions()
                      & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(recorder.settings, RecorderWindowController::settings());
    EXPECT_EQ(recorder.settings.sampleRate, 44100);
    EXPECT_EQ(controller.state(), RecordState::recording);

    rig.timers.advance(3000);
    EXPECT_EQ(controller.formatDuration(), QStringLiteral("00:03"));
    runSync(controller.handlePauseAndResumeRecorder());
    EXPECT_EQ(controller.state(), RecordState::paused);
    rig.timers.advance(5000);
    // The 5 seconds spent paused do not count: 3 before the pause and 2 after it make 5, not 10.
    EXPECT_EQ(controller.elapsedSeconds(), 3);
    runSync(controller.handlePauseAndResumeRecorder());
    rig.timers.advance(2000);
    EXPECT_EQ(controller.elapsedSeconds(), 5);

    recorder.reportLevel(-30);
    EXPECT_DOUBLE_EQ(controller.recordingDecibel(), 0.5);

    runSync(controller.stopRecorder());
    EXPECT_EQ(controller.state(), RecordState::stopped);
    EXPECT_EQ(controller.formatDuration(), QStringLiteral("00:00"));
    EXPECT_EQ(stopped, QStringList{recorder.path});
    EXPECT_EQ(controller.file(), std::optional<QString>(recorder.path));
    rig.timers.advance(3000);
    // The count must stay at zero as time goes on, which shows that stopping also ended the
    // ticking and did not just reset the number.
    EXPECT_EQ(controller.elapsedSeconds(), 0);

    // A second recording in the same millisecond gets a file of its own.
    runSync(controller.startRecorder());
    EXPECT_NE(recorder.path, stopped.first());
}

TEST(RecorderWindowController, NoMicrophoneOrARefusedStartLeavesItStoppedAndSaysSo)
{
    RecorderRig rig;
    // A null factory is allowed: the start then has to end with a problem set, without reaching
    // for a recorder.
    RecorderWindowController withoutService(nullptr, rig.timers, rig.clock, QString());
    withoutService.init();
    runSync(withoutService.startRecorder());
    EXPECT_EQ(withoutService.problem(), RecorderWindowController::Problem::noMicrophone);

    RecorderWindowController refused(&rig.recorders, rig.timers, rig.clock, QString());
    refused.init();
    // Has to come after init(), which makes the recorder, and before the start, which asks for the
    // permission.
    rig.recorders.made.first()->permitted = false;
    runSync(refused.startRecorder());
    EXPECT_EQ(refused.state(), RecordState::stopped);
    EXPECT_EQ(refused.problem(), RecorderWindowController::Problem::noMicrophone);
    // The empty path shows that the recorder was never told to start.
    EXPECT_EQ(rig.recorders.made.first()->path, QString());

    // A stop that gives no file changes nothing and calls nobody.
    int calls = 0;
    refused.setStopCallback([&](const QString &) { ++calls; });
    runSync(refused.stopRecorder());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(refused.file().has_value());
}

TEST(RecorderWindowController, RecordingsStayInTheApplicationsOwnFolder)
{
    // The system's temporary folder is emptied behind the user's back and open to every user.
    const QString folder = MediaPlatform{}.recordingDirOrDefault();
    // The slash is part of the prefix, so that a sibling folder whose name merely begins with the
    // same letters does not match.
    EXPECT_TRUE(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                  + u'/'))
            << folder.toStdString();
    EXPECT_FALSE(folder.startsWith(QDir::tempPath())) << folder.toStdString();

    // A folder that cannot be made refuses the start rather than losing the recording.
    RecorderRig rig;
    // A plain file stands where a parent folder is needed, so creating the folder fails even for a
    // user whom file permissions would not stop.
    QFile blocker(rig.home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecorderWindowController controller(&rig.recorders, rig.timers, rig.clock,
                                        blocker.fileName() + QStringLiteral("/recordings"));
    controller.init();
    runSync(controller.startRecorder());
    EXPECT_EQ(controller.problem(), RecorderWindowController::Problem::startFailed);
    EXPECT_EQ(controller.state(), RecordState::stopped);
    EXPECT_EQ(rig.recorders.made.first()->path, QString());
}

TEST(RecorderWindow, RecordOnlyWhenStoppedAndStopOnlyWhenRunning)
{
    RecorderRig rig;
    QStringList files;
    RecorderWindow window(rig.media(), [&](const QString &f) { files << f; });
    window.show();
    fakes::FakeAudioRecorder &recorder = *rig.recorders.made.first();
    // Stop comes first, with nothing recorded: the owner must not be called.
    QTest::mouseClick(window.stopButton(), Qt::LeftButton);
    settleAudio();
    EXPECT_TRUE(files.isEmpty());
    QTest::mouseClick(window.recordButton(), Qt::LeftButton);
    settleAudio();
    const QString first = recorder.path;
    rig.timers.advance(2000);
    EXPECT_EQ(window.elapsed()->text(), QStringLiteral("00:02"));
    // Recording names carry the clock's milliseconds. Moving the clock means that a second start
    // would give another path, so the unchanged path below proves that the second press on record
    // was ignored.
    rig.clock.advance(10);
    QTest::mouseClick(window.recordButton(), Qt::LeftButton);
    settleAudio();
    EXPECT_EQ(recorder.path, first);
    QTest::mouseClick(window.stopButton(), Qt::LeftButton);
    settleAudio();
    EXPECT_EQ(files, QStringList{first});
    EXPECT_EQ(window.elapsed()->text(), QStringLiteral("00:00"));
}

TEST(SurveyRecorderWindow, AfterAStopThePlayerShowsTheNewFileAndTheOwnerHasIt)
{
    RecorderRig rig;
    fakes::FakeAudioPlayerFactory players;
    MediaPlatform media = rig.media();
    media.players = &players;
    QList<std::pair<qint64, QString>> recorded;
    // The survey's id is handed back with each file, so the owner can tell which survey a
    // recording belongs to.
    SurveyRecorderWindow window(media,
                                {.onRecorded =
                                         [&](qint64 id, const QString &f) {
                                             recorded.append({id, f});
                                         },
                                 .surveyId = 77});
    window.show();
    EXPECT_EQ(window.player(), nullptr);
    EXPECT_FALSE(window.pauseButton()->isEnabled());
    QTest::mouseClick(window.recordButton(), Qt::LeftButton);
    settleAudio();
    EXPECT_TRUE(window.levelBar()->isVisible());
    rig.recorders.made.first()->reportLevel(-15);
    // The bar shows the level's share in thousandths: -15 dB gives (-15 + 60) / 60 = 0.75, which
    // is 750.
    EXPECT_EQ(window.levelBar()->value(), 750);
    // In this window the record button also stops a running recording, unlike in RecorderWindow,
    // where a second press does nothing.
    QTest::mouseClick(window.recordButton(), Qt::LeftButton);
    settleAudio();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().first, 77);
    ASSERT_TRUE(window.player());
    // The player is made only once there is a file, and it must load the same path that the owner
    // received.
    EXPECT_EQ(players.made.last()->source, recorded.first().second);
    EXPECT_FALSE(window.levelBar()->isVisible());

    // Read-only: only the player of the stored recording.
    SurveyRecorderWindow readOnly(
            media,
            {.surveyId = 77, .audioPath = QStringLiteral("/files/old.m4a"), .readOnly = true});
    // A read-only window has no record button at all, so code that uses recordButton() must be
    // ready for null.
    EXPECT_EQ(readOnly.recordButton(), nullptr);
    ASSERT_TRUE(readOnly.player());
    EXPECT_EQ(players.made.last()->source, QStringLiteral("/files/old.m4a"));
}

TEST(AudioPlayerWindow, TimesAndSliderShare)
{
    EXPECT_EQ(AudioPlayerWindow::formatTimer(std::nullopt), QStringLiteral("00:00"));
    EXPECT_EQ(AudioPlayerWindow::formatTimer(75000), QStringLiteral("01:15"));
    // 3725 seconds are one hour, two minutes and five seconds; the text holds only the minutes
    // within the hour and the seconds.
    EXPECT_EQ(AudioPlayerWindow::formatTimer((3600 + 125) * 1000), QStringLiteral("02:05"));
    EXPECT_DOUBLE_EQ(AudioPlayerWindow::sliderValue(std::nullopt, 90000), 0);
    EXPECT_DOUBLE_EQ(AudioPlayerWindow::sliderValue(45000, 90000), 0.5);
    // At the very end the share is 0 and not 1, so the slider goes back to its start when the file
    // has played through.
    EXPECT_DOUBLE_EQ(AudioPlayerWindow::sliderValue(90000, 90000), 0);
    EXPECT_DOUBLE_EQ(AudioPlayerWindow::sliderValue(0, 90000), 0);
}

TEST(AudioPlayerWindow, ReportsLengthSeeksWithinItAndStopsAtTheEnd)
{
    fakes::FakeAudioPlayerFactory players;
    AudioPlayerWindow window(&players, QStringLiteral("/tmp/audio_1.m4a"));
    window.show();
    fakes::FakeAudioPlayer &player = *players.made.first();
    EXPECT_EQ(player.source, QStringLiteral("/tmp/audio_1.m4a"));
    EXPECT_EQ(player.volume, 1.0);

    // No length yet: the slider does nothing.
    window.seekTo(0.5);
    // Without a length a share cannot be turned into a time, so the position stays where it was.
    EXPECT_EQ(player.position, 0);
    player.reportDuration(90000);
    EXPECT_EQ(window.timeText(), QStringLiteral("00:00 /01:30"));
    window.seekTo(0.3333333);
    // 0.3333333 of 90000 is 29999.997 ms, so the result has to be rounded; cutting off the
    // fraction would give 29999.
    EXPECT_EQ(player.position, 30000);

    QTest::mouseClick(window.playButton(), Qt::LeftButton);
    EXPECT_TRUE(player.playing);
    EXPECT_EQ(window.playButton()->glyph(), MediaGlyph::pause);
    player.reportPosition(45000);
    // The slider counts in thousandths: 45000 of 90000 is a half, so 500.
    EXPECT_EQ(window.slider()->value(), 500);
    QTest::mouseClick(window.playButton(), Qt::LeftButton);
    EXPECT_FALSE(player.playing);
    // Play after a pause goes on from the same place.
    player.calls.clear();
    QTest::mouseClick(window.playButton(), Qt::LeftButton);
    // The calls were cleared just before, so a lone "play" shows that the source was not loaded
    // again, which would have lost the place.
    EXPECT_EQ(player.calls, QStringList{QStringLiteral("play")});

    player.reportPosition(90000);
    player.reachEnd();
    EXPECT_EQ(player.calls.last(), QStringLiteral("stop"));
    EXPECT_EQ(window.slider()->value(), 0);
    EXPECT_EQ(window.playButton()->glyph(), MediaGlyph::play);
    // After the end, play starts the file again.
    player.calls.clear();
    window.play();
    EXPECT_EQ(player.calls, (QStringList{QStringLiteral("setSource"), QStringLiteral("play")}));

    QTest::mouseClick(window.muteButton(), Qt::LeftButton);
    EXPECT_EQ(player.volume, 0.0);
    EXPECT_TRUE(window.muted());
    QTest::mouseClick(window.muteButton(), Qt::LeftButton);
    EXPECT_EQ(player.volume, 1.0);
}

TEST(AudioButton, ARecordingReachesTheOwnerAndClosesTheDialog)
{
    RecorderRig rig;
    QWidget host;
    QStringList files;
    // Built with true as its second argument, the one that disables it: the press below must not
    // open a pane.
    Audio disabled(
            rig.media(), true, [&](const QString &f) { files << f; }, &host);
    Audio audio(
            rig.media(), false, [&](const QString &f) { files << f; }, &host);
    host.show();
    QTest::mouseClick(disabled.button(), Qt::LeftButton);
    EXPECT_EQ(disabled.pane(), nullptr);
    QTest::mouseClick(audio.button(), Qt::LeftButton);
    ASSERT_TRUE(audio.pane());
    auto *window = audio.pane()->findChild<RecorderWindow *>();
    ASSERT_TRUE(window);
    QTest::mouseClick(window->recordButton(), Qt::LeftButton);
    settleAudio();
    QTest::mouseClick(window->stopButton(), Qt::LeftButton);
    settleAudio();
    EXPECT_EQ(files.size(), 1);
    // The pane does not close at once, so the test waits up to 5 seconds for pane() to become
    // null. The window pointer found inside it must not be used after that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return audio.pane() == nullptr; }, 5000));
}
