#include "core/watch.h"

#include <QPointer>
#include <QTimer>

namespace tarvik {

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
