/*
 * Makes company records whose fields follow from an id and fixed literals, so each run writes the
 * same content, then stores and reads them back. The record makers nest: a process carries a whole
 * equipment, workflow and user, not just their ids. entries() turns a maker into a map keyed by
 * id, and fill() puts that map in a named box. write() must have finished on a folder before
 * openAll() opens it, and readFirstScreen() needs the store openAll() has opened. An unknown box,
 * a failed opening or a missing signed-in user aborts the process, so no figure comes from a
 * partial store.
 */
#pragma once

// A realistic company's store, for the start-up figures: 72 boxes with 5,000 processes, 20,000
// equipment, 2,000 users, documents, permissions, the menu and an offline queue. Written once by
// the parent; each child then opens it, as the program does at start-up.

#include "core/async.h"
#include "database/data_base.h"
#include "models/access/authentication.h"
#include "models/access/menu_item.h"
#include "models/access/permission.h"
#include "models/document/document.h"
#include "models/equipment/equipment.h"
#include "models/people/user.h"
#include "models/process/process.h"
#include "models/process/status.h"
#include "models/process/workflow.h"
#include "storages/store_layout.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tarvik::bench::company {

// Some of these counts are also moduli: process() and document() link to equipment 1 + id %
// kEquipment, and process() to user 1 + id % kUsers. Those links therefore stay inside the boxes
// write() fills when the counts change.
constexpr int kProcesses = 5000;
constexpr int kEquipment = 20000;
constexpr int kUsers = 2000;
constexpr int kDocuments = 3000;
constexpr int kPermissions = 400;
constexpr int kMenuItems = 40;
constexpr int kQueuedBodies = 200;

// The prefix is read as UTF-8 because callers pass accented literals: "Étape " with 3 gives "Étape
// 3".
inline QString text(const char *prefix, qint64 n)
{
    return QString::fromUtf8(prefix) + QString::number(n);
}

inline Profil profil(qint64 id)
{
    Profil p;
    p.id = id;
    p.libelle = text("Profil ", id);
    p.aliasLibelle = p.libelle;
    p.idx = id;
    p.companyId = 3;
    return p;
}

inline User user(qint64 id)
{
    User u;
    u.id = id;
    u.nom = text("Durand-", id);
    u.prenom = QStringLiteral("Élise");
    u.fullName = u.prenom + QLatin1Char(' ') + u.nom;
    u.mail = text("elise.durand", id) + QStringLiteral("@example.com");
    u.tel = QStringLiteral("+33 6 12 34 56 78");
    u.companyId = 3;
    u.color = QStringLiteral("#3366cc");
    u.serviceId = id % 40;
    u.enable = true;
    // Cycles through 1, 2 and 3: user 3 gets profile 1, user 4 gets profile 2.
    u.profilId = 1 + id % 3;
    u.isProfilChangeable = id % 5 == 0;
    u.possibleProfils = QList<Profil>{profil(1), profil(2)};
    u.fonction = QStringLiteral("Technicien de maintenance");
    return u;
}

inline Status status(qint64 id)
{
    Status s;
    s.id = id;
    s.libelle = text("Statut ", id);
    s.color = QStringLiteral("#2e7d32");
    s.idx = id;
    return s;
}

inline Equipment equipment(qint64 id)
{
    Equipment e;
    e.id = id;
    e.name = text("Pompe centrifuge P-", id);
    e.idx = id % 50;
    // The first 99 equipment are roots; from 100 on, twenty consecutive ids share a parent. Ids
    // 100 to 119 hang under 5, and 20,000 under 1,000. A parent's id is always lower than its
    // child's, so the links form no cycle.
    e.parentId = id < 100 ? std::nullopt : std::optional<qint64>(id / 20);
    e.path = text("Site Nord/Bâtiment B/Ligne 3/P-", id);
    e.level = 3;
    e.type = QStringLiteral("equipement");
    e.validated = true;
    General g;
    g.id = 100000 + id;
    g.number = text("EQ-", id);
    g.serial = text("SN-7781-", id);
    g.unit = QStringLiteral("u");
    g.comment = QStringLiteral("Contrôle trimestriel du débit et des garnitures.");
    g.codeRfid = text("04A2", id * 7919);
    g.quantityInStock = qint64(id % 9);
    g.currentStatus = status(1 + id % 4);
    g.location = QStringLiteral("Atelier B");
    e.general = g;
    Geometry geo;
    // The two remainders share no common factor in their moduli, so a pair repeats only after
    // 777,000 ids and each of the 20,000 equipment gets its own point. The offsets stay below 0.01
    // degree: id 1,500 adds 0.005 to the first coordinate and 0.00723 to the second.
    geo.position = Position{48.85 + double(id % 1000) / 1e5, 2.35 + double(id % 777) / 1e5};
    geo.icon = QStringLiteral("pump");
    geo.type = QStringLiteral("Point");
    e.geometry = geo;
    e.permission = ValueMap{{"edit", true}, {"delete", id % 3 == 0}};
    e.typeCode = QStringLiteral("PMP");
    return e;
}

inline Workflow workflow(qint64 id)
{
    Workflow w;
    w.id = id;
    w.libelle = text("Permis de travail ", id);
    w.package = QStringLiteral("f1");
    for (qint64 s = 1; s <= 4; ++s) {
        ProcessStep step;
        // Ten ids are set aside per workflow, so steps never collide across workflows: workflow 2
        // has steps 21 to 24. More than nine steps would run into the next workflow's range.
        step.id = id * 10 + s;
        step.nom = text("Étape ", s);
        step.ordre = s;
        step.config = ValueMap{{"signature", s == 4}, {"roles", ValueList{1, 2}}};
        w.etapes.append(step);
    }
    w.color = QStringLiteral("#ff9800");
    return w;
}

// The steps of `w` go into the process three times: inside the workflow, one per detail, and as
// processSteps. With the embedded equipment and user, this makes a process by far the heaviest
// record here. `w` must already have its steps, since the details are made from them.
inline Process process(qint64 id, const Workflow &w)
{
    Process p;
    p.id = id;
    p.name = text("Intervention ligne ", id % 12);
    p.number = text("PT-2024-", id);
    p.startDate = QStringLiteral("2024-03-04 08:00");
    p.endDate = QStringLiteral("2024-03-04 17:00");
    p.status = QStringLiteral("En cours");
    p.color = QStringLiteral("#ff9800");
    p.equipment = equipment(1 + id % kEquipment);
    p.workflow = w;
    ProcessStatus ps;
    ps.id = 1 + id % 5;
    ps.libelle = QStringLiteral("En cours");
    ps.code = QStringLiteral("EC");
    p.processStatus = ps;
    for (const ProcessStep &step : w.etapes) {
        ProcessDetail d;
        d.id = id * 10 + step.ordre;
        // Steps 1 and 2 are done and steps 3 and 4 still open, so each process is halfway through
        // its workflow.
        d.isValid = step.ordre < 3;
        d.datePlanifie = QStringLiteral("2024-03-04");
        d.etape = step;
        p.processDetails.append(d);
    }
    p.processSteps = w.etapes;
    p.rawData = ValueMap{{"lieu", "Atelier B"},
                         {"description", "Remplacement de la garniture mécanique"},
                         {"risques", ValueList{"feu", "projection", "bruit"}},
                         {"duree", 4.5},
                         {"intervenants", ValueList{12, 45, 78}},
                         {"urgent", id % 7 == 0}};
    p.pageId = 1 + id % 6;
    p.version = 1 + id % 3;
    p.updatedAt = QStringLiteral("2024-03-04T09:12:00+01:00");
    p.updatedBy = QStringLiteral("A. Martin");
    p.userCreated = user(1 + id % kUsers);
    return p;
}

inline Permission permission(qint64 id)
{
    Permission p;
    p.id = id;
    p.eu = ValueList{"read", "write"};
    p.euCopy = p.eu;
    p.menuItem = ValueMap{{"id", id % kMenuItems}, {"view", true}};
    p.workflow = ValueMap{{"id", id % 40}, {"create", id % 2 == 0}, {"validate", false}};
    return p;
}

inline MenuItem menuItem(qint64 id)
{
    MenuItem m;
    m.id = id;
    m.name = text("Menu ", id);
    m.icon = QStringLiteral("list");
    m.isDefault = id == 1;
    m.idx = id;
    m.isMenuItem = true;
    // Items 1 to 8 are top-level and later ones hang under one of them: item 9 goes under 2 and
    // item 16 under 1. The menu is thus two levels deep.
    m.parentId = id > 8 ? std::optional<qint64>(id % 8 + 1) : std::nullopt;
    m.slug = text("menu-", id);
    return m;
}

inline Document document(qint64 id)
{
    Document d;
    d.id = id;
    d.nom = text("Procédure de consignation ", id);
    d.type = QStringLiteral("pdf");
    d.equipmentId = 1 + id % kEquipment;
    d.pdf = text("/files/doc-", id) + QStringLiteral(".pdf");
    return d;
}

inline Authentication authentication()
{
    Authentication a;
    a.idCompany = 3;
    a.fullName = QStringLiteral("Alice Martin");
    a.idUser = 7;
    a.companyName = QStringLiteral("Usine Nord");
    QList<MenuItem> items;
    // Ten items take in the eight top-level ones plus 9 and 10, whose parents 2 and 3 are in the
    // list as well.
    for (qint64 i = 1; i <= 10; ++i)
        items.append(menuItem(i));
    a.menuItems = items;
    a.loginTime = QDateTime::fromMSecsSinceEpoch(1709539200000, Qt::UTC);
    a.firstName = QStringLiteral("Alice");
    a.lastName = QStringLiteral("Martin");
    a.settings = ValueMap{{"theme", "light"}, {"pageSize", 50}};
    return a;
}

// Calls `make` for ids 1 to `count` inclusive and keys each result by its id. Each id comes up
// once, so the keys given to appendUnique never repeat. A count of 0 gives an empty map.
template<class F>
ValueMap entries(int count, F make)
{
    ValueMap m;
    m.reserve(count);
    for (qint64 id = 1; id <= count; ++id)
        m.appendUnique(MapKey(id), make(id));
    return m;
}

// Looks the box up in the store layout to learn its kind, so callers give only a name. A name the
// layout lacks aborts instead of leaving a box out of the figures. runSync waits for the write, so
// the boxes are filled one after another.
inline void fill(Store &store, const char *box, ValueMap content)
{
    Box *target = nullptr;
    for (const BoxLayoutEntry &entry : storeBoxes()) {
        if (entry.name == QLatin1String(box))
            target = &store.box(entry.name, entry.kind);
    }
    if (!target) {
        std::fprintf(stderr, "no box %s in the store layout\n", box);
        std::abort();
    }
    runSync(target->putAll(std::move(content)));
}

// Writes the store into `folder`.
inline void write(const QString &folder)
{
    QDir().mkpath(folder);
    Store store;
    store.setHomePath(folder);
    registerStoreAdapters(store.codec());
    // Opens each box of the layout, including those that get no content below. The home path and
    // the record adapters are set first, because opening and writing rely on them.
    for (const BoxLayoutEntry &entry : storeBoxes())
        store.openBox(entry.name, entry.kind);

    QList<Workflow> workflows;
    for (qint64 i = 1; i <= 40; ++i)
        workflows.append(workflow(i));
    fill(store, "authentication", ValueMap{{"user", Value::fromRecord(authentication())}});
    fill(store, "menuItem",
         entries(kMenuItems, [](qint64 id) { return Value::fromRecord(menuItem(id)); }));
    fill(store, "permission",
         entries(kPermissions, [](qint64 id) { return Value::fromRecord(permission(id)); }));
    fill(store, "workflow",
         entries(40, [&](qint64 id) { return Value::fromRecord(workflows[id - 1]); }));
    fill(store, "status", entries(30, [](qint64 id) { return Value::fromRecord(status(id)); }));
    fill(store, "user", entries(kUsers, [](qint64 id) { return Value::fromRecord(user(id)); }));
    fill(store, "equipment",
         entries(kEquipment, [](qint64 id) { return Value::fromRecord(equipment(id)); }));
    // Here the id indexes the list directly, so process 1 gets workflow 2 and process 40 wraps
    // round to workflow 1. The modulus must not exceed the length of `workflows`. Capturing the
    // list by reference is enough, as entries() runs the lambda before it returns.
    fill(store, "process", entries(kProcesses, [&](qint64 id) {
             return Value::fromRecord(process(id, workflows[id % 40]));
         }));
    fill(store, "document",
         entries(kDocuments, [](qint64 id) { return Value::fromRecord(document(id)); }));
    // The queued bodies are plain nested maps rather than records, each stamped one millisecond
    // after the one before.
    fill(store, "processData", entries(kQueuedBodies, [](qint64 id) {
             return Value(ValueMap{{"id", id},
                                   {"champs", ValueMap{{"lieu", "Atelier B"}, {"n", id}}},
                                   {"at", QDateTime::fromMSecsSinceEpoch(1709539200000 + id)}});
         }));
    ValueMap cache;
    cache.insert("offlineMode", false);
    cache.insert("link", "https://example.com/process/1");
    for (int i = 0; i < 50; ++i)
        cache.insert(text("flag_", i), i % 2 == 0);
    fill(store, "cache", std::move(cache));
    fill(store, "emailSuggestions", entries(60, [](qint64 id) {
             return Value(text("collegue", id) + QStringLiteral("@example.com"));
         }));
    store.closeAll();
}

// entryList gives bare file names, so each is joined to `folder` again. A folder that does not
// exist gives an empty list.
inline QStringList boxFiles(const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.box")}, QDir::Files))
        files.append(QDir(folder).filePath(name));
    return files;
}

// Opens every box as the program does at start-up.
inline void openAll(Store &store, const QString &folder)
{
    StoreSetup s = standardStoreSetup();
    // The lambda holds its own copy of `folder`, so it does not depend on the caller's string.
    s.homePath = [folder] {
        return folder;
    };
    // Replaces the standard restart step: a child that cannot open the store must stop, not start
    // over and be timed.
    s.restart = [] {
        std::fprintf(stderr, "the company store failed to open\n");
        std::abort();
    };
    if (runSync(DataBase::initialStore(store, std::move(s))) != StoreOpening::Opened) {
        std::fprintf(stderr, "the company store did not open\n");
        std::abort();
    }
}

// What the first screen reads: the signed-in user, the menu in order, the permissions and the
// process list. Gives the number of processes, so that nothing is left unused.
inline qsizetype readFirstScreen(const Store &store)
{
    const Value signedIn = store.recordBox<Authentication>(QStringLiteral("authentication"))
                                   .get(QStringLiteral("user"));
    if (signedIn.isNull())
        std::abort();
    QList<MenuItem> menu;
    for (const Value &v : store.recordBox<MenuItem>(QStringLiteral("menuItem")).values())
        menu.append(*v.record<MenuItem>());
    // The idx values written by menuItem() are all different, so the order is fully determined
    // even though std::sort is not stable.
    std::sort(menu.begin(), menu.end(),
              [](const MenuItem &a, const MenuItem &b) { return a.idx < b.idx; });
    const ValueList permissions
            = store.recordBox<Permission>(QStringLiteral("permission")).values();
    QList<Process> processes;
    processes.reserve(kProcesses);
    for (const Value &v : store.recordBox<Process>(QStringLiteral("process")).values())
        processes.append(*v.record<Process>());
    // Adds up all three lists, so each of them counts towards the result: 5,000 + 40 + 400 = 5,440
    // for the store write() makes.
    return processes.size() + menu.size() + permissions.size();
}

} // namespace tarvik::bench::company
