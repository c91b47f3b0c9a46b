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
const QList<BoxLayoutEntry> &storeBoxes();
// The box of that name (compared without case, as box files are named), or null.
const BoxLayoutEntry *storeBox(QStringView name);

// The opening as the program does it: the platform's application-support folder for the user,
// the adapters and boxes above, and restartWindowsApp() as the restart.
StoreSetup standardStoreSetup();

// Opens Store::shared() with standardStoreSetup(); the program calls it once at start. Throws
// ProgramRestartError when the recovery could not start the program again.
QCoro::Task<StoreOpening> initialStore();

} // namespace tarvik
