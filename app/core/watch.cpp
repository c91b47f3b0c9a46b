#include "core/watch.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tarvik {

void WatchScope::keep(QMetaObject::Connection connection)
{
    // Those whose sender or owner went already: a view that watches again on each rebuild keeps
    // no pile of dead ones.
    std::erase_if(m_connections, [](const QMetaObject::Connection &c) { return !c; });
    if (connection)
        m_connections.push_back(std::move(connection));
}

void WatchScope::release()
{
    // Taken first: a disconnection destroys the slot, and nothing must reach this list meanwhile.
    std::vector<QMetaObject::Connection> ending;
    ending.swap(m_connections);
    for (const QMetaObject::Connection &c : ending)
        QObject::disconnect(c);
}

int WatchScope::size() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [](const QMetaObject::Connection &c) { return bool(c); }));
}

std::function<void()> oncePerTurn(QObject *context, std::function<void()> run)
{
    // A pending single shot is the queued run; the timer goes with the context.
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, context, std::move(run));
    QPointer<QTimer> queued(timer);
    return [queued] {
        if (queued && !queued->isActive())
            queued->start();
    };
}

} // namespace tarvik
