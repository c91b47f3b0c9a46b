/*
 * Makes the plug-ins built into the program and registers each with the platform registry under
 * its service interface. The list lives in forEachPlugIn, which hands a visitor the service type,
 * the plug-in type and the name of each entry. nativePlugInNames and registerNativePlugIns both
 * walk it, so names and registrations come in the same order. Registration builds an object
 * through makePlugIn, gives the registry a plain pointer and leaves ownership to NativePlugIns, so
 * that owner has to outlive any use of the services.
 */
#include "native_plugins.h"

#include "platform/platform_registry.h"

#ifdef TARVIK_PLUGIN_DEEP_LINKS
#include "deep_links/deep_links_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_AUDIO_PLAYER
#include "audio_player/audio_player_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_CAMERA
#include "camera/camera_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_CONNECTIVITY
#include "connectivity/connectivity_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_WEB_VIEW_WINDOW
#include "web_view_window/web_view_window_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_FILE_DIALOGS
#include "file_dialogs/file_dialogs_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_IN_APP_WEB_VIEW
#include "in_app_web_view/in_app_web_view_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_SECURE_STORE
#include "secure_store/secure_store_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_GEOLOCATION
#include "geolocation/geolocation_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_AUDIO_RECORDER
#include "audio_recorder/audio_recorder_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_PDF
#include "pdf/pdf_plugin.h"
#endif
#ifdef TARVIK_PLUGIN_URL_LAUNCHER
#include "url_launcher/url_launcher_plugin.h"
#endif

namespace tarvik::host {

// A vector's own destructor promises no order among its elements, so they are popped from the
// back: the last one kept goes first. Each shared_ptr<void> remembers the deleter of the type it
// was made for, so the plug-in's real destructor runs although the type is erased.
NativePlugIns::~NativePlugIns()
{
    while (!m_plugins.empty())
        m_plugins.pop_back();
}

namespace {

// The one place that knows the plug-ins. A plug-in whose Qt module was not found at build
// time is left out; the others keep their places.
template<class Visit>
void forEachPlugIn(Visit &&visit)
{
#ifdef TARVIK_PLUGIN_DEEP_LINKS
    // The two types are given explicitly because no call argument lets the compiler deduce them.
    // The order of these calls is the registration order.
    visit.template operator()<DeepLinkSource, plugins::DeepLinksPlugin>("deep_links");
#endif
#ifdef TARVIK_PLUGIN_AUDIO_PLAYER
    visit.template operator()<AudioPlayerFactory, plugins::AudioPlayerPlugin>("audio_player");
#endif
#ifdef TARVIK_PLUGIN_CAMERA
    visit.template operator()<CameraService, plugins::CameraPlugin>("camera");
#endif
#ifdef TARVIK_PLUGIN_CONNECTIVITY
    visit.template operator()<ConnectivityMonitor, plugins::ConnectivityPlugin>("connectivity");
#endif
#ifdef TARVIK_PLUGIN_WEB_VIEW_WINDOW
    visit.template operator()<WebViewWindowFactory, plugins::WebViewWindowPlugin>(
            "web_view_window");
#endif
#ifdef TARVIK_PLUGIN_FILE_DIALOGS
    visit.template operator()<FileDialogs, plugins::FileDialogsPlugin>("file_dialogs");
#endif
#ifdef TARVIK_PLUGIN_IN_APP_WEB_VIEW
    visit.template operator()<InAppWebViewFactory, plugins::InAppWebViewPlugin>("in_app_web_view");
#endif
#ifdef TARVIK_PLUGIN_SECURE_STORE
    visit.template operator()<SecureCredentialStore, plugins::SecureStorePlugin>("secure_store");
#endif
#ifdef TARVIK_PLUGIN_GEOLOCATION
    visit.template operator()<Geolocation, plugins::GeolocationPlugin>("geolocation");
#endif
#ifdef TARVIK_PLUGIN_AUDIO_RECORDER
    visit.template operator()<AudioRecorderFactory, plugins::AudioRecorderPlugin>("audio_recorder");
#endif
#ifdef TARVIK_PLUGIN_PDF
    visit.template operator()<PdfSupport, plugins::PdfPlugin>("pdf");
#endif
#ifdef TARVIK_PLUGIN_URL_LAUNCHER
    visit.template operator()<UrlLauncher, plugins::UrlLauncherPlugin>("url_launcher");
#endif
}

// The general case is a plug-in built without arguments. One that needs something at construction
// gets a specialisation below, which must stand before registerNativePlugIns first uses it.
template<class PlugIn>
std::shared_ptr<PlugIn> makePlugIn(const std::vector<std::string> &)
{
    return std::make_shared<PlugIn>();
}

#ifdef TARVIK_PLUGIN_DEEP_LINKS
template<>
std::shared_ptr<plugins::DeepLinksPlugin>
makePlugIn<plugins::DeepLinksPlugin>(const std::vector<std::string> &arguments)
{
    return std::make_shared<plugins::DeepLinksPlugin>(plugins::launchLinkFrom(arguments));
}
#endif

#ifdef TARVIK_PLUGIN_SECURE_STORE
template<>
std::shared_ptr<plugins::SecureStorePlugin>
makePlugIn<plugins::SecureStorePlugin>(const std::vector<std::string> &)
{
    // The keychain entries of this program.
    return std::make_shared<plugins::SecureStorePlugin>(QStringLiteral("tarvik_mobile"));
}
#endif

} // namespace

QByteArrayList nativePlugInNames()
{
    QByteArrayList names;
    // Only the name is used here; the type parameters are there to fit the visitor's shape, and no
    // plug-in is made.
    forEachPlugIn([&names]<class Service, class PlugIn>(const char *name) { names.append(name); });
    return names;
}

void registerNativePlugIns(PlatformRegistry &registry, NativePlugIns &owner,
                           const std::vector<std::string> &arguments)
{
    forEachPlugIn([&]<class Service, class PlugIn>(const char *name) {
        std::shared_ptr<PlugIn> plugin = makePlugIn<PlugIn>(arguments);
        // The pointer is taken before the move on the next line, which leaves `plugin` null.
        registry.add<Service>(name, plugin.get());
        owner.keep(std::move(plugin));
    });
}

} // namespace tarvik::host
