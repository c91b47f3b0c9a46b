// Nested records that come again and again in a box (workflows, steps and users inside
// processes) are decoded once per opening and copied: what a reader gets is what it would have
// decoded, down to the bytes each record writes.

#include "store_fixtures.h"

#include "models/process/metric.h"
#include "models/process/process.h"
#include "storages/store_layout.h"

#include <QSet>
#include <QThread>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

Workflow workflow(qint64 id, const QString &color)
{
    Workflow w;
    w.id = id;
    w.libelle = QStringLiteral("Permis de travail %1").arg(id);
    for (qint64 s = 1; s <= 3; ++s) {
        ProcessStep step;
        step.id = id * 10 + s;
        step.nom = QStringLiteral("Étape %1").arg(s);
        step.ordre = s;
        step.config = ValueMap{{"signature", s == 3}, {"roles", ValueList{1, 2}}};
        w.etapes.append(step);
    }
    // Last of the record: two workflows that differ only here begin with the same bytes.
    w.icon = color;
    return w;
}

User user(qint64 id)
{
    User u;
    u.id = id;
    u.nom = QStringLiteral("Durand-%1").arg(id);
    u.prenom = QStringLiteral("Élise");
    Profil chef;
    chef.id = 1;
    chef.libelle = QStringLiteral("Chef");
    u.possibleProfils = QList<Profil>{chef};
    return u;
}

class SharedRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        reopen();
    }
    void reopen()
    {
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
    }
    QByteArray bytesOf(const Value &v) const { return encodeValue(store->codec(), v); }
    Box &processBox()
    {
        return store->openBox(QStringLiteral("process"), BoxKind::records<Process>());
    }
    // The processes in their box, in one append; the box as it stands after.
    Box &writeProcesses(const std::vector<Process> &written)
    {
        Box &box = processBox();
        runSync(box.putRecords(std::span<const Process>(written),
                               [](const Process &p) { return p.id; }));
        return box;
    }

    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

Metric chain(int depth)
{
    Metric m;
    m.id = depth;
    m.name = QStringLiteral("champ");
    if (depth > 0)
        m.children = QList<Metric>{chain(depth - 1)};
    return m;
}

const Metric &below(const Metric &m, int levels)
{
    return levels == 0 ? m : below(m.children->front(), levels - 1);
}

} // namespace

TEST_F(SharedRecordsTest, ProcessesReadBackAsWrittenAndShareTheirWorkflows)
{
    // Two workflows alike but for their last field, and a third; users that come back. Enough
    // processes for the box to be decoded in parts on several threads.
    const QList<Workflow> workflows{workflow(1, QStringLiteral("red")),
                                    workflow(1, QStringLiteral("blue")),
                                    workflow(2, QStringLiteral("red"))};
    std::vector<Process> written;
    for (qint64 id = 1; id <= 400; ++id) {
        Process p;
        p.id = id;
        p.number = QStringLiteral("PT-%1").arg(id);
        p.workflow = workflows[id % 3];
        p.processSteps = p.workflow.etapes;
        for (const ProcessStep &step : p.workflow.etapes) {
            ProcessDetail d;
            d.id = id * 10 + step.ordre;
            d.etape = step;
            p.processDetails.append(d);
        }
        p.userCreated = user(id % 7);
        p.rawData = ValueMap{{"description", QString(200, QLatin1Char('x'))}};
        written.push_back(p);
    }
    ASSERT_GT(writeProcesses(written).fileLength(), 512 * 1024)
            << "too small to be decoded in parts";
    reopen();

    const Box &read = processBox();
    ASSERT_EQ(read.size(), qsizetype(written.size()));
    for (const Process &p : written) {
        const std::optional<Value> v = read.find(p.id);
        ASSERT_TRUE(v);
        ASSERT_EQ(bytesOf(*v), bytesOf(Value::fromRecord(p))) << "process " << p.id;
    }
    // Each thread decodes a workflow, a step or a user the first two times it meets it, and
    // copies it after: hundreds of processes hold a handful of decoded lists.
    QSet<const void *> workflowSteps;
    QSet<const void *> stepConfigs;
    QSet<const void *> userProfils;
    QSet<const void *> users;
    QSet<const void *> detailSteps;
    read.forEach([&](const MapKey &, const Value &v) {
        const Process &p = *v.record<Process>();
        users.insert(&*p.userCreated);
        detailSteps.insert(&*p.processDetails.front().etape);
        workflowSteps.insert(p.workflow.etapes.constData());
        stepConfigs.insert(p.processSteps.front().config.toMap().entries().constData());
        stepConfigs.insert(p.processDetails.front().etape->config.toMap().entries().constData());
        userProfils.insert(p.userCreated->possibleProfils->constData());
    });
    // The decoding threads and the opening one.
    const qsizetype threads = QThread::idealThreadCount() + 1;
    EXPECT_LE(workflowSteps.size(), 3 * 2 * threads);
    EXPECT_LE(stepConfigs.size(), 3 * 2 * threads);
    EXPECT_LE(userProfils.size(), 7 * 2 * threads);
    // A user held out of line is shared whole, and a change to one copy is that copy's alone.
    EXPECT_LE(users.size(), 7 * 2 * threads);
    EXPECT_LE(detailSteps.size(), 3 * 2 * threads);
    const Process &one = *read.find(1)->record<Process>();
    const Process &alike = *read.find(8)->record<Process>();
    Process changed = one;
    changed.userCreated->nom = QStringLiteral("changé");
    EXPECT_EQ(one.userCreated->nom, QStringLiteral("Durand-1"));
    EXPECT_EQ(alike.userCreated->nom, QStringLiteral("Durand-1"));
    EXPECT_EQ(bytesOf(*read.find(1)), bytesOf(Value::fromRecord(written[0])));
}

TEST_F(SharedRecordsTest, OneRecordHeldOutOfLineAndInPlaceReadsBackAsWritten)
{
    // The same user's bytes come as a creator (held out of line) and as a validator (in place):
    // neither is served the other's copy.
    std::vector<Process> written;
    for (qint64 id = 1; id <= 200; ++id) {
        Process p;
        p.id = id;
        p.userCreated = user(id % 3);
        p.processValidators = QList<std::optional<User>>{user(id % 3), user(id % 2)};
        p.lastUpdatedUser = user(id % 2);
        written.push_back(p);
    }
    writeProcesses(written);
    reopen();

    const Box &read = processBox();
    ASSERT_EQ(read.size(), qsizetype(written.size()));
    for (const Process &p : written) {
        const std::optional<Value> v = read.find(p.id);
        ASSERT_TRUE(v);
        const Process &got = *v->record<Process>();
        EXPECT_EQ(got.userCreated, p.userCreated) << "process " << p.id;
        EXPECT_EQ(got.lastUpdatedUser, p.lastUpdatedUser) << "process " << p.id;
        EXPECT_EQ(got.processValidators, p.processValidators) << "process " << p.id;
        EXPECT_EQ(bytesOf(*v), bytesOf(Value::fromRecord(p))) << "process " << p.id;
    }
}

TEST_F(SharedRecordsTest, ACopyServesOnlyWhereTheRecordItselfWouldDecode)
{
    // Nested 62 deep twice, so that its inner records are kept; then a chain that reaches them
    // deep enough to decode (and is served copies), and one too deep, which must fail as it
    // would without copies, however the records below its limit were met before.
    const auto openWith = [&](const Metric &last) {
        {
            Box &box = store->openBox(QStringLiteral("metrics"));
            runSync(box.clear());
            runSync(box.put(1, Value::fromRecord(chain(62))));
            runSync(box.put(2, Value::fromRecord(chain(62))));
            runSync(box.put(3, Value::fromRecord(last)));
        }
        reopen();
        return &store->openBox(QStringLiteral("metrics"));
    };

    const Box *box = openWith(chain(100));
    const Metric &deep = *box->find(3)->record<Metric>();
    const Metric &kept = *box->find(2)->record<Metric>();
    EXPECT_EQ(bytesOf(Value::fromRecord(deep)), bytesOf(Value::fromRecord(chain(100))));
    EXPECT_EQ(below(deep, 39).children->constData(), below(kept, 1).children->constData());

    reopen();
    EXPECT_THROW(openWith(chain(140)), StoreDecodeError);
}

namespace {

// A list nested `depth` deep around a text.
Value nestedList(int depth)
{
    Value v(QStringLiteral("feuille"));
    for (int i = 0; i < depth; ++i)
        v = Value(ValueList{v});
    return v;
}

} // namespace

TEST_F(SharedRecordsTest, RepeatedListsAndMapsAreSharedAndStayApartWhenOneIsChanged)
{
    // One map and one list in every entry, alike but in a few; long texts alike too.
    const QString comment = QStringLiteral("Contrôle trimestriel du débit et des garnitures.");
    const auto entry = [&](qint64 id) {
        return Value(ValueMap{{"edit", true},
                              {"delete", id % 10 == 0},
                              {"roles", ValueList{1, 2, 3}},
                              {"comment", comment}});
    };
    {
        Box &box = store->openBox(QStringLiteral("rights"));
        ValueMap all;
        for (qint64 id = 1; id <= 100; ++id)
            all.appendUnique(MapKey(id), entry(id));
        runSync(box.putAll(std::move(all)));
    }
    reopen();
    Box &box = store->openBox(QStringLiteral("rights"));
    ASSERT_EQ(box.size(), 100);
    QSet<const void *> maps;
    QSet<const void *> comments;
    for (qint64 id = 1; id <= 100; ++id) {
        const Value v = *box.find(id);
        ASSERT_EQ(bytesOf(v), bytesOf(entry(id))) << "entry " << id;
        maps.insert(v.toMap().entries().constData());
        comments.insert(v["comment"].toText().constData());
    }
    EXPECT_LE(maps.size(), 4);
    EXPECT_EQ(comments.size(), 1);

    // A reader's change to its copy leaves every other entry, and the box, as they were.
    Value changed = *box.find(2);
    changed.map().insert("edit", false);
    changed.map()["roles"].list().append(4);
    EXPECT_EQ(bytesOf(*box.find(2)), bytesOf(entry(2)));
    EXPECT_EQ(bytesOf(*box.find(3)), bytesOf(entry(3)));
    runSync(box.put(2, changed));
    reopen();
    const Box &again = store->openBox(QStringLiteral("rights"));
    EXPECT_EQ(bytesOf(*again.find(2)), bytesOf(changed));
    for (qint64 id : {1, 3, 100})
        EXPECT_EQ(bytesOf(*again.find(id)), bytesOf(entry(id))) << "entry " << id;
}

TEST_F(SharedRecordsTest, ASharedListServesOnlyWhereItWouldDecode)
{
    // The same list 200 deep first alone, then 70 levels further down: the opening must fail
    // there as it would without sharing.
    {
        Box &box = store->openBox(QStringLiteral("deep"));
        runSync(box.put(1, nestedList(200)));
        runSync(box.put(2, nestedList(200)));
    }
    reopen();
    const Box *box = &store->openBox(QStringLiteral("deep"));
    EXPECT_EQ(bytesOf(*box->find(2)), bytesOf(nestedList(200)));

    {
        Box &deep = store->openBox(QStringLiteral("deep"));
        runSync(deep.put(3, nestedList(270)));
    }
    reopen();
    EXPECT_THROW(store->openBox(QStringLiteral("deep")), StoreDecodeError);
}
