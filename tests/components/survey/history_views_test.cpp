// The history of a reading: the sheet follows the holder's readings, the cards show conformity,
// a deletion is asked for only after its confirmation, and a picture that cannot be had shows a
// broken picture.

#include "components/sheets/bottom_sheet.h"
#include "components/survey/history_views.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace tarvik;

namespace {

// The holder's readings, changed by the test; the lists that follow hear each change.
struct HistoryReadings
{
    QList<Survey> now;
    // Each callback is paired with a guarded pointer to its context. Once that object is destroyed
    // the pointer turns null and set() skips the callback, so a deleted list is never called.
    QList<std::pair<QPointer<QObject>, std::function<void()>>> followers;

    HistorySource source()
    {
        // Both lambdas capture this, so the source works only while this object lives. The
        // readings are handed out by value: a list sees a change only by asking again.
        return {.readings = [this] { return now; },
                .follow =
                        [this](QObject *context, std::function<void()> changed) {
                            followers.append({context, changed});
                        }};
    }
    void set(QList<Survey> readings)
    {
        // The new readings are stored before the first callback runs, because a follower that
        // reads them from inside its callback must get the new state.
        now = std::move(readings);
        for (auto &[context, changed] : followers) {
            if (context)
                changed();
        }
    }
};

SurveyHistory historyEntry(qint64 id, const Value &value, std::optional<bool> conform)
{
    ValueMap json;
    json.insert(QStringLiteral("id"), Value(id));
    json.insert(QStringLiteral("ovId"), Value(id * 10));
    json.insert(QStringLiteral("valeur"), value);
    json.insert(QStringLiteral("par"), Value("Awa Diallo"));
    json.insert(QStringLiteral("timestamp"), Value("2027-03-05T14:07:00"));
    // Without a verdict the key is left out altogether, which is a different input from a verdict
    // of false.
    if (conform)
        json.insert(QStringLiteral("isReleveConform"), Value(*conform));
    return SurveyHistory::fromJson(json);
}

// The default id lets a given reading and a held one match as the same reading. A test passes
// another id, such as 77, for a reading the holder does not have.
Survey historyReading(QList<SurveyHistory> histories, qint64 id = 31)
{
    Survey s;
    s.id = id;
    s.type = 1;
    s.name = QStringLiteral("Pression");
    s.histories = TypedList<SurveyHistory>(histories);
    return s;
}

QStringList historyValuesShown(const HistoryList &list)
{
    QStringList shown;
    // A card without a value label is skipped, so the result can be shorter than the list of
    // cards.
    for (HistoryItem *item : list.items()) {
        if (auto *value = item->findChild<QLabel *>(QStringLiteral("historyValue")))
            shown.append(value->text());
    }
    return shown;
}

class HistoryViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme(window, theme());
        new QVBoxLayout(&window);
        window.resize(400, 700);
        window.show();
        // A failed assertion in SetUp keeps the test body from running, so no test goes on with a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    HistoryList *show(HistoryParams params)
    {
        auto *list = new HistoryList(std::move(params));
        // The layout reparents the list to the window, which then owns it. A second call puts its
        // list below the first, and both stay alive.
        window.layout()->addWidget(list);
        list->show();
        // Pending layout and paint events are handled here, so that callers can look at the cards
        // at once.
        QCoreApplication::processEvents();
        return list;
    }

    QList<SurveyHistory> deleted;
    // Declared before the window and therefore destroyed after it: the lists, which are the
    // window's children, go first and the source they hold stays valid until then.
    HistoryReadings readings;
    QWidget window;
};

} // namespace

TEST_F(HistoryViewsTest, FollowsTheHoldersReadings)
{
    const SurveyHistory a = historyEntry(1, Value("12"), true);
    const SurveyHistory b = historyEntry(2, Value("14"), false);
    // The reading given has no history, so the values 12 and 14 can only have come from the
    // source.
    Survey given = historyReading({});
    readings.set({historyReading({a, b})});
    HistoryList *list = show({.survey = given, .type = 1, .source = readings.source()});
    EXPECT_EQ(historyValuesShown(*list), (QStringList{"12", "14"}));
    EXPECT_EQ(list->emptyLabel(), nullptr);

    // The holder drops an entry: the open list drops it too.
    readings.set({historyReading({a})});
    EXPECT_EQ(historyValuesShown(*list), QStringList{"12"});
    // The holder still has the reading, only its history is empty. That must give the empty label
    // and not a fall back to the reading given.
    readings.set({historyReading({})});
    ASSERT_NE(list->emptyLabel(), nullptr);
    EXPECT_EQ(list->emptyLabel()->text(), QStringLiteral("Aucune donnée disponible"));

    // A reading the holder no longer has: the histories of the reading given.
    HistoryList *gone
            = show({.survey = historyReading({b}, 77), .type = 1, .source = readings.source()});
    // The holder knows only reading 31 at this point, so looking up 77 finds nothing and the entry
    // of the given reading is shown.
    EXPECT_EQ(historyValuesShown(*gone), QStringList{"14"});
}

TEST_F(HistoryViewsTest, CardsShowConformityValuesAndAuthors)
{
    // One entry for each state of the verdict: true, absent and false. The last also carries a
    // list as its value, to check how several values are joined.
    const Survey s = historyReading(
            {historyEntry(1, Value("12"), true), historyEntry(2, Value("9"), std::nullopt),
             historyEntry(3, Value(ValueList{Value("A"), Value("B")}), false)});
    // No source is given here, so the histories come from the reading itself.
    HistoryList *list = show({.survey = s, .type = 4, .hideDelete = true});
    const QList<HistoryItem *> items = list->items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0]->conform());
    EXPECT_FALSE(items[1]->conform()) << "no verdict counts as not conform";
    EXPECT_EQ(historyValuesShown(*list).last(), QStringLiteral("A, B"));
    EXPECT_EQ(items[0]->findChild<QLabel *>(QStringLiteral("historyAuthor"))->text(),
              QStringLiteral("Awa Diallo"));
    for (HistoryItem *item : items)
        EXPECT_EQ(item->deleteButton(), nullptr) << "a read-only form deletes nothing";

    // The card's fill: light grey when conform, pink otherwise.
    const auto fill = [](HistoryItem *item) {
        // The sample is taken 6 pixels from the left edge at half height, to read the card's
        // background and not its text.
        return item->grab().toImage().pixelColor(6, item->height() / 2);
    };
    EXPECT_EQ(fill(items[0]), QColor(0xFA, 0xFA, 0xFA));
    EXPECT_EQ(fill(items[1]), QColor(0xFF, 0xEB, 0xEB));
}

TEST_F(HistoryViewsTest, DeletionIsAskedOnlyAfterItsConfirmation)
{
    const SurveyHistory a = historyEntry(1, Value("12"), true);
    // Starts as true, so the final check passes only if the callback ran and found no open sheet.
    bool sheetOpenAtDelete = true;
    HistoryList *list = show(
            {.survey = historyReading({a}), .type = 1, .onDelete = [&](const SurveyHistory &h) {
                 const BottomSheet *sheet = BottomSheet::around(&window);
                 // A sheet that is still animating away counts as closed, so the check does not
                 // depend on when the object is destroyed.
                 sheetOpenAtDelete = sheet && !sheet->isClosing();
                 deleted.append(h);
             }});
    HistoryItem *item = list->items().value(0);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->deleteButton(), nullptr);

    // Both answers go through the same delete button, so the second round also shows that a
    // cancelled deletion can be asked for again.
    const auto answer = [&](const char *button) {
        QTest::mouseClick(item->deleteButton(), Qt::LeftButton);
        BottomSheet *sheet = BottomSheet::around(&window);
        ASSERT_NE(sheet, nullptr);
        auto *b = sheet->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        // Objects released with deleteLater are destroyed now, so that the next round does not
        // find the sheet of the previous one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    answer("historyDeleteCancel");
    EXPECT_TRUE(deleted.isEmpty());
    answer("historyDeleteConfirm");
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().id, a.id);
    EXPECT_FALSE(sheetOpenAtDelete) << "the sheet closes before the deletion is asked";
}

TEST_F(HistoryViewsTest, APictureThatCannotBeHadShowsABrokenPicture)
{
    QStringList asked;
    HistoryList *list
            = show({.survey = historyReading({historyEntry(1, Value("uploads/photo.jpg"), true)}),
                    .type = 14,
                    .apiHost = QStringLiteral("https://demo.tarvik.test"),
                    .download = [&](QString url) -> QCoro::Task<QByteArray> {
                        asked.append(url);
                        // The co_return below makes this lambda a coroutine, so the exception is
                        // kept in the task and reaches whoever awaits it, instead of leaving the
                        // call itself.
                        throw std::runtime_error("404");
                        co_return QByteArray();
                    }});
    auto *picture = dynamic_cast<HistoryPicture *>(
            list->findChild<QWidget *>(QStringLiteral("historyPicture")));
    ASSERT_NE(picture, nullptr);
    // The failure arrives asynchronously. The loop polls up to 20 times for 5 ms, about 100 ms in
    // all, and stops as soon as the picture reports it.
    for (int i = 0; i < 20 && !picture->failed(); ++i)
        QTest::qWait(5);
    EXPECT_TRUE(picture->failed());
    EXPECT_FALSE(picture->loaded());
    // The relative value is joined to the host with one slash, and the address is asked for
    // exactly once: a failure brings no retry within the wait.
    EXPECT_EQ(asked, QStringList{"https://demo.tarvik.test/uploads/photo.jpg"});
}
