#include "entry/app_entry_api.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // Collected before QApplication takes its own options out of argv.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

    QApplication app(argc, argv);
    const QString dataDir
            = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));

    QLibrary library(QDir(dataDir).filePath(QStringLiteral("app.so")));
    auto start = reinterpret_cast<TarvikAppStartFn>(library.resolve(TARVIK_APP_START_SYMBOL));
    auto stop = reinterpret_cast<TarvikAppStopFn>(library.resolve(TARVIK_APP_STOP_SYMBOL));
    if (!start || !stop) {
        std::fprintf(stderr, "tarvik_mobile: cannot load the application library: %s\n",
                     qPrintable(library.errorString()));
        return 1;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("tarvik_mobile"));
    window.setGeometry(10, 10, 1280, 720);

    std::vector<const char *> argp;
    for (const auto &a : args)
        argp.push_back(a.c_str());
    const QByteArray assets = QDir(dataDir).filePath(QStringLiteral("assets")).toUtf8();
    const TarvikHostContext ctx{TARVIK_APP_API_VERSION, int(argp.size()), argp.data(),
                                assets.constData(),     &window,          nullptr};
    if (start(&ctx) != 0) {
        std::fprintf(stderr, "tarvik_mobile: the application view could not be made\n");
        return 1;
    }
    window.show();
    const int rc = app.exec();
    stop();
    return rc;
}
