/*
 * Keeps the handlers of the hub's events, one per event type, and logs the steps that throw. The
 * routes are a plain list searched from the front: `find` goes by type, `replace` by step name.
 */
#include "blocs/shell/shell_steps.h"

#include "core/log.h"

namespace tarvik {

void reportFailedStep(const QString &list, const QString &name, const char *what)
{
    qCWarning(lcApp).noquote() << "The" << list << "step" << name << "failed:" << what;
}

void HubEventRoutes::add(const QString &type, const QString &name, Handler handler)
{
    for (Route &route : m_routes) {
        if (route.type == type) {
            // The name changes along with the handler, so `replace` no longer finds this route
            // under its earlier name.
            route.name = name;
            route.handler = std::move(handler);
            return;
        }
    }
    m_routes.push_back(Route{type, name, std::move(handler)});
}

bool HubEventRoutes::replace(const QString &name, Handler handler)
{
    for (Route &route : m_routes) {
        if (route.name == name) {
            route.handler = std::move(handler);
            return true;
        }
    }
    return false;
}

// The pointer refers into `m_routes`: adding a route may move the elements, so use it before the
// next `add`.
const HubEventRoutes::Handler *HubEventRoutes::find(const QString &type) const
{
    for (const Route &route : m_routes) {
        if (route.type == type)
            return &route.handler;
    }
    return nullptr;
}

QStringList HubEventRoutes::types() const
{
    QStringList out;
    for (const Route &route : m_routes)
        out.append(route.type);
    return out;
}

QStringList HubEventRoutes::names() const
{
    QStringList out;
    for (const Route &route : m_routes)
        out.append(route.name);
    return out;
}

} // namespace tarvik
