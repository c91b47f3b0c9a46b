/*
 * Takes the camera page through start, failure, switching and shooting, with a fake camera service
 * and a navigator that records the open routes. The page is pushed as a route over "form";
 * starting, disposing and taking a picture are asynchronous, so tests let the event loop turn with
 * settleCamera before they look at the result. A picture's path goes from the page to its owner's
 * callback, and the camera button can put a downscaling step in between.
 */
#include "components/shared/camera/camera_window.h"
#include "components/shared/media/media_buttons.h"
#include "core/async.h"
#include "platform/fakes/fake_media.h"
#include "support/recording_navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// Each pass may queue work for the next, so the camera's chain of asynchronous steps gets five
// passes.
void settleCamera()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Each window's callback captures the rig's address, so the rig must stay where it is and outlive
// its windows. The navigator starts with the single route "form", so an open camera page makes
// two.
struct CameraRig
{
    fakes::FakeCameraService camera;
    tarvik::testing::RecordingNavigator navigator{QStringLiteral("form")};
    QStringList pictures;

    // Pushes the page before showing it and returns once the first start has had time to finish.
    // The service may be null, which stands for a machine without camera support.
    CameraWindow *open(CameraService *service)
    {
        auto *window = new CameraWindow(service, navigator,
                                        [this](const QString &path) { pictures << path; });
        navigator.pushScreen(QStringLiteral("camera_window"), window);
        window->resize(390, 800);
        window->show();
        settleCamera();
        return window;
    }
};

} // namespace

TEST(CameraWindow, StartsTheFirstCameraAndShowsItsNameAndPreviewSize)
{
    CameraRig rig;
    CameraWindow *window = rig.open(&rig.camera);
    EXPECT_FALSE(window->loading());
    EXPECT_TRUE(window->initialised());
    EXPECT_EQ(window->cameraId(), 1);
    EXPECT_EQ(window->infoLabel()->text(), QStringLiteral("Front"));
    EXPECT_EQ(window->sizeLabel()->text(), QStringLiteral("1280x720"));
    EXPECT_TRUE(window->preview());
    EXPECT_TRUE(window->shutterButton()->isEnabled());
    // With one camera there is nothing to switch to, so the button stays hidden.
    EXPECT_FALSE(window->switchCameraButton()->isVisible());
    EXPECT_EQ(rig.camera.createdWith.first(), MediaSettings{});
}

TEST(CameraWindow, ACameraWithIdZeroShowsItsPreviewToo)
{
    CameraRig rig;
    // 0 is a valid id; a page without a camera has -1. A check that treated the id as a truth
    // value would take this camera for none.
    rig.camera.nextId = 0;
    CameraWindow *window = rig.open(&rig.camera);
    EXPECT_EQ(window->cameraId(), 0);
    EXPECT_TRUE(window->initialised());
    EXPECT_TRUE(window->preview());
    // Switched off and on again, it is disposed and made anew.
    window->cameraSwitch()->click();
    settleCamera();
    EXPECT_EQ(rig.camera.disposed, QList<int>{0});
    EXPECT_FALSE(window->preview());
    window->cameraSwitch()->click();
    settleCamera();
    EXPECT_TRUE(window->preview());
}

TEST(CameraWindow, NoCameraServiceOrNoCameraSaysSoAndOffersToLookAgain)
{
    CameraRig rig;
    CameraWindow *none = rig.open(nullptr);
    EXPECT_FALSE(none->noteLabel()->text().isEmpty());
    EXPECT_FALSE(none->resolutionChoice()->isVisible());

    rig.camera.cameras.clear();
    CameraWindow *empty = rig.open(&rig.camera);
    EXPECT_TRUE(empty->recheckButton()->isVisible());
    EXPECT_FALSE(empty->noteLabel()->text().isEmpty());
    EXPECT_FALSE(empty->initialised());
    // A camera plugged in, then the button: listed again, not started.
    rig.camera.cameras = {{QStringLiteral("USB <0x1>"), "usb"}};
    QTest::mouseClick(empty->recheckButton(), Qt::LeftButton);
    settleCamera();
    EXPECT_EQ(empty->cameras().size(), 1);
    EXPECT_EQ(empty->infoLabel()->text(), QStringLiteral("USB"));
    EXPECT_FALSE(empty->recheckButton()->isVisible());
}

TEST(CameraWindow, AFailedStartLeavesTheSwitchOffAndARuntimeErrorDisposesAndListsAgain)
{
    CameraRig rig;
    rig.camera.failInitialize = true;
    CameraWindow *failed = rig.open(&rig.camera);
    EXPECT_FALSE(failed->initialised());
    EXPECT_EQ(failed->cameraId(), -1);
    EXPECT_FALSE(failed->cameraSwitch()->isChecked());
    // The camera had been created, as number 1, before its initialisation failed, so it must still
    // be disposed or the device would stay held.
    EXPECT_EQ(rig.camera.disposed, QList<int>{1});
    EXPECT_TRUE(failed->infoLabel()->text().isEmpty());

    rig.camera.failInitialize = false;
    CameraWindow *running = rig.open(&rig.camera);
    ASSERT_TRUE(running->initialised());
    // The id is read and not assumed, because this is the second window on the same service and an
    // id has been given out already.
    const int id = running->cameraId();
    rig.camera.raiseError(id, PlatformError(QStringLiteral("camera"), QStringLiteral("unplugged")));
    settleCamera();
    EXPECT_FALSE(running->initialised());
    EXPECT_TRUE(rig.camera.disposed.contains(id));
    EXPECT_FALSE(running->preview());
}

TEST(CameraWindow, SwitchingAndResolutionRecreateTheCamera)
{
    CameraRig rig;
    rig.camera.cameras = {{QStringLiteral("Front"), "a"}, {QStringLiteral("Back"), "b"}};
    CameraWindow *window = rig.open(&rig.camera);
    EXPECT_TRUE(window->switchCameraButton()->isVisible());
    QTest::mouseClick(window->switchCameraButton(), Qt::LeftButton);
    settleCamera();
    EXPECT_EQ(window->cameraIndex(), 1);
    EXPECT_EQ(window->infoLabel()->text(), QStringLiteral("Back"));
    QTest::mouseClick(window->switchCameraButton(), Qt::LeftButton);
    settleCamera();
    EXPECT_EQ(window->cameraIndex(), 0);

    // One camera unplugged meanwhile: the stored index wraps.
    runSync(window->switchCamera());
    rig.camera.cameras.removeLast();
    runSync(window->fetchCameras());
    EXPECT_EQ(window->cameraIndex(), 0);

    // activated is the signal for a choice made by the user; setting the index from code would not
    // emit it. Entry 4 is the ultraHigh preset.
    Q_EMIT window->resolutionChoice()->activated(4);
    settleCamera();
    EXPECT_EQ(window->mediaSettings().preset, ResolutionPreset::ultraHigh);
    EXPECT_EQ(rig.camera.createdWith.last().preset, ResolutionPreset::ultraHigh);
    EXPECT_EQ(rig.camera.createdWith.last().framesPerSecond, 15);
    EXPECT_TRUE(window->initialised());
}

TEST(CameraWindow, BackWaitsForTheFirstStartAndAShotClosesThePageBeforeTheOwnerHears)
{
    CameraRig rig;
    // Initialisation now stays pending until it is released, which holds the page in its loading
    // state.
    rig.camera.holdInitializations();
    CameraWindow *window = rig.open(&rig.camera);
    EXPECT_TRUE(window->loading());
    window->requestBack();
    settleCamera();
    // Back is refused while the camera is starting: "form" and the camera page are both still
    // there.
    EXPECT_EQ(rig.navigator.routeNames().size(), 2);
    rig.camera.releaseInitialize();
    settleCamera();
    EXPECT_FALSE(window->loading());

    QStringList order;
    rig.pictures.clear();
    auto *closing = new CameraWindow(&rig.camera, rig.navigator, [&](const QString &path) {
        order << QStringLiteral("picture %1, %2 routes")
                         .arg(path)
                         .arg(rig.navigator.routeNames().size());
    });
    rig.navigator.pushScreen(QStringLiteral("camera_window"), closing);
    closing->show();
    settleCamera();
    QTest::mouseClick(closing->shutterButton(), Qt::LeftButton);
    settleCamera();
    // The callback notes how many routes are open when it runs. The second page made three, so 2
    // means that it had already closed. It also shows that the first page is still open: the back
    // press refused earlier was dropped, not carried out later.
    EXPECT_EQ(order, QStringList{QStringLiteral("picture /tmp/picture.jpg, 2 routes")});

    // With the start finished, the same request now closes the page.
    window->requestBack();
    settleCamera();
    EXPECT_EQ(rig.navigator.routeNames(), QStringList{QStringLiteral("form")});
}

TEST(CameraButton, DisabledIgnoresPressesAndResizeHandsOnTheDownscaledFile)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QImage(4000, 3000, QImage::Format_RGB32).save(shot);
    fakes::FakeCameraService camera;
    camera.picturePath = shot;
    tarvik::testing::RecordingNavigator navigator(QStringLiteral("form"));
    // As the image utilities do: the longer side down to 1000, as PNG, in the same file.
    PictureResize downscale = [](QString path) -> QCoro::Task<QString> {
        // The path is taken by value, so the coroutine holds its own copy and does not depend on
        // the caller's string. The result replaces the file it was read from, so the path handed
        // on stays the same.
        QImage(path).scaled(1000, 1000, Qt::KeepAspectRatio).save(path, "PNG");
        co_return path;
    };
    QStringList files;
    CameraCus disabled({&camera, navigator, downscale},
                       {.disabled = true,
                        .onPicture = [&](const QString &f) { files << f; },
                        .outlined = true});
    disabled.press();
    // Only "form" is open, so the press on the disabled button pushed no camera page.
    EXPECT_EQ(navigator.routeNames().size(), 1);

    CameraCus button({&camera, navigator, downscale},
                     {.resize = true, .onPicture = [&](const QString &f) {
                          files << f;
                      }});
    button.show();
    // The cast is unchecked: it holds only while the form of the button that is not outlined
    // returns a QAbstractButton from pressable().
    QTest::mouseClick(static_cast<QAbstractButton *>(button.pressable()), Qt::LeftButton);
    ASSERT_EQ(navigator.routeNames().size(), 2);
    auto *window = qobject_cast<CameraWindow *>(navigator.topScreen());
    ASSERT_TRUE(window);
    window->show();
    settleCamera();
    QTest::mouseClick(window->shutterButton(), Qt::LeftButton);
    settleCamera();
    ASSERT_EQ(files, QStringList{shot});
    // Fitting 4000 by 3000 into a square of 1000 with the ratio kept divides both sides by 4,
    // which gives 1000 by 750.
    EXPECT_EQ(QImage(shot).size(), QSize(1000, 750));
    EXPECT_EQ(navigator.routeNames().size(), 1);
}
