/*
 * Exercises the picture widgets: the image list with its carousel, the two full-screen pages and
 * the gallery picker. Pictures come from a coroutine that paints them in memory or from files in a
 * temporary folder, and the picker's answers from a fake dialog. Since results arrive through
 * coroutines, the tests show a widget, pump the event loop and then read or click it. Callbacks
 * write into locals of the test, which the assertions read afterwards.
 */
#include "components/shared/gallery/gallery.h"
#include "components/shared/image_fullscreen/image_fullscreen.h"
#include "components/shared/image_list/image_list.h"
#include "components/shared/media/media_buttons.h"
#include "components/shared/media/viewer_bar.h"
#include "platform/fakes/fake_services.h"
#include "support/recording_navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// Work posted during one pass of the event loop may be delivered in a later one, hence several
// passes. Nothing here waits on a clock, so a result that hangs on a timer need not be there
// afterwards.
void settleImages()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The loader ignores the URL and finishes without suspending, so the addresses made by
// pictureNumber() are not fetched.
ImageLoader solidImages()
{
    return [](QString) -> QCoro::Task<QImage> {
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        co_return image;
    };
}

// The id returns in the title and in the address: id 5 gives "Photo 5", which the full-screen test
// reads from the bar.
Picture pictureNumber(qint64 id)
{
    return {id, QStringLiteral("Photo %1").arg(id),
            QStringLiteral("https://files.example/p%1.png").arg(id)};
}

} // namespace

TEST(ImageList, OnePictureIsOneTileAndSeveralACarouselThatWraps)
{
    // The list is read without show() or an event pass, so the 200 pixel tile must be in place
    // once the constructor returns.
    ImageList single({pictureNumber(1)}, {}, solidImages());
    EXPECT_EQ(single.items().size(), 1);
    EXPECT_EQ(single.items().first()->height(), 200);
    EXPECT_EQ(single.indicator(), nullptr);

    QList<qint64> tapped;
    ImageList several(
            {pictureNumber(1), pictureNumber(2), pictureNumber(3)},
            [&](const Picture &p) { tapped << p.id; }, solidImages());
    several.resize(390, 300);
    several.show();
    settleImages();
    ASSERT_TRUE(several.indicator());
    EXPECT_EQ(several.indicator()->count(), 3);
    // From index 0 a step back lands on 2, the last of three, and a step forward returns to 0: the
    // index wraps at both ends.
    several.previous();
    EXPECT_EQ(several.currentIndex(), 2);
    several.next();
    EXPECT_EQ(several.currentIndex(), 0);
    // A swipe to the left goes to the next picture; a dot goes to its own.
    Q_EMIT several.items().first()->image()->swiped(-120);
    EXPECT_EQ(several.currentIndex(), 1);
    EXPECT_EQ(several.indicator()->current(), 1);
    // The click lands 48 pixels right of the indicator's centre and must select index 2, so the
    // offset depends on the size and spacing of the dots.
    const QRect dots = several.indicator()->rect();
    QTest::mouseClick(several.indicator(), Qt::LeftButton, {},
                      QPoint(dots.center().x() + 48, dots.center().y()));
    EXPECT_EQ(several.currentIndex(), 2);
    // The picture at index 2 has the id 3. The list holds that one id, so the swipe and the click
    // on the dot did not count as taps.
    QTest::mouseClick(several.items()[2]->image(), Qt::LeftButton);
    EXPECT_EQ(tapped, QList<qint64>{3});
}

TEST(ImageFullscreen, ATapSlidesTheBarAwayAndBackAndDeleteIsOfferedOnlyWithACallback)
{
    tarvik::testing::RecordingNavigator navigator(QStringLiteral("capture"));
    // An empty callback leaves the delete button out altogether: the pointer is null, not a hidden
    // button.
    ImageFullscreen plain(pictureNumber(4), {}, navigator, solidImages());
    EXPECT_EQ(plain.deleteButton(), nullptr);

    int deletes = 0;
    ImageFullscreen page(
            pictureNumber(5), [&] { ++deletes; }, navigator, solidImages());
    page.resize(390, 700);
    page.show();
    settleImages();
    EXPECT_EQ(page.bar()->title()->text(), QStringLiteral("Photo 5"));
    EXPECT_FALSE(page.image()->image().isNull());
    // barVisible() gives the new state right after the click, while the 400 ms slide is still to
    // run. The animation is therefore judged by its end value, one bar height above the top, and
    // not by where the bar is now.
    QTest::mouseClick(page.image(), Qt::LeftButton);
    EXPECT_FALSE(page.barVisible());
    EXPECT_EQ(page.slide()->duration(), 400);
    EXPECT_EQ(page.slide()->endValue().toPoint(), QPoint(0, -page.bar()->height()));
    QTest::mouseClick(page.image(), Qt::LeftButton);
    EXPECT_TRUE(page.barVisible());
    EXPECT_EQ(page.slide()->endValue().toPoint(), QPoint(0, 0));
    ASSERT_TRUE(page.deleteButton());
    QTest::mouseClick(page.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(deletes, 1);
}

TEST(ImageFullScreenWithLocalUrl, ATapClosesThePage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.png"));
    QImage(30, 30, QImage::Format_RGB32).save(file);
    tarvik::testing::RecordingNavigator navigator(QStringLiteral("chat"));
    // The navigator is handed the page, and the test does not touch it again after the tap that
    // closes it.
    auto *page = new ImageFullScreenWithLocalUrl(file, navigator);
    navigator.pushScreen(QStringLiteral("image"), page);
    page->show();
    settleImages();
    EXPECT_EQ(page->image()->image().size(), QSize(30, 30));
    QTest::mouseClick(page->image(), Qt::LeftButton);
    settleImages();
    EXPECT_EQ(navigator.routeNames(), QStringList{QStringLiteral("chat")});
}

TEST(Gallery, DisabledOrCancelledGivesNothingAndResizeDownscalesThePick)
{
    QTemporaryDir dir;
    const QString picked = dir.filePath(QStringLiteral("picked.png"));
    QImage(4000, 3000, QImage::Format_RGB32).save(picked);
    fakes::FakeFileDialogs files;
    // Overwrites the picked file and returns the same path. Fitting 4000 x 3000 into 1000 x 1000
    // scales by 0.25, which gives the 1000 x 750 read back at the end.
    PictureResize downscale = [](QString path) -> QCoro::Task<QString> {
        QImage(path).scaled(1000, 1000, Qt::KeepAspectRatio).save(path, "PNG");
        co_return path;
    };
    QStringList got;
    Gallery disabled(&files, downscale, {.disabled = true, .onPicture = [&](const QString &f) {
                                             got << f;
                                         }});
    EXPECT_FALSE(disabled.button()->isEnabled());
    Gallery gallery(&files, downscale, {.resize = true, .onPicture = [&](const QString &f) {
                                            got << f;
                                        }});
    gallery.show();
    // The fake has no answer yet, so this click plays a cancelled dialog and onPicture must not
    // run.
    QTest::mouseClick(gallery.button(), Qt::LeftButton);
    settleImages();
    EXPECT_TRUE(got.isEmpty());
    files.answers = {{picked}};
    QTest::mouseClick(gallery.button(), Qt::LeftButton);
    settleImages();
    EXPECT_EQ(got, QStringList{picked});
    EXPECT_EQ(QImage(picked).size(), QSize(1000, 750));
    EXPECT_FALSE(files.asked.first().filters.isEmpty());
}

TEST(Gallery, ADialogThatFailsIsSaidToTheOwnerInTheUsersWords)
{
    fakes::FakeFileDialogs files;
    // A failing dialog must end in onFailure and not in onPicture. Comparing the whole list also
    // shows that the failure is told once.
    files.fails = true;
    QStringList said;
    QStringList got;
    Gallery gallery(&files, {},
                    {.onPicture = [&](const QString &f) { got << f; },
                     .onFailure =
                             [&](const QString &text) {
                                 said << text;
                             }});
    gallery.show();
    QTest::mouseClick(gallery.button(), Qt::LeftButton);
    settleImages();
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(said,
              QStringList{"L'image choisie n'a pas pu être ouverte. Choisissez-en une autre "
                          "ou réessayez."});
}
