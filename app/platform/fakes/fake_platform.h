/*
 * Bundles the fakes with a registry already filled with them, so a test changes a service through
 * its member while the code under test finds that same object through the registry.
 */
#pragma once

#include "platform/fakes/fake_media.h"
#include "platform/fakes/fake_services.h"
#include "platform/fakes/fake_web.h"
#include "platform/platform_registry.h"

namespace tarvik::fakes {

// One of each stand-in, registered in the host's order, for code that takes the registry.
struct FakePlatform
{
    FakeDeepLinks deepLinks;
    FakeAudioPlayerFactory audioPlayer;
    FakeCameraService camera;
    FakeConnectivity connectivity;
    FakeWebViewWindowFactory webViewWindow;
    FakeFileDialogs fileDialogs;
    FakeInAppWebViewFactory inAppWebView;
    InMemorySecureStore secureStore;
    FakeGeolocation geolocation;
    FakeAudioRecorderFactory audioRecorder;
    FakePdfSupport pdf;
    FakeUrlLauncher urlLauncher;
    // Declared last, so it is built after the services it is given and destroyed before them.
    PlatformRegistry registry;

    FakePlatform()
    {
        // The template argument names the interface rather than the fake, so code asking for the
        // interface finds it.
        registry.add<DeepLinkSource>("deep_links", &deepLinks);
        registry.add<AudioPlayerFactory>("audio_player", &audioPlayer);
        registry.add<CameraService>("camera", &camera);
        registry.add<ConnectivityMonitor>("connectivity", &connectivity);
        registry.add<WebViewWindowFactory>("web_view_window", &webViewWindow);
        registry.add<FileDialogs>("file_dialogs", &fileDialogs);
        registry.add<InAppWebViewFactory>("in_app_web_view", &inAppWebView);
        registry.add<SecureCredentialStore>("secure_store", &secureStore);
        registry.add<Geolocation>("geolocation", &geolocation);
        registry.add<AudioRecorderFactory>("audio_recorder", &audioRecorder);
        registry.add<PdfSupport>("pdf", &pdf);
        registry.add<UrlLauncher>("url_launcher", &urlLauncher);
    }
    // The registry is given the addresses of this object's members; a copy would have its own
    // fakes but a registry made for the original's.
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;
};

} // namespace tarvik::fakes
