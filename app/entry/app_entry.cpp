#include "config/environment.h"
#include "config/program_restart.h"
#include "entry/app_entry_api.h"
#include "modules/app/app_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <cstdio>

namespace {

QPointer<QWidget> g_rootView;
// The start-up's steps read it after start returns (the route table keeps the web views).
tarvik::StartContext g_context;

int fail(const TarvikHostContext *ctx, const QString &why)
{
    if (ctx && ctx->error && ctx->errorSize > 0)
        std::snprintf(ctx->error, ctx->errorSize, "%s", why.toUtf8().constData());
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

int start(const TarvikHostContext *ctx)
{
    if (!ctx || ctx->size < sizeof(TarvikHostContext))
        return fail(ctx, QStringLiteral("the host passed no usable start context"));
    if (ctx->apiVersion != TARVIK_APP_API_VERSION)
        return fail(ctx,
                    QStringLiteral("the host speaks another version of the application interface"));
    if (!ctx->window || !ctx->window->layout())
        return fail(ctx, QStringLiteral("the host gave no window to put the application view in"));
    if (g_rootView)
        return fail(ctx, QStringLiteral("the application view already exists"));

    // A restart repeats the words the host was given, Qt's own options included.
    QStringList arguments;
    for (int i = 0; i < ctx->argc; ++i)
        arguments.append(QString::fromUtf8(ctx->argv[i]));
    tarvik::setProgramArguments(arguments);

    g_context.window = ctx->window;
    g_context.platform = ctx->platform;
    g_context.assetsDir = QString::fromUtf8(ctx->assetsDir);
    g_context.settingsFile
            = QDir(QCoreApplication::applicationDirPath())
                      .filePath(QString::fromLatin1(tarvik::EnvironmentSettingNames::fileName));
    g_context.variables = QProcessEnvironment::systemEnvironment();

    const tarvik::StartResult result
            = tarvik::startApplication(tarvik::StartSteps::standard(g_context));
    switch (result.outcome) {
    case tarvik::StartOutcome::Running:
        g_rootView = result.rootView;
        return 0;
    case tarvik::StartOutcome::Restarting:
        // The new process runs; this one ends with status 0 once the host's loop runs, without
        // ever showing the window.
        ctx->window->setAttribute(Qt::WA_DontShowOnScreen);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        return 0;
    case tarvik::StartOutcome::Refused:
        break;
    }
    tellUser(ctx->window, result.userMessage);
    return fail(ctx, result.reason);
}

void stop()
{
    delete g_rootView.data();
    g_context.window = nullptr;
    g_context.platform = nullptr;
}

const TarvikAppEntry g_entry{TARVIK_APP_API_VERSION, &start, &stop};

} // namespace

extern "C" __attribute__((visibility("default"))) const TarvikAppEntry *tarvik_app_entry_v1()
{
    return &g_entry;
}
