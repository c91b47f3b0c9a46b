#pragma once

// The equipment edits kept on the device, as the one replay sends them: one entry per equipment
// whose stored record holds queued edits (its "actions"), keyed by the equipment's id. An entry
// is about the equipment and every process its edits were made in, so that an edit made in the
// form of a process created offline waits for the process and goes out under its server id.

#include "services/offline/replay_queue.h"

#include <memory>

namespace tarvik {

class EquipmentBloc;
class EquipmentBox;

// The queue's name: its box.
inline const QString kEquipmentEditQueue = QStringLiteral("equipment");
// After the process queues (10 to 40): the edits name the processes they were made in.
inline constexpr int kEquipmentEditOrder = 90;

// Reads the queued edits in `box` and sends them through `equipment`; both must outlive the
// queue.
std::shared_ptr<offline::ReplayQueue> makeEquipmentEditQueue(EquipmentBloc &equipment,
                                                             const EquipmentBox &box);

} // namespace tarvik
