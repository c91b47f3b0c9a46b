// The activity screen over the real activity holder and the fake server: the rights of the
// "/edition" entry, the search, the create dialog, the row menu, the notices of each outcome
// (failures included, offline too), and the equipment screen a row opens.

#include "modules/activity/activity_view.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_equipment_bloc.h"
#include "blocs/authentication/authentication_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "components/shared/splash_view.h"
#include "core/async.h"
#include "core/json.h"
#include "modules/activity/activity_equipment_view.h"
#include "modules/activity/activity_header_view.h"
#include "modules/app/root_providers.h"
#include "modules/app/routes.h"
#include "repositories/permission_repository.h"
#include "storages/access_boxes.h"
#include "support/api_test_helpers.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/settable.h"
#include "support/shell_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;
using namespace tarvik::activity_setup;

namespace {

using ActivitySettableMenu = Settable<MenuBloc>;
using ActivitySettablePermission = Settable<PermissionBloc>;

// Row order matters here: tests reach rows by position, so index 0 must stay the valid id 1 and
// index 1 the non-valid id 2. The third record has a null label, which the search test needs for a
// row that shows an empty name.
const QByteArray kActivitiesJson = R"([
    {"id": 1, "libelle": "Tournée chaufferie", "isValid": true},
    {"id": 2, "libelle": "Relevés atelier", "isValid": false},
    {"id": 3, "libelle": null, "isValid": false}])";

// SetUp puts the settable menu and permission holders and the list answer in place, grant() feeds
// the two holders, and open() builds the view on them. A test may call grant() before open() or
// afterwards, while the screen is showing, and settle() is needed after anything that starts a
// request.
class ActivityViewTest : public ShellTestSetup
{
protected:
    ActivityViewTest() : ShellTestSetup(Unprovided::Refuse) { }

    void SetUp() override
    {
        ShellTestSetup::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the setup below would go on with a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        provideRootServices(registry, client);
        // Set after provideRootServices so that these settable holders are the ones the registry
        // hands out. The registry takes ownership; the fixture keeps plain pointers through which
        // grant() emits states.
        menu = &registry.set<MenuBloc>(std::make_unique<ActivitySettableMenu>());
        permissions = &registry.set<PermissionBloc>(std::make_unique<ActivitySettablePermission>(
                registry.get<PermissionRepository>(), PermissionBox::instance()));
        server.route("GET", "/api/activite/gets", FakeAnswer::json(kActivitiesJson));
        // Full rights are the default; a test that needs fewer calls grant() again before open().
        grant(true, true);
        window.resize(390, 800);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        // The view was built from the holders and the fixture's navigator and notify, so it goes
        // first. Its remaining events and the holder's running work are then finished before the
        // base dismantles its part.
        view.reset();
        QCoreApplication::processEvents();
        runSync(activities().idle());
        ShellTestSetup::TearDown();
    }

    ActivityBloc &activities() { return registry.get<ActivityBloc>(); }

    // The "/edition" entry (none with `withEntry` false) and the user's rights on it.
    void grant(bool create, bool validation, bool withEntry = true)
    {
        // With no entry the emitted state has empty data, while the rights below are still sent.
        // That separates "no rights" from "rights on an entry the menu does not have".
        MenuState m;
        if (withEntry) {
            DrawerItem edition;
            edition.key = QStringLiteral("menu-8");
            edition.route = QStringLiteral("/edition");
            m.data = {edition};
        }
        menu->emitState(m);
        Rights r;
        r.canRead = r.allowMobileAccess = true;
        r.canCreate = create;
        r.canValidation = validation;
        PermissionState p;
        // The key ties the two states together: the entry for "/edition" carries "menu-8", and the
        // rights are stored under that same key. Changing one without the other leaves the entry
        // without rights.
        p.permission.insert("menu-8", r);
        permissions->emitState(p);
    }

    ActivityView &open()
    {
        // Calling this again in a loop is fine: the new view is built first, then the assignment
        // deletes the previous one, which also takes it out of the window's layout.
        view = std::make_unique<ActivityView>(
                ActivityViewServices{activities(), *menu, *permissions, navigator, notify});
        window.layout()->addWidget(view.get());
        window.show();
        settle();
        return *view;
    }
    void settle()
    {
        // The order matters: waiting for the holder lets its request end and its state go out, and
        // the event pass then lets the widgets act on what was posted meanwhile.
        runSync(activities().idle());
        QCoreApplication::processEvents();
    }
    QStringList shownNames() const
    {
        // The result is empty both when there is no list widget and when the list has no rows; a
        // test that must tell them apart checks view->list() itself.
        QStringList names;
        if (view->list()) {
            for (ActivityListItemView *row : view->list()->rows())
                names << row->name()->text();
        }
        return names;
    }
    void type(QLineEdit *field, const QString &text)
    {
        // The text is typed into whatever the field already holds, nothing is cleared first.
        // Callers that want a fresh value clear the field themselves.
        field->setFocus();
        QTest::keyClicks(field, text);
        QCoreApplication::processEvents();
    }

    ActivitySettableMenu *menu = nullptr;
    ActivitySettablePermission *permissions = nullptr;
    RecordingNavigator navigator{QStringLiteral("/edition")};
    RecordingNotify notify;
    QWidget window;
    // Declared after window so that it is destroyed before it. The layout makes the view a child
    // of window, and window would otherwise delete a widget this pointer still owns.
    std::unique_ptr<ActivityView> view;
};

} // namespace

TEST_F(ActivityViewTest, TheEditionEntryGivesTheCreateButtonAndTheRowMenus)
{
    struct Case
    {
        const char *name;
        bool entry, create, validation;
    };
    // The last case grants both rights but no entry, so a missing button or row menu there can
    // come only from the missing entry.
    const QList<Case> cases = {{"all", true, true, true},
                               {"create only", true, true, false},
                               {"validation only", true, false, true},
                               {"no entry", false, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grant(c.create, c.validation, c.entry);
        open();
        ASSERT_NE(view->list(), nullptr);
        EXPECT_EQ(view->addView()->button() != nullptr, c.entry && c.create);
        // Without the button an empty space keeps the bar's layout.
        if (!view->addView()->button()) {
            EXPECT_EQ(view->addView()->width(), 30);
        }
        // The rows include valid and non-valid activities, so the menu must depend on the right
        // and not on the flag of the row.
        for (ActivityListItemView *row : view->list()->rows())
            EXPECT_EQ(row->menu() != nullptr, c.entry && c.validation);
        // A menu that arrives later takes effect on the open screen.
        grant(true, true);
        QCoreApplication::processEvents();
        EXPECT_NE(view->addView()->button(), nullptr);
        EXPECT_NE(view->list()->rows().first()->menu(), nullptr);
    }
}

TEST_F(ActivityViewTest, TheSearchKeepsLabelledMatchesAccentsAside)
{
    open();
    // In the holder's order; the one without a label shows an empty line.
    EXPECT_EQ(shownNames(), (QStringList{"Tournée chaufferie", "Relevés atelier", ""}));
    EXPECT_EQ(view->list()->rows().first()->glyph()->property("valid"), true);
    // Typed without accents and in lower case, "releves" must still find "Relevés atelier". The
    // row with a null label drops out as soon as there is a search text.
    type(view->header()->field(), QStringLiteral("releves"));
    EXPECT_EQ(shownNames(), (QStringList{"Relevés atelier"}));
    // Without this the second search would be typed onto the first one's text, giving
    // "releveszzz".
    view->header()->field()->clear();
    type(view->header()->field(), QStringLiteral("zzz"));
    EXPECT_TRUE(view->showsEmpty());
    EXPECT_EQ(view->list(), nullptr);
}

TEST_F(ActivityViewTest, TheCreateDialogAsksForANameAndSendsItTrimmed)
{
    // The answer is fixed, whatever is sent. The trimming is therefore proved by the request body,
    // and the new row proves only that the returned activity enters the list.
    server.route(
            "POST", "/api/activite/create",
            FakeAnswer::json(QByteArray(
                    R"({"content": {"id": 9, "libelle": "Ronde du soir", "isValid": false}})")));
    open();
    view->addView()->button()->click();
    AddActivityDialog *dialog = view->dialog();
    ASSERT_NE(dialog, nullptr);
    // A tap beside the card keeps the dialog.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(dialog->isVisible());
    // Three spaces count as no name: the error appears and the dialog stays open for a second try.
    type(dialog->field(), QStringLiteral("   "));
    dialog->validate();
    EXPECT_FALSE(dialog->error()->isHidden());
    EXPECT_EQ(dialog->error()->text(), QStringLiteral("Obligatoire"));
    // Typing goes on after the three spaces of the first try, and the error must vanish while
    // typing, before validate() runs again.
    type(dialog->field(), QStringLiteral(" Ronde du soir "));
    EXPECT_TRUE(dialog->error()->isHidden());
    // Counted after the refused try, so the check below allows exactly one request for the
    // accepted one: the creation, with no reload of the list behind it.
    const int before = server.requests().size();
    dialog->validate();
    settle();
    ASSERT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(parseJson(server.lastRequest().body)["libelle"].toText(),
              QStringLiteral("Ronde du soir"));
    EXPECT_EQ(view->dialog(), nullptr);
    EXPECT_EQ(notify.snackBarTexts(), QStringList{QStringLiteral("Créé avec succès.")});
    EXPECT_TRUE(shownNames().contains(QStringLiteral("Ronde du soir")));
}

TEST_F(ActivityViewTest, TheRowMenuSendsTheOppositeOfTheValidFlag)
{
    // This answer echoes the id and flag it receives, so the row's glyph at the end reflects what
    // the menu really sent. A fixed answer would hide a wrong flag.
    server.route("POST", "/api/activite/update", [](const RecordedRequest &r) {
        const Value body = parseJson(r.body);
        return FakeAnswer::json(QStringLiteral(R"({"content": {"id": %1, "libelle": "x",
                                "isValid": %2}})")
                                        .arg(body["id"].toInt())
                                        .arg(body["isValid"].toBool() ? "true" : "false")
                                        .toUtf8());
    });
    open();
    ActivityMenuView *menuOfValid = view->list()->rows().at(0)->menu();
    ASSERT_NE(menuOfValid, nullptr);
    EXPECT_EQ(menuOfValid->entry()->text(), QStringLiteral("Dévalider"));
    EXPECT_EQ(view->list()->rows().at(1)->menu()->entry()->text(), QStringLiteral("Valider"));
    // Row 0 is id 1 with isValid true, so its entry reads "Dévalider" and must send id 1 with
    // false.
    menuOfValid->entry()->trigger();
    settle();
    const Value sent = parseJson(server.lastRequest().body);
    EXPECT_EQ(sent["id"].toInt(), 1);
    EXPECT_FALSE(sent["isValid"].toBool());
    EXPECT_EQ(notify.snackBarTexts(), QStringList{QStringLiteral("Enregistré avec succès.")});
    // The row is fetched again from the view, as the list may have been rebuilt when the new state
    // arrived.
    EXPECT_EQ(view->list()->rows().at(0)->glyph()->property("valid"), false);
}

TEST_F(ActivityViewTest, EachFailureIsToldInRed)
{
    // A null text stands for the shared saveFailed message, which creation and validation have in
    // common; the load has its own wording.
    struct Case
    {
        const char *name;
        bool offline;
        std::function<void(ActivityView &)> act;
        const char *text;
    };
    const QString saveFailed = QStringLiteral(
            "L'activité n'a pas pu être enregistrée. Vérifiez la connexion puis réessayez.");
    const QList<Case> cases = {
            {"load refused", false, [](ActivityView &v) { v.refresh(); },
             "La liste n'a pas pu être chargée. Vérifiez la connexion puis réessayez."},
            {"creation refused", false,
             [this](ActivityView &) { activities().add(ActivityCreateEvent{"Ronde"}); }, nullptr},
            {"validation offline", true,
             [this](ActivityView &) {
                 activities().add(ActivityValidEvent{2, true});
             },
             nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reachable server and a good list, otherwise it would inherit the
        // 500 answers or the unreachable address of the case before it and fail while opening.
        pointClientAt(client, server.baseUrl());
        server.route("GET", "/api/activite/gets", FakeAnswer::json(kActivitiesJson));
        open();
        // Drops whatever opening the screen reported, so that the count of one below covers the
        // failing action alone.
        notify.clear();
        // Refused only after open(), so the list is already on screen when the action fails.
        // Wrapping the literal in QByteArray makes the comparison look at the characters and not
        // at the pointers.
        for (const char *path :
             {"/api/activite/gets", "/api/activite/create", "/api/activite/update"})
            server.route(path == QByteArray("/api/activite/gets") ? "GET" : "POST",
                         QString::fromLatin1(path), FakeAnswer::json(QByteArray("{}"), 500));
        // Offline, the request never reaches the 500 routes above; the user must see the same
        // message as for a refused save.
        if (c.offline)
            client.setBaseUrl(unreachableBaseUrl());
        c.act(*view);
        settle();
        ASSERT_EQ(notify.calls().size(), 1);
        EXPECT_EQ(notify.calls().first().kind, NoticeKind::Error);
        EXPECT_EQ(notify.calls().first().text, c.text ? QString::fromUtf8(c.text) : saveFailed);
        // The screen can be left: no veil stays.
        EXPECT_FALSE(view->showsProgress());
    }
}

TEST_F(ActivityViewTest, ARowOpensTheEquipmentOfItsActivity)
{
    open();
    navigator.clearCalls();
    ActivityListItemView *row = view->list()->rows().at(1);
    // The click needs the row's real geometry, which exists because open() has shown the window
    // and processed its events.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_EQ(navigator.calls().size(), 1);
    EXPECT_EQ(navigator.calls().first().route, QString::fromLatin1(kActivityEquipmentRoute));
    const Value arguments = navigator.calls().first().value;
    EXPECT_EQ(arguments["id"].toInt(), 2);
    EXPECT_FALSE(arguments["isValid"].toBool());
}

TEST_F(ActivityViewTest, TheRoutesOpenTheScreensInTheSignedInFrame)
{
    registry.set<AuthenticationBloc>(std::make_unique<Settable<AuthenticationBloc>>(
            repository, AuthenticationBox::instance(), clock, 3600 * 1000));
    // These screens are built by the route table and not by open(), so their holders come from the
    // registry, including the authentication holder set just above.
    ScreenServices services;
    services.registry = &registry;
    services.navigator = &navigator;
    services.notify = &notify;
    const RouteTable table = Routes::registerRoutes(services);
    // Both names must lead to the same view; "/edition" is also the route the menu entry carries.
    for (const char *route : {"activity", "/edition"}) {
        SCOPED_TRACE(route);
        std::unique_ptr<QWidget> screen(table.build(QString::fromLatin1(route), Value()));
        ASSERT_NE(screen, nullptr);
        EXPECT_NE(screen->findChild<ActivityView *>(), nullptr);
    }
    // The map uses the keys a tapped row passes to the navigator, such as "id" and "isValid", so
    // this covers the receiving end of that call.
    std::unique_ptr<QWidget> placed(
            table.build(QString::fromLatin1(kActivityEquipmentRoute),
                        Value(ValueMap{{"id", 3}, {"libelle", "Ronde"}, {"isValid", true}})));
    ASSERT_NE(placed, nullptr);
    auto *equipment = placed->findChild<ActivityEquipmentView *>();
    ASSERT_NE(equipment, nullptr);
    EXPECT_EQ(equipment->activity().activityId, 3);
    EXPECT_TRUE(equipment->activity().isValid);
    // Without an activity there is nothing to show.
    std::unique_ptr<QWidget> none(
            table.build(QString::fromLatin1(kActivityEquipmentRoute), Value()));
    EXPECT_NE(qobject_cast<SplashView *>(none.get()), nullptr);
    // The equipment screen goes before the waits. TearDown waits for the activity holder only, so
    // the equipment holder's work has to be finished here.
    placed.reset();
    settle();
    runSync(registry.get<ActivityEquipmentBloc>().idle());
}
