// The equipment screen of an activity over the real holders and the fake server: its list and
// search, the import told only once the server answered (success on `updated`, a failure on
// `error`), the new element made before the import, a screen gone before the answer, the add
// view as a page on a phone and as a side panel on a wide window, and its rotation.

#include "modules/activity/activity_equipment_view.h"

#include "blocs/activity/activity_equipment_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "components/layout/side_panel.h"
#include "components/tree/tree_building.h"
#include "components/tree/tree_picker.h"
#include "core/async.h"
#include "core/json.h"
#include "modules/activity/activity_equipment_add_view.h"
#include "modules/activity/activity_equipment_import.h"
#include "modules/activity/activity_header_view.h"
#include "modules/app/root_providers.h"
#include "support/api_test_helpers.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/shell_test_setup.h"
#include "theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;
using namespace tarvik::activity_setup;

namespace {

// Each path is both a route of the fake server and the text that requestsTo and lastBodyTo compare
// with a recorded request, so the two uses have to stay identical.
const QString kPlacedOf3 = QStringLiteral("/api/activite_equipement/get/3");
const QString kImport = QStringLiteral("/api/activite_equipement/import");
const QString kCreate = QStringLiteral("/api/activite_equipement/create");

// The placement ids (31, 32) differ from the equipment ids (5, 6) on purpose of the data: the
// imports below are checked against equipment ids, so a mix-up of the two shows.
const QByteArray kPlacedJson = R"({"activiteEquipements": [
    {"id": 31, "name": "Pompe P1", "activiteId": 3, "equipementId": 5, "objectActiviteId": 900},
    {"id": 32, "name": "Vanne V2", "activiteId": 3, "equipementId": 6, "objectActiviteId": 901}]})";

// Two roots, 1 and 7, with 5 and 6 under 1. Elements 5 and 6 are the ones already placed in
// activity 3.
const QByteArray kSiteJson = R"([
    {"id": 1, "nom": "Chaufferie", "idx": 1, "parentId": null},
    {"id": 5, "nom": "Pompe P1", "idx": 1, "parentId": 1},
    {"id": 6, "nom": "Vanne V2", "idx": 2, "parentId": 1},
    {"id": 7, "nom": "Brûleur", "idx": 2, "parentId": null}])";

// Each test calls open() to put the screen in a real window, then settle() to let the holders
// finish before it looks at rows, notices or recorded requests.
class ActivityEquipmentViewTest : public ShellTestSetup
{
protected:
    ActivityEquipmentViewTest() : ShellTestSetup(Unprovided::Refuse) { }

    void SetUp() override
    {
        ShellTestSetup::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it is checked
        // here before the registry, client and server are used.
        ASSERT_FALSE(HasFatalFailure());
        provideRootServices(registry, client);
        server.route("GET", kPlacedOf3, FakeAnswer::json(kPlacedJson));
        server.route("GET", "/api/v2/equipement/get", FakeAnswer::json(kSiteJson));
        server.route("PUT", kImport, FakeAnswer::json(QByteArray("{}")));
        server.route("POST", kCreate, FakeAnswer::json(QByteArray(R"({"equipementId": 77})")));
        // The window is the layout's parent and so installs and deletes it; open() adds the screen
        // to this layout, which makes the screen follow the window's size.
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        // The screen goes first, while the holders, the navigator and the server it uses still
        // exist. The events and the answers still under way are then worked off before the base
        // takes the services down.
        view.reset();
        QCoreApplication::processEvents();
        settle();
        ShellTestSetup::TearDown();
    }

    ActivityEquipmentBloc &placements() { return registry.get<ActivityEquipmentBloc>(); }

    // The window takes its size before the screen is built, as the width decides between page and
    // panel; the default is a phone. A second call builds the new screen before the assignment
    // destroys the old one, so both exist for a moment.
    ActivityEquipmentView &open(bool valid = false, QSize size = {390, 844})
    {
        window.resize(size);
        view = std::make_unique<ActivityEquipmentView>(
                ActivityEquipmentServices::from(registry, navigator, notify),
                ActivityEquipmentArguments{3, QStringLiteral("Ronde"), valid});
        window.layout()->addWidget(view.get());
        window.show();
        return *view;
    }
    // One pass is not enough when an answer starts the next request: a creation leads to an import
    // and the import to a reload. Each round waits for both holders and then runs the posted
    // events that may start more work.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            runSync(placements().idle());
            runSync(registry.get<EquipmentBloc>().idle());
            QCoreApplication::processEvents();
        }
    }
    // Counts by path whatever the method, over all requests recorded since the server's record
    // began; tests that need a difference take a count beforehand.
    int requestsTo(const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : server.requests())
            n += r.path == path;
        return n;
    }
    // Walks back from the newest request, so an earlier one to the same path is not read by
    // mistake. A path that was never asked gives an empty Value, whose fields then fail the
    // comparisons.
    Value lastBodyTo(const QString &path) const
    {
        for (qsizetype i = server.requests().size() - 1; i >= 0; --i) {
            if (server.requests().at(i).path == path)
                return parseJson(server.requests().at(i).body);
        }
        return {};
    }
    // An unbuilt list and a list without rows both give an empty result, so a test that cares
    // about the difference checks view->list() itself.
    QStringList shownNames() const
    {
        QStringList names;
        if (view->list()) {
            for (ActivityEquipmentListItemView *row : view->list()->rows())
                names << row->name()->text();
        }
        return names;
    }
    static QList<qint64> numbers(const Value &list)
    {
        QList<qint64> out;
        for (const Value &v : list.toList())
            out << v.toInt();
        return out;
    }
    // Searches the window's whole widget tree; null when no panel is open.
    SidePanel *panel() const { return window.findChild<SidePanel *>(); }

    RecordingNavigator navigator{QStringLiteral("activity_equipment")};
    RecordingNotify notify;
    QWidget window;
    // Declared last so that it is destroyed first: the screen uses the navigator and notify, and
    // it is also a child of the window, which would otherwise delete it a second time.
    std::unique_ptr<ActivityEquipmentView> view;
};

} // namespace

TEST_F(ActivityEquipmentViewTest, TheListShowsOnceLoadedAndFollowsTheSearch)
{
    open();
    // While loading, only the progress shows.
    EXPECT_TRUE(view->showsProgress());
    EXPECT_EQ(view->list(), nullptr);
    settle();
    EXPECT_FALSE(view->showsProgress());
    EXPECT_EQ(shownNames(), (QStringList{"Pompe P1", "Vanne V2"}));
    view->header()->field()->setFocus();
    // Typed in lower case and still found as "Vanne V2": the search ignores case.
    QTest::keyClicks(view->header()->field(), QStringLiteral("vanne"));
    EXPECT_EQ(shownNames(), (QStringList{"Vanne V2"}));
}

// Runs the same import three times against a server that accepts, refuses or cannot be reached,
// and compares the single notice and the number of list reloads.
TEST_F(ActivityEquipmentViewTest, TheImportIsToldOnlyOnceTheServerAnswered)
{
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> answer; // none: offline
        NoticeKind kind;
        const char *text;
        // How many more times the placed list is fetched after the import: once on success, not at
        // all on failure.
        int reloads;
    };
    const QList<Case> cases = {
            {"accepted", FakeAnswer::json(QByteArray("{}")), NoticeKind::Success,
             "Importation de l'équipement réussie", 1},
            {"refused", FakeAnswer::json(QByteArray("{}"), 500), NoticeKind::Error,
             "Importation de l'équipement échouée", 0},
            {"offline", std::nullopt, NoticeKind::Error, "Importation de l'équipement échouée", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The screen has to load from the fake server in each case, the offline one included, so
        // the client is pointed there first and moved away after the load.
        pointClientAt(client, server.baseUrl());
        open();
        settle();
        notify.clear();
        if (c.answer)
            server.route("PUT", kImport, *c.answer);
        else
            client.setBaseUrl(unreachableBaseUrl());
        // Taken after the screen's own load, so the difference below holds just the reloads that
        // the import caused.
        const int loads = requestsTo(kPlacedOf3);
        // Given as 6 then 5, out of numeric order, so the body check below also proves that the
        // order of choice is kept.
        view->importer().setSelection({QStringLiteral("6"), QStringLiteral("5")});
        view->importer().run();
        // Nothing is told before the answer.
        EXPECT_TRUE(notify.calls().isEmpty());
        // Without a new element to create, the choice is emptied as soon as the import starts,
        // before any answer.
        EXPECT_TRUE(view->importer().selection().isEmpty());
        settle();
        ASSERT_EQ(notify.calls().size(), 1);
        EXPECT_EQ(notify.calls().first().kind, c.kind);
        EXPECT_EQ(notify.calls().first().text, QString::fromUtf8(c.text));
        EXPECT_EQ(requestsTo(kPlacedOf3) - loads, c.reloads);
        // Offline, nothing reaches the server, and the last recorded body would belong to an
        // earlier case.
        if (c.answer) {
            const Value body = lastBodyTo(kImport);
            EXPECT_EQ(body["activiteId"].toInt(), 3);
            EXPECT_EQ(numbers(body["equipements"]), (QList<qint64>{6, 5}));
        }
    }
}

TEST_F(ActivityEquipmentViewTest, TheNewElementIsMadeFirstAndImportedInItsPlace)
{
    open();
    settle();
    int sent = 0;
    // The new element stands between two existing ones. The creation answers with id 77, which
    // takes the key's position: {6, new, 5} is sent as {6, 77, 5}.
    view->importer().setSelection(
            {QStringLiteral("6"), QString::fromLatin1(kNewElementKey), QStringLiteral("5")});
    // The callback counts the imports that were really sent: it reaches 1 here and must stay at 1
    // after the refused creation below.
    view->importer().run([&sent] { ++sent; });
    settle();
    EXPECT_EQ(lastBodyTo(kCreate)["nom"].toText(), QStringLiteral("Elément"));
    EXPECT_EQ(lastBodyTo(kCreate)["activiteId"].toInt(), 3);
    EXPECT_EQ(numbers(lastBodyTo(kImport)["equipements"]), (QList<qint64>{6, 77, 5}));
    EXPECT_EQ(sent, 1);

    // A refused creation says so, sends no import and keeps the choice (and the page) as it was.
    server.route("POST", kCreate, FakeAnswer::json(QByteArray("{}"), 422));
    notify.clear();
    // One import was already made above, so the refusal is checked against this count and not
    // against zero.
    const int imports = requestsTo(kImport);
    const QStringList chosen{QString::fromLatin1(kNewElementKey), QStringLiteral("5")};
    view->importer().setSelection(chosen);
    view->importer().run([&sent] { ++sent; });
    settle();
    EXPECT_EQ(requestsTo(kImport), imports);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(view->importer().selection(), chosen);
    EXPECT_EQ(notify.snackBarTexts(),
              QStringList{QStringLiteral("Importation de l'équipement échouée")});
    EXPECT_EQ(notify.calls().first().kind, NoticeKind::Error);
}

TEST_F(ActivityEquipmentViewTest, AScreenClosedBeforeTheAnswerIsNotCalledBack)
{
    open();
    settle();
    notify.clear();
    // With the new element in the choice, run() starts with the creation. Its import would come
    // afterwards, so a screen destroyed in between must leave the import count at zero.
    view->importer().setSelection({QString::fromLatin1(kNewElementKey)});
    view->importer().run();
    view.reset();
    // The holder outlives the screen; its callback finds the screen gone.
    settle();
    EXPECT_EQ(requestsTo(kImport), 0);
    EXPECT_TRUE(notify.calls().isEmpty());
    // The holder is shared beyond this screen, so it must not stay in the loading state because
    // the one who asked has gone.
    EXPECT_NE(placements().state().status, StatusEnum::loading);
}

TEST_F(ActivityEquipmentViewTest, OnAPhoneTheAddViewIsAPageWithItsOwnButton)
{
    open();
    settle();
    // Started without waiting for its end, because the test itself has to act on the add view that
    // the call opens.
    startDetached(view->openAddView(), "test add view");
    ASSERT_EQ(navigator.calls().size(), 1);
    EXPECT_EQ(navigator.calls().first().op, RecordingNavigator::Op::PushScreen);
    auto *add = qobject_cast<ActivityEquipmentAddView *>(navigator.topScreen());
    ASSERT_NE(add, nullptr);
    // The picker is read below, so the site's equipment has to arrive first.
    settle();
    EXPECT_TRUE(add->isPage());
    ASSERT_NE(add->backButton(), nullptr);
    ASSERT_NE(add->validateButton(), nullptr);
    EXPECT_FALSE(add->validateButton()->isEnabled());
    // The new element first among the roots.
    ASSERT_NE(add->picker(), nullptr);
    EXPECT_EQ(add->picker()->model().controller().children().first().key, QStringLiteral("0"));
    // The choice goes straight through to the importer of the screen below, as the selection check
    // shows; the add view and the importer work on the same choice.
    add->choose({QStringLiteral("7")});
    EXPECT_TRUE(add->validateButton()->isEnabled());
    EXPECT_EQ(view->importer().selection(), QStringList{QStringLiteral("7")});
    add->validateButton()->click();
    settle();
    EXPECT_EQ(numbers(lastBodyTo(kImport)["equipements"]), (QList<qint64>{7}));
    EXPECT_EQ(navigator.calls().last().op, RecordingNavigator::Op::Pop);
    // The page closes with kImported as its result, which tells the opener that the import has
    // been made.
    EXPECT_EQ(navigator.calls().last().value.toText(), QString::fromLatin1(kImported));
    // Exactly one: the page's closing must not send the choice again after the button has.
    EXPECT_EQ(requestsTo(kImport), 1);

    // The back arrow discards the choice: nothing is imported.
    startDetached(view->openAddView(), "test add view");
    add = qobject_cast<ActivityEquipmentAddView *>(navigator.topScreen());
    ASSERT_NE(add, nullptr);
    add->choose({QStringLiteral("5")});
    add->backButton()->click();
    settle();
    // Still the one import from the first half of the test.
    EXPECT_EQ(requestsTo(kImport), 1);
    EXPECT_TRUE(view->importer().selection().isEmpty());
}

TEST_F(ActivityEquipmentViewTest, OnAWideWindowTheAddViewIsAPanelWhoseDismissalImports)
{
    // Wide enough for the side panel, so the add view is looked up inside the window and not on
    // the navigator's stack.
    open(false, {1500, 900});
    settle();
    startDetached(view->openAddView(), "test add view");
    ASSERT_NE(panel(), nullptr);
    auto *add = qobject_cast<ActivityEquipmentAddView *>(panel()->content());
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isPage());
    // The panel has neither button: closing it is what confirms the choice.
    EXPECT_EQ(add->validateButton(), nullptr);
    EXPECT_EQ(add->backButton(), nullptr);
    // Dismissed with nothing chosen: nothing is sent.
    panel()->close();
    settle();
    // Leaves time after the close, so that an import sent late would be caught by the count.
    QTest::qWait(450);
    EXPECT_EQ(requestsTo(kImport), 0);

    startDetached(view->openAddView(), "test add view");
    ASSERT_NE(panel(), nullptr);
    add = qobject_cast<ActivityEquipmentAddView *>(panel()->content());
    ASSERT_NE(add, nullptr);
    add->choose({QStringLiteral("5"), QStringLiteral("7")});
    panel()->close();
    // The wait comes before settle() here, so that an import sent once the closing is over is also
    // answered before its body is read.
    QTest::qWait(450);
    settle();
    EXPECT_EQ(numbers(lastBodyTo(kImport)["equipements"]), (QList<qint64>{5, 7}));
}

TEST_F(ActivityEquipmentViewTest, ARotationReopensTheAddViewInTheNewFormWithTheSameChoice)
{
    // A tablet held sideways: the panel.
    open(false, {1200, 800});
    settle();
    startDetached(view->openAddView(), "test add view");
    ASSERT_NE(panel(), nullptr);
    auto *add = qobject_cast<ActivityEquipmentAddView *>(panel()->content());
    ASSERT_NE(add, nullptr);
    QTest::qWait(50);
    add->choose({QStringLiteral("6")});
    // Width and height change places, 1200 by 800 to 800 by 1200, which the screen sees as a
    // tablet being turned upright.
    window.resize(800, 1200);
    // Adds the screen's own reopening delay to the time the panel test gives a close; the page is
    // pushed after both.
    QTest::qWait(450 + ActivityEquipmentView::kReopenDelayMs);
    settle();
    // Upright: the page, with the choice kept and nothing imported meanwhile.
    ASSERT_FALSE(navigator.calls().isEmpty());
    // The rotation closes the panel, which elsewhere means an import. Here the close must keep the
    // choice and hand it to the page, hence also the zero count below.
    EXPECT_EQ(navigator.calls().last().op, RecordingNavigator::Op::PushScreen);
    add = qobject_cast<ActivityEquipmentAddView *>(navigator.topScreen());
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isPage());
    EXPECT_EQ(add->selection(), QStringList{QStringLiteral("6")});
    EXPECT_EQ(requestsTo(kImport), 0);
}

TEST_F(ActivityEquipmentViewTest, AValidActivityKeepsItsEquipment)
{
    // The flag marks the activity as valid, which closes its equipment to changes: a press on the
    // add button may open neither a page nor a panel.
    open(true);
    settle();
    view->addButton()->click();
    settle();
    EXPECT_TRUE(navigator.calls().isEmpty());
    EXPECT_EQ(panel(), nullptr);
}

TEST(ActivityAddViewEquipment, TheSearchFiltersBeforeTheTreeIsBuilt)
{
    QList<Equipment> site;
    // One root, "Chaufferie" (1), with "Vanne chaufferie" (5) and "Vanne" (6) under it. A missing
    // parent makes an element a root.
    for (const auto &[id, name, parent] :
         std::initializer_list<std::tuple<qint64, const char *, std::optional<qint64>>>{
                 {1, "Chaufferie", std::nullopt}, {5, "Vanne chaufferie", 1}, {6, "Vanne", 1}}) {
        Equipment e;
        e.id = id;
        e.name = QString::fromUtf8(name);
        e.parentId = parent;
        e.idx = id;
        site << e;
    }
    // Collects the top level alone, so an element kept under its parent does not appear in the
    // result.
    const auto rootKeys = [](const QList<Equipment> &list) {
        QStringList keys;
        for (const Node &n : equipment::buildTree(list, currentTheme()))
            keys << n.key;
        return keys;
    };
    // Without a search the new element, key "0", comes before the site's roots. The expected lists
    // below show that it goes as soon as a search is typed.
    EXPECT_EQ(rootKeys(addViewEquipment(site, {})), (QStringList{"0", "1"}));
    // "Vanne" sits under a parent that does not match: it is not shown.
    EXPECT_EQ(rootKeys(addViewEquipment(site, QStringLiteral("vanne"))), QStringList{});
    // "chauff" matches both 1 and 5. Their parent link survives the filter, so 5 sits under 1 and
    // the roots are just "1".
    EXPECT_EQ(rootKeys(addViewEquipment(site, QStringLiteral("chauff"))), QStringList{"1"});
}
