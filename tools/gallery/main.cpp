// `gallery [OUTPUT_DIR] [--only TEXT] [--size NAME]... [--check]`: renders every registered shot in
// every look into PNG files; --only keeps the groups whose name contains TEXT; --size keeps the
// sizes named (phone, tablet, desktop); --check also fails on a text below the contrast floor or a
// target below the size floor, and lists them.

#include "gallery.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvik::gallery::RunOptions options;
    options.outDir = QStringLiteral("gallery");
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == u"--only" && i + 1 < args.size())
            options.only = args.at(++i);
        else if (args.at(i) == u"--size" && i + 1 < args.size())
            options.widths << args.at(++i);
        else if (args.at(i) == u"--check")
            options.check = true;
        else
            options.outDir = args.at(i);
    }
    const tarvik::gallery::RunResult result = tarvik::gallery::runGallery(options);
    if (result.shots == 0 && result.ok) {
        std::fprintf(stderr, "no shots matched\n");
        return 1;
    }
    for (const QString &fault : result.faults)
        std::fprintf(stderr, "%s\n", qPrintable(fault));
    return result.ok && result.faults.isEmpty() ? 0 : 1;
}
