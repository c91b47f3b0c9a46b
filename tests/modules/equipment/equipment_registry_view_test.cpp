// The registry and the detail page over the real holders: the search, a badge read, the node
// that opens the detail with the registry's tabs, and the detail's tabs from the registry and
// from a process form.

#include "modules/equipment/equipment_view.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_fixture.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "components/shared/scan_qr_code/scan_qr_code.h"
#include "components/sheets/action_sheet.h"
#include "components/tree/tree_fields.h"
#include "core/async.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "modules/app/root_providers.h"
#include "modules/equipment/equipment_detail_view.h"
#include "modules/equipment/equipment_general_view.h"
#include "modules/equipment/equipment_incident.h"
#include "modules/equipment/equipment_map_views.h"
#include "modules/equipment/equipment_names.h"
#include "modules/equipment/equipment_survey_views.h"
#include "modules/equipment/equipment_tab_views.h"
#include "modules/equipment/equipment_tree_model.h"
#include "platform/fakes/fake_services.h"
#include "repositories/permission_repository.h"
#include "repositories/setting_repository.h"
#include "services/hub_subscriber.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/setting_box.h"
#include "support/fake_hub.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/settable.h"
#include "support/shell_test_setup.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

using SettableAuthentication = Settable<AuthenticationBloc>;
using SettableSetting = Settable<SettingBloc>;
using SettablePermission = Settable<PermissionBloc>;

// The text is read as UTF-8 because the names hold accents. An entry without a parent is at the
// root of the menu.
MenuItem item(qint64 id, const char *slug, std::optional<qint64> parent, const char *name)
{
    MenuItem m;
    m.id = id;
    m.slug = QString::fromUtf8(slug);
    m.parentId = parent;
    m.name = QString::fromUtf8(name);
    return m;
}

// Each test gets real holders over filled boxes and a fake server. Authentication, permissions and
// settings are Settable, so a test can put them in a given state with emitState instead of going
// through a request. The usual order is to emit the states, call open(), then act on the view.
class EquipmentRegistryTest : public ShellTestSetup
{
protected:
    EquipmentRegistryTest() : ShellTestSetup(Unprovided::Refuse) { }

    void SetUp() override
    {
        ShellTestSetup::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the registry is used.
        ASSERT_FALSE(HasFatalFailure());
        // The root services come first; the calls to set that follow put the test's own holders in
        // the registry under the same types.
        provideRootServices(registry, client);
        // The general tab follows the hub: no real hub client in the test.
        hub = &registry.set<HubSubscriber>(std::make_unique<FakeHub>());
        // The registry owns the holder and files it under its base type, but set hands back the
        // concrete one. That is what gives the test access to emitState.
        auth = &registry.set<AuthenticationBloc>(std::make_unique<SettableAuthentication>(
                repository, AuthenticationBox::instance(), clock, 3600 * 1000));
        permissions = &registry.set<PermissionBloc>(std::make_unique<SettablePermission>(
                registry.get<PermissionRepository>(), PermissionBox::instance()));
        settings = &registry.set<SettingBloc>(std::make_unique<SettableSetting>(
                registry.get<SettingRepository>(), SettingBox::instance()));
        // One root with two children, so the whole tree counts three nodes. Only the pump has an
        // RFID code.
        Equipment site = node(1, "Site");
        Equipment pump = node(2, "Pompe", 1);
        General g;
        g.id = 20;
        g.codeRfid = QStringLiteral("TAG-77");
        pump.general = g;
        // The registry's list is read from this box, so it is filled before open() builds the
        // view.
        registry.get<EquipmentBox>().put(MapKey(qint64(1)), site);
        registry.get<EquipmentBox>().put(MapKey(qint64(2)), pump);
        registry.get<EquipmentBox>().put(MapKey(qint64(3)), node(3, "Vanne", 1));
        Authentication a;
        a.idUser = 5;
        // Entry 10 is the registry itself, 11 to 13 are tabs of the detail and 14 to 17 are parts
        // of the general tab. The parent ids carry that nesting.
        a.menuItems = QList<MenuItem>{item(10, "/mm_equipement", std::nullopt, "Équipements"),
                                      item(11, "/mm_equipement/general", 10, "Général"),
                                      item(12, "/mm_equipement/journal", 10, "Journal"),
                                      item(13, "/mm_equipement/releves", 10, "Relevés"),
                                      item(14, "/mm_equipement/general/etat-current", 11, "c"),
                                      item(15, "/mm_equipement/general/etat-initial", 11, "i"),
                                      item(16, "/mm_equipement/general/image", 11, "p"),
                                      item(17, "/mm_equipement/general/code-article", 11, "a")};
        AuthenticationState s;
        s.authentication = a;
        auth->emitState(s);
        Rights read;
        read.canRead = true;
        // Copied from the read rights, so whoever can edit here can also read.
        Rights edit = read;
        edit.canEdit = true;
        // A right is filed under "menu-" and the entry's id. Entries 12 and 17 get none: the
        // journal is therefore missing from the detail's tabs, and the article code needs a right
        // added by its own test. 14 can only be read while 15 can be edited, which is the
        // difference the status test relies on.
        PermissionState p;
        p.permission.insert("menu-11", read);
        p.permission.insert("menu-13", edit);
        p.permission.insert("menu-14", read);
        p.permission.insert("menu-15", edit);
        p.permission.insert("menu-16", edit);
        permissions->emitState(p);
        // Every other request the tabs make is answered empty.
        for (const char *method : {"GET", "POST", "PUT"})
            server.routePrefix(method, "/", [](const RecordedRequest &) {
                return FakeAnswer::json(QByteArray("[]"));
            });
        // This answer feeds several tests: the image that can be deleted, the link to article 90,
        // the two statuses and the padlock count of 3. The general id 20 is the one in the box and
        // in the hub's message.
        server.route("GET", "/api/v2/equipement/get/2", FakeAnswer::json(QByteArray(R"({
            "id": 2, "nom": "Pompe", "parentId": 1,
            "general": {"id": 20, "imageContent": "public/pompe.png", "articleId": 90,
              "currentStatus": {"id": 4, "libelle": "En service", "color": "#1B5E20"},
              "initialStatus": {"id": 3, "libelle": "Neuf"},
              "currentStatusPadlock": {"count": 3}}})")));
    }
    void TearDown() override
    {
        // The widgets go first, while the holders they were built on still exist.
        detail.reset();
        view.reset();
        QCoreApplication::processEvents();
        // A load may still be running when a test ends. Each holder is waited for before the base
        // class takes the surroundings down, so that no task resumes on something already
        // destroyed.
        runSync(registry.get<EquipmentBloc>().idle());
        for (StateHolderBase *holder : std::initializer_list<StateHolderBase *>{
                     &registry.get<LocationBloc>(), &registry.get<EquipmentGeneralBloc>(),
                     &registry.get<EquipmentSurveyBloc>(), &registry.get<EquipmentLogBloc>(),
                     &registry.get<EquipmentDocumentBloc>(), &registry.get<EquipmentRiskBloc>()})
            runSync(holder->idle());
        ShellTestSetup::TearDown();
    }
    // Returned by value, so a test can exchange one service in its own copy without touching the
    // other screens. The navigator and the notices are the fixture's recorders.
    EquipmentScreenServices services()
    {
        return EquipmentScreenServices::from(registry, navigator, notify);
    }
    // Builds the view and waits for its first load, so the tree is filled on return. When called
    // again, the new view is made before the old one is destroyed, because the assignment comes
    // after the construction. References to the old view are then no longer valid.
    EquipmentView &open(std::optional<qint64> menuId = qint64(10))
    {
        view = std::make_unique<EquipmentView>(services(), menuId);
        runSync(registry.get<EquipmentBloc>().idle());
        QCoreApplication::processEvents();
        return *view;
    }

    // This pointer and the three below are not owners: the registry holds the objects.
    FakeHub *hub = nullptr;
    SettableAuthentication *auth = nullptr;
    SettablePermission *permissions = nullptr;
    SettableSetting *settings = nullptr;
    RecordingNavigator navigator;
    RecordingNotify notify;
    // Members are destroyed in reverse order, so the screens go before the navigator and the
    // notices that they use.
    std::unique_ptr<EquipmentView> view;
    // Held as a plain QWidget because fromArguments can return something other than an
    // EquipmentDetailView, as the test of an unknown equipment shows.
    std::unique_ptr<QWidget> detail;
};

TEST_F(EquipmentRegistryTest, TypingFiltersTheTreeAfterThePause)
{
    open();
    EXPECT_EQ(view->model().nodeCount(), 3);
    QTest::keyClicks(view->searchField(), "van");
    // Two nodes stay for one match: "Vanne", and its parent "Site", which is kept so that the
    // match has its place in the tree. The filter runs only after a pause in typing, hence the
    // wait; 5000 ms is the limit, not the usual duration.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->model().nodeCount() == 2; }, 5000));
    EXPECT_TRUE(view->model().indexOfId(3).isValid());
    EXPECT_FALSE(view->model().indexOfId(2).isValid());
    // The keys are added to what is there, so the field now holds "vanzzz". Nothing matches and
    // the view turns to page 1, its empty page.
    QTest::keyClicks(view->searchField(), "zzz");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->shownPage() == 1; }, 5000));
}

TEST_F(EquipmentRegistryTest, APullOnTheTreeLoadsTheListAgain)
{
    open();
    ASSERT_EQ(view->model().nodeCount(), 3);
    // Put in the box after the first load, so the node appears only if the list is read again.
    registry.get<EquipmentBox>().put(MapKey(qint64(4)), node(4, "Filtre", 1));
    QWidget *rows = view->tree()->viewport();
    // The pull starts at y = 20 and has to cover more than a sixth of the height; 10 pixels are
    // added as a margin. For rows 600 high that gives 20 + 100 + 10 = 130.
    const int armed = 20 + rows->height() / 6 + 10;
    QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(100, 20));
    // A move part of the way comes first, so the gesture arrives as a drag and not as one jump.
    QTest::mouseMove(rows, QPoint(100, 80));
    QTest::mouseMove(rows, QPoint(100, armed));
    QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(100, armed));
    runSync(registry.get<EquipmentBloc>().idle());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->model().nodeCount(), 4);
    EXPECT_TRUE(navigator.calls().isEmpty()) << "a pull opens no detail";
}

TEST_F(EquipmentRegistryTest, ABadgeFindsTheEquipmentOfItsRfidCode)
{
    SettingState settings;
    settings.setting.isShowCodeRfid = true;
    settings.setting.isHideAllScanOptions = false;
    // The local variable hides the fixture's member of the same name, hence "this->".
    this->settings->emitState(settings);
    open();
    ASSERT_TRUE(view->scanButton());
    // The code in the box is "TAG-77", so case does not count. Unlike typed text, a badge filters
    // at once and needs no wait.
    view->takeBadge(QStringLiteral("tag-77"));
    EXPECT_EQ(view->searchField()->text(), "tag-77");
    // Nothing in the name "Pompe" matches the badge, so the pump can only have been found by its
    // RFID code.
    EXPECT_TRUE(view->model().indexOfId(2).isValid());
    EXPECT_FALSE(view->model().indexOfId(3).isValid());
}

TEST_F(EquipmentRegistryTest, TheScanButtonFollowsTheSearchCodeSetting)
{
    struct Case
    {
        const char *name;
        bool hideAll, rfid, dataMatrix;
        EquipmentView::ScanKind kind;
    };
    // Hiding the scan options gives no button. With the options shown, the RFID or data matrix
    // flag chooses its own kind, and the QR code is what remains when neither is set.
    const Case cases[] = {
            {"aucun", true, false, false, EquipmentView::ScanKind::none},
            {"code_rfid", false, true, false, EquipmentView::ScanKind::rfid},
            {"data_matrix", false, false, true, EquipmentView::ScanKind::dataMatrix},
            {"qr_code", false, false, false, EquipmentView::ScanKind::qrCode},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettingState state;
        state.setting.isHideAllScanOptions = c.hideAll;
        state.setting.isShowCodeRfid = c.rfid;
        state.setting.isShowDataMatrix = c.dataMatrix;
        // The setting is emitted before the view is built, so each row checks what a newly opened
        // registry shows.
        settings->emitState(state);
        open();
        EXPECT_EQ(view->scanKind(), c.kind);
        EXPECT_EQ(view->scanButton() != nullptr, c.kind != EquipmentView::ScanKind::none);
        // The view is dropped here so that the next row's setting does not reach a view of the
        // previous row.
        view.reset();
    }
}

TEST_F(EquipmentRegistryTest, ACameraScanSearchesWhatItReadAndACancelledOneShowsAll)
{
    SettingState state;
    state.setting.isShowDataMatrix = true;
    settings->emitState(state);
    open();
    // The registry's own route lies under the scanner, so that the scanner can be left.
    navigator.push(QStringLiteral("/mm_equipement"), Value());
    // The scan ends only when the scanner is left, and it is the test that plays the scanner.
    // Waiting for the task here would therefore block; it is started and left to run.
    startDetached(view->scanBarCode(), "scan");
    ASSERT_EQ(navigator.routeNames().last(), "scan_qr_code");
    // The scanner types the code, then Enter.
    auto *scanner = qobject_cast<ScanQrCode *>(navigator.topScreen());
    ASSERT_TRUE(scanner);
    QTest::keyClicks(scanner->field(), QStringLiteral("TAG-77"));
    QTest::keyClick(scanner->field(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->searchField()->text() == u"TAG-77"; }, 5000));
    // The code is the searched text, not a badge: the RFID code does not count.
    EXPECT_EQ(view->shownPage(), 1);
    // Leaving the scanner without a code clears the field instead of keeping "TAG-77" from the
    // first scan, so the whole tree of three nodes returns.
    startDetached(view->scanBarCode(), "scan");
    navigator.pop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->searchField()->text().isEmpty(); }, 5000));
    EXPECT_EQ(view->model().nodeCount(), 3);
}

TEST_F(EquipmentRegistryTest, TheRegistryUnderTheDrawerFollowsALanguageChange)
{
    TranslationService translations(sourcePath(u"assets"), QStringLiteral("fr"));
    // The current translations are a global pointer to a local object. Restore sets it back to
    // null on the way out and, being declared later, is destroyed before the object itself.
    setCurrentTranslations(&translations);
    struct Restore
    {
        ~Restore() { setCurrentTranslations(nullptr); }
    } restore;
    open();
    // The French text is also the key under which a translation is looked up.
    EXPECT_EQ(view->tabs()->tabText(1), QStringLiteral("Carte"));
    translations.setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(view->tabs()->tabText(0), translations.tr(QStringLiteral("Équipements")));
    EXPECT_EQ(view->tabs()->tabText(1), translations.tr(QStringLiteral("Carte")));
    // The comparisons with tr() would also hold if the language had not changed at all. This line
    // makes sure that the text really is another one.
    EXPECT_NE(view->tabs()->tabText(1), QStringLiteral("Carte"));
    EXPECT_EQ(view->searchField()->placeholderText(),
              translations.tr(QStringLiteral("Rechercher équipement")));
}

TEST_F(EquipmentRegistryTest, SwitchingTabsEmptiesTheSearchAndMakesTheMapOnce)
{
    open();
    // A badge is used because it filters at once, so the empty page can be checked without
    // waiting.
    view->takeBadge(QStringLiteral("zzz"));
    EXPECT_EQ(view->shownPage(), 1);
    // The map is not built with the registry but when its tab is first shown.
    EXPECT_FALSE(view->mapView());
    view->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(view->mapView());
    EXPECT_EQ(view->searchField()->text(), "");
    EquipmentMapView *map = view->mapView();
    view->tabs()->setCurrentIndex(0);
    view->tabs()->setCurrentIndex(1);
    // The same pointer means the map page was kept and not built a second time.
    EXPECT_EQ(view->mapView(), map);
    view->tabs()->setCurrentIndex(0);
    // Three nodes again: leaving the list removed the filter together with the text.
    EXPECT_EQ(view->model().nodeCount(), 3);
}

TEST_F(EquipmentRegistryTest, TheMapTabEndsItsSpinnerInAFailureOrInNoLocation)
{
    // Set before open(), because the locations are already being loaded when the registry opens.
    server.route("GET", "/api/v3/location/get", FakeAnswer::empty(500));
    open();
    LocationBloc &locations = registry.get<LocationBloc>();
    // The load has failed before the map tab is first shown. The map must therefore take the
    // failure from the holder's present state, since no further change would announce it.
    runSync(locations.idle());
    view->tabs()->setCurrentIndex(1);
    EquipmentMapView *map = view->mapView();
    ASSERT_TRUE(map);
    // On the map, page 2 is the failure and page 3 the lack of locations. The list tabs further
    // down number these differently.
    EXPECT_EQ(map->shownPage(), 2);

    // The answer is replaced before the button is pressed, so the new attempt meets a server that
    // works.
    server.route("GET", "/api/v3/location/get", FakeAnswer::json(QByteArray("[]")));
    auto *again = map->findChild<QAbstractButton *>(QString::fromLatin1(kEquipmentRetryName));
    ASSERT_NE(again, nullptr);
    again->click();
    runSync(locations.idle());
    EXPECT_EQ(map->shownPage(), 3) << "a company without locations says so";
}

TEST_F(EquipmentRegistryTest, ANodeOpensTheDetailWithTheRegistrysEntry)
{
    open();
    // The tree's signal is emitted directly, so the row needs neither to be visible nor to be hit
    // by a mouse event.
    view->tree()->clicked(view->model().indexOfId(2));
    ASSERT_EQ(navigator.calls().size(), 1);
    EXPECT_EQ(navigator.calls().first().route, QString::fromLatin1(kEquipmentDetailRoute));
    // The menu id is the one open() gave to the registry; the detail needs it to find the tabs
    // under that entry.
    EXPECT_EQ(navigator.calls().first().value["menuId"].toInt(), 10);
    EXPECT_EQ(navigator.calls().first().value["equipmentId"].toInt(), 2);
    // An equipment gone from the list opens nothing.
    view->openNode(99);
    EXPECT_EQ(navigator.calls().size(), 1);
}

TEST_F(EquipmentRegistryTest, TheDetailShowsTheTabsTheRightsAllowFromEitherOpener)
{
    open();
    struct Case
    {
        const char *name;
        Value arguments;
        QStringList tabs;
        bool readOnly;
    };
    // Both openers lead to the same tabs, without the journal, for which no right was given. What
    // differs is the readings: entry 13 can be edited, yet a detail opened from a process form
    // keeps them read-only.
    const Case cases[] = {
            {"registry",
             Value(ValueMap{
                     {"equipmentId", qint64(2)}, {"tabs", "registry"}, {"menuId", qint64(10)}}),
             {"/mm_equipement/general", "/mm_equipement/releves"},
             false},
            {"process form",
             Value(ValueMap{{"equipmentId", qint64(2)}, {"tabs", "builtIn"}}),
             {"/mm_equipement/general", "/mm_equipement/releves"},
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        detail.reset(EquipmentDetailView::fromArguments(services(), c.arguments));
        auto *page = qobject_cast<EquipmentDetailView *>(detail.get());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->tabSlugs(), c.tabs);
        // Index 1 is the readings tab in both rows, as the list of slugs just checked shows.
        page->showTab(1);
        auto *readings
                = qobject_cast<EquipmentSurveyView *>(page->tabView("/mm_equipement/releves"));
        ASSERT_TRUE(readings);
        EXPECT_EQ(page->gate().surveyReadOnly, c.readOnly);
        QCoreApplication::processEvents();
        detail.reset();
    }
}

TEST_F(EquipmentRegistryTest, TheGeneralTabsStatusesFollowTheirRights)
{
    open();
    // The equipment from the box carries no status. Both statuses come with the server's answer,
    // so the fields are there only after the wait below.
    EquipmentGeneralView general(services(),
                                 registry.get<EquipmentBox>().get(MapKey(qint64(2))).value());
    general.resize(390, 800);
    general.show();
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return !general.isLoading() && general.statusOf(false); }, 5000));
    // Read but not edit: the current status shows its padlocks and opens nothing.
    EquipmentStatusField *current = general.statusOf(false);
    // The 3 is the padlock count of the server's answer, shown right after the label without a
    // space.
    EXPECT_EQ(current->text(), "En service3");
    current->sheet()->open();
    EXPECT_FALSE(current->openList());
    // With edit, a status picked goes out when the sheet closes, and again at the next close.
    EquipmentStatusField *initial = general.statusOf(true);
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial->text(), "Neuf");
    // Counts the status updates recorded so far by the end of their path, so other requests do not
    // disturb the result.
    const auto statusCalls = [&] {
        int n = 0;
        for (const RecordedRequest &r : server.requests())
            n += r.path.endsWith(u"update_general_status") ? 1 : 0;
        return n;
    };
    initial->sheet()->open();
    ASSERT_TRUE(initial->openList());
    initial->pick(4);
    ASSERT_TRUE(server.waitUntil([&] { return statusCalls() == 1; }));
    const Value body = parseJson(server.requests().last().body);
    EXPECT_EQ(body["statusId"].toInt(), 4);
    // The same request serves both statuses, and this flag tells which of them is changed.
    EXPECT_TRUE(body["isUpdateInitialStatus"].toBool());
    // The field is asked for anew, not through the earlier pointer, since saving may have replaced
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return general.statusOf(true); }, 5000));
}

TEST_F(EquipmentRegistryTest, TheGeneralTabShowsWhatTheHubPushesWhileItLives)
{
    // The company's secret code is part of the hub topic, so it has to be in the state before the
    // view subscribes.
    AuthenticationState signedIn = auth->state();
    signedIn.authentication->companySecretCode = QStringLiteral("S3CRET");
    auth->emitState(signedIn);
    open();
    // Held by a pointer so that the test can end the view's life before it ends itself.
    auto general = std::make_unique<EquipmentGeneralView>(
            services(), registry.get<EquipmentBox>().get(MapKey(qint64(2))).value());
    // Loaded is not enough: a message pushed before the view follows the hub would reach no one.
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return !general->isLoading() && general->followsHub(); }, 5000));
    const QString topic = equipmentTopic(QString(), QStringLiteral("S3CRET"), 2);
    // The message carries general id 20 and equipment 2, the pump's own, and its new status has to
    // replace "En service" on screen without another request by the test.
    EXPECT_EQ(hub->push(topic, R"({"id": 20, "equipementId": 2,
                                   "currentStatus": {"id": 5, "libelle": "Arrêt"}})"),
              1);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return general->statusOf(false) && general->statusOf(false)->text() == u"Arrêt";
            },
            5000));
    general.reset();
    // Destroying the view has to give up its subscription; a later push would otherwise call into
    // a view that is gone.
    EXPECT_EQ(hub->openSubscriptions(), 0);
}

TEST_F(EquipmentRegistryTest, APictureThatCannotBePickedIsSaidInRed)
{
    fakes::FakeFileDialogs files;
    files.fails = true;
    EquipmentScreenServices s = services();
    // Only this copy of the services gets the failing dialogs.
    s.media.files = &files;
    EquipmentImageField field(s, 2, std::nullopt, true);
    // Waiting for the task to end also shows that the failure is handled inside it, since an
    // exception left in the task would come out here.
    runSync(field.pickFromGallery());
    ASSERT_EQ(notify.callsOf(RecordingNotify::Op::SnackBar).size(), 1);
    EXPECT_EQ(notify.last()->text, QStringLiteral("L'image n'a pas pu être choisie."));
    EXPECT_EQ(notify.last()->kind, NoticeKind::Error);
}

TEST_F(EquipmentRegistryTest, TheImageIsRemovedOnlyOnceConfirmed)
{
    open();
    EquipmentGeneralView general(services(),
                                 registry.get<EquipmentBox>().get(MapKey(qint64(2))).value());
    general.resize(390, 800);
    general.show();
    // The button depends on the edit right of entry 16 and on the image named in the server's
    // answer, so it appears only once that answer is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return general.image() && general.image()->deleteButton(); },
                                5000));
    const auto imageCalls = [&] {
        int n = 0;
        for (const RecordedRequest &r : server.requests())
            n += r.path.contains(u"image") ? 1 : 0;
        return n;
    };
    // The click only asks the question; the request may leave only after the answer.
    general.image()->deleteButton()->click();
    EXPECT_EQ(imageCalls(), 0);
    ASSERT_TRUE(notify.cancel());
    // Pending events are run so that a request wrongly sent after the refusal would be recorded
    // before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(imageCalls(), 0);
    general.image()->deleteButton()->click();
    ASSERT_TRUE(notify.confirm());
    EXPECT_TRUE(server.waitUntil([&] { return imageCalls() == 1; }));
}

TEST_F(EquipmentRegistryTest, TheArticleCodeNamesTheLinkedArticleAndSavesNothingChosen)
{
    // 90 is the articleId that the server gives for the pump, so this is the article the field has
    // to name.
    Equipment article = node(90, "Joint torique");
    article.type = QStringLiteral("Article");
    General code;
    code.id = 91;
    code.serial = QStringLiteral("JT-20");
    article.general = code;
    registry.get<EquipmentBox>().put(MapKey(qint64(90)), article);
    // A second article, which the test clicks later. It is present in the list without being
    // linked to the pump.
    Equipment other = node(92, "Bride");
    other.type = QStringLiteral("Article");
    other.general = code;
    registry.get<EquipmentBox>().put(MapKey(qint64(92)), other);
    for (const bool canEdit : {false, true}) {
        SCOPED_TRACE(canEdit);
        // The present rights are copied and only entry 17 is added, so the other parts of the tab
        // keep theirs. The first round can read the code, the second can also edit it.
        PermissionState p = permissions->state();
        Rights rights;
        rights.canRead = true;
        rights.canEdit = canEdit;
        p.permission.insert("menu-17", rights);
        permissions->emitState(p);
        open();
        EquipmentGeneralView general(services(),
                                     registry.get<EquipmentBox>().get(MapKey(qint64(2))).value());
        general.resize(390, 800);
        general.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !general.isLoading() && general.articleTree(); },
                                    5000));
        EXPECT_EQ(general.articleTree()->fieldText(), "Joint torique");
        // The call is made in both rounds, but without the edit right no sheet comes into being.
        general.articleTree()->field()->openSheet();
        if (!canEdit) {
            EXPECT_EQ(general.articleTree()->field()->sheet(), nullptr);
            continue;
        }
        ASSERT_NE(general.articleTree()->field()->sheet(), nullptr);
        ASSERT_TRUE(general.articleTree()->picker());
        // Forgets the requests made while loading, so that the loop at the end sees only what the
        // choice brought about.
        server.clearRequests();
        QWidget *label = nullptr;
        // The rows are looked for among the widgets of the whole application, not under the view.
        // The check for visibility passes over rows that are not on screen, and nodeKey picks
        // article 92.
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->isVisible() && w->objectName() == u"treeRow"
                && w->property("nodeKey").toString() == u"92")
                label = w->findChild<QWidget *>(QStringLiteral("treeLabel"));
        }
        ASSERT_TRUE(label);
        // The click goes to the label, 5 pixels from its left edge and at half its height, so that
        // it falls on the row's text.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, label->height() / 2));
        // The field names the linked article again, and nothing went to the server.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return general.articleTree()
                            && general.articleTree()->fieldText() == u"Joint torique";
                },
                5000));
        QCoreApplication::processEvents();
        // Reading is allowed: only a request other than GET on an equipment path would mean that
        // the choice was saved.
        for (const RecordedRequest &r : server.requests())
            EXPECT_FALSE(r.method != "GET" && r.path.contains(u"equipement"))
                    << r.path.toStdString();
    }
}

TEST_F(EquipmentRegistryTest, AnIncidentWithoutWorkflowOrRefusedIsSaidInRed)
{
    AddEquipmentLog incident(services(), node(2, "Pompe", 1));
    incident.press();
    ASSERT_EQ(notify.callsOf(RecordingNotify::Op::SnackBar).size(), 1)
            << "a press with no incident workflow does something visible";
    EXPECT_EQ(notify.last()->kind, NoticeKind::Error);

    // The creation of the process is refused, which is the second way an incident can fail.
    server.route("POST", "/api/process/create", FakeAnswer::empty(500));
    Workflow tour;
    tour.id = 7;
    // The workflow is handed over directly, because without one in the settings press() ends at
    // the first notice.
    incident.create(tour);
    runSync(registry.get<EquipmentLogBloc>().idle());
    // Two notices in total: the one of the press and the one of the refused creation.
    ASSERT_EQ(notify.callsOf(RecordingNotify::Op::SnackBar).size(), 2);
    EXPECT_EQ(notify.last()->text, QStringLiteral("L'incident n'a pas pu être enregistré."));
    EXPECT_EQ(notify.last()->kind, NoticeKind::Error);
}

TEST(EquipmentIncident, TheSettingsWorkflowsAreOffered)
{
    const QList<Workflow> known = [] {
        QList<Workflow> list;
        for (qint64 id : {1, 2, 3}) {
            Workflow w;
            w.id = id;
            w.libelle = QStringLiteral("W%1").arg(id);
            list.append(w);
        }
        return list;
    }();
    QList<qint64> ids;
    // The settings may hold an id as a number or as text, here 3 and "1". The result follows the
    // order of the known workflows, so it is 1, 3 and not 3, 1.
    for (const Workflow &w : incidentWorkflows(known, ValueList{Value(qint64(3)), Value("1")}))
        ids.append(w.id);
    EXPECT_EQ(ids, (QList<qint64>{1, 3}));
    EXPECT_TRUE(incidentWorkflows(known, ValueList{}).isEmpty());
}

TEST(EquipmentDocuments, OnlyAPdfTypeWithAFilePathOpensAndAtTheServersAddress)
{
    const QString host = QStringLiteral("https://site.example");
    struct Case
    {
        const char *type;
        std::optional<QString> path;
        std::optional<QString> address;
    };
    // A path without a leading slash gets one after the host, and a full address on another host
    // stays as it is. The type has to be exactly "pdf": "application/pdf" gives no address, nor
    // does a missing path.
    const Case cases[] = {{"pdf", QStringLiteral("uploads/documents/a.pdf"),
                           QStringLiteral("https://site.example/uploads/documents/a.pdf")},
                          {"pdf", QStringLiteral("/files/a.pdf"),
                           QStringLiteral("https://site.example/files/a.pdf")},
                          {"pdf", QStringLiteral("https://files.example/a.pdf"),
                           QStringLiteral("https://files.example/a.pdf")},
                          {"application/pdf", QStringLiteral("/files/a.pdf"), std::nullopt},
                          {"pdf", std::nullopt, std::nullopt},
                          {"png", QStringLiteral("/files/a.png"), std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.value_or(QString::fromLatin1(c.type)).toStdString());
        Document d;
        d.type = QString::fromLatin1(c.type);
        Asset file;
        file.path = c.path;
        d.file = file;
        EXPECT_EQ(documentPdfAddress(d, host), c.address);
    }
    // The glyph is less strict than the address: "application/pdf" gets the PDF icon although such
    // a document does not open.
    EXPECT_EQ(documentGlyphName(QStringLiteral("application/pdf")), "icon-pdf");
    EXPECT_EQ(documentGlyphName(QStringLiteral("xls")), "icon-excel");
    // A type without a glyph of its own gives an empty name.
    EXPECT_EQ(documentGlyphName(QStringLiteral("doc")), "");
}

QCoro::Task<QByteArray> noticeBytes(QString)
{
    co_return QByteArray("%PDF-1.4\n%%EOF\n");
}

// The co_return after the throw is not reached, but it makes the function a coroutine. Without it
// the exception would leave at the call itself; as it stands, it is kept in the task and comes out
// where the task is awaited.
QCoro::Task<QByteArray> noticeRefused(QString)
{
    throw std::runtime_error("404");
    co_return QByteArray();
}

TEST_F(EquipmentRegistryTest, ANoticeOpensInTheViewerAndOneThatCannotBeHadIsSaidInRed)
{
    // The notice is written to a directory of the test's own, removed with this object.
    QTemporaryDir dir;
    QWidget context;
    // The opener is built and called in one expression. The call returns before the notice is
    // there, hence the wait for the navigator.
    equipmentPdfOpener(navigator, notify, nullptr, noticeBytes,
                       dir.path())(QStringLiteral("https://site.example/uploads/a.pdf"),
                                   QStringLiteral("Notice"), &context);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigator.calls().isEmpty(); }, 5000));
    EXPECT_EQ(navigator.calls().last().route, "pdf_viewer");
    EXPECT_TRUE(notify.callsOf(RecordingNotify::Op::SnackBar).isEmpty());

    // Another address than the first, so that the file already fetched cannot answer for this one.
    equipmentPdfOpener(navigator, notify, nullptr, noticeRefused,
                       dir.path())(QStringLiteral("https://site.example/uploads/b.pdf"),
                                   QStringLiteral("Notice"), &context);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !notify.callsOf(RecordingNotify::Op::SnackBar).isEmpty(); }, 5000));
    EXPECT_EQ(notify.last()->kind, NoticeKind::Error);
    EXPECT_EQ(navigator.calls().size(), 1) << "nothing opens for a refused notice";
}

TEST(EquipmentJournal, AnEntryShowsItsWholeNumberAndItsDate)
{
    // The server's "12" is read as 1200 hundredths; an entry made on the device holds 12.
    struct Case
    {
        std::optional<qint64> number;
        bool temporary;
        const char *shown;
    };
    // For a server entry the hundredths are cut off towards zero: 1250 gives 12, and -150 gives
    // -1, not -2. A temporary entry shows its number undivided, and a missing number shows
    // nothing.
    const Case cases[] = {{1200, false, "12"},
                          {1250, false, "12"},
                          {-150, false, "-1"},
                          {12, true, "12"},
                          {std::nullopt, false, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        tarvik::Log log;
        log.number = c.number;
        // The flag is set only for device entries; on the others it keeps its initial value.
        if (c.temporary)
            log.isTemporary = true;
        EXPECT_EQ(logNumberText(log), QString::fromLatin1(c.shown));
    }
    const auto dated = [](std::optional<QString> date) {
        tarvik::Log log;
        log.date = std::move(date);
        // U+2066 and U+2069 are invisible marks that isolate the direction of a text. They are
        // taken out so that the comparison covers only the characters one can read.
        return logDateText(log).remove(QChar(0x2066)).remove(QChar(0x2069));
    };
    // Seconds, and in the next case their fractions, are dropped. A text that is no date is shown
    // as it came.
    EXPECT_EQ(dated(QStringLiteral("2026-07-14 14:31:00")), u"14/07/2026 14:31");
    EXPECT_EQ(dated(QStringLiteral("2026-07-14 14:31:00.123456")), u"14/07/2026 14:31");
    EXPECT_EQ(dated(QStringLiteral("hier")), u"hier");
    EXPECT_EQ(dated(std::nullopt), u"");
}

TEST(EquipmentDocuments, OnlyAnAddressOfTheServerGoesThroughItsClient)
{
    const QString host = QStringLiteral("https://site.example");
    // Scheme and host are compared without regard to case, and the query stays with the path.
    // "site.example.org" begins like the server's host but is another one, so comparing only the
    // beginning would be wrong. Two leading slashes are read as a path and reduced to one.
    const std::pair<const char *, std::optional<QString>> cases[]
            = {{"https://site.example/uploads/a.pdf?v=2", QStringLiteral("/uploads/a.pdf?v=2")},
               {"HTTPS://SITE.example/uploads/a.pdf", QStringLiteral("/uploads/a.pdf")},
               {"uploads/a.pdf", QStringLiteral("/uploads/a.pdf")},
               {"//uploads/a.pdf", QStringLiteral("/uploads/a.pdf")},
               {"https://site.example.org/a.pdf", std::nullopt},
               {"https://files.example/a.pdf", std::nullopt}};
    for (const auto &[address, path] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(serverPathOf(host, QString::fromLatin1(address)), path);
    }
    // With no server address known, a full address cannot belong to the server.
    EXPECT_EQ(serverPathOf(QString(), QStringLiteral("https://site.example/a.pdf")), std::nullopt);
}

TEST_F(EquipmentRegistryTest, TheLocationTabSaysALoadFailedAndTriesAgain)
{
    server.route("GET", "/api/v3/location/get/2", FakeAnswer::empty(404));
    Equipment pump = node(2, "Pompe", 1);
    // The tab starts its own load when it is built, so the refusal has to be in place before this
    // line.
    EquipmentLocationView tab(services().mapServices(), registry.get<EquipmentGeneralBloc>(), pump);
    runSync(registry.get<LocationBloc>().idle());
    EXPECT_TRUE(tab.showsFailure());
    EXPECT_FALSE(tab.showsEmpty()) << "a refused load is not an equipment placed nowhere";

    server.route("GET", "/api/v3/location/get/2", FakeAnswer::json(QByteArray("[]")));
    auto *again = tab.findChild<QAbstractButton *>(QString::fromLatin1(kEquipmentRetryName));
    ASSERT_NE(again, nullptr);
    // After the new attempt an empty list has to clear the failure and show the empty text
    // instead.
    again->click();
    runSync(registry.get<LocationBloc>().idle());
    EXPECT_FALSE(tab.showsFailure());
    EXPECT_TRUE(tab.showsEmpty());
}

TEST_F(EquipmentRegistryTest, AListTabWhoseLoadIsRefusedSaysSoAndTriesAgain)
{
    struct Case
    {
        const char *method;
        const char *path;
        std::function<QWidget *(const Equipment &)> make;
    };
    // The lambdas below keep a reference to these services, so they have to outlive both the cases
    // and the tabs made from them.
    EquipmentScreenServices s = services();
    const Case cases[] = {
            {"POST", "/api/log/get",
             [&s](const Equipment &e) {
                 return new EquipmentLogView(s.logs, e);
             }},
            {"GET", "/api/equipement/get-documents/2/Documents",
             [&s](const Equipment &e) {
                 return new EquipmentDocumentView(s.documents, e);
             }},
            {"GET", "/api/equipment/setting/get-all-propriete/2/Risques", [&s](const Equipment &e) {
                 return new EquipmentRiskView(s.risks, s.general, e);
             }}};
    const Equipment pump = node(2, "Pompe", 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        server.route(c.method, c.path, FakeAnswer::empty(500));
        // make() returns a widget without a parent, so the pointer takes ownership and the tab is
        // destroyed before the next row.
        std::unique_ptr<QWidget> tab(c.make(pump));
        auto *list = qobject_cast<EquipmentListTab *>(tab.get());
        ASSERT_TRUE(list);
        // In a list tab, page 3 is the failure and page 2 the empty list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->shownPage() == 3; }, 5000))
                << "page " << list->shownPage();
        // The number of requests before the click is kept, because the tab has already asked at
        // least once. Only a higher number proves that the button asked again.
        const qsizetype asked = server.requestsTo(QString::fromLatin1(c.path)).size();
        server.route(c.method, c.path, FakeAnswer::json(QByteArray("[]")));
        auto *again = tab->findChild<QAbstractButton *>(QString::fromLatin1(kEquipmentRetryName));
        ASSERT_NE(again, nullptr);
        again->click();
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return server.requestsTo(QString::fromLatin1(c.path)).size() > asked
                            && list->shownPage() == 2;
                },
                5000))
                << "page " << list->shownPage();
    }
}

TEST_F(EquipmentRegistryTest, AnUnknownEquipmentShowsTheEmptyText)
{
    open();
    // Equipment 99 is not in the box, so what comes back must not be a detail page.
    detail.reset(EquipmentDetailView::fromArguments(
            services(), Value(ValueMap{{"equipmentId", qint64(99)}, {"tabs", "builtIn"}})));
    EXPECT_FALSE(qobject_cast<EquipmentDetailView *>(detail.get()));
}

// A chain of parents deeper than any call stack would hold frame by frame: the registry's
// search and its tree model take it whole.
TEST(EquipmentRegistryNodes, ADeepChainIsSearchedAndShown)
{
    // The search reads the text to compare through this interface; here it is the name alone.
    class ByName final : public IRecordGetter
    {
    public:
        QString getStringOf(const Equipment &equipment) const override { return equipment.name; }
    };
    constexpr qint64 kDepth = 10000;
    // Node 0 is the root and each later node has the one before it as parent, so the chain has a
    // single branch of 10000 nodes.
    QList<Equipment> chain{node(0, "n0")};
    for (qint64 i = 1; i < kDepth; ++i)
        chain.append(node(i, QStringLiteral("n%1").arg(i), i - 1));
    const auto byName = std::make_shared<ByName>();
    // The text is "n9999", which only the deepest node's name contains. Its ancestors have to be
    // kept with it, so one match must bring back the whole chain.
    const QList<EquipmentNode> found
            = registryNodes(chain, QStringLiteral("n%1").arg(kDepth - 1), false, byName);
    EquipmentTreeModel model;
    model.setNodes(found);
    EXPECT_EQ(model.nodeCount(), kDepth);
    const QModelIndex deepest = model.indexOfId(kDepth - 1);
    ASSERT_TRUE(deepest.isValid());
    // The parent of n9999 has to be n9998, which shows that the order of the chain came through
    // and not just its length.
    EXPECT_EQ(model.data(model.parent(deepest)).toString(), QStringLiteral("n%1").arg(kDepth - 2));
}

} // namespace
