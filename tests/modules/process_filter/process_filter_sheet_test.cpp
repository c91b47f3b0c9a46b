/*
 * Runs the filter button, its group sheet and its value sheet inside a real process list, against
 * a fake HTTP server and a temporary store. Pages and rights are put straight into their blocs,
 * while groups, settings and lists go through the server. A test usually loads the settings, opens
 * the view, clicks rows and calls settle before checking, since the work is asynchronous. The
 * results are read from the body of the last list request, the saved settings, the button state
 * and the recorded notices. The last two tests build the value sheet alone, over lists they hold
 * themselves.
 */
#include "modules/process_filter/process_filter_sheet.h"

#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_filter/filter_bloc.h"
#include "blocs/process_list/process_bloc.h"
#include "blocs/user/user_bloc.h"
#include "components/shared/placeholders.h"
#include "components/sheets/bottom_sheet.h"
#include "components/tree/tree_picker.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "models/access/permission_rules.h"
#include "modules/process_list/process_list_view.h"
#include "repositories/filter_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/page_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/process_repository.h"
#include "repositories/user_repository.h"
#include "repositories/user_setting_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/settable.h"
#include "support/test_store.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tarvik::testing {

namespace {

using SettablePermission = Settable<PermissionBloc>;

using SettablePage = Settable<PageBloc>;

// The ids here tie the fixture together: page 12 is the one opened, routed and given rights, and
// workflow 7 becomes the prefix of the filter keys, as in 7-etat.
const char kPage[] = R"({"id": 12, "nom": "Chantier", "workflows": [{"id": 7, "libelle": "Permis"}],
  "metriques": [{"id": 1, "nom": "Numéro", "defaultColumn": "processNumber", "mobile": true,
                 "tablet": true, "taille": 20, "idx": 0, "workflow_7": {"ext": "processNumber"}}]})";

// Group 3 holds a fixed value and applies as soon as it is tapped. Group 5 is of type Workflow and
// has a control, so it needs a value first; its filter has key 70 in workflow 7, which the list
// request carries as 7-70.
const char kGroups[] = R"([
  {"id": 3, "libelle": "Ouverts", "tableau": 12,
   "value": [{"id": 1, "name": "État", "workflowId": 7, "key": "etat", "value": "Ouvert"}]},
  {"id": 5, "libelle": "Par zone", "tableau": 12, "type": "Workflow",
   "control": {"id": 70, "type": "radio_field", "config": {"options": ["Nord", "Sud"]}},
   "value": [{"id": 2, "name": "Zone", "workflowId": 7, "key": "70", "type": "Workflow",
              "value": "zone"}]}])";

Rights allRights()
{
    Rights r;
    r.canRead = r.canCreate = r.canEdit = r.canRemove = r.allowMobileAccess = true;
    return r;
}

} // namespace

class ProcessFilterSheetTest : public ::testing::Test
{
protected:
    // Prepares everything up to the point where a view can open. The settings route is left out on
    // purpose, because each test decides through loadSettings what the user has saved and when it
    // arrives.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        // The client has to know the server's address before any bloc sends a request through it.
        pointClientAt(client, server.baseUrl());
        store = openTestStore(dir.path());
        scoped = std::make_unique<ScopedBoxStore>(*store);
        // The box and the process bloc are built here rather than as plain members because they
        // need the store, which exists only once the temporary directory is known to be valid.
        processBox.emplace(*store);
        processes = std::make_unique<ProcessBloc>(processRepository, *processBox, clock);
        // The order in this config is what puts tabcol-lastModifyAt with order_desc at the head of
        // the list requests checked below.
        server.route("GET", "/api/v2/tableau/get/12",
                     FakeAnswer::json(QByteArray(R"({"id": 12, "nom": "Chantier", "config":
                                                 {"order": {"id": "lastModifyAt"}}})")));
        // An empty list is enough, since the tests look at what was asked for and not at the rows.
        server.route("POST", "/api/v3/process/get", FakeAnswer::json(QByteArray("[]")));
        server.route("GET", "/api/v2/filtre/get", FakeAnswer::json(QByteArray(kGroups)));
        server.route("POST", "/api/utilisateur/save_setting", FakeAnswer::json(QByteArray("{}")));
        // Pages and rights are emitted as finished states, so the view finds them at once and no
        // route is needed for either.
        pages.emitState(PageState{{Page::fromJson(jsonObject(kPage))}, StatusEnum::success});
        permissions.emitState(
                PermissionState{{{kOwnerPermissionKey, allRights()}, {"page-12", allRights()}},
                                StatusEnum::success});
    }
    // The view goes first because it works on the blocs. They are then run until idle, so that no
    // handler is still busy when the process bloc, the scoped boxes and the store under them are
    // released, in that order.
    void TearDown() override
    {
        view.reset();
        runSync(processes->idle());
        runSync(filters.idle());
        runSync(settings.idle());
        processes.reset();
        scoped.reset();
        store.reset();
    }

    // The route must be in place before the event is added, as the event triggers the request. It
    // returns once the settings are handled, and it may be called before or after open, which is
    // how a late arrival is played out.
    void loadSettings(const char *json)
    {
        server.route("GET", "/api/utilisateur/settings", FakeAnswer::json(QByteArray(json)));
        settings.add(GetUserSettingEvent{});
        runSync(settings.idle());
    }

    // Opens page 12 with the filter services attached, then waits for the first list request.
    // Saved settings must be loaded beforehand if that first request is to carry them.
    void open()
    {
        ProcessViewServices services{*processes, pages, permissions, navigator, notify, client};
        // The short debounce lets a pause of 100 ms in the tests cover a delayed reload.
        services.debounceMs = 20;
        services.filter.emplace(
                ProcessFilterServices{filters, settings, permissions, nullptr, nullptr});
        ValueMap arguments{{"softwareId", Value(3)}, {"pageId", Value(12)}};
        view = std::make_unique<ProcessView>(services, ProcessListArguments::from(arguments));
        view->resize(390, 800);
        view->show();
        settle();
    }

    // Waits for the view and its blocs to come to rest. The optional delay covers timers and sheet
    // animations, which the pending counts do not show.
    void settle(int ms = 0)
    {
        if (ms)
            QTest::qWait(ms);
        // One round is not enough: processing events can start a new handler, such as a list
        // reload after a settings change, so the wait, the idle run and the event loop are
        // repeated. The check on view lets it work before a view exists.
        for (int i = 0; i < 3; ++i) {
            FakeServer::waitUntil([this] {
                return (!view || !view->pager().isPreparingPage())
                        && processes->pendingHandlers() == 0 && filters.pendingHandlers() == 0
                        && settings.pendingHandlers() == 0;
            });
            runSync(processes->idle());
            QCoreApplication::processEvents();
        }
    }

    // Gives an empty body when no list was requested, so a comparison fails plainly instead of
    // reading the last item of an empty list.
    QByteArray lastListBody() const
    {
        const QList<RecordedRequest> list
                = server.requestsTo(QStringLiteral("/api/v3/process/get"));
        return list.isEmpty() ? QByteArray() : list.last().body;
    }

    // The row of the open sheet showing that label.
    QPushButton *row(const QString &label) const
    {
        // Searches the group sheet only, not the value sheet, and wants the exact label. Null
        // means either that no sheet is open or that no such row exists, which is why callers
        // assert before clicking.
        BottomSheet *sheet = view->filterButton()->sheet();
        if (!sheet)
            return nullptr;
        for (QPushButton *b : sheet->findChildren<QPushButton *>())
            if (b->text() == label)
                return b;
        return nullptr;
    }

    // The declaration order matters, since members are destroyed in reverse: the client outlives
    // the repositories that refer to it, and these outlive the blocs built on them.
    QTemporaryDir dir;
    FakeServer server;
    ApiClient client;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    std::optional<ProcessBox> processBox;
    FixedClock clock{QDateTime(QDate(2025, 3, 14), QTime(9, 26))};
    ProcessRepository processRepository{client};
    PageRepository pageRepository{client};
    PermissionRepository permissionRepository{client};
    FilterRepository filterRepository{client};
    UserSettingRepository settingRepository{client};
    SettablePage pages{pageRepository, PageBox::instance()};
    SettablePermission permissions{permissionRepository, PermissionBox::instance()};
    FilterBloc filters{filterRepository};
    UserSettingBloc settings{settingRepository};
    RecordingNavigator navigator{QStringLiteral("process")};
    RecordingNotify notify;
    std::unique_ptr<ProcessBloc> processes;
    std::unique_ptr<ProcessView> view;
};

TEST_F(ProcessFilterSheetTest, TheSavedFilterIsKeptAndTheAllGroupClearsIt)
{
    // Saved filters are stored under the page id, here "12", as a list of whole groups. The filter
    // can therefore apply before the sheet has fetched any groups.
    loadSettings(R"({"process_filter": {"12": [{"id": 3, "libelle": "Ouverts", "value":
                    [{"id": 1, "name": "État", "workflowId": 7, "key": "etat", "value": "Ouvert"}]}]}})");
    open();
    ASSERT_NE(view->filterButton(), nullptr);
    EXPECT_TRUE(view->filterButton()->isActive());
    // The sort order comes first and the filter after it; workflow 7 and key etat give 7-etat.
    EXPECT_EQ(lastListBody(),
              R"({"filterQueries":[{"tabcol-lastModifyAt":"order_desc"},{"7-etat":"Ouvert"}]})");
    ASSERT_NE(view->filterName(), nullptr);
    EXPECT_TRUE(view->filterName()->isVisibleTo(view.get()));
    EXPECT_EQ(view->filterName()->text(), QStringLiteral("Ouverts")) << "the active group's name";

    QTest::mouseClick(view->filterButton(), Qt::LeftButton);
    settle(400);
    // The sheet asks for the groups of the page it belongs to, not for all of them.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/v2/filtre/get")).last().rawQuery,
              "tableauId=12");
    ASSERT_NE(row("Tout"), nullptr);
    ASSERT_NE(row("Ouverts"), nullptr);
    EXPECT_TRUE(row("Ouverts")->property("chosen").toBool());
    EXPECT_FALSE(row("Tout")->property("chosen").toBool());

    QTest::mouseClick(row("Tout"), Qt::LeftButton);
    settle(100);
    EXPECT_EQ(lastListBody(), R"({"filterQueries":[{"tabcol-lastModifyAt":"order_desc"}]})")
            << "the sort order once, the pager's own";
    EXPECT_FALSE(view->filterButton()->isActive());
    EXPECT_FALSE(view->filterName()->isVisibleTo(view.get()));
    // Going back to all is stored as a choice of its own, with the id "tout", rather than by
    // removing the entry for page 12.
    EXPECT_EQ(toJson(settings.state().data.value("process_filter")["12"].toList().value(0)["id"]),
              "\"tout\"");
}

TEST_F(ProcessFilterSheetTest, AWorkflowGroupAsksForItsValueFirst)
{
    loadSettings("{}");
    open();
    EXPECT_FALSE(view->filterButton()->isActive());
    // Kept as a baseline: an abandoned choice must not add a single list request.
    const qsizetype listed = server.requestsTo(QStringLiteral("/api/v3/process/get")).size();

    // Closing the value sheet without a value stores and delivers nothing, and closes both.
    view->filterButton()->openBottomSheet();
    settle(400);
    ASSERT_NE(row("Par zone"), nullptr);
    // This tap opens a second sheet over the first instead of applying the group.
    QTest::mouseClick(row("Par zone"), Qt::LeftButton);
    settle(400);
    ASSERT_NE(view->filterButton()->valueSheet(), nullptr);
    view->filterButton()->valueSheet()->close();
    settle(600);
    // The group sheet goes away some time after the value sheet, so this polls for up to five
    // seconds rather than relying on the fixed pause.
    EXPECT_TRUE(QTest::qWaitFor([this] { return view->filterButton()->sheet() == nullptr; }, 5000))
            << "the group sheet closes with the value sheet";
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/utilisateur/save_setting")).isEmpty());
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/v3/process/get")).size(), listed);

    // A picked option goes into the group's first filter.
    view->filterButton()->openBottomSheet();
    settle(400);
    QTest::mouseClick(row("Par zone"), Qt::LeftButton);
    settle(400);
    // The option rows are in this second sheet, which row() does not search, hence the separate
    // lookup below.
    BottomSheet *values = view->filterButton()->valueSheet();
    ASSERT_NE(values, nullptr);
    QPushButton *south = nullptr;
    for (QPushButton *b : values->findChildren<QPushButton *>())
        if (b->text() == "Sud")
            south = b;
    ASSERT_NE(south, nullptr);
    QTest::mouseClick(south, Qt::LeftButton);
    values->close();
    settle(600);
    // The picked "Sud" takes the place of the placeholder value "zone" in the group's first
    // filter, and the list is asked for again with it.
    EXPECT_EQ(lastListBody(),
              R"({"filterQueries":[{"tabcol-lastModifyAt":"order_desc"},{"7-70":"Sud"}]})");
    // Exactly one save for the whole test: the first, abandoned round contributed none.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/utilisateur/save_setting")).size(), 1);
    EXPECT_TRUE(view->filterButton()->isActive());
}

TEST_F(ProcessFilterSheetTest, SettingsArrivingLateApplyTheSavedFilterAndARefusedChoiceGoesBack)
{
    // The list opens before the user's settings are in: unfiltered, then with the saved group.
    open();
    // Without settings the list does not wait; it loads with the sort order alone.
    EXPECT_EQ(lastListBody(), R"({"filterQueries":[{"tabcol-lastModifyAt":"order_desc"}]})");
    loadSettings(R"({"process_filter": {"12": [{"id": 3, "libelle": "Ouverts", "value":
                    [{"id": 1, "name": "État", "workflowId": 7, "key": "etat", "value": "Ouvert"}]}]}})");
    settle(100);
    EXPECT_EQ(lastListBody(),
              R"({"filterQueries":[{"tabcol-lastModifyAt":"order_desc"},{"7-etat":"Ouvert"}]})");
    EXPECT_TRUE(view->filterButton()->isActive());

    // The server refuses the next choice: the saved group is back, on the button and the list.
    server.route("POST", "/api/utilisateur/save_setting", FakeAnswer::json(QByteArray("{}"), 403));
    view->filterButton()->openBottomSheet();
    settle(400);
    ASSERT_NE(row("Tout"), nullptr);
    QTest::mouseClick(row("Tout"), Qt::LeftButton);
    settle(400);
    EXPECT_TRUE(view->filterButton()->isActive());
    // The last request must carry the saved filter; an unfiltered one in last place would mean
    // that the list did not follow the button back.
    EXPECT_EQ(lastListBody(),
              R"({"filterQueries":[{"tabcol-lastModifyAt":"order_desc"},{"7-etat":"Ouvert"}]})");
    // Stops here when nothing was shown, as the next lines read the last text.
    ASSERT_FALSE(notify.snackBarTexts().isEmpty());
    EXPECT_TRUE(notify.snackBarTexts().last().contains(u"pas été enregistré"))
            << notify.snackBarTexts().last().toStdString();
    EXPECT_EQ(notify.last()->kind, NoticeKind::Error);
}

// Here there is no earlier choice to return to, so a refusal has to end in the unfiltered state.
TEST_F(ProcessFilterSheetTest, AFirstChoiceTheServerRefusesLeavesTheListUnfiltered)
{
    loadSettings("{}");
    open();
    server.route("POST", "/api/utilisateur/save_setting", FakeAnswer::json(QByteArray("{}"), 403));
    view->filterButton()->openBottomSheet();
    settle(400);
    ASSERT_NE(row("Ouverts"), nullptr);
    QTest::mouseClick(row("Ouverts"), Qt::LeftButton);
    settle(400);
    EXPECT_FALSE(view->filterButton()->isActive());
    EXPECT_EQ(lastListBody(), R"({"filterQueries":[{"tabcol-lastModifyAt":"order_desc"}]})");
    // With no notice at all the fallback is Success, which makes the comparison fail instead of
    // dereferencing nothing.
    EXPECT_EQ(notify.last() ? notify.last()->kind : NoticeKind::Success, NoticeKind::Error);
}

TEST_F(ProcessFilterSheetTest, TheValuePickersShowTheHeldListsAndReportTheirIds)
{
    ProviderRepository providerRepository{client};
    ServiceRepository serviceRepository{client};
    UserRepository userRepository{client};
    ProviderBox providerBox{*store};
    ServiceBox serviceBox{*store};
    UserBox userBox{*store};
    // These blocs are filled by emitState, so the pickers work from held lists and no route is
    // needed.
    Settable<ProviderBloc> providers{providerRepository, providerBox};
    Settable<ServiceBloc> departments{serviceRepository, serviceBox};
    Settable<UserBloc> users{userRepository, userBox};
    ProviderState providerState;
    providerState.data = {Provider::fromJson(jsonObject(R"({"id": 4, "libelle": "Forgerand"})"))};
    providers.emitState(providerState);
    ServiceState serviceState;
    // Service 9 was created for provider 4, and no expected row list below contains it: the
    // pickers offer service 8 alone.
    serviceState.data = {Service::fromJson(jsonObject(R"({"id": 8, "libelle": "Maintenance"})")),
                         Service::fromJson(jsonObject(R"({"id": 9, "libelle": "Chez un prestataire",
                                             "created_for_ee_by_client": 4})"))};
    departments.emitState(serviceState);
    UserState userState;
    userState.data
            = {User::fromJson(jsonObject(R"({"id": 12, "nom": "Benali", "prenom": "Karim"})"))};
    users.emitState(userState);
    const FilterValueSources sources{nullptr, &providers, &departments, &users};

    struct Case
    {
        const char *type;
        const char *config;
        QStringList keys; // the rows shown
        QString tapped;
        const char *reported;
    };
    // Keys carry a prefix only when providers and services share a tree, where ids 4 and 8 could
    // otherwise be confused. The reported shape follows the picker: an object with two lists, a
    // plain number such as 4, or for service_picker a list whose id is the string "8".
    const QList<Case> cases = {
            {"prestataire_simple_picker",
             R"({"entreprises": true, "services": true})",
             {"prestataire_4", "service_8"},
             "service_8",
             R"({"companyId":[],"serviceId":[{"id":8}]})"},
            {"prestataire_simple_picker", R"({"entreprises": true})", {"4"}, "4", "4"},
            {"service_picker", "{}", {"8"}, "8", R"([{"id":"8"}])"},
            {"my_company_employee_simple_picker", "{}", {"12"}, "12", "12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ProcessFilterGroup group;
        group.type = QStringLiteral("Workflow");
        group.control = Metric::fromJson(
                jsonObject(QStringLiteral(R"({"id": 70, "type": "%1", "config": %2})")
                                   .arg(QLatin1String(c.type), QLatin1String(c.config))
                                   .toUtf8()
                                   .constData()));
        Value reported;
        // The callback writes into reported, which is declared before the sheet and so outlives
        // it.
        ProcessFilterWorkflowValue sheet(group, sources,
                                         [&reported](const Value &v) { reported = v; });
        sheet.resize(390, 600);
        sheet.show();
        QStringList keys;
        QWidget *tapped = nullptr;
        // Rows are found by object name and identified by their nodeKey property, so the check
        // does not depend on the labels shown.
        for (QWidget *w : sheet.findChildren<QWidget *>(QStringLiteral("treeRow"))) {
            const QString key = w->property("nodeKey").toString();
            keys.append(key);
            if (key == c.tapped)
                tapped = w->findChild<QWidget *>(QStringLiteral("treeLabel"));
        }
        EXPECT_EQ(keys, c.keys);
        ASSERT_NE(tapped, nullptr);
        // The click lands on the label near its left edge, at half its height, and not on the row
        // around it.
        QTest::mouseClick(tapped, Qt::LeftButton, {}, QPoint(5, tapped->height() / 2));
        EXPECT_EQ(toJson(reported), QByteArray(c.reported));
    }
}

TEST_F(ProcessFilterSheetTest, AValuePickerOpenBeforeItsListArrivesShowsItOnceIn)
{
    UserRepository userRepository{client};
    UserBox userBox{*store};
    Settable<UserBloc> users{userRepository, userBox};
    ProcessFilterGroup group;
    group.type = QStringLiteral("Workflow");
    group.control = Metric::fromJson(
            jsonObject(R"({"id": 70, "type": "my_company_employee_simple_picker"})"));
    ProcessFilterWorkflowValue sheet(group, FilterValueSources{nullptr, nullptr, nullptr, &users},
                                     [](const Value &) {});
    // While the user list is empty the sheet shows a placeholder, although the element does have a
    // picker.
    EXPECT_NE(qobject_cast<NoneItem *>(sheet.picker()), nullptr);
    UserState held;
    held.data = {User::fromJson(jsonObject(R"({"id": 12, "nom": "Benali", "prenom": "Karim"})"))};
    // The list arrives after the sheet was built, so the sheet has to follow the bloc and replace
    // its picker.
    users.emitState(held);
    QCoreApplication::processEvents();
    EXPECT_NE(qobject_cast<TreePicker *>(sheet.picker()), nullptr);
}

} // namespace tarvik::testing
