#include "entry/app_entry_api.h"
#include "modules/splash/splash_view.h"

#include <QLayout>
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
