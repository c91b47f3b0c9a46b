// The readings views in virtual time: one save 2,500 ms after the last change, none for a
// cleared value, a change still waiting saved when the view goes, and nothing changeable or
// saved when read-only; the shared input of each type that has one, its report saved and its
// view made again when the holder drops the value.

#include "modules/equipment/equipment_survey_views.h"

#include "blocs/equipment/equipment_fixture.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/option_lists.h"
#include "components/signature/signature_pad.h"
#include "components/survey/media_inputs.h"
#include "components/survey/survey_input_factory.h"
#include "core/timers.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/survey_repository.h"
#include "storages/activity_boxes.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The save route. saves() counts the PUT requests sent here, so each count in these tests is a
// number of requests, not of changed readings.
const QString kUpdate = QStringLiteral("/api/v3/equipment_survey/update");
// Removing a photo posts here and does not go through kUpdate, which is why saves() doesn't see it
// and the tests count these requests separately.
const QString kCapturedValue = QStringLiteral("/api/equipment/releves/set-captured-value");

// A list, a signature, a photo that has its picture, and an audio reading.
const QByteArray kMediaReadings = R"([
    {"object_propriete_id": 1, "name": "Vanne", "type": 7, "equipement_id": 7, "idx": 1,
     "excels": {"name": "Vannes", "list": ["V-1", "V-2", null]}},
    {"object_propriete_id": 2, "name": "Visa", "type": 11, "equipement_id": 7, "idx": 2},
    {"object_propriete_id": 3, "name": "Schéma", "type": 14, "equipement_id": 7, "idx": 3,
     "value": 55, "valeur": {"nom": "schema.png", "path": "public/schema.png"}},
    {"object_propriete_id": 4, "name": "Bruit", "type": 13, "equipement_id": 7, "idx": 4,
     "value": "bruit.m4a"}])";

// Draws one stroke by handing the pad a press, a move and a release directly. sendEvent delivers
// each before it returns, so the whole stroke is done when this returns; what the pad reports to
// the bloc still needs settle().
void strokeOn(SignaturePad &pad)
{
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, pad.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&pad, &e);
    };
    // The last argument is the set of buttons held after the event: left during the press and the
    // move, none once it is released.
    send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    send(QEvent::MouseMove, {70, 40}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {70, 40}, Qt::NoButton);
}

// Runs the readings views against a real bloc, a fake server and timers that move only through
// advance(). A test opens a view, types or clicks, lets settle() carry the change into the bloc,
// then moves the time and counts the PUTs with saves(). The helpers reach the inputs through
// view->content(), so openTab() or openMediaTab() must come first; tests of a record use
// record->content() themselves.
class EquipmentSurveyViewsTest : public EquipmentTest
{
protected:
    void SetUp() override
    {
        // The base goes first because store, dereferenced on the next line, belongs to it.
        EquipmentTest::SetUp();
        // The box must exist before the bloc, which is built on it.
        readings = std::make_unique<SurveyBox>(*store);
        surveysBloc = std::make_unique<EquipmentSurveyBloc>(surveys, assets, fichiers, *readings);
        // Readings 1 to 3 are the ones the view shows; reading 4, of type 16, is there to be left
        // out. None has a value, so a null value later means that nothing was entered.
        server.route("GET", "/api/releves/get-all-values/7/Releves",
                     FakeAnswer::json(QByteArray(R"([
            {"object_propriete_id": 1, "name": "Pression", "type": 1, "equipement_id": 7, "idx": 1},
            {"object_propriete_id": 2, "name": "Note", "type": 2, "equipement_id": 7, "idx": 2},
            {"object_propriete_id": 3, "name": "Jour", "type": 5, "equipement_id": 7, "idx": 3},
            {"object_propriete_id": 4, "name": "Vide", "type": 16, "equipement_id": 7, "idx": 4}])")));
        server.route("PUT", kUpdate, FakeAnswer::json(QByteArray("{}")));
    }
    void TearDown() override
    {
        // Dropping a view can save a waiting change, as AChangeWaitingWhenTheViewGoesIsSaved
        // shows, so the views go while the bloc still lives. settle() then lets that work finish
        // before the bloc and the base are taken down.
        view.reset();
        record.reset();
        settle();
        surveysBloc.reset();
        EquipmentTest::TearDown();
    }
    void settle()
    {
        // The first pass delivers events that may give the bloc work, runSync waits for that work,
        // and the second pass delivers what the bloc's new state has posted to the views. Without
        // the last pass a test could look at a view that is still out of date.
        QCoreApplication::processEvents();
        runSync(surveysBloc->idle());
        QCoreApplication::processEvents();
    }
    EquipmentSurveyView &openTab(bool readOnly = false)
    {
        // No media services are passed, which is what makes a photo show as text in
        // WithoutMediaAPhotoShowsAsText.
        view = std::make_unique<EquipmentSurveyView>(*surveysBloc, notify, timers, node(7, "Pompe"),
                                                     readOnly);
        settle();
        return *view;
    }
    EquipmentSurveyView &openMediaTab(bool readOnly = false)
    {
        // Takes the place of the answer set in SetUp() and has to be set before the view is made,
        // since opening the view loads the readings.
        server.route("GET", "/api/releves/get-all-values/7/Releves",
                     FakeAnswer::json(kMediaReadings));
        view = std::make_unique<EquipmentSurveyView>(
                *surveysBloc, notify, timers, node(7, "Pompe"), readOnly, nullptr,
                std::make_shared<SurveyMediaServices>(SurveyMediaServices{navigator, notify}));
        // The size and show() give the pad and the photo buttons real geometry for the mouse
        // events sent to them.
        view->resize(420, 900);
        view->show();
        settle();
        return *view;
    }
    template<typename View>
    View *shown(qint64 readingId) const
    {
        // The cast gives null when the reading's view is of another type, so a check on
        // shown<View>() tests the kind of input as well as its presence.
        return qobject_cast<View *>(view->content()->viewOf(readingId));
    }
    // Types after whatever the input already holds: type(1, "1") and then type(1, "2") leave "12".
    void type(qint64 readingId, const QString &text)
    {
        BaseInput *input = view->content()->inputOf(readingId);
        // In a helper, ASSERT_TRUE leaves only the helper; the calling test is marked as failed
        // but runs on.
        ASSERT_TRUE(input);
        input->editor()->setFocus();
        QTest::keyClicks(input->editor(), text);
        settle();
    }
    void clear(qint64 readingId)
    {
        BaseInput *input = view->content()->inputOf(readingId);
        ASSERT_TRUE(input);
        // One-line or wrapping, as the reading's input has it.
        if (input->lineEditor())
            input->lineEditor()->selectAll();
        else
            input->fieldEditor()->selectAll();
        // With everything selected, one Backspace empties the field in a single change, so no
        // shorter text is reported on the way as a value of its own.
        QTest::keyClick(input->editor(), Qt::Key_Backspace);
        settle();
    }
    // Fires the timers that fall due, then settles, so a save they start has passed through the
    // bloc before the test checks anything.
    void advance(qint64 ms)
    {
        timers.advance(ms);
        settle();
    }
    qsizetype saves() const { return server.requestsTo(kUpdate).size(); }
    // Reads the bloc's state, not the input, so it shows what was really reported. An unknown id
    // gives the same null as a reading without a value.
    Value valueOf(qint64 id) const
    {
        for (const Survey &s : surveysBloc->state().data) {
            if (s.id == id)
                return s.value;
        }
        return {};
    }

    // The repositories are built on the base's client, which exists before these members are
    // initialised.
    SurveyRepository surveys{client};
    AssetRepository assets{client};
    FichierRepository fichiers{client};
    // Declared before the bloc, so that it is destroyed after it.
    std::unique_ptr<SurveyBox> readings;
    std::unique_ptr<EquipmentSurveyBloc> surveysBloc;
    RecordingNotify notify;
    RecordingNavigator navigator{QStringLiteral("equipment")};
    // Declared before view and record, so it outlives both; a view can go while a timer it set is
    // still waiting here.
    ManualTimers timers;
    std::unique_ptr<EquipmentSurveyView> view;
    std::unique_ptr<EquipmentSurveyRecord> record;
};

TEST_F(EquipmentSurveyViewsTest, QuickChangesSaveOnce2500MsAfterTheLast)
{
    openTab();
    ASSERT_EQ(view->content()->shownReadings(), (QList<qint64>{1, 2, 3}));
    // The typed values are the shared inputs', not the plain field.
    EXPECT_FALSE(view->content()->showsAsText(1));
    EXPECT_FALSE(view->content()->showsAsText(2));
    // The delay is shared by the whole tab. The changes come at 0, 1000 and 2000 ms, so the save
    // is due at 4500: nothing at 4499, one request a millisecond later. A delay per reading would
    // already have saved reading 1 at 3500.
    type(1, "1");
    advance(1000);
    type(1, "2");
    advance(1000);
    type(2, "ok");
    advance(2499);
    EXPECT_EQ(saves(), 0);
    advance(1);
    ASSERT_TRUE(server.waitUntil([&] { return saves() == 1; }));
    settle();
    EXPECT_EQ(saves(), 1);
    // The saved readings are the typed ones, and the save is confirmed once.
    const QByteArray body = server.requestsTo(kUpdate).first().body;
    // Both keystrokes arrive as one value, sent as the quoted text "12".
    EXPECT_TRUE(body.contains("\"12\"")) << body.constData();
    EXPECT_EQ(notify.callsOf(RecordingNotify::Op::SnackBar).size(), 1);
    // Runs well past the due time to show that the earlier changes leave no second save behind.
    advance(5000);
    EXPECT_EQ(saves(), 1);
}

TEST_F(EquipmentSurveyViewsTest, AClearedValueChangesTheReadingWithoutASave)
{
    openTab();
    type(2, "x");
    advance(2500);
    ASSERT_TRUE(server.waitUntil([&] { return saves() == 1; }));
    settle();
    // Typing "y" starts a new delay and the clearing does not call it off, so one more save comes
    // although the value is null by then.
    type(2, "y");
    clear(2);
    EXPECT_TRUE(valueOf(2).isNull());
    // Only the change before the clearing asks for a save.
    advance(2500);
    ASSERT_TRUE(server.waitUntil([&] { return saves() == 2; }));
    timers.advance(10'000);
    settle();
    EXPECT_EQ(saves(), 2);
    // Nothing was typed into reading 1, so this Backspace meets an empty field and must not ask
    // for a save either.
    clear(1);
    advance(10'000);
    EXPECT_EQ(saves(), 2);
}

TEST_F(EquipmentSurveyViewsTest, AChangeWaitingWhenTheViewGoesIsSaved)
{
    openTab();
    type(1, "7");
    // Only 1000 of the 2500 ms have passed, so the save that follows comes from the view going and
    // not from the timer.
    advance(1000);
    view.reset();
    settle();
    ASSERT_TRUE(server.waitUntil([&] { return saves() == 1; }));
    // The timer it set finds nothing to do.
    advance(5000);
    EXPECT_EQ(saves(), 1);
}

TEST_F(EquipmentSurveyViewsTest, ReadOnlyReadingsNeitherChangeNorSave)
{
    openTab(true);
    BaseInput *input = view->content()->inputOf(1);
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->isReadOnly());
    // Emits the signal by hand because a read-only editor takes no keys; this checks that the view
    // itself ignores a reported change.
    Q_EMIT input->changed(QStringLiteral("5"));
    settle();
    EXPECT_TRUE(valueOf(1).isNull());
    // With no change accepted, closing the view has nothing to save.
    view.reset();
    advance(5000);
    EXPECT_EQ(saves(), 0);
}

TEST_F(EquipmentSurveyViewsTest, ARecordShowsItsListedTypesInTheHoldersOrder)
{
    // Here the test loads the readings into the bloc before the record is made, a step that
    // openTab() does not need.
    surveysBloc->add(SurveyGetByEquipmentEvent{node(7, "Pompe")});
    settle();
    // The list holds types, not reading ids: type 5 is reading 3 and type 1 is reading 1. They
    // come out as 1, 3 because the order follows the readings and not the list.
    record = std::make_unique<EquipmentSurveyRecord>(*surveysBloc, timers, node(7, "Pompe"),
                                                     QList<qint64>{5, 1}, "Relevés", false);
    EXPECT_EQ(record->content()->shownReadings(), (QList<qint64>{1, 3}));
    EXPECT_FALSE(record->content()->showsEmpty());
    // An empty list of types means no readings, not all of them.
    EquipmentSurveyRecord none(*surveysBloc, timers, node(7, "Pompe"), {}, "Relevés", false);
    EXPECT_TRUE(none.content()->showsEmpty());
    EXPECT_TRUE(none.content()->shownReadings().isEmpty());
}

TEST_F(EquipmentSurveyViewsTest, ARecordSavesItsChangesAfterTheDelayToo)
{
    surveysBloc->add(SurveyGetByEquipmentEvent{node(7, "Pompe")});
    settle();
    record = std::make_unique<EquipmentSurveyRecord>(*surveysBloc, timers, node(7, "Pompe"),
                                                     QList<qint64>{1}, "Relevés", false);
    BaseInput *input = record->content()->inputOf(1);
    ASSERT_TRUE(input);
    input->editor()->setFocus();
    QTest::keyClicks(input->editor(), "4");
    settle();
    // No tab is open here, so the PUT can only come from the record's own delay.
    advance(2500);
    ASSERT_TRUE(server.waitUntil([&] { return saves() == 1; }));
}

TEST_F(EquipmentSurveyViewsTest, EachTypeWithASharedInputShowsItAndTheOthersTheirValue)
{
    openMediaTab();
    ASSERT_EQ(view->content()->shownReadings(), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_TRUE(shown<ExcelView>(1));
    EXPECT_TRUE(shown<SignatureView>(2));
    ASSERT_TRUE(shown<PhotoView>(3));
    EXPECT_TRUE(shown<PhotoView>(3)->hasPhoto());
    // A type without a shared input keeps its value as unchangeable text.
    EXPECT_EQ(view->content()->showsAsText(4), !hasSurveyInputView(13));
    if (view->content()->showsAsText(4)) {
        ASSERT_TRUE(view->content()->inputOf(4));
        EXPECT_TRUE(view->content()->inputOf(4)->isReadOnly());
    }
}

TEST_F(EquipmentSurveyViewsTest, AListPickAndASignatureAreSavedAndTheirViewsFollowTheHolder)
{
    openMediaTab();
    ExcelView *list = shown<ExcelView>(1);
    ASSERT_TRUE(list);
    // Picks the entry without opening the option list; the view reports it as if the user had.
    list->choose(Value(QStringLiteral("V-2")));
    SignatureView *signature = shown<SignatureView>(2);
    ASSERT_TRUE(signature && signature->pad());
    strokeOn(*signature->pad());
    settle();
    EXPECT_EQ(valueOf(1), Value(QStringLiteral("V-2")));
    // A signature is stored as a map whose "signature" entry is a PNG data URL, not as plain text.
    EXPECT_TRUE(valueOf(2)["signature"].toText().startsWith(u"data:image/png;base64,"));
    // The views that reported stay: nothing the user did is drawn again.
    EXPECT_EQ(shown<ExcelView>(1), list);
    EXPECT_EQ(shown<SignatureView>(2), signature);

    advance(2500);
    ASSERT_TRUE(server.waitUntil([&] { return saves() == 1; }));
    settle();
    const QByteArray body = server.requestsTo(kUpdate).first().body;
    EXPECT_TRUE(body.contains("V-2")) << body.constData();
    EXPECT_TRUE(body.contains("data:image/png;base64,")) << body.constData();
    // The save dropped the values: the inputs show none again.
    ASSERT_TRUE(shown<ExcelView>(1));
    EXPECT_TRUE(shown<ExcelView>(1)->text()->text().isEmpty());
    ASSERT_TRUE(shown<SignatureView>(2));
    EXPECT_TRUE(shown<SignatureView>(2)->controller()->isEmpty());
    // The photo keeps its picture across the save.
    EXPECT_TRUE(shown<PhotoView>(3)->hasPhoto());
}

TEST_F(EquipmentSurveyViewsTest, APhotoIsRemovedThroughTheHolder)
{
    server.route("POST", kCapturedValue, FakeAnswer::json(QByteArray("{}")));
    openMediaTab();
    PhotoView *photo = shown<PhotoView>(3);
    ASSERT_TRUE(photo && photo->deleteButton());
    QTest::mouseClick(photo->deleteButton(), Qt::LeftButton);
    // No time is advanced: unlike a typed value, a removal is sent at once.
    ASSERT_TRUE(server.waitUntil([&] { return server.requestsTo(kCapturedValue).size() == 1; }));
    settle();
    EXPECT_TRUE(valueOf(3).isNull());
    // The photo view stays the same object and changes in place, so the pointer may still be used
    // below.
    ASSERT_EQ(shown<PhotoView>(3), photo);
    EXPECT_FALSE(photo->hasPhoto());
    EXPECT_TRUE(photo->cameraButton());
}

TEST_F(EquipmentSurveyViewsTest, AReadOnlyTabShowsEveryInputUnchangeable)
{
    openMediaTab(true);
    ASSERT_TRUE(shown<ExcelView>(1));
    // choose() and, further down, remove() are called directly, past any disabled button, so the
    // read-only rule has to hold inside the views too.
    shown<ExcelView>(1)->choose(Value(QStringLiteral("V-1")));
    ASSERT_TRUE(shown<SignatureView>(2) && shown<SignatureView>(2)->pad());
    strokeOn(*shown<SignatureView>(2)->pad());
    EXPECT_FALSE(shown<SignatureView>(2)->clearButton()->isEnabled());
    ASSERT_TRUE(shown<PhotoView>(3));
    EXPECT_FALSE(shown<PhotoView>(3)->deleteButton()->isEnabled());
    shown<PhotoView>(3)->remove();
    settle();
    EXPECT_TRUE(valueOf(1).isNull());
    EXPECT_TRUE(valueOf(2).isNull());
    // The photo came with a value, so here a value that is still set is the proof that nothing was
    // removed.
    EXPECT_FALSE(valueOf(3).isNull());
    advance(5000);
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(server.requestsTo(kCapturedValue).isEmpty());
}

TEST_F(EquipmentSurveyViewsTest, WithoutMediaAPhotoShowsAsText)
{
    // The same readings as in openMediaTab(), but opened without media services: the photo falls
    // back to text while the list, which does not need them, keeps its input.
    server.route("GET", "/api/releves/get-all-values/7/Releves", FakeAnswer::json(kMediaReadings));
    openTab();
    EXPECT_FALSE(shown<PhotoView>(3));
    EXPECT_TRUE(view->content()->showsAsText(3));
    EXPECT_TRUE(shown<ExcelView>(1));
}

} // namespace
