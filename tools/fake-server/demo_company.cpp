/*
 * Plays the company server for the demo, from a folder of JSON files. The constructor loads and
 * checks the data or throws; serve() then registers the routes, whose handlers read and change the
 * members in memory. Only the users' language choices can be kept in a file between runs.
 * session() ties a request to its sign-in by cookie, and signedIn() guards answers that need a
 * user. A topic hub on the same server pushes changed processes and settings. Settings that
 * serve() reads, such as the push interval, must be in place before it is called.
 */
#include "demo_company.h"

#include "core/json.h"
#include "support/fake_server/topic_hub.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

// The demo company's folder in this clone, set by the build (cmake/PathConstant.cmake).
extern const char tarvikDemoDir[];

namespace tarvik::demo {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::TopicHub;

namespace {

// session() compares it with the "=" added, so a cookie whose longer name merely begins the same
// is not taken for it.
const QByteArray kSessionCookie = "tarvik_demo_session";

// Both kinds of failure, a file that cannot be opened and one that is not JSON, become a
// runtime_error that names the path, since a parse error alone says only where in the text it
// arose.
Value readFile(const QDir &folder, const char *name)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
                QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    try {
        return parseJson(file.readAll());
    } catch (const JsonParseError &e) {
        throw std::runtime_error(QStringLiteral("%1 is not JSON: %2 at offset %3")
                                         .arg(path, e.reason())
                                         .arg(e.offset())
                                         .toStdString());
    }
}

// Checks that each entry is an object with an integer id, which findById() and the indexes by id
// rely on. The name is used only for the error text; an empty list passes.
ValueList listOf(const Value &v, const char *name)
{
    if (!v.isList())
        throw std::runtime_error(std::string(name) + " must hold a list");
    for (const Value &item : v.toList()) {
        if (!item.isMap() || !item["id"].isInt())
            throw std::runtime_error(std::string(name) + ": every entry needs an integer \"id\"");
    }
    return v.toList();
}

ValueMap objectOf(const Value &v, const char *name)
{
    if (!v.isMap())
        throw std::runtime_error(std::string(name) + " must hold an object");
    return v.toMap();
}

// Searches from the front, so the first of two entries with the same id wins. The pointer leads
// into the list given and is valid only while that list lives unchanged; nullptr means no such id.
const ValueMap *findById(const ValueList &list, qint64 id)
{
    for (const Value &item : list) {
        if (item["id"].toInt(-1) == id)
            return &item.toMap();
    }
    return nullptr;
}

FakeAnswer jsonAnswer(const Value &value, int status = 200)
{
    return FakeAnswer::json(toJson(value), status);
}

// The messages hold accented letters, so they are read as UTF-8.
FakeAnswer refusal(int status, const char *message)
{
    return jsonAnswer(ValueMap{{"message", QString::fromUtf8(message)}}, status);
}

// `answer` with the headers of `cookies` (the session cookie of a new session).
FakeAnswer withCookies(const FakeAnswer &cookies, FakeAnswer answer)
{
    // Appended, not assigned, so that headers the answer already carries stay.
    answer.headers += cookies.headers;
    return answer;
}

// A body that is not JSON gives an empty map, so a handler sees absent fields and answers as it
// does for those, and no exception leaves it.
ValueMap bodyOf(const RecordedRequest &request)
{
    try {
        const Value body = parseJson(request.body);
        return body.toMap();
    } catch (const JsonParseError &) {
        return {};
    }
}

// What the company lists send of a user: everything but the sign-in data.
ValueMap publicUser(ValueMap user)
{
    user.remove("signIn");
    return user;
}

// Looks into lists at any depth, without regard to case. Numbers, booleans and objects never
// match, so a search for "12" finds the text "A12" but not the number 12.
bool mentions(const Value &v, const QString &text)
{
    if (v.isText())
        return v.toText().contains(text, Qt::CaseInsensitive);
    if (v.isList()) {
        for (const Value &item : v.toList()) {
            if (mentions(item, text))
                return true;
        }
    }
    return false;
}

// The integer query value of `key`, or none when absent or not a number.
std::optional<qint64> queryInt(const RecordedRequest &request, const QString &key)
{
    // When the key is repeated, only its first value counts.
    const QStringList values = request.queryValues(key);
    if (values.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = values.first().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The centre of the demo's plant near Lyon, where every placed equipment is shown, and where the
// ids of the places the demo makes from the equipment's location texts start.
constexpr double kSiteLatitude = 45.7275;
constexpr double kSiteLongitude = 4.8360;
// The equipment's own id is added to it: equipment 12 has its place under 70012.
constexpr qint64 kLocationIdBase = 70000;

// The integer that follows `prefix` in the path, up to the next "/"; -1 when there is none.
qint64 idAfter(const QString &path, const QString &prefix)
{
    // With the prefix "/api/x/", the path "/api/x/12/edit" leaves "12/edit", and the part before
    // the slash gives 12. The prefix is cut off by length without being compared, so the path has
    // to start with it, as it does on the prefix routes that call this.
    const QString rest = path.mid(prefix.size());
    bool ok = false;
    const qint64 id
            = rest.left(rest.indexOf(u'/') < 0 ? rest.size() : rest.indexOf(u'/')).toLongLong(&ok);
    return ok ? id : -1;
}

} // namespace

QString DemoCompany::defaultFolder()
{
    return QString::fromUtf8(tarvikDemoDir);
}

// Loads the base files first, then the extra boards and the equipment tabs that add to their
// lists. Any file that is absent or of the wrong shape throws, so a company that exists has all
// its data.
DemoCompany::DemoCompany(const QString &folder)
{
    const QDir dir(folder);
    m_company = objectOf(readFile(dir, "company.json"), "company.json");
    m_users = listOf(readFile(dir, "users.json"), "users.json");
    m_permissions = listOf(readFile(dir, "permissions.json"), "permissions.json");
    m_pages = listOf(readFile(dir, "pages.json"), "pages.json");
    m_workflows = listOf(readFile(dir, "workflows.json"), "workflows.json");
    m_processes = listOf(readFile(dir, "processes.json"), "processes.json");
    m_equipment = listOf(readFile(dir, "equipment.json"), "equipment.json");
    // Maps an equipment's id to its position in m_equipment. Replacing an entry in place keeps
    // this right; inserting or removing one would make the positions wrong.
    for (qsizetype i = 0; i < m_equipment.size(); ++i)
        m_equipmentIndex.insert(m_equipment[i]["id"].toInt(), i);
    // Groups a file's entries under the equipment they name, in the order of the file, so one
    // lookup gives all of an equipment's readings, logs or documents.
    const auto byEquipment = [&dir](const char *file, const char *key) {
        QHash<qint64, ValueList> out;
        for (const Value &item : listOf(readFile(dir, file), file))
            out[item[key].toInt()].append(item);
        return out;
    };
    m_readings = byEquipment("readings.json", "equipement_id");
    m_logs = byEquipment("logs.json", "equipmentId");
    m_documents = byEquipment("documents.json", "equipmentId");
    m_statuses = listOf(readFile(dir, "statuses.json"), "statuses.json");
    m_settings = objectOf(readFile(dir, "settings.json"), "settings.json");
    m_language = objectOf(readFile(dir, "language.json"), "language.json");
    readRoutines(folder);
    readFormChoices(folder);
    readFilters(folder);
    readProcessScreens(folder);
    readFiles(folder);
    readActivities(folder);
    readLocations(folder);
    // The process lists' board: large enough to page, with children two levels deep; and the
    // board of a workflow whose steps hold every kind of form element.
    for (const char *file :
         {"process_board.json", "form_elements.json", "table_board.json", "file_elements.json",
          "signature_steps.json", "gamme_board.json", "equipment_record_board.json"}) {
        // Each of these files has to hold all four lists, if only empty ones, because listOf()
        // throws on a key that is not there.
        const ValueMap board = objectOf(readFile(dir, file), file);
        for (const auto &[key, list] :
             {std::pair{"pages", &m_pages}, std::pair{"workflows", &m_workflows},
              std::pair{"permissions", &m_permissions}, std::pair{"processes", &m_processes}})
            list->append(listOf(board.value(key), file));
    }
    // The equipment detail's tabs and the general tab's fields: menu entries under the
    // registry's, and the rights on them.
    const ValueMap equipmentTabs
            = objectOf(readFile(dir, "equipment_tabs.json"), "equipment_tabs.json");
    // The list is copied out, extended and put back, because the company is one map whose value
    // has to be replaced as a whole.
    ValueList menuItems = m_company.value("menuItems").toList();
    menuItems.append(listOf(equipmentTabs.value("menuItems"), "equipment_tabs.json"));
    m_company.insert("menuItems", Value(menuItems));
    m_permissions.append(listOf(equipmentTabs.value("permissions"), "equipment_tabs.json"));
    for (const Value &u : m_users) {
        // The two texts are what validateUser() and login() compare, so a user without them is
        // refused at the start. A badge and a second factor are optional.
        const Value &signIn = u["signIn"];
        if (!signIn["login"].isText() || !signIn["password"].isText())
            throw std::runtime_error("users.json: every user needs a \"signIn\" with a \"login\""
                                     " and a \"password\"");
    }
    // A device trusted during an earlier run does not skip the code of this one.
    m_trustedVersion = QDateTime::currentSecsSinceEpoch();
}

// Finds the request's session by its cookie, or makes one and adds its Set-Cookie header to the
// answer. Each call for a request without a known cookie makes another session, so a handler that
// changes the session must send the headers from that same call. The reference leads into
// m_sessions.
DemoCompany::Session &DemoCompany::session(const RecordedRequest &request, FakeAnswer &answer)
{
    for (const QByteArray &header : request.headerValues("cookie")) {
        // A header may carry several cookies: "a=1; tarvik_demo_session=ab12" is split at the
        // semicolon, trimmed, and gives the id "ab12". An id that is not in m_sessions is passed
        // over and the search goes on.
        for (const QByteArray &pair : header.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            if (!trimmed.startsWith(kSessionCookie + '='))
                continue;
            const QByteArray id = trimmed.mid(kSessionCookie.size() + 1);
            const auto it = m_sessions.find(id);
            if (it != m_sessions.end())
                return *it;
        }
    }
    // Sixteen random bytes become 32 hex digits, which need no quoting in a cookie.
    QByteArray id(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(id.begin(), id.end());
    id = id.toHex();
    answer.withHeader("Set-Cookie", kSessionCookie + '=' + id + "; Path=/; HttpOnly");
    // The index operator makes the new, empty session: no user and no pending sign-in.
    return m_sessions[id];
}

// The login is trimmed and compared without regard to case, so " Anna" finds "anna". Returns
// nullptr when nobody has it.
const ValueMap *DemoCompany::userByLogin(const QString &login) const
{
    for (const Value &u : m_users) {
        if (u["signIn"]["login"].toText().compare(login.trimmed(), Qt::CaseInsensitive) == 0)
            return &u.toMap();
    }
    return nullptr;
}

// Badges are compared exactly, unlike logins. An empty badge matches nobody, even a user whose
// stored badge is empty.
const ValueMap *DemoCompany::userByBadge(const QString &badge) const
{
    for (const Value &u : m_users) {
        const Value &b = u["signIn"]["badge"];
        if (b.isText() && !badge.isEmpty() && b.toText() == badge)
            return &u.toMap();
    }
    return nullptr;
}

const ValueMap *DemoCompany::userById(qint64 id) const
{
    return findById(m_users, id);
}

// Takes over the languages chosen in earlier runs and names the file where later choices go. The
// path is kept before the file is looked for, so one that does not exist yet is no error:
// writeChoices() creates it at the first choice. A file that exists but cannot be read, or has the
// wrong shape, throws.
void DemoCompany::keepChoicesIn(const QString &file)
{
    m_choicesFile = file;
    QFile kept(file);
    if (!kept.exists())
        return;
    if (!kept.open(QIODevice::ReadOnly))
        throw std::runtime_error(
                QStringLiteral("cannot read %1: %2").arg(file, kept.errorString()).toStdString());
    Value choices;
    try {
        choices = parseJson(kept.readAll());
    } catch (const JsonParseError &e) {
        throw std::runtime_error(
                QStringLiteral("%1 is not JSON: %2").arg(file, e.reason()).toStdString());
    }
    if (!choices.isMap())
        throw std::runtime_error(file.toStdString() + " must hold an object");
    for (const auto &[key, code] : choices.toMap()) {
        bool isId = false;
        // The file maps user ids as text to codes: {"12": "fr"} gives user 12 French. isId stays
        // false for a key that is not text, so such a key is refused with the non-numeric ones.
        const qint64 id = key.isText() ? key.toText().toLongLong(&isId) : 0;
        if (!isId || !code.isText())
            throw std::runtime_error(file.toStdString() + " must map user ids to language codes");
        m_languages.insert(id, code.toText());
    }
}

// Writes the whole map each time, and nothing when no file was named. A failure is only a warning:
// the choice still holds in memory for this run.
void DemoCompany::writeChoices() const
{
    if (m_choicesFile.isEmpty())
        return;
    ValueMap choices;
    // A hash gives its keys in no fixed order; sorted, they are inserted the same way at each
    // write.
    QList<qint64> ids = m_languages.keys();
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids)
        choices.insert(MapKey(QString::number(id)), m_languages.value(id));
    QSaveFile file(m_choicesFile);
    // QSaveFile replaces the old file only at commit(), so a write that fails half way leaves the
    // former choices intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson(Value(choices))) < 0
        || !file.commit())
        qWarning("demo: the users' choices were not kept in %s: %s", qPrintable(m_choicesFile),
                 qPrintable(file.errorString()));
}

// Builds the signed-in user's own description out of the user's entry and the company's: names,
// software, profile, department, menu and language. Nothing is stored, so a language chosen
// meanwhile shows at the next call.
ValueMap DemoCompany::connectedUser(const ValueMap &user) const
{
    const qint64 companyId = user.value("companyId").toInt();
    const bool ownCompany = companyId == m_company.value("id").toInt();
    QString companyName = m_company.value("nom").toText();
    Value client;
    // A contractor's user gets the contractor's name and client. If the company id is found in
    // neither place, the own company's name stays and the client is null.
    if (!ownCompany) {
        if (const ValueMap *c = findById(m_company.value("contractors").toList(), companyId)) {
            companyName = c->value("libelle").toText();
            client = c->value("client");
        }
    }
    const QString code = m_company.value("codeLogiciel").toText();
    Value softwareId;
    // The software is found by the company's code. The loop does not stop at a match, so the last
    // one with that code counts; without any, the id stays null.
    for (const Value &s : m_company.value("logiciels").toList()) {
        if (s["code"].toText() == code)
            softwareId = s["id"];
    }
    Value profil;
    for (const Value &p : m_company.value("profils").toList()) {
        // The user's "profilId" is matched with the profile's model id, not with the profile's own
        // id.
        if (p["profilModeleId"] == user.value("profilId"))
            profil = p;
    }
    const ValueMap *service
            = findById(m_company.value("services").toList(), user.value("serviceId").toInt());
    const QString first = user.value("prenom").toText();
    const QString last = user.value("nom").toText();

    ValueMap a;
    a.insert("idUser", user.value("id"));
    a.insert("fullName", first + u' ' + last);
    a.insert("firstName", first);
    a.insert("lastName", last);
    a.insert("idCompany", companyId);
    a.insert("client", client);
    a.insert("companyName", companyName);
    a.insert("eu", ownCompany);
    a.insert("codeLogiciel", code);
    a.insert("idLogiciel", softwareId);
    a.insert("logiciels", m_company.value("logiciels"));
    a.insert("profil", profil);
    a.insert("serviceModele", service ? Value(*service) : Value());
    a.insert("menuItems", m_company.value("menuItems"));
    a.insert("settings", ValueMap{{"menu", m_company.value("menu")}});
    a.insert("companySecretCode", m_company.value("companySecretCode"));
    a.insert("privateCode", QStringLiteral("demo-user-") + user.value("id").textForm());
    // The user's own choice goes before the company's default language.
    const auto chosen = m_languages.constFind(user.value("id").toInt());
    a.insert("languageCode",
             chosen != m_languages.cend() ? Value(*chosen) : m_company.value("languageCode"));
    a.insert("userColor", user.value("color"));
    a.insert("switchableUsers", ValueList());
    return a;
}

// Adds the workflow's steps to a copy of the process as a plain list, dropping the keys they have
// in the workflow. A process that already carries "etapes" is returned as it is, and one whose
// workflow is unknown gets an empty list.
ValueMap DemoCompany::withSteps(ValueMap process) const
{
    if (process.contains("etapes"))
        return process;
    ValueList steps;
    if (const ValueMap *w = findById(m_workflows, process.value("processModele")["id"].toInt(-1))) {
        for (const auto &[key, step] : w->value("etapes").toMap())
            steps.append(step);
    }
    process.insert("etapes", steps);
    return process;
}

Value DemoCompany::createProcess(const RecordedRequest &request)
{
    return newProcess(parseJson(request.body)["new_process"]);
}

// Creates a process from a request a device may send more than once. The first one with a
// "creationKey" makes the process and remembers its id under the key; a repeat gets that same
// process. Without a key, each request makes a new one.
Value DemoCompany::createQueuedProcess(const RecordedRequest &request)
{
    const Value creation = parseJson(request.body);
    const QString key
            = creation["creationKey"].isText() ? creation["creationKey"].toText() : QString();
    if (const auto known = m_createdByKey.constFind(key);
        !key.isEmpty() && known != m_createdByKey.cend()) {
        const ValueMap *made = findById(m_processes, *known);
        log("process creation " + key.toUtf8() + " sent again: " + QByteArray::number(*known));
        return made ? Value(ValueMap{{"content", Value(withSteps(*made))}}) : Value();
    }
    Value made = newProcess(creation);
    // Null means the workflow is unknown. Nothing is remembered under the key then, so a later
    // attempt with it starts afresh.
    if (made.isNull())
        return made;
    ValueMap process = made.toMap();
    // newProcess() stored its own copy with an empty "rawData", so the values sent with the
    // creation go into both the answer and the stored entry, found again by its id.
    if (creation["rawData"].isMap()) {
        process.insert("rawData", creation["rawData"]);
        for (Value &p : m_processes) {
            if (p["id"].toInt() == process.value("id").toInt())
                p = Value(process);
        }
    }
    const qint64 id = process.value("id").toInt();
    if (!key.isEmpty())
        m_createdByKey.insert(key, id);
    log("process created offline, replayed as " + QByteArray::number(id));
    return ValueMap{{"content", Value(process)}};
}

// Stores a new draft at the head of the list and returns it with its steps, or returns null when
// the workflow is unknown.
Value DemoCompany::newProcess(const Value &creation)
{
    const ValueMap *workflow = findById(m_workflows, creation["processModeleId"].toInt(-1));
    if (!workflow)
        return Value();
    // One above the highest id in use: when that is 41, the new process is 42 and is called
    // "NV-42".
    qint64 id = 0;
    for (const Value &p : m_processes)
        id = qMax(id, p["id"].toInt());
    ValueMap model = *workflow;
    // The embedded model goes without its steps; withSteps() takes them from the workflow by the
    // model's id when the process is sent.
    model.remove("etapes");
    ValueMap process{{"id", id + 1},
                     {"nomProcess", QStringLiteral("NV-%1").arg(id + 1)},
                     {"processModele", model},
                     {"tableauId", creation["tableauId"]},
                     {"dateDebut", creation["dateDebut"]},
                     {"status", ValueMap{{"desc", QStringLiteral("Brouillon")}}},
                     {"rawData", ValueMap()},
                     {"lastUpdatedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                     {"niveau", 0}};
    m_processes.prepend(Value(process));
    return withSteps(process);
}

// Filters in a first pass and cuts the page in a second. A process has to pass each filter given:
// the board, the workflow, the filter queries and the search text.
ValueList DemoCompany::processesFor(const RecordedRequest &request) const
{
    // No value means no board was asked for, so every workflow passes. An empty list means the
    // board is unknown or has no workflows, and then nothing passes.
    std::optional<QList<qint64>> workflows;
    if (const auto pageId = queryInt(request, QStringLiteral("pageId"))) {
        workflows.emplace();
        if (const ValueMap *page = findById(m_pages, *pageId)) {
            for (const Value &w : page->value("workflows").toList())
                workflows->append(w["id"].toInt());
        }
    }
    const std::optional<qint64> workflowId = queryInt(request, QStringLiteral("workflowId"));
    const QStringList searches = request.queryValues(QStringLiteral("search"));
    const QString search = searches.isEmpty() ? QString() : searches.first().trimmed();

    ValueList matching;
    for (const Value &p : m_processes) {
        const qint64 model = p["processModele"]["id"].toInt(-1);
        if (workflows && !workflows->contains(model))
            continue;
        if (workflowId && model != *workflowId)
            continue;
        if (!matchesFilterQueries(p, request))
            continue;
        // The text may stand in the process's name or in any of its form values, with lists
        // searched item by item.
        if (!search.isEmpty()) {
            bool found = mentions(p["nomProcess"], search);
            for (const auto &[key, v] : p["rawData"].toMap())
                found = found || mentions(v, search);
            if (!found)
                continue;
        }
        matching.append(withSteps(p.toMap()));
    }
    // A negative offset counts as 0. Without a limit, the number of matches is used, so the page
    // goes on to the end.
    const qint64 offset = qMax<qint64>(0, queryInt(request, QStringLiteral("offset")).value_or(0));
    const qint64 limit = queryInt(request, QStringLiteral("limit")).value_or(matching.size());
    // Pages count roots, as the company server does: a child comes with its parent.
    QSet<qint64> listed;
    // The ids that passed the filters. A child whose parent is not among them is counted as a
    // root, since it could not come with its parent.
    for (const Value &p : matching)
        listed.insert(p["id"].toInt());
    QSet<qint64> taken;
    qint64 roots = 0;
    ValueList page;
    for (const Value &p : matching) {
        const Value &parent = p["parentId"];
        const bool child = parent.isInt() && listed.contains(parent.toInt());
        // With offset 1 and limit 1 over the roots A, B and C, and B1 under B: A has 0 roots
        // before it and is left out, B has 1 and is taken, B1 follows B, and C fails as 2 - 1 is
        // not below 1. A child is found only if its parent stands earlier in the list. Subtracting
        // the offset avoids a sum that could overflow with a huge limit.
        const bool inPage = child ? taken.contains(parent.toInt())
                                  : roots >= offset && roots - offset < qMax<qint64>(0, limit);
        if (!child)
            ++roots;
        if (inPage) {
            page.append(p);
            // Children are noted as taken too, which is how a grandchild comes along with its own
            // parent.
            taken.insert(p["id"].toInt());
        }
    }
    return page;
}

// A refusal for a session this server does not know sets no cookie: a stale request answered
// after a sign-in must not replace that sign-in's session at the client.
static FakeAnswer sessionExpired()
{
    return refusal(401, "Session expirée, veuillez vous reconnecter.");
}

// Answers 200 with the value as JSON when the request's session has a user, and 401 otherwise. The
// user is set by login() and cleared by the logout route.
FakeAnswer DemoCompany::signedIn(const RecordedRequest &request, const Value &value)
{
    FakeAnswer cookies;
    if (!session(request, cookies).user)
        return sessionExpired();
    return withCookies(cookies, jsonAnswer(value));
}

// The first step of a sign-in: checks the password and tells the client which second factor the
// user has. It signs nobody in; that is left to login().
FakeAnswer DemoCompany::validateUser(const RecordedRequest &request)
{
    const ValueMap body = bodyOf(request);
    const ValueMap *user = userByLogin(body.value("username").toText());
    // An unknown login and a wrong password get the same answer.
    if (!user || (*user)["signIn"]["password"].toText() != body.value("password").toText())
        return refusal(401, "Identifiant ou mot de passe incorrect.");

    const Value &secondFactor = (*user)["signIn"]["secondFactor"];
    ValueMap answerBody;
    answerBody.insert("username", (*user)["signIn"]["login"]);
    answerBody.insert("mail", user->value("mail"));
    // Without a second factor the type is an empty text and the list of types is empty, so the
    // client finds both fields with their usual type.
    answerBody.insert("authType",
                      secondFactor["authType"].isText() ? secondFactor["authType"]
                                                        : Value(QString()));
    answerBody.insert("authTypes",
                      secondFactor["authTypes"].isList() ? secondFactor["authTypes"]
                                                         : Value(ValueList()));
    answerBody.insert("isLogin", false);
    answerBody.insert("remember", false);
    answerBody.insert("trusted", false);
    answerBody.insert("tel", secondFactor.isNull() ? Value() : user->value("tel"));
    answerBody.insert("trustedVersion", m_trustedVersion);
    FakeAnswer cookies;
    Session &s = session(request, cookies);
    // Only a user with a second factor waits for a code. For another user this also clears a
    // sign-in left pending earlier in the same session.
    s.pendingUser = secondFactor.isNull() ? std::nullopt : std::optional(user->value("id").toInt());
    return withCookies(cookies, jsonAnswer(answerBody));
}

// The step between validateUser() and login(): compares the code with the pending user's and, when
// right, notes the user as verified in this session. A wrong code is answered with 200 and
// "isSuccess" false, and the sign-in stays pending.
FakeAnswer DemoCompany::checkCode(const RecordedRequest &request)
{
    FakeAnswer cookies;
    Session &s = session(request, cookies);
    const ValueMap *user = s.pendingUser ? userById(*s.pendingUser) : nullptr;
    if (!user)
        return withCookies(cookies, refusal(401, "Aucune connexion en attente de code."));
    // A user whose data hold no code gives an empty text here, which is never accepted, even
    // against an empty code.
    const QString expected = (*user)["signIn"]["secondFactor"]["code"].toText();
    const bool accepted = !expected.isEmpty() && bodyOf(request).value("code").toText() == expected;
    if (accepted)
        s.verified.insert(*s.pendingUser);
    return withCookies(cookies, jsonAnswer(ValueMap{{"isSuccess", accepted}}));
}

// Signs a user in by login and password, or by a badge sent in the login field. On success the
// session holds the user, which is what signedIn() looks for.
FakeAnswer DemoCompany::login(const RecordedRequest &request)
{
    const ValueMap body = bodyOf(request);
    const QString name = body.value("login").toText();
    const ValueMap *user = userByLogin(name);
    // A wrong password drops the user found by login, and the name is then still tried as a badge.
    if (user && (*user)["signIn"]["password"].toText() != body.value("password").toText())
        user = nullptr;
    // A badge is the whole credential.
    if (!user)
        user = userByBadge(name);
    if (!user)
        return refusal(401, "Identifiant ou mot de passe incorrect.");

    FakeAnswer cookies;
    Session &s = session(request, cookies);
    const qint64 id = user->value("id").toInt();
    // The second factor is enforced here, whatever the client decided.
    if (!(*user)["signIn"]["secondFactor"].isNull() && !s.verified.contains(id))
        return withCookies(cookies, refusal(403, "Code de vérification requis."));
    // Reached only once the credentials and any second factor are settled, so a refused attempt
    // leaves the session's user as it was.
    s.pendingUser.reset();
    s.user = id;
    return withCookies(cookies, jsonAnswer(ValueMap{{"success", true}}));
}

// Registers all routes, the hub and the push timer. Some answers are fixed at this point and
// others are read at each request; the handlers capture this, so the company has to outlive the
// server's use of them.
void DemoCompany::serve(FakeServer &server)
{
    server.route("GET", QStringLiteral("/app"),
                 FakeAnswer::text(m_company.value("nom").toText().toUtf8()));
    // What the connection-speed probe fetches when the demo points it here: 32 KB of bytes.
    server.route("GET", QStringLiteral("/speed-probe.png"),
                 FakeAnswer::text(QByteArray(32 * 1024, 'x')));
    server.route("POST", QStringLiteral("/api/auth/validate_user"),
                 [this](const RecordedRequest &r) { return validateUser(r); });
    server.route("POST", QStringLiteral("/login"),
                 [this](const RecordedRequest &r) { return login(r); });
    server.route("PUT", QStringLiteral("/api/auth/mobile/2fa/check"),
                 [this](const RecordedRequest &r) { return checkCode(r); });
    server.route("GET", QStringLiteral("/api/auth/mobile/2fa/send_code"),
                 [this](const RecordedRequest &r) {
                     // No message goes out: the code to enter is the one in the user's entry. The
                     // route only tells whether a sign-in is waiting for a code.
                     FakeAnswer cookies;
                     if (!session(r, cookies).pendingUser)
                         return withCookies(cookies,
                                            refusal(401, "Aucune connexion en attente de code."));
                     return withCookies(cookies, jsonAnswer(ValueMap{{"message", "Code envoyé."}}));
                 });
    // The real-time hub on the same port, and what grants and feeds it.
    m_hub = new TopicHub(server);
    m_hub->setHeartbeat(15000);
    // A replay asked for while nobody followed the company's topics waits in m_pendingReplays; the
    // first stream opened on one of those topics sets it free.
    m_hub->setOnOpened([this](const QStringList &topics) {
        bool company = false;
        for (const QString &topic : topics)
            company = company || m_companyTopics.contains(topic);
        if (!company || m_pendingReplays.isEmpty())
            return;
        // After the stream's own answer has gone out.
        QTimer::singleShot(0, m_hub, [this] {
            // The list is emptied before anything is published, so each replay goes out once: if
            // two streams open before the timer fires, the second call finds nothing left.
            const QList<ValueList> replays = std::exchange(m_pendingReplays, {});
            for (const ValueList &events : replays) {
                for (const Value &event : events)
                    publishToCompany(event);
            }
        });
    });
    server.route("GET", QStringLiteral("/api/auth/get_mercure_token"),
                 [this](const RecordedRequest &r) {
                     return grantTopics(r, r.queryValues(QStringLiteral("topics")),
                                        ValueMap{{"message", "ok"}});
                 });
    server.route("POST", QStringLiteral("/api/auth/register_mercure_token"),
                 [this](const RecordedRequest &r) { return registerTopics(r); });
    server.route("GET", QStringLiteral("/api/mercure/dispatch"),
                 [this](const RecordedRequest &r) { return dispatch(r); });
    // An interval of 0 or less means no pushes on their own. The timer is a child of the hub and
    // goes with it.
    if (m_pushIntervalMs > 0) {
        m_pushTimer = new QTimer(m_hub);
        QObject::connect(m_pushTimer, &QTimer::timeout, m_hub, [this] { pushChange(); });
        m_pushTimer->start(m_pushIntervalMs);
    }

    // session() writes its headers straight into the answer here. The session itself stays; only
    // its user and any pending sign-in are cleared.
    server.route("GET", QStringLiteral("/logout"), [this](const RecordedRequest &r) {
        FakeAnswer answer = FakeAnswer::empty(200);
        Session &s = session(r, answer);
        s.pendingUser.reset();
        s.user.reset();
        return answer;
    });
    server.route("GET", QStringLiteral("/api/getConnectedUser"), [this](const RecordedRequest &r) {
        FakeAnswer cookies;
        const Session &s = session(r, cookies);
        const ValueMap *user = s.user ? userById(*s.user) : nullptr;
        if (!user)
            return sessionExpired();
        return withCookies(cookies, jsonAnswer(connectedUser(*user)));
    });
    server.route("POST", QStringLiteral("/api/utilisateur/update_language"),
                 [this](const RecordedRequest &r) {
                     FakeAnswer cookies;
                     const Session &s = session(r, cookies);
                     const Value code = bodyOf(r).value("languageCode");
                     // Changed only for a signed-in user and a code that is not empty. signedIn()
                     // below decides the answer by itself: 401 without a user, an empty object
                     // otherwise.
                     if (s.user && code.isText() && !code.toText().isEmpty()) {
                         m_languages.insert(*s.user, code.toText());
                         writeChoices();
                     }
                     return signedIn(r, ValueMap());
                 });

    // Registers a route with a fixed answer for signed-in users. The value is copied now, so later
    // changes to the member are not seen; data that change during the run need a handler that
    // reads the member instead.
    const auto list = [this, &server](const QByteArray &method, const QString &path,
                                      const Value &value) {
        server.route(method, path,
                     [this, value](const RecordedRequest &r) { return signedIn(r, value); });
    };
    list("GET", QStringLiteral("/api/v2/permission/get"), m_permissions);
    list("GET", QStringLiteral("/api/v2/tableau/get_by_entreprise_logiciel"), m_pages);
    list("GET", QStringLiteral("/api/v3/workflow/get"), m_workflows);
    // Read at each request: the hub's pushes change them.
    server.route("GET", QStringLiteral("/api/entreprise_setting/get_all"),
                 [this](const RecordedRequest &r) { return signedIn(r, m_settings); });
    list("GET", QStringLiteral("/api/entreprise_setting/language_code/get"), m_language);

    server.route("POST", QStringLiteral("/api/v3/process/get"),
                 [this](const RecordedRequest &r) { return signedIn(r, processesFor(r)); });
    // A board's definition, for its sort order; and a new process of one of its workflows.
    for (const Value &page : m_pages)
        list("GET", QStringLiteral("/api/v2/tableau/get/") + page["id"].textForm(), page);
    server.route("POST", QStringLiteral("/api/process/create"),
                 [this](const RecordedRequest &r) { return signedIn(r, createProcess(r)); });
    server.route("POST", QStringLiteral("/api/v3/process/create"),
                 [this](const RecordedRequest &r) { return signedIn(r, createQueuedProcess(r)); });
    // Any process by id, those created during the run included.
    const QString byId = QStringLiteral("/api/v3/process/get/");
    server.routePrefix("GET", byId, [this, byId](const RecordedRequest &r) {
        bool ok = false;
        const qint64 id = r.path.mid(byId.size()).toLongLong(&ok);
        // A tail that is not a number and an unknown id both give a null body with status 200, not
        // a 404.
        const ValueMap *process = ok ? findById(m_processes, id) : nullptr;
        return signedIn(r, process ? Value(withSteps(*process)) : Value());
    });
    // The form asks for a process's risks each time it opens one; the demo has none.
    server.routePrefix("GET", QStringLiteral("/api/risque_processes/get/"),
                       [this](const RecordedRequest &r) { return signedIn(r, ValueList()); });

    server.route("GET", QStringLiteral("/api/v2/equipement/get"), [this](const RecordedRequest &r) {
        // Only the first "type" counts, and a request without one gets all the equipment.
        const QStringList types = r.queryValues(QStringLiteral("type"));
        ValueList out;
        for (const Value &e : m_equipment) {
            if (types.isEmpty() || e["type"].toText() == types.first())
                out.append(e);
        }
        return signedIn(r, out);
    });
    serveEquipment(server);
    serveRoutines(server);
    serveFormChoices(server);
    serveProcessScreens(server);
    serveFiles(server);
    serveSignatures(server);
    serveActivities(server);
    serveActivitySetup(server);

    // Each company's people, and the state definitions the equipment statuses come from.
    QList<qint64> companies{m_company.value("id").toInt()};
    // The own company stands first, then its contractors, so each of them gets a personnel route
    // of its own.
    for (const Value &c : m_company.value("contractors").toList())
        companies.append(c["id"].toInt());
    for (qint64 company : companies) {
        // Gathered once at registration, without the users' sign-in data, as the fixed answers of
        // list() require.
        ValueList people;
        for (const Value &u : m_users) {
            if (u["companyId"].toInt() == company)
                people.append(publicUser(u.toMap()));
        }
        list("GET", QStringLiteral("/api/getCompanyPersonnel/") + QString::number(company), people);
        list("GET", QStringLiteral("/api/mc/etat_manoeuvre_modele/get/") + QString::number(company),
             m_statuses);
    }
    // The company's departments, contractors and suppliers; no authorisation schemas.
    list("GET", QStringLiteral("/api/v2/service_modele/client/get"), m_company.value("services"));
    list("GET", QStringLiteral("/api/prestataire/get_prestataires"),
         m_company.value("contractors"));
    list("GET", QStringLiteral("/api/fournisseurs"), m_company.value("suppliers"));
    list("GET", QStringLiteral("/api/v3/location/get"), ValueList());
    list("GET", QStringLiteral("/api/v2/authorization-schemas"), ValueList());
    list("GET", QStringLiteral("/api/utilisateur/settings"), ValueMap());
    for (const Value &c : m_company.value("contractors").toList()) {
        // Keyed by user id, as the server sends a company's people here.
        ValueMap people;
        for (const Value &u : m_users) {
            if (u["companyId"] == c["id"])
                people.insert(u["id"].textForm(), publicUser(u.toMap()));
        }
        list("GET",
             QStringLiteral("/api/utilisateur/get_utilisateurs_prestataire/") + c["id"].textForm(),
             people);
    }

    server.route("POST", QStringLiteral("/api/utilisateur/entreprise"),
                 [this](const RecordedRequest &r) {
                     // A body without a company id gives -1, which normally finds nobody, so the
                     // answer is an empty list and not an error.
                     const qint64 company = bodyOf(r).value("entreprise_id").toInt(-1);
                     ValueList people;
                     for (const Value &u : m_users) {
                         if (u["companyId"].toInt() == company)
                             people.append(publicUser(u.toMap()));
                     }
                     return signedIn(r, people);
                 });
    // After the empty user settings and location list above, which these replace.
    serveFilters(server);
    serveLocations(server);
}

} // namespace tarvik::demo

namespace tarvik::demo {

// ---- the real-time hub ----

void DemoCompany::log(const QByteArray &line) const
{
    if (m_log)
        m_log(line);
}

// Tells whether a session may follow a topic: one of the company's, which starts with a slash and
// ends with its secret code, or one that starts with "/workflow_creation". The code has to be
// non-empty, because every text ends with an empty one.
bool DemoCompany::mayFollow(const QString &topic) const
{
    const QString secret = m_company.value("companySecretCode").toText();
    return (!secret.isEmpty() && topic.startsWith(u'/') && topic.endsWith(secret))
            || topic.startsWith(u"/workflow_creation");
}

// Grants the topics to the session and answers with the given value and the hub's cookie. It is
// all or nothing: one topic that may not be followed refuses the whole request.
FakeAnswer DemoCompany::grantTopics(const RecordedRequest &request, const QStringList &topics,
                                    const Value &answer)
{
    FakeAnswer cookies;
    Session &s = session(request, cookies);
    if (!s.user)
        return sessionExpired();
    if (topics.isEmpty())
        return withCookies(cookies, refusal(400, "Aucun sujet demandé."));
    // A loop of its own, ahead of the one that records them, so a refusal leaves the session's
    // topics unchanged.
    for (const QString &topic : topics) {
        if (!mayFollow(topic))
            return withCookies(cookies, refusal(403, "Sujet non autorisé."));
    }
    const QString secret = m_company.value("companySecretCode").toText();
    for (const QString &topic : topics) {
        // Topics add up over the session without duplicates. m_companyTopics is shared by all
        // sessions and is the list publishToCompany() sends to.
        if (!s.hubTopics.contains(topic))
            s.hubTopics.append(topic);
        if (topic.endsWith(secret) && !m_companyTopics.contains(topic))
            m_companyTopics.append(topic);
    }
    FakeAnswer out = withCookies(cookies, jsonAnswer(answer));
    // The cookie covers all topics granted to the session so far, so a second grant does not take
    // the first one away.
    out.withHeader("Set-Cookie", m_hub->grantCookie(s.hubTopics));
    return out;
}

// Turns the descriptors into topic names and grants them: the topic "/workflow_creation" with
// process 12 becomes "/workflow_creation/12", and without a process it stays as it is. The names
// are sent back under "content".
FakeAnswer DemoCompany::registerTopics(const RecordedRequest &request)
{
    QStringList topics;
    // Held here: a loop over a part of the temporary body would read freed memory.
    const ValueMap body = bodyOf(request);
    const ValueList descriptors = body.value("topics").toList();
    for (const Value &descriptor : descriptors) {
        const QString topic = descriptor["topic"].toText();
        const Value &process = descriptor["processId"];
        topics.append(process.isNull() ? topic : topic + u'/' + process.textForm());
    }
    ValueList content;
    for (const QString &topic : topics)
        content.append(topic);
    return grantTopics(request, topics, ValueMap{{"content", content}});
}

// Replays what a client missed, over the hub and not in the answer, which only says "ok". Without
// "lastUpdated" no process is sent, just the closing event.
FakeAnswer DemoCompany::dispatch(const RecordedRequest &request)
{
    FakeAnswer cookies;
    if (!session(request, cookies).user)
        return sessionExpired();
    // What changed since the last replay; nothing before the first one.
    const std::optional<qint64> since = queryInt(request, QStringLiteral("lastUpdated"));
    ValueList changed;
    if (since) {
        for (const Value &p : m_processes) {
            // Both sides are in milliseconds since the epoch. A process that was never pushed
            // counts as changed at 0, and one changed at exactly the given moment is not sent
            // again.
            if (m_changedAtMs.value(p["id"].toInt(), 0) > *since)
                changed.append(withSteps(p.toMap()));
        }
    }
    ValueList events;
    if (!changed.isEmpty())
        events.append(ValueMap{{"type", "workflow"}, {"content", changed}});
    // Sent last and even when nothing changed, so a follower can tell that the replay is over.
    events.append(ValueMap{{"type", "completed"}, {"content", true}});
    log("hub: replay of " + QByteArray::number(changed.size()) + " changed processes");
    // Events published while nobody follows would reach no one, so they wait for the callback that
    // serve() gave the hub.
    if (companyFollowed()) {
        for (const Value &event : events)
            publishToCompany(event);
    } else {
        m_pendingReplays.append(events);
    }
    return withCookies(cookies, jsonAnswer(ValueMap{{"message", "ok"}}));
}

// True as soon as one of the company's topics has a follower; no topic granted yet gives false.
bool DemoCompany::companyFollowed() const
{
    for (const QString &topic : m_companyTopics) {
        if (m_hub->isFollowed(topic))
            return true;
    }
    return false;
}

// The event is turned into JSON once and sent to each company topic, so a client that follows two
// of them gets it twice.
void DemoCompany::publishToCompany(const Value &event)
{
    const QByteArray data = toJson(event);
    for (const QString &topic : m_companyTopics)
        m_hub->publish(topic, data);
}

// One tick of the push timer. The open processes are served first, whether or not anyone follows
// the company's topics; the rest needs a follower.
void DemoCompany::pushChange()
{
    pushToOpenProcesses();
    if (!companyFollowed())
        return;
    // Counted only while someone follows. Pushes 4, 8 and 12 switch a setting, and those between
    // them move a process.
    ++m_pushes;
    if (m_pushes % 4 == 0)
        pushSetting();
    else
        pushProcessStep();
}

// Moves one process to its next step and publishes it, taking the processes in turn. One whose
// workflow has no steps uses up its turn without a push.
void DemoCompany::pushProcessStep()
{
    if (m_processes.isEmpty())
        return;
    // The position moves on before any early return, so a process that cannot be pushed does not
    // hold up the others; the remainder brings it back to 0 after the last.
    const qsizetype index = m_nextProcess;
    m_nextProcess = (m_nextProcess + 1) % m_processes.size();
    ValueMap process = m_processes.at(index).toMap();

    // The step names of its workflow, in their order.
    QList<QPair<qint64, QString>> steps;
    if (const ValueMap *w = findById(m_workflows, process.value("processModele")["id"].toInt(-1))) {
        for (const auto &[key, step] : w->value("etapes").toMap())
            steps.append({step["ordre"].toInt(0), step["nom"].toText()});
    }
    // The workflow's map is not in step order. Pairs compare by "ordre" first and by name when two
    // steps share one.
    std::sort(steps.begin(), steps.end());
    QStringList names;
    for (const auto &step : steps)
        names.append(step.second);
    if (names.isEmpty())
        return;
    const QString current = process.value("status")["desc"].toText();
    // With the steps A, B and C: a process at A is found at 0 and goes to B, one at C is last and
    // becomes "Clôturé", and a status that is no step, such as "Brouillon", gives -1 and goes to
    // A.
    const qsizetype at = names.indexOf(current);
    // A closed process opens again at the first step, so that the demo goes on for ever.
    const QString next = at < 0     ? names.first()
            : at + 1 < names.size() ? names.at(at + 1)
                                    : QStringLiteral("Clôturé");

    const QString when
            = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    process.insert("status", ValueMap{{"desc", next}});
    process.insert("lastUpdatedAt", when);
    // A process without a version counts as 0, so its first push makes it 1.
    process.insert("version", process.value("version").toInt(0) + 1);
    m_processes[index] = Value(process);
    // Kept apart from "lastUpdatedAt", whose text stops at seconds, so that dispatch() can compare
    // in milliseconds.
    m_changedAtMs.insert(process.value("id").toInt(), QDateTime::currentMSecsSinceEpoch());
    publishToCompany(ValueMap{{"type", "workflow"}, {"content", ValueList{withSteps(process)}}});
    log("hub: pushed process " + process.value("nomProcess").textForm().toUtf8() + " at step \""
        + next.toUtf8() + "\", lastUpdatedAt " + when.toUtf8());
}

// Switches the mobile search code between two values, keeps the new settings for later requests
// and publishes them whole.
void DemoCompany::pushSetting()
{
    ValueMap root = m_settings.toMap();
    ValueMap software = root.value("entrepriseLogiciel").toMap();
    ValueMap setting = software.value("setting").toMap();
    ValueMap display = setting.value("display").toMap();
    ValueMap mobile = display.value("mobile").toMap();
    // Any value other than "qr_code", an absent one included, becomes "qr_code".
    const QString code = mobile.value("searchCode").toText() == u"qr_code"
            ? QStringLiteral("code_rfid")
            : QStringLiteral("qr_code");
    // The maps above are copies, so each is put back into the one around it, from the inside out;
    // leaving out a level would lose the change.
    mobile.insert("searchCode", code);
    display.insert("mobile", mobile);
    setting.insert("display", display);
    software.insert("setting", setting);
    root.insert("entrepriseLogiciel", software);
    m_settings = Value(root);
    publishToCompany(ValueMap{{"type", "settings"}, {"content", m_settings}});
    log("hub: pushed the setting mobile.searchCode = " + code.toUtf8());
}

// Registers the routes for single equipment: its record, readings, journal, documents, place,
// surveys and edits. They take the id from the path, except the journal, which takes it from the
// body.
void DemoCompany::serveEquipment(FakeServer &server)
{
    const QString one = QStringLiteral("/api/v2/equipement/get/");
    server.routePrefix("GET", one, [this, one](const RecordedRequest &r) {
        const auto it = m_equipmentIndex.constFind(idAfter(r.path, one));
        if (it == m_equipmentIndex.cend())
            return jsonAnswer(Value(), 404);
        // Read through the index at each request, so edits made by the PUT route below show here.
        return signedIn(r, m_equipment[*it]);
    });
    // The readings, journal and documents of each equipment.
    const QString readings = QStringLiteral("/api/releves/get-all-values/");
    server.routePrefix("GET", readings, [this, readings](const RecordedRequest &r) {
        // An equipment without readings, or a path without a number, gives an empty list; the
        // journal and document routes do the same.
        return signedIn(r, m_readings.value(idAfter(r.path, readings)));
    });
    server.route("POST", QStringLiteral("/api/log/get"), [this](const RecordedRequest &r) {
        return signedIn(r, m_logs.value(bodyOf(r).value("equipement_id").toInt()));
    });
    const QString documents = QStringLiteral("/api/equipement/get-documents/");
    server.routePrefix("GET", documents, [this, documents](const RecordedRequest &r) {
        return signedIn(r, m_documents.value(idAfter(r.path, documents)));
    });
    // An equipment's places: its location text as one spot on the map of the demo's site, which
    // is one plant; none for an equipment the data places nowhere.
    const QString places = QStringLiteral("/api/v3/location/get/");
    server.routePrefix("GET", places, [this, places](const RecordedRequest &r) {
        const qint64 id = idAfter(r.path, places);
        const auto it = m_equipmentIndex.constFind(id);
        if (it == m_equipmentIndex.cend())
            return jsonAnswer(Value(), 404);
        const QString where = m_equipment[*it]["general"]["location"].isText()
                ? m_equipment[*it]["general"]["location"].toText()
                : QString();
        ValueList out;
        if (!where.isEmpty()) {
            // Every placed equipment shows at the same point; only the name and the id tell the
            // places apart. Equipment 12 gets the place 70012.
            const ValueMap centre{{"lat", kSiteLatitude}, {"lng", kSiteLongitude}};
            out.append(Value(ValueMap{{"id", kLocationIdBase + id},
                                      {"nom", where},
                                      {"equipmentId", id},
                                      {"geoData", ValueMap{{"geo_data", centre}}},
                                      {"mapInfo", ValueMap{{"center", centre}, {"zoom", 17.0}}}}));
        }
        return signedIn(r, out);
    });
    // Surveys are answered with an empty object and nothing of them is kept.
    server.route("PUT", QStringLiteral("/api/v3/equipment_survey/update"),
                 [this](const RecordedRequest &r) { return signedIn(r, ValueMap()); });
    server.route("POST", QStringLiteral("/api/v3/equipment_survey/sync"),
                 [this](const RecordedRequest &r) { return signedIn(r, ValueMap()); });

    // Edits of an equipment: the text fields are applied, in order, and the result sent back.
    const QString actions = QStringLiteral("/api/v2/equipements/");
    server.routePrefix("PUT", actions, [this, actions](const RecordedRequest &r) {
        const auto it = m_equipmentIndex.constFind(idAfter(r.path, actions));
        if (it == m_equipmentIndex.cend())
            return jsonAnswer(Value(), 404);
        // The edits are made on a copy that replaces the stored entry at the end, once all the
        // actions have been applied.
        ValueMap equipment = m_equipment[*it].toMap();
        ValueMap general = equipment.value("general").isMap() ? equipment.value("general").toMap()
                                                              : ValueMap();
        const ValueMap body = bodyOf(r);
        const ValueList actions = body.value("actions").toList();
        for (const Value &action : actions) {
            // "nom" belongs to the equipment itself and the other four keys to its "general" part.
            // Any other key is passed over without an error, and of two actions on one key the
            // later wins.
            const QString key = action["key"].toText();
            const Value value = action["value"];
            if (key == u"nom")
                equipment.insert(MapKey(QStringLiteral("nom")), value);
            else if (key == u"numero" || key == u"commentaires" || key == u"unite"
                     || key == u"code_rfid")
                general.insert(MapKey(key), value);
        }
        // An equipment that had no "general" part and got no field for it does not gain an empty
        // one.
        if (!general.isEmpty())
            equipment.insert(MapKey(QStringLiteral("general")), Value(general));
        // The entry keeps its position, so m_equipmentIndex stays right.
        m_equipment[*it] = Value(equipment);
        return signedIn(r, ValueMap{{"content", Value(equipment)}});
    });
}

// Reads a request's body for the handlers outside this file, which cannot reach bodyOf(). Any
// standard exception, not just a parse error, gives an empty map, so their lookups fall back to
// defaults such as -1.
ValueMap requestBody(const testing::RecordedRequest &request)
{
    try {
        return parseJson(request.body).toMap();
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace tarvik::demo
