#include "audio_recorder/audio_recorder_plugin.h"
#include "camera/camera_plugin.h"
#include "connectivity/connectivity_plugin.h"
#include "deep_links/deep_links_plugin.h"
#include "file_dialogs/file_dialogs_plugin.h"
#include "in_app_web_view/in_app_web_view_plugin.h"
#include "url_launcher/url_launcher_plugin.h"
#ifdef TARVIK_TEST_SECURE_STORE
#include "core/async.h"
#include "secure_store/secure_store_plugin.h"
#endif

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

using namespace tarvik;
using namespace tarvik::plugins;

TEST(UrlLauncherRules, OnlyWebAndMailAddressesLeaveTheProgram)
{
    struct Case
    {
        const char *url;
        bool launchable;
    };
    const std::vector<Case> cases = {
            {"https://server.example/files/report.xlsx", true},
            {"HTTP://server.example/", true},
            {"mailto:someone@example.com", true},
            {"file:///C:/Windows/System32/calc.exe", false},
            {"javascript:alert(1)", false},
            {"ms-settings:privacy", false},
            {"https:///no-host", false},
            {"mailto:", false},
            {"/relative/path.pdf", false},
            {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLaunchableUrl(QUrl(QString::fromUtf8(c.url))), c.launchable) << c.url;
}

TEST(ConnectivityRules, MapsTheSystemStatusToConnectionKinds)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    struct Case
    {
        R reachability;
        M medium;
        ConnectionKind expected;
    };
    const std::vector<Case> cases = {
            {R::Disconnected, M::WiFi, ConnectionKind::none},
            {R::Online, M::WiFi, ConnectionKind::wifi},
            {R::Online, M::Ethernet, ConnectionKind::ethernet},
            {R::Site, M::Cellular, ConnectionKind::mobile},
            {R::Local, M::Bluetooth, ConnectionKind::bluetooth},
            {R::Online, M::Unknown, ConnectionKind::ethernet},
            {R::Unknown, M::Unknown, ConnectionKind::ethernet},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(connectivityFor(c.reachability, c.medium), ConnectivityResult{c.expected})
                << int(c.reachability) << " " << int(c.medium);
    }
}

TEST(DeepLinkRules, TakesTheFirstAbsoluteAddressAmongTheWords)
{
    EXPECT_EQ(launchLinkFrom({"--verbose", "C:\\Users\\me\\file.txt", "file:///tmp/x",
                              "tarvik://open/synthese/123?tableauId=7", "https://b.example/"}),
              QUrl("tarvik://open/synthese/123?tableauId=7"));
    EXPECT_TRUE(launchLinkFrom({"plain", "words"}).isEmpty());
    EXPECT_TRUE(launchLinkFrom({}).isEmpty());
}

TEST(DeepLinkRules, TheLaunchLinkReachesTheFirstListenerOnceFromTheEventLoop)
{
    DeepLinksPlugin plugin(QUrl("https://server.example/p/synthese/5?tableauId=2"));
    std::vector<QUrl> first;
    std::vector<QUrl> second;
    Subscription a = plugin.onLink([&](const QUrl &url) { first.push_back(url); });
    EXPECT_TRUE(first.empty()); // not from inside onLink
    QCoreApplication::processEvents();
    Subscription b = plugin.onLink([&](const QUrl &url) { second.push_back(url); });
    QCoreApplication::processEvents();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].path(), "/p/synthese/5");
    EXPECT_TRUE(second.empty());
}

TEST(FileDialogRules, BuildsNameFiltersFromExtensions)
{
    EXPECT_EQ(nameFilterFor({"Images", {"png", ".jpg", "*.jpeg"}}), "Images (*.png *.jpg *.jpeg)");
    EXPECT_EQ(nameFilterFor({"", {"pdf"}}), "*.pdf (*.pdf)");
    EXPECT_EQ(nameFilterFor({"All", {}}), "All (*)");
}

TEST(RecorderRules, ReportsThePeakLevelInDecibelsOfFullScale)
{
    const std::vector<qint16> silence(64, 0);
    const std::vector<qint16> full = {0, -32768, 100};
    const std::vector<qint16> half = {16384, -200};
    EXPECT_EQ(levelDbfs(silence.data(), qsizetype(silence.size())), kSilenceDbfs);
    EXPECT_EQ(levelDbfs(nullptr, 0), kSilenceDbfs);
    EXPECT_DOUBLE_EQ(levelDbfs(full.data(), qsizetype(full.size())), 0.0);
    EXPECT_NEAR(levelDbfs(half.data(), qsizetype(half.size())), -6.02, 0.01);
}

TEST(CameraRules, ChoosesTheLargestResolutionWithinThePreset)
{
    const QList<QSize> sizes = {{1920, 1080}, {640, 480}, {1280, 720}, {320, 240}, {3840, 2160}};
    EXPECT_EQ(chooseResolution(sizes, ResolutionPreset::low), 3);
    EXPECT_EQ(chooseResolution(sizes, ResolutionPreset::medium), 1);
    EXPECT_EQ(chooseResolution(sizes, ResolutionPreset::high), 2);
    EXPECT_EQ(chooseResolution(sizes, ResolutionPreset::veryHigh), 0);
    EXPECT_EQ(chooseResolution(sizes, ResolutionPreset::max), 4);
    // Nothing small enough: the smallest there is.
    EXPECT_EQ(chooseResolution({{1920, 1080}, {1280, 720}}, ResolutionPreset::low), 1);
    EXPECT_EQ(chooseResolution({}, ResolutionPreset::high), -1);
}

TEST(WebViewRules, CookiesTakeTheOriginHostAndDefaultPathWhenTheyHaveNone)
{
    WebCookie cookie;
    cookie.origin = QUrl("https://server.example:8443/app");
    cookie.name = "PHPSESSID";
    cookie.value = "abc";
    cookie.domain = "";
    cookie.path = "";
    cookie.httpOnly = true;
    cookie.secure = true;
    const QNetworkCookie plain = networkCookieFor(cookie);
    EXPECT_EQ(plain.name(), "PHPSESSID");
    EXPECT_EQ(plain.value(), "abc");
    EXPECT_EQ(plain.domain(), "server.example");
    EXPECT_EQ(plain.path(), "/");
    EXPECT_TRUE(plain.isHttpOnly());
    EXPECT_TRUE(plain.isSecure());
    EXPECT_EQ(plain.sameSitePolicy(), QNetworkCookie::SameSite::Lax);
    EXPECT_TRUE(plain.isSessionCookie());

    cookie.domain = ".example";
    cookie.path = "/api";
    cookie.sameSite = "Strict";
    const QNetworkCookie given = networkCookieFor(cookie);
    EXPECT_EQ(given.domain(), ".example");
    EXPECT_EQ(given.path(), "/api");
    EXPECT_EQ(given.sameSitePolicy(), QNetworkCookie::SameSite::Strict);
}

#ifdef TARVIK_TEST_SECURE_STORE
TEST(SecureStoreRules, WithoutAKeyRingCredentialsLiveInMemoryForTheRun)
{
    SecureStorePlugin store(QStringLiteral("tarvik_mobile_test"), false);
    EXPECT_TRUE(store.keepsInMemory());
    EXPECT_EQ(runSync(store.read(QStringLiteral("user"))), std::nullopt);
    runSync(store.write(QStringLiteral("user"), QStringLiteral("record")));
    EXPECT_EQ(runSync(store.read(QStringLiteral("user"))), QStringLiteral("record"));
    runSync(store.remove(QStringLiteral("user")));
    EXPECT_EQ(runSync(store.read(QStringLiteral("user"))), std::nullopt);
}

TEST(SecureStoreRules, TheKeyRingIsThereWhereTheSessionBusIs)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    EXPECT_TRUE(SecureStorePlugin::systemHasKeyRing());
#else
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const bool hadBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    QTemporaryDir runtimeDir;

    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
    EXPECT_FALSE(SecureStorePlugin::systemHasKeyRing());
    EXPECT_TRUE(SecureStorePlugin(QStringLiteral("tarvik_mobile_test")).keepsInMemory());

    QFile socket(runtimeDir.filePath(QStringLiteral("bus")));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();
    EXPECT_TRUE(SecureStorePlugin::systemHasKeyRing());

    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
    EXPECT_TRUE(SecureStorePlugin::systemHasKeyRing());

    if (hadBus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", runtime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
#endif
}
#endif
