#pragma once

#include "models/process/process.h"
#include "models/process/process_step.h"

#include <QList>

namespace tarvik {

class ProcessValidateService
{
public:
    // The valid step records of the process that belong to the step, in the process's order.
    static QList<ProcessDetail> onStep(const Process &process, const ProcessStep &step)
    {
        QList<ProcessDetail> out;
        for (const ProcessDetail &d : process.processDetails) {
            if (d.isValid.value_or(false) && d.etape && d.etape->id == step.id)
                out.append(d);
        }
        return out;
    }
};

} // namespace tarvik
