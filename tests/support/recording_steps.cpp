/*
 * Swaps the named start-up, sync, replay and hub event steps for lambdas that append to one shared
 * log, so a test can check which steps ran and in what order.
 */
#include "support/recording_steps.h"

namespace tarvik::testing {

void RecordingSteps::takeOver(ShellSteps &steps, const ShellSteps &which) const
{
    // The lambdas hold the log themselves, so they can outlive this object.
    const Log log = m_log;
    for (const QString &name : which.startup.names()) {
        const auto found = m_details.find(name);
        // Copied at takeover: a detail set afterwards does not reach steps already replaced.
        const Detail detail = found == m_details.end() ? Detail() : found->second;
        steps.startup.replace(name, [log, name, detail](const StartupContext &c) {
            log->append(detail ? name + u' ' + detail(c) : name);
        });
    }
    for (auto [list, from] : {std::pair{&steps.sync, &which.sync},
                              std::pair{&steps.afterProcessSync, &which.afterProcessSync},
                              std::pair{&steps.afterHubReplay, &which.afterHubReplay}}) {
        for (const QString &name : from->names())
            list->replace(name, [log, name](Registry &) { log->append(name); });
    }
    for (const QString &name : which.hubEvents.names())
        steps.hubEvents.replace(name,
                                [log, name](Registry &, const ValueMap &) { log->append(name); });
}

} // namespace tarvik::testing
