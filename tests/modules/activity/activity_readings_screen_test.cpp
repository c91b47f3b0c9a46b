// The readings screen of an activity equipment and the placement editor it opens: the name that
// can be changed and what the user hears of the rename, the editor's address and the session
// cookies that go into its private view before the page opens, and what shows when the page or
// the engine fails. The web view is the platform fake: no web engine runs here.

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_equipment_bloc.h"
#include "blocs/activity/activity_property_bloc.h"
#include "blocs/activity/activity_services.h"
#include "blocs/authentication/authentication_bloc.h"
#include "cookie/app_cookie_jar.h"
#include "core/async.h"
#include "core/timers.h"
#include "modules/activity/activity_readings_view.h"
#include "modules/activity/placement_editor_view.h"
#include "modules/activity/reading_definition_table.h"
#include "modules/activity/reading_inputs.h"
#include "platform/fakes/fake_web.h"
#include "repositories/activity_equipment_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_repository.h"
#include "storages/activity_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kActivities = QStringLiteral("/api/activite/gets");
// The 61 in the path is the equipementId of placedElement(); an element with another equipment
// would not reach this route.
const QString kReadingsOf61 = QStringLiteral("/api/equipment/setting/get-all-propriete/61/Releves");
const QString kRename = QStringLiteral("/api/activite_equipement/update");

// An element of activity 3, the one activity the fake server lists. "name" and "nom" are equal
// here, so a rename has something to send only when a test makes them differ. A null type code
// leaves the field unset.
ActivityEquipment placedElement(const char *typeCode = "ACTIVITY")
{
    ActivityEquipment e;
    e.id = 12;
    e.activiteId = 3;
    e.equipementId = 61;
    e.objectActiviteId = 7;
    e.name = QStringLiteral("Vanne");
    e.nom = QStringLiteral("Vanne");
    if (typeCode)
        e.typeCode = QString::fromLatin1(typeCode);
    return e;
}

// Sets up the repositories, the activity holders and a fake server. Tests build their screens from
// services() and call settle() before they read them. The web view and the timers are driven by
// hand.
class ActivityReadingsScreenTest : public ShellTestSetup
{
public:
    void SetUp() override
    {
        ShellTestSetup::SetUp();
        registry.set<ActivityEquipmentRepository>(
                std::make_unique<ActivityEquipmentRepository>(client));
        registry.set<ActivityRepository>(
                std::make_unique<ActivityRepository>(client, ActivityBox::instance()));
        registry.set<ActivityInstanceRepository>(
                std::make_unique<ActivityInstanceRepository>(client, ActivityBox::instance()));
        provideActivityServices(registry);
        // "Portrait" is what later puts isPortrait=1 into the editor's address. Activity 3 is the
        // whole list, so a different id counts as not loaded.
        server.route("GET", kActivities, FakeAnswer::json(QByteArray(R"([
            {"id": 3, "libelle": "Tournée vannes", "propriete": {"formatPar": "Portrait"}}])")));
        server.route("GET", kReadingsOf61,
                     FakeAnswer::json(QByteArray(R"([{"object_propriete_id": 1, "name": "Pression"},
                                                     {"object_propriete_id": 2, "name": "Débit"}])")));
        server.route("PUT", kRename, FakeAnswer::json(QByteArray("{}")));
        // The cookie is stored without a domain or a path of its own; the eye test looks for it
        // again in the web view's store.
        jar.setCookiesFromUrl({QNetworkCookie("PHPSESSID", "s3ss")}, server.baseUrl());
    }
    void TearDown() override
    {
        settle();
        ShellTestSetup::TearDown();
    }

    // Waits for the three holders in turn. It does not move the manual timers, so a delayed notice
    // stays pending until a test advances them.
    void settle()
    {
        runSync(registry.get<ActivityBloc>().idle());
        runSync(registry.get<ActivityPropertyBloc>().idle());
        runSync(registry.get<ActivityEquipmentBloc>().idle());
    }

    // Apart from the web view factory, what the screen gets lives in the fixture and must outlive
    // every screen built from it. Designated initializers have to follow the order in which the
    // struct declares its fields.
    ActivityReadingsServices services(InAppWebViewFactory *webViews)
    {
        return {.readings = registry.get<ActivityPropertyBloc>(),
                .equipment = registry.get<ActivityEquipmentBloc>(),
                .activities = registry.get<ActivityBloc>(),
                .navigator = navigator,
                .notify = notify,
                .timers = timers,
                .webViews = webViews,
                .apiHost = server.baseUrl(),
                .cookies = jar,
                .authentication = registry.get<AuthenticationBloc>()};
    }

    // The editor the eye opened, null when none.
    ActivityPropertyVisualView *editor() const
    {
        // The cast also gives null when the stack is empty or another kind of screen is on top.
        return qobject_cast<ActivityPropertyVisualView *>(navigator.topScreen());
    }

    AppCookieJar jar;
    // Time stands still until advance() is called, which lets a test look at the moment before a
    // notice as well as after it.
    ManualTimers timers;
    fakes::FakeInAppWebViewFactory webViews;
    RecordingNavigator navigator{QStringLiteral("activity")};
    RecordingNotify notify;
};

} // namespace

// The address is compared in two parts: the path first, then the query in its encoded form, where
// order and escaping both count.
TEST(PlacementEditorAddress, CarriesTheFourParametersInOrder)
{
    struct Case
    {
        const char *name;
        PlacementEditorParams params;
        const char *query;
    };
    // A missing type code and an object id of 0 stay in the query, as "typeCode=" and
    // "objectActiviteId=0", so the editor gets four parameters in every case.
    const Case cases[] = {
            {"portrait",
             {61, 7, QStringLiteral("ACTIVITY"), true},
             "id=61&objectActiviteId=7&typeCode=ACTIVITY&isPortrait=1"},
            {"landscape, no type code",
             {61, 0, QString(), false},
             "id=61&objectActiviteId=0&typeCode=&isPortrait=0"},
            {"a code that holds query signs",
             {5, 2, QStringLiteral("A&B=C"), false},
             "id=5&objectActiviteId=2&typeCode=A%26B%3DC&isPortrait=0"},
    };
    for (const Case &c : cases) {
        // The host is given with a trailing slash, and the path must still come out as /mx-graph
        // with a single one.
        const QUrl url = placementEditorUrl(QUrl(QStringLiteral("https://acme.tarvik.example/")),
                                            c.params);
        EXPECT_EQ(url.toString(QUrl::RemoveQuery),
                  QStringLiteral("https://acme.tarvik.example/mx-graph"))
                << c.name;
        // Compared fully encoded, because a decoded query would hide the difference: "A&B=C" has
        // to travel as A%26B%3DC, or the & would start a parameter of its own.
        EXPECT_EQ(url.query(QUrl::FullyEncoded).toStdString(), c.query) << c.name;
    }
}

// One cookie has nothing but a name and a value, the other brings its own domain, path and flags.
// The first shows what is filled in from the server's address, the second what is left as it was.
TEST(PlacementEditorCookies, TakeTheServersHostAndRootWhereTheCookieHasNone)
{
    QNetworkCookie bare("PHPSESSID", "abc");
    QNetworkCookie scoped("remember", "1");
    scoped.setDomain(QStringLiteral(".tarvik.example"));
    scoped.setPath(QStringLiteral("/api"));
    scoped.setHttpOnly(true);
    scoped.setSecure(true);
    scoped.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
    const QList<WebCookie> cookies = placementEditorCookies(
            QUrl(QStringLiteral("https://acme.tarvik.example:8443/base")), {bare, scoped});
    ASSERT_EQ(cookies.size(), 2);
    // The origin keeps the port 8443 and drops the path /base, while the domain has no port, as a
    // cookie's domain cannot hold one.
    EXPECT_EQ(cookies[0].origin, QUrl(QStringLiteral("https://acme.tarvik.example:8443")));
    EXPECT_EQ(cookies[0].domain, QStringLiteral("acme.tarvik.example"));
    EXPECT_EQ(cookies[0].path, QStringLiteral("/"));
    EXPECT_FALSE(cookies[0].httpOnly);
    EXPECT_EQ(cookies[1].domain, QStringLiteral(".tarvik.example"));
    EXPECT_EQ(cookies[1].path, QStringLiteral("/api"));
    EXPECT_TRUE(cookies[1].httpOnly && cookies[1].secure);
    // The cookie was given no SameSite value; Lax is filled in by the conversion.
    EXPECT_EQ(cookies[1].sameSite, QStringLiteral("Lax"));
    // The 30 days set above are not carried over, so the cookie does not outlast the private
    // view's session.
    EXPECT_FALSE(cookies[1].expires) << "a session cookie in the web view";
}

// No engine runs here, so the script is checked as text: these fragments are the parts that its
// behaviour depends on.
TEST(PlacementEditorScript, LooksForTheDiagramElevenTimesHalfASecondApart)
{
    const QString script = placementWheelScript();
    EXPECT_TRUE(script.contains(QStringLiteral("'geDiagramContainer'")));
    EXPECT_TRUE(script.contains(QStringLiteral("}, 500);")));
    // With 500 ms between tries, eleven tries end the search after about five seconds if the page
    // never shows its diagram.
    EXPECT_TRUE(script.contains(QStringLiteral("attempts >= 11")));
    // A browser ignores preventDefault in a passive listener, so a handler that replaces the
    // page's own wheel scrolling has to ask for a listener that is not passive.
    EXPECT_TRUE(script.contains(QStringLiteral("passive: false")));
    // Slows the wheel down: a deltaY of 100 gives a movement of 15.
    EXPECT_TRUE(script.contains(QStringLiteral("event.deltaY * 0.15")));
}

// Both conditions have to hold: the type code is ACTIVITY and the activity is not valid yet. An
// element without a type code is treated like one of another type.
TEST(ActivityReadingsRules, OnlyAnElementOfAnActivityNotValidYetCanBeRenamed)
{
    EXPECT_TRUE(activityEquipmentNameEditable(placedElement("ACTIVITY"), false));
    EXPECT_FALSE(activityEquipmentNameEditable(placedElement("ACTIVITY"), true));
    EXPECT_FALSE(activityEquipmentNameEditable(placedElement("EQUIPMENT"), false));
    EXPECT_FALSE(activityEquipmentNameEditable(placedElement(nullptr), false));
}

TEST_F(ActivityReadingsScreenTest, TheReadingsLoadAndTheSearchFiltersThem)
{
    // The first flag says whether the activity is valid, the second whether the screen is shown as
    // a panel; here it is neither.
    ActivityPropertyView view(services(&webViews), placedElement(), false, false);
    settle();
    ASSERT_EQ(view.table()->inputs().readings.size(), 2);
    EXPECT_EQ(view.table()->inputs().equipmentId, 61);
    EXPECT_FALSE(view.table()->inputs().readOnly);
    // "debit" has to find "Débit", so the search ignores both case and accents.
    QTest::keyClicks(view.searchField(), QStringLiteral("debit"));
    ASSERT_EQ(view.table()->inputs().readings.size(), 1);
    EXPECT_EQ(view.table()->inputs().readings[0].name, QStringLiteral("Débit"));
    EXPECT_EQ(server.requestsTo(kActivities).size(), 1) << "the editor's activity is asked for";

    // Without an equipment nothing loads and the field keeps its first text.
    server.clearRequests();
    // The first view has already asked for the readings of 61; with the record emptied, a request
    // found below can come from the second view alone.
    ActivityEquipment loose = placedElement();
    loose.equipementId.reset();
    ActivityPropertyView bare(services(&webViews), loose, false, true);
    settle();
    EXPECT_TRUE(server.requestsTo(kReadingsOf61).isEmpty());
    EXPECT_EQ(bare.searchField(), nullptr) << "the panel has no search";
    // "Carrière" is the field's fixed first text. The element's own name, "Vanne", is not put
    // there when no equipment is set.
    EXPECT_EQ(bare.nameField()->input()->findChild<QLineEdit *>()->text(),
              QStringLiteral("Carrière"));
}

TEST_F(ActivityReadingsScreenTest, ARenameIsSentOnceAndItsOutcomeIsTold)
{
    ActivityEquipment element = placedElement();
    // Makes "nom" differ from "name" ("Vanne"), which is the condition for a rename to be sent at
    // all.
    element.nom = QStringLiteral("ancien");
    ActivityPropertyView view(services(&webViews), element, false, true);
    view.show();
    settle();
    // The field shows "name" and the stored "nom" differs: leaving the field sends "name".
    view.rename();
    settle();
    ASSERT_EQ(server.requestsTo(kRename).size(), 1);
    // The server has answered by now, but the notice waits on a timer, and the manual timers have
    // not moved.
    EXPECT_TRUE(notify.snackBarTexts().isEmpty()) << "not before half a second";
    timers.advance(ActivityPropertyView::kRenamedNoticeDelayMs);
    EXPECT_EQ(notify.snackBarTexts(), QStringList{QStringLiteral("Enregistré avec succès.")});
    // After the accepted rename the two names agree, so a second call has nothing to send.
    view.rename();
    settle();
    EXPECT_EQ(server.requestsTo(kRename).size(), 1) << "the new name is the stored one now";

    // Edited and completed with Enter; the server refuses it.
    server.route("PUT", kRename, FakeAnswer::json(QByteArray("{}"), 500));
    QLineEdit *field = view.nameField()->input()->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // The keys are added to the text already in the field, so the new name differs from the stored
    // one and is worth a request.
    QTest::keyClicks(field, QStringLiteral(" nord"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    // One more than before: completing the field with Enter must not send the same name twice.
    ASSERT_EQ(server.requestsTo(kRename).size(), 2);
    timers.advance(ActivityPropertyView::kRenamedNoticeDelayMs);
    // Read with last(), because the success notice of the first rename is still in the list.
    EXPECT_EQ(notify.snackBarTexts().last(), QStringLiteral("Le nom n'a pas pu être enregistré."));

    // An element of a valid activity, or not an activity's own, is never renamed.
    ActivityPropertyView valid(services(&webViews), element, true, true);
    ActivityPropertyView other(services(&webViews), placedElement("EQUIPMENT"), false, true);
    // This element's "nom" is still "ancien" while its "name" is "Vanne", so the valid activity is
    // what holds the request back.
    valid.rename();
    other.rename();
    settle();
    EXPECT_EQ(server.requestsTo(kRename).size(), 2);
    EXPECT_TRUE(valid.nameField()->input()->findChild<QLineEdit *>()->isReadOnly());
}

TEST_F(ActivityReadingsScreenTest, TheEyeOpensTheEditorWithTheSessionCookiesSetBeforeThePage)
{
    ActivityPropertyView view(services(&webViews), placedElement(), false, false);
    settle();
    QTest::mouseClick(view.eye(), Qt::LeftButton);
    ActivityPropertyVisualView *shown = editor();
    ASSERT_NE(shown, nullptr);
    // The 1 comes from the loaded list, where activity 3 has the format "Portrait"; the eye
    // therefore works only after the activities have arrived, hence the settle() above.
    EXPECT_EQ(QUrlQuery(shown->address()).queryItemValue(QStringLiteral("isPortrait")),
              QStringLiteral("1"));
    ASSERT_EQ(webViews.made.size(), 1);
    // A QPointer turns null when its object is deleted, which is how the end of the test can tell
    // that the web view went with the editor.
    QPointer<fakes::FakeInAppWebView> web = webViews.made[0];
    EXPECT_EQ(web->origin, server.baseUrl()) << "a private view kept to the server";
    // The page is opened after the cookies have been set, and that takes some turns of the event
    // loop. Once the load appears, the cookie check below shows that they were in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !web->loads.isEmpty(); }));
    ASSERT_EQ(web->cookies.size(), 1) << "set before the page opened";
    EXPECT_EQ(web->cookies[0].name, QStringLiteral("PHPSESSID"));
    // The jar's cookie named no domain; the server's host has been filled in.
    EXPECT_EQ(web->cookies[0].domain, server.baseUrl().host());
    EXPECT_EQ(web->loads, QList<QUrl>{shown->address()});
    EXPECT_TRUE(shown->loading());

    web->simulateLoad(true);
    EXPECT_FALSE(shown->loading());
    EXPECT_EQ(web->scripts, QStringList{placementWheelScript()});
    EXPECT_TRUE(shown->failureBox()->isHidden());
    // A failed load after a good one: it brings up the failure box and still runs the script, so
    // the count becomes 2.
    web->simulateLoad(false);
    EXPECT_EQ(web->scripts.size(), 2) << "every load runs the script";
    EXPECT_FALSE(shown->failureBox()->isHidden());

    // Another user signs in: the session's cookies leave the view.
    AuthenticationBloc &authentication = registry.get<AuthenticationBloc>();
    // A different user id is what matters here: the status stays authenticated, and the editor has
    // to notice the change of user by itself.
    Authentication other;
    other.idUser = 99;
    authentication.emitState({AuthenticationStatus::authenticated, other});
    // At least one deletion: what counts is the empty store checked next, not how often it was
    // cleared.
    EXPECT_GE(web->cookieDeletions, 1);
    EXPECT_TRUE(web->cookies.isEmpty());
    navigator.pop();
    // One turn of the event loop, so that a deletion put off until then is carried out before the
    // pointer is read.
    QTest::qWait(0);
    EXPECT_TRUE(web.isNull()) << "the view and its cookie store go with the editor";
}

TEST_F(ActivityReadingsScreenTest, TheEyeOfAValidOrUnlistedActivityOpensNothing)
{
    ActivityPropertyView valid(services(&webViews), placedElement(), true, false);
    settle();
    EXPECT_FALSE(valid.eye()->isEnabled());
    // Calls the method past the disabled button, to show that it refuses by itself and does not
    // depend on the button's state.
    valid.openPlacementEditor();
    EXPECT_EQ(editor(), nullptr);

    ActivityEquipment elsewhere = placedElement();
    // An id that the fake list does not hold. The eye can still be pressed here, and the notice
    // explains why no editor opens.
    elsewhere.activiteId = 404;
    ActivityPropertyView unlisted(services(&webViews), elsewhere, false, false);
    settle();
    QTest::mouseClick(unlisted.eye(), Qt::LeftButton);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(notify.snackBarTexts(),
              QStringList{QStringLiteral("L'activité de cet équipement n'est pas chargée.")});
    EXPECT_TRUE(webViews.made.isEmpty());
}

TEST_F(ActivityReadingsScreenTest, WithoutAWebEngineTheEditorSaysSoAndLoadsNothing)
{
    // A null factory stands for a machine without a web engine. The page must come up complete,
    // with its message in place of the view.
    ActivityPropertyVisualView page({.webViews = nullptr,
                                     .apiHost = server.baseUrl(),
                                     .cookies = jar,
                                     .authentication = registry.get<AuthenticationBloc>(),
                                     .navigator = navigator},
                                    {61, 7, QStringLiteral("ACTIVITY"), false});
    // False from the start: without a view no load will ever end, and a spinner would stay for
    // good.
    EXPECT_FALSE(page.loading());
    EXPECT_EQ(page.webView(), nullptr);
    EXPECT_FALSE(page.failureBox()->isHidden());
    EXPECT_EQ(page.failure()->text(),
              QStringLiteral("L'éditeur ne peut pas être affiché sur ce poste."));
}
