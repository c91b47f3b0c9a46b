#pragma once

// What the shell runs for the features: their start-up loads after a sign-in, their offline
// replays on each synchronisation, and their handling of the hub's events. Each feature adds
// its own steps in a registration file of its own (see modules/app/feature_steps.cpp); the
// shell only runs the lists in order.

#include "core/value.h"
#include "models/access/authentication.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tarvik {

class Registry;
namespace offline {
class OfflineReplay;
}

// What a start-up load is given: the signed-in session and its forms software.
struct StartupContext
{
    Registry &registry;
    const Authentication &authentication;
    qint64 softwareId = 0;
};

template<class... Args>
struct ShellStep
{
    QString name;
    // Lower runs first; equal orders keep the order they were added in.
    int order = 0;
    std::function<void(Args...)> run;
};

// Logs a step that threw; the steps after it still run.
void reportFailedStep(const QString &list, const QString &name, const char *what);

template<class... Args>
class StepList
{
public:
    using Step = ShellStep<Args...>;

    explicit StepList(QString label) : m_label(std::move(label)) { }

    // A name added again replaces the earlier step, order included: a feature that lands
    // replaces its stand-in.
    void add(Step step)
    {
        remove(step.name);
        auto at = m_steps.begin();
        while (at != m_steps.end() && at->order <= step.order)
            ++at;
        m_steps.insert(at, std::move(step));
    }

    // Keeps the step's place; false when no step has that name.
    bool replace(const QString &name, std::function<void(Args...)> run)
    {
        for (Step &step : m_steps) {
            if (step.name == name) {
                step.run = std::move(run);
                return true;
            }
        }
        return false;
    }

    bool contains(const QString &name) const
    {
        for (const Step &step : m_steps) {
            if (step.name == name)
                return true;
        }
        return false;
    }

    // In running order.
    QStringList names() const
    {
        QStringList out;
        for (const Step &step : m_steps)
            out.append(step.name);
        return out;
    }

    // Each step in order; one that throws is logged and the next still runs. A copy is run:
    // a step may register or replace others.
    void run(Args... args) const
    {
        const std::vector<Step> steps = m_steps;
        for (const Step &step : steps) {
            if (!step.run)
                continue;
            try {
                step.run(args...);
            } catch (const std::exception &e) {
                reportFailedStep(m_label, step.name, e.what());
            }
        }
    }

private:
    void remove(const QString &name)
    {
        std::erase_if(m_steps, [&name](const Step &step) { return step.name == name; });
    }

    QString m_label;
    std::vector<Step> m_steps;
};

// The hub's events by their "type"; each handler has a step name of its own.
class HubEventRoutes
{
public:
    using Handler = std::function<void(Registry &, const ValueMap &event)>;

    // A type added again replaces its handler.
    void add(const QString &type, const QString &name, Handler handler);
    // False when no handler has that name.
    bool replace(const QString &name, Handler handler);
    // Null when the type has no handler of its own.
    const Handler *find(const QString &type) const;
    QStringList types() const;
    QStringList names() const;

private:
    struct Route
    {
        QString type;
        QString name;
        Handler handler;
    };
    std::vector<Route> m_routes;
};

struct ShellSteps
{
    // After a sign-in, once the hub start is asked for.
    StepList<const StartupContext &> startup{QStringLiteral("start-up")};
    // On each synchronisation, after the process replay is asked for.
    StepList<Registry &> sync{QStringLiteral("synchronisation")};
    // On each synchronisation, once the process queues are replayed (at once when they are
    // empty): work on a process created offline needs its server id.
    StepList<Registry &> afterProcessSync{QStringLiteral("after the process replay")};
    // Each feature's queues of work kept on the device, added once to the one replay
    // (`OfflineReplay::addQueue`) that every synchronisation runs.
    StepList<Registry &, offline::OfflineReplay &> queues{QStringLiteral("offline queues")};
    // When the hub's replay of missed changes has completed.
    StepList<Registry &> afterHubReplay{QStringLiteral("after the hub replay")};
    // The hub's events with a handler of their own; the others go to the hub's state holder.
    HubEventRoutes hubEvents;
};

} // namespace tarvik
