#include "gallery.h"

#include "kit_audit.h"

#include "components/core/window_notify.h"
#include "core/translation_service.h"
#include "platform/fakes/fake_web.h"
#include "theme/assets.h"
#include "theme/theme.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <map>

// The assets folder of this clone, set by the build (cmake/PathConstant.cmake).
extern const char tarvikAssetsDir[];

namespace tarvik::gallery {

namespace {

std::map<QString, ShotFunction> &groups()
{
    static std::map<QString, ShotFunction> all;
    return all;
}

// While the gallery runs, its animations follow a clock that only Shot::settle moves: a shot
// waits no real time for a slide to end, and shows the same frame however loaded the machine.
class SettleClock final : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_now; }
    void step(int ms)
    {
        m_now += ms;
        advance();
    }

private:
    qint64 m_now = 0;
};

SettleClock *g_clock = nullptr;

// Delivers what is due now: posted events, layouts, paints and zero-time timers.
void runDueEvents()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// The shown windows that `window` owns: menus, choice lists and dialogs opened from its page.
QList<QWidget *> popupsOf(const QWidget &window)
{
    QList<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == &window || !top->isVisible())
            continue;
        for (const QWidget *up = top->parentWidget(); up; up = up->parentWidget()) {
            if (up == &window) {
                out.append(top);
                break;
            }
        }
    }
    return out;
}

} // namespace

Registrar::Registrar(const char *group, ShotFunction function)
{
    groups().emplace(QString::fromUtf8(group), std::move(function));
}

struct Shot::Impl
{
    QWidget window;
    QVBoxLayout *layout = nullptr;
    QWidget *page = nullptr;
    std::unique_ptr<WindowNotify> notify;
};

Shot::Shot(const Look &look, const ScreenServices &services, QString outDir, QStringList *faults)
    : m_look(look), m_services(services), m_outDir(std::move(outDir)), m_faults(faults),
      d(std::make_unique<Impl>())
{
    d->window.setAttribute(Qt::WA_DontShowOnScreen);
    d->window.setObjectName(QStringLiteral("page"));
    d->window.setAttribute(Qt::WA_StyledBackground);
    applyTheme(d->window, *look.theme);
    d->layout = new QVBoxLayout(&d->window);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->window.resize(look.width, look.height);
    d->window.show();
    // Nothing shows the window, yet each frame painted it into its backing store besides the
    // picture a capture paints. Minimised, it keeps its size, layout and visible widgets, and
    // grab() still paints all of it.
    d->window.setWindowState(Qt::WindowMinimized);
}

Shot::~Shot() = default;

Notify &Shot::notify()
{
    if (!d->notify)
        d->notify = std::make_unique<WindowNotify>(d->window, m_services.translations);
    return *d->notify;
}

QWidget &Shot::window()
{
    return d->window;
}

void Shot::setPage(QWidget *page, int height)
{
    delete d->page;
    d->page = page;
    if (page)
        d->layout->addWidget(page);
    d->window.resize(m_look.width, height > 0 ? height : m_look.height);
}

void Shot::settle(int ms)
{
    if (!g_clock) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    // Frame by frame, as a screen would show them.
    constexpr int kFrameMs = 16;
    runDueEvents();
    for (int done = 0; done < ms; done += kFrameMs) {
        g_clock->step(std::min(kFrameMs, ms - done));
        runDueEvents();
    }
}

bool Shot::capture(const QString &name)
{
    settle();
    const QString shown
            = m_look.language + u'-' + m_look.themeName + u'-' + m_look.widthName + u'-' + name;
    // One picture for the check and the file.
    QPixmap painted = d->window.grab();
    if (m_faults) {
        for (const QString &fault : auditWindow(d->window, painted.toImage()))
            m_faults->append(shown + QStringLiteral(": ") + fault);
    }
    // An open menu or choice list is a window of its own: checked on its own and drawn over the
    // page where it stands.
    for (QWidget *popup : popupsOf(d->window)) {
        const QPixmap picture = popup->grab();
        if (m_faults) {
            for (const QString &fault : auditWindow(*popup, picture.toImage()))
                m_faults->append(shown + QStringLiteral(": ") + fault);
        }
        QPainter(&painted).drawPixmap(
                popup->mapToGlobal(QPoint(0, 0)) - d->window.mapToGlobal(QPoint(0, 0)), picture);
    }
    const QString path = QDir(m_outDir).filePath(shown + ".png");
    // zlib's fastest level: the shots are looked at, not shipped, and at its default level the
    // compression was a tenth of the gallery's time.
    constexpr int kFastPng = 80;
    if (!painted.save(path, "PNG", kFastPng)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

const QList<Size> &sizeMatrix()
{
    // One of each class the screens tell apart: under 600 px on the short side a phone, from
    // 1440 px wide a desktop, a tablet between.
    static const QList<Size> sizes{{QStringLiteral("phone"), 390, 760},
                                   {QStringLiteral("tablet"), 1024, 640},
                                   {QStringLiteral("desktop"), 1440, 900}};
    return sizes;
}

RunResult runGallery(const RunOptions &options)
{
    RunResult result;
    if (!QDir(options.outDir).mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(options.outDir));
        result.ok = false;
        return result;
    }
    loadAssets(QString::fromUtf8(tarvikAssetsDir));
    SettleClock clock;
    clock.install();
    g_clock = &clock;
    const auto uninstall = qScopeGuard([] { g_clock = nullptr; });
    fakes::FakeInAppWebViewFactory webViews;
    QStringList *faults = options.check ? &result.faults : nullptr;
    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        if (!options.language.isEmpty() && language != options.language)
            continue;
        QGuiApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        TranslationService translations(QString::fromUtf8(tarvikAssetsDir), language);
        setCurrentTranslations(&translations);
        const ScreenServices services{&webViews, QUrl(QStringLiteral("https://tarvik.example")),
                                      &translations};
        for (const auto &[themeName, data] : {std::pair{QStringLiteral("light"), &theme()},
                                              std::pair{QStringLiteral("dark"), &darkTheme()}}) {
            if (!options.theme.isEmpty() && themeName != options.theme)
                continue;
            for (const Size &size : sizeMatrix()) {
                if (!options.widths.isEmpty() && !options.widths.contains(size.name))
                    continue;
                const Look look{language, themeName, data, size.name, size.width, size.height};
                for (const auto &[group, function] : groups()) {
                    if (!options.only.isEmpty() && !group.contains(options.only))
                        continue;
                    Shot shot(look, services, options.outDir, faults);
                    result.ok &= function(shot);
                    ++result.shots;
                }
            }
        }
        setCurrentTranslations(nullptr);
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    return result;
}

} // namespace tarvik::gallery
