#pragma once

// One recording fake for every feature the shell runs steps of: the steps it takes over record
// their name in a log instead of running.

#include "blocs/shell/shell_steps.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace tarvik::testing {

class RecordingSteps
{
public:
    using Log = std::shared_ptr<QStringList>;
    // What a start-up step records after its name, from what it was given.
    using Detail = std::function<QString(const StartupContext &)>;

    explicit RecordingSteps(Log log) : m_log(std::move(log)) { }

    // A start-up step taken over records "name detail".
    void setDetail(const QString &name, Detail detail) { m_details[name] = std::move(detail); }

    // Takes over each step of `steps`, in every list, whose name one of the lists of `which`
    // holds (the stand-ins, for one).
    void takeOver(ShellSteps &steps, const ShellSteps &which) const;

private:
    Log m_log;
    std::map<QString, Detail> m_details;
};

} // namespace tarvik::testing
