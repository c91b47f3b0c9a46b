/*
 * Checks how the program starts: startApplication runs a list of replaceable steps in a fixed
 * order and turns whatever stops it into an outcome, a message for the user and a reason. Recorder
 * supplies steps that note their turn and fail on request, so the failures can be walked through
 * without a real store or settings file. Another test swaps one step to see which language a
 * refusal speaks. The last one runs the standard steps against a local fake server and a temporary
 * home, then looks at the process-wide objects they leave: settings, client, translations,
 * storage, navigator and notices.
 */
#include "modules/app/app_start.h"
#include "theme/assets.h"

#include "components/core/window_notify.h"
#include "components/shared/splash_view.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "config/logger.h"
#include "config/program_restart.h"
#include "config/secure_storage.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "database/store.h"
#include "models/equipment/asset_fields.h"
#include "modules/app/app_view.h"
#include "modules/app/stacked_navigator.h"
#include "platform/fakes/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace tarvik;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;

namespace {

// Steps that record their turn; each does what the case says instead of its work.
struct Recorder
{
    // Names in the order the steps were entered. A step that throws is listed too, because it
    // appends its name first.
    QStringList ran;
    // Lives in the recorder, so the pointer in a StartResult is good only while the recorder
    // exists.
    QWidget root;

    // The closures hold this recorder by pointer, so it must outlive the steps. The store is
    // steered by `opening` and `storeThrows` and ignores `failing`, as does the root view.
    StartSteps steps(const QString &failing, StoreOpening opening,
                     std::function<void()> storeThrows = {})
    {
        const auto step = [this, failing](const char *name) {
            return [this, failing, name] {
                ran << QString::fromLatin1(name);
                if (failing == QLatin1String(name))
                    throw std::runtime_error("step failed");
            };
        };
        StartSteps s;
        s.bindPlatform = step("platform");
        // Written out instead of made by `step`: a refused setting arrives as an EnvironmentError,
        // and the text of that error is expected in the user's message.
        s.initConfig = [this, failing] {
            ran << QStringLiteral("config");
            if (failing == u"config")
                throw EnvironmentError("TARVIK_API_HOST: must use https");
        };
        // The turn is noted before the throw, so a store that throws still counts as the fourth
        // step. Calling an empty std::function would itself throw, hence the test before the call.
        s.openStore = [this, opening, storeThrows] {
            ran << QStringLiteral("store");
            if (storeThrows)
                storeThrows();
            return opening;
        };
        s.installRequestHooks = step("hooks");
        s.initLogger = step("logger");
        s.createTranslations = step("translations");
        s.runRootView = [this]() -> QWidget * {
            ran << QStringLiteral("root");
            return &root;
        };
        return s;
    }
};

} // namespace

TEST(AppStart, RunsItsStepsInOrderAndStopsAtTheFirstThatFails)
{
    // Each case expects a prefix of this list: a stepsRun of 4 gives platform, translations,
    // config, store. Translations come ahead of config and store, so a refusal from either can
    // already be put in the user's language.
    const QStringList all{"platform", "translations", "config", "store", "hooks", "logger", "root"};
    struct Case
    {
        const char *name;
        QString failing;
        StoreOpening opening;
        // When set it throws before `opening` is returned, so the opening given in such a row has
        // no effect.
        std::function<void()> storeThrows;
        StartOutcome outcome;
        // Includes the step that failed: config is the third, so refused settings give 3.
        qsizetype stepsRun;
        // A piece of the message, not the whole; read as UTF-8 because the French ones carry
        // accents.
        const char *userMessageHolds;
    };
    // Four steps run in each row that ends at the store, but the endings differ. An ordinary
    // exception there gets the same words as StoreOpening::Failed, while a ProgramRestartError
    // gets its own, asking the user to start the program again.
    const Case cases[] = {
            {"all steps", {}, StoreOpening::Opened, {}, StartOutcome::Running, 7, ""},
            {"refused settings",
             "config",
             StoreOpening::Opened,
             {},
             StartOutcome::Refused,
             3,
             "must use https"},
            {"store restarting", {}, StoreOpening::Restarting, {}, StartOutcome::Restarting, 4, ""},
            {"store locked",
             {},
             StoreOpening::Locked,
             {},
             StartOutcome::Refused,
             4,
             "déjà ouverte"},
            {"store failed",
             {},
             StoreOpening::Failed,
             {},
             StartOutcome::Refused,
             4,
             "ne peuvent pas"},
            {"adapters refused",
             {},
             StoreOpening::AdaptersRefused,
             {},
             StartOutcome::Refused,
             4,
             "erreur interne"},
            {"store opening throws",
             {},
             StoreOpening::Opened,
             [] { throw std::runtime_error("disk gone"); },
             StartOutcome::Refused,
             4,
             "ne peuvent pas"},
            {"restart could not start",
             {},
             StoreOpening::Restarting,
             [] { throw ProgramRestartError("no such program"); },
             StartOutcome::Refused,
             4,
             "Relancez"},
            {"logger fails",
             "logger",
             StoreOpening::Opened,
             {},
             StartOutcome::Refused,
             6,
             "step failed"},
    };
    for (const Case &c : cases) {
        // Fresh for each case, so `ran` starts empty and the root pointer can only be this case's.
        Recorder recorder;
        const StartResult result
                = startApplication(recorder.steps(c.failing, c.opening, c.storeThrows));
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(recorder.ran, all.mid(0, c.stepsRun)) << c.name;
        EXPECT_EQ(result.rootView, c.outcome == StartOutcome::Running ? &recorder.root : nullptr)
                << c.name;
        EXPECT_TRUE(result.userMessage.contains(QString::fromUtf8(c.userMessageHolds)))
                << c.name << ": " << result.userMessage.toStdString();
        // A reason goes with a refusal and with nothing else: a restart is not an error and gives
        // none.
        EXPECT_EQ(result.reason.isEmpty(), c.outcome != StartOutcome::Refused) << c.name;
    }
}

TEST(AppStart, ARefusalReadsInTheDevicesLanguage)
{
    // setCurrentTranslations takes a pointer, so this service has to live until the pointer is
    // withdrawn below.
    TranslationService arabic{tarvik::testing::sourcePath(u"assets"), QStringLiteral("ar")};
    Recorder recorder;
    StartSteps steps = recorder.steps({}, StoreOpening::Locked);
    // Takes the place of the recording step. The store refuses one step after config, by which
    // time Arabic is in force.
    steps.createTranslations = [&arabic] {
        setCurrentTranslations(&arabic);
    };
    const StartResult result = startApplication(steps);
    // Withdrawn while `arabic` still exists; otherwise later tests in this process would be left
    // with a dangling pointer.
    setCurrentTranslations(nullptr);
    EXPECT_EQ(result.outcome, StartOutcome::Refused);
    EXPECT_EQ(result.userMessage,
              arabic.tr(QStringLiteral("L'application est déjà ouverte dans une autre fenêtre.")));
    // If the sentence had no translation and tr gave back its key, the comparison above would hold
    // with French on both sides. This one would not.
    EXPECT_FALSE(result.userMessage.contains(u"fenêtre"));
}

// The program's own steps, once per process as in the program.
TEST(AppStart, TheProgramsStepsRunTheRootViewOverTheConfiguredServer)
{
    QTemporaryDir home;
    // Set before the steps run, so that data paths derived from it fall inside the temporary
    // directory.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qunsetenv(DataBase::kRestartCountVariable);
    FakeServer server;
    ASSERT_TRUE(server.listen());
    server.route("GET", QStringLiteral("/app"), FakeAnswer::json(QByteArray("{}")));
    const QString ini = home.filePath(QStringLiteral("tarvik.ini"));
    {
        // The scope closes the file, which flushes the line to disk before the steps read it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("apiHost=" + server.baseUrl().toString().toUtf8() + "\n");
    }
    const QString apiHost = server.baseUrl().toString(QUrl::StripTrailingSlash);

    fakes::FakePlatform platform;
    QWidget window;
    new QVBoxLayout(&window);
    window.resize(800, 600);
    StartContext context;
    context.window = &window;
    context.platform = &platform.registry;
    context.assetsDir = tarvik::testing::sourcePath(u"assets");
    context.settingsFile = ini;
    // Environment is one object for the process, so it is reset for the steps to fill it from this
    // test's file.
    Environment::resetForTesting();

    const StartResult result = startApplication(StartSteps::standard(context));
    ASSERT_EQ(result.outcome, StartOutcome::Running) << result.reason.toStdString();
    // Owned from here, so the test can choose when the view goes. Declared after the window, it is
    // also destroyed before it on an early return, and the window does not delete the same widget
    // again.
    std::unique_ptr<QWidget> root(result.rootView);
    window.show();

    // One address for everything.
    EXPECT_EQ(Environment::instance().apiHost(), apiHost);
    EXPECT_EQ(ApiClient::shared().baseUrl(), QUrl(apiHost));
    EXPECT_EQ(ReadContext::forServer(ApiClient::shared().baseUrl()).apiHost, apiHost);
    // No step went to the network.
    EXPECT_TRUE(server.requests().isEmpty());
    // The hooks are on the client.
    runSync(ApiClient::shared().get(QStringLiteral("/app")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.lastRequest().header("platform"), QByteArray("mobile"));

    EXPECT_NO_THROW(logger());
    ASSERT_NE(translationService(), nullptr);
    // Compared with the same choice made afresh, not with a fixed code, so the test holds whatever
    // the machine's locale is.
    EXPECT_EQ(translationService()->language(),
              TranslationService::chooseLocale(TranslationService::deviceLocaleName()));
    // The layouts read from the right in Arabic only, from the start and at each switch.
    EXPECT_EQ(QGuiApplication::layoutDirection(),
              translationService()->isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Nothing is started again between the switches, so the direction has to follow the service
    // itself. German after Arabic shows that it also turns back.
    translationService()->setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    translationService()->setLanguage(QStringLiteral("de"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    runSync(Storage::shared().write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(platform.secureStore.values.value(QStringLiteral("k")), QStringLiteral("v"));

    // The screens find their pictures and fonts in the program's assets.
    EXPECT_EQ(assetPath(u"images"), tarvik::testing::sourcePath(u"assets/images"));
    EXPECT_NE(window.layout()->indexOf(root.get()), -1);
    ASSERT_NE(rootNavigator(), nullptr);
    EXPECT_EQ(rootNavigator()->currentRoute(), QStringLiteral("/"));
    auto *navigator = dynamic_cast<StackedNavigator *>(rootNavigator());
    ASSERT_NE(navigator, nullptr);
    EXPECT_NE(qobject_cast<SplashView *>(navigator->currentScreen()), nullptr);
    ASSERT_NE(dynamic_cast<WindowNotify *>(rootNotify()), nullptr);

    // A write that nobody waits for shows its failure in red.
    Q_EMIT Store::shared().writeReports().writeFailed(
            QStringLiteral("cache"), QStringLiteral("put"), QStringLiteral("disk full"));
    // Looked up straight after the signal, with no turn of the event loop between: the notice has
    // to be built within the emit.
    const auto *notice = window.findChild<QFrame *>(QStringLiteral("globalSnackBar"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->property("kind").toString(), QStringLiteral("error"));
    ASSERT_NE(notice->findChild<QLabel *>(), nullptr);
    EXPECT_TRUE(notice->findChild<QLabel *>()->text().contains(QStringLiteral("cache")));

    root.reset();
    EXPECT_EQ(rootNavigator(), nullptr);
    EXPECT_EQ(rootNotify(), nullptr);
    // Closed while `home` still exists, since its directory is removed at the end of the test.
    Store::shared().closeAll();
}
