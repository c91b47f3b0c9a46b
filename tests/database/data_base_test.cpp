/*
 * Tests how DataBase::initialStore opens a set of six boxes, and how it recovers when one of them
 * cannot be opened. A test prepares box files in a temporary store folder, runs the opening to its
 * end with runSync, and then checks the outcome, the files left, the locks still held and the
 * restarts asked for. The restart callback only counts, so the next process is played by a second
 * Store on the same folder. What passes from one to the other is the files and the restart count
 * in an environment variable.
 */
#include "store_fixtures.h"

#include "database/box_frame.h"
#include "database/data_base.h"

#include <QDir>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Must name the same boxes as setup(), since fillStore() writes one file for each of them.
const char *const kNames[]
        = {"profil", "menuItem", "processData", "cache", "session", "emailSuggestions"};

// Each test gets its own folder and a counter at 0. The environment variable belongs to the whole
// process, so it is cleared both before and after a test; a count left over would use up restarts
// of the next one.
class OpeningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the path is set: neither "support" nor "store" exists yet, so the first-start test
        // also covers creating the folders. Tests that need files create them through fillStore()
        // or mkpath.
        home = dir.filePath(QStringLiteral("support/store"));
        qunsetenv(DataBase::kRestartCountVariable);
    }
    void TearDown() override { qunsetenv(DataBase::kRestartCountVariable); }

    StoreSetup setup()
    {
        StoreSetup s;
        // The path is given with a trailing slash, while the first test expects store.homePath()
        // without it. This callback and the restart one capture the fixture, so a setup must not
        // outlive its test.
        s.homePath = [this] {
            return home + QLatin1Char('/');
        };
        s.registerAdapters = [](TypeCodec &codec) {
            registerTestAdapters(codec);
        };
        // BoxRecovery::Delete alone does not decide that a box goes: the recovery tests expect
        // processData and cache to stay, and session and emailSuggestions to be deleted.
        s.boxes = {
                {QStringLiteral("profil"), BoxKind::records<Sample>(), BoxRecovery::Keep},
                {QStringLiteral("menuItem"), BoxKind::records<Sample>(), BoxRecovery::Delete},
                {QStringLiteral("processData"), BoxKind::untyped(), BoxRecovery::Delete},
                {QStringLiteral("cache"), BoxKind::untyped(), BoxRecovery::Delete},
                {QStringLiteral("session"), BoxKind::untyped(), BoxRecovery::Delete},
                {QStringLiteral("emailSuggestions"), BoxKind::texts(), BoxRecovery::Delete},
        };
        // Returns like any function, so initialStore carries on after it and reports
        // StoreOpening::Restarting.
        s.restart = [this] {
            ++restarts;
        };
        return s;
    }
    QString data(const char *name) const
    {
        // File names are in lower case: "menuItem" is stored in menuitem.box.
        return QDir(home).filePath(QString::fromLatin1(name).toLower() + QStringLiteral(".box"));
    }
    // A store file holding one record, and in `damagedBox` an undecodable frame after it.
    void fillStore(const char *damagedBox = nullptr)
    {
        QDir().mkpath(home);
        TypeCodec codec;
        registerTestAdapters(codec);
        for (const char *name : kNames) {
            QByteArray bytes;
            // emailSuggestions is opened as a box of texts, so its entry has to be a text. The
            // other boxes get a record, the untyped ones too.
            const Value v = QString::fromLatin1(name) == QLatin1String("emailSuggestions")
                    ? Value("a@b.c")
                    : Value::fromRecord(sample(1));
            appendFrame(bytes, 1, &v, codec);
            // The readable frame comes first, so a damaged box still has content worth setting
            // aside. Going through QByteArray compares the characters, not the pointers.
            if (damagedBox && QByteArray(name) == damagedBox)
                bytes += undecodableFrame(2);
            writeFile(data(name), bytes);
        }
    }
    // Every file of the store folder but the (empty) lock files, with its bytes.
    std::map<QString, QByteArray> snapshot() const
    {
        std::map<QString, QByteArray> out;
        for (const QString &f : QDir(home).entryList(QDir::Files)) {
            if (!f.endsWith(QLatin1String(".lock")))
                out[f] = readFile(QDir(home).filePath(f));
        }
        return out;
    }
    QStringList brokenFiles() const
    {
        return QDir(home).entryList({QStringLiteral("*.broken-*")}, QDir::Files);
    }
    // The lock files that someone holds.
    QStringList heldLocks() const
    {
        QStringList held;
        for (const QString &f : QDir(home).entryList({QStringLiteral("*.lock")}, QDir::Files)) {
            try {
                // Tries to take each lock, and a refusal means that it is held, also when the
                // holder is a Store of this same process. The result is dropped at once so that
                // the probe does not keep the lock. Errors other than StoreLockedError leave the
                // function.
                BoxLock::take(QDir(home).filePath(f));
            } catch (const StoreLockedError &) {
                held << f;
            }
        }
        return held;
    }

    QTemporaryDir dir;
    QString home;
    int restarts = 0;
};

} // namespace

TEST_F(OpeningTest, FirstStartCreatesEveryBoxEmptyAndClearsTheRestartCount)
{
    // Stands for a start that follows one restart. A successful opening has to remove the count,
    // or a later failure would have fewer attempts left.
    qputenv(DataBase::kRestartCountVariable, "1");
    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, setup())), StoreOpening::Opened);
    EXPECT_EQ(store.homePath(), home);
    for (const char *name : kNames) {
        EXPECT_TRUE(QFile::exists(data(name))) << name;
        EXPECT_TRUE(store.isOpen(QString::fromLatin1(name)));
    }
    EXPECT_EQ(heldLocks().size(), 6);
    // The box was set up as "emailSuggestions" and is found here in lower case.
    EXPECT_TRUE(store.box(QStringLiteral("emailsuggestions"), BoxKind::texts()).isEmpty());
    EXPECT_FALSE(qEnvironmentVariableIsSet(DataBase::kRestartCountVariable));
    EXPECT_EQ(restarts, 0);
}

TEST_F(OpeningTest, UndecodableBoxIsSetAsideQueuesAndKeptBoxesStayTheRestGoes)
{
    fillStore("menuItem");
    const QByteArray damaged = readFile(data("menuItem"));
    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, setup())), StoreOpening::Restarting);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(qgetenv(DataBase::kRestartCountVariable), QByteArray("1"));
    // After a recovery nothing may stay open or locked, because the process started next needs the
    // same boxes.
    EXPECT_FALSE(store.isOpen(QStringLiteral("profil")));
    EXPECT_TRUE(heldLocks().isEmpty());

    EXPECT_TRUE(QFile::exists(data("profil")));
    EXPECT_TRUE(QFile::exists(data("processData")));
    EXPECT_TRUE(QFile::exists(data("cache")));
    EXPECT_FALSE(QFile::exists(data("session")));
    EXPECT_FALSE(QFile::exists(data("emailSuggestions")));
    EXPECT_FALSE(QFile::exists(data("menuItem")));
    const QStringList aside = brokenFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].startsWith(QStringLiteral("menuitem.box.broken-")));
    // The file set aside keeps all its bytes, including the readable frame before the damage.
    EXPECT_EQ(readFile(QDir(home).filePath(aside[0])), damaged);

    // The restarted process opens, with the queue still there.
    Store next;
    EXPECT_EQ(runSync(DataBase::initialStore(next, setup())), StoreOpening::Opened);
    EXPECT_EQ(next.box(QStringLiteral("processData")).size(), 1);
    EXPECT_EQ(next.box(QStringLiteral("profil"), BoxKind::records<Sample>()).size(), 1);
    // The damaged box starts again empty; its readable record is not carried over.
    EXPECT_TRUE(next.box(QStringLiteral("menuItem"), BoxKind::records<Sample>()).isEmpty());
}

// A box this large is decoded in parts on workers: its undecodable frame fails the opening of
// that box, and the recovery goes as for a small one.
TEST_F(OpeningTest, LargeUndecodableBoxIsSetAsideLikeASmallOne)
{
    fillStore();
    TypeCodec codec;
    registerTestAdapters(codec);
    QByteArray large;
    for (int i = 0; i < 4000; ++i) {
        const Value v = Value::fromRecord(sample(i));
        appendFrame(large, i, &v, codec);
        // Puts the undecodable frame after record 3000 of 0 to 3999, so there are readable frames
        // on both sides of it.
        if (i == 3000)
            large += undecodableFrame(100000);
    }
    // Makes sure that the file is over 1048576 bytes, as the test is about a large box.
    ASSERT_GT(large.size(), 1 << 20);
    writeFile(data("menuItem"), large);

    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, setup())), StoreOpening::Restarting);
    EXPECT_TRUE(QFile::exists(data("profil")));
    EXPECT_TRUE(QFile::exists(data("processData")));
    EXPECT_FALSE(QFile::exists(data("session")));
    EXPECT_FALSE(QFile::exists(data("menuItem")));
    const QStringList aside = brokenFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].startsWith(QStringLiteral("menuitem.box.broken-")));
    // Compared inside EXPECT_TRUE so that a failure does not print both large arrays.
    EXPECT_TRUE(readFile(QDir(home).filePath(aside[0])) == large);
}

TEST_F(OpeningTest, DamagedKeptBoxDoesNotRestartWithoutEnd)
{
    fillStore("profil");
    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, setup())), StoreOpening::Restarting);
    // BoxRecovery::Keep does not hold a damaged file in place. It is set aside like the others,
    // and that is why the second opening succeeds instead of asking for another restart.
    EXPECT_EQ(brokenFiles().size(), 1);
    Store next;
    EXPECT_EQ(runSync(DataBase::initialStore(next, setup())), StoreOpening::Opened);
    EXPECT_EQ(restarts, 1);
}

TEST_F(OpeningTest, FailureThatRecoveryCannotMendEndsAfterTheAllowedRestarts)
{
    fillStore();
    // A lock file that cannot be opened.
    ASSERT_TRUE(QDir().mkpath(QDir(home).filePath(QStringLiteral("session.lock"))));
    QList<StoreOpening> outcomes;
    // Each run is a new Store, but the count in the environment goes on from run to run. The
    // folder in place of the lock file stays, so runs one and two ask for a restart and run three
    // gives up.
    for (int run = 0; run < 3; ++run) {
        Store store;
        outcomes.append(runSync(DataBase::initialStore(store, setup())));
    }
    EXPECT_EQ(outcomes,
              (QList<StoreOpening>{StoreOpening::Restarting, StoreOpening::Restarting,
                                   StoreOpening::Failed}));
    EXPECT_EQ(restarts, 2);
    // Without its lock, nothing of it was touched.
    EXPECT_TRUE(QFile::exists(data("session")));
    EXPECT_TRUE(brokenFiles().isEmpty());
}

TEST_F(OpeningTest, RefusedAdapterRegistrationStopsAndTouchesNothing)
{
    // The damaged box makes a recovery visible: had the opening gone on to it, a broken file would
    // appear and the snapshots would differ.
    fillStore("menuItem");
    const auto before = snapshot();
    StoreSetup s = setup();
    s.registerAdapters = [](TypeCodec &codec) {
        registerTestAdapters(codec);
        registerTestAdapters(codec); // refused: type numbers taken
    };
    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, s)), StoreOpening::AdaptersRefused);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(qEnvironmentVariableIsSet(DataBase::kRestartCountVariable));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(heldLocks().isEmpty());
}

TEST_F(OpeningTest, NoStoreFolderFailsWithoutRestartingOrDeleting)
{
    // Relative paths would land in the working folder.
    ASSERT_TRUE(QDir().mkpath(home));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home));
    // With the working folder set to the store folder, this relative name is the file that
    // data("session") names. An empty home path used as a relative one would lead straight to it,
    // and session is a box that a recovery deletes.
    writeFile(QStringLiteral("session.box"), QByteArray("kept"));
    StoreSetup s = setup();
    s.homePath = [] {
        return QString();
    };
    Store store;
    const StoreOpening opening = runSync(DataBase::initialStore(store, s));
    // The working folder is shared by the whole process, so it is put back before the checks.
    // Nothing that can leave the test early may come between the change and this line.
    QDir::setCurrent(previous);
    EXPECT_EQ(opening, StoreOpening::Failed);
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(readFile(data("session")), QByteArray("kept"));
}

TEST_F(OpeningTest, QueueBoxWithAnUndecodableFrameReopensWithTheFramesBeforeIt)
{
    fillStore();
    TypeCodec codec;
    registerTestAdapters(codec);
    QByteArray good;
    const Value first = Value::fromRecord(sample(1));
    const Value second("queued");
    appendFrame(good, 1, &first, codec);
    appendFrame(good, "k", &second, codec);
    // What follows the undecodable frame is a complete, readable frame taken from the cache box.
    // It shows whether reading stops at the damage or picks up again behind it.
    const QByteArray whole = good + undecodableFrame(2) + readFile(data("cache"));
    writeFile(data("processData"), whole);

    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, setup())), StoreOpening::Restarting);
    // The queue keeps exactly the bytes before the first undecodable frame; the readable frame
    // behind it is left only in the file set aside.
    EXPECT_EQ(readFile(data("processData")), good);
    const QStringList aside = brokenFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].startsWith(QStringLiteral("processdata.box.broken-")));
    EXPECT_EQ(readFile(QDir(home).filePath(aside[0])), whole);

    Store next;
    EXPECT_EQ(runSync(DataBase::initialStore(next, setup())), StoreOpening::Opened);
    const Box &queue = next.box(QStringLiteral("processData"));
    EXPECT_EQ(queue.keys(), (QList<MapKey>{1, "k"}));
    EXPECT_EQ(queue.get(1), first);
    EXPECT_EQ(queue.get("k"), second);
}

// Another instance holding a box that the recovery would delete: it is running on this store,
// so the recovery changes nothing, and goes on once that instance has ended.
TEST_F(OpeningTest, RecoveryChangesNothingWhileAnotherInstanceHoldsABoxItWouldChange)
{
    fillStore("menuItem");
    const auto before = snapshot();
    Store other;
    other.setHomePath(home);
    registerTestAdapters(other.codec());
    // The box held here is session, not the damaged menuItem. The recovery could lock menuItem,
    // but must not set it aside while it cannot have session as well.
    other.openBox(QStringLiteral("session"));

    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, setup())), StoreOpening::Locked);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(qEnvironmentVariableIsSet(DataBase::kRestartCountVariable));
    EXPECT_EQ(snapshot(), before);
    // Just the other instance's lock is left, so the locks that the failed attempt took have been
    // released.
    EXPECT_EQ(heldLocks(), QStringList{QStringLiteral("session.lock")});

    // Releases the session lock; the same opening now goes through its recovery.
    other.closeAll();
    Store again;
    EXPECT_EQ(runSync(DataBase::initialStore(again, setup())), StoreOpening::Restarting);
    EXPECT_FALSE(QFile::exists(data("session")));
    EXPECT_EQ(brokenFiles().size(), 1);
}

TEST_F(OpeningTest, SettingAsideAndDeletingNeedTheBoxLock)
{
    fillStore();
    Store other;
    other.setHomePath(home);
    registerTestAdapters(other.codec());
    other.openBox(QStringLiteral("menuItem"), BoxKind::records<Sample>());
    other.openBox(QStringLiteral("session"));

    Store store;
    // This store opens no box, so it needs no adapters. Both calls below have to obtain the box
    // lock themselves and fail because the other store has it.
    store.setHomePath(home);
    EXPECT_THROW(DataBase::setBoxAside(store, QStringLiteral("menuItem")), StoreLockedError);
    EXPECT_THROW(store.deleteBoxFromDisk(QStringLiteral("session")), StoreLockedError);
    EXPECT_TRUE(QFile::exists(data("menuItem")));
    EXPECT_TRUE(QFile::exists(data("session")));
    EXPECT_TRUE(brokenFiles().isEmpty());

    // The holder sets its own box aside: the box is closed first.
    const QString aside = DataBase::setBoxAside(other, QStringLiteral("menuItem"));
    EXPECT_FALSE(other.isOpen(QStringLiteral("menuItem")));
    EXPECT_TRUE(QFile::exists(aside));
    EXPECT_FALSE(QFile::exists(data("menuItem")));
    // Setting the box aside also gave up its lock, while the holder's session box stays open and
    // locked.
    EXPECT_EQ(heldLocks(), QStringList{QStringLiteral("session.lock")});
}

TEST_F(OpeningTest, SecondInstanceDeletesNothingAndDoesNotRestart)
{
    fillStore();
    Store running;
    running.setHomePath(home);
    registerTestAdapters(running.codec());
    // All files are readable here, so the lock on one box is the only thing in the way. The
    // outcome has to be Locked, without a recovery or a restart count.
    running.openBox(QStringLiteral("menuItem"), BoxKind::records<Sample>());

    Store second;
    EXPECT_EQ(runSync(DataBase::initialStore(second, setup())), StoreOpening::Locked);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(qEnvironmentVariableIsSet(DataBase::kRestartCountVariable));
    for (const char *name : kNames)
        EXPECT_TRUE(QFile::exists(data(name))) << name;
    EXPECT_TRUE(brokenFiles().isEmpty());
    // The second store has let go of every lock it took, and the running one still has its own.
    EXPECT_EQ(heldLocks(), QStringList{QStringLiteral("menuitem.lock")});
}
