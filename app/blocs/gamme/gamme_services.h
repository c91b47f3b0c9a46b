#pragma once

// The routine holders in the registry, and what the shell runs for them: the local store of
// routine columns refreshed at start-up, the routine type queues in the one replay.

#include <QCoro/QCoroTask>

namespace tarvik {

class GammeMetricBox;
class GammeRepository;
class Registry;
struct ShellSteps;

void provideGammeServices(Registry &registry);
void registerGammeSteps(ShellSteps &steps);

// Fetches every routine model's columns and stores them by model; a failure leaves the store
// as it was.
QCoro::Task<void> refreshGammeModeleMetricsLocal(GammeRepository &gammes, GammeMetricBox &stored);

} // namespace tarvik
