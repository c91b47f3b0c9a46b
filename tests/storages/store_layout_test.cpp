/*
 * Pins the layout of the local store: the boxes with their order, value kinds and recovery rule,
 * the type numbers with their adapters, and what opening does to a folder on disk. The first tests
 * only read the tables behind storeBoxes() and registerStoreAdapters(). The later ones open real
 * stores in temporary folders and compare the files found there with the same name lists, so a box
 * added to the layout has to be added here too.
 */
#include "database/store_fixtures.h"
#include "support/test_store.h"

#include "database/box_frame.h"
#include "models/location/location.h"
#include "models/messaging/chat.h"
#include "storages/store_layout.h"

#include <QDir>

#include <set>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The boxes in opening order, as the program's data layout fixes them.
const QStringList kOpeningOrder = {
        "profil",
        "menuItem",
        "authentication",
        "permission",
        "page",
        "process",
        "document",
        "risk",
        "equipment",
        "user",
        "log",
        "survey",
        "location",
        "locationPin",
        "provider",
        "chat",
        "chatMessage",
        "service",
        "setting",
        "status",
        "category",
        "saisie",
        "stock",
        "modeOperatoire",
        "activityInstance",
        "activityCapture",
        "activity",
        "supplier",
        "riskProcess",
        "articleFamily",
        "articleFamilyConfig",
        "workflow",
        "habilitation",
        "habilitationDomain",
        "messageProfil",
        "messageCollation",
        "messageCollationData",
        "associated",
        "settingOfEquipment",
        "authorizationSchema",
        "authorizationCondition",
        "personnelEvaluation",
        "visiteMedicale",
        "qcmPersonal",
        "habilitationPersonal",
        "formations",
        "activityEquipment",
        "activityProperty",
        "data",
        "dataQuery",
        "medicalExamination",
        "equipmentGeneralTab",
        "imageConvertCache",
        "surveyData",
        "surveyAssets",
        "processData",
        "processCreation",
        "processAction",
        "session",
        "cache",
        "processSignatureData",
        "processFileData",
        "gammeMetric",
        "processGammeImageData",
        "gammeModele",
        "gammeTypeData",
        "gammeTypeImageData",
        "relevesImageData",
        "activityInstanceCreation",
        "profilData",
        "equipmentGammeDataStatus",
        "offlineWork",
        "emailSuggestions",
        "logging",
};

// Listed in opening order, because the test collects the kept names while walking storeBoxes() and
// compares the two lists as they stand.
const QStringList kKeptOnRecovery = {
        "profil",           "activityCapture",      "messageProfil",
        "messageCollation", "messageCollationData", "authorizationCondition",
        "qcmPersonal",      "habilitationPersonal", "data",
        "dataQuery",
};

// The pattern matches names that end in .box, so lock files and a box set aside as
// "process.box.broken-..." are left out.
QStringList boxFiles(const QString &folder)
{
    QStringList files = QDir(folder).entryList({QStringLiteral("*.box")}, QDir::Files);
    files.sort();
    return files;
}

// Turns box names into the file names expected on disk, for example "menuItem" into
// "menuitem.box". Sorting comes after the lower-casing, which can change the order, so that the
// result lines up with boxFiles().
QStringList lowered(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << n.toLower() + QStringLiteral(".box");
    out.sort();
    return out;
}

} // namespace

TEST(StoreLayout, BoxesInOpeningOrderWithTheirValueKindsAndRecovery)
{
    QStringList names;
    QStringList kept;
    // Reading a shape that never occurred gives 0 from the map, so a vanished shape fails its
    // count below. The four counts add up to the 74 boxes: 45 + 8 + 1 + 20.
    std::map<BoxKind::Shape, int> shapes;
    for (const BoxLayoutEntry &entry : storeBoxes()) {
        names << entry.name;
        if (entry.recovery == BoxRecovery::Keep)
            kept << entry.name;
        ++shapes[entry.kind.shape()];
    }
    EXPECT_EQ(names, kOpeningOrder);
    EXPECT_EQ(kept, kKeptOnRecovery);
    EXPECT_EQ(shapes[BoxKind::Shape::Records], 45);
    EXPECT_EQ(shapes[BoxKind::Shape::RecordLists], 8);
    EXPECT_EQ(shapes[BoxKind::Shape::Texts], 1);
    EXPECT_EQ(shapes[BoxKind::Shape::Untyped], 20);
}

// The boxes the opening spares on top of the kept ones must be boxes of the layout, or a
// misspelt name would silently lose work not yet sent.
TEST(StoreLayout, EveryOfflineQueueBoxIsAnUntypedBoxOfTheLayout)
{
    int queues = 0;
    for (const BoxLayoutEntry &entry : storeBoxes()) {
        if (DataBase::isOfflineQueueBox(entry.name)) {
            ++queues;
            EXPECT_EQ(entry.kind, BoxKind::untyped()) << entry.name.toStdString();
        }
    }
    EXPECT_EQ(queues, 17);
}

TEST(StoreLayout, EveryTypeNumberRegisteredOnceAndEveryBoxedTypeHasItsAdapter)
{
    TypeCodec codec;
    registerStoreAdapters(codec);
    std::set<int> expected;
    // The numbers 1 to 94 are expected without a gap.
    for (int id = 1; id <= 94; ++id)
        expected.insert(id);
    // Nested values that records carry, beyond the numbered entities.
    expected.insert({110, 111, 112});
    // A plan's kept pins.
    expected.insert({200, 201});
    // The loop runs past 201, the highest expected number, and also visits the gaps, so a stray
    // registration such as 95 fails as surely as a missing one.
    for (int id = 0; id < 224; ++id) {
        ASSERT_EQ(codec.isRegistered(id), expected.count(id) == 1) << id;
        // Each adapter writes a type of its own: a second adapter of one type would never write.
        if (const TypeAdapter *adapter = codec.adapterFor(id)) {
            // Looking up by number and then by the adapter's type has to lead back to the same
            // adapter.
            EXPECT_EQ(codec.adapterFor(adapter->type()), adapter) << id;
        }
    }
    // Only boxes of records or record lists name a record type, so text and untyped boxes are
    // passed over.
    for (const BoxLayoutEntry &entry : storeBoxes()) {
        if (entry.kind.shape() == BoxKind::Shape::Records
            || entry.kind.shape() == BoxKind::Shape::RecordLists) {
            EXPECT_NE(codec.adapterFor(entry.kind.recordType()), nullptr)
                    << entry.name.toStdString();
        }
    }
    // The codec is already filled, and a second registration must be refused rather than replace
    // the adapters.
    EXPECT_THROW(registerStoreAdapters(codec), std::logic_error);
}

TEST(StoreLayout, FreshFolderOpensEveryBoxEmptyUnderItsKind)
{
    QTemporaryDir dir;
    // The subfolder does not exist yet, so opening has to create it.
    const QString home = dir.filePath(QStringLiteral("store"));
    std::unique_ptr<Store> store = openTestStore(home);
    EXPECT_EQ(boxFiles(home), lowered(kOpeningOrder));
    // One lock file for each of the 74 boxes.
    EXPECT_EQ(QDir(home).entryList({QStringLiteral("*.lock")}, QDir::Files).size(), 74);
    for (const BoxLayoutEntry &entry : storeBoxes()) {
        // The upper-case name shows that boxes are found whatever the letter case.
        EXPECT_TRUE(store->box(entry.name.toUpper(), entry.kind).isEmpty())
                << entry.name.toStdString();
    }
    // Two boxes share one entity type; one more lets a missing image be remembered as null.
    EXPECT_NO_THROW(store->recordBox<Chat>(QStringLiteral("chatMessage")));
    Box &images = store->box(QStringLiteral("imageConvertCache"),
                             BoxKind::records<LocationPathInfo>(true));
    EXPECT_NO_THROW(runSync(images.put(QStringLiteral("plan.png"), Value())));
    // The box was opened with the kind that admits null, so asking for it as a plain record box is
    // a mismatch and throws.
    EXPECT_THROW(store->recordBox<LocationPathInfo>(QStringLiteral("imageConvertCache")),
                 StoreUsageError);
}

// A record that no adapter reads, in a box the recovery deletes: the kept boxes and the
// offline queues keep their files, the failing box is set aside, all others go.
TEST(StoreLayout, DamagedBoxRecoveryKeepsTheTenKeptBoxesAndTheOfflineQueues)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("store"));
    // Opening once creates all the box files, and the reset closes the store again so that its
    // files can be changed and reopened.
    openTestStore(home).reset();

    const QByteArray bytes = undecodableFrame(MapKey(qint64(1)));
    writeFile(QDir(home).filePath(QStringLiteral("process.box")), bytes);

    // The restart count lives in the environment of the whole process, so it is cleared before the
    // opening and again after it, to keep other tests from affecting this one or being affected.
    qunsetenv(DataBase::kRestartCountVariable);
    StoreSetup setup = standardStoreSetup();
    setup.homePath = [home] {
        return home;
    };
    int restarts = 0;
    // Counting replaces the real restart, which lets the test go on and look at the folder.
    setup.restart = [&restarts] {
        ++restarts;
    };
    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, std::move(setup))), StoreOpening::Restarting);
    qunsetenv(DataBase::kRestartCountVariable);
    EXPECT_EQ(restarts, 1);

    QStringList left = kKeptOnRecovery;
    for (const QString &name : kOpeningOrder) {
        if (DataBase::isOfflineQueueBox(name))
            left << name;
    }
    // 10 kept boxes and 17 queues make 27, which also proves that no box is in both groups.
    EXPECT_EQ(left.size(), 27);
    EXPECT_EQ(boxFiles(home), lowered(left));
    // The failing box leaves the list of .box files but not the folder: its file stays under a new
    // name.
    EXPECT_EQ(QDir(home).entryList({QStringLiteral("process.box.broken-*")}, QDir::Files).size(),
              1);
    EXPECT_NO_THROW(openTestStore(home)); // every lock was freed
}

// The program's own opening: the store lands in the user's application-support folder.
TEST(StoreLayout, ProgramOpeningUsesTheApplicationSupportFolder)
{
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // On Linux, Qt takes the user's data folder from this variable, so it must be set before the
    // store is opened.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    EXPECT_EQ(runSync(initialStore()), StoreOpening::Opened);
    Store &store = Store::shared();
    EXPECT_TRUE(store.homePath().startsWith(dir.path())) << store.homePath().toStdString();
    EXPECT_EQ(boxFiles(store.homePath()), lowered(kOpeningOrder));
    EXPECT_NO_THROW(store.box(QStringLiteral("cache")));
    // The shared store outlives this test, so it is closed before the temporary folder is deleted.
    store.closeAll();
    // qgetenv() gives an empty value for an unset variable too, and both cases are restored as
    // unset.
    if (previous.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}
