// Box classes over a store they are given, beside the instance() ones over the store in use.

#include "core/async.h"
#include "core/registry.h"
#include "storages/box_classes_fixture.h"
#include "storages/box_registry.h"
#include "storages/store_layout.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The fixture's store is the one in use (boxStore()); `other` is a second one, as a registry's.
class BoxesOverAStore : public BoxClassesFixture
{
protected:
    // The base goes first and puts the fixture's store in use. The second store is only opened,
    // never made the one in use, so instance() keeps working on the first.
    void SetUp() override
    {
        BoxClassesFixture::SetUp();
        ASSERT_TRUE(m_otherDir.isValid());
        m_other = openTestStore(m_otherDir.path());
    }
    void TearDown() override
    {
        m_other.reset();
        BoxClassesFixture::TearDown();
    }
    Store &other() { return *m_other; }

private:
    QTemporaryDir m_otherDir;
    std::unique_ptr<Store> m_other;
};

// Runs the checks once for each class in the list; the list argument is there only to let the
// compiler deduce the types. Each lambda call has its own scope, so the trace names just the box
// class being checked. Comparing addresses proves that the registry hands out one shared object.
template<class... Boxes>
void expectEachOver(Registry &registry, Store &store, BoxClassList<Boxes...>)
{
    (
            [&] {
                SCOPED_TRACE(Boxes::name().toStdString());
                Boxes &served = registry.get<Boxes>();
                EXPECT_EQ(&served.store(), &store);
                EXPECT_EQ(&registry.get<Boxes>(), &served) << "one per registry";
            }(),
            ...);
}

} // namespace

TEST_F(BoxesOverAStore, ReadsAndWritesItsOwnStoreAndNotTheOneInUse)
{
    ProcessBox mine(other());
    mine.add(withId<Process>(1));
    runSync(mine.putAwaited(2, withId<Process>(2)));
    EquipmentBox equipment(other());
    runSync(equipment.putAllAwaited({withId<Equipment>(5)}));

    // New box objects over the same store see the records, so the data belongs to the store and
    // not to the object that wrote it.
    EXPECT_EQ(ProcessBox(other()).getAll().size(), 2);
    EXPECT_TRUE(ProcessBox(other()).get(2));
    EXPECT_TRUE(EquipmentBox(other()).get(5));
    EXPECT_TRUE(ProcessBox::instance().getAll().isEmpty());
    EXPECT_TRUE(ProcessBox(store()).getAll().isEmpty());
    EXPECT_FALSE(EquipmentBox::instance().get(5));
}

TEST_F(BoxesOverAStore, TheInstanceFollowsTheStoreInUse)
{
    ProcessBox::instance().add(withId<Process>(3));
    EXPECT_EQ(&ProcessBox::instance().store(), &store());
    EXPECT_TRUE(ProcessBox(store()).get(3));
    EXPECT_FALSE(ProcessBox(other()).get(3));
    {
        // Switches the store in use for this block only. Process 3 is out of sight inside it and
        // visible again after it.
        ScopedBoxStore use(other());
        EXPECT_EQ(&ProcessBox::instance().store(), &other());
        EXPECT_FALSE(ProcessBox::instance().get(3));
    }
    EXPECT_TRUE(ProcessBox::instance().get(3));
}

// An unwaited write that fails is told by the store the box class works on.
TEST_F(BoxesOverAStore, AFailedWriteIsReportedByItsOwnStore)
{
    for (const BoxLayoutEntry &entry : storeBoxes())
        other().box(entry.name, entry.kind).close();
    QSignalSpy own(&other().writeReports(), &StoreWriteReports::writeFailed);
    QSignalSpy inUse(&store().writeReports(), &StoreWriteReports::writeFailed);

    UserBox(other()).add(withId<User>(1));
    EquipmentBox(other()).put(1, withId<Equipment>(1));
    // Even an empty list is a write, because addAll replaces the content, so it fails and makes
    // the third report.
    runSync(MessageCollationBox(other()).addAll({}));
    EXPECT_EQ(own.count(), 3);
    EXPECT_EQ(inUse.count(), 0);
}

TEST_F(BoxesOverAStore, TheRegistryServesEveryBoxClassOverTheStoreItWasGiven)
{
    Registry registry(Unprovided::Refuse);
    provideBoxes(registry, other());
    expectEachOver(registry, other(), AllBoxClasses{});

    // A write through the registry's box must land in the store the registry was given, and leave
    // the one in use untouched.
    registry.get<ProcessBox>().add(withId<Process>(8));
    EXPECT_TRUE(ProcessBox(other()).get(8));
    EXPECT_FALSE(ProcessBox::instance().get(8));
}
