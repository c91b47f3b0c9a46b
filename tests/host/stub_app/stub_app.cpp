// A stand-in for the application library: it records what the host hands it, then closes
// the window as a user would. TARVIK_STUB_REPORT names the report file; TARVIK_STUB_MODE
// "fail" makes start fail.

#include "entry/app_entry_api.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/camera.h"
#include "platform/connectivity.h"
#include "platform/deep_links.h"
#include "platform/file_dialogs.h"
#include "platform/geolocation.h"
#include "platform/in_app_web_view.h"
#include "platform/pdf_support.h"
#include "platform/platform_registry.h"
#include "platform/secure_store.h"
#include "platform/url_launcher.h"
#include "platform/web_view_window.h"

#include <QFile>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

// The lines gather here across start(), the timer and stop(), and reach the disk only in
// writeReport(). The two guarded pointers turn null by themselves when their widgets are
// destroyed, which stop() relies on.
QStringList g_report;
QPointer<QWidget> g_window;
QPointer<QWidget> g_root;

void writeReport()
{
    QFile file(qEnvironmentVariable("TARVIK_STUB_REPORT"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(g_report.join(QLatin1Char('\n')).toUtf8() + '\n');
}

QString geometryOf(const QRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Counts the interfaces the registry can serve; a host with all of them gives 12.
int servicesFound(const tarvik::PlatformRegistry &registry)
{
    using namespace tarvik;
    return int(registry.get<DeepLinkSource>() != nullptr)
            + int(registry.get<AudioPlayerFactory>() != nullptr)
            + int(registry.get<CameraService>() != nullptr)
            + int(registry.get<ConnectivityMonitor>() != nullptr)
            + int(registry.get<WebViewWindowFactory>() != nullptr)
            + int(registry.get<FileDialogs>() != nullptr)
            + int(registry.get<InAppWebViewFactory>() != nullptr)
            + int(registry.get<SecureCredentialStore>() != nullptr)
            + int(registry.get<Geolocation>() != nullptr)
            + int(registry.get<AudioRecorderFactory>() != nullptr)
            + int(registry.get<PdfSupport>() != nullptr)
            + int(registry.get<UrlLauncher>() != nullptr);
}

int start(const TarvikHostContext *ctx)
{
    g_report << QStringLiteral("size=%1").arg(ctx->size == sizeof(TarvikHostContext));
    g_report << QStringLiteral("argc=%1").arg(ctx->argc);
    // Arguments are written as hex, so a line break or odd byte in one cannot upset the line-based
    // report: "a b" becomes 612062.
    for (int i = 0; i < ctx->argc; ++i)
        g_report << QStringLiteral("arg=") + QString::fromLatin1(QByteArray(ctx->argv[i]).toHex());
    // Reads one place past the last argument, where the host must put a null as for C's main.
    g_report << QStringLiteral("argv-terminated=%1").arg(ctx->argv[ctx->argc] == nullptr);
    g_report << QStringLiteral("data=") + QString::fromUtf8(ctx->dataDir);
    g_report << QStringLiteral("assets=") + QString::fromUtf8(ctx->assetsDir);
    QStringList names;
    for (const QByteArray &name : ctx->platform->pluginNames())
        names << QString::fromLatin1(name);
    g_report << QStringLiteral("plugins=") + names.join(QLatin1Char(','));
    g_report << QStringLiteral("services=%1").arg(servicesFound(*ctx->platform));
    g_report << QStringLiteral("visible-at-start=%1").arg(ctx->window->isVisible());

    if (qEnvironmentVariable("TARVIK_STUB_MODE") == QLatin1String("fail")) {
        // Cuts the message to the host's buffer and ends it with a zero. The text has two lines,
        // so the host's handling of a line break is exercised too.
        std::snprintf(ctx->error, ctx->errorSize, "stub refused to start\nsecond line");
        writeReport();
        return 1;
    }

    g_window = ctx->window;
    // The window is the parent and would delete this widget itself, but stop() does so earlier if
    // both still live.
    g_root = new QWidget(ctx->window);
    ctx->window->layout()->addWidget(g_root);
    // Runs once events are processed, after start() has returned, so it sees the window as the
    // host then left it. It captures nothing and reads the globals, so it does not depend on `ctx`
    // outliving the call.
    QTimer::singleShot(0, ctx->window, [] {
        g_report << QStringLiteral("title=") + g_window->windowTitle();
        g_report << QStringLiteral("frame=") + geometryOf(g_window->frameGeometry());
        g_report << QStringLiteral("client=") + geometryOf(QRect(QPoint(), g_window->size()));
        g_report << QStringLiteral("visible=%1").arg(g_window->isVisible());
        g_report << QStringLiteral("root=") + geometryOf(g_root->geometry());
        g_window->close();
    });
    return 0;
}

void stop()
{
    g_report << QStringLiteral("stop-window-alive=%1").arg(!g_window.isNull());
    // If the window went first, the pointer is already null and the delete does nothing. Otherwise
    // the layout drops the widget, which the next line checks.
    delete g_root.data();
    g_report << QStringLiteral("stop-layout-empty=%1")
                        .arg(g_window && g_window->layout()->isEmpty());
    writeReport();
}

// What the host gets from the exported function: the interface version, then the two calls.
const TarvikAppEntry g_entry{TARVIK_APP_API_VERSION, &start, &stop};

} // namespace

#ifndef TARVIK_STUB_WITHOUT_ENTRY
// C linkage and default visibility keep the plain name findable in the library.
extern "C" __attribute__((visibility("default"))) const TarvikAppEntry *tarvik_app_entry_v1()
{
    return &g_entry;
}
#else
// This build exports only another name, so a lookup of tarvik_app_entry_v1 fails.
extern "C" __attribute__((visibility("default"))) const TarvikAppEntry *tarvik_app_entry_v0()
{
    return &g_entry;
}
#endif
