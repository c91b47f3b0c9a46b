// The rules of the box classes beyond storing and reading back: defaults, keys, grouping,
// ordering, untyped values and what happens to failures.

#include "core/async.h"
#include "core/registry.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/box_classes_fixture.h"
#include "storages/equipment_general_tab_repository.h"
#include "storages/messaging_boxes.h"
#include "storages/personnel_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"
#include "storages/setting_box.h"
#include "storages/store_layout.h"

#include <QFile>
#include <QSignalSpy>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

using BoxClasses = BoxClassesFixture;

// Leaves the track id absent unless one is given. An id of -1 marks a message without an id, as
// sortKeys reads it.
MessageCollation collated(qint64 id, std::optional<qint64> trackId = std::nullopt)
{
    MessageCollation m;
    m.id = id;
    m.trackId = trackId;
    return m;
}

// Mirrors the key a collated message is ordered by: its id, or the track id when the id is -1. So
// collated(-1, 7) gives 7. A message with neither gives -99, which no expected list holds, so it
// would show up as a mismatch.
QList<qint64> sortKeys(const QList<MessageCollation> &messages)
{
    QList<qint64> keys;
    for (const MessageCollation &m : messages)
        keys.append(m.id != -1 ? m.id : m.trackId.value_or(-99));
    return keys;
}

GammeModeleMetrique column(qint64 id, std::optional<qint64> model)
{
    GammeModeleMetrique c;
    c.id = id;
    c.gammeModeleId = model;
    return c;
}

// The (box, operation) of each reported write failure, in order.
QList<QStringList> reported(const QSignalSpy &spy)
{
    // The signal carries the box name, the operation and the reason, in that order. The reason is
    // left out here because its text depends on the failure.
    QList<QStringList> out;
    for (const QList<QVariant> &args : spy)
        out.append({args.at(0).toString(), args.at(1).toString()});
    return out;
}

QList<qint64> ids(const QList<GammeModeleMetrique> &columns)
{
    QList<qint64> out;
    for (const GammeModeleMetrique &c : columns)
        out.append(c.id);
    return out;
}

TEST_F(BoxClasses, SettingDefaultIsTheReaderOfAnAnswerWithSearchCodeAucun)
{
    // Nothing has been stored yet, so get() has to fall back to the default setting.
    const Setting d = SettingBox::instance().get();
    EXPECT_EQ(d, SettingBox::defaultSetting());
    EXPECT_TRUE(d.isHideAllScanOptions);
    EXPECT_FALSE(d.isShowQrCode || d.isShowDataMatrix || d.isShowCodeRfid);
    EXPECT_FALSE(d.workflowsForRondAutomatique || d.isShowEuEeDocument || d.image1000pxLargeMax
                 || d.isShowEuSupplierDocument || d.isShowCustomProfile);
    EXPECT_TRUE(d.workflowsForRond.isEmpty());
    EXPECT_FALSE(d.equipmentCustomName);
    ASSERT_TRUE(d.equipmentFilter);
    EXPECT_EQ(d.equipmentFilter->displayedRecord, u"nom");
    EXPECT_TRUE(d.valueDisplay.isNull() && d.valueHidden.isNull());
    EXPECT_EQ(d.searchArticleCode, u"aucun");
    // The models' own fallback agrees.
    EXPECT_EQ(d, Setting::defaults());

    // A stored setting replaces the default as a whole, and removing it brings the default back.
    Setting stored;
    stored.isShowDataMatrix = true;
    SettingBox::instance().put(stored);
    EXPECT_EQ(SettingBox::instance().get(), stored);
    SettingBox::instance().removeAll();
    EXPECT_EQ(SettingBox::instance().get(), SettingBox::defaultSetting());
}

TEST_F(BoxClasses, EquipmentGeneralTabDefaultsToTabZero)
{
    Registry registry;
    auto &tabs = registry.get<EquipmentGeneralTabRepository>();
    EXPECT_EQ(tabs.get().selectedTab, 0);
    runSync(tabs.save(EquipmentGeneralTab{3}));
    EXPECT_EQ(tabs.get().selectedTab, 3);
}

TEST_F(BoxClasses, EmailSuggestionsTakeAutomaticKeysFromZero)
{
    EmailSuggestionBox &box = EmailSuggestionBox::instance();
    box.add("a@example.org");
    box.add("b@example.org");
    // Keys are numbered in the order of adding, so the two addresses get 0 and 1. Removing key 0
    // takes away the first address and leaves the second.
    EXPECT_EQ(box.getAll().keys(), (QList<MapKey>{0, 1}));
    box.remove(0);
    EXPECT_EQ(box.getAll().values(), QStringList{"b@example.org"});
}

TEST_F(BoxClasses, AddAllKeepsTheLaterOfTwoRecordsWithOneId)
{
    User first = withId<User>(1);
    first.nom = QStringLiteral("old@example.org");
    User later = withId<User>(1);
    later.nom = QStringLiteral("new@example.org");
    // Taken before the write, so that the last check can prove the write reached the file. Without
    // it, zero dead frames would also hold for a file that was never written.
    const qint64 fileBefore = store().box("user", UserBox::kind()).fileLength();
    UserBox::instance().addAll({first, withId<User>(2), later});
    // Values come in key order: id 1 with the later name, then id 2. Writing the two records for
    // id 1 one after the other would have left the older one behind as a dead frame.
    EXPECT_EQ(UserBox::instance().getAll().values(), (QList<User>{later, withId<User>(2)}));
    // One write: nothing of the earlier record reached the file as a dead frame.
    EXPECT_EQ(store().box("user", UserBox::kind()).deadFrames(), 0);
    EXPECT_GT(store().box("user", UserBox::kind()).fileLength(), fileBefore);
}

TEST_F(BoxClasses, ProcessGroupDataMapsTrackIdsAndTheLastInKeyOrderWins)
{
    Process tracked = withId<Process>(1);
    tracked.trackId = 5;
    // Processes 2 and 3 have no track id and share the group -1. They are read in key order 1, 2,
    // 3, so 3 replaces 2 there. They are added as 3, 1, 2 on purpose: if the order of adding
    // decided, the group would hold 2.
    runSync(ProcessBox::instance().addAll({withId<Process>(3), tracked, withId<Process>(2)}));
    const QMap<qint64, Process> grouped = ProcessBox::instance().groupData();
    EXPECT_EQ(grouped.keys(), (QList<qint64>{-1, 5}));
    EXPECT_EQ(grouped.value(5).id, 1);
    EXPECT_EQ(grouped.value(-1).id, 3);
}

TEST_F(BoxClasses, ProcessRemoveAllIsWaitedAndKeepsTheBoxOpen)
{
    ProcessBox::instance().add(withId<Process>(1));
    runSync(ProcessBox::instance().removeAll());
    EXPECT_TRUE(ProcessBox::instance().getProcessList().isEmpty());
    // Emptying must not close the box, so a put and a get straight after it still have to work.
    ProcessBox::instance().put(7, withId<Process>(7));
    EXPECT_TRUE(ProcessBox::instance().get(7));
}

TEST_F(BoxClasses, GammeMetricGroupsColumnsByRoutineModel)
{
    GammeMetricBox &box = GammeMetricBox::instance();
    EXPECT_TRUE(box.isEmpty());
    EXPECT_TRUE(box.get(1).isEmpty());

    box.put(9, {column(90, 9)});
    box.put(1, {column(10, 1)});
    // Only the models named in the pulled list are replaced. Model 1 loses column 10 and gets 11
    // and 12 in list order, model 2 is new, and model 9 keeps column 90. Column 99 has no model
    // and makes no entry, which leaves three keys: 1, 2 and 9.
    box.pullAll({column(11, 1), column(20, 2), column(99, std::nullopt), column(12, 1)});
    EXPECT_EQ(ids(box.get(1)), (QList<qint64>{11, 12}));
    EXPECT_EQ(ids(box.get(2)), QList<qint64>{20});
    EXPECT_EQ(ids(box.get(9)), QList<qint64>{90});
    EXPECT_EQ(store().box("gammeMetric").size(), 3);
    EXPECT_FALSE(box.isEmpty());
}

TEST_F(BoxClasses, UntypedRoutineBoxesRefuseValuesOfAnotherType)
{
    Box &models = store().box("gammeModele");
    // Writing through the raw box gets past the typed class, so a record of another type and a
    // plain text end up under keys that GammeModeleBox reads. Both must throw on reading, while
    // the absent key 3 is no error and gives nullopt.
    runSync(models.put(1, Value::fromRecord(withId<GammeType>(1))));
    runSync(models.put(2, Value("texte")));
    EXPECT_THROW(GammeModeleBox::instance().get(1), BoxValueError);
    EXPECT_THROW(GammeModeleBox::instance().get(2), BoxValueError);
    EXPECT_EQ(GammeModeleBox::instance().get(3), std::nullopt);

    // Two ways to be wrong for a box of lists: a list whose element has another type, and a value
    // that is no list at all.
    runSync(store().box("gammeMetric").put(1, ValueList{Value::fromRecord(withId<GammeType>(1))}));
    runSync(store().box("gammeMetric").put(2, Value(5)));
    EXPECT_THROW(GammeMetricBox::instance().get(1), BoxValueError);
    EXPECT_THROW(GammeMetricBox::instance().get(2), BoxValueError);

    GammeTypeBox::instance().put("a", withId<GammeType>(1));
    EXPECT_EQ(GammeTypeBox::instance().getValues().size(), 1);
    // One foreign record beside a good one makes the whole reading throw; the good one is not
    // returned alone.
    runSync(store().box("gammeTypeData").put("b", Value::fromRecord(withId<GammeModele>(1))));
    EXPECT_THROW(GammeTypeBox::instance().getValues(), BoxValueError);
}

TEST_F(BoxClasses, MessageCollationValuesComeHighestKeyFirst)
{
    MessageCollationBox &box = MessageCollationBox::instance();
    // The keys are texts but the order is by number. Sorted as texts from the highest, they would
    // come as 7, 3, 10 instead of 10, 7, 3. The third message has no id and takes its place by its
    // track id.
    box.put("3", collated(3));
    box.put("10", collated(10));
    box.put("7", collated(-1, 7));
    EXPECT_EQ(sortKeys(box.getValues()), (QList<qint64>{10, 7, 3}));

    // A message that has no key at all spoils the whole reading.
    box.put("x", collated(-1));
    EXPECT_TRUE(box.getValues().isEmpty());
}

TEST_F(BoxClasses, MessageCollationAddAllReplacesUnderTheTextKeyThatPutUses)
{
    MessageCollationBox &box = MessageCollationBox::instance();
    box.put("1", collated(1));
    // addAll replaces the content, so the entry "1" goes. The first message is kept under its id
    // as "4", the second under its track id as "8", and the third, having neither, is dropped.
    runSync(box.addAll({collated(4), collated(-1, 8), collated(-1)}));
    EXPECT_EQ(store().box("messageCollation", MessageCollationBox::kind()).keys(),
              (QList<MapKey>{"4", "8"}));
    // The same message stored again by put lands on its own entry, not beside it.
    box.put("4", collated(4));
    // Had addAll used the number 4 as key, the put under the text "4" would have made a second
    // entry and the list would read 8, 4, 4.
    EXPECT_EQ(sortKeys(box.getValues()), (QList<qint64>{8, 4}));
    box.remove("8");
    EXPECT_EQ(sortKeys(box.getValues()), QList<qint64>{4});
    runSync(box.removeAll());
    EXPECT_TRUE(box.getValues().isEmpty());
}

TEST_F(BoxClasses, MedicalExaminationRemoveDeletesTheOnlyListWhateverItIsGiven)
{
    MedicalExaminationBox &box = MedicalExaminationBox::instance();
    box.add({MedicalExamination{}});
    // The box holds a single list, so the argument does not select anything: 12345 matches nothing
    // that was stored, yet the list is gone.
    box.remove(12345);
    EXPECT_EQ(box.get(), std::nullopt);
    box.add({MedicalExamination{}});
    box.remove();
    EXPECT_EQ(box.get(), std::nullopt);
}

TEST_F(BoxClasses, ImageBoxWritesGiveTheStoreResult)
{
    ImageBox &box = ImageBox::instance();
    // An empty result can be cached as an entry of its own. get() gives nullopt for it just as for
    // a missing path, so containsKey on the raw box is what tells the two apart.
    runSync(box.put("/a.svg", std::nullopt));
    EXPECT_EQ(box.get("/a.svg"), std::nullopt);
    EXPECT_TRUE(store().box("imageConvertCache", ImageBox::kind()).containsKey("/a.svg"));
    runSync(box.put("/b.svg", LocationPathInfo{}));
    runSync(box.remove("/b.svg"));
    EXPECT_EQ(box.get("/b.svg"), std::nullopt);
    // The result is the number of entries removed. "/b.svg" is already gone, and "/a.svg" still
    // counts although its value is empty.
    EXPECT_EQ(runSync(box.removeAll()), 1);
}

TEST_F(BoxClasses, MenuItemsAreRemovedOneOrAll)
{
    Box &menu = store().box("menuItem", MenuItemBox::kind());
    runSync(menu.put(1, Value::fromRecord(MenuItem{})));
    runSync(menu.put(2, Value::fromRecord(MenuItem{})));
    MenuItemBox::instance().remove(1);
    EXPECT_EQ(menu.keys(), QList<MapKey>{2});
    MenuItemBox::instance().removeAll();
    EXPECT_TRUE(menu.isEmpty());
}

// Without its box open: the three puts whose callers go on, and the collated list, report the
// error; every other operation lets it reach the caller.
TEST(BoxClassFailures, ABoxThatIsNotOpen)
{
    // This store has had no box opened. ScopedBoxStore makes it the one that instance() works on
    // for the length of the test.
    Store empty;
    ScopedBoxStore use(empty);
    QSignalSpy reports(&empty.writeReports(), &StoreWriteReports::writeFailed);
    EXPECT_NO_THROW(EquipmentBox::instance().put(1, withId<Equipment>(1)));
    EXPECT_NO_THROW(PersonnelEvaluationBox::instance().put(1, {PersonnelEvaluation{}}));
    EXPECT_NO_THROW(MessageCollationDataBox::instance().put("1", collated(1)));
    EXPECT_NO_THROW(runSync(MessageCollationBox::instance().addAll({collated(1)})));
    EXPECT_EQ(reported(reports),
              (QList<QStringList>{{"equipment", "put"},
                                  {"personnelEvaluation", "put"},
                                  {"messageCollationData", "put"},
                                  {"messageCollation", "addAll"}}));
    EXPECT_TRUE(MessageCollationBox::instance().getValues().isEmpty());

    // Cleared so that the zero count at the end proves that an error which reaches the caller is
    // not reported as well.
    reports.clear();
    EXPECT_THROW(EquipmentBox::instance().add(withId<Equipment>(1)), StoreUsageError);
    EXPECT_THROW(UserBox::instance().get(1), StoreUsageError);
    EXPECT_THROW(SettingBox::instance().get(), StoreUsageError);
    EXPECT_THROW(runSync(ProcessBox::instance().addAll({withId<Process>(1)})), StoreUsageError);
    EXPECT_THROW(runSync(ProcessBox::instance().putAwaited(1, withId<Process>(1))),
                 StoreUsageError);
    EXPECT_THROW(EquipmentGeneralTabRepository().get(), StoreUsageError);
    EXPECT_EQ(reports.count(), 0);
}

// A file write that fails reaches the operations that are waited for; each of the others
// reports it once, naming its box and operation, and the caller goes on.
TEST_F(BoxClasses, AFailedWriteReachesTheWaiterOrIsReported)
{
    // Closing the boxes under the store in use is what makes the writes below fail.
    for (const BoxLayoutEntry &entry : storeBoxes())
        store().box(entry.name, entry.kind).close();
    QSignalSpy reports(&store().writeReports(), &StoreWriteReports::writeFailed);

    EXPECT_ANY_THROW(runSync(ProcessBox::instance().addAll({withId<Process>(1)})));
    EXPECT_ANY_THROW(runSync(ProcessBox::instance().removeAll()));
    EXPECT_ANY_THROW(runSync(ProcessBox::instance().putAwaited(2, withId<Process>(2))));
    EXPECT_ANY_THROW(runSync(ImageBox::instance().put("/a.svg", std::nullopt)));
    EXPECT_ANY_THROW(runSync(EquipmentGeneralTabRepository().save(EquipmentGeneralTab{1})));
    EXPECT_EQ(reports.count(), 0);

    // Pairs an unwaited write with the one report expected of it, as box name and operation.
    struct Case
    {
        std::function<void()> write;
        QStringList report;
    };
    // The operation named is not always the method called: add on the medical examinations is
    // reported as "put". The collated addAll is run as a task but belongs here too, since it
    // reports its failure and does not throw.
    const QList<Case> cases{
            {[] { UserBox::instance().add(withId<User>(1)); }, {"user", "add"}},
            {[] { EmailSuggestionBox::instance().add("a@example.org"); },
             {"emailSuggestions", "add"}},
            {[] { UserBox::instance().addAll({withId<User>(1)}); }, {"user", "addAll"}},
            {[] { AuthorizationSchemaBox::instance().addAll({AuthorizationSchema{}}); },
             {"authorizationSchema", "addAll"}},
            {[] { ProcessBox::instance().put(2, withId<Process>(2)); }, {"process", "put"}},
            {[] { EquipmentBox::instance().put(1, withId<Equipment>(1)); }, {"equipment", "put"}},
            {[] { MessageCollationDataBox::instance().put("1", collated(1)); },
             {"messageCollationData", "put"}},
            {[] { SettingBox::instance().put(Setting{}); }, {"setting", "put"}},
            {[] { MedicalExaminationBox::instance().add({}); }, {"medicalExamination", "put"}},
            {[] { PermissionBox::instance().remove(1); }, {"permission", "remove"}},
            {[] { UserBox::instance().removeAll(); }, {"user", "removeAll"}},
            {[] { GammeMetricBox::instance().pullAll({column(1, 1)}); },
             {"gammeMetric", "pullAll"}},
            {[] { runSync(MessageCollationBox::instance().addAll({collated(1)})); },
             {"messageCollation", "addAll"}},
    };
    for (const Case &c : cases) {
        // Clearing before each case lets the comparison with a list of one report also catch a
        // write that reports twice or not at all.
        reports.clear();
        EXPECT_NO_THROW(c.write());
        EXPECT_EQ(reported(reports), QList<QStringList>{c.report})
                << c.report.join('.').toStdString();
    }
}

// The box file of the collated message queue sits on a device that is always full: every
// append to it fails as it would on a full disk.
class FullDiskQueue : public ::testing::Test
{
protected:
    // The link has to exist before the store is opened, so that the store takes the device as the
    // box's data file. /dev/full refuses writes with ENOSPC and is not found on every system,
    // hence the skip. After a skip m_store stays null and the test body does not run.
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            GTEST_SKIP() << "no /dev/full on this system";
        ASSERT_TRUE(m_dir.isValid());
        const BoxPaths paths(m_dir.path(), MessageCollationDataBox::name());
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), paths.data));
        m_store = openTestStore(m_dir.path());
        m_use = std::make_unique<ScopedBoxStore>(*m_store);
    }
    void TearDown() override
    {
        // The scoped use goes before the store it refers to. After a skipped SetUp both pointers
        // are null and the resets do nothing.
        m_use.reset();
        m_store.reset();
    }
    Store &store() { return *m_store; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ScopedBoxStore> m_use;
};

TEST_F(FullDiskQueue, AnUnwaitedPutIsReportedAndTheAwaitedOneThrows)
{
    MessageCollationDataBox &queue = MessageCollationDataBox::instance();
    QSignalSpy reports(&store().writeReports(), &StoreWriteReports::writeFailed);

    // The report is there as soon as put returns, without running an event loop. The count is
    // asserted because the next lines read the first report and could not go on without it.
    queue.put("7", collated(-1, 7));
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.at(0).at(0).toString(), u"messageCollationData");
    EXPECT_EQ(reports.at(0).at(1).toString(), u"put");
    // The reason is the system's own for a full disk.
    EXPECT_TRUE(
            reports.at(0).at(2).toString().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << reports.at(0).at(2).toString().toStdString();
    // What did not reach the file is not shown as held.
    EXPECT_TRUE(queue.getValues().isEmpty());

    reports.clear();
    // The same failure on the awaited path reaches the caller as an exception and leaves no
    // report, so it is not told twice.
    EXPECT_THROW(runSync(queue.putAwaited("7", collated(-1, 7))), StoreIoError);
    EXPECT_TRUE(queue.getValues().isEmpty());
    EXPECT_EQ(reports.count(), 0);
}

TEST_F(BoxClasses, AnAwaitedPutIsInTheFileWhenItCompletes)
{
    // Three box classes with text and number keys are written through their awaited put. The store
    // is reopened before anything is read, so the values must come from the files and not from
    // memory.
    runSync(MessageCollationDataBox::instance().putAwaited("7", collated(-1, 7)));
    runSync(GammeTypeBox::instance().putAwaited("3", withId<GammeType>(3)));
    runSync(ActivityInstanceBox::instance().putAwaited(101, withId<ActivityInstance>(101)));
    restart();
    EXPECT_EQ(sortKeys(MessageCollationDataBox::instance().getValues()), QList<qint64>{7});
    EXPECT_EQ(GammeTypeBox::instance().getValues().size(), 1);
    EXPECT_TRUE(ActivityInstanceBox::instance().get(101));
}

} // namespace
