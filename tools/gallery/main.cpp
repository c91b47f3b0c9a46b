// Renders the shell's screens with their notices and dialogs, once per language, into PNG
// files: <out>/<language>-<shot>.png.

#include "components/core/window_notify.h"
#include "core/translation_service.h"
#include "modules/app/stacked_navigator.h"
#include "platform/fakes/fake_web.h"
#include "theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace tarvik;

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget &window, const QDir &out, const QString &language, const char *shot)
{
    const QString path = out.filePath(language + u'-' + QLatin1String(shot) + ".png");
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The window as the program lays it out: the navigator filling it, notices over it.
struct Shell
{
    Shell(const ScreenServices &services, const TranslationService &translations)
        : notify(window, &translations)
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        applyTheme(window, theme());
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new StackedNavigator(Routes::registerRoutes(services), &window);
        layout->addWidget(navigator);
        window.resize(800, 560);
        window.show();
    }

    QWidget window;
    StackedNavigator *navigator;
    WindowNotify notify;
};

bool renderLanguage(const QString &language, const QDir &out)
{
    QGuiApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
    TranslationService translations(QStringLiteral(TARVIK_ASSETS_DIR), language);
    fakes::FakeInAppWebViewFactory webViews;
    const ScreenServices services{&webViews, QUrl(QStringLiteral("https://tarvik.example")),
                                  &translations};
    const auto text = [&](const char *french) {
        return translations.tr(QString::fromUtf8(french));
    };
    constexpr int kLong = 60000;
    bool ok = true;

    {
        Shell shell(services, translations);
        shell.navigator->pushAndRemoveAll(QStringLiteral("/"));
        settle(50);
        ok &= save(shell.window, out, language, "splash");
        shell.notify.showSnackBar(text("Supprimer") + QStringLiteral(" : ") + text("Annuler"),
                                  NoticeKind::Error, kLong);
        settle(50);
        ok &= save(shell.window, out, language, "snackbar");
    }
    {
        Shell shell(services, translations);
        shell.navigator->pushAndRemoveAll(QStringLiteral("/"));
        shell.notify.showGlobalSnackBar(text("Déconnexion"), NoticeKind::Info, kLong);
        // The overlay notice stays across a change of screen.
        shell.navigator->pushAndRemoveAll(QStringLiteral("maintenance"));
        settle(400);
        ok &= save(shell.window, out, language, "maintenance-overlay");
    }
    {
        Shell shell(services, translations);
        shell.navigator->pushAndRemoveAll(QStringLiteral("maintenance"));
        settle(50);
        ok &= save(shell.window, out, language, "maintenance");
        shell.notify.showConfirmDialog(text("Supprimer"), text("Supprimer") + QStringLiteral(" ?"),
                                       [] {});
        settle(50);
        ok &= save(shell.window, out, language, "confirm");
    }
    {
        // A system without a web engine: the page says so instead of loading forever.
        const ScreenServices noEngine{nullptr, services.apiHost, &translations};
        Shell shell(noEngine, translations);
        shell.navigator->pushAndRemoveAll(QStringLiteral("maintenance"));
        settle(50);
        ok &= save(shell.window, out, language, "maintenance-no-engine");
    }
    {
        Shell shell(services, translations);
        shell.navigator->pushAndRemoveAll(QStringLiteral("/"));
        shell.notify.showMessageDialog(QString(), text("Enregistrer"));
        settle(50);
        ok &= save(shell.window, out, language, "message");
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir out(outDir);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(outDir));
        return 1;
    }
    bool ok = true;
    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")})
        ok &= renderLanguage(language, out);
    return ok ? 0 : 1;
}
