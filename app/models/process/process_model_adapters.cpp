/*
 * Fills a codec with the adapters for the process, form and metric records. The codec belongs to
 * the caller, and the function keeps nothing itself. It has to run before the codec writes or
 * reads a process, since nested records are handled through adapters of their own.
 */
#include "models/process/process_model_adapters.h"

#include "models/process/data_board.h"
#include "models/process/metric.h"
#include "models/process/metric_config.h"
#include "models/process/option.h"
#include "models/process/process.h"
#include "models/process/process_model.h"
#include "models/process/process_parts.h"
#include "models/process/process_step.h"
#include "models/process/status.h"
#include "models/process/tableau.h"
#include "models/process/tableau_config.h"
#include "models/process/workflow.h"

namespace tarvik {

// A new stored type needs a line here as well as its field table. Signatures have no adapter in
// this list, in keeping with Process::signatures not being stored.
void registerProcessModelAdapters(TypeCodec &codec)
{
    codec.registerAdapter<ProcessAdapter>();
    codec.registerAdapter<PageAdapter>();
    codec.registerAdapter<WorkflowAdapter>();
    codec.registerAdapter<ProcessDetailAdapter>();
    codec.registerAdapter<ProcessFileAdapter>();
    codec.registerAdapter<ProcessStatusAdapter>();
    codec.registerAdapter<ProcessStepAdapter>();
    codec.registerAdapter<OptionAdapter>();
    codec.registerAdapter<MetricAdapter>();
    codec.registerAdapter<MetricConfigAdapter>();
    codec.registerAdapter<ProcessAuthorizationAdapter>();
    codec.registerAdapter<StatusAdapter>();
    codec.registerAdapter<PageConfigAdapter>();
    codec.registerAdapter<TableauConfigAdapter>();
    codec.registerAdapter<TableauChampAdapter>();
    codec.registerAdapter<TableauDataConfigAdapter>();
    codec.registerAdapter<DataAdapter>();
    codec.registerAdapter<DataColumnAdapter>();
    codec.registerAdapter<DataQueryAdapter>();
    codec.registerAdapter<StatusPadlockAdapter>();
    codec.registerAdapter<CurrentStatusPadlockAdapter>();
    // Nested values that a process or a page carries: without these the whole record could not
    // be written and the offline copy would be lost.
    codec.registerAdapter<ProcessPdpAdapter>();
    codec.registerAdapter<ProcessDt3Adapter>();
    // Goes with the line above: a work request that has a desired date carries this record inside
    // it.
    codec.registerAdapter<DesiredDateAdapter>();
    codec.registerAdapter<TableauOrderConfigAdapter>();
}

} // namespace tarvik
