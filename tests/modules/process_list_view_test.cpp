/*
 * Checks the process list screen from board permissions down to cell texts. The fixture wires a
 * real ProcessBloc and ApiClient to a fake HTTP server, a temporary store and page and permission
 * blocs whose states are set by hand, so a test sets routes and rights, opens the view, lets it
 * settle, then reads the model and the recorded requests. Order matters: routes, rights and hub
 * flags belong before the view is made, and work must drain before anything is asserted. The later
 * tests skip the fixture and call the list model, column widths and cell texts directly on values
 * built in place.
 */
#include "modules/process_list/process_list_view.h"

#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_list/process_bloc.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/translation_service.h"
#include "core/utils/date_utils.h"
#include "models/access/permission_rules.h"
#include "modules/process_list/process_columns.h"
#include "modules/process_list/process_list_model.h"
#include "repositories/page_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/process_repository.h"
#include "storages/access_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_hub.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/settable.h"
#include "support/sign_in_setup.h"
#include "support/test_paths.h"
#include "support/test_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace tarvik::testing {

namespace {

using SettablePermission = Settable<PermissionBloc>;

using SettablePage = Settable<PageBloc>;

// Grants the five rights at once, for a page or for one workflow on it. The creation tests turn on
// the difference between this and readOnly(), so a new right that gates creation has to be added
// here too.
Rights everything()
{
    Rights r;
    r.canRead = r.canCreate = r.canEdit = r.canRemove = r.allowMobileAccess = true;
    return r;
}

// Reading and mobile access without create, edit or remove. Given to a workflow, it keeps that
// workflow's rows in the list while creation of its processes is refused.
Rights readOnly()
{
    Rights r;
    r.canRead = r.allowMobileAccess = true;
    return r;
}

// The number is derived from the id, so a row can be recognised from its text: id 5 gives "P-5".
// The short name is left out, which lets a test tell a name it stored itself from what the server
// sent.
QJsonObject processJson(qint64 id, qint64 workflow = 7)
{
    return QJsonObject{{"id", id},
                       {"nomProcess", QStringLiteral("P-%1").arg(id)},
                       {"processModele", QJsonObject{{"id", workflow}, {"libelle", "Permis"}}}};
}

// `count` processes from `first` on.
QByteArray processPage(qint64 first, int count, qint64 workflow = 7)
{
    // Ids run on without gaps: processPage(51, 7) holds 51 to 57, so a page made from the
    // requested offset plus one continues the page before it.
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(processJson(first + i, workflow));
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Builds the board through the same JSON reading the app uses instead of filling a Page by hand.
// Workflows are labelled "Flux 7", "Flux 8" and so on, while processJson() labels the workflow of
// a process "Permis"; a test can therefore tell which of the two a text was taken from.
Page boardPage(QList<qint64> workflows, qint64 pageId = 12)
{
    QJsonArray listed;
    for (qint64 id : workflows)
        listed.append(QJsonObject{{"id", id}, {"libelle", QStringLiteral("Flux %1").arg(id)}});
    // One column that shows the process number, marked for both phone and tablet so that it is
    // there in the card and the table layout alike.
    QJsonObject number{{"id", 1},        {"nom", "Numéro"}, {"defaultColumn", "processNumber"},
                       {"mobile", true}, {"tablet", true},  {"taille", 20},
                       {"idx", 0}};
    // A column finds its value through a "workflow_<id>" entry, one for each workflow of the
    // board. A workflow without the entry is treated as foreign to the column, which changes the
    // text of its rows.
    for (qint64 id : workflows)
        number.insert(QStringLiteral("workflow_%1").arg(id), QJsonObject{{"ext", "processNumber"}});
    const QJsonObject page{{"id", pageId},
                           {"nom", "Chantier"},
                           {"workflows", listed},
                           {"metriques", QJsonArray{number}}};
    return Page::fromJson(
            jsonObject(QJsonDocument(page).toJson(QJsonDocument::Compact).constData()));
}

} // namespace

// Owns the whole surroundings of one screen. The screen and the blocs hold references to members
// declared here, so the members' order and the explicit TearDown() are part of how it works.
class ProcessListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The directory and the server are asserted first because the store and the base URL
        // depend on them; a failed ASSERT in SetUp() also keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        // The address is known once the server listens, so it is handed to the client afterwards.
        client.setBaseUrl(server.baseUrl());
        client.setTimeouts(5000, 5000);
        store = openTestStore(dir.path());
        // Made before the bloc, so that boxes reached without naming a store work on this test's
        // one: the offline test writes through a default-made ProcessBox and the screen then shows
        // those rows.
        scoped = std::make_unique<ScopedBoxStore>(*store);
        processBox.emplace(*store);
        processes = std::make_unique<ProcessBloc>(processRepository, *processBox, clock);
        // The board's own configuration, fetched apart from the list. Its order entry names a
        // column and gives no direction, which the list request has to supply itself.
        server.route("GET", "/api/v2/tableau/get/12",
                     FakeAnswer::json(QByteArray(R"({"id": 12, "nom": "Chantier", "config":
                                                 {"order": {"id": "lastModifyAt"}}})")));
        // Page 12 with workflow 7 and full rights is the starting point; a test that needs another
        // situation emits its own state before opening the view.
        setPages({7});
        setRights({{"page-12", everything()}, {"page-12-7", everything()}});
    }
    void TearDown() override
    {
        // The view goes first because it refers to the bloc and the services. The bloc is then
        // given time to finish its running work before it is destroyed, and the scope that was
        // built on the store is released ahead of the store itself. Resetting a view that a test
        // has already closed does nothing.
        view.reset();
        runSync(processes->idle());
        processes.reset();
        scoped.reset();
        store.reset();
    }

    // Replaces the page list as a whole with board 12 alone, in the success state, so boards
    // emitted earlier are gone afterwards.
    void setPages(QList<qint64> workflows)
    {
        pages.emitState(PageState{{boardPage(std::move(workflows))}, StatusEnum::success});
    }
    // Replaces the whole map, it does not merge. Keys are "page-12" for the board and "page-12-7"
    // for workflow 7 on it; a key that is left out means no right, and a test that lists only some
    // keys relies on that.
    void setRights(PermissionMap map)
    {
        permissions.emitState(PermissionState{std::move(map), StatusEnum::success});
    }

    // The default size is portrait and gives cards; a width above the height, such as 1024 by 700,
    // gives the table. Tests that must act before the first answer call make() and settle()
    // themselves.
    void open(int width = 390, int height = 800)
    {
        make(12, width, height);
        settle();
    }

    // The screen of board `pageId`, its first request not yet answered.
    void make(qint64 pageId, int width = 390, int height = 800)
    {
        // The services are complete before the view is constructed, because it takes them in its
        // constructor; setting a fixture member such as followsHub or translations after this call
        // has no effect on the view.
        ProcessViewServices services{*processes, pages, permissions, navigator, notify, client};
        // Keeps the pause before a changed search is sent at 20 ms, so tests wait for it briefly
        // but two changes made in a row still fall inside it.
        services.debounceMs = 20;
        services.translations = translations;
        if (followsHub) {
            services.hub = &hub;
            services.authentication = &signIn.repository;
        }
        ValueMap arguments{{"softwareId", Value(3)}, {"pageId", Value(pageId)}};
        view = std::make_unique<ProcessView>(services, ProcessListArguments::from(arguments));
        view->resize(width, height);
        view->show();
    }

    // Waits for the screen and bloc to come to rest. One pass is not enough: handling the queued
    // events can start a further load, whose answer again queues events, so the wait, the idle
    // bloc and the event loop are gone through three times. A test that closed the view may still
    // call it.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            FakeServer::waitUntil([this] {
                return (!view || !view->pager().isPreparingPage())
                        && processes->pendingHandlers() == 0;
            });
            runSync(processes->idle());
            QCoreApplication::processEvents();
        }
    }

    // The list requests alone, in the order they came, without the board configuration and
    // creation calls that the server records as well. Tests compare its size before and after a
    // step to tell whether the step caused a load.
    QList<RecordedRequest> listRequests() const
    {
        return server.requestsTo(QStringLiteral("/api/v3/process/get"));
    }

    QTemporaryDir dir;
    FakeServer server;
    ApiClient client;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    std::optional<ProcessBox> processBox;
    // A fixed time keeps what the bloc derives from the current time the same on each run.
    FixedClock clock{QDateTime(QDate(2025, 3, 14), QTime(9, 26))};
    ProcessRepository processRepository{client};
    PageRepository pageRepository{client};
    PermissionRepository permissionRepository{client};
    SettablePage pages{pageRepository, PageBox::instance()};
    SettablePermission permissions{permissionRepository, PermissionBox::instance()};
    RecordingNavigator navigator{QStringLiteral("process")};
    RecordingNotify notify;
    // Shared by the screens of a test, as in the app one holder may have served another board
    // before; the test with boards 12 and 13 depends on that.
    std::unique_ptr<ProcessBloc> processes;
    FakeHub hub;
    SignInSetup signIn{client};
    // The screen is made with the hub and the grants.
    bool followsHub = false;
    // Null unless a test sets it before make(); the pointed-to service belongs to that test.
    const TranslationService *translations = nullptr;
    std::unique_ptr<ProcessView> view;
};

// The end of the list is told from the size of an answer: 50 rows equal the limit, so more may
// follow, while 7 are fewer and close the list. A board whose count is an exact multiple of 50
// would therefore need one more request to find out.
TEST_F(ProcessListViewTest, AFullPageAsksForTheNextAtTheListsEndAndAShortOneIsTheLast)
{
    // Offset 0 gets processes 1 to 50 and a different offset gets 51 to 57, so the total of 57 can
    // be reached only if the second request really moved on.
    server.route("POST", "/api/v3/process/get", [](const RecordedRequest &r) {
        return FakeAnswer::json(r.queryValues("offset") == QStringList{"0"} ? processPage(1, 50)
                                                                            : processPage(51, 7));
    });
    open();
    ASSERT_EQ(listRequests().size(), 1);
    EXPECT_EQ(server.lastRequest().body,
              R"({"filterQueries":[{"tabcol-lastModifyAt":"order_desc"}]})")
            << "the board's order goes first, with its direction";
    EXPECT_EQ(view->model().rowCount(), 50);
    EXPECT_EQ(view->shownPage(), 1) << "cards on a portrait window";
    EXPECT_EQ(view->model().index(0, 0).data().toString(), QStringLiteral("P-1"));

    // Reaching the bottom of the scroll range is what asks for more. The maximum has to be read
    // again for the second jump, since the new rows have made the range longer.
    QScrollBar *bar = view->cards()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    ASSERT_EQ(listRequests().size(), 2);
    EXPECT_EQ(server.lastRequest().queryValues("offset"), QStringList{"50"});
    EXPECT_EQ(view->model().rowCount(), 57);
    EXPECT_TRUE(view->pager().isLastPage());
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(listRequests().size(), 2) << "nothing after the last page";
}

// Guards the cost of long boards: adding a page must measure and create only that page's rows.
// With 207 processes in five pages, work that covered the rows already shown would grow with each
// scroll.
TEST_F(ProcessListViewTest, APageAtTheEndOfALongBoardMeasuresOnlyItsOwnRows)
{
    // Four full pages, then a short last one holding the widest number.
    server.route("POST", "/api/v3/process/get", [](const RecordedRequest &r) {
        // Offsets 0, 50, 100 and 150 give full pages, offset 200 gives 201 to 207. The widest
        // number, P-203, is thus in the last page.
        const int offset = r.queryValues("offset").value(0).toInt();
        return FakeAnswer::json(processPage(offset + 1, offset < 200 ? 50 : 7));
    });
    // Made without settling so that the counting measure is in place before the first rows arrive;
    // with open() they would already have been measured by the real one.
    make(12);
    QStringList measured;
    view->setTextMeasure([&measured](const QFontMetricsF &, const QString &text) {
        measured.append(text);
        return text == QStringLiteral("P-203") ? 80.0 : 30.0;
    });
    settle();
    ASSERT_EQ(view->model().rowCount(), 50);
    EXPECT_EQ(measured.size(), 50);
    // The measured text is 30 wide and the cell adds 12 around it. When P-203 arrives with 80, the
    // same cell of row 0 becomes 92, since the column width is shared by the rows.
    EXPECT_EQ(view->cardCell(0, 0).width(), 30 + 12);

    QScrollBar *bar = view->cards()->verticalScrollBar();
    // The address is compared, not the value: it stays the same only if the loaded rows are kept
    // where they are while pages are added behind them.
    const Process *first = &view->model().processAt(0);
    for (int shown = 100; shown <= 200; shown += 50) {
        measured.clear();
        bar->setValue(bar->maximum());
        settle();
        ASSERT_EQ(view->model().rowCount(), shown);
        EXPECT_EQ(measured.size(), 50) << "the " << shown - 50 << " rows shown are not measured";
        // The first text measured must be the first new row: with 100 rows shown it is P-51, from
        // 100 - 49.
        EXPECT_EQ(measured.value(0), QStringLiteral("P-%1").arg(shown - 49));
        EXPECT_EQ(&view->model().processAt(0), first) << "the rows shown are not copied";
    }
    measured.clear();
    view->resize(400, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(measured.isEmpty()) << "a resize measures nothing";

    bar->setValue(bar->maximum());
    settle();
    ASSERT_EQ(view->model().rowCount(), 207);
    EXPECT_EQ(measured.size(), 7);
    EXPECT_EQ(view->cardCell(0, 0).width(), 80 + 12) << "a wider new row widens the column";
}

// Two processes are put in the store first, then the address is made unreachable before the view
// opens, so both the board configuration and the list fail. The bloc ends in the error state and
// the stored rows still have to be shown as cards.
TEST_F(ProcessListViewTest, WithoutNetworkTheStoredCopyShowsEvenThoughTheBoardCannotBeFetched)
{
    runSync(ProcessBox().addAll(
            {Process::fromJson(jsonObject(
                     QJsonDocument(processJson(5)).toJson(QJsonDocument::Compact).constData())),
             Process::fromJson(jsonObject(
                     QJsonDocument(processJson(6)).toJson(QJsonDocument::Compact).constData()))}));
    client.setBaseUrl(unreachableBaseUrl());
    open();
    EXPECT_EQ(processes->state().status, StatusEnum::error);
    EXPECT_EQ(view->model().rowCount(), 2);
    EXPECT_EQ(view->shownPage(), 1);
}

// The board configuration supplies the sort entry and nothing the list cannot do without. When it
// fails, the list is still requested, with an empty filter list instead of the order_desc entry,
// and its three rows appear.
TEST_F(ProcessListViewTest, ABoardThatCannotBeFetchedLeavesOnlyItsSortEntryOut)
{
    server.route("GET", "/api/v2/tableau/get/12", FakeAnswer::json(QByteArray("{}"), 500));
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 3)));
    open();
    ASSERT_EQ(listRequests().size(), 1);
    EXPECT_EQ(server.lastRequest().body, R"({"filterQueries":[]})");
    EXPECT_EQ(view->model().rowCount(), 3);
}

TEST_F(ProcessListViewTest, ASearchAndAFilterChosenWithinThePauseAreBothApplied)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 3)));
    open();
    ValueMap saved;
    saved.insert("12", "ouvert");
    // Both changes are made one after the other without returning to the event loop, so the second
    // falls within the pause of the first.
    view->pager().setSearch(QStringLiteral("P-2"));
    view->pager().setFilterQueries({Value(saved)});
    // Three requests are expected in all: the board configuration, the first list, and a single
    // list request for the two changes. settle() afterwards gives a wrong extra request the chance
    // to show up before the count is checked.
    server.waitForRequests(3, 2000);
    settle();
    ASSERT_EQ(listRequests().size(), 2) << "one request for both changes";
    const RecordedRequest last = listRequests().last();
    EXPECT_EQ(last.queryValues("search"), QStringList{"P-2"});
    EXPECT_TRUE(last.body.contains(R"({"12":"ouvert"})")) << last.body.toStdString();
    // The search travels twice, as a query value and as a filter in the body. The filter's key 1
    // matches the id of the only column boardPage() gives the board.
    EXPECT_TRUE(last.body.contains(R"("filter":{"1":{"languageCode":"fr","value":"P-2"}})"))
            << last.body.toStdString();
}

// Both boards share one bloc, so an answer for board 12 can arrive while the screen of board 13 is
// waiting. The screen must go by the board its rows belong to and not by whichever load ended
// last.
TEST_F(ProcessListViewTest, ALoadOfTheBoardShownBeforeNeverShowsOnTheNextBoardsScreen)
{
    pages.emitState(PageState{{boardPage({7}), boardPage({8}, 13)}, StatusEnum::success});
    setRights({{"page-13", everything()}, {"page-13-8", everything()}});
    server.route("GET", "/api/v2/tableau/get/13",
                 FakeAnswer::json(QByteArray(R"({"id": 13, "nom": "Atelier"})")));
    // The two boards answer with different counts, ids and workflows: three rows from id 1 for
    // board 12, two rows from id 100 for board 13. A mix-up is then visible in both assertions on
    // the model.
    server.route("POST", "/api/v3/process/get", [](const RecordedRequest &r) {
        return FakeAnswer::json(r.queryValues("pageId") == QStringList{"12"}
                                        ? processPage(1, 3, 7)
                                        : processPage(100, 2, 8));
    });
    make(13);
    // Waits for the preparation alone and not for settle(), so that the event for board 12 is
    // added right after this screen's own request instead of long after its answer.
    ASSERT_TRUE(FakeServer::waitUntil([this] { return !view->pager().isPreparingPage(); }));
    // The screen of board 12, rebuilt a moment before, asks for its board after this one did.
    processes->add(ProcessGetEvent{.softwareId = 3,
                                   .pageId = 12,
                                   .workflowIds = QList<qint64>{7},
                                   .limit = 50,
                                   .reset = true});
    settle();
    ASSERT_EQ(view->model().rowCount(), 2);
    EXPECT_EQ(view->model().processAt(0).id, 100);
    // The foreign load must not leave the pager waiting either; a pager that still believed itself
    // loading would not ask for further pages.
    EXPECT_FALSE(view->pager().isLoadingPage());

    // Whichever board the holder loaded last, a process created here goes to this board.
    server.route("POST", "/api/process/create",
                 FakeAnswer::json(QJsonDocument(processJson(90, 8)).toJson()));
    // The bloc's last load was for board 12, so the board id has to come from the screen's own
    // arguments. The create request is checked for 13, and for the softwareId 3 that make() passes
    // in.
    view->pressCreate();
    settle();
    ASSERT_EQ(server.requestsTo("/api/process/create").size(), 1);
    const QByteArray body = server.requestsTo("/api/process/create").first().body;
    EXPECT_TRUE(body.contains("\"tableauId\":13")) << body.toStdString();
    EXPECT_TRUE(body.contains("\"softwareId\":3")) << body.toStdString();
}

// Rows are filtered by the page's workflows, which are unknown while the page list is loading. The
// screen therefore holds its request back, shows page 0 for loading, and sends exactly one request
// once the pages are set.
TEST_F(ProcessListViewTest, ABoardOpenedWhileThePagesLoadAgainAsksOnceTheyAreThere)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 3)));
    pages.emitState(PageState{{}, StatusEnum::loading});
    open();
    EXPECT_TRUE(listRequests().isEmpty()) << "without the page's workflows every row is dropped";
    EXPECT_EQ(view->shownPage(), 0) << "the list shows it is loading";
    setPages({7});
    settle();
    ASSERT_EQ(listRequests().size(), 1);
    EXPECT_EQ(view->model().rowCount(), 3);
}

TEST_F(ProcessListViewTest, ProcessesOfAWorkflowWithoutAnyRightOnThePageAreNotShown)
{
    setPages({7, 8});
    // Workflow 8 is on the page but has no entry in the map, so of the two processes sent only the
    // one of workflow 7 remains. Reading is enough to be shown; the other rights play no part.
    setRights({{"page-12", everything()}, {"page-12-7", readOnly()}});
    server.route("POST", "/api/v3/process/get", [](const RecordedRequest &) {
        return FakeAnswer::json(QByteArray("[") + QJsonDocument(processJson(1, 7)).toJson() + ","
                                + QJsonDocument(processJson(2, 8)).toJson() + "]");
    });
    open();
    ASSERT_EQ(view->model().rowCount(), 1);
    EXPECT_EQ(view->model().processAt(0).id, 1);
}

// The rows shown are fewer than the rows loaded, which must neither look like a changed list on a
// redraw nor confuse the paging.
TEST_F(ProcessListViewTest, ABoardPartlyHiddenByRightsKeepsItsRowsAcrossRedrawsAndAppendsPages)
{
    setPages({7, 8});
    setRights({{"page-12", everything()}, {"page-12-7", readOnly()}});
    // Every other process is of the workflow without rights: each page is cut down.
    server.route("POST", "/api/v3/process/get", [](const RecordedRequest &r) {
        const int offset = r.queryValues("offset").value(0).toInt();
        QJsonArray list;
        // Odd ids belong to workflow 7 and even ids to workflow 8, so the first page keeps 25 of
        // 50 and the second 5 of 10. The second offset must count loaded rows: asked with 25
        // instead of 50, this route would send another full page and the total would not be 30.
        for (int i = 0; i < (offset < 50 ? 50 : 10); ++i)
            list.append(processJson(offset + i + 1, i % 2 ? 8 : 7));
        return FakeAnswer::json(QJsonDocument(list).toJson(QJsonDocument::Compact));
    });
    make(12);
    QStringList measured;
    view->setTextMeasure([&measured](const QFontMetricsF &, const QString &text) {
        measured.append(text);
        return 30.0;
    });
    settle();
    ASSERT_EQ(view->model().rowCount(), 25);
    int resets = 0;
    // Connected after the first page is in, so that from here on a reset means existing rows were
    // thrown away, and with them the scroll position a view keeps over its rows.
    QObject::connect(&view->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    const Process *first = &view->model().processAt(0);
    measured.clear();

    view->resize(400, 800);
    QCoreApplication::processEvents();
    view->resize(390, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 0) << "a redraw keeps the rows";
    EXPECT_TRUE(measured.isEmpty());

    QScrollBar *bar = view->cards()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    ASSERT_EQ(view->model().rowCount(), 30);
    EXPECT_EQ(resets, 0) << "a further page is appended";
    EXPECT_EQ(measured.size(), 5) << "only the page's own rows are measured";
    EXPECT_EQ(&view->model().processAt(0), first);
    // The kept ids are 1, 3, 5 and so on, so row 29, the thirtieth, is 2 x 29 + 1 = 59.
    EXPECT_EQ(view->model().processAt(29).id, 59);

    // Other rights filter the rows again.
    setRights({{"page-12", everything()}, {"page-12-7", readOnly()}, {"page-12-8", readOnly()}});
    QCoreApplication::processEvents();
    // With workflow 8 readable, the 50 + 10 loaded processes all pass. The rows hidden before are
    // therefore still held behind the filter and need not be fetched again.
    EXPECT_EQ(view->model().rowCount(), 60);
}

// The button stays visible when the page allows creation but its only workflow does not; pressing
// it then gives a notice and sends nothing. After the rights are raised, the same open screen has
// to act on the new ones, since they are looked up at the press.
TEST_F(ProcessListViewTest, CreationRefusedIsAnErrorNoticeAndAllowedCreationOpensTheProcess)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 2)));
    server.route("POST", "/api/process/create",
                 FakeAnswer::json(QJsonDocument(processJson(90)).toJson()));
    setRights({{"page-12", everything()}, {"page-12-7", readOnly()}});
    open();
    ASSERT_TRUE(view->createButton()->isVisibleTo(view.get()));
    view->pressCreate();
    settle();
    ASSERT_EQ(notify.calls().size(), 1);
    EXPECT_EQ(notify.calls().first().text, QStringLiteral("Accès refusé."));
    EXPECT_EQ(notify.calls().first().kind, NoticeKind::Error);
    EXPECT_TRUE(server.requestsTo("/api/process/create").isEmpty());

    setRights({{"page-12", everything()}, {"page-12-7", everything()}});
    view->pressCreate();
    settle();
    ASSERT_EQ(server.requestsTo("/api/process/create").size(), 1);
    EXPECT_TRUE(server.lastRequest().body.contains("\"processModeleId\":7"));
    // The new process is placed in row 0 of the list on screen, ahead of the two loaded ones, and
    // its form is opened with the id the server returned, 90.
    EXPECT_EQ(view->model().processAt(0).id, 90) << "the new process comes first";
    ASSERT_FALSE(navigator.calls().isEmpty());
    EXPECT_EQ(navigator.calls().last().route, QStringLiteral("/processForm"));
    EXPECT_EQ(navigator.calls().last().value["processId"], Value(qint64(90)));
}

// What the process screen returns when it closes decides how the list catches up. A list holding
// an id that is in the store updates the row from there; no result leaves the list alone; results
// it cannot use make it reload and write a log line.
TEST_F(ProcessListViewTest, AClosedProcessScreenPutsTheStoredCopiesItNamesOrReloads)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 2)));
    open();
    ASSERT_EQ(view->model().rowCount(), 2);
    struct Case
    {
        const char *name;
        Value result;
        // Tells two expectations at once: one further list request, and a message in the UI log.
        // The log stays empty exactly when there is no reload.
        bool reloads;
        const char *secondName; // the second row's short name afterwards
    };
    // A partial process as the screen once handed back: without its workflow no read takes it.
    const ValueMap partial{{"id", 2}, {"nomProcess", "P-2"}, {"nomCourt", "Signé"}};
    // The second case shows that the store alone does not change the list: "Signé" has been stored
    // there as well, yet the row keeps its blank name because nothing named the id. In the three
    // reloading cases the blank name comes from the server's answer.
    const Case cases[] = {
            {"the id of a stored copy", Value(ValueList{Value(2)}), false, "Signé"},
            {"left without a result", Value(), false, ""},
            {"a partial process", Value(ValueList{Value(partial)}), true, ""},
            {"an id not on the device", Value(ValueList{Value(99)}), true, ""},
            {"no list", Value(2), true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list and the store as the server sent them, then the screen's own change stored.
        view->pager().refresh();
        settle();
        ASSERT_EQ(view->model().processAt(1).number, QStringLiteral("P-2"));
        ASSERT_EQ(view->model().processAt(1).name.value_or(QString()), QString());
        std::optional<Process> stored = ProcessBox::instance().get(MapKey(2));
        ASSERT_TRUE(stored);
        stored->name = QStringLiteral("Signé");
        ProcessBox::instance().put(MapKey(2), *stored);

        view->openRow(1);
        ASSERT_EQ(navigator.currentRoute(), QStringLiteral("/processForm"));
        // Counted after the form has opened and before it closes, so the difference afterwards
        // belongs to the returned result and not to the refresh above. The log capture starts here
        // for the same reason.
        const qsizetype loads = listRequests().size();
        LogCapture log;
        navigator.pop(c.result);
        settle();

        EXPECT_EQ(navigator.currentRoute(), QStringLiteral("process"));
        EXPECT_EQ(listRequests().size(), loads + (c.reloads ? 1 : 0));
        ASSERT_EQ(view->model().rowCount(), 2);
        EXPECT_EQ(view->model().processAt(1).name.value_or(QString()),
                  QString::fromUtf8(c.secondName));
        EXPECT_EQ(log.messages("tarvik.ui").isEmpty(), !c.reloads)
                << log.lines().join(u'\n').toStdString();
    }
}

// Goes through the four outcomes of creationChoice(): a choice when several workflows allow
// creation, direct creation when the list is bound to one that does, refusal when it is bound to
// one that does not, and hidden when the page itself grants nothing.
TEST_F(ProcessListViewTest, CreationChoosesTheWorkflowOnlyAmongTheAllowedOnes)
{
    setPages({7, 8, 9});
    setRights({{"page-12", everything()},
               {"page-12-7", everything()},
               {"page-12-9", everything()},
               {"page-12-8", readOnly()}});
    const CreationChoice choice = creationChoice(permissions, pages, 12, std::nullopt);
    ASSERT_EQ(choice.kind, CreationChoice::choose);
    // Workflow 8 is readable only and is left out of the three, while 7 and 9 keep the order they
    // have on the page.
    ASSERT_EQ(choice.workflows.size(), 2);
    EXPECT_EQ(choice.workflows[0].id, 7);
    EXPECT_EQ(choice.workflows[1].id, 9);
    EXPECT_EQ(creationChoice(permissions, pages, 12, 9).kind, CreationChoice::create)
            << "a list of one workflow creates without a sheet";
    EXPECT_EQ(creationChoice(permissions, pages, 12, 8).kind, CreationChoice::refused);
    // The new map has the workflow's right but no "page-12" entry. The page's right is needed
    // first, so full rights on workflow 7 do not bring the button back.
    setRights({{"page-12-7", everything()}});
    EXPECT_EQ(creationChoice(permissions, pages, 12, std::nullopt).kind, CreationChoice::hidden);
}

TEST_F(ProcessListViewTest, ALongPressDuplicatesWithTheBoardAndWorkflowNamesAndReloads)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 2)));
    server.route("POST", "/api/v3/process/duplicate",
                 FakeAnswer::json(QByteArray(R"({"content": [{"nomProcess": "P-9"}]})")));
    server.route("POST", "/api/logging/create", FakeAnswer::json(QByteArray("{}")));
    open();
    // Row 1 is the process with id 2, which the request body must name. Duplicating asks first:
    // nothing is sent until the notice's confirm callback is called, which the test does by hand.
    view->duplicateRow(1);
    ASSERT_EQ(notify.calls().size(), 1);
    EXPECT_EQ(notify.calls().first().title, QStringLiteral("Dupliquer"));
    // Cleared so that the requests counted and searched below are those that follow the
    // confirmation, not those of opening the board.
    server.clearRequests();
    notify.calls().first().onConfirm();
    server.waitForRequests(4, 3000);
    settle();
    const QList<RecordedRequest> sent = server.requestsTo("/api/v3/process/duplicate");
    ASSERT_EQ(sent.size(), 1);
    // "Chantier" is the page's name, and "Permis" is the label carried by the process itself; the
    // page labels the same workflow "Flux 7".
    EXPECT_EQ(sent.first().body,
              R"({"id":2,"tableauId":12,"name":"","boardName":"Chantier",)"
              R"("workflowName":"Permis","isRecursive":true,"package":null})");
    const QList<RecordedRequest> reloads = listRequests();
    ASSERT_FALSE(reloads.isEmpty());
    EXPECT_EQ(reloads.last().queryValues("offset"), QStringList{"0"});
    // The reload starts at offset 0 and takes the place of the loaded rows. Appended, the same two
    // processes would give four rows.
    EXPECT_EQ(view->model().rowCount(), 2) << "the reload replaces the pages";
}

// Covers the three meanings a press on a card can have: opening the PDF, opening the process, or
// starting a pull that reloads the list.
TEST_F(ProcessListViewTest, APdfCellOpensItsFileAndAPullFromTheTopReloads)
{
    // A board whose second column holds the processes' PDF files.
    QJsonObject number{{"id", 1},
                       {"nom", "Numéro"},
                       {"defaultColumn", "processNumber"},
                       {"mobile", true},
                       {"tablet", true},
                       {"taille", 20},
                       {"idx", 0},
                       {"workflow_7", QJsonObject{{"ext", "processNumber"}}}};
    // This column has no entry for workflow 7 and is recognised by its data type. Its index 1 puts
    // it after the number, hence column 1 in the checks below.
    QJsonObject files{{"id", 2},        {"nom", "PDF"}, {"dataType", "pdf"}, {"mobile", true},
                      {"tablet", true}, {"taille", 5},  {"idx", 1}};
    const QJsonObject board{{"id", 12},
                            {"nom", "Chantier"},
                            {"workflows", QJsonArray{QJsonObject{{"id", 7}, {"libelle", "Flux"}}}},
                            {"metriques", QJsonArray{number, files}}};
    pages.emitState(
            PageState{{Page::fromJson(jsonObject(
                              QJsonDocument(board).toJson(QJsonDocument::Compact).constData()))},
                      StatusEnum::success});
    QJsonObject withFile = processJson(1);
    // Only the first process gets a file, so the two rows differ in PdfRole and in what a click on
    // the same column does.
    withFile.insert("pdf", QJsonArray{QJsonObject{{"path", "https://files.example/d/bon.pdf"}}});
    server.route("POST", "/api/v3/process/get", [withFile](const RecordedRequest &) {
        return FakeAnswer::json(
                QJsonDocument(QJsonArray{withFile, processJson(2)}).toJson(QJsonDocument::Compact));
    });
    QStringList opened;
    // The services are built here instead of through make() because the callback for opening a PDF
    // has to be in them before the view is constructed.
    ProcessViewServices services{*processes, pages, permissions, navigator, notify, client};
    services.debounceMs = 20;
    services.openPdf = [&opened](const QString &path, const QString &name) {
        opened << path << name;
    };
    view = std::make_unique<ProcessView>(
            services, ProcessListArguments::from(Value(ValueMap{{"pageId", Value(12)}})));
    view->resize(390, 800);
    view->show();
    settle();
    ASSERT_EQ(view->model().rowCount(), 2);
    EXPECT_TRUE(view->model().index(0, 1).data(ProcessListModel::PdfRole).toBool());
    EXPECT_FALSE(view->model().index(1, 1).data(ProcessListModel::PdfRole).toBool());

    QWidget *cards = view->cards()->viewport();
    // The cell's rectangle is used as a position in the viewport of the cards, which is where the
    // clicks are sent. An empty one would put the click on a meaningless point, so it is ruled out
    // first.
    const QRect button = view->cardCell(0, 1);
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(cards, Qt::LeftButton, {}, button.center());
    // The callback gets the path and the display name, and the name is the last segment of the
    // path.
    EXPECT_EQ(opened, (QStringList{"https://files.example/d/bon.pdf", "bon.pdf"}));
    EXPECT_TRUE(navigator.calls().isEmpty()) << "the PDF button opens no process";
    QTest::mouseClick(cards, Qt::LeftButton, {}, view->cardCell(1, 1).center());
    QTest::mouseClick(cards, Qt::LeftButton, {}, view->cardCell(0, 0).center());
    ASSERT_EQ(navigator.calls().size(), 2)
            << "a PDF cell without files and the rest of the card open the process";

    // The pull begins at the top of the list and ends a sixth of the viewport's height plus 10
    // pixels further down. In a viewport of 600 that is 110 pixels, from y 20 to y 130. The move
    // on the way makes it a drag, and the release is at the point of the last move.
    const qsizetype before = listRequests().size();
    QTest::mousePress(cards, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(cards, QPoint(100, 80));
    QTest::mouseMove(cards, QPoint(100, 20 + cards->height() / 6 + 10));
    QTest::mouseRelease(cards, Qt::LeftButton, {}, QPoint(100, 20 + cards->height() / 6 + 10));
    settle();
    ASSERT_EQ(listRequests().size(), before + 1) << "an armed pull asks for the first page";
    EXPECT_EQ(listRequests().last().queryValues("offset"), QStringList{"0"});
    EXPECT_EQ(view->model().rowCount(), 2);
    // The two calls are those of the clicks before the pull. The release ends over the cards as a
    // tap would, so it must not open the process below it.
    EXPECT_EQ(navigator.calls().size(), 2) << "a pull is no tap";
}

// 1024 by 700 is wider than high, which selects page 2, the table. The row count is read from the
// table's own model to show that it is fed with the same four processes.
TEST_F(ProcessListViewTest, ALandscapeWindowShowsTheTable)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 4)));
    open(1024, 700);
    EXPECT_EQ(view->shownPage(), 2);
    EXPECT_EQ(view->table()->model()->rowCount(), 4);
}

TEST_F(ProcessListViewTest, ALanguageChosenWhileTheBoardIsShownReachesItsTexts)
{
    // The list fails on purpose: only then is there a retry button whose text and place can be
    // checked after the language has changed.
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(QByteArray("{}"), 500));
    TranslationService service{sourcePath(u"assets"), QStringLiteral("fr")};
    setCurrentTranslations(&service);
    // Used as a scope guard: the pointer's deleter puts the global translations back to null when
    // the test ends, also when an ASSERT returns early. It is declared after the service, so it
    // runs before the service is destroyed.
    const std::unique_ptr<void, void (*)(void *)> restore(
            &service, [](void *) { setCurrentTranslations(nullptr); });
    translations = &service;
    open();
    auto *field = view->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Rechercher"));
    // A window shown during the switch would take the focus from the screen on top.
    struct WindowsShown : QObject
    {
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *w = qobject_cast<QWidget *>(watched);
            if (event->type() == QEvent::Show && w && w->isWindow())
                ++count;
            // The filter counts and lets the event go on; returning true would swallow it and the
            // widgets would not be shown.
            return false;
        }
    } windows;
    // Installed on the application, the filter sees events for widgets that do not exist yet,
    // which is the point here: a widget rebuilt for the new language without a parent would appear
    // as a window of its own for a moment.
    qApp->installEventFilter(&windows);
    service.setLanguage(QStringLiteral("ar"));
    settle();
    qApp->removeEventFilter(&windows);
    EXPECT_EQ(windows.count, 0);
    EXPECT_EQ(field->placeholderText(), service.tr(QStringLiteral("Rechercher")));
    // The comparison with the service's translation would also hold if that returned the French
    // text unchanged, so a difference from it is required as well.
    EXPECT_NE(field->placeholderText(), QStringLiteral("Rechercher"));
    // The failed load's retry button speaks the new language, in its place on the screen.
    auto *retry = qobject_cast<QPushButton *>(view->retryButton());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->window(), view.get()) << "not a window of its own";
    EXPECT_TRUE(retry->isVisibleTo(view.get()));
    EXPECT_EQ(retry->text(), service.tr(QStringLiteral("Réessayer")));
}

// Page 3 serves both an empty answer and a failed one; the text and the retry button tell them
// apart. An empty list is a valid result and offers no retry.
TEST_F(ProcessListViewTest, AnEmptyBoardSaysSoAndAFailedLoadOffersToTryAgain)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(QByteArray("[]")));
    open();
    ASSERT_EQ(view->shownPage(), 3);
    EXPECT_EQ(view->emptyText()->text(), QStringLiteral("Aucun résultat"));
    EXPECT_FALSE(view->retryButton()->isVisibleTo(view.get()));

    // Setting the route again changes the answer for the requests that follow, so one open screen
    // goes from empty to failed to filled.
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(QByteArray("{}"), 500));
    view->pager().refresh();
    settle();
    ASSERT_EQ(view->shownPage(), 3);
    EXPECT_TRUE(view->emptyText()->text().contains(u"n'a pas pu être chargée"))
            << view->emptyText()->text().toStdString();
    ASSERT_TRUE(view->retryButton()->isVisibleTo(view.get()));

    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 2)));
    const qsizetype before = listRequests().size();
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    settle();
    // One click gives exactly one request, and its success has to lead from the message back to
    // the cards.
    EXPECT_EQ(listRequests().size(), before + 1);
    EXPECT_EQ(view->model().rowCount(), 2);
    EXPECT_EQ(view->shownPage(), 1);
}

// The board's columns know workflow 7 only. A child process of workflow 9 has no entry in them, so
// its number is followed by the name of its workflow, while the other column, which has nothing to
// say about it, stays blank.
TEST(ProcessListRows, AChildOfAWorkflowTheBoardDoesNotShowSaysWhatItIs)
{
    Metric number;
    number.defaultColumn = QStringLiteral("processNumber");
    number.workflowMetric
            = ValueMap{{"workflow_7", Value(ValueMap{{"ext", Value("processNumber")}})}};
    Metric objet;
    objet.workflowMetric = ValueMap{{"workflow_7", Value(ValueMap{{"id", Value(21)}})}};
    Process own;
    own.id = 1;
    own.workflow.id = 7;
    own.number = QStringLiteral("RS-1");
    Process child;
    child.id = 2;
    child.workflow.id = 9;
    child.workflow.libelle = QStringLiteral("Réparation");
    child.number = QStringLiteral("RP-4");
    child.level = 1;
    ProcessListModel model;
    model.setColumns({number, objet});
    model.setProcesses({own, child}, QStringLiteral("fr"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("RS-1"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("RP-4 · Réparation"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QString());
}

// The expected widths leave 15 per column unused: three columns take 1145 of 1190 here, and 955 of
// 1000 further down.
TEST(ProcessColumns, TableWidthsShareTheFreeWidthAndSurviveColumnsWithoutSize)
{
    auto column = [](std::optional<qint64> taille) {
        Metric m;
        m.taille = taille;
        return m;
    };
    // 1280 wide, 20 and 20 of margins: 1190 available.
    const QList<qreal> widths
            = tableColumnWidths({column(20), column(30), column(10)}, 1190, 100, 120);
    ASSERT_EQ(widths.size(), 3);
    // By size the first two columns get 20/60 and 30/60 of 1190, that is 396.67 and 595. The last
    // is held at 120, so 1145 - 120 = 1025 is left for the two; the 33.33 they do not fill is
    // split evenly, 16.67 each, giving 413.33 and 611.67.
    EXPECT_NEAR(widths[0], 413.33, 0.01);
    EXPECT_NEAR(widths[1], 611.67, 0.01);
    EXPECT_EQ(widths[2], 120);

    // The room of 30 is smaller than the 50 passed as last argument. The width stops at 0 and does
    // not turn negative; without columns the result is an empty list.
    EXPECT_EQ(tableColumnWidths({column(40)}, 30, 100, 50), QList<qreal>{0});
    EXPECT_TRUE(tableColumnWidths({}, 1000, 100, 50).isEmpty());

    // With no size at all the sum of sizes cannot serve as a divisor. The widths have to stay
    // finite, the first two equal, and the total at 1000 - 45 = 955.
    const QList<qreal> unsized
            = tableColumnWidths({column({}), column({}), column({})}, 1000, 100, 100);
    ASSERT_EQ(unsized.size(), 3);
    for (qreal w : unsized)
        EXPECT_TRUE(std::isfinite(w));
    EXPECT_NEAR(unsized[0], unsized[1], 0.01);
    EXPECT_NEAR(unsized[0] + unsized[1] + unsized[2], 1000 - 45, 0.01);

    // Grown by half, the shares pass the room: nothing grows and the table scrolls.
    const QList<qreal> wide
            = tableColumnWidths({column(50), column(50), column(10)}, 1000, 150, 60);
    // 50 of 110 shares of 1000, taken at 150 percent, is 681.82. Two such columns need 1363.64,
    // well over the 955 available, so the shares stand as computed and nothing is left to hand
    // out.
    EXPECT_NEAR(wide[0], 50 * 150 / 110.0 * 10, 0.01);
    EXPECT_GT(wide[0] + wide[1] + wide[2], 1000 - 45);
}

// Checks when an equipment value is shown with its path. The value is stored under the element's
// id, "31", and the path under "31-equipement"; the type in the column's workflow entry decides
// whether the path is used.
TEST(ProcessCells, EquipmentColumnsShowTheirPathCutAsTheUserChose)
{
    const auto column = [](const char *type) {
        Metric m;
        m.id = 5;
        m.dataType = QStringLiteral("short_text");
        // The type under test goes into the workflow's entry, while the column's own data type
        // stays short_text. The results differ from case to case, so it is the entry that counts.
        ValueMap entry{{"id", Value(qint64(31))}, {"data_type", Value(QString::fromLatin1(type))}};
        m.workflowMetric = ValueMap{{"workflow_7", Value(entry)}};
        return m;
    };
    const auto process = [](ValueList path) {
        Process p;
        p.workflow.id = 7;
        p.rawDataDetail.insert("31", "Pompe");
        p.rawDataDetail.insert("31-equipement", Value(std::move(path)));
        return p;
    };
    const ValueList path{Value("Site"), Value("Bâtiment"), Value("Pompe")};
    struct Case
    {
        const char *type;
        ValueList list;
        EquipmentPathCut cut;
        bool table;
        QString shown;
    };
    // An equipment_picker shows its path on a card and in the table, shortened by the cut; a
    // pointer_field does so in the table alone. An empty path falls back to the plain value
    // "Pompe" instead of an empty text, and a short_text ignores a path even when one is stored.
    const QList<Case> cases = {
            {"equipment_picker", path, {}, false, QStringLiteral("Site/Bâtiment/Pompe")},
            {"equipment_picker",
             path,
             {Value(qint64(1)), Value()},
             true,
             QStringLiteral("Bâtiment/Pompe")},
            {"equipment_picker", path, {Value(), Value(qint64(1))}, false, QStringLiteral("Pompe")},
            {"pointer_field", path, {}, false, QStringLiteral("Pompe")},
            {"pointer_field", path, {}, true, QStringLiteral("Site/Bâtiment/Pompe")},
            {"equipment_picker", {}, {}, false, QStringLiteral("Pompe")},
            {"equipment_picker", {}, {}, true, QStringLiteral("Pompe")},
            {"short_text", path, {}, true, QStringLiteral("Pompe")},
    };
    for (const Case &c : cases) {
        const Process p = process(c.list);
        const ValueMap display = processDisplayValues(p);
        const Metric m = column(c.type);
        // The plain cell text is worked out first and passed in, so types without a path, and
        // empty paths, can return it unchanged.
        EXPECT_EQ(withEquipmentPath(cellText(m, p, display, "fr"), m, p, display, c.cut, c.table),
                  c.shown)
                << c.type << (c.table ? " in the table" : " on a card");
    }
}

// The last status may bring a map of translations. The text for the language asked for is taken
// from it; when the language is not in the map, the map is empty, or there is no last status at
// all, the status text "En cours" remains.
TEST(ProcessCells, TheStatusIsTranslatedWithTheLanguagesOfTheServersStatusMap)
{
    Metric m;
    m.defaultColumn = QStringLiteral("etat");
    m.workflowMetric = ValueMap{{"workflow_7", Value(ValueMap{{"ext", Value("etat")}})}};
    const ValueMap languages{{"fr", Value("En cours")}, {"ar", Value("قيد التنفيذ")}};
    struct Case
    {
        std::optional<ValueMap> status;
        const char *language;
        QString shown;
    };
    const QList<Case> cases = {
            {ValueMap{{"desc", Value("En cours")}, {"language", Value(languages)}}, "ar",
             QStringLiteral("قيد التنفيذ")},
            {ValueMap{{"desc", Value("En cours")}, {"language", Value(languages)}}, "en",
             QStringLiteral("En cours")},
            {ValueMap{{"desc", Value("En cours")}, {"language", Value(ValueMap{})}}, "ar",
             QStringLiteral("En cours")},
            {std::nullopt, "ar", QStringLiteral("En cours")},
    };
    for (const Case &c : cases) {
        Process p;
        p.workflow.id = 7;
        p.status = QStringLiteral("En cours");
        p.lastStatus = c.status;
        EXPECT_EQ(cellText(m, p, processDisplayValues(p), QString::fromLatin1(c.language)), c.shown)
                << c.language;
    }
}

// Display values sent by the server take the place of the raw values as a whole, not one by one.
// With nothing sent, elements 21 and 22 are read from the raw data through the metrics of the
// process steps.
TEST(ProcessCells, EmptyDisplayValuesAreMappedFromTheValuesAndSentOnesAreShownAsSent)
{
    Metric text;
    text.id = 21;
    text.dataType = QStringLiteral("short_text");
    Metric date;
    date.id = 22;
    date.dataType = QStringLiteral("date_field");
    ProcessStep step;
    step.metrics = QList<Metric>{text, date};
    Process p;
    p.workflow.id = 7;
    p.processSteps = {step};
    p.rawData = ValueMap{{"21", Value("Atelier 3")}, {"22", Value("11/12/26")}};
    // Holds the process by reference, so the calls after rawDataDetail is filled see the new
    // content. Each call also compares two ways of reading, the full map and the single lookup,
    // which must agree.
    const auto shown = [&p](qint64 element) {
        Metric column;
        column.workflowMetric = ValueMap{{"workflow_7", Value(ValueMap{{"id", Value(element)}})}};
        const QString text = cellText(column, p, processDisplayValues(p), QStringLiteral("fr"));
        EXPECT_EQ(cellText(column, p, ProcessDisplay(p), QStringLiteral("fr")), text)
                << "the board reads the same value without the map";
        return text;
    };
    EXPECT_EQ(shown(21), QStringLiteral("Atelier 3"));
    EXPECT_EQ(shown(22), QStringLiteral("11/12/26"));
    // What the server sent is shown as it is, also where it leaves an element out.
    p.rawDataDetail = ValueMap{{"21", Value("Atelier C")}};
    EXPECT_EQ(shown(21), QStringLiteral("Atelier C"));
    // Element 22 still has a raw value, "11/12/26", but is missing from what was sent. Falling
    // back to the raw value would show something the server chose to leave out, so the text is
    // empty.
    EXPECT_EQ(shown(22), QString());
}

// The board reads single values without building the map, so both ways must give the same answer
// for each key. The check runs once with sent display values and once with them cleared, since
// these take different paths.
TEST(ProcessCells, TheDisplayValuesReadOneAtATimeAreThoseOfTheMap)
{
    Process sent;
    sent.number = QStringLiteral("P-1");
    sent.workflow.libelle = QStringLiteral("Permis");
    sent.status = QStringLiteral("Ouvert");
    sent.updatedAt = QStringLiteral("2026-03-14T09:26:00Z");
    sent.lastValidateAt = QStringLiteral("2026-03-15T10:00:00Z");
    sent.updatedBy = QStringLiteral("Marie");
    // The extra "processNumber" entry clashes with the value that the process's own number gives.
    // Whichever of the two the map holds, the single lookup has to hold as well.
    sent.rawDataDetail = ValueMap{{"21", Value("Atelier C")},
                                  {"21-language", Value(ValueMap{{"ar", Value("ورشة")}})},
                                  {"processNumber", Value("sent over a fixed entry")}};
    Process mapped = sent;
    mapped.rawDataDetail = ValueMap{};
    mapped.rawData = ValueMap{{"21", Value("Atelier 3")}};
    for (const Process &p : {sent, mapped}) {
        const ValueMap map = processDisplayValues(p);
        const ProcessDisplay display(p);
        for (const auto &[key, value] : map)
            EXPECT_EQ(display.value(key.toText()), value) << key.toText().toStdString();
        // Element 22 is in neither source; a missing key must read as null.
        EXPECT_TRUE(display.value(QStringLiteral("22")).isNull());
    }
}

// The expected texts come from QDateTime's own formatting of the local time, so the test holds in
// whatever time zone it runs. One hour ahead of UTC, 2026-03-14T09:26:00Z reads "10:26" and
// "14/03/26".
TEST(ProcessCells, TheDateColumnsReadAsTheirPatternsWrite)
{
    for (const char *iso : {"2026-03-14T09:26:00Z", "2005-01-02T00:00:00+02:00",
                            "1999-12-31T23:59:59Z", "2026-07-04T12:05:00.123Z"}) {
        Process p;
        p.updatedAt = QString::fromLatin1(iso);
        p.lastValidateAt = QString::fromLatin1(iso);
        const QDateTime local = parseDate(p.updatedAt)->toLocalTime();
        const ValueMap map = processDisplayValues(p);
        EXPECT_EQ(map.value("lastTimeModifyAt"), Value(local.toString(QStringLiteral("HH:mm"))))
                << iso;
        EXPECT_EQ(map.value("lastDateModifyAt"), Value(local.toString(QStringLiteral("dd/MM/yy"))))
                << iso;
        EXPECT_EQ(map.value("lastValidateAt"),
                  Value(local.toString(QStringLiteral("dd/MM/yy HH:mm"))))
                << iso;
    }
    // A text that cannot be read as a date gives an empty string and not the raw text, and the
    // entry is still there in the map.
    Process none;
    none.updatedAt = QStringLiteral("not a date");
    EXPECT_EQ(processDisplayValues(none).value("lastDateModifyAt"), Value(QString()));
}

// Compares the conversion used inside a batch with a fresh one for each date. In Paris 00:59 UTC
// on 29 March 2026 is 01:59 and a minute later it is 03:00; on Lord Howe Island 14:59 UTC on 4
// April is 01:59 and 15:00 is 01:30. An offset carried over from the row before would be wrong
// there.
TEST(ProcessCells, InALoopOverManyRowsTheDatesAreThoseOfEachOwnConversion)
{
    // Days of a change of the clock, half-hour zones and changes, a date before 1970.
    const char *const instants[]
            = {"2026-03-29T00:59:00Z",      "2026-03-29T01:00:00Z", "2026-03-28T23:30:00Z",
               "2026-10-25T00:59:59Z",      "2026-10-25T01:00:00Z", "2026-04-04T15:00:00Z",
               "2026-04-04T14:59:00Z",      "1969-12-31T23:30:00Z", "2026-07-04T12:05:00.123Z",
               "2005-01-02T00:00:00+02:00", "2026-03-14T09:26:00"};
    // The value alone does not tell an unset variable from an empty one, so that is remembered
    // apart and the end of the test either restores or removes it.
    const QByteArray before = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    for (const char *zone : {"Europe/Paris", "America/St_Johns", "Australia/Lord_Howe", "UTC"}) {
        qputenv("TZ", zone);
        // A changed TZ takes effect in the C library with this call. The batch is made after it
        // and ends with the round, so nothing it holds for one zone reaches the next.
        tzset();
        LocalTimeBatch batch;
        for (const char *iso : instants) {
            Process p;
            p.lastValidateAt = QString::fromLatin1(iso);
            const QDateTime local = parseDate(p.lastValidateAt)->toLocalTime();
            EXPECT_EQ(ProcessDisplay(p).value(QStringLiteral("lastValidateAt")),
                      Value(local.toString(QStringLiteral("dd/MM/yy HH:mm"))))
                    << zone << " " << iso;
        }
    }
    if (had)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    // Run once more after the variable is back, otherwise later tests would go on in the last zone
    // of the loop. The loop uses EXPECT and not ASSERT, so a failed comparison does not skip this.
    tzset();
}

// Three calls after the first one: the same list causes no reset, a changed number causes one, and
// the unchanged list in another language causes a second, since the cell texts depend on the
// language too.
TEST(ProcessListRows, TheSameListAgainKeepsTheRowsAndAnotherOneReplacesThem)
{
    Metric m;
    m.defaultColumn = QStringLiteral("processNumber");
    m.workflowMetric = ValueMap{{"workflow_7", Value(ValueMap{{"ext", Value("processNumber")}})}};
    QList<Process> list;
    for (int i = 0; i < 3; ++i) {
        Process p;
        p.id = i + 1;
        p.workflow.id = 7;
        p.number = QStringLiteral("N-%1").arg(i + 1);
        list.append(p);
    }
    ProcessListModel model;
    model.setColumns({m});
    model.setProcesses(list, QStringLiteral("fr"));
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    model.setProcesses(list, QStringLiteral("fr"));
    EXPECT_EQ(resets, 0) << "a resize hands the same list again";
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("N-3"));
    // The copy is changed, so the list already handed to the model keeps "N-3" and the model has
    // two different lists to compare.
    QList<Process> changed = list;
    changed[2].number = QStringLiteral("N-9");
    model.setProcesses(changed, QStringLiteral("fr"));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("N-9"));
    model.setProcesses(changed, QStringLiteral("ar"));
    EXPECT_EQ(resets, 2) << "the texts follow the language";
}

// A longer list is added to the rows shown when those are the same processes at the same version.
// Another id or version among them makes the model start over, with one reset and no inserted
// rows.
TEST(ProcessListRows, AFurtherPageIsAppendedOnlyWhenTheRowsShownAreTheSameProcesses)
{
    Metric m;
    m.defaultColumn = QStringLiteral("processNumber");
    m.workflowMetric = ValueMap{{"workflow_7", Value(ValueMap{{"ext", Value("processNumber")}})}};
    QList<Process> list;
    for (int i = 0; i < 4; ++i) {
        Process p;
        p.id = i + 1;
        p.version = 1;
        p.workflow.id = 7;
        p.number = QStringLiteral("N-%1").arg(i + 1);
        list.append(p);
    }
    // The model starts with two of the four rows, so an append inserts exactly two.
    const QList<Process> first = list.first(2);
    struct Case
    {
        const char *what;
        std::function<void(QList<Process> &)> change;
        bool appended;
    };
    const Case cases[] = {
            {"the same rows", [](QList<Process> &) {}, true},
            {"a field the list does not compare",
             [](QList<Process> &l) { l[1].updatedBy = QStringLiteral("x"); }, true},
            {"a shown row at a new version",
             [](QList<Process> &l) {
                 l[1].version = 2;
                 l[1].number = QStringLiteral("N-9");
             },
             false},
            {"another process in a shown row",
             [](QList<Process> &l) {
                 l[0].id = 9;
                 l[0].number = QStringLiteral("N-8");
             },
             false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProcessListModel model;
        model.setColumns({m});
        model.setProcesses(first, QStringLiteral("fr"));
        int resets = 0;
        int inserted = 0;
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        QObject::connect(
                &model, &QAbstractItemModel::rowsInserted,
                [&inserted](const QModelIndex &, int from, int to) { inserted += to - from + 1; });
        QList<Process> next = list;
        c.change(next);
        model.setProcesses(next, QStringLiteral("fr"));
        EXPECT_EQ(resets, c.appended ? 0 : 1);
        // Insertions are counted in rows and not in signals, so the check does not depend on how
        // many signals the model uses.
        EXPECT_EQ(inserted, c.appended ? 2 : 0);
        ASSERT_EQ(model.rowCount(), 4);
        // Checked for both outcomes: whichever way the model took, its texts must be those of the
        // new list, including the changed number of a row that was already shown.
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(model.index(row, 0).data().toString(), next[row].number);
    }
}

// The version stays at 1 while the number changes, so the row passes as the same process and the
// page is appended without a reset. The new text must still be noticed: row 1 alone is reported as
// changed, and the others are left as they are.
TEST(ProcessListRows, ARowChangedWithoutANewVersionInTheUpdateThatAddsAPageShowsItsNewText)
{
    Metric m;
    m.defaultColumn = QStringLiteral("processNumber");
    m.workflowMetric = ValueMap{{"workflow_7", Value(ValueMap{{"ext", Value("processNumber")}})}};
    QList<Process> list;
    for (int i = 0; i < 4; ++i) {
        Process p;
        p.id = i + 1;
        p.version = 1;
        p.workflow.id = 7;
        p.number = QStringLiteral("N-%1").arg(i + 1);
        list.append(p);
    }
    Process renamed = list[1];
    renamed.number = QStringLiteral("N-7");
    struct Case
    {
        const char *what;
        std::function<ProcessRows(const ProcessRows &shown)> next;
    };
    // The same final content is reached in two ways: once by editing a copy of the rows shown and
    // appending to it, once as an independent list that shares nothing with them. The model has to
    // find the changed row in both.
    const Case cases[] = {
            {"the shown rows' piece changed, a page appended after it",
             [&](const ProcessRows &shown) {
                 ProcessRows next = shown;
                 next.replace(renamed);
                 next.append(list.mid(2));
                 return next;
             }},
            {"a list of its own",
             [&](const ProcessRows &) {
                 QList<Process> next = list;
                 next[1] = renamed;
                 return ProcessRows(next);
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProcessListModel model;
        model.setColumns({m});
        const ProcessRows shown(list.first(2));
        model.setProcesses(shown, QStringLiteral("fr"));
        // The text is read once before the update, so a model that keeps texts it has already
        // worked out would give "N-2" again if it failed to drop that one.
        ASSERT_EQ(model.index(1, 0).data().toString(), QStringLiteral("N-2")) << "painted once";
        int resets = 0;
        QList<int> changed;
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [&changed](const QModelIndex &from, const QModelIndex &to) {
                             for (int row = from.row(); row <= to.row(); ++row)
                                 changed.append(row);
                         });
        model.setProcesses(c.next(shown), QStringLiteral("fr"));
        EXPECT_EQ(resets, 0) << "the page is appended";
        ASSERT_EQ(model.rowCount(), 4);
        EXPECT_EQ(changed, QList<int>{1});
        EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("N-7"));
        EXPECT_EQ(model.index(3, 0).data().toString(), QStringLiteral("N-4"));
    }
}

TEST(ProcessColumns, TheWidestTextIsMeasuredAgainOnlyInAnotherFontOrAfterTheRowsWereReplaced)
{
    const QStringList texts{"a", "bbbb", "cc", "dddddd"};
    int calls = 0;
    // The measure stands in for the font: the width is the number of characters, so the four texts
    // are 1, 4, 2 and 6 wide whatever font is installed, and the calls can be counted.
    const WidestText::Measure measure = [&calls](const QFontMetricsF &, const QString &text) {
        ++calls;
        return qreal(text.size());
    };
    const auto text = [&texts](int row) {
        return texts.at(row);
    };
    QFont font;
    font.setPixelSize(12);
    WidestText widest;
    // Rows are measured from where the last call stopped: two for the first call, "cc" alone for
    // the second, "dddddd" alone for the third, which raises the width from 4 to 6.
    EXPECT_EQ(widest.widest(font, 2, text, measure), 4);
    EXPECT_EQ(widest.widest(font, 3, text, measure), 4);
    EXPECT_EQ(calls, 3) << "the rows already measured are not measured again";
    EXPECT_EQ(widest.widest(font, 4, text, measure), 6);
    EXPECT_EQ(calls, 4);
    QFont bold = font;
    bold.setBold(true);
    calls = 0;
    EXPECT_EQ(widest.widest(bold, 4, text, measure), 6);
    EXPECT_EQ(calls, 4) << "another font";
    calls = 0;
    // When rows are replaced the count alone says nothing, and a remembered 6 would stay too wide.
    // After forget() the three rows are measured from the start and the width falls to 4.
    widest.forget();
    EXPECT_EQ(widest.widest(bold, 3, text, measure), 4) << "the narrower rows that replaced them";
    EXPECT_EQ(calls, 3);

    calls = 0;
    WidestText bounded;
    // With a bound of 4 the second text already reaches it, so two rows are enough and asking
    // again costs nothing. The rows skipped are not lost: with a bound of 10 the search goes on
    // and finds 6.
    EXPECT_EQ(bounded.widest(font, 4, text, measure, 4), 4);
    EXPECT_EQ(calls, 2) << "the rows past the width the caller stops at are not measured";
    EXPECT_EQ(bounded.widest(font, 4, text, measure, 4), 4);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bounded.widest(font, 4, text, measure, 10), 6) << "a higher bound measures them";
}

// Where the digits 0 to 9 are equally wide, texts that differ only in their digits have the same
// width and need one measurement. The five texts have two such forms, the date with time and "RS-"
// with five digits.
TEST(ProcessColumns, NumbersAndDatesOfOneFormAreMeasuredOnceInAFontOfTabularFigures)
{
    const QStringList texts{"12/03/26 08:15", "28/11/25 17:40", "01/01/27 00:00", "RS-00017",
                            "RS-10342"};
    int calls = 0;
    const WidestText::Measure measure
            = [&calls](const QFontMetricsF &metrics, const QString &text) {
                  ++calls;
                  return metrics.horizontalAdvance(text);
              };
    QFont font;
    font.setPixelSize(14);
    const QFontMetricsF metrics(font);
    // Whether the figures are equally wide depends on the font the machine provides, so it is
    // found out here and the expected count follows: 2 if they are, 5 if each text must be
    // measured.
    bool tabular = true;
    for (char d = '1'; d <= '9'; ++d)
        tabular = tabular
                && metrics.horizontalAdvance(QLatin1Char(d))
                        == metrics.horizontalAdvance(QLatin1Char('0'));
    WidestText widest;
    const qreal found = widest.widest(
            font, int(texts.size()), [&texts](int row) { return texts.at(row); }, measure);
    EXPECT_EQ(calls, tabular ? 2 : 5);
    qreal exact = 0;
    for (const QString &t : texts)
        exact = std::max(exact, metrics.horizontalAdvance(t));
    // The shortcut must not cost accuracy: the width has to equal the maximum over the five texts
    // measured one by one, in either kind of font.
    EXPECT_EQ(found, exact);
}

// A file entry without a path is kept, with the name "PDF" and an empty path, so the count of
// files still matches the count of entries.
TEST(ProcessCells, PdfFilesAreNamedByTheirPathsLastSegment)
{
    Process p;
    EXPECT_TRUE(processPdfs(p).isEmpty());
    p.pdf = ValueList{Value(ValueMap{{"path", Value("https://files.example/d/rapport.pdf")}}),
                      Value(ValueMap{})};
    const QList<ProcessPdf> files = processPdfs(p);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].name, QStringLiteral("rapport.pdf"));
    EXPECT_EQ(files[0].path, QStringLiteral("https://files.example/d/rapport.pdf"));
    EXPECT_EQ(files[1].name, QStringLiteral("PDF"));
    EXPECT_TRUE(files[1].path.isEmpty());
}

// Follows live updates through their whole life: the screen asks for the topics of its workflows,
// subscribes once they are granted, applies pushed changes, and ends the subscription when it is
// destroyed.
TEST_F(ProcessListViewTest, ABoardFollowsItsWorkflowsOnceGrantedUntilTheScreenCloses)
{
    const QString topicsPath = QStringLiteral("/api/auth/register_mercure_token");
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 3)));
    server.route("POST", topicsPath,
                 FakeAnswer::json(QByteArray(R"({"content": ["/workflow/7"]})")));
    // Set before open(), because make() passes the hub and the authentication on only when the
    // flag is already true.
    followsHub = true;
    open();
    ASSERT_TRUE(FakeServer::waitUntil([this] { return hub.openSubscriptions() == 1; }));
    const QList<RecordedRequest> asked = server.requestsTo(topicsPath);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().body, R"({"topics":[{"topic":"/workflow","workflowId":7}]})");
    ASSERT_EQ(view->model().rowCount(), 3);

    LogCapture log;
    // Broken data comes first on purpose: the deletion pushed after it must still arrive, which
    // shows that the subscription survives. Of the three processes, id 2 is removed without a list
    // request being needed.
    EXPECT_EQ(hub.push(QStringLiteral("/workflow/7"), "{not json"), 1);
    hub.push(QStringLiteral("/workflow/7"),
             R"({"type": "realtime_deleted", "payload": {"deletedIds": [2]}})");
    settle();
    EXPECT_EQ(view->model().rowCount(), 2) << "the pushed change reaches the list";
    EXPECT_EQ(log.messages("tarvik.hub").size(), 1) << "the bad data is dropped with a line";

    view.reset();
    EXPECT_EQ(hub.openSubscriptions(), 0);
}

// Live updates are an addition to the list. A 403 for the topics leaves one named line in the hub
// log and no subscription, while the three rows are loaded as usual.
TEST_F(ProcessListViewTest, ABoardWhoseTopicsAreRefusedStillListsItsProcesses)
{
    const QString topicsPath = QStringLiteral("/api/auth/register_mercure_token");
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(processPage(1, 3)));
    server.route("POST", topicsPath, FakeAnswer::json(QByteArray("{}"), 403));
    followsHub = true;
    LogCapture log;
    open();
    // The refusal is answered on a path of its own that settle() does not wait for by name, so the
    // log line is awaited before the subscription count is checked.
    ASSERT_TRUE(FakeServer::waitUntil([&log] { return !log.messages("tarvik.hub").isEmpty(); }));
    EXPECT_TRUE(log.messages("tarvik.hub").first().contains(u"Board topics not granted"))
            << log.messages("tarvik.hub").first().toStdString();
    EXPECT_EQ(hub.openSubscriptions(), 0);
    EXPECT_EQ(view->model().rowCount(), 3);
}

} // namespace tarvik::testing
