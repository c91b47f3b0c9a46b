#pragma once

// The real layout of the local store: every record adapter the boxes need, the boxes in their
// opening order with the value kind each is opened with, and what the recovery path does with
// each of them. It names every stored entity, so it sits above the models, not in the store.

#include "database/data_base.h"

namespace tarvik {

// Registers one adapter per stored entity type, plus the two for file references and times of
// day, and the nested types that records carry. Throws std::logic_error when the codec already
// holds one of the type numbers.
void registerStoreAdapters(TypeCodec &codec);

// The 72 boxes in opening order. The recovery column is the table's; on top of it the opening
// never deletes the boxes of work not yet sent (DataBase::isOfflineQueueBox), which are all
// marked Delete here.
const QList<BoxSpec> &storeBoxes();

// The opening as the program does it: the platform's application-support folder for the user,
// the adapters and boxes above, and a restart that starts the program again with the same
// arguments.
StoreSetup standardStoreSetup();

// Opens Store::shared() with standardStoreSetup(); the program calls it once at start.
QCoro::Task<StoreOpening> initialStore();

// Starts a new process of the running program with the arguments of this one. False when it
// could not be started.
bool startProgramAgain();

} // namespace tarvik
