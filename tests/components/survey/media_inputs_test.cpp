// The photo, signature and list reading inputs: what each reports and when, read-only, the
// stored signature that does not load, the size check before the drawing board, and the table
// that makes them by reading type.

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/custom_paint/drawing_board.h"
#include "components/shared/image/image_utils.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/option_lists.h"
#include "components/signature/signature_pad.h"
#include "components/survey/media_inputs.h"
#include "components/survey/survey_input_factory.h"
#include "core/async.h"
#include "core/translation_service.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarvik;
using tarvik::testing::RecordingNavigator;
using tarvik::testing::RecordingNotify;

namespace {

// processEvents does not deliver deferred deletions when called outside an event loop, so they are
// sent explicitly. Handling one round can post further events, hence three rounds.
void settleMediaInputs()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// One stroke across the pad with the mouse, as the user draws it.
void drawSignatureStroke(SignaturePad &pad)
{
    // The event goes straight to the pad in the pad's own coordinates, so neither the pad's place
    // in the window nor anything lying over it matters.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, pad.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&pad, &e);
    };
    send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    send(QEvent::MouseMove, {60, 35}, Qt::LeftButton);
    // The buttons argument is the state after the event, so the release carries no button while
    // the press and the move carry the left one.
    send(QEvent::MouseButtonRelease, {60, 35}, Qt::NoButton);
    settleMediaInputs();
}

Survey mediaReading(qint64 type, QString name = QStringLiteral("Relevé"))
{
    Survey s;
    // The id follows from the type, so readings of different types differ: type 11 gives 51 and
    // type 14 gives 54.
    s.id = 40 + type;
    s.type = type;
    s.name = std::move(name);
    return s;
}

// Pictures of "ok" come; any other address fails as a missing file would.
ImageLoader signatureLoader()
{
    // The address is taken by value, so it lives in the coroutine's frame and stays valid if the
    // task is suspended.
    return [](QString address) -> QCoro::Task<QImage> {
        // Thrown inside a coroutine, so the view meets the error when it awaits the task and not
        // when it calls the loader.
        if (address != u"ok")
            throw std::runtime_error("no such picture");
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::black);
        co_return image;
    };
}

class MediaInputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(420, 700);
        column = new QVBoxLayout(&window);
        window.show();
    }
    template<typename View>
    View *place(View *view)
    {
        // The layout gives the view to the window, which deletes it at the end of the test unless
        // the test deletes it earlier.
        column->addWidget(view);
        settleMediaInputs();
        return view;
    }
    // The views get the recording navigator and notifier, so a test reads the opened routes and
    // the shown messages from the fixture's own members.
    SurveyMediaServices media() { return SurveyMediaServices{navigator, notify}; }
    // Each call writes the same path, so a later photo replaces an earlier one. The directory and
    // its files are removed with the fixture.
    QString photoFile(QSize size = QSize(200, 100))
    {
        QImage photo(size, QImage::Format_RGB32);
        photo.fill(0xFFDDDDDD);
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        EXPECT_TRUE(photo.save(path));
        return path;
    }

    QTemporaryDir dir;
    QWidget window;
    QVBoxLayout *column = nullptr;
    // The route stack starts with one page. A list holding just "equipment" therefore means that
    // nothing was opened.
    RecordingNavigator navigator{QStringLiteral("equipment")};
    RecordingNotify notify;
};

// ---- SignatureView

TEST_F(MediaInputsTest, EachStrokeReportsTheWholeSignatureAndEachClearReportsNothing)
{
    // An empty optional stands for a clear, a map for a signature, so the order of strokes and
    // clears can be read from one list.
    QList<std::optional<ValueMap>> reports;
    // A stored value that is no text: the pad shows at once.
    auto *view = place(new SignatureView({.survey = mediaReading(11),
                                          .value = Value(qint64(7)),
                                          .onChanged = [&](const auto &m) {
                                              reports.append(m);
                                          }}));
    ASSERT_FALSE(view->showsStored());
    ASSERT_TRUE(view->pad());
    EXPECT_EQ(view->pad()->objectName(), QString::fromLatin1(kSurveySignatureName));

    drawSignatureStroke(*view->pad());
    drawSignatureStroke(*view->pad());
    // Two strokes give two reports: one for each finished stroke, none for the press or the move
    // in between.
    ASSERT_EQ(reports.size(), 2);
    ASSERT_TRUE(reports[1]);
    // The map carries an empty photo text beside the signature, so both keys are present in a
    // report.
    EXPECT_EQ(reports[1]->value("photo"), Value(QString()));
    const QString signature = reports[1]->value("signature").toText();
    EXPECT_TRUE(signature.startsWith(u"data:image/png;base64,")) << signature.toStdString();
    // The second report holds both strokes: the whole signature, not the last stroke.
    EXPECT_GT(signature.size(), reports[0]->value("signature").toText().size() - 1);

    // Cleared twice, once with the button and once by the call. The second finds the pad already
    // empty and still reports, which makes four reports in all.
    QTest::mouseClick(view->clearButton(), Qt::LeftButton);
    view->clear();
    ASSERT_EQ(reports.size(), 4);
    EXPECT_FALSE(reports[2]);
    EXPECT_FALSE(reports[3]);
    EXPECT_TRUE(view->controller()->isEmpty());
}

TEST_F(MediaInputsTest, AStoredSignatureShowsUntilTheFirstClearOrSaysItFailedToLoad)
{
    // The same steps run for an address the loader knows and for one it refuses. Only the error
    // label may differ; the clear must behave alike in both.
    for (const QString &address : {QStringLiteral("ok"), QStringLiteral("gone")}) {
        SCOPED_TRACE(address.toStdString());
        int cleared = 0;
        auto *view = place(new SignatureView({.survey = mediaReading(11),
                                              .value = Value(address),
                                              .onChanged =
                                                      [&](const auto &m) {
                                                          if (!m)
                                                              ++cleared;
                                                      },
                                              .loader = signatureLoader()}));
        settleMediaInputs();
        EXPECT_TRUE(view->showsStored());
        // The pad does not exist while the stored signature is in charge, even when its picture
        // failed to load. It is made by the clear.
        EXPECT_FALSE(view->pad());
        EXPECT_EQ(view->showsLoadError(), address == u"gone");
        auto *error = view->findChild<QLabel *>(QString::fromLatin1(kSurveyImageErrorName));
        ASSERT_TRUE(error);
        // Visibility is asked relative to the view, so the answer does not depend on whether the
        // window itself is on screen.
        EXPECT_EQ(error->isVisibleTo(view), address == u"gone");
        EXPECT_EQ(error->text(), uiText(u"Failed to load image"));
        // The clear still works: the pad replaces the stored picture for the view's life.
        view->clear();
        EXPECT_FALSE(view->showsStored());
        ASSERT_TRUE(view->pad());
        EXPECT_TRUE(view->pad()->isVisibleTo(view));
        EXPECT_FALSE(error->isVisibleTo(view));
        // Exactly one empty report, from the clear: neither loading the picture nor failing to
        // load it may look like a clear to the caller.
        EXPECT_EQ(cleared, 1);
        // The callback refers to the counter of this round, so the view must go before the round
        // ends.
        delete view;
    }
}

TEST_F(MediaInputsTest, AReadOnlySignatureTakesNoStrokeAndNoClear)
{
    int reports = 0;
    // There is no stored value, so the pad shows from the start and the stroke below has something
    // to land on.
    auto *view = place(new SignatureView(
            {.survey = mediaReading(11), .readOnly = true, .onChanged = [&](const auto &) {
                 ++reports;
             }}));
    ASSERT_TRUE(view->pad());
    drawSignatureStroke(*view->pad());
    EXPECT_FALSE(view->clearButton()->isEnabled());
    // Called directly, past the disabled button: the view itself must refuse the clear, not only
    // its button.
    view->clear();
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(view->controller()->isEmpty());
}

// ---- ExcelView

TEST_F(MediaInputsTest, AListPickReportsTheItemAsTheListHoldsItAndShowsItsText)
{
    Survey list = mediaReading(7, QStringLiteral("Vanne"));
    list.obligatoire = true;
    // The items are a whole number, an absent one, a decimal and a text, so the test sees each
    // kind keep its type on the way through the list.
    list.excelList = TypedList<Value>::fromValues(
            {Value(qint64(3)), Value(), Value(4.5), Value(QStringLiteral("B-12"))});
    QList<Value> reports;
    auto *view = place(new ExcelView(
            {.value = Value(qint64(3)), .survey = list, .onChanged = [&](const Value &v) {
                 reports.append(v);
             }}));
    // The value given is shown as text before the sheet has ever been opened.
    EXPECT_EQ(view->text()->text(), QStringLiteral("3"));
    // A mandatory reading gets a star after its name in the label.
    EXPECT_EQ(view->field()->input()->label(), QStringLiteral("Vanne *"));

    view->field()->open();
    settleMediaInputs();
    const QList<CheckMarkRow *> rows = view->openRows();
    ASSERT_EQ(rows.size(), 3); // the absent item is left out
    EXPECT_EQ(rows[0]->key(), QStringLiteral("3"));
    EXPECT_TRUE(rows[0]->checked());
    EXPECT_EQ(rows[1]->key(), QStringLiteral("4.5"));
    // Row 1 is item 2 of the list, because the absent item has no row. The position of a row must
    // not be used as an index into the list.
    rows[1]->tap();
    settleMediaInputs();
    ASSERT_EQ(reports.size(), 1);
    // The number itself, not its text.
    EXPECT_EQ(reports[0], Value(4.5));
    EXPECT_EQ(view->text()->text(), QStringLiteral("4.5"));
    EXPECT_EQ(view->chosen(), Value(4.5));
    // A pick closes the sheet as well, without a separate confirmation.
    EXPECT_EQ(view->field()->sheet(), nullptr);
}

TEST_F(MediaInputsTest, AReadOnlyListOpensNoSheetAndTakesNoPick)
{
    Survey list = mediaReading(7);
    list.excelList = TypedList<Value>::fromValues({Value(QStringLiteral("A"))});
    int reports = 0;
    auto *view = place(
            new ExcelView({.survey = list, .readOnly = true, .onChanged = [&](const Value &) {
                               ++reports;
                           }}));
    // The request to open is made directly on the field, so the refusal is checked there and not
    // just in the mouse handling.
    view->field()->open();
    settleMediaInputs();
    EXPECT_EQ(view->field()->sheet(), nullptr);
    ASSERT_TRUE(view->field()->input());
    EXPECT_TRUE(view->field()->input()->isReadOnly());
    // The value is a valid item of the list, so only the read-only state can be what turns it
    // away.
    view->choose(Value(QStringLiteral("A")));
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(view->text()->text().isEmpty());
    EXPECT_TRUE(view->chosen().isNull());
}

// ---- PhotoView

TEST_F(MediaInputsTest, APictureOpensTheBoardWhoseSaveReportsTheFileAndTheDrawing)
{
    QList<std::pair<QString, ValueMap>> saved;
    const Survey photo = mediaReading(14, QStringLiteral("Schéma"));
    auto *view = place(new PhotoView(
            media(),
            {.survey = photo,
             .onSaved = [&](const QString &file, const ValueMap &drawing, const Survey &r) {
                 EXPECT_EQ(r.id, photo.id);
                 saved.append({file, drawing});
             }}));
    // A reading without a value offers the two ways to get a picture and no name.
    ASSERT_FALSE(view->hasPhoto());
    ASSERT_TRUE(view->cameraButton());
    ASSERT_TRUE(view->galleryButton());
    EXPECT_FALSE(view->nameButton());

    const QString file = photoFile();
    view->annotate(file);
    // The board is pushed as a page on the navigator and not placed in the view, so the test
    // fetches it from the top of the stack.
    auto *board = qobject_cast<DrawingBoard *>(navigator.topScreen());
    ASSERT_TRUE(board);
    // The test sizes and shows the board itself, so that the surface is laid out before the mouse
    // positions below are used.
    board->resize(400, 500);
    board->show();
    // The picture may already be loaded. Waiting then for a signal that has passed would run into
    // the 10 second limit, so the state is checked first.
    if (!board->isLoaded())
        runSync(nextSignal(board, &DrawingBoard::settled, 10000));
    ASSERT_TRUE(board->isLoaded());
    QTest::mousePress(board->surface(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(board->surface(), QPoint(60, 40));
    QTest::mouseRelease(board->surface(), Qt::LeftButton, {}, QPoint(120, 60));
    // Saving may close the page and destroy the board, so the pointer is guarded before the board
    // is asked whether it is still saving.
    const QPointer<DrawingBoard> alive(board);
    board->save();
    if (alive && alive->isSaving())
        runSync(nextSignal(alive.data(), &DrawingBoard::settled, 10000));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(saved[0].first.isEmpty());
    // The report carries the drawing twice: the strokes as a list, so that they can be edited
    // again, and the picture with the strokes merged in as a PNG data address.
    EXPECT_TRUE(saved[0].second.value("tracks").isList());
    EXPECT_TRUE(saved[0].second.value("mergedFile").toText().startsWith(u"data:image/png"));
}

TEST_F(MediaInputsTest, APickedPictureAboveTheLimitIsRefusedBeforeTheBoard)
{
    auto *view = place(new PhotoView(media(), {.survey = mediaReading(14)}));
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is stretched to one byte above the limit, the smallest size that must be refused.
    // It holds no picture at all, so the refusal has to come from the size.
    ASSERT_TRUE(file.resize(kImportSizeLimitBytes + 1));
    file.close();
    view->pickedPicture(big);
    EXPECT_EQ(navigator.routeNames(), QStringList{"equipment"});
    // The three ways of showing a message are added up: the user must be told exactly once,
    // whichever way is used.
    EXPECT_EQ(notify.snackBarTexts().size()
                      + notify.callsOf(RecordingNotify::Op::MessageDialog).size()
                      + notify.callsOf(RecordingNotify::Op::Toast).size(),
              1);
    // A file that cannot be read says so and opens nothing either.
    view->pickedPicture(dir.filePath(QStringLiteral("missing.png")));
    EXPECT_EQ(navigator.routeNames(), QStringList{"equipment"});
    EXPECT_TRUE(notify.snackBarTexts().contains(uiText(u"Le fichier n'a pas pu être lu")));
    // Within the limit the board opens.
    view->pickedPicture(photoFile());
    // The same view takes a good picture after two refusals, so a refusal leaves nothing behind
    // that blocks the next pick.
    EXPECT_EQ(navigator.routeNames(), (QStringList{"equipment", "drawing_board"}));
}

TEST_F(MediaInputsTest, APhotoShowsItsNameOpensItsPictureAndAsksForItsRemoval)
{
    Survey photo = mediaReading(14, QStringLiteral("Schéma"));
    photo.value = Value(qint64(55));
    // The description gives the name shown on the button and the file that the picture page and
    // the board open.
    photo.imageConfig = Value(ValueMap{{"nom", Value("pompe-nord.png")},
                                       {"path", Value("public/pompe-nord.png")},
                                       {"file", Value(photoFile())}});
    QList<qint64> removed;
    auto *view = place(new PhotoView(media(), {.survey = photo, .onDelete = [&](const Survey &r) {
                                                   removed.append(r.id);
                                               }}));
    ASSERT_TRUE(view->nameButton());
    EXPECT_EQ(view->nameButton()->toolTip(), QStringLiteral("pompe-nord.png"));
    EXPECT_FALSE(view->cameraButton());
    view->openPicture();
    EXPECT_EQ(navigator.routeNames(), (QStringList{"equipment", "survey_photo"}));
    // The page is taken off again so that the next check starts from "equipment" alone.
    navigator.pop();
    // The stored file without tracks opens the board on the picture.
    view->editDrawing();
    EXPECT_EQ(navigator.routeNames(), (QStringList{"equipment", "drawing_board"}));
    navigator.pop();
    // The click only reports the reading to be removed. The holder changes the reading, which the
    // test does below through setSurvey().
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(removed, QList<qint64>{photo.id});

    // The holder removed it: the buttons come back.
    photo.value = Value();
    photo.imageConfig = Value();
    // The view works on its own copy of the state shown, so changing the local reading has no
    // effect until it is handed over here. The buttons are then swapped in place, in the same
    // view.
    view->setSurvey(photo);
    settleMediaInputs();
    EXPECT_TRUE(view->cameraButton());
    EXPECT_FALSE(view->nameButton());
}

TEST_F(MediaInputsTest, APhotoWithoutItsDescriptionShowsNoNameAndOpensNoEmptyBoard)
{
    Survey photo = mediaReading(14);
    // The value alone makes the reading count as having a photo, so the name button exists
    // although there is no name to put on it.
    photo.value = Value(qint64(55));
    auto *view = place(new PhotoView(media(), {.survey = photo}));
    ASSERT_TRUE(view->nameButton());
    EXPECT_TRUE(view->nameButton()->toolTip().isEmpty());
    // With no description there is neither a file nor a drawing to open. The view shows one
    // message and leaves the route stack as it was.
    view->editDrawing();
    EXPECT_EQ(navigator.routeNames(), QStringList{"equipment"});
    EXPECT_EQ(notify.snackBarTexts(),
              QStringList{uiText(u"Le dessin de la photo ne peut pas être lu")});
}

TEST_F(MediaInputsTest, AReadOnlyPhotoOffersNothingThatChangesIt)
{
    Survey photo = mediaReading(14);
    int removed = 0;
    auto *empty = place(new PhotoView(media(), {.survey = photo, .readOnly = true}));
    EXPECT_FALSE(empty->cameraButton()->isEnabled());
    EXPECT_FALSE(empty->galleryButton()->isEnabled());
    // Both calls pass a readable picture within the limit, so read-only is the only reason left to
    // open nothing. The route check further down covers them.
    empty->annotate(photoFile());
    empty->pickedPicture(photoFile());
    photo.value = Value(qint64(55));
    photo.imageConfig = Value(ValueMap{{"nom", Value("a.png")}, {"file", Value(photoFile())}});
    auto *shown = place(new PhotoView(
            media(), {.survey = photo, .readOnly = true, .onDelete = [&](const Survey &) {
                          ++removed;
                      }}));
    EXPECT_FALSE(shown->editButton()->isEnabled());
    EXPECT_FALSE(shown->deleteButton()->isEnabled());
    shown->editDrawing();
    // Called past the disabled button, with a callback in place that would count a removal if one
    // got through.
    shown->remove();
    EXPECT_EQ(removed, 0);
    // One check for both views: had any of the four blocked calls opened a page, its route would
    // stand here after "equipment".
    EXPECT_EQ(navigator.routeNames(), QStringList{"equipment"});
    // The picture itself can still be looked at.
    shown->openPicture();
    EXPECT_EQ(navigator.routeNames(), (QStringList{"equipment", "survey_photo"}));
}

// ---- the table by reading type

TEST_F(MediaInputsTest, TheTableMakesEachTypesViewAndAPhotoNeedsItsPages)
{
    // The request holds only a pointer to the services, so they are kept in a variable that
    // outlives each view made in the loop.
    const SurveyMediaServices services = media();
    struct Case
    {
        qint64 type;
        bool withMedia;
        const char *className; // none: the placeholder
    };
    // Type 14 comes twice, with and without the services: a photo needs pages to open, so without
    // them the table gives the placeholder instead of a view.
    for (const Case &c :
         {Case{7, false, "tarvik::ExcelView"}, Case{11, false, "tarvik::SignatureView"},
          Case{14, true, "tarvik::PhotoView"}, Case{14, false, nullptr}}) {
        SCOPED_TRACE(c.type);
        SurveyInputRequest request;
        request.survey = mediaReading(c.type);
        request.media = c.withMedia ? &services : nullptr;
        request.parent = &window;
        QWidget *view = makeSurveyInput(request);
        ASSERT_TRUE(view);
        // The class name from the meta object includes the namespace, which is why the expected
        // names carry it.
        if (c.className)
            EXPECT_STREQ(view->metaObject()->className(), c.className);
        else
            EXPECT_EQ(view->objectName(), QStringLiteral("surveyPlaceholder"));
        // This answers for the type and not for the request, so it is true for type 14 even in the
        // round that made a placeholder.
        EXPECT_TRUE(hasSurveyInputView(c.type));
        // The views are not placed in the layout. Each is deleted here so that the next round
        // starts without it.
        delete view;
    }
}

TEST_F(MediaInputsTest, TheTableHandsASignatureAndAClearToTheCallersReport)
{
    // The table reports plain values, while the view reports an optional map. A signature thus
    // arrives as a value holding the map, and a clear as a null value.
    QList<Value> reports;
    SurveyInputRequest request;
    request.survey = mediaReading(11);
    request.onChanged = [&](const Value &v) {
        reports.append(v);
    };
    request.parent = &window;
    auto *view = qobject_cast<SignatureView *>(makeSurveyInput(request));
    ASSERT_TRUE(view);
    // The window is already the parent; placing the view adds it to the layout and settles it
    // before the stroke is sent.
    place(view);
    drawSignatureStroke(*view->pad());
    view->clear();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[0]["signature"].toText().startsWith(u"data:image/png;base64,"));
    EXPECT_TRUE(reports[1].isNull());
}

} // namespace
