// A small store folder committed with the sources, made by this program's own writer. Reading it
// must give back every value, and writing the same content afresh must give the same bytes, so
// the file format cannot drift unnoticed. Remake it on purpose with
//   TARVIK_REMAKE_STORE_FIXTURE=1 ctest -R store_format_fixture_test

#include "store_fixtures.h"

#include "database/box_frame.h"
#include "models/access/menu_item.h"
#include "models/equipment/equipment.h"
#include "models/location/location.h"
#include "models/people/user.h"
#include "models/personnel/evaluation.h"
#include "models/process/process.h"
#include "storages/store_layout.h"
#include "support/test_paths.h"

#include <QDir>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// This is the folder in the source tree itself: the remake test writes into it, while the
// read-back test works on a copy.
const QString kFixture = tarvik::testing::sourcePath(u"tests/database/fixtures/store_format");

// The time is turned into UTC because the zone is part of the stored bytes; a local time would
// make the content depend on the machine. Text that does not parse gives an invalid date without
// an error.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

// The content depends on the arguments alone, so repeated runs give equal records. Labels come in
// as UTF-8 because they hold accents.
Profil profil(qint64 id, const char *libelle)
{
    Profil p;
    p.id = id;
    p.libelle = QString::fromUtf8(libelle);
    p.aliasLibelle = p.libelle.toUpper();
    p.idx = id;
    p.pmlConfig = ValueMap{{"canValidate", true}, {"levels", ValueList{1, 2}}};
    p.companyId = 3;
    return p;
}

User user(qint64 id, const char *nom, const char *prenom)
{
    User u;
    u.id = id;
    u.nom = QString::fromUtf8(nom);
    u.prenom = QString::fromUtf8(prenom);
    u.fullName = u.prenom + QLatin1Char(' ') + u.nom;
    u.mail = u.prenom.toLower() + QStringLiteral("@example.com");
    u.companyId = 3;
    u.color = QStringLiteral("#3366cc");
    u.serviceId = 12;
    u.enable = true;
    u.profilId = 2;
    u.isProfilChangeable = true;
    u.possibleProfils = QList<Profil>{profil(1, "Opérateur"), profil(2, "Responsable")};
    u.fonction = QStringLiteral("Technicien");
    return u;
}

// Nests records two levels deep, General with its Status and Geometry with its Position. It is
// stored twice: on its own in the equipment box and inside the process.
Equipment equipment()
{
    Equipment e;
    e.id = 501;
    e.name = QStringLiteral("Pompe P-101");
    e.idx = 4;
    e.parentId = 500;
    e.path = QStringLiteral("Usine/Atelier B/Pompe P-101");
    e.level = 2;
    e.type = QStringLiteral("equipement");
    e.validated = true;
    General g;
    g.id = 9001;
    g.number = QStringLiteral("EQ-0501");
    g.serial = QStringLiteral("SN-77812");
    g.quantityInStock = 3;
    g.quantityMin = 1.5;
    Status current;
    current.id = 4;
    current.libelle = QStringLiteral("En service");
    current.color = QStringLiteral("#2e7d32");
    g.currentStatus = current;
    e.general = g;
    Geometry geo;
    geo.position = Position{48.8566, 2.3522};
    geo.icon = QStringLiteral("pump");
    geo.type = QStringLiteral("Point");
    e.geometry = geo;
    e.permission = ValueMap{{"edit", true}, {"delete", false}};
    e.typeCode = QStringLiteral("PMP");
    return e;
}

// Built from the inside out, since each part is copied into its holder: a later change to step
// would not reach the workflow, the detail or the process that already took it. The same step
// stands in those three places, and the same user is both the detail's user and the creator.
Process process()
{
    ProcessStep step;
    step.id = 12;
    step.nom = QStringLiteral("Préparation");
    step.ordre = 1;
    step.config = ValueMap{{"signature", false}};
    step.isValid = true;
    Workflow w;
    w.id = 4;
    w.libelle = QStringLiteral("Permis de feu");
    w.package = QStringLiteral("f1");
    w.etapes = {step};
    w.color = QStringLiteral("#ff9800");
    ProcessStatus status;
    status.id = 2;
    status.libelle = QStringLiteral("En cours");
    status.code = QStringLiteral("EC");
    ProcessDetail detail;
    detail.id = 77;
    detail.isValid = false;
    detail.datePlanifie = QStringLiteral("2024-03-05");
    detail.etape = step;
    detail.utilisateur = user(7, "Martin", "Alice");

    Process p;
    p.id = 101;
    p.name = QStringLiteral("Soudure ligne 3");
    p.number = QStringLiteral("PF-2024-0101");
    p.startDate = QStringLiteral("2024-03-04 08:00");
    p.endDate = QStringLiteral("2024-03-04 17:00");
    p.status = QStringLiteral("En cours");
    p.color = QStringLiteral("#ff9800");
    p.equipment = equipment();
    p.workflow = w;
    p.processStatus = status;
    p.processDetails = {detail};
    p.rawData = ValueMap{{"lieu", "Atelier B"}, {"risques", ValueList{"feu", "brûlure"}}, {"n", 2}};
    p.processSteps = {step};
    p.pageId = 2;
    p.version = 3;
    p.level = 0;
    p.updatedAt = QStringLiteral("2024-03-04T09:12:00+01:00");
    p.isGammeDeReleves = false;
    p.userCreated = user(7, "Martin", "Alice");
    // Not stored: a process read back has them empty, as one from the server does.
    p.signatures = SignatureGroups();
    p.gammeImages = ValueList();
    p.usersPointedGamme = ValueList();
    return p;
}

// The day is 10 + id, so id 1 gives "2023-11-11". Ids from 0 to 20 keep it a two-digit day of
// November; the date is plain text, so nothing checks it.
PersonnelEvaluation evaluation(qint64 id, qint64 score, bool passed)
{
    PersonnelEvaluation e;
    e.id = id;
    e.date = QStringLiteral("2023-11-%1").arg(10 + id);
    e.evaluateur = QStringLiteral("B. Durand");
    e.libelle = QStringLiteral("Habilitation électrique");
    e.score = score;
    e.resultat = passed;
    e.type = QStringLiteral("qcm");
    return e;
}

// Id 1 is the default item, and a parent of nullopt marks an item without one. The slug is read as
// Latin-1, unlike the name, so keep it to plain ASCII.
MenuItem menuItem(qint64 id, const char *name, const char *slug, std::optional<qint64> parent)
{
    MenuItem m;
    m.id = id;
    m.name = QString::fromUtf8(name);
    m.icon = QStringLiteral("icon-") + QString::fromLatin1(slug);
    m.isDefault = id == 1;
    m.idx = id;
    m.isMenuItem = true;
    m.parentId = parent;
    m.slug = QString::fromLatin1(slug);
    return m;
}

// Must list the boxes that writeContent fills: contentOf visits just these, and the read-back test
// expects as many data files as there are names here.
const QStringList kBoxes = {
        "menuItem", "user",        "process",          "equipment",         "personnelEvaluation",
        "cache",    "processData", "emailSuggestions", "imageConvertCache",
};

// Takes the box kind from the program's own layout, so the fixture is opened as the program opens
// it. An unknown name throws instead of creating a box outside the layout.
Box &openLaidOut(Store &store, const QString &name)
{
    for (const BoxLayoutEntry &entry : storeBoxes()) {
        if (entry.name == name)
            return store.openBox(entry.name, entry.kind);
    }
    throw std::logic_error("no such box in the layout: " + name.toStdString());
}

// The operations that make the fixture, in order: records, record lists, texts and untyped
// values, overwrites, automatic keys and deletions.
void writeContent(Store &store)
{
    // What is done to a box, and in what order, decides the bytes of its file, so a change to the
    // content here needs the fixture remade.
    Box &menu = openLaidOut(store, "menuItem");
    runSync(menu.put(1, Value::fromRecord(menuItem(1, "Processus", "process", std::nullopt))));
    runSync(menu.put(2, Value::fromRecord(menuItem(2, "Équipements", "equipment", 1))));
    runSync(menu.put(3, Value::fromRecord(menuItem(3, "Relevés", "readings", 1))));
    // Leaves a deletion in the file: reading must end with keys 1 and 2.
    runSync(menu.deleteKey(3));

    Box &users = openLaidOut(store, "user");
    runSync(users.put(7, Value::fromRecord(user(7, "Martin", "Alice"))));
    runSync(users.put(8, Value::fromRecord(user(8, "Nguyễn", "Bảo"))));

    runSync(openLaidOut(store, "process").put(101, Value::fromRecord(process())));
    runSync(openLaidOut(store, "equipment").put(501, Value::fromRecord(equipment())));

    Box &evaluations = openLaidOut(store, "personnelEvaluation");
    runSync(evaluations.put(7,
                            ValueList{Value::fromRecord(evaluation(1, 18, true)),
                                      Value::fromRecord(evaluation(2, 9, false))}));
    // An empty list is still an entry, so key 8 must come back with it and not go missing.
    runSync(evaluations.put(8, ValueList{}));

    Box &cache = openLaidOut(store, "cache");
    runSync(cache.put("offlineMode", true));
    runSync(cache.put("link", "https://example.com/process/101"));
    runSync(cache.put("lastSync", utc("2024-03-04T08:15:30.250Z")));
    // Mixes text keys with the integer key 7 and holds a null value, a nested list and elements of
    // several kinds.
    runSync(cache.put("counters",
                      ValueMap{{"sent", 12},
                               {"ratio", 0.75},
                               {"missing", Value()},
                               {"names", ValueList{"a", "b"}},
                               {7, ValueList{1, 2.5, "x", false}}}));
    // Declared as an integer list, unlike the lists in "counters", so both list forms are in the
    // fixture.
    runSync(cache.put("ids", Value(ValueList{3, 5, 8}, ListKind::Int)));
    runSync(cache.put("avatar", QByteArray::fromHex("89504e470d0a1a0a0000")));
    runSync(cache.put("shiftStart", Value::fromRecord(TimeOfDay{6, 30})));
    runSync(cache.put("draftFile", Value::fromRecord(FileRef{"/tmp/draft.pdf"})));
    runSync(cache.put(42, "integer key"));
    runSync(cache.put("temp", "gone"));
    runSync(cache.deleteKey("temp"));
    // Second write to "link": reading must give the address ending in 102, not the earlier one.
    runSync(cache.put("link", "https://example.com/process/102"));

    Box &queue = openLaidOut(store, "processData");
    // Automatic keys start at 0, so the three adds take 0, 1 and 2, and deleting the first leaves
    // 1 and 2.
    const qint64 first = runSync(queue.add(ValueMap{{"id", 101}, {"nom", "Soudure"}}));
    runSync(queue.add(ValueMap{{"id", 102}, {"champs", ValueMap{{"a", 1}}}}));
    runSync(queue.add(ValueMap{{"id", 103}, {"at", utc("2024-03-04T10:00:00Z")}}));
    runSync(queue.deleteKey(first));

    Box &mails = openLaidOut(store, "emailSuggestions");
    runSync(mails.add("alice@example.com"));
    runSync(mails.add("bao@example.com"));
    // A text key takes no automatic number: after two adds and this put, the next add still gets
    // 2.
    runSync(mails.put("x", "chef@example.com"));

    Box &images = openLaidOut(store, "imageConvertCache");
    LocationPathInfo info;
    info.pngPath = QStringLiteral("/data/plan.png");
    info.pngWidth = 1024;
    info.pngHeight = 768.5;
    info.convertPath = QStringLiteral("/data/plan.svg");
    runSync(images.put("plan.svg", Value::fromRecord(info)));
    // This puts a null value; it does not delete the key.
    runSync(images.put("broken.svg", Value()));
}

// Every live entry of every box, in key order.
std::map<QString, QList<std::pair<MapKey, Value>>> contentOf(Store &store)
{
    // A box without live entries gets no place in the result, because out[name] is created at its
    // first entry.
    std::map<QString, QList<std::pair<MapKey, Value>>> out;
    for (const QString &name : kBoxes) {
        Box &box = openLaidOut(store, name);
        box.forEach([&](const MapKey &k, const Value &v) { out[name].append({k, v}); });
    }
    return out;
}

// The bytes a value is written as: catches fields that an entity's equality leaves out.
QByteArray encoded(const Value &v, const TypeCodec &codec)
{
    // The key is the same for every call, so two results differ only where the values do.
    QByteArray bytes;
    appendFrame(bytes, MapKey(0), &v, codec);
    return bytes;
}

// The data files: the lock files are empty and stay after the boxes close.
QStringList filesOf(const QString &folder)
{
    // Sorted so that the lists of two folders can be compared directly. A folder that does not
    // exist gives an empty list.
    QStringList files = QDir(folder).entryList(
            {QLatin1Char('*') + QLatin1String(BoxPaths::kDataExtension)}, QDir::Files);
    files.sort();
    return files;
}

// A failed ASSERT leaves this function but not the test that called it, so the caller checks the
// number of files afterwards. QFile::copy does not overwrite, so the target must not hold these
// files yet.
void copyFolder(const QString &from, const QString &to)
{
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString &f : filesOf(from))
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f))) << f.toStdString();
}

// The home path and the adapters come before the first box is opened and the first record is put.
// The boxes are closed before returning because callers then read or delete the files.
void makeStore(const QString &folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    Store store;
    store.setHomePath(folder);
    registerStoreAdapters(store.codec());
    writeContent(store);
    store.closeAll();
}

} // namespace

TEST(StoreFormatFixture, RemakeOnRequest)
{
    // Only the presence of the variable counts: setting it to 0 also remakes the fixture.
    if (!qEnvironmentVariableIsSet("TARVIK_REMAKE_STORE_FIXTURE"))
        GTEST_SKIP() << "set TARVIK_REMAKE_STORE_FIXTURE=1 to write the fixture again";
    // The old data files go first; otherwise the store would open them and add to their content
    // instead of starting anew.
    for (const QString &f : filesOf(kFixture))
        QFile::remove(QDir(kFixture).filePath(f));
    makeStore(kFixture);
    // The lock files stay after closing, so they are removed here to keep them out of the
    // committed folder.
    for (const QString &f : QDir(kFixture).entryList({QStringLiteral("*.lock")}, QDir::Files))
        QFile::remove(QDir(kFixture).filePath(f));
}

TEST(StoreFormatFixture, CommittedFilesReadBackEveryValue)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy"));
    // Reading happens on a copy, since opening boxes makes lock files and the add at the end of
    // this test writes to one.
    copyFolder(kFixture, copy);
    ASSERT_EQ(filesOf(copy).size(), kBoxes.size());

    Store expectedStore;
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    QDir().mkpath(fresh);
    expectedStore.setHomePath(fresh);
    registerStoreAdapters(expectedStore.codec());
    // The expected values come from running the same operations in a new store, so there is no
    // second list of them to keep up to date.
    writeContent(expectedStore);

    Store store;
    store.setHomePath(copy);
    registerStoreAdapters(store.codec());
    const auto expected = contentOf(expectedStore);
    const auto actual = contentOf(store);
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto &[name, entries] : expected) {
        const auto &got = actual.at(name);
        // Stops the test on unequal sizes, because the loop below uses one index for both lists.
        ASSERT_EQ(got.size(), entries.size()) << name.toStdString();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(got[i].first, entries[i].first) << name.toStdString();
            EXPECT_EQ(got[i].second, entries[i].second) << name.toStdString() << " " << i;
            EXPECT_EQ(encoded(got[i].second, store.codec()),
                      encoded(entries[i].second, store.codec()))
                    << name.toStdString() << " " << i;
        }
    }
    // Automatic keys go on after the highest key read, deleted ones included.
    EXPECT_EQ(openLaidOut(store, "processData").nextAutoKey(),
              openLaidOut(expectedStore, "processData").nextAutoKey());
    EXPECT_EQ(runSync(openLaidOut(store, "emailSuggestions").add("next@example.com")), 2);
}

TEST(StoreFormatFixture, WritingTheSameContentGivesTheSameBytes)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    makeStore(fresh);
    // Equal name lists are required first, so that each fixture file read below has a fresh
    // counterpart.
    ASSERT_EQ(filesOf(fresh), filesOf(kFixture));
    for (const QString &f : filesOf(kFixture)) {
        EXPECT_EQ(readFile(QDir(fresh).filePath(f)), readFile(QDir(kFixture).filePath(f)))
                << f.toStdString();
    }
}
