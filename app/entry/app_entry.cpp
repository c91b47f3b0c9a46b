#include "entry/app_entry_api.h"
#include "modules/splash/splash_view.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace {
QPointer<QWidget> g_rootView;
}

extern "C" __attribute__((visibility("default"))) int
tarvik_app_start_v1(const TarvikHostContext *ctx)
{
    if (!ctx || ctx->apiVersion != TARVIK_APP_API_VERSION || !ctx->window)
        return 1;
    auto *root = new tarvik::SplashView(ctx->window);
    auto *layout = new QVBoxLayout(ctx->window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    g_rootView = root;
    return 0;
}

extern "C" __attribute__((visibility("default"))) void tarvik_app_stop_v1()
{
    delete g_rootView.data();
}
