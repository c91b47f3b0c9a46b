#pragma once

// The queues of the process form's own work kept on the device, as the one replay sends them:
// processes created offline (parents before their children), parent assignments, step actions
// (moves before validations, each validation after its step signatures) and saved values (all
// ready processes in one request, each compared first with the server's copy so that a later
// change made elsewhere is not taken back).

#include "services/offline/replay_queue.h"

#include <memory>

namespace tarvik {
class ActivityInstanceBox;
class ApiClient;
class ProcessBox;
} // namespace tarvik

namespace tarvik::offline {

class OfflineReplay;

// The queue names (their boxes).
inline const QString kCreationQueue = QStringLiteral("processCreation");
inline const QString kAssignmentQueue = QStringLiteral("cache/assignWorkflow");
inline const QString kActionQueue = QStringLiteral("processAction");
inline const QString kDataQueue = QStringLiteral("processData");

// The orders they take in the replay; the process's other work (signatures, files, risks,
// routine states) comes after them.
inline constexpr int kCreationOrder = 10;
inline constexpr int kAssignmentOrder = 20;
inline constexpr int kActionOrder = 30;
inline constexpr int kDataOrder = 40;
// Routine row pictures before the values that name them: an uploaded picture gives the queued
// values its server id, and one still on the device holds its process's values back.
inline constexpr int kRoutineImageOrder = 35;
// Equipment states pointed in routines after the processes they name are created.
inline constexpr int kEquipmentStateOrder = 50;

// Adds the four queues; they send through `api` and keep what the server gives in the boxes,
// which must outlive the replay.
void addProcessQueues(OfflineReplay &replay, ApiClient &api, ProcessBox &processes,
                      ActivityInstanceBox &instances);

} // namespace tarvik::offline
