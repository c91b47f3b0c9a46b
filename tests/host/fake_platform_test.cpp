#include "platform/fakes/fake_platform.h"

#include <gtest/gtest.h>

using namespace tarvik;

TEST(FakePlatform, ServesEveryInterfaceFromItsRegistry)
{
    fakes::FakePlatform platform;
    const PlatformRegistry &r = platform.registry;
    EXPECT_EQ(r.get<DeepLinkSource>(), &platform.deepLinks);
    EXPECT_EQ(r.get<AudioPlayerFactory>(), &platform.audioPlayer);
    EXPECT_EQ(r.get<CameraService>(), &platform.camera);
    EXPECT_EQ(r.get<ConnectivityMonitor>(), &platform.connectivity);
    EXPECT_EQ(r.get<WebViewWindowFactory>(), &platform.webViewWindow);
    EXPECT_EQ(r.get<FileDialogs>(), &platform.fileDialogs);
    EXPECT_EQ(r.get<InAppWebViewFactory>(), &platform.inAppWebView);
    EXPECT_EQ(r.get<SecureCredentialStore>(), &platform.secureStore);
    EXPECT_EQ(r.get<Geolocation>(), &platform.geolocation);
    EXPECT_EQ(r.get<AudioRecorderFactory>(), &platform.audioRecorder);
    EXPECT_EQ(r.get<PdfSupport>(), &platform.pdf);
    EXPECT_EQ(r.get<UrlLauncher>(), &platform.urlLauncher);
}

TEST(FakePlatform, TheWebWindowHandlerDecidesWhichAddressesLoad)
{
    fakes::FakeWebViewWindowFactory factory;
    std::unique_ptr<WebViewWindow> window = factory.create(QStringLiteral("Sign in"));
    QList<QUrl> asked;
    window->setNavigationHandler([&](const QUrl &url) {
        asked.append(url);
        if (!url.path().startsWith(QLatin1String("/app")))
            return true;
        window->close();
        return false;
    });
    int closed = 0;
    Subscription subscription = window->onClosed([&] { ++closed; });
    window->open(QUrl(QStringLiteral("https://server.example/saml/login")));
    auto *fake = factory.made.first();
    EXPECT_TRUE(fake->navigate(QUrl(QStringLiteral("https://idp.example/auth"))));
    EXPECT_FALSE(fake->navigate(QUrl(QStringLiteral("https://server.example/app?access_token=t"))));
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(fake->loaded.size(), 2);
    EXPECT_EQ(closed, 1);
}
