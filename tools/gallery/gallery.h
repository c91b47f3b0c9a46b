#pragma once

// The gallery renders every kit widget and screen into PNG files, once per look: each language
// of the review (French, Arabic), each theme (light, dark) and each size of the matrix (a phone
// held upright, a tablet on its side, a desktop window: the three classes the screens lay out
// for, components/layout/responsive.h).
// A file of shots registers one function; the gallery calls it once per look with a fresh,
// themed window, and the function puts a page in it and captures it under names of its own.

#include "modules/app/routes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace tarvik {
class Notify;
class StackedNavigator;
class TranslationService;
struct ThemeData;
} // namespace tarvik

namespace tarvik::gallery {

struct Look
{
    QString language; // "fr", "ar"
    QString themeName; // "light", "dark"
    const ThemeData *theme = nullptr;
    QString widthName; // "phone", "tablet", "desktop"
    int width = 0;
    int height = 0; // the window's height unless a shot sets another
};

class Shot
{
public:
    // With `faults`, each capture also checks the window's texts and targets into it.
    Shot(const Look &look, const ScreenServices &services, QString outDir,
         QStringList *faults = nullptr);
    ~Shot();
    Shot(const Shot &) = delete;
    Shot &operator=(const Shot &) = delete;

    const Look &look() const { return m_look; }
    // Whether the look is wider than a phone: a tablet or a desktop.
    bool wide() const { return m_look.widthName != u"phone"; }
    const ScreenServices &services() const { return m_services; }
    const TranslationService &translations() const { return *m_services.translations; }
    // The window's notices and dialogs.
    Notify &notify();

    // The themed top-level window, the look's size; the page fills it.
    QWidget &window();
    // Puts `page` in the window, replacing the previous page; height 0 keeps the look's height.
    void setPage(QWidget *page, int height = 0);
    // Lets animations, layouts and what is due run for `ms`: of the gallery's own clock while it
    // runs (timers that wait real time do not fire), of real time otherwise.
    static void settle(int ms = 50);
    // Settles, then writes <out>/<language>-<theme>-<width>-<name>.png.
    bool capture(const QString &name);

private:
    struct Impl;
    Look m_look;
    ScreenServices m_services;
    QString m_outDir;
    QStringList *m_faults;
    std::unique_ptr<Impl> d;
};

// The shot's page: a screen stack over the route table of `services`, whose screens are handed
// this stack and the shot's notices.
StackedNavigator *routedPage(Shot &shot, ScreenServices services);

using ShotFunction = std::function<bool(Shot &)>;

// Made as a static object in a file of shots; groups run in the order of their names.
struct Registrar
{
    Registrar(const char *group, ShotFunction function);
};

struct RunOptions
{
    QString outDir;
    QString only; // keeps the groups whose name contains it
    bool check = false;
    // Keep that language ("fr", "ar") or theme ("light", "dark") alone when set: the check runs
    // its four looks as four programs side by side.
    QString language;
    QString theme;
    // Keeps the sizes whose name is listed ("phone", "tablet", "desktop") when not empty.
    QStringList widths;
};

struct Size
{
    QString name;
    int width = 0;
    int height = 0;
};

// The size matrix, in the order the looks run.
const QList<Size> &sizeMatrix();

struct RunResult
{
    bool ok = true; // every shot rendered and was written
    int shots = 0;
    QStringList faults; // with `check`: "<look>-<shot>: <widget>: <measure>"
};

// Renders every registered shot in every look; needs a QApplication.
RunResult runGallery(const RunOptions &options);

} // namespace tarvik::gallery
