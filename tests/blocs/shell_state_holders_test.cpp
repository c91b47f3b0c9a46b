/*
 * Drives the permission, page, setting, language, status and shell mode holders end to end, with a
 * fake HTTP server answering their repositories and a test store behind their boxes. A typical
 * test registers a route, queues an event, runs the holder's idle() to completion and then checks
 * the state, the selectors and what was stored. Several tests then cut the server off and load
 * again, often through a second holder on the same box, so that only the stored copy can explain
 * the result. An unreachable server and an error answer are separate cases: the first lets holders
 * that have a box serve it with success, the second ends in error. The last two tests need no
 * network and check the stored session and the offline mode flag.
 */
#include "blocs/language/language_bloc.h"
#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/shell/shell_mode_bloc.h"
#include "blocs/shell/user_service.h"
#include "blocs/status/status_cubit.h"

#include "config/api_client.h"
#include "core/async.h"
#include "database/box.h"
#include "repositories/language_repository.h"
#include "repositories/page_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/setting_repository.h"
#include "repositories/status_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/process_boxes.h"
#include "storages/setting_box.h"
#include "storages/store_layout.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"
#include "support/test_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Grants read access only (isLecture) on menu item 3, which the tests look up as "menu-3".
// Changing the id or that flag breaks the canRead checks in the tests that serve this answer.
const char *kMenuThreeReadable
        = R"([{"id": 1, "EU": [{"conditions": [{"type": {"name": "Tous"}, "options":
             {"isLecture": true, "isCreation": false, "isEdition": false,
              "isSuppression": false, "isMobile": true}}]}], "menuItem": {"id": 3}}])";

class ShellHoldersTest : public ShellTestSetup
{
public:
    // Tests call this after building their repositories and expect those to go offline as well, so
    // it relies on the base URL being picked up from the shared client at request time. The fake
    // server itself keeps running, and nothing here switches the client back.
    void serverUnreachable() { client.setBaseUrl(unreachableBaseUrl()); }
};

// Sample session of an ordinary user. The id 21 is checked again in the stored session test, which
// also expects this role not to count as super admin.
Authentication technician()
{
    Authentication a;
    a.idUser = 21;
    a.role = Role{12, QStringLiteral("Technicien"), std::nullopt, 13};
    a.serviceModele = Service{5, QStringLiteral("Maintenance")};
    return a;
}

TEST_F(ShellHoldersTest, PermissionsLoadStoreAndServeTheStoredCopyOffline)
{
    server.route("GET", "/api/v2/permission/get", FakeAnswer::json(QByteArray(kMenuThreeReadable)));
    PermissionRepository repository{client};
    PermissionBox permissionBox{*store};
    PermissionBloc bloc(repository, permissionBox);
    // Collects the status at each change signal. The connection has to be made before the event is
    // added, otherwise the loading step could be missed and only success would be seen.
    std::vector<StatusEnum> seen;
    QObject::connect(&bloc, &StateHolderBase::changed,
                     [&] { seen.push_back(bloc.state().status); });
    bloc.add(PermissionGetEvent{technician(), 4});
    runSync(bloc.idle());
    EXPECT_EQ(seen, (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    EXPECT_TRUE(canRead(getPermission(bloc), "menu-3"));
    const RecordedRequest &request = server.lastRequest();
    // The 4 passed in the event must reach the server as softwareId.
    EXPECT_EQ(request.queryValues("isEE"), QStringList{"true"});
    EXPECT_EQ(request.queryValues("softwareId"), QStringList{"4"});
    EXPECT_EQ(permissionBox.getAll().size(), 1);

    serverUnreachable();
    // A new holder starts without the map the first one loaded, so finding "menu-3" here proves
    // that it was read back from the box.
    PermissionBloc offline(repository, permissionBox);
    offline.add(PermissionGetEvent{technician(), 4});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    EXPECT_TRUE(canRead(getPermission(offline), "menu-3"));
}

// A holder keeps its lists in the boxes it was handed, not in whatever store is in use.
TEST_F(ShellHoldersTest, HoldersKeepTheirListsInTheBoxesTheyAreGiven)
{
    QTemporaryDir otherDir;
    ASSERT_TRUE(otherDir.isValid());
    // Declared after otherDir so that it is destroyed first: the store is closed before its
    // directory is removed.
    const std::unique_ptr<Store> other = openTestStore(otherDir.path());
    server.route("GET", "/api/v2/permission/get", FakeAnswer::json(QByteArray(kMenuThreeReadable)));
    server.route("GET", "/api/v2/tableau/get_by_entreprise_logiciel",
                 FakeAnswer::json(QByteArray(R"([{"id": 7, "nom": "Permis", "workflows": []}])")));
    PermissionRepository permissionRepository{client};
    PageRepository pageRepository{client};
    PermissionBox permissionBox{*other};
    PageBox pageBox{*other};
    PermissionBloc permissions(permissionRepository, permissionBox);
    PageBloc pages(pageRepository, pageBox);
    permissions.add(PermissionGetEvent{technician(), 4});
    pages.add(PageGetEvent{4});
    runSync(permissions.idle());
    runSync(pages.idle());
    EXPECT_EQ(permissionBox.getAll().size(), 1);
    EXPECT_EQ(pageBox.getAll().size(), 1);
    // New boxes opened on the fixture's own store must find nothing, which shows that neither load
    // wrote there as well.
    EXPECT_TRUE(PermissionBox(*store).getAll().isEmpty());
    EXPECT_TRUE(PageBox(*store).getAll().isEmpty());

    // Offline, what they serve comes from the same boxes.
    serverUnreachable();
    PageBloc offline(pageRepository, pageBox);
    offline.add(PageGetEvent{4});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    EXPECT_TRUE(readPage(offline, 7).has_value());
}

TEST_F(ShellHoldersTest, PermissionServerErrorKeepsThePreviousMap)
{
    server.route("GET", "/api/v2/permission/get", FakeAnswer::json(QByteArray(kMenuThreeReadable)));
    PermissionRepository repository{client};
    PermissionBox permissionBox{*store};
    PermissionBloc bloc(repository, permissionBox);
    bloc.add(PermissionGetEvent{technician(), 4});
    runSync(bloc.idle());
    // Registering the same route again replaces its answer, so the second load gets a 500. Unlike
    // an unreachable server this ends in error, yet the map from the first load stays readable.
    server.route("GET", "/api/v2/permission/get", FakeAnswer::json(QByteArray("{}"), 500));
    bloc.add(PermissionGetEvent{technician(), 4});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    EXPECT_TRUE(canRead(getPermission(bloc), "menu-3"));
}

TEST_F(ShellHoldersTest, OfflineWithAnEmptyPermissionBoxGivesAnEmptyMapWithSuccess)
{
    serverUnreachable();
    PermissionRepository repository{client};
    PermissionBox permissionBox{*store};
    PermissionBloc bloc(repository, permissionBox);
    bloc.add(PermissionGetEvent{technician(), 4});
    runSync(bloc.idle());
    // The whole state is compared: having nothing stored is not an error when offline. Status
    // alone therefore does not tell a caller whether any permission was found.
    EXPECT_EQ(bloc.state(), (PermissionState{{}, StatusEnum::success}));
}

TEST_F(ShellHoldersTest, SettingsLoadStoreFallBackAndTakeHubUpdates)
{
    SettingRepository repository{client};
    SettingBox settingBox{*store};
    SettingBloc bloc(repository, settingBox);
    // Before any load: no scan option.
    EXPECT_TRUE(isHideAllScanOptions(bloc));
    EXPECT_EQ(searchArticleCode(bloc), "aucun");

    // The empty "mobile" object carries no search code. That is not the same as the "aucun"
    // reported before any load: isHideAllScanOptions turns from true to false here.
    server.route("GET", "/api/entreprise_setting/get_all",
                 FakeAnswer::json(QByteArray(
                         R"({"entrepriseLogiciel": {"setting": {"display": {"mobile": {},
                            "dpiImage": {"image1000pxLargeMax": true},
                            "process": {"workflowsForRond": [{"id": 8}]}}}}})")));
    bloc.add(SettingGetEvent{4});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_EQ(server.lastRequest().queryValues("softwareId"), QStringList{"4"});
    // No search code: none of the three search-code selectors holds.
    EXPECT_FALSE(isHideAllScanOptions(bloc));
    EXPECT_FALSE(isShowCodeRfid(bloc));
    EXPECT_FALSE(isShowDataMatrix(bloc));
    EXPECT_TRUE(checkImageSizeLimitEnabled(bloc));
    // The workflow objects are reduced to their ids: [{"id": 8}] becomes a list holding just 8.
    EXPECT_EQ(getWorkflowIds(bloc), (ValueList{Value(qint64(8))}));
    EXPECT_TRUE(settingBox.get().image1000pxLargeMax);

    // A pushed setting replaces the state in memory but is not written to the box, which still
    // holds the last answer loaded from the server.
    Setting pushed;
    pushed.isShowCodeRfid = true;
    bloc.add(SettingUpdateEvent{pushed});
    runSync(bloc.idle());
    EXPECT_TRUE(isShowCodeRfid(bloc));
    EXPECT_FALSE(settingBox.get().isShowCodeRfid);

    // Loading offline goes back to the box, so the pushed RFID flag is lost and the image limit
    // from the server's answer is in force again.
    serverUnreachable();
    bloc.add(SettingGetEvent{4});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_TRUE(checkImageSizeLimitEnabled(bloc));
    EXPECT_FALSE(isShowCodeRfid(bloc));
}

TEST_F(ShellHoldersTest, SettingsServerErrorGivesError)
{
    // A 503 is still an answer, so the holder reports an error instead of falling back to its box
    // as it does when the server cannot be reached.
    server.route("GET", "/api/entreprise_setting/get_all", FakeAnswer::json(QByteArray("{}"), 503));
    SettingRepository repository{client};
    SettingBox settingBox{*store};
    SettingBloc bloc(repository, settingBox);
    bloc.add(SettingGetEvent{4});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
}

TEST_F(ShellHoldersTest, LanguagesLoadAndAFailureEndsInError)
{
    LanguageRepository languages{client};
    // The second argument is the fixture's repository member, which is why the local one is named
    // languages.
    LanguageBloc bloc(languages, repository);
    EXPECT_TRUE(availableLanguages(bloc).isEmpty());
    server.route("GET", "/api/entreprise_setting/language_code/get",
                 FakeAnswer::json(QByteArray(R"({"languageCodes": ["es", "fr", "xx"],
                                                 "currentLanguage": "es"})")));
    bloc.add(LanguageGetEvent{});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    QStringList codes;
    for (const LanguageChoice &c : availableLanguages(bloc))
        codes.append(c.code);
    // The server sent es, fr, xx. The unknown "xx" is dropped, and the order is not the one in the
    // answer.
    EXPECT_EQ(codes, (QStringList{"fr", "es"}));

    serverUnreachable();
    // Languages have no stored copy to fall back on, so a new holder that cannot reach the server
    // ends in error with no language at all.
    LanguageBloc failing(languages, repository);
    failing.add(LanguageGetEvent{});
    runSync(failing.idle());
    EXPECT_EQ(failing.state().status, StatusEnum::error);
    EXPECT_FALSE(failing.state().language.has_value());
    // A later failure keeps what was loaded.
    bloc.add(LanguageGetEvent{});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    EXPECT_EQ(availableLanguages(bloc).size(), 2);
}

// Keeps the order of the list, since the callers compare order as well as content.
QList<qint64> idsOf(const QList<Status> &statuses)
{
    QList<qint64> ids;
    for (const Status &s : statuses)
        ids.append(s.id);
    return ids;
}

TEST_F(ShellHoldersTest, StatusesAreSortedByIndexOnlineAndInBoxOrderOffline)
{
    // Sent out of order on purpose: idx 3, 1, 2 for ids 30, 10, 20 must come out as 10, 20, 30.
    // The first colour is then "#111" and not the "#333" that arrives first.
    server.route("GET", "/api/mc/etat_manoeuvre_modele/get/3",
                 FakeAnswer::json(QByteArray(
                         R"([{"id": 30, "libelle": "c", "idx": 3, "color": "#333"},
                             {"id": 10, "libelle": "a", "idx": 1, "color": "#111"},
                             {"id": 20, "libelle": "b", "idx": 2}])")));
    StatusRepository repository{client};
    StatusBox statusBox{*store};
    StatusCubit cubit(repository, statusBox);
    EXPECT_FALSE(getFirstStatusColor(cubit).has_value());
    // The cubit has no event queue to wait for here: getStatus is called directly and what it
    // returns is run to its end.
    runSync(cubit.getStatus(3));
    EXPECT_EQ(cubit.state().status, StatusEnum::success);
    EXPECT_EQ(idsOf(getStatus(cubit)), (QList<qint64>{10, 20, 30}));
    EXPECT_EQ(getFirstStatusColor(cubit), QStringLiteral("#111"));

    serverUnreachable();
    StatusCubit offline(repository, statusBox);
    runSync(offline.getStatus(3));
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    // The expected ids are read from the box instead of being written out, so the test ties the
    // offline order to the box and not to idx.
    EXPECT_EQ(idsOf(readStatus(offline)), idsOf(statusBox.getAll().values()));
}

TEST_F(ShellHoldersTest, StatusServerErrorEmptiesTheList)
{
    server.route("GET", "/api/mc/etat_manoeuvre_modele/get/3",
                 FakeAnswer::json(QByteArray(R"([{"id": 1, "libelle": "a"}])")));
    StatusRepository repository{client};
    StatusBox statusBox{*store};
    StatusCubit cubit(repository, statusBox);
    runSync(cubit.getStatus(3));
    server.route("GET", "/api/mc/etat_manoeuvre_modele/get/3", FakeAnswer::text("no", 500));
    runSync(cubit.getStatus(3));
    // Statuses differ from permissions here: a server error drops the list loaded before instead
    // of keeping it.
    EXPECT_EQ(cubit.state(), (StatusState{{}, StatusEnum::error}));
}

TEST_F(ShellHoldersTest, PagesLoadWithASoftwareOnlyAndFallBackOffline)
{
    server.route("GET", "/api/v2/tableau/get_by_entreprise_logiciel",
                 FakeAnswer::json(QByteArray(R"([{"id": 7, "nom": "Permis", "workflows": []}])")));
    PageRepository repository{client};
    PageBox pageBox{*store};
    PageBloc bloc(repository, pageBox);
    // Without a software id the event is ignored: the status stays unknown and no request reaches
    // the server.
    bloc.add(PageGetEvent{});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::unknown);
    EXPECT_TRUE(server.requests().isEmpty());

    bloc.add(PageGetEvent{4});
    runSync(bloc.idle());
    // Stops the test if no page was loaded, as the next check dereferences the result of readPage.
    ASSERT_EQ(bloc.state().data.size(), 1);
    EXPECT_EQ(readPage(bloc, 7)->nom, "Permis");
    EXPECT_FALSE(readPage(bloc, 8).has_value());

    serverUnreachable();
    PageBloc offline(repository, pageBox);
    offline.add(PageGetEvent{4});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    // Compares the complete page data, so a field lost on the way through the box would show up
    // here.
    EXPECT_EQ(offline.state().data, bloc.state().data);
}

TEST_F(ShellHoldersTest, CurrentUserComesFromTheStoredSession)
{
    const AuthenticationBox sessions(*store);
    EXPECT_FALSE(UserService::getUser(sessions).has_value());
    Authentication session = technician();
    session.firstName = QStringLiteral("Ana");
    session.lastName = QStringLiteral("Lima");
    session.fullName = QStringLiteral("Ana Lima");
    session.userColor = QStringLiteral("#123456");
    // Written through a second box while sessions was opened earlier, so the read below also
    // checks that a box sees what another one put in the same store.
    AuthenticationBox(*store).put(session);
    const std::optional<User> user = UserService::getUser(sessions);
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->id, 21);
    // The family name is "nom", the given name "prenom".
    EXPECT_EQ(user->nom, "Lima");
    EXPECT_EQ(user->prenom, "Ana");
    EXPECT_EQ(user->fullName, QStringLiteral("Ana Lima"));
    EXPECT_EQ(user->color, QStringLiteral("#123456"));
    EXPECT_FALSE(user->isSuperAdmin);
}

TEST_F(ShellHoldersTest, TheOfflineModeIsKeptAtEachChangeAndPublishedWhenItTurns)
{
    ShellModeBloc mode(*store);
    // Reads the raw cache entry next to the holder, so the loop checks what was really stored and
    // not only the value in memory.
    Box &cache = store->box(QStringLiteral("cache"), storeBox(u"cache")->kind);
    const MapKey key(QString::fromLatin1(ShellModeBloc::kOfflineModeKey));
    int published = 0;
    QObject::connect(&mode, &StateHolderBase::changed, [&] { ++published; });
    EXPECT_FALSE(selectOfflineMode(mode));

    // The second column is the running total of change signals. Starting from false, setting false
    // publishes nothing, true makes 1, true again stays at 1 and false makes 2, while the cache
    // must match after every turn.
    const struct
    {
        bool offline;
        int published;
    } turns[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}};
    for (const auto &turn : turns) {
        mode.add(ShellOfflineModeEvent{turn.offline});
        // Held and kept at once, as the shell reads it right after.
        EXPECT_EQ(selectOfflineMode(mode), turn.offline);
        EXPECT_EQ(cache.get(key), Value(turn.offline));
        EXPECT_EQ(published, turn.published);
    }
    // The loop checks its results without waiting, so anything still queued is finished here,
    // before the counter captured by reference goes out of scope.
    runSync(mode.idle());
}

} // namespace
