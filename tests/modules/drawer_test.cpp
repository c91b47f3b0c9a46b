/*
 * Checks the navigation drawer, from the rules that pick its entries up to the clicks of a user.
 * The plain tests call the logic functions with hand-made menus and rights. The DrawerTest cases
 * show a DrawerView or a DrawerScaffold in a window, push states into the blocs behind it, and
 * read back the rows, the recorded navigation and notices, and the requests at the fake server.
 * DrawerWorkTest adds a queue of unsent work to the replay. Rows may follow a state on a later
 * turn of the event loop, so a test calls settle() or waits between a change and its look at them.
 */
#include "modules/drawer/drawer_logic.h"
#include "modules/drawer/drawer_panels.h"
#include "modules/drawer/drawer_scaffold.h"
#include "modules/drawer/drawer_view.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/language/language_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "components/shared/buttons.h"
#include "config/api_client.h"
#include "config/secure_storage.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "modules/app/root_providers.h"
#include "platform/memory_secure_store.h"
#include "repositories/authentication_repository.h"
#include "repositories/language_repository.h"
#include "repositories/permission_repository.h"
#include "services/offline/offline_replay.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/sign_in_records.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/scripted_replay_queue.h"
#include "support/settable.h"
#include "support/shell_test_setup.h"
#include "support/test_paths.h"
#include "support/test_store.h"
#include "theme/theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The id matters as much as the slug: rights are kept under "menu-" and the id, so item 40 is
// governed by the key "menu-40".
MenuItem menuItem(qint64 id, const char *slug)
{
    MenuItem m;
    m.id = id;
    m.name = QStringLiteral("Item %1").arg(id);
    m.slug = QString::fromLatin1(slug);
    return m;
}

// Both flags are set together, so these tests do not tell what either one does alone.
Rights readable()
{
    Rights r;
    r.canRead = true;
    r.allowMobileAccess = true;
    return r;
}

// Keeps the order of the options, so comparing the names checks the order too.
QStringList namesOf(const QList<UserOption> &options)
{
    QStringList names;
    for (const UserOption &o : options)
        names.append(o.name);
    return names;
}

// The holders whose states the tests set directly.
using SettableAuthentication = Settable<AuthenticationBloc>;
using SettablePermission = Settable<PermissionBloc>;
using SettableLanguage = Settable<LanguageBloc>;

// Puts settable authentication, permission and language blocs in the registry, so a test can emit
// a state without a request. The registry owns them; `auth`, `permissions` and `languages` only
// point at them.
class DrawerTest : public ShellTestSetup
{
public:
    void SetUp() override
    {
        ShellTestSetup::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function alone, so it has to be
        // noticed here before its objects are used.
        ASSERT_FALSE(HasFatalFailure());
        // Registered under the type the drawer asks for, while the returned reference keeps the
        // settable type that offers emitState. This has to happen before a context is built from
        // the registry.
        auth = &registry.set<AuthenticationBloc>(std::make_unique<SettableAuthentication>(
                repository, AuthenticationBox::instance(), clock, 3600 * 1000));
        permissions = &registry.set<PermissionBloc>(std::make_unique<SettablePermission>(
                permissionRepository, PermissionBox::instance()));
        languages = &registry.set<LanguageBloc>(
                std::make_unique<SettableLanguage>(languageRepository, repository));
        window.resize(390, 760);
        column = new QVBoxLayout(&window);
        // Without margins the content reaches the window's edges, which the checks of positions
        // count on.
        column->setContentsMargins(0, 0, 0, 0);
    }

    void TearDown() override
    {
        // The view goes first because it depends on the blocs. Login and authentication then
        // finish what a logout may have begun, before the base takes its parts down. In the
        // scaffold tests `drawer` is null, and deleting null does nothing.
        delete drawer;
        settle();
        runSync(registry.get<LoginBloc>().idle());
        runSync(auth->idle());
        settle();
        ShellTestSetup::TearDown();
    }

    // Emits the state directly, so no sign-in request is sent. A second call replaces the session
    // while the drawer is open, as the accounts test does. User 21 is also the session user of
    // DrawerWorkTest.
    void signIn(QList<ValueMap> switchable = {}, QList<MenuItem> menuItems = {})
    {
        Authentication a;
        a.idUser = 21;
        a.fullName = QStringLiteral("Jeanne Marchetti");
        a.companyName = QStringLiteral("Forgerand");
        a.switchableUsers = std::move(switchable);
        a.menuItems = std::move(menuItems);
        auth->emitState(AuthenticationState{AuthenticationStatus::authenticated, a});
    }
    // The entries and the mark live in two blocs; the view joins them by comparing an entry's id
    // with `selected`.
    void setMenu(const QList<DrawerItem> &menu, const QString &selected)
    {
        registry.get<MenuBloc>().add(MenuAddEvent{menu});
        registry.get<DrawerBloc>().add(DrawerChangeEvent{selected});
    }
    DrawerContext context()
    {
        // Hands over the fixture's own translations by pointer, so a test can switch the language
        // under an open drawer.
        return DrawerContext::from(registry, navigator, notify, &translations);
    }
    // Meant for one call per test: `drawer` holds a single view, and TearDown deletes that one.
    DrawerView &showDrawer()
    {
        drawer = new DrawerView(context());
        column->addWidget(drawer);
        window.show();
        settle();
        return *drawer;
    }
    // Several short waits instead of one, because handling one queued event may queue another.
    // This gives the interface time but does not wait for a particular result; for an answer from
    // the server use waitFor.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            runSync(delay(5));
    }
    // Gives false when the condition does not come true in time, so callers must assert the
    // result.
    static bool waitFor(const std::function<bool()> &condition)
    {
        return FakeServer::waitUntil(condition, 5000);
    }
    static QStringList texts(const QList<DrawerRow *> &rows)
    {
        QStringList out;
        for (const DrawerRow *row : rows)
            out.append(row->text());
        return out;
    }

    PermissionRepository permissionRepository{client};
    LanguageRepository languageRepository{client};
    TranslationService translations{tarvik::testing::sourcePath(u"assets"), QStringLiteral("fr")};
    SettableAuthentication *auth = nullptr;
    SettablePermission *permissions = nullptr;
    SettableLanguage *languages = nullptr;
    RecordingNavigator navigator{QStringLiteral("/document")};
    RecordingNotify notify;
    QWidget window;
    QVBoxLayout *column = nullptr;
    // Null until showDrawer() is called.
    DrawerView *drawer = nullptr;
};

} // namespace

TEST(DrawerLogic, PersonalEntriesFollowTheRightsOfTheirMenuSlugs)
{
    // With a right on "menu-40", item 40 leads through its slug /personnel/general to "profil".
    // Item 41 carries the qcm slug but has no right under "menu-41", so "qcm" stays hidden.
    // "notifications" shows even with no rights at all.
    const QList<MenuItem> menu{menuItem(40, "/personnel/general"), menuItem(41, "/personnel/qcm")};
    struct Case
    {
        const char *name;
        QList<MenuItem> menuItems;
        PermissionMap permissions;
        QStringList shown;
    };
    const Case cases[] = {
            {"no rights", menu, {}, {"notifications"}},
            {"rights on the profile's slug only",
             menu,
             PermissionMap{{"menu-40", readable()}},
             {"notifications", "profil"}},
            {"an owner sees every entry without any menu entry",
             {},
             PermissionMap{{kOwnerPermissionKey, readable()}},
             {"notifications", "profil", "habilitations", "formations", "evaluations", "aces",
              "qcm", "visites", "18-510"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesOf(visibleUserOptions(c.menuItems, c.permissions)), c.shown);
    }
    // The owner's right covers the known entries only: a name outside them is refused even to an
    // owner.
    EXPECT_FALSE(hasPersonnelPermission(QStringLiteral("UNKNOWN"), menu,
                                        PermissionMap{{kOwnerPermissionKey, readable()}}));
}

TEST(DrawerLogic, LabelsAccountsAndLanguageNames)
{
    const TranslationService translations(tarvik::testing::sourcePath(u"assets"),
                                          QStringLiteral("en"));
    // Without a page configuration the name is looked up in the translations, hence "Profile" in
    // English.
    DrawerItem plain;
    plain.name = QStringLiteral("Profil");
    EXPECT_EQ(menuItemLabel(plain, "en", &translations), "Profile");
    // The same name with a configuration: labels now come from the entry's own language map, and
    // the English translation seen above is no longer used.
    DrawerItem board = plain;
    board.config = PageConfig{};
    board.config->language = Value(ValueMap{{"de", "Profil (de)"}});
    EXPECT_EQ(menuItemLabel(board, "de", &translations), "Profil (de)");
    // A board without a label of the language shows its name as it is.
    EXPECT_EQ(menuItemLabel(board, "en", &translations), "Profil");

    Authentication a;
    // The second account has neither an id nor a client name. It still gives a row, with no id and
    // an empty name, so the rows match the accounts one to one.
    a.switchableUsers = {ValueMap{{"id", qint64(8)}, {"client", Value(ValueMap{{"name", "Acme"}})}},
                         ValueMap{{"client", Value(ValueMap{})}}};
    EXPECT_EQ(accountRows(a),
              (QList<AccountRow>{{qint64(8), QStringLiteral("Acme")}, {std::nullopt, QString()}}));
    EXPECT_TRUE(accountRows(std::nullopt).isEmpty());
    EXPECT_EQ(languageText("ar"), "عربي");
    // A code without a known name gives an empty text, not the code itself.
    EXPECT_TRUE(languageText("pt").isEmpty());
}

TEST_F(DrawerTest, TheMenuMarksTheSelectedEntryAndOpensATappedOne)
{
    signIn();
    DrawerItem documents{"menu-3",
                         "Documents",
                         QStringLiteral("icon-document"),
                         QStringLiteral("/document"),
                         0,
                         ValueMap{{"menuId", qint64(3)}},
                         {}};
    DrawerItem loose{"page-7", "Board", std::nullopt, std::nullopt, 1, ValueMap{}, {}};
    // The mark starts on the second entry, so the tap on the first has to move it.
    setMenu({documents, loose}, "page-7");
    DrawerView &view = showDrawer();
    const QList<DrawerRow *> rows = view.rows("menu");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->isSelected());
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_EQ(view.bar()->nameLabel()->text(), "Jeanne Marchetti");
    EXPECT_EQ(view.bar()->companyLabel()->text(), "Forgerand");

    QTest::mouseClick(rows[0], Qt::LeftButton);
    // Checked with no settle() after the click: the selection and the navigation both happen while
    // the click is handled.
    EXPECT_EQ(registry.get<DrawerBloc>().state().selectedId, "menu-3");
    ASSERT_EQ(navigator.calls().size(), 1);
    // Opening a menu entry clears the stack, so going back does not lead into the section just
    // left.
    EXPECT_EQ(navigator.calls()[0].op, RecordingNavigator::Op::PushAndRemoveAll);
    EXPECT_EQ(navigator.calls()[0].route, "/document");
    EXPECT_EQ(navigator.calls()[0].value, Value(ValueMap{{"menuId", qint64(3)}}));
    // The new selection may rebuild the rows, so after this they are fetched again from the view;
    // pointers in `rows` may no longer be good.
    settle();
    // An entry without route opens the start route.
    QTest::mouseClick(view.rows("menu")[1], Qt::LeftButton);
    EXPECT_EQ(navigator.calls().last().route, "/");
}

TEST_F(DrawerTest, AccountsShowOnlyWithSwitchableUsersAndATapSwitchesWithoutNavigating)
{
    // The answer is a failure because the test ends at the request: it looks at the id that was
    // sent and at the absence of navigation, not at a new session.
    server.route("POST", "/auth-validate/switch", FakeAnswer::json(QByteArray("{}"), 500));
    signIn();
    DrawerView &view = showDrawer();
    EXPECT_FALSE(view.showsAccounts());
    EXPECT_TRUE(view.rows("account").isEmpty());

    // The session changes under an open drawer, so the account section has to appear without a new
    // view.
    signIn({ValueMap{{"id", qint64(8)}, {"client", Value(ValueMap{{"name", "Acme"}})}}});
    settle();
    EXPECT_TRUE(view.showsAccounts());
    ASSERT_EQ(texts(view.rows("account")), QStringList{"Acme"});
    QTest::mouseClick(view.rows("account")[0], Qt::LeftButton);
    // The click only starts the request, so its arrival is waited for before the body is read.
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo("/auth-validate/switch").isEmpty(); }));
    EXPECT_TRUE(server.requestsTo("/auth-validate/switch")[0].body.contains("8"));
    EXPECT_TRUE(navigator.calls().isEmpty());
}

TEST_F(DrawerTest, TheOptionsFollowTheRightsAndEndWithTheLanguage)
{
    signIn({}, {menuItem(40, "/personnel/general")});
    DrawerView &view = showDrawer();
    EXPECT_EQ(texts(view.rows("option")), QStringList{"Notifications"});
    // The right arrives after the drawer is shown. "Profil" has to join the options that are
    // already there.
    permissions->emitState(
            PermissionState{PermissionMap{{"menu-40", readable()}}, StatusEnum::success});
    settle();
    EXPECT_EQ(texts(view.rows("option")), (QStringList{"Notifications", "Profil"}));
    // The row names the language in that language: the code "fr" of the fixture's translations
    // reads "Français".
    EXPECT_EQ(texts(view.rows("language")), QStringList{"Français"});
}

TEST_F(DrawerTest, ALongMenuScrollsWhileTheLanguageRowAndLogoutStayInA720PxWindow)
{
    signIn();
    QList<DrawerItem> menu;
    for (int i = 0; i < 20; ++i)
        menu.append(DrawerItem{QStringLiteral("menu-%1").arg(i),
                               QStringLiteral("Entrée %1").arg(i),
                               QStringLiteral("icon-document"),
                               QStringLiteral("/document"),
                               i,
                               ValueMap{},
                               {}});
    setMenu(menu, "menu-0");
    // Lower than the fixture's 760, and set before the drawer is built so that its first layout
    // already has this height.
    window.resize(390, 720);
    DrawerView &view = showDrawer();
    const QRect shown = view.rect();
    // Maps the widget's corner into the view's coordinates and asks for the whole rectangle to lie
    // inside, so a half-cut widget fails. It compares positions only and does not notice a widget
    // covered by another.
    const auto onScreen = [&view, &shown](QWidget *w) {
        return shown.contains(QRect(w->mapTo(&view, QPoint(0, 0)), w->size()));
    };
    ASSERT_EQ(view.rows("language").size(), 1);
    EXPECT_TRUE(onScreen(view.rows("language")[0]));
    EXPECT_TRUE(onScreen(view.logoutButton()));
    // The last menu entry is below the fold, reachable by scrolling.
    DrawerRow *last = view.rows("menu").last();
    // visibleRegion is clipped by the scroll area: an entry out of sight has height 0, one at the
    // edge less than its own height.
    EXPECT_LT(last->visibleRegion().boundingRect().height(), last->height());
    auto *scroll = view.findChild<QScrollArea *>(QStringLiteral("drawerScroll"));
    ASSERT_NE(scroll, nullptr);
    // A maximum above 0 means that the content is taller than the area showing it.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Twenty entries could also be made to fit by squeezing them. The rows must keep the height a
    // finger needs and let the list scroll.
    for (DrawerRow *row : view.rows("menu"))
        EXPECT_GE(row->height(), theme().touchTarget);
}

TEST_F(DrawerTest, AnOptionOpensItsPanelThatOnlyItsBackArrowCloses)
{
    signIn();
    DrawerView &view = showDrawer();
    QTest::mouseClick(view.rows("option")[0], Qt::LeftButton);
    settle();
    auto *panel = window.findChild<LeftPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->property("option").toString(), "notifications");
    // A click on the panel itself, five pixels in from its top right corner, has to leave it open.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 5, 5));
    settle();
    // Looked up again instead of testing `panel`, which would dangle if the click had closed it.
    ASSERT_NE(window.findChild<LeftPanel *>(), nullptr);
    auto *back = panel->findChild<QPushButton *>(QStringLiteral("drawerBack"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    EXPECT_EQ(window.findChild<LeftPanel *>(), nullptr);
}

TEST_F(DrawerTest, TheLanguageDialogSwitchesTheLanguageOrLeavesTheChoicePending)
{
    // The path answers both methods, so the update succeeds whichever of the two is used to send
    // it.
    server.route("PUT", "/api/utilisateur/update_language", FakeAnswer::json(QByteArray("{}")));
    server.route("POST", "/api/utilisateur/update_language", FakeAnswer::json(QByteArray("{}")));
    Language offered;
    offered.languageCodes = {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("ar")};
    languages->emitState(LanguageState{StatusEnum::success, offered});
    signIn();
    DrawerView &view = showDrawer();

    // Closed beside the dialog: nothing chosen, nothing marked.
    QTest::mouseClick(view.rows("language")[0], Qt::LeftButton);
    auto *dialog = window.findChild<LanguageDialog *>();
    ASSERT_NE(dialog, nullptr);
    // The language row is marked as soon as its dialog opens. Closing without a choice leaves that
    // mark, as the same check after the click shows.
    EXPECT_EQ(registry.get<DrawerBloc>().state().selectedId, kChooseLanguageKey);
    EXPECT_EQ(dialog->picker()->tiles().size(), 3);
    // The dialog's own widget takes clicks beside the picker, so its corner at (2, 2) stands for a
    // tap outside.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    EXPECT_EQ(window.findChild<LanguageDialog *>(), nullptr);
    EXPECT_EQ(registry.get<DrawerBloc>().state().selectedId, kChooseLanguageKey);
    EXPECT_EQ(translations.language(), "fr");

    QTest::mouseClick(view.rows("language")[0], Qt::LeftButton);
    dialog = window.findChild<LanguageDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->picker()->chosen(), "fr");
    // The tiles follow the order of languageCodes, fr, en, ar, so index 1 is "en". The tap sets
    // what the picker holds; the validate button is then clicked to apply it.
    QTest::mouseClick(dialog->picker()->tiles()[1], Qt::LeftButton);
    EXPECT_EQ(dialog->picker()->chosen(), "en");
    QTest::mouseClick(dialog->picker()->validateButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(translations.language(), "en");
    EXPECT_EQ(window.findChild<LanguageDialog *>(), nullptr);
    // A validated choice clears the selection, unlike the closed dialog before.
    EXPECT_TRUE(registry.get<DrawerBloc>().state().selectedId.isEmpty());
    // settle() is enough for the interface, but the request goes over a socket and is awaited
    // separately.
    ASSERT_TRUE(waitFor(
            [&] { return !server.requestsTo("/api/utilisateur/update_language").isEmpty(); }));
    // The session carries the choice, held and stored: the next menu build keeps it.
    runSync(auth->idle());
    EXPECT_EQ(selectLanguageCode(*auth), "en");
}

TEST_F(DrawerTest, ALanguageTheServerWasNotToldIsSaidOnceAndKeptInTheSession)
{
    struct Case
    {
        const char *name;
        FakeAnswer answer;
        int notices;
    };
    const Case cases[] = {
            {"accepted", FakeAnswer::json(QByteArray("{}")), 0},
            {"refused", FakeAnswer::json(QByteArray("{}"), 500), 1},
    };
    Language offered;
    offered.languageCodes = {QStringLiteral("fr"), QStringLiteral("en")};
    languages->emitState(LanguageState{StatusEnum::success, offered});
    signIn();
    DrawerView &view = showDrawer();
    // Both cases use the same drawer, so the second starts in the language the first left: French
    // to English when accepted, then English to French when refused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing the requests, the one sent in the first case would satisfy the wait of
        // the second at once.
        notify.clear();
        server.clearRequests();
        server.route("POST", "/api/utilisateur/update_language", c.answer);
        QTest::mouseClick(view.rows("language")[0], Qt::LeftButton);
        auto *dialog = window.findChild<LanguageDialog *>();
        ASSERT_NE(dialog, nullptr);
        // The tiles are fr at 0 and en at 1, so this picks whichever language is not current.
        const int other = dialog->picker()->chosen() == u"fr" ? 1 : 0;
        QTest::mouseClick(dialog->picker()->tiles()[other], Qt::LeftButton);
        QTest::mouseClick(dialog->picker()->validateButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor(
                [&] { return !server.requestsTo("/api/utilisateur/update_language").isEmpty(); }));
        // A request that has arrived is not yet answered. The language bloc has to finish to know
        // of a 500, and the authentication bloc to have taken the choice into the session; only
        // then can a missing notice be believed.
        runSync(languages->idle());
        runSync(auth->idle());
        settle();
        // In the language just chosen, as the drawer's texts are.
        const QString error = translations.tr(QStringLiteral("Update error"));
        // Each call adds 1 if it is an error with exactly this text and 0 if not, so other notices
        // do not disturb the count.
        int notices = 0;
        for (const auto &call : notify.calls())
            notices += call.kind == NoticeKind::Error && call.text == error;
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(selectLanguageCode(*auth), translations.language()) << "the session keeps it";
    }
}

TEST_F(DrawerTest, ALanguageDialogOpenedBeforeTheLanguagesArriveFillsInWhenTheyDo)
{
    signIn();
    DrawerView &view = showDrawer();
    QTest::mouseClick(view.rows("language")[0], Qt::LeftButton);
    auto *dialog = window.findChild<LanguageDialog *>();
    ASSERT_NE(dialog, nullptr);
    // No language state has been emitted yet, so the picker opens without tiles.
    EXPECT_TRUE(dialog->picker()->tiles().isEmpty());

    Language offered;
    offered.languageCodes = {QStringLiteral("fr"), QStringLiteral("ar")};
    languages->emitState(LanguageState{StatusEnum::success, offered});
    // The same dialog object is read straight after the emit: it has to fill itself without being
    // opened again.
    ASSERT_EQ(dialog->picker()->tiles().size(), 2);
    QTest::mouseClick(dialog->picker()->tiles()[1], Qt::LeftButton);
    EXPECT_EQ(dialog->picker()->chosen(), "ar");
}

TEST_F(DrawerTest, LogoutSignsOutAndOpensSignInAlone)
{
    signIn();
    // Set to true beforehand, so the check after the logout proves that the flag was cleared.
    registry.get<LoginBloc>().add(LoginNavigatedEvent{true});
    DrawerView &view = showDrawer();
    QPushButton *logout = window.findChild<QPushButton *>(QStringLiteral("drawerLogout"));
    ASSERT_EQ(logout, view.logoutButton());
    QTest::mouseClick(logout, Qt::LeftButton);
    EXPECT_TRUE(notify.callsOf(RecordingNotify::Op::ActionDialog).isEmpty())
            << "nothing unsent: no question";
    // The sign-in screen opens while the click is handled; the session ends later, which is why
    // its state is waited for at the end.
    ASSERT_FALSE(navigator.calls().isEmpty());
    EXPECT_EQ(navigator.calls().last().op, RecordingNavigator::Op::PushAndRemoveAll);
    EXPECT_EQ(navigator.calls().last().route, "login");
    EXPECT_FALSE(registry.get<LoginBloc>().state().isNavigated);
    ASSERT_TRUE(waitFor([&] { return auth->state().status == AuthenticationStatus::unknown; }));
}

TEST_F(DrawerTest, ALanguageChosenWithTheDrawerOpenMovesItAndRenamesItsEntries)
{
    // The drawer's texts come from the translations in its context: no global service is set
    // (a program start run earlier in this process leaves the program's own).
    // Put back for the next tests, whatever this one asserts.
    struct Restore
    {
        TranslationService &translations;
        const TranslationService *global;
        // A destructor, so it also runs when an ASSERT leaves the test early. The global pointer
        // goes back to what it was, even if that was null.
        ~Restore()
        {
            setCurrentTranslations(global);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
            translations.setLanguage(QStringLiteral("fr"));
        }
    } restore{translations, currentTranslations()};
    // With no global service, a text that is not taken from the context could not turn Arabic, and
    // the checks below would show it.
    setCurrentTranslations(nullptr);
    signIn();
    auto *frame = new DrawerScaffold(context(), new QLabel(QStringLiteral("body")));
    column->addWidget(frame);
    window.show();
    settle();
    frame->openDrawer();
    auto *panel = window.findChild<QWidget *>(QStringLiteral("navigationDrawer"));
    ASSERT_NE(panel, nullptr);
    // Reading from the left, the panel starts at the left edge.
    EXPECT_EQ(panel->x(), 0);

    // Two calls, because here the application's direction does not come with the fixture's
    // translations and has to be set beside them.
    translations.setLanguage(QStringLiteral("ar"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    auto *logout = window.findChild<QPushButton *>(QStringLiteral("drawerLogout"));
    ASSERT_NE(logout, nullptr);
    // The drawer relabels itself on a later turn of the event loop: waited for, not timed.
    const QString arabic = translations.tr(QStringLiteral("Déconnexion"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return logout->text() == arabic; }, 10000))
            << logout->text().toStdString();
    // QRect::right() is x + width - 1, so in a frame 390 wide a panel flush with the right edge
    // ends at 389.
    EXPECT_EQ(panel->geometry().right(), frame->width() - 1);
    // Were the Arabic text missing and the French key returned, the wait above would succeed at
    // once. This catches it.
    EXPECT_NE(logout->text(), "Déconnexion");
    EXPECT_TRUE(frame->title()->alignment() & Qt::AlignRight);
    auto *name = panel->findChild<QLabel *>(QStringLiteral("drawerName"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->alignment() & Qt::AlignRight);
}

TEST_F(DrawerTest, TheFrameOpensTheDrawerOverTheScreenAndATapBesideItClosesIt)
{
    signIn();
    DrawerItem documents{"menu-3",   "Documents", std::nullopt, QStringLiteral("/document"), 0,
                         ValueMap{}, {}};
    setMenu({documents}, "menu-3");
    auto *frame = new DrawerScaffold(context(), new QLabel(QStringLiteral("body")));
    column->addWidget(frame);
    window.show();
    settle();
    EXPECT_EQ(frame->title()->text(), "Documents");
    auto *toggle = window.findChild<QAbstractButton *>(QStringLiteral("drawerToggle"));
    ASSERT_NE(toggle, nullptr);
    auto *panel = window.findChild<QWidget *>(QStringLiteral("navigationDrawer"));
    ASSERT_NE(panel, nullptr);
    // The panel exists from the start and is hidden; opening and closing change only its
    // visibility, so the same pointer serves to the end.
    EXPECT_FALSE(panel->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());
    // 390 is the window width given in SetUp, which the frame fills.
    EXPECT_EQ(panel->width(), DrawerScaffold::drawerWidth(390));
    auto *barrier = window.findChild<QWidget *>(QStringLiteral("drawerBarrier"));
    // Near the right edge of the 390 wide window, away from the panel that opens from the left.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(380, 300));
    EXPECT_FALSE(panel->isVisible());
}

TEST(DrawerLogic, TheEntryOfWorkWaitingCountsItAndHidesWithNone)
{
    const TranslationService arabic(tarvik::testing::sourcePath(u"assets"), QStringLiteral("ar"));
    // No work gives an empty text, with or without translations.
    EXPECT_TRUE(pendingWorkLabel(0, nullptr).isEmpty());
    // Without a service the French source text is used as it stands. One piece takes its own
    // singular sentence, not the plural with a 1 in it.
    EXPECT_EQ(pendingWorkLabel(1, nullptr), "1 modification en attente d'envoi");
    EXPECT_EQ(pendingWorkLabel(3, nullptr), "3 modifications en attente d'envoi");
    // The sentence is translated with its %1 still in place, and the number is put in afterwards.
    EXPECT_EQ(pendingWorkLabel(3, &arabic),
              arabic.tr(QStringLiteral("%1 modifications en attente d'envoi")).arg(3));
    // Makes sure that the Arabic sentence exists: a missing one could give French on both sides of
    // the comparison above.
    EXPECT_NE(pendingWorkLabel(3, &arabic), pendingWorkLabel(3, nullptr));
}

// The drawer over the registry's replay, with a queue of the signed-in user's work.
class DrawerWorkTest : public DrawerTest
{
public:
    void SetUp() override
    {
        DrawerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        replay = &registry.get<offline::OfflineReplay>();
        // The replay and the fixture share the queue, so a test can go on adding work and setting
        // answers through `work`.
        replay->addQueue(40, work);
        // The same id as in signIn(). The pending entry counts the work of the session user, so
        // with another id it would stay hidden.
        replay->setSessionUser(21);
        // The warning's texts are the interface's: French here, whatever an earlier program
        // start in this process left.
        global = currentTranslations();
        setCurrentTranslations(nullptr);
    }
    void TearDown() override
    {
        setCurrentTranslations(global);
        DrawerTest::TearDown();
        replay = nullptr;
    }
    // Each piece needs its own key. The process number is 30 + key, so key 1 belongs to process
    // 31, which the logout test uses to pick one piece out.
    void queueWork(qint64 key)
    {
        work->queue(key, QStringLiteral("Valeurs du processus « Ronde %1 »").arg(key), 30 + key);
        settle();
    }
    // The recorder keeps the dialog's content as a function that builds the widget, so it is built
    // here under a temporary parent. The text is returned by value because the parent deletes the
    // content on return. Missing content or a missing label gives an empty text, which fails the
    // comparison at the caller.
    QString dialogText(const RecordingNotify::Call &call, const char *name)
    {
        QWidget parent;
        QWidget *content = call.action.content ? call.action.content(&parent) : nullptr;
        auto *label = content ? content->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }

    std::shared_ptr<ScriptedReplayQueue> work = std::make_shared<ScriptedReplayQueue>(
            QStringLiteral("processAction"), QStringLiteral("values"),
            QStringLiteral("Valeurs des formulaires"));
    // Belongs to the registry; set in SetUp and dropped again in TearDown.
    offline::OfflineReplay *replay = nullptr;
    const TranslationService *global = nullptr;
};

TEST_F(DrawerWorkTest, TheEntryOfWorkWaitingShowsOnlyWhileThereIsSomeAndOpensTheList)
{
    signIn();
    DrawerView &view = showDrawer();
    EXPECT_TRUE(view.rows("pending").isEmpty());

    // Queued with the drawer already open, so the row has to appear and then recount without a new
    // view.
    queueWork(1);
    ASSERT_EQ(texts(view.rows("pending")), QStringList{"1 modification en attente d'envoi"});
    queueWork(2);
    ASSERT_EQ(texts(view.rows("pending")), QStringList{"2 modifications en attente d'envoi"});
    QTest::mouseClick(view.rows("pending")[0], Qt::LeftButton);
    ASSERT_FALSE(navigator.calls().isEmpty());
    EXPECT_EQ(navigator.calls().last().op, RecordingNavigator::Op::Push);
    EXPECT_EQ(navigator.calls().last().route, "/processSyncing");

    // Another user's work is not this user's to see.
    replay->setSessionUser(22);
    settle();
    EXPECT_TRUE(view.rows("pending").isEmpty());
    // Back to the author of the work: the change of user has only hidden it, and the run below
    // still has both pieces to send.
    replay->setSessionUser(21);
    settle();
    // Each piece is reported as sent, so one run empties the queue.
    work->answer = [](const ValueMap &) {
        return offline::WorkOutcome::sent();
    };
    runSync(replay->run());
    settle();
    EXPECT_TRUE(view.rows("pending").isEmpty()) << "gone once sent";
}

TEST_F(DrawerWorkTest, LogoutWithUnsentWorkWarnsFirstAndSignsOutOnlyOnConfirmation)
{
    signIn();
    registry.get<LoginBloc>().add(LoginNavigatedEvent{true});
    queueWork(1);
    queueWork(2);
    queueWork(3);
    // Keys 1, 2 and 3 belong to processes 31, 32 and 33. Process 31 is refused with 422 and the
    // other two are kept for later, which gives the warning its numbers: 3 unsent, of which 2 go
    // at the next sign-in and 1 awaits a decision.
    work->answer = [](const ValueMap &entry) {
        return entry.value("process") == Value(31)
                ? offline::WorkOutcome::refused(422, QStringLiteral("Non"))
                : offline::WorkOutcome::kept(QStringLiteral("503"));
    };
    // Run before the logout is tapped, so the refusal is already on record when the warning is put
    // together.
    runSync(replay->run());
    DrawerView &view = showDrawer();
    QTest::mouseClick(view.logoutButton(), Qt::LeftButton);
    const QList<RecordingNotify::Call> asked = notify.callsOf(RecordingNotify::Op::ActionDialog);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].action.actionLabel, "Se déconnecter");
    EXPECT_EQ(asked[0].action.look, ActionLook::Plain);
    EXPECT_EQ(dialogText(asked[0], "logoutWarningHeadline"),
              "3 modifications ne sont pas encore envoyées");
    EXPECT_EQ(dialogText(asked[0], "logoutWarningDetail"),
              "Elles restent sur cet appareil. 2 modifications seront envoyées à votre prochaine "
              "connexion. 1 modification refusée par le serveur attend votre décision.");
    // Time for a navigation that might come late, so that the empty list below means something.
    settle();
    EXPECT_TRUE(navigator.calls().isEmpty()) << "nothing happens before the answer";
    EXPECT_EQ(auth->state().status, AuthenticationStatus::authenticated);

    // Plays the user's confirmation. The recorder does not answer dialogs by itself, so without
    // this call the logout would go no further.
    asked[0].onConfirm();
    ASSERT_FALSE(navigator.calls().isEmpty());
    EXPECT_EQ(navigator.calls().last().route, "login");
    // The sign-in screen is opened first and the session ends after it. The checks below need the
    // session to be over.
    ASSERT_TRUE(waitFor([&] { return auth->state().status == AuthenticationStatus::unknown; }));
    // The work stays the signed-out user's, and nothing is sent without a session.
    EXPECT_EQ(replay->sessionUser(), std::nullopt);
    EXPECT_EQ(offline::records::authorOf(QStringLiteral("values"), MapKey(qint64(1))), 21);
    // The refused piece and the two kept ones are all still in the box: signing out deletes none
    // of them.
    EXPECT_EQ(work->box().keys().size(), 3);
}

TEST_F(DrawerWorkTest, TheWarningCountsOnePieceInTheSingular)
{
    signIn();
    // Queued but not run, so nothing has been refused. The detail then has no part about a
    // decision, and staying and being sent are said in one singular sentence.
    queueWork(1);
    DrawerView &view = showDrawer();
    QTest::mouseClick(view.logoutButton(), Qt::LeftButton);
    const QList<RecordingNotify::Call> asked = notify.callsOf(RecordingNotify::Op::ActionDialog);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(dialogText(asked[0], "logoutWarningHeadline"),
              "1 modification n'est pas encore envoyée");
    EXPECT_EQ(dialogText(asked[0], "logoutWarningDetail"),
              "Elle reste sur cet appareil et sera envoyée à votre prochaine connexion.");
}
