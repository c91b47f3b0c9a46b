// The demo company as the program meets it: the real fake-server program in demo mode, the
// program's repositories and readers, and the test's own client with its cookie hook.

#include "blocs/activity/activity_instance_bloc.h"
#include "blocs/activity/activity_planning_bloc.h"
#include "config/api_client.h"
#include "config/cookie_hook.h"
#include "config/secure_storage.h"
#include "cookie/app_cookie_jar.h"
#include "core/async.h"
#include "core/json.h"
#include "mercure/mercure_client.h"
#include "mercure/mercure_subscriber.h"
#include "models/access/permission_rules.h"
#include "platform/memory_secure_store.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/authorization_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/language_repository.h"
#include "repositories/location_repository.h"
#include "repositories/mercure_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/page_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/process_repository.h"
#include "repositories/setting_repository.h"
#include "repositories/status_repository.h"
#include "repositories/two_fa_repository.h"
#include "repositories/user_repository.h"
#include "repositories/user_setting_repository.h"
#include "repositories/workflow_repository.h"
#include "storages/activity_boxes.h"
#include "storages/sign_in_records.h"
#include "support/fake_server/fake_server.h"
#include "support/test_environment.h"
#include "support/test_paths.h"
#include "support/test_store.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkCookie>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace tarvik;
using tarvik::testing::FakeServer;

namespace {

// Reads a file of the demo from the source tree, not through the server, so a test can hold the
// server's answers against what is on disk. A file that can't be opened throws, which fails the
// test instead of comparing against nothing.
Value demoFile(const char *name)
{
    QFile file(tarvik::testing::sourcePath(u"tools/fake-server/demo/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot read ") + name);
    return parseJson(file.readAll());
}

// A list file by value: a range-for over it keeps it alive. The boards, workflows and
// processes of the maintenance routines (routines.json) are served with those of their own files.
ValueList demoList(const char *name)
{
    ValueList list = demoFile(name).toList();
    const QString file = QString::fromLatin1(name);
    // The name picks what is added: "pages.json" gets the "pages" list of routines.json, while
    // "equipment.json" matches none of the three keys and comes back as it stands.
    for (const char *key : {"pages", "workflows", "processes"}) {
        if (file == QLatin1String(key) + QStringLiteral(".json"))
            list += demoFile("routines.json")[key].toList();
    }
    return list;
}

// The demo file's entries and those of the same kind on the process lists' board.
ValueList withBoard(const char *name, const char *key)
{
    // demoList() has already added the entries of routines.json for pages, workflows and
    // processes, so they must not be appended again here, or the expected counts would hold them
    // twice. A new board file of the demo needs its own line in this function, otherwise the size
    // checks against the server fall short.
    ValueList out = demoList(name);
    out.append(demoFile("process_board.json")[key].toList());
    // The boiler-room interventions of the choice elements.
    out.append(demoFile("form_choices.json")[key].toList());
    out.append(demoFile("equipment_tabs.json")[key].toList());
    // The work-at-height board of the process screen.
    out.append(demoFile("process_screens.json")[key].toList());
    // The visits whose steps hold every kind of form element.
    out.append(demoFile("form_elements.json")[key].toList());
    // The electrical lockouts, whose steps are signed.
    out.append(demoFile("signature_steps.json")[key].toList());
    // The routine board, whose step holds phases 1 and 2 of one routine.
    out.append(demoFile("gamme_board.json")[key].toList());
    // The measurement board of the table element and the photo board of the file element.
    out.append(demoFile("table_board.json")[key].toList());
    out.append(demoFile("file_elements.json")[key].toList());
    // The equipment sheets, whose form picks an equipment and edits its records.
    out.append(demoFile("equipment_record_board.json")[key].toList());
    return out;
}

// Repeated ids collapse into one, so comparing two of these sets tells which ids exist, not how
// often they occur.
QSet<qint64> idsOf(const ValueList &list)
{
    QSet<qint64> ids;
    for (const Value &v : list)
        ids.insert(v["id"].toInt());
    return ids;
}

// The id of the forms module, which the shell loads rights and boards for.
std::optional<qint64> formsSoftware(const Authentication &session)
{
    // A session without a software list is read as one with an empty list, so both that and a list
    // lacking the code give nullopt. Callers assert the result before they dereference it.
    for (const Software &s : session.softwares.value_or(QList<Software>())) {
        if (s.code == u"formulaires")
            return s.id;
    }
    return std::nullopt;
}

// One sign-in of users.json. secondFactor tells the tests which users a password alone does not
// sign in.
struct DemoUser
{
    qint64 id = 0;
    QString login;
    QString password;
    bool secondFactor = false;
};

// Keeps the order of the file, and tests rely on it: they take front() and pass it to signIn(),
// which waits for the authenticated status. The first entry of users.json therefore has to be a
// user without a second factor.
std::vector<DemoUser> demoUsers()
{
    std::vector<DemoUser> out;
    // A second factor counts as present as soon as its field is not null, whatever it holds.
    for (const Value &u : demoList("users.json"))
        out.push_back({u["id"].toInt(), u["signIn"]["login"].toText(),
                       u["signIn"]["password"].toText(), !u["signIn"]["secondFactor"].isNull()});
    return out;
}

// Runs a fake-server process of its own for each test and talks to it through a real client.
// SetUp() starts the server and learns its address, newSession() builds the device's side, and
// signIn() takes it to a signed-in state. A test may call newSession() again to act as another
// device against the same running server.
class DemoCompanyTest : public ::testing::Test
{
public:
    // SetUp() calls this on the fully built object, so an override in a derived fixture decides
    // how the server is started.
    virtual QStringList serverArguments() const { return {QStringLiteral("--demo")}; }

    void SetUp() override
    {
        server.start(tarvik::testing::builtFile(u"fake-server"), serverArguments());
        ASSERT_TRUE(server.waitForStarted());
        // The address line may arrive in pieces, so the output is gathered until a newline shows
        // that the line is whole. Parsing earlier could cut the port short.
        QByteArray out;
        ASSERT_TRUE(FakeServer::waitUntil(
                [&] {
                    out += server.readAllStandardOutput();
                    return out.contains('\n');
                },
                20000))
                << server.readAllStandardError().constData();
        ASSERT_TRUE(out.startsWith("listening on ")) << out.constData();
        // Hooks are cleared first so that the cookie hook on this fixture's jar is the one the
        // requests go through.
        client.clearHooks();
        client.addHook(std::make_shared<CookieHook>(jar));
        // The prefix "listening on " is 13 characters long, so the address runs from index 13 up
        // to the newline. With the newline at index 35, the middle 35 - 13 = 22 characters are
        // taken.
        baseUrl = QUrl(QString::fromUtf8(out.mid(13, out.indexOf('\n') - 13)));
        client.setBaseUrl(baseUrl);
        client.setTimeouts(10000, 10000);
        // Comes last because the repository it builds works on the client, which by now has its
        // hook, base URL and timeouts.
        newSession();
    }

    void TearDown() override
    {
        client.clearHooks();
        // kill() does not wait for the process to end. Without waitForFinished() the QProcess
        // could be destroyed while its process still runs.
        server.kill();
        server.waitForFinished();
    }

    // A device that has never signed in: no cookies, no sign-in records.
    void newSession()
    {
        // Things are let go in the reverse of the order they are built in: the listener before the
        // repository it listens to, the repository before its records, the records before their
        // storage, and the storage before the secure store it was given by reference.
        jar.resetForTesting();
        subscription = Subscription();
        repository.reset();
        records.reset();
        storage.reset();
        secure.reset();
        secure = std::make_unique<MemorySecureStore>();
        storage = std::make_unique<Storage>(*secure);
        records = std::make_unique<SignInRecords>(*storage, QStringLiteral("_DEMO"));
        repository = std::make_unique<AuthenticationRepository>(client, *records, nullptr);
        // Cleared before listening, so that the wait below sees a status of the new repository and
        // not one left by the previous session.
        statuses.clear();
        subscription = repository->listenStatus(
                [this](AuthenticationStatus s) { statuses.push_back(s); }, 0);
        // Subscribing brings a first status. It is awaited and then dropped, so a later
        // waitForStatus() can't be satisfied by it.
        ASSERT_TRUE(FakeServer::waitUntil([this] { return !statuses.empty(); }));
        statuses.clear();
    }

    // Looks at the latest status, so a wanted one that another has already followed does not
    // count. One that is already there does count: a test that expects the same status a second
    // time has to clear the list first.
    bool waitForStatus(AuthenticationStatus wanted)
    {
        return FakeServer::waitUntil([&] { return !statuses.empty() && statuses.back() == wanted; },
                                     10000);
    }

    // The password sign-in as the sign-in screen drives it.
    void signIn(const QString &login, const QString &password)
    {
        // validate() returning is not yet the sign-in; the authenticated status reaches the
        // listener separately, hence the wait. A failed ASSERT here leaves this helper alone, and
        // the calling test goes on with the failure recorded.
        runSync(repository->validate(login, password));
        ASSERT_TRUE(waitForStatus(AuthenticationStatus::authenticated)) << login.toStdString();
    }

    QProcess server;
    ApiClient client;
    QUrl baseUrl;
    AppCookieJar jar;
    // From here down the members are declared in the order they are built, so their destruction
    // runs from the subscription back to the secure store, as in newSession(). Keep that order
    // when adding one.
    std::unique_ptr<MemorySecureStore> secure;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<SignInRecords> records;
    std::unique_ptr<AuthenticationRepository> repository;
    // Filled by the listener set up in newSession(), whose callback captures this fixture.
    std::vector<AuthenticationStatus> statuses;
    Subscription subscription;
};

// Signs the users in one after another against the same server, each from a new device, and counts
// what their rights leave in the drawer.
TEST_F(DemoCompanyTest, EveryUserSignsInAndReachesAMenuOfTheirRights)
{
    const QList<Permission> none;
    QSet<QString> roles;
    for (const DemoUser &user : demoUsers()) {
        // signIn() waits for the authenticated status, which a second-factor user does not reach
        // by password alone. Their path has its own test.
        if (user.secondFactor)
            continue;
        SCOPED_TRACE(user.login.toStdString());
        newSession();
        signIn(user.login, user.password);
        const std::optional<Authentication> session = runSync(repository->getUser());
        ASSERT_TRUE(session);
        EXPECT_EQ(session->idUser, user.id);
        ASSERT_TRUE(session->role);
        roles.insert(session->role->libelle);
        ASSERT_TRUE(session->serviceModele);
        const std::optional<qint64> forms = formsSoftware(*session);
        ASSERT_TRUE(forms);
        ASSERT_TRUE(session->menuItems && session->menu);

        const QList<Permission> permissions
                = runSync(PermissionRepository(client).getPermissions(!session->eu, *forms));
        // Menu items and boards share one map of rights. The "menu-" and "page-" prefixes keep an
        // item and a board with the same id apart.
        const PermissionMap rights = buildPermission(permissions, *session);
        // What the drawer would hold: readable top-level entries and boards.
        int entries = 0;
        // An entry with a parent is left out, since it would show beneath that parent and not at
        // the top level.
        for (const MenuItem &item : *session->menuItems) {
            if (!item.parentId
                && hasPermission(rights, encodePermissionKey(item.id, QStringLiteral("menu-"))))
                ++entries;
        }
        for (const Page &page : runSync(PageRepository(client).getPages(*forms))) {
            if (hasPermission(rights, encodePermissionKey(page.id, QStringLiteral("page-"))))
                ++entries;
        }
        // A user whose rights open nothing would still sign in without an error, so the count is
        // what reveals a gap in the permission data.
        EXPECT_GT(entries, 0);
        runSync(repository->logout());
        // Without a session getUser() gives an empty result; it does not throw.
        EXPECT_FALSE(runSync(repository->getUser()));
    }
    // Roles are gathered by label, so two users with the same role count once. The demo needs at
    // least five different labels among the users who sign in by password.
    EXPECT_GE(roles.size(), 5);
}

// Goes through the sign-in twice: once trying to skip the code, then from a new device giving it.
// The sequence that works is validate(), checkCode(), then login().
TEST_F(DemoCompanyTest, TheSecondFactorUserPassesTheCodeAndTheServerEnforcesIt)
{
    DemoUser user;
    // With several such users the last one is taken. With none the login stays empty, and the
    // assertion below stops the test.
    for (const DemoUser &u : demoUsers()) {
        if (u.secondFactor)
            user = u;
    }
    ASSERT_FALSE(user.login.isEmpty());

    // The password is right, yet the status asks for the code in place of reporting a sign-in.
    runSync(repository->validate(user.login, user.password));
    ASSERT_TRUE(waitForStatus(AuthenticationStatus::doubleAuthenticatedCode));
    // Skipping the code gets nowhere: the server asks for it on the sign-in itself.
    EXPECT_THROW(runSync(repository->login(user.login, user.password)), ApiError);
    EXPECT_FALSE(runSync(repository->getUser()));

    // The second attempt starts without the cookies and records of the refused one.
    newSession();
    runSync(repository->validate(user.login, user.password));
    ASSERT_TRUE(waitForStatus(AuthenticationStatus::doubleAuthenticatedCode));
    TwoFaRepository twoFa{client};
    // A wrong code is answered with false, not with an exception, and does not end the attempt:
    // the right code passes straight after it.
    EXPECT_FALSE(runSync(twoFa.checkCode(QStringLiteral("000000"), QStringLiteral("sms"))));
    EXPECT_TRUE(runSync(twoFa.checkCode(QStringLiteral("123456"), QStringLiteral("sms"))));
    // Passing the code does not sign in by itself. login() sends the password again, and this time
    // the server accepts it.
    runSync(repository->login(user.login, user.password));
    ASSERT_TRUE(waitForStatus(AuthenticationStatus::authenticated));
    const std::optional<Authentication> session = runSync(repository->getUser());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->idUser, user.id);

    // A device that gave the code may sign in again without it while the server runs, as a
    // remembered choice does.
    runSync(repository->logout());
    EXPECT_FALSE(runSync(repository->getUser()));
    // An authenticated status from the sign-in above must not satisfy the wait below, so the list
    // is emptied first.
    statuses.clear();
    runSync(repository->login(user.login, user.password));
    ASSERT_TRUE(waitForStatus(AuthenticationStatus::authenticated));
}

// Covers a wrong password, an unknown login, a request without a session, and then a badge on the
// same device, which shows that the refusals do not block a later sign-in.
TEST_F(DemoCompanyTest, WrongPasswordsAreRefusedAndABadgeSignsIn)
{
    const DemoUser user = demoUsers().front();
    EXPECT_THROW(runSync(repository->validate(user.login, user.password + u'x')), ApiError);
    EXPECT_THROW(
            runSync(repository->validate(QStringLiteral("personne@forgerand.fr"), user.password)),
            ApiError);
    EXPECT_FALSE(runSync(repository->getUser()));
    // The server itself refuses the data without a session, so protection does not rest on the
    // program finding no user.
    EXPECT_THROW(runSync(PermissionRepository(client).getPermissions(false, 1)), ApiError);

    const Value users = demoFile("users.json");
    qint64 badgeHolder = 0;
    QString badge;
    for (const Value &u : users.toList()) {
        // Takes the first user who has a badge in text form. Users without one are passed over,
        // and the id is kept to check that the badge leads to its own holder.
        if (u["signIn"]["badge"].isText() && badge.isEmpty()) {
            badge = u["signIn"]["badge"].toText();
            badgeHolder = u["id"].toInt();
        }
    }
    ASSERT_FALSE(badge.isEmpty());
    // The badge goes in place of the login, with no password, straight to login() and without
    // validate() before it.
    runSync(repository->login(badge, QString()));
    ASSERT_TRUE(waitForStatus(AuthenticationStatus::authenticated));
    const std::optional<Authentication> session = runSync(repository->getUser());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->idUser, badgeHolder);
}

TEST_F(DemoCompanyTest, AChosenLanguageIsKeptForTheUsersNextSignIn)
{
    // Two users who sign in by password alone are needed: one to change the language and one to
    // show that the change stays theirs.
    std::vector<DemoUser> users;
    for (const DemoUser &u : demoUsers()) {
        if (!u.secondFactor)
            users.push_back(u);
    }
    ASSERT_GE(users.size(), 2u);
    const DemoUser &user = users[0];
    signIn(user.login, user.password);
    const QString company = runSync(repository->getUser())->languageCode.value_or(QString());
    // If the company's language were already "ar", the checks below would pass without anything
    // having been changed.
    ASSERT_NE(company, "ar");
    // The call is not waited for, so the change is found by asking for the user again until the
    // new code shows.
    repository->updateLanguage(QStringLiteral("ar"));
    ASSERT_TRUE(FakeServer::waitUntil(
            [&] { return runSync(repository->getUser())->languageCode == u"ar"; }, 10000));

    runSync(repository->logout());
    // Cookies and local records are gone after this, so the "ar" found below can't come from the
    // device; the server must have kept it.
    newSession();
    signIn(user.login, user.password);
    EXPECT_EQ(runSync(repository->getUser())->languageCode, "ar");
    // Another user keeps the company's.
    runSync(repository->logout());
    newSession();
    const DemoUser &other = users[1];
    signIn(other.login, other.password);
    EXPECT_EQ(runSync(repository->getUser())->languageCode, company);
}

// Sends the requests of a program start for one user and compares the answers with the demo files,
// mostly by count. An entry that the server drops or a reader can't turn into a model shows up as
// a difference in size.
TEST_F(DemoCompanyTest, TheStartUpLoadsReadEveryDemoFile)
{
    const DemoUser user = demoUsers().front();
    signIn(user.login, user.password);
    const std::optional<Authentication> session = runSync(repository->getUser());
    // Both optionals are dereferenced from here on, so the test stops at once if one is missing.
    ASSERT_TRUE(session && session->idCompany && formsSoftware(*session));
    const qint64 software = *formsSoftware(*session);

    EXPECT_EQ(runSync(PermissionRepository(client).getPermissions(!session->eu, software)).size(),
              withBoard("permissions.json", "permissions").size()
                      // The rights on the saved filters, with their groups.
                      + demoFile("filters.json")["permissions"].toList().size());

    const QList<Page> pages = runSync(PageRepository(client).getPages(software));
    EXPECT_EQ(pages.size(), withBoard("pages.json", "pages").size());

    const QList<Workflow> workflows = runSync(WorkflowRepository(client).getWorkflows());
    // Asserted, not merely expected, so the step checks below don't run over a short or empty
    // list.
    ASSERT_EQ(workflows.size(), withBoard("workflows.json", "workflows").size());
    for (const Workflow &w : workflows) {
        EXPECT_GE(w.etapes.size(), 2) << w.libelle.toStdString();
        for (const ProcessStep &step : w.etapes)
            EXPECT_TRUE(step.metrics && !step.metrics->isEmpty()) << step.nom.toStdString();
    }

    // Every process is on some board, with a short name from its first element.
    const ValueList processFile = withBoard("processes.json", "processes");
    // Collects the process ids over the boards. Compared with the ids of the files further down,
    // it lacks a process that sits on no board and has one too many if a board lists a process
    // unknown to the files.
    QSet<qint64> listed;
    for (const Page &page : pages) {
        ProcessListQuery query;
        query.pageId = page.id;
        // Has to stay above the size of the largest board. A board cut off by the limit would
        // leave its remaining processes out of the comparison.
        query.limit = 1000;
        for (const Process &p : runSync(ProcessRepository(client).getProcesses(query))) {
            listed.insert(p.id);
            EXPECT_EQ(p.pageId, page.id);
            EXPECT_TRUE(p.name && !p.name->isEmpty()) << p.number.toStdString();
            EXPECT_FALSE(p.processSteps.isEmpty()) << p.number.toStdString();
        }
    }
    EXPECT_EQ(listed, idsOf(processFile));
    // Reads the processes again one by one, since the answer for a single process comes by another
    // request than the board's list. Here the details must match the steps in number.
    for (const Value &item : processFile) {
        const std::optional<Process> p
                = runSync(ProcessRepository(client).getProcessById(item["id"].toInt()));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->id, item["id"].toInt());
        EXPECT_EQ(p->processDetails.size(), p->processSteps.size()) << p->number.toStdString();
    }

    // The board lists page through their answers.
    ProcessListQuery all;
    all.pageId = pages.first().id;
    const QList<Process> board = runSync(ProcessRepository(client).getProcesses(all));
    // The slice below covers indexes 2 and 3. More than four entries means that something lies on
    // both sides of it, so neither a server that ignores the offset nor one that ignores the limit
    // would pass.
    ASSERT_GT(board.size(), 4);
    ProcessListQuery slice = all;
    slice.offset = 2;
    slice.limit = 2;
    const QList<Process> part = runSync(ProcessRepository(client).getProcesses(slice));
    ASSERT_EQ(part.size(), 2);
    EXPECT_EQ(part[0].id, board[2].id);
    EXPECT_EQ(part[1].id, board[3].id);

    const ValueList equipmentFile = demoList("equipment.json");
    const QList<Equipment> equipment = runSync(EquipmentRepository(client).getEquipments());
    EXPECT_EQ(equipment.size(), equipmentFile.size());
    for (const Value &item : equipmentFile) {
        const Equipment e
                = runSync(EquipmentRepository(client).getEquipmentById(item["id"].toInt()));
        EXPECT_EQ(e.id, item["id"].toInt());
        // The general part must be there exactly when the file's entry has one: an invented part
        // fails as much as a lost one.
        EXPECT_EQ(e.general.has_value(), !item["general"].isNull()) << e.name.toStdString();
    }

    const QList<User> people = runSync(UserRepository(client).getUsers(*session->idCompany));
    EXPECT_GE(people.size(), 10);
    for (const User &u : people)
        EXPECT_TRUE(u.profilId && u.serviceId) << u.id;
    EXPECT_EQ(runSync(StatusRepository(client).getStatus(*session->idCompany)).size(),
              demoList("statuses.json").size());
    EXPECT_TRUE(runSync(SettingRepository(client).getSettings(software)).isShowQrCode);
    EXPECT_TRUE(runSync(LanguageRepository(client).getLanguage()).languageCodes.contains("fr"));

    const Value company = demoFile("company.json");
    EXPECT_EQ(runSync(ServiceRepository(client).getServices()).size(),
              company["services"].toList().size());
    EXPECT_EQ(runSync(SupplierRepository(client).getSuppliers()).size(),
              company["suppliers"].toList().size());
    const QList<Provider> contractors = runSync(ProviderRepository(client).getProviders());
    ASSERT_EQ(contractors.size(), company["contractors"].toList().size());
    // The contractor's id is used as the company id of its people, so each person returned must
    // carry it.
    const QList<User> contractorPeople
            = runSync(ProviderRepository(client).getUsersById(contractors.first().id));
    ASSERT_FALSE(contractorPeople.isEmpty());
    for (const User &u : contractorPeople)
        EXPECT_EQ(u.companyId, contractors.first().id);
    // For these three the test asks that the answer arrives and can be read; the content is not
    // compared.
    EXPECT_NO_THROW(runSync(LocationRepository(client).getLocations()));
    EXPECT_NO_THROW(runSync(AuthorizationRepository(client).getAuthorizationSchemas()));
    EXPECT_NO_THROW(runSync(UserSettingRepository(client).getAllSettings()));
}

// The files refer to one another by id; a dangling id would show as a missing step, column or
// right in the program rather than as a read failure.
// The demo with its hub pushing a change every few tenths of a second.
class DemoHubTest : public DemoCompanyTest
{
public:
    // Adds a push interval to the demo arguments. SetUp() is inherited and picks this version up.
    QStringList serverArguments() const override
    {
        return {QStringLiteral("--demo"), QStringLiteral("--push-interval"), QStringLiteral("300")};
    }
};

// Follows the stream from the grant to the events: the sign-in allows the grant, the grant leaves
// a cookie in the jar, and the cookie opens the hub for the company's topic. A client without the
// cookie is tried on the same topic first.
TEST_F(DemoHubTest, TheGrantOpensTheCompanysStreamWhichReplaysAndPushesChanges)
{
    // The topic is a slash followed by the company's code. The grant and both hub clients must
    // name the same one.
    const QString topic
            = QStringLiteral("/") + demoFile("company.json")["companySecretCode"].toText();
    const ValueMap grant{{"topics", ValueList{Value(topic)}}};
    // No grant before the sign-in.
    EXPECT_THROW(runSync(repository->getMecureToken(grant)), ApiError);

    const DemoUser user = demoUsers().front();
    signIn(user.login, user.password);
    // The result is not used here. What matters is the cookie that the answer leaves in the jar,
    // which is read back below.
    runSync(repository->getMecureToken(grant));
    // The server's address is known only after it has started, so both hosts are filled in here.
    // The scoped environment holds until the end of the test.
    EnvironmentConfig config = tarvik::testing::defaultTestEnvironment();
    config.apiHost = baseUrl.toString();
    config.mercureHost = baseUrl.toString() + QStringLiteral("/.well-known/mercure");
    const tarvik::testing::ScopedEnvironment environment(config);

    // The hub's cookie goes to the hub's path only, and only it opens the stream.
    const std::optional<QByteArray> cookie = getCookie(QUrl(config.mercureHost), jar);
    ASSERT_TRUE(cookie);
    EXPECT_TRUE(cookie->contains("tarvikHubGrant="));
    for (const QNetworkCookie &c :
         jar.cookiesForUrl(QUrl(baseUrl.toString() + QStringLiteral("/api/x"))))
        EXPECT_NE(c.name(), "tarvikHubGrant");
    QStringList refusals;
    // Has the right topic but no cookie, so the refusal can come only from the lack of a grant.
    MercureClient stranger(config.mercureHost, {topic}, std::nullopt);
    const Subscription refused
            = stranger.listen({}, [&](const MercureException &e) { refusals.append(e.text()); });
    ASSERT_TRUE(FakeServer::waitUntil([&] { return !refusals.isEmpty(); }));
    EXPECT_TRUE(refusals.first().contains("401")) << refusals.first().toStdString();

    QList<ValueMap> events;
    MercureClient hub(config.mercureHost, {topic}, cookie);
    const Subscription listening = hub.listen(
            [&](const MercureEvent &e) { events.append(parseJson(e.data.toUtf8()).toMap()); });
    // Called after the listener is in place, so that the events of the replay find someone to
    // receive them.
    runSync(MercureRepository(client).startMercure());
    // Gives the first event of a type, or an empty map if none has come. The waits use that
    // emptiness as "not yet", since the listener goes on adding events while they poll.
    const auto typed = [&](const char *type) {
        for (const ValueMap &e : events) {
            if (e.value("type").toText() == QLatin1String(type))
                return e;
        }
        return ValueMap();
    };
    ASSERT_TRUE(FakeServer::waitUntil([&] { return !typed("completed").isEmpty(); }, 10000));
    EXPECT_EQ(typed("completed").value("content"), Value(true));

    // A process moves on; the server's own copy says the same.
    ASSERT_TRUE(FakeServer::waitUntil([&] { return !typed("workflow").isEmpty(); }, 10000));
    // The content is a list of processes; the first one of the first such event is compared with
    // what the server returns for its id.
    const Value pushed = typed("workflow").value("content").toList().value(0);
    const qint64 id = pushed["id"].toInt();
    const Value served
            = runSync(client.get(QStringLiteral("/api/v3/process/get/") + QString::number(id)))
                      .data;
    EXPECT_EQ(served["status"], pushed["status"]);
    EXPECT_EQ(served["lastUpdatedAt"], pushed["lastUpdatedAt"]);

    // A later replay names what changed since the last one.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() - 60000;
    // The starting point is 60000 ms, one minute, before now, which reaches back over the changes
    // pushed during this test. The old events are cleared so that the checks below can't be met by
    // those of the first replay.
    events.clear();
    runSync(MercureRepository(client).startMercure(before));
    ASSERT_TRUE(FakeServer::waitUntil([&] { return !typed("completed").isEmpty(); }, 10000));
    EXPECT_FALSE(typed("workflow").isEmpty());
}

// Starts no server and works on the files alone, so a broken reference is reported with the entry
// that holds it. The ids are first collected into sets, then the references are looked up in them.
TEST(DemoCompanyData, FilesReferToWhatExists)
{
    const ValueList workflows = demoList("workflows.json");
    // Both are keyed by workflow id. Steps keep their number, while elements are kept as text
    // because the raw data of a process is keyed by text: element 4001 is looked up as "4001".
    QHash<qint64, QSet<qint64>> stepsOf;
    QHash<qint64, QSet<QString>> elementsOf;
    for (const Value &w : workflows) {
        for (const auto &[key, step] : w["etapes"].toMap()) {
            stepsOf[w["id"].toInt()].insert(step["id"].toInt());
            for (const Value &m : step["metriques"].toList())
                elementsOf[w["id"].toInt()].insert(m["id"].textForm());
        }
    }
    const QSet<qint64> equipment = idsOf(demoList("equipment.json"));
    for (const Value &p : demoList("processes.json")) {
        SCOPED_TRACE(p["nomProcess"].toText().toStdString());
        const qint64 model = p["processModele"]["id"].toInt();
        // Asserted before the lookups below, because operator[] on a QHash adds an empty set for
        // an unknown key, and the missing workflow would then show as many missing steps.
        ASSERT_TRUE(stepsOf.contains(model));
        for (const Value &d : p["processDetails"].toList())
            EXPECT_TRUE(stepsOf[model].contains(d["etape"]["id"].toInt()));
        for (const auto &[key, v] : p["rawData"].toMap()) {
            EXPECT_TRUE(elementsOf[model].contains(key.toString())) << key.toString().toStdString();
        }
    }
    for (const Value &e : demoList("equipment.json")) {
        // An equipment at the top of the tree has no parent and is passed over.
        if (!e["parentId"].isNull()) {
            EXPECT_TRUE(equipment.contains(e["parentId"].toInt()))
                    << e["nom"].toText().toStdString();
        }
    }
    const Value company = demoFile("company.json");
    const QSet<qint64> pages = idsOf(demoList("pages.json"));
    const QSet<qint64> menuItems = idsOf(company["menuItems"].toList());
    for (const Value &entry : demoList("permissions.json")) {
        // A permission may point at a board or at a menu item. A null reference means that it does
        // not concern that kind, so there is nothing to look up.
        if (!entry["tableau"].isNull()) {
            EXPECT_TRUE(pages.contains(entry["tableau"]["id"].toInt()));
        }
        if (!entry["menuItem"].isNull()) {
            EXPECT_TRUE(menuItems.contains(entry["menuItem"]["id"].toInt()));
        }
    }
    const QSet<qint64> services = idsOf(company["services"].toList());
    for (const Value &u : demoList("users.json"))
        EXPECT_TRUE(services.contains(u["serviceId"].toInt())) << u["nom"].toText().toStdString();
    // A routine element naming a model the demo does not define shows only a load failure.
    const QSet<qint64> models = idsOf(demoFile("routines.json")["gammeModeles"].toList());
    // Takes in the boards of the separate files as well, since a routine element may sit on one of
    // them.
    for (const Value &w : withBoard("workflows.json", "workflows")) {
        for (const auto &[key, step] : w["etapes"].toMap()) {
            for (const Value &m : step["metriques"].toList()) {
                if (m["dataType"].toText() == u"gamme_type_picker") {
                    EXPECT_TRUE(models.contains(m["propertyValues"]["gammeModeleId"].toInt()))
                            << "routine element " << m["id"].toInt();
                }
            }
        }
    }
}

} // namespace

// A creation replayed from the device names itself by its key: sent again (its answer lost on
// the way), it gets the process made the first time rather than a second one.
TEST_F(DemoCompanyTest, AReplayedCreationSentAgainMakesOneProcess)
{
    // Sends one creation twice under the same key, then a second one under another key, and
    // compares the ids of the processes made.
    const DemoUser user = demoUsers().front();
    signIn(user.login, user.password);
    ProcessRepository processes(client);
    // The id -5 is the device's own. It comes back as trackId beside the id the server gives,
    // which lets the two be matched.
    const ValueMap record{{"processId", -5},
                          {"processModeleId", 4},
                          {"tableauId", 4},
                          {"creationKey", QStringLiteral("k-e2e-1")},
                          {"rawData", ValueMap{{"4001", QStringLiteral("Ronde du soir")}}}};
    const std::optional<Process> first = runSync(processes.createProcessV3(record));
    const std::optional<Process> again = runSync(processes.createProcessV3(record));
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(first->trackId, -5);
    // Differs from the first record in the key alone, so it is the key, not the content, that
    // decides whether a new process is made.
    ValueMap other = record;
    other.insert("creationKey", QStringLiteral("k-e2e-2"));
    const std::optional<Process> second = runSync(processes.createProcessV3(other));
    ASSERT_TRUE(second);
    EXPECT_NE(second->id, first->id);
    const std::optional<Process> stored = runSync(processes.getProcessById(first->id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rawData.value("4001"), Value(QStringLiteral("Ronde du soir")));
}

// A lockout's step signature is registered as the signed-in user's; the lockout whose signer's
// clearance has expired is refused.
TEST_F(DemoCompanyTest, AStepSignatureIsRegisteredUnlessTheLockoutRefusesIt)
{
    const DemoUser user = demoUsers().front();
    signIn(user.login, user.password);
    ProcessRepository processes(client);
    ValueMap body{{"process_id", 42001},
                  {"step_id", 42011},
                  {"etape_propriete_id", 42201},
                  {"signature", QStringLiteral("data:image/png;base64,AA==")}};
    const std::optional<SignatureModel> made = runSync(processes.registerSignature(body));
    ASSERT_TRUE(made);
    EXPECT_GT(made->id, 0);
    // Only the process changes; the step, element and signature stay as they were accepted a
    // moment ago, so the refusal belongs to the lockout.
    body.insert("process_id", 42003);
    // Written as try and catch because the status is checked too. ADD_FAILURE() is reached only
    // when nothing was thrown.
    try {
        runSync(processes.registerSignature(body));
        ADD_FAILURE() << "the refusing lockout's signature was registered";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status(), 403);
    }
}

// The check a signature element makes before its pad opens passes for the demo's processes, but
// for the one repair request whose check the server refuses.
TEST_F(DemoCompanyTest, TheCheckBeforeASignaturePassesUnlessTheServerRefusesTheRequest)
{
    const DemoUser user = demoUsers().front();
    signIn(user.login, user.password);
    ProcessRepository processes(client);
    struct Case
    {
        qint64 process;
        int refusal; // 0: passed
    };
    // Two processes pass, 1014 is refused with 409, and 999999, which the demo does not hold,
    // gives 404.
    for (const Case c : {Case{1004, 0}, Case{42001, 0}, Case{1014, 409}, Case{999999, 404}}) {
        SCOPED_TRACE(c.process);
        const ValueMap body{{"processId", c.process}, {"stepId", 3}, {"isSignature", true}};
        // Both outcomes are checked against the same number. A pass where 409 is expected compares
        // 409 with 0, and a refusal where a pass is expected compares its status with 0; either
        // way the case fails.
        try {
            runSync(processes.validateProcess(body));
            EXPECT_EQ(c.refusal, 0) << "the check passed";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.status(), c.refusal);
        }
    }
}

// An equipment the data places is shown at its place, on the site's map, under its location
// text; one placed nowhere has no place, and an unknown one is refused.
TEST_F(DemoCompanyTest, AnEquipmentsPlaceIsItsLocationOnTheSiteMap)
{
    const DemoUser user = demoUsers().front();
    signIn(user.login, user.password);
    LocationRepository locations(client);
    const QList<Location> press = runSync(locations.getLocationsByEquipment(5));
    ASSERT_EQ(press.size(), 1);
    EXPECT_EQ(press.first().nom, QStringLiteral("Bâtiment A, travée 2"));
    EXPECT_EQ(press.first().equipmentId, 5);
    // The next line dereferences the optional, so the test must stop here if the place has no map
    // data.
    ASSERT_TRUE(press.first().geoData);
    EXPECT_TRUE((*press.first().geoData)[MapKey("geo_data")].toMap().contains(MapKey("lat")));
    // Equipment 1000 is known but has no place, so the list is empty. The unknown 987654 throws,
    // which keeps "no place" apart from "no such equipment".
    EXPECT_TRUE(runSync(locations.getLocationsByEquipment(1000)).isEmpty());
    EXPECT_THROW(runSync(locations.getLocationsByEquipment(987654)), ApiError);
}

// A drawing on a photo the demo ships with saves, as one on an uploaded photo does, and replaces
// the photo's bytes; a file the demo does not hold is still refused.
TEST_F(DemoCompanyTest, ADrawingOnAShippedPhotoReplacesIt)
{
    const DemoUser user = demoUsers().front();
    signIn(user.login, user.password);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString drawn = dir.filePath(QStringLiteral("drawn.png"));
    {
        // The inner block closes the file, which writes its buffer out, before the upload reads
        // it.
        QFile f(drawn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes are no real image. They serve as a marker that can be recognised when the
        // photo is fetched again.
        f.write("drawn-bytes");
    }
    FichierRepository files(client);
    ValueMap fields{{"id", 47301},
                    {"metricId", 47101},
                    {"fileId", 47401},
                    {"description", QStringLiteral("drawer")},
                    {"tracks", ValueList{Value(ValueMap{{"x", 1}})}}};
    const Value saved = runSync(files.updateProcessFichier(fields, drawn));
    EXPECT_EQ(saved["fileId"].toInt(), 47401);
    EXPECT_EQ(saved["tracks"].toList().size(), 1);
    // The photo is asked for as bytes, so that rawBody can be compared exactly and the content is
    // not read as JSON.
    RequestOptions asBytes;
    asBytes.responseType = ResponseType::Bytes;
    const ApiResponse photo
            = runSync(client.get(QStringLiteral("/uploads/demo/compteur-avant.png"), {}, asBytes));
    EXPECT_EQ(photo.rawBody, QByteArray("drawn-bytes"));
    // The element's drawings now hold it, as the board asks for them when it opens again.
    const ApiResponse drawings = runSync(
            client.get(QStringLiteral("/api/process_detail_fichier/fetch/47201/1/47101")));
    ASSERT_EQ(drawings.data.toList().size(), 1);
    EXPECT_EQ(drawings.data.toList().first()["fileId"].toInt(), 47401);
    // Only the file id differs from the request that was saved, so the refusal with 400 is due to
    // the unknown file.
    fields.insert("fileId", 12345);
    try {
        runSync(files.updateProcessFichier(fields, drawn));
        ADD_FAILURE() << "a drawing on an unknown file was saved";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status(), 400);
    }
}

// The activities' planning and runs as the instance and planning holders meet them: a run created
// from the planning is listed with its activity's equipments, and terminated.
TEST_F(DemoCompanyTest, PlannedActivitiesGiveRunsThatTheCaptureTerminates)
{
    // Declared before the store, so the store is destroyed first and its folder is removed
    // afterwards.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::unique_ptr<Store> store = tarvik::testing::openTestStore(folder.path());
    const ScopedBoxStore scoped(*store);
    const DemoUser user = demoUsers().front();
    signIn(user.login, user.password);
    const std::optional<Authentication> session = runSync(repository->getUser());
    ASSERT_TRUE(session && formsSoftware(*session));

    ActivityInstanceRepository runs(client, ActivityBox::instance());
    ActivityPlanningRepository plannings(client);
    ActivityPlanningBloc planning(plannings, runs);
    // add() hands the event over, and idle() waits until it has been handled. Reading the state
    // before that could show the previous one.
    planning.add(ActivityPlanningGetEvent{*formsSoftware(*session)});
    runSync(planning.idle());
    ASSERT_EQ(planning.state().status, StatusEnum::success);
    const Value file = demoFile("activities.json");
    // The expected number counts the activities of the forms module alone, since the planning was
    // asked for that module.
    qsizetype planned = 0;
    for (const Value &a : file["activities"].toList())
        planned += a["softwareId"].toInt() == *formsSoftware(*session) ? 1 : 0;
    EXPECT_EQ(planning.state().data.size(), planned);

    // A copy, because the next event replaces the state it was taken from.
    const Activity chosen = planning.state().data.first();
    planning.add(ActivityPlanningCreateInstanceEvent{chosen});
    runSync(planning.idle());
    ASSERT_EQ(planning.state().status, StatusEnum::success);
    const ActivityInstance created = *planning.state().activityInstance;
    EXPECT_EQ(created.activityId, chosen.id);

    ActivityInstanceBox box(*store);
    ActivityInstanceBloc instances(runs, box);
    instances.add(ActivityInstanceGetEvent{});
    runSync(instances.idle());
    ASSERT_EQ(instances.state().status, StatusEnum::success);
    // The runs of the file plus the one just created from the planning.
    EXPECT_EQ(instances.state().data.size(), file["instances"].toList().size() + 1);
    const QSet<qint64> equipment = idsOf(demoList("equipment.json"));
    for (const ActivityInstance &run : instances.state().data) {
        EXPECT_FALSE(run.equipmentIds.isEmpty()) << run.id;
        for (const Value &e : run.equipmentIds.values())
            EXPECT_TRUE(equipment.contains(e.toInt())) << run.id;
    }
    EXPECT_EQ(instances.state().data.last().id, created.id);

    // Both events are queued together and a single idle() waits for the two. The update comes
    // first, so the run is still open when it is handled.
    instances.add(ActivityInstanceUpdateEvent{created.id});
    instances.add(ActivityInstanceTerminateEvent{created.id});
    runSync(instances.idle());
    EXPECT_EQ(instances.state().status, StatusEnum::success);
    EXPECT_EQ(instances.state().data.last().status, "Terminé");
    // The line above reads the holder's state; this one asks the server, so a change made on the
    // device alone would not pass.
    EXPECT_EQ(runSync(runs.getActivityInstance(created.id)).status, "Terminé");
}
