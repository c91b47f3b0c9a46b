/*
 * Maps route names to functions that build their screens, in a plain list searched from the front,
 * which keeps the order of adding. Two further functions log a warning and give the splash screen
 * to routes opened before what they need exists.
 */
#include "components/routes/route_table.h"

#include "components/shared/splash_view.h"
#include "core/log.h"

#include <QWidget>

namespace tarvik {

void RouteTable::add(const QString &name, ScreenBuilder builder)
{
    if (!contains(name))
        m_routes.emplace_back(name, std::move(builder));
}

void RouteTable::replace(const QString &name, ScreenBuilder builder)
{
    for (auto &route : m_routes) {
        if (route.first == name) {
            // Assigning within the found entry keeps its position; erasing and adding it again
            // would move it to the end of names().
            route.second = std::move(builder);
            return;
        }
    }
    m_routes.emplace_back(name, std::move(builder));
}

bool RouteTable::contains(const QString &name) const
{
    for (const auto &route : m_routes) {
        if (route.first == name)
            return true;
    }
    return false;
}

QStringList RouteTable::names() const
{
    QStringList out;
    for (const auto &route : m_routes)
        out.append(route.first);
    return out;
}

QWidget *RouteTable::build(const QString &name, const Value &arguments) const
{
    for (const auto &route : m_routes) {
        // A known name ends the search here even when its builder gives null; the fallback serves
        // unknown names only.
        if (route.first == name)
            return route.second(arguments);
    }
    return m_fallback ? m_fallback(arguments) : nullptr;
}

QWidget *screenWithoutRegistry(const char *route)
{
    qCWarning(lcUi) << "No state holders for the screen of" << route << "- the splash shows";
    return new SplashView;
}

QWidget *screenWithoutWindow(const char *route)
{
    qCWarning(lcUi) << "No navigator or notices for the screen of" << route << "- the splash shows";
    return new SplashView;
}

} // namespace tarvik
