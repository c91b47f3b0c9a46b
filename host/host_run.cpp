#include "host_run.h"

#include "app_library.h"
#include "host_window.h"
#include "native_plugins.h"
#include "platform/platform_registry.h"

#include <QApplication>
#include <QDir>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace tarvik::host {

namespace {

void reportFailure(const QString &why)
{
    std::fprintf(stderr, "tarvik_mobile: %s\n", why.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Qt ends the process on its own when the windowing system cannot be reached. Until the
// window exists, that ends it with the status and the one line of a window that cannot be
// made.
QtMessageHandler g_previousHandler = nullptr;

void startupMessageHandler(QtMsgType type, const QMessageLogContext &context,
                           const QString &message)
{
    if (type == QtFatalMsg) {
        reportFailure(QStringLiteral("the window cannot be made: ")
                      + message.section(QLatin1Char('\n'), 0, 0));
        std::_Exit(1);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

int runHost(int &argc, char **argv, const std::vector<std::string> &entryArguments,
            const PlatformPreset &preset)
{
    g_previousHandler = qInstallMessageHandler(startupMessageHandler);
    // Web views share the window's graphics context; Qt needs to know before it starts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVIK_PROGRAM_VERSION));
    // Other top-level windows (sign-in pages) do not keep the program running.
    QApplication::setQuitOnLastWindowClosed(false);

    const QDir dataDir(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    AppLibrary library;
    if (!library.load(dataDir.filePath(QStringLiteral("app.so")))) {
        reportFailure(library.error());
        return 1;
    }

    NativePlugIns plugins;
    PlatformRegistry registry;
    HostWindow window;
    window.winId(); // makes the native window now, so a failure shows before the app starts
    if (!window.windowHandle()) {
        reportFailure(QStringLiteral("the window cannot be made"));
        return 1;
    }
    window.place();
    qInstallMessageHandler(g_previousHandler);

    // Registered before the application builds its root view, so every service answers from
    // the first frame on.
    if (preset)
        preset(registry);
    registerNativePlugIns(registry, plugins, entryArguments);

    std::vector<const char *> argumentPointers;
    argumentPointers.reserve(entryArguments.size() + 1);
    for (const std::string &word : entryArguments)
        argumentPointers.push_back(word.c_str());
    argumentPointers.push_back(nullptr);
    const QByteArray dataPath = dataDir.absolutePath().toUtf8();
    const QByteArray assetsPath = dataDir.filePath(QStringLiteral("assets")).toUtf8();
    char error[512] = {};
    const TarvikHostContext context{
            sizeof(TarvikHostContext),
            TARVIK_APP_API_VERSION,
            int(entryArguments.size()),
            argumentPointers.data(),
            dataPath.constData(),
            assetsPath.constData(),
            &window,
            &registry,
            error,
            sizeof(error),
    };
    const TarvikAppEntry *entry = library.entry();
    if (entry->start(&context) != 0) {
        const QString why = QString::fromUtf8(error).section(QLatin1Char('\n'), 0, 0);
        reportFailure(QStringLiteral("the application view could not be made")
                      + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return 1;
    }

    QObject::connect(&window, &HostWindow::closed, &application, &QCoreApplication::quit);
    window.show();
    application.exec();
    // The application deletes its root view while the window still exists.
    entry->stop();
    return 0;
}

} // namespace tarvik::host
