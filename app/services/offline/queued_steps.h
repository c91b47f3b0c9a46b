#pragma once

// The step a process is at on this device while its step actions wait in "processAction". The
// server's copy of such a process still has the step before the action: every copy from the
// server that is stored or shown in that time takes the step state of the device's copy, so that
// a step validated offline does not come back unvalidated. Once the replay has sent the last
// action, the server's answer is the stored copy again.

#include "models/process/process.h"

#include <QList>
#include <QSet>

#include <optional>

namespace tarvik {
class ProcessBox;
class UserBox;
} // namespace tarvik

namespace tarvik::offline {

// The processes with step actions queued, by every id an entry knows them by.
QSet<qint64> processesWithQueuedSteps();
bool hasQueuedSteps(const Process &process);
// The step actions queued for the process, in key order.
QList<ValueMap> queuedStepActions(const Process &process);

// `theirs` with the step state of `mine`: its step records, the state of each tab of a step
// filled once per tab, and the status, colour and status map shown for them.
Process withStepsOf(Process theirs, const Process &mine);

// The copy of the server's to keep: `theirs` itself, unless step actions of the process wait on
// the device, then with the step state of the copy stored on the device (when there is one).
Process keepingQueuedSteps(const ProcessBox &processes, Process theirs);
QList<Process> keepingQueuedSteps(const ProcessBox &processes, QList<Process> theirs);

// The signatures with the element signatures of the process still queued on the device: the
// stored copy keeps no signature, and the server's lacks these.
SignatureGroups withQueuedSignatures(const UserBox &users, SignatureGroups groups,
                                     const Process &process);

// Whether any work on the process waits on the device: its creation, a save, a step action, a
// signature, a file or a routine image, under its id or the local id it was created under.
bool hasWorkOnDevice(const Process &process);
// The queue boxes that work is kept in.
QList<const char *> processWorkBoxes();

} // namespace tarvik::offline
