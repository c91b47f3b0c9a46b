/*
 * Exercises the drawing board on photos and PDFs, its gesture model without a window, and the crop
 * window. Widget tests give the board a navigator and a notifier that record what they are told,
 * so results are read as a list of screens and a list of messages. A board is loaded, drawn on
 * with mouse events and then saved, and a load or save must settle before the next step. The model
 * tests call the drag, tap and undo methods directly. Files go into temporary folders that vanish
 * with the test.
 */
#include "components/core/tarvik_icons.h"
#include "components/shared/custom_paint/crop_image_window.h"
#include "components/shared/custom_paint/drawing_board.h"
#include "core/async.h"
#include "core/drawing/drawing_tracks.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;
using tarvik::testing::RecordingNavigator;
using tarvik::testing::RecordingNotify;

namespace {

// Writes a plain grey PNG that is always called photo.png, so a second call in the same folder
// overwrites the first. The save and crop tests look for that name in the paths they get back.
QString boardPhoto(const QTemporaryDir &dir, QSize size = QSize(200, 100))
{
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(0xFFDDDDDD);
    const QString path = dir.filePath("photo.png");
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(photo.save(path));
    return path;
}

// Loads and saves that await nothing finish inside the call; the others end with `settled`.
void waitSettled(DrawingBoard &board)
{
    // Waits only while something is under way; if the signal had already fired, the wait would
    // last until its time limit.
    if (board.isSaving() || !board.isLoaded())
        runSync(nextSignal(&board, &DrawingBoard::settled, 10000));
}

void dragOn(QWidget *surface, QPoint from, QPoint to)
{
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    // A short first move before the jump to the end gives the surface a drag of more than one
    // step.
    QTest::mouseMove(surface, from + QPoint(5, 5));
    QTest::mouseMove(surface, to);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
}

// Gives a model with no image behind it. The scale is shown size over real size: it changes stroke
// widths, while the tests' points are taken as given.
DrawingBoardModel boardModelAt(double scale)
{
    DrawingBoardModel model;
    model.scale = scale;
    return model;
}

} // namespace

TEST(DrawingBoard, FailedSaveKeepsTheBoardAndItsDrawingUntilASaveSucceeds)
{
    QTemporaryDir dir;
    RecordingNavigator navigator("process");
    RecordingNotify notify;
    // The save callback holds this flag by reference, so the same board can be refused first and
    // accepted later.
    bool refuse = true;
    QList<DrawingSaved> saved;
    DrawingBoardInputs inputs;
    inputs.file = boardPhoto(dir);
    inputs.onSaveWithFile = [&](DrawingSaved s) -> QCoro::Task<void> {
        if (refuse)
            throw std::runtime_error("server refused the drawing");
        saved.append(std::move(s));
        co_return;
    };
    auto *board = new DrawingBoard(
            DrawingBoardServices{navigator, notify, "http://127.0.0.1:9", dir.path(), dir.path()},
            inputs);
    navigator.pushScreen("drawing_board", board);
    board->resize(400, 500);
    board->show();
    waitSettled(*board);
    ASSERT_TRUE(board->isLoaded());
    dragOn(board->surface(), QPoint(10, 10), QPoint(120, 60));
    ASSERT_EQ(board->model().pageList().size(), 1);

    board->save();
    waitSettled(*board);
    // After a refusal the board must still be on top, no longer saving and with its mark in place,
    // so that the user can try again.
    EXPECT_EQ(navigator.routeNames(), (QStringList{"process", "drawing_board"}));
    EXPECT_FALSE(board->isSaving());
    EXPECT_FALSE(board->errorText().isEmpty());
    EXPECT_EQ(notify.snackBarTexts(), QStringList{board->errorText()});
    EXPECT_EQ(board->model().pageList().size(), 1);

    refuse = false;
    // A save that succeeds leaves the screen and may delete the board, even inside the call. The
    // guarded pointer then turns null and the wait is skipped, where a plain pointer would dangle.
    QPointer<DrawingBoard> alive(board);
    board->save();
    if (alive)
        waitSettled(*alive);
    EXPECT_EQ(navigator.routeNames(), QStringList{"process"});
    ASSERT_EQ(saved.size(), 1);
    // One drawn line gives two tracks, so the list holds an entry besides the marks.
    EXPECT_EQ(saved[0].document.value("tracks").toList().size(), 2);
    EXPECT_TRUE(saved[0].mergedFile->endsWith("/photo.png"));
    // The merged picture keeps the photo's name but has a path of its own, so the marks do not
    // overwrite the working file.
    EXPECT_NE(*saved[0].mergedFile, saved[0].workingFile);
}

TEST(DrawingBoard, RedoPutsAMarkBackOnThePageItCameFrom)
{
    DrawingBoardModel model = boardModelAt(1);
    model.dragStart({1, 1});
    model.dragUpdate({9, 9});
    model.dragEnd();
    model.undo();
    model.showPage(1);
    // The mark was undone on page 0, so a redo on page 1 finds nothing; the undo history is kept
    // per page.
    model.redo();
    EXPECT_TRUE(model.pageList().isEmpty());
    model.showPage(0);
    model.redo();
    EXPECT_EQ(model.pageList().size(), 1);

    // Clearing a page empties its redo stack only.
    model.undo();
    // Page 0 now has an undone mark and page 1 gets one too. Page 0 is then cleared, and the redo
    // on page 1 must still find its own.
    model.showPage(1);
    model.dragStart({1, 1});
    model.dragUpdate({2, 2});
    model.undo();
    model.showPage(0);
    model.clear();
    model.showPage(1);
    model.redo();
    EXPECT_EQ(model.pageList().size(), 1);
}

TEST(DrawingBoard, GesturesDrawSelectAndMove)
{
    // A line at slider value 5 on a photo shown at half size is 10 units wide.
    DrawingBoardModel model = boardModelAt(0.5);
    model.dragStart({10, 10});
    model.dragUpdate({20, 20});
    model.dragEnd();
    // The width is divided by the scale, 5 / 0.5 = 10, so the line looks 5 wide on screen at half
    // size.
    EXPECT_EQ(model.pageList().last().paint.strokeWidth, 10.0f);

    model.select(DrawingPalette::white, "circle");
    // The press sets the centre and the distance to the pointer sets the radius: (100, 100) to
    // (100, 130) gives 30.
    model.dragStart({100, 100});
    model.dragUpdate({100, 130});
    model.dragEnd();
    ASSERT_EQ(model.pageList().size(), 2);
    EXPECT_DOUBLE_EQ(model.pageList()[1].radius, 30);

    // A tap on the line selects nothing; on the circle it selects it.
    EXPECT_FALSE(model.tap({15, 15}));
    EXPECT_EQ(model.selectedIndex, -1);
    model.tap({105, 105});
    EXPECT_EQ(model.selectedIndex, 1);
    ASSERT_TRUE(model.bounding);
    // The box is the centre plus and minus the radius, 100 - 30 = 70 and 2 × 30 = 60; the stroke
    // width is not added.
    EXPECT_EQ(*model.bounding, QRectF(70, 70, 60, 60));

    // With a circle selected a drag moves it from inside and resizes it from outside.
    model.dragStart({100, 110});
    // The press at (100, 110) is 10 from the centre, so inside. The centre then jumps to the
    // pointer itself, (150, 150); the offset of the press is not kept.
    model.dragUpdate({150, 150});
    EXPECT_EQ(model.pageList()[1].center, QPointF(150, 150));
    // This press is 150 from the centre, so outside the radius of 30. The new radius is the
    // distance from the centre to the pointer, (150, 150) to (150, 190), which is 40.
    model.dragStart({300, 150});
    model.dragUpdate({150, 190});
    EXPECT_DOUBLE_EQ(model.pageList()[1].radius, 40);
    EXPECT_EQ(model.pageList().size(), 2);

    // Undo of the selected last object clears the selection.
    model.undo();
    // One undo removes the circle itself, not just its last resize. Index 1 would then point past
    // the end of a one-object list, so the selection and its box have to go as well.
    EXPECT_EQ(model.selectedIndex, -1);
    EXPECT_FALSE(model.bounding);

    // While locked, a drag adds nothing, so the first line stays alone on the page.
    model.toggleLock();
    model.select(DrawingPalette::black, "line");
    model.dragStart({1, 1});
    model.dragUpdate({5, 5});
    EXPECT_EQ(model.pageList().size(), 1);
}

TEST(DrawingBoard, TextToolEditsTheNearestText)
{
    DrawingBoardModel model = boardModelAt(1);
    model.select(std::nullopt, "text");
    // With no text on the page a tap has nothing to edit, and it does not create one; that is the
    // work of addNewText.
    EXPECT_FALSE(model.tap({5, 5}));
    ASSERT_TRUE(model.addNewText());
    model.applyText("Vanne");
    // The drag puts the text where the pointer ends, (200, 100). The tap at (190, 90) below relies
    // on that place to pick "Vanne" and not the second text.
    model.dragStart({1, 1});
    model.dragUpdate({200, 100});
    ASSERT_TRUE(model.addNewText());
    model.applyText("Fuite");
    EXPECT_EQ(model.pageList()[0].position, QPointF(200, 100));
    EXPECT_EQ(model.pageList()[0].fontSize, 25);

    EXPECT_TRUE(model.tap({190, 90}));
    EXPECT_EQ(model.editedText(), "Vanne");
    // An empty text removes the object being edited, and "Fuite" moves down to index 0. The edit
    // target has to be dropped with it, or the late call would write over "Fuite".
    model.applyText(QString());
    ASSERT_EQ(model.pageList().size(), 1);
    // Once its text is gone, the panel changes nothing more.
    model.applyText("late");
    EXPECT_EQ(model.pageList()[0].text, "Fuite");
}

TEST(DrawingBoard, PdfPagesKeepTheirOwnMarks)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("plan.pdf");
    {
        // The inner scope ends the painter and then the writer, so the file is complete before the
        // board opens it.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QSizeF(200, 300), QPageSize::Point));
        QPainter painter(&writer);
        writer.newPage();
    }
    RecordingNavigator navigator("process");
    RecordingNotify notify;
    QList<DrawingSaved> saved;
    DrawingBoardInputs inputs;
    inputs.file = pdf;
    inputs.type = "pdf";
    inputs.onSave = [&](DrawingSaved s) -> QCoro::Task<void> {
        saved.append(std::move(s));
        co_return;
    };
    auto *board = new DrawingBoard(
            DrawingBoardServices{navigator, notify, "http://127.0.0.1:9", dir.path(), dir.path()},
            inputs);
    navigator.pushScreen("drawing_board", board);
    board->resize(400, 700);
    board->show();
    waitSettled(*board);
    ASSERT_EQ(board->pageCount(), 2);
    // A PDF page counts one image unit per point.
    EXPECT_EQ(board->imageSize(), QSize(200, 300));
    board->goToPage(1);
    dragOn(board->surface(), QPoint(10, 10), QPoint(100, 100));
    QPointer<DrawingBoard> alive(board);
    board->save();
    if (alive)
        waitSettled(*alive);
    ASSERT_EQ(saved.size(), 1);
    const ValueList tracks = saved[0].document.value("tracks").toList();
    ASSERT_EQ(tracks.size(), 2);
    // The board counts pages from 0 and the saved document counts frames from 1, so a mark on page
    // 1 is saved as frame 2.
    EXPECT_EQ(tracks[1]["config"]["frame"].toInt(), 2);
}

TEST(CropImage, QuarterTurnsAndTheFrameGiveTheResult)
{
    QImage source(200, 100, QImage::Format_RGB32);
    source.fill(0xFFFFFFFF);
    // One red corner pixel shows which way the picture was turned, which the size alone cannot
    // tell.
    source.setPixel(0, 0, 0xFFFF0000);
    CropController controller;
    // Turns add up with their sign: 1 + 1 - 1 = 1.
    controller.rotateRight();
    controller.rotateRight();
    controller.rotateLeft();
    EXPECT_EQ(controller.quarterTurns(), 1);
    // The frame is given in fractions of the picture, so this one keeps all of it and the red
    // pixel stays in a corner.
    controller.setFrame(QRectF(0, 0, 1, 1));
    const QImage turned = controller.cropped(source);
    EXPECT_EQ(turned.size(), QSize(100, 200));
    // A quarter turn clockwise takes the top-left corner to the top-right.
    EXPECT_EQ(turned.pixel(99, 0), 0xFFFF0000);

    controller.setAspectRatio(1.0, QSize(100, 200));
    // On 100 by 200, a width of 0.8 is 80 pixels and a height of 0.4 is 80 pixels, a square. It is
    // centred: (1 - 0.8) / 2 = 0.1 and (1 - 0.4) / 2 = 0.3.
    EXPECT_EQ(controller.frame(), QRectF(0.1, 0.3, 0.8, 0.4));
    controller.setAspectRatio(std::nullopt, QSize(100, 200));
    EXPECT_EQ(controller.frame(), CropController::kDefaultFrame);
}

TEST(DrawingBoard, ACropWithoutAFolderOfTheUsersOwnSaysSoAndOpensNothing)
{
    QTemporaryDir dir;
    // Puts the environment variable back when the test ends, including when an ASSERT leaves
    // early.
    struct CacheHome
    {
        // Read as the object is built, so the object must come before the variable is set below.
        QByteArray before = qgetenv("XDG_CACHE_HOME");
        ~CacheHome()
        {
            // A null value means the variable was not set at all, which differs from set but
            // empty.
            if (before.isNull())
                qunsetenv("XDG_CACHE_HOME");
            else
                qputenv("XDG_CACHE_HOME", before);
        }
    } cacheHome;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    // Another user's folder, or a link, where the work folder goes: refused.
    const QString work
            = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tarvik_work";
    // Just the parent folder is made, so the link can take the place of the work folder. It leads
    // to a folder the test can write to, so a refusal is due to the link and not to a failed
    // write.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(work).absolutePath()));
    ASSERT_TRUE(QFile::link(dir.path(), work));
    RecordingNavigator navigator("process");
    RecordingNotify notify;
    DrawingBoardInputs inputs;
    inputs.file = boardPhoto(dir);
    inputs.type = "image";
    // The fifth service, a folder the other tests pass, is left out here, so the crop depends on
    // the cache folder prepared above.
    DrawingBoard board(DrawingBoardServices{navigator, notify, "http://127.0.0.1:9", dir.path()},
                       inputs);
    waitSettled(board);
    ASSERT_TRUE(board.isLoaded());
    board.crop();
    EXPECT_EQ(navigator.routeNames(), QStringList{"process"});
    EXPECT_EQ(notify.snackBarTexts(), QStringList{"L'image n'a pas pu être recadrée."});
}

TEST(CropImage, CropWritesANewPngFileAndBackGivesNothing)
{
    QTemporaryDir dir;
    const QString photo = boardPhoto(dir);
    RecordingNavigator navigator("drawing_board");
    // Two levels: the outer optional tells whether the callback ran, the inner one whether it gave
    // a file.
    std::optional<std::optional<QString>> result;
    CropImageWindow::cropImage(navigator, photo, dir.path(),
                               [&](std::optional<QString> file) { result = file; });
    auto *window = qobject_cast<CropImageWindow *>(navigator.topScreen());
    ASSERT_TRUE(window);
    const std::optional<QString> written = window->finish();
    // The callback may wait for the event loop, so pending events run before the result is read.
    QCoreApplication::processEvents();
    ASSERT_TRUE(written);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, written);
    const QFileInfo info(*written);
    EXPECT_EQ(info.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(info.fileName().startsWith("photo_"));
    EXPECT_TRUE(info.fileName().endsWith(".jpg"));
    QFile file(*written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG"));
    // The bytes are PNG under a .jpg name, so the format is named for the reader. The default
    // frame keeps 0.8 of each side: 200 × 100 becomes 160 × 80.
    EXPECT_EQ(QImage(*written, "PNG").size(), QSize(160, 80));

    result.reset();
    CropImageWindow::cropImage(navigator, photo, dir.path(),
                               [&](std::optional<QString> file) { result = file; });
    // Leaving without finish still runs the callback, with an empty inner value, so the caller
    // learns that the crop was given up.
    navigator.pop();
    QCoreApplication::processEvents();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
}

TEST(DrawingBoard, TheBackAndPageArrowsPointTheReadingWayInBothDirections)
{
    QTemporaryDir dir;
    const QString photo = boardPhoto(dir);
    const auto glyph = [](const char *icon) {
        return QString(TarvikIcons::getIconData(QString::fromLatin1(icon)));
    };
    // Finds a button by its accessible name, which stays the same in both directions while the
    // glyph changes. An empty string means no such button.
    const auto arrowOf = [](QWidget &page, const char *name) {
        for (QPushButton *b : page.findChildren<QPushButton *>()) {
            if (b->accessibleName() == QString::fromUtf8(name))
                return b->text();
        }
        return QString();
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        // Set before the widgets are built, since the arrows are read straight after construction.
        QGuiApplication::setLayoutDirection(direction);
        const bool rtl = direction == Qt::RightToLeft;
        const QString back = glyph(rtl ? "icon-fleche-droite" : "icon-fleche-gauche");
        const QString onward = glyph(rtl ? "icon-fleche-gauche" : "icon-fleche-droite");
        RecordingNavigator navigator("process");
        RecordingNotify notify;
        DrawingBoard board(DrawingBoardServices{navigator, notify, "http://127.0.0.1:9", dir.path(),
                                                dir.path()},
                           DrawingBoardInputs{.file = photo});
        EXPECT_EQ(arrowOf(board, "Retour"), back);
        EXPECT_EQ(arrowOf(board, "Page précédente"), back);
        EXPECT_EQ(arrowOf(board, "Page suivante"), onward);
        CropImageWindow::cropImage(navigator, photo, dir.path(), [](std::optional<QString>) {});
        ASSERT_NE(navigator.topScreen(), nullptr);
        EXPECT_EQ(arrowOf(*navigator.topScreen(), "Retour"), back);
        navigator.pop();
    }
    // The direction belongs to the whole application, so it is put back for the tests that run
    // later in the same process.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(DrawingBoard, TheTextToolAsksInTheWindowsOwnDialogWithOkAndCancel)
{
    QTemporaryDir dir;
    RecordingNavigator navigator("process");
    RecordingNotify notify;
    DrawingBoard board(
            DrawingBoardServices{navigator, notify, "http://127.0.0.1:9", dir.path(), dir.path()},
            DrawingBoardInputs{.file = boardPhoto(dir)});
    board.resize(400, 500);
    board.show();
    waitSettled(board);
    ASSERT_TRUE(board.isLoaded());
    // Skips hidden widgets, so a dialog that is closed but not yet deleted counts as gone.
    const auto shownNamed = [&board](const char *name) -> QWidget * {
        for (QWidget *w : board.findChildren<QWidget *>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    };
    const auto texts = [&board] {
        QStringList out;
        for (const DrawingObject &o : board.model().pageList()) {
            if (o.isText())
                out.append(o.text);
        }
        return out;
    };
    auto *colours = board.findChild<DrawingColorBar *>();
    ASSERT_NE(colours, nullptr);
    // The text tool is found by its place in the bar, so adding or moving an item before index 7
    // breaks this test.
    QPushButton *textTool = colours->items().at(7);

    // OK gives the typed text.
    QTest::mouseClick(textTool, Qt::LeftButton);
    auto *field = qobject_cast<QLineEdit *>(shownNamed("textEntryField"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "Fuite");
    QTest::mouseClick(shownNamed("validateButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNamed("textEntryField"), nullptr);
    EXPECT_EQ(texts(), QStringList{"Fuite"});

    // Cancel on a new text takes it away; on a text being edited keeps it as it was.
    QTest::mouseClick(textTool, Qt::LeftButton);
    ASSERT_NE(shownNamed("returnButton"), nullptr);
    QTest::mouseClick(shownNamed("returnButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{"Fuite"});
    // This tap at the corner reaches "Fuite" and opens it for editing, which the field shows by
    // starting with its text.
    QTest::mouseClick(board.surface(), Qt::LeftButton, {}, QPoint(5, 5));
    field = qobject_cast<QLineEdit *>(shownNamed("textEntryField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Fuite");
    // The field already holds "Fuite", and Cancel must drop whatever the keys made of it.
    QTest::keyClicks(field, "Autre");
    QTest::mouseClick(shownNamed("returnButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{"Fuite"});
}
