#pragma once

// The named screens of the application: route name to the builder of its screen. Names are
// compared exactly, case included; a name the table does not know opens the fallback's screen.
// Each feature adds its own routes from its folder (`register<Feature>Routes(RouteTable &, const
// ScreenServices &)`); modules/app calls them in the table's order.

#include "core/value.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace tarvik {

class InAppWebViewFactory;
class Navigator;
class Notify;
class PlatformRegistry;
class Registry;
class TranslationService;

// Makes a new screen, without a parent, for the route's argument map (null when none).
using ScreenBuilder = std::function<QWidget *(const Value &arguments)>;

class RouteTable
{
public:
    // A name given twice keeps its first builder.
    void add(const QString &name, ScreenBuilder builder);
    // Takes the place of the name's stand-in, keeping its place in the order (the menu's entries
    // are added first, in the menu's order); added at the end when the table has no such name.
    void replace(const QString &name, ScreenBuilder builder);
    void setFallback(ScreenBuilder builder) { m_fallback = std::move(builder); }

    bool contains(const QString &name) const;
    // In the order they were added.
    QStringList names() const;
    // The route's screen, or the fallback's for a name not in the table; null when neither
    // exists.
    QWidget *build(const QString &name, const Value &arguments) const;

private:
    std::vector<std::pair<QString, ScreenBuilder>> m_routes;
    ScreenBuilder m_fallback;
};

// What the screens of the table are built with. Each may be missing (null, empty).
struct ScreenServices
{
    InAppWebViewFactory *webViews = nullptr;
    QUrl apiHost;
    // The screens' texts in the user's language; French when null.
    const TranslationService *translations = nullptr;
    // Signs the user out (the access-denied screen's button); it navigates nowhere.
    std::function<void()> signOut = {};
    // The root view's state holders and repositories, for the screens of the signed-in flow;
    // without it those routes open the splash screen.
    Registry *registry = nullptr;
    // The interface language the drawer's language entry switches.
    TranslationService *interfaceLanguage = nullptr;
    // The window's screen stack and notices, handed to the screens that change the screen or
    // tell an outcome; without them those routes open the splash screen.
    Navigator *navigator = nullptr;
    Notify *notify = nullptr;
    // The native services (camera, sound, PDF, file dialogs) for the media tools: see
    // MediaPlatform::from.
    const PlatformRegistry *platform = nullptr;
    // The signed-in frame (the drawer) around a menu entry's screen, set by modules/app; called
    // only once registry, navigator and notices are there.
    std::function<QWidget *(QWidget *body)> signedInFrame = {};

    // The body in the signed-in frame; the body alone without a frame.
    QWidget *framed(QWidget *body) const { return signedInFrame ? signedInFrame(body) : body; }
};

// The splash screen, for a route opened before the root view's state holders (or its navigator
// and notices) are there; says so in the log.
QWidget *screenWithoutRegistry(const char *route);
QWidget *screenWithoutWindow(const char *route);

} // namespace tarvik
