#include "store_fixtures.h"

#include "database/box_frame.h"
#include "database/data_base.h"

#include <QDir>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class OpeningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath(QStringLiteral("support/store"));
        qunsetenv(DataBase::kRestartCountVariable);
    }
    void TearDown() override { qunsetenv(DataBase::kRestartCountVariable); }

    StoreSetup setup()
    {
        StoreSetup s;
        s.homePath = [this] {
            return home + QLatin1Char('/');
        };
        s.registerAdapters = [](TypeCodec &codec) {
            registerTestAdapters(codec);
        };
        s.boxes = {
                {QStringLiteral("profil"), BoxKind::records<Sample>(), BoxRecovery::Keep},
                {QStringLiteral("menuItem"), BoxKind::records<Sample>(), BoxRecovery::Delete},
                {QStringLiteral("processData"), BoxKind::untyped(), BoxRecovery::Delete},
                {QStringLiteral("cache"), BoxKind::untyped(), BoxRecovery::Delete},
                {QStringLiteral("session"), BoxKind::untyped(), BoxRecovery::Delete},
                {QStringLiteral("emailSuggestions"), BoxKind::texts(), BoxRecovery::Delete},
        };
        s.restart = [this] {
            ++restarts;
        };
        return s;
    }
    QString data(const char *name) const
    {
        return QDir(home).filePath(QString::fromLatin1(name).toLower() + QStringLiteral(".box"));
    }
    // A store file holding one record, and an intact frame whose record has no adapter.
    void fillStore(const char *damagedBox = nullptr)
    {
        QDir().mkpath(home);
        TypeCodec codec;
        registerTestAdapters(codec);
        for (const char *name :
             {"profil", "menuItem", "processData", "cache", "session", "emailSuggestions"}) {
            QByteArray bytes;
            const Value v = QString::fromLatin1(name) == QLatin1String("emailSuggestions")
                    ? Value("a@b.c")
                    : Value::fromRecord(sample(1));
            appendFrame(bytes, 1, &v, codec);
            if (damagedBox && QByteArray(name) == damagedBox) {
                TypeCodec other;
                struct Unknown
                {
                    bool operator==(const Unknown &) const = default;
                };
                struct UnknownAdapter : EntityAdapter<Unknown>
                {
                    int typeId() const override { return 200; }
                    void writeFields(BinaryWriter &out, const Unknown &,
                                     const TypeCodec &c) const override
                    {
                        RecordWriter(out, c, 0);
                    }
                    Unknown readFields(const RecordReader &) const override { return {}; }
                };
                other.registerAdapter<UnknownAdapter>();
                const Value unknown = Value::fromRecord(Unknown{});
                appendFrame(bytes, 2, &unknown, other);
            }
            writeFile(data(name), bytes);
        }
    }
    QStringList brokenFiles() const
    {
        return QDir(home).entryList({QStringLiteral("*.broken-*")}, QDir::Files);
    }
    QStringList lockFiles() const
    {
        return QDir(home).entryList({QStringLiteral("*.lock")}, QDir::Files);
    }

    QTemporaryDir dir;
    QString home;
    int restarts = 0;
};

} // namespace

TEST_F(OpeningTest, FirstStartCreatesEveryBoxEmptyAndClearsTheRestartCount)
{
    qputenv(DataBase::kRestartCountVariable, "1");
    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, setup())), StoreOpening::Opened);
    EXPECT_EQ(store.homePath(), home);
    for (const char *name :
         {"profil", "menuItem", "processData", "cache", "session", "emailSuggestions"}) {
        EXPECT_TRUE(QFile::exists(data(name))) << name;
        EXPECT_TRUE(store.isOpen(QString::fromLatin1(name)));
    }
    EXPECT_EQ(lockFiles().size(), 6);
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
    EXPECT_FALSE(store.isOpen(QStringLiteral("profil")));
    EXPECT_TRUE(lockFiles().isEmpty());

    EXPECT_TRUE(QFile::exists(data("profil")));
    EXPECT_TRUE(QFile::exists(data("processData")));
    EXPECT_TRUE(QFile::exists(data("cache")));
    EXPECT_FALSE(QFile::exists(data("session")));
    EXPECT_FALSE(QFile::exists(data("emailSuggestions")));
    EXPECT_FALSE(QFile::exists(data("menuItem")));
    const QStringList aside = brokenFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].startsWith(QStringLiteral("menuitem.box.broken-")));
    EXPECT_EQ(readFile(QDir(home).filePath(aside[0])), damaged);

    // The restarted process opens, with the queue still there.
    Store next;
    EXPECT_EQ(runSync(DataBase::initialStore(next, setup())), StoreOpening::Opened);
    EXPECT_EQ(next.box(QStringLiteral("processData")).size(), 1);
    EXPECT_EQ(next.box(QStringLiteral("profil"), BoxKind::records<Sample>()).size(), 1);
    EXPECT_TRUE(next.box(QStringLiteral("menuItem"), BoxKind::records<Sample>()).isEmpty());
}

TEST_F(OpeningTest, DamagedKeptBoxDoesNotRestartWithoutEnd)
{
    fillStore("profil");
    Store store;
    EXPECT_EQ(runSync(DataBase::initialStore(store, setup())), StoreOpening::Restarting);
    EXPECT_EQ(brokenFiles().size(), 1);
    Store next;
    EXPECT_EQ(runSync(DataBase::initialStore(next, setup())), StoreOpening::Opened);
    EXPECT_EQ(restarts, 1);
}

TEST_F(OpeningTest, FailureThatRecoveryCannotMendEndsAfterTheAllowedRestarts)
{
    StoreSetup s = setup();
    s.registerAdapters = [](TypeCodec &codec) {
        registerTestAdapters(codec);
        registerTestAdapters(codec); // refused: type numbers taken
    };
    QList<StoreOpening> outcomes;
    for (int run = 0; run < 3; ++run) {
        Store store;
        outcomes.append(runSync(DataBase::initialStore(store, s)));
    }
    EXPECT_EQ(outcomes,
              (QList<StoreOpening>{StoreOpening::Restarting, StoreOpening::Restarting,
                                   StoreOpening::Failed}));
    EXPECT_EQ(restarts, 2);
}

TEST_F(OpeningTest, SecondInstanceDeletesNothingAndDoesNotRestart)
{
    fillStore();
    Store running;
    running.setHomePath(home);
    registerTestAdapters(running.codec());
    running.openBox(QStringLiteral("menuItem"), BoxKind::records<Sample>());

    Store second;
    EXPECT_EQ(runSync(DataBase::initialStore(second, setup())), StoreOpening::Locked);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(qEnvironmentVariableIsSet(DataBase::kRestartCountVariable));
    for (const char *name :
         {"profil", "menuItem", "processData", "cache", "session", "emailSuggestions"})
        EXPECT_TRUE(QFile::exists(data(name))) << name;
    EXPECT_TRUE(brokenFiles().isEmpty());
    EXPECT_EQ(lockFiles(), QStringList{QStringLiteral("menuitem.lock")});
}
