#include "components/inputs/base_input.h"
#include "components/survey/capture_box.h"
#include "components/survey/choice_inputs.h"
#include "components/survey/device_inputs.h"
#include "components/survey/pick_look.h"
#include "components/survey/survey_input_factory.h"
#include "platform/fakes/fake_services.h"
#include "platform/nfc.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <memory>

using namespace tarvik;
using tarvik::fakes::FakeGeolocation;
using tarvik::testing::RecordingNavigator;
using tarvik::testing::RecordingNotify;

namespace {

// Waits ms if positive, then makes four passes, so that a coroutine resumed in one pass can have
// its follow-up work run in the next.
void settleDevices(int ms = 0)
{
    if (ms > 0)
        QTest::qWait(ms);
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

Survey deviceReading(qint64 type, Value value = {})
{
    Survey s;
    s.id = 70;
    s.name = QStringLiteral("Badge du local");
    s.type = type;
    s.value = std::move(value);
    return s;
}

// Answers the availability question when the test opens the gate, or at once.
class GatedNfcReader final : public NfcReader
{
public:
    bool available = true;
    bool holdAnswer = false;
    bool failStop = false;
    int stops = 0;
    QTimer gate;

    GatedNfcReader() { gate.setSingleShot(true); }
    QCoro::Task<bool> isAvailable() override
    {
        // Suspends until a test starts the gate. The flag is read after the wait, so the answer is
        // the value it holds once the gate has opened.
        if (holdAnswer)
            co_await qCoro(&gate, &QTimer::timeout);
        co_return available;
    }
    QCoro::Task<void> stopSession() override
    {
        // Counted before the throw, so failing attempts show up in stops too.
        ++stops;
        if (failStop)
            throw PlatformError(QStringLiteral("busy"), QStringLiteral("session busy"));
        // Makes the function a coroutine: the error then travels inside the task to whoever awaits
        // it, instead of being thrown straight at the caller.
        co_return;
    }
};

} // namespace

TEST(SurveyDeviceMatch, TheMarkComparesTheValueWithTheExpectedOne)
{
    const QString code = QStringLiteral("3760-0042");
    struct Case
    {
        std::optional<QString> value;
        std::optional<QString> expected;
        SurveyMatch match;
    };
    // No value gives no mark, while a value with nothing expected counts as differing. Two empty
    // strings match, because an empty string is a value and a nullopt is not.
    const QList<Case> cases = {
            {std::nullopt, code, SurveyMatch::None},
            {code, code, SurveyMatch::Matches},
            {QStringLiteral("3760-0043"), code, SurveyMatch::Differs},
            {code, std::nullopt, SurveyMatch::Differs},
            {QString(), QString(), SurveyMatch::Matches},
    };
    for (const Case &c : cases)
        EXPECT_EQ(surveyMatch(c.value, c.expected), c.match) << c.value.value_or("-").toStdString();
    EXPECT_EQ(surveyReadingText(Value(qint64(42))), QStringLiteral("42"));
    EXPECT_EQ(surveyReadingText(Value()), std::nullopt);
}

TEST(SurveyBarCode, TheMarkReadsTheReadingsValue)
{
    RecordingNavigator navigator(QStringLiteral("capture"));
    const QString code = QStringLiteral("3760-0042");
    const QList<std::pair<Value, SurveyMatch>> cases = {
            {Value(), SurveyMatch::None},
            {Value(code), SurveyMatch::Matches},
            {Value(QStringLiteral("9999")), SurveyMatch::Differs},
    };
    for (const auto &[value, match] : cases) {
        Survey s = deviceReading(10, value);
        s.codeBarres = code;
        // The value param is a decoy: were it used, the null reading would show a mark and the
        // matching one would differ.
        BarCodeView view(navigator, {.survey = s, .value = QStringLiteral("ignored")});
        EXPECT_EQ(view.mark()->match(), match) << value.textForm().toStdString();
        // The view is not shown in this test, so isVisible would be false in each case;
        // isVisibleTo tells whether the mark would appear along with the view.
        EXPECT_EQ(view.mark()->isVisibleTo(&view), match != SurveyMatch::None);
    }
}

TEST(SurveyBarCode, AScanIsReportedAndJudgedAndAClosedPageReportsNothing)
{
    RecordingNavigator navigator(QStringLiteral("capture"));
    QStringList reported;
    Survey s = deviceReading(10);
    s.codeBarres = QStringLiteral("3760-0042");
    BarCodeView view(navigator, {.survey = s, .onChanged = [&](const QString &c) {
                                     reported.append(c);
                                 }});
    view.show();
    settleDevices();

    QTest::mouseClick(view.scanButton(), Qt::LeftButton);
    settleDevices();
    ASSERT_EQ(navigator.routeNames(), QStringList({"capture", "scan_qr_code"}));
    // A second press while the page is open opens no second page.
    QTest::mouseClick(view.scanButton(), Qt::LeftButton);
    settleDevices();
    EXPECT_EQ(navigator.stack().size(), 2);
    // Popped without a value, as when the user leaves the page without scanning: nothing is
    // reported and the mark stays off.
    navigator.pop();
    settleDevices();
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(view.scanned(), QString());
    EXPECT_EQ(view.mark()->match(), SurveyMatch::None);

    QTest::mouseClick(view.scanButton(), Qt::LeftButton);
    settleDevices();
    // The button works again once the first page has closed, and after three presses this code is
    // the one report.
    navigator.pop(Value(QStringLiteral("3760-0042")));
    settleDevices();
    EXPECT_EQ(reported, QStringList{QStringLiteral("3760-0042")});
    EXPECT_EQ(view.mark()->match(), SurveyMatch::Matches);
}

TEST(SurveyBarCode, ReadOnlyOpensNoScanPage)
{
    RecordingNavigator navigator(QStringLiteral("capture"));
    BarCodeView view(navigator, {.survey = deviceReading(10), .readOnly = true});
    view.show();
    settleDevices();
    EXPECT_FALSE(view.scanButton()->isEnabled());
    QTest::mouseClick(view.scanButton(), Qt::LeftButton);
    settleDevices();
    EXPECT_EQ(navigator.routeNames(), QStringList{QStringLiteral("capture")});
}

TEST(SurveyBarCode, AViewGoneWhileTheScanPageIsOpenIsLeftAlone)
{
    RecordingNavigator navigator(QStringLiteral("capture"));
    int reports = 0;
    auto view = std::make_unique<BarCodeView>(
            navigator,
            BarCodeView::Params{.survey = deviceReading(10), .onChanged = [&](const QString &) {
                                    ++reports;
                                }});
    view->show();
    QTest::mouseClick(view->scanButton(), Qt::LeftButton);
    settleDevices();
    // The view goes while its scan is outstanding. The result that follows has to be dropped
    // without a call to onChanged or any access to the destroyed view.
    view.reset();
    navigator.pop(Value(QStringLiteral("3760-0042")));
    settleDevices();
    EXPECT_EQ(reports, 0);
}

TEST(SurveyNfc, TheMarkAndTheButtonFollowTheTagRead)
{
    GatedNfcReader reader;
    RecordingNotify notify;
    Survey s = deviceReading(9);
    s.tagNFC = QStringLiteral("04:A2:19");
    s.obligatoire = true;
    struct Case
    {
        std::optional<QString> value;
        std::optional<QString> tag;
        SurveyMatch match;
        QString button;
    };
    // An empty reading shows its name, with an asterisk because it is mandatory; a read tag takes
    // the name's place. With no expected tag the value still shows but is marked as differing.
    const QList<Case> cases = {
            {std::nullopt, s.tagNFC, SurveyMatch::None, QStringLiteral("Badge du local *")},
            {s.tagNFC, s.tagNFC, SurveyMatch::Matches, QStringLiteral("04:A2:19")},
            {QStringLiteral("04:A2:19"), std::nullopt, SurveyMatch::Differs,
             QStringLiteral("04:A2:19")},
    };
    for (const Case &c : cases) {
        Survey reading = s;
        reading.tagNFC = c.tag;
        NfcView view(reader, notify, {.survey = reading, .value = c.value});
        EXPECT_EQ(view.mark()->match(), c.match);
        EXPECT_EQ(view.button()->text(), c.button);
    }
}

TEST(SurveyNfc, UntilTheReaderAnswersTheButtonIsOffAndTheMessageShows)
{
    GatedNfcReader reader;
    // Set before the view is built, because the view asks about the reader without being told to.
    reader.holdAnswer = true;
    RecordingNotify notify;
    NfcView view(reader, notify, {.survey = deviceReading(9)});
    view.show();
    settleDevices();
    EXPECT_FALSE(view.button()->isEnabled());
    EXPECT_TRUE(view.unavailableText()->isVisible());
    // In the red of errors, never in the success colour.
    const QColor shown = view.unavailableText()->palette().color(QPalette::WindowText);
    EXPECT_EQ(shown, pickLook().hint);
    EXPECT_NE(shown, currentTheme().noticeSuccess);
    // A timer of 0 fires on the next round of the event loop and resumes isAvailable, which then
    // answers true.
    reader.gate.start(0);
    settleDevices(20);
    EXPECT_TRUE(view.isAvailable());
    EXPECT_TRUE(view.button()->isEnabled());
    EXPECT_FALSE(view.unavailableText()->isVisible());
}

TEST(SurveyNfc, NoReaderOrAReadOnlyViewLeavesTheButtonOff)
{
    RecordingNotify notify;
    {
        NfcView view(noNfcReader(), notify, {.survey = deviceReading(9)});
        view.show();
        settleDevices();
        EXPECT_FALSE(view.button()->isEnabled());
        EXPECT_TRUE(view.unavailableText()->isVisible());
    }
    GatedNfcReader reader;
    NfcView view(reader, notify, {.survey = deviceReading(9), .readOnly = true});
    view.show();
    settleDevices();
    // The reader is there, so the message stays hidden; read-only by itself keeps the button off.
    EXPECT_TRUE(view.isAvailable());
    EXPECT_FALSE(view.button()->isEnabled());
    EXPECT_FALSE(view.unavailableText()->isVisible());
}

TEST(SurveyNfc, TheSessionStopsWhenTheViewGoesAndAFailureIsShownInRed)
{
    for (const bool fail : {false, true}) {
        GatedNfcReader reader;
        reader.failStop = fail;
        RecordingNotify notify;
        {
            // The braces end the view's life here, while reader and notify live on: the stop begun
            // by its destruction can still use both when the events are processed.
            NfcView view(reader, notify, {.survey = deviceReading(9)});
        }
        settleDevices();
        EXPECT_EQ(reader.stops, 1);
        if (!fail) {
            EXPECT_TRUE(notify.calls().isEmpty());
            continue;
        }
        ASSERT_EQ(notify.calls().size(), 1);
        EXPECT_EQ(notify.calls().at(0).text, QStringLiteral("NFC can not stop session."));
        EXPECT_EQ(notify.calls().at(0).kind, NoticeKind::Error);
    }
}

TEST(SurveyLocation, PositionsAreWrittenAsTheShortestNumbers)
{
    EXPECT_EQ(surveyPositionText(45, 5), QStringLiteral("45.0, 5.0"));
    EXPECT_EQ(surveyPositionText(48.8566, 2.3522), QStringLiteral("48.8566, 2.3522"));
    // As doubles, 0.1 + 0.2 is not exactly 0.3. The text carries just the digits needed to read
    // the same number back, with no rounding to a fixed count of decimals, and whole numbers keep
    // one decimal.
    EXPECT_EQ(surveyPositionText(-33.123456789012, 0.1 + 0.2),
              QStringLiteral("-33.123456789012, 0.30000000000000004"));
}

TEST(SurveyLocation, ATapFillsThePositionAndReportsIt)
{
    FakeGeolocation geo;
    geo.position = GeoPosition{48.8566, 2.3522, 5, {}};
    RecordingNotify notify;
    QStringList reported;
    LocationView view(geo, notify,
                      {.survey = deviceReading(8),
                       .value = QStringLiteral("45.0, 5.0"),
                       .onChanged = [&](const QString &t) {
                           reported.append(t);
                       }});
    view.resize(390, 160);
    view.show();
    settleDevices();
    EXPECT_EQ(view.text(), QStringLiteral("45.0, 5.0"));
    // Typing goes nowhere.
    view.input()->editor()->setFocus();
    QTest::keyClicks(view.input()->editor(), QStringLiteral("12"));
    EXPECT_EQ(view.text(), QStringLiteral("45.0, 5.0"));

    // The press lands on the line editor itself, so the view has to catch it there and start
    // locating.
    QTest::mouseClick(view.input()->editor(), Qt::LeftButton);
    settleDevices();
    EXPECT_EQ(reported, QStringList{QStringLiteral("48.8566, 2.3522")});
    EXPECT_EQ(view.text(), QStringLiteral("48.8566, 2.3522"));
    EXPECT_TRUE(notify.calls().isEmpty());
}

TEST(SurveyLocation, ARefusedOrFailedRequestKeepsTheTextAndSaysSo)
{
    struct Case
    {
        const char *what;
        std::function<void(FakeGeolocation &)> set;
        QString notice;
    };
    const QList<Case> cases = {
            {"service off", [](FakeGeolocation &g) { g.enabled = false; },
             QStringLiteral("La localisation est désactivée sur cet appareil.")},
            {"refused",
             [](FakeGeolocation &g) {
                 // Both are set, the state found at first and the answer to the request that
                 // follows, so that asking does not end in a grant.
                 g.permission = LocationPermission::denied;
                 g.answerToRequest = LocationPermission::denied;
             },
             QStringLiteral("L'accès à la position a été refusé.")},
            {"no fix", [](FakeGeolocation &g) { g.position.reset(); },
             QStringLiteral("La position n'a pas pu être obtenue.")},
    };
    for (const Case &c : cases) {
        FakeGeolocation geo;
        c.set(geo);
        RecordingNotify notify;
        int reports = 0;
        LocationView view(geo, notify,
                          {.survey = deviceReading(8),
                           .value = QStringLiteral("45.0, 5.0"),
                           .onChanged = [&](const QString &) {
                               ++reports;
                           }});
        view.locate();
        settleDevices();
        EXPECT_EQ(view.text(), QStringLiteral("45.0, 5.0")) << c.what;
        EXPECT_EQ(reports, 0) << c.what;
        ASSERT_EQ(notify.calls().size(), 1) << c.what;
        EXPECT_EQ(notify.calls().at(0).text, c.notice) << c.what;
        EXPECT_EQ(notify.calls().at(0).kind, NoticeKind::Error) << c.what;
        // The flag has to come down on failure too, otherwise the view would look busy for good.
        EXPECT_FALSE(view.isLocating()) << c.what;
    }
}

TEST(SurveyLocation, ReadOnlyAsksForNothing)
{
    FakeGeolocation geo;
    RecordingNotify notify;
    int reports = 0;
    LocationView view(
            geo, notify,
            {.survey = deviceReading(8), .readOnly = true, .onChanged = [&](const QString &) {
                 ++reports;
             }});
    view.show();
    settleDevices();
    QTest::mouseClick(view.input()->editor(), Qt::LeftButton);
    // After the tap the method is called directly, since read-only has to hold inside locate and
    // not just in the handling of the tap.
    view.locate();
    settleDevices();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(view.text(), QString());
    EXPECT_TRUE(view.input()->isReadOnly());
}

namespace {

struct PickTableRun
{
    RecordingNavigator navigator{QStringLiteral("capture")};
    RecordingNotify notify;
    FakeGeolocation geo;
    GatedNfcReader nfc;
    StateHolder<StatusState> statuses;
    // Built from the members above it. Members are initialised in the order they are declared, so
    // this one has to stay below them.
    SurveyDeviceServices devices{navigator, notify, geo, nfc, statuses};
    QList<Value> reports;

    // Returns a widget without a parent, which the caller owns. The request points to devices and
    // calls back into this struct, so the run has to outlive the widget.
    QWidget *make(Survey survey, Value value, bool withDevices, bool readOnly = false)
    {
        SurveyInputRequest r;
        r.survey = std::move(survey);
        r.value = std::move(value);
        r.readOnly = readOnly;
        r.devices = withDevices ? &devices : nullptr;
        r.onChanged = [this](const Value &v) {
            reports.append(v);
        };
        return makeSurveyInput(r);
    }
};

} // namespace

TEST(SurveyPickTable, EachTypeHasItsViewAndReportsTheHeldValue)
{
    PickTableRun run;
    for (const qint64 type : {3, 4, 8, 9, 10, 18})
        EXPECT_TRUE(hasSurveyInputView(type)) << type;

    Survey choice = deviceReading(4);
    choice.choices = TypedList<Option>(QList<Option>{{1, QStringLiteral("A"), false}});
    std::unique_ptr<QWidget> multiple(
            run.make(choice, Value(ValueList{Value(QStringLiteral("A"))}), false));
    auto *view = qobject_cast<SurveyMultipleChoiceView *>(multiple.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->chosen(), QStringList{QStringLiteral("A")});
    view->resize(300, 200);
    view->show();
    settleDevices();
    // A is ticked at the start, so this click unticks it.
    QTest::mouseClick(view->rows().at(0), Qt::LeftButton, {}, QPoint(200, 10));
    view->flush();
    ASSERT_EQ(run.reports.size(), 1);
    EXPECT_EQ(run.reports.at(0), Value(ValueList{}));

    std::unique_ptr<QWidget> location(run.make(deviceReading(8), Value(), true));
    static_cast<LocationView *>(location.get())->locate();
    settleDevices();
    ASSERT_EQ(run.reports.size(), 2);
    EXPECT_EQ(run.reports.at(1), Value(QStringLiteral("45.0, 5.0")));
}

TEST(SurveyPickTable, ReadOnlyAndMissingServicesReachTheDeviceViews)
{
    PickTableRun run;
    for (const bool withDevices : {false, true}) {
        // Two rounds with one obstacle each: first no services and an editable view, then services
        // and a read-only view. Either one has to be enough to keep the views from acting.
        const bool readOnly = withDevices;
        std::unique_ptr<QWidget> barCode(
                run.make(deviceReading(10), Value(), withDevices, readOnly));
        EXPECT_FALSE(static_cast<BarCodeView *>(barCode.get())->scanButton()->isEnabled());
        std::unique_ptr<QWidget> location(
                run.make(deviceReading(8), Value(), withDevices, readOnly));
        static_cast<LocationView *>(location.get())->locate();
        std::unique_ptr<QWidget> state(run.make(deviceReading(18), Value(), withDevices, readOnly));
        // A reading without selections would still open an empty sheet, so a null here comes from
        // the missing services or from read-only.
        EXPECT_FALSE(static_cast<EtatEquipmentView *>(state.get())->openSheet());
        std::unique_ptr<QWidget> nfc(run.make(deviceReading(9), Value(), withDevices, readOnly));
        // Lets the NFC view receive its answer; in the second round the reader is available, so
        // read-only is what holds the button off.
        settleDevices();
        EXPECT_FALSE(static_cast<NfcView *>(nfc.get())->button()->isEnabled());
    }
    EXPECT_TRUE(run.reports.isEmpty());
    EXPECT_EQ(run.navigator.routeNames(), QStringList{QStringLiteral("capture")});
}
