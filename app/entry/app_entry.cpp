#include "config/api_client.h"
#include "config/request_hooks.h"
#include "core/async.h"
#include "core/log.h"
#include "database/data_base.h"
#include "entry/app_entry_api.h"
#include "modules/splash/splash_view.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <cstdio>

namespace {

QPointer<QWidget> g_rootView;
// The native services; the root view reaches them from here once it needs them.
tarvik::PlatformRegistry *g_platform = nullptr;

int fail(const TarvikHostContext *ctx, const char *why)
{
    if (ctx && ctx->error && ctx->errorSize > 0)
        std::snprintf(ctx->error, ctx->errorSize, "%s", why);
    return 1;
}

// Where no screen exists the host's line on the error output is the only report.
void tellUser(QWidget *window, const QString &text)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox::warning(window, QCoreApplication::applicationName(), text);
}

enum class StoreStart : quint8 {
    GoOn,
    EndQuietly, // a new process of the program has been started
    Refused, // ctx->error says why
};

// Opens the local store before anything uses it.
StoreStart openStore(const TarvikHostContext *ctx)
{
    tarvik::StoreOpening opening = tarvik::StoreOpening::Failed;
    try {
        // Opening reads every box in turn; a large store may take a while.
        opening = tarvik::runSync(tarvik::DataBase::initialStore(), 10 * 60 * 1000);
    } catch (const std::exception &e) {
        qCWarning(tarvik::lcApp) << "The local store cannot be opened:" << e.what();
    }
    switch (opening) {
    case tarvik::StoreOpening::Opened:
        return StoreStart::GoOn;
    case tarvik::StoreOpening::Restarting:
        return StoreStart::EndQuietly;
    case tarvik::StoreOpening::Locked:
        tellUser(ctx->window,
                 QStringLiteral("L'application est déjà ouverte dans une autre "
                                "fenêtre."));
        fail(ctx, "another instance of the program is running");
        return StoreStart::Refused;
    case tarvik::StoreOpening::Failed:
        break;
    }
    tellUser(ctx->window,
             QStringLiteral("Les données locales de l'application ne peuvent pas "
                            "être ouvertes."));
    fail(ctx, "the local store cannot be opened");
    return StoreStart::Refused;
}

int start(const TarvikHostContext *ctx)
{
    if (!ctx || ctx->size < sizeof(TarvikHostContext))
        return fail(ctx, "the host passed no usable start context");
    if (ctx->apiVersion != TARVIK_APP_API_VERSION)
        return fail(ctx, "the host speaks another version of the application interface");
    if (!ctx->window || !ctx->window->layout())
        return fail(ctx, "the host gave no window to put the application view in");
    if (g_rootView)
        return fail(ctx, "the application view already exists");

    switch (openStore(ctx)) {
    case StoreStart::GoOn:
        break;
    case StoreStart::EndQuietly:
        // The host ends with status 0 once its loop runs, without ever showing the window.
        ctx->window->setAttribute(Qt::WA_DontShowOnScreen);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        return 0;
    case StoreStart::Refused:
        return 1;
    }

    // The base address comes with the environment configuration; the hooks are in place before
    // the first request.
    tarvik::installRequestHooks(tarvik::ApiClient::shared(), tarvik::Store::shared());
    g_platform = ctx->platform;
    auto *root = new tarvik::SplashView(ctx->window);
    ctx->window->layout()->addWidget(root);
    g_rootView = root;
    return 0;
}

void stop()
{
    delete g_rootView.data();
    g_platform = nullptr;
}

const TarvikAppEntry g_entry{TARVIK_APP_API_VERSION, &start, &stop};

} // namespace

extern "C" __attribute__((visibility("default"))) const TarvikAppEntry *tarvik_app_entry_v1()
{
    return &g_entry;
}
