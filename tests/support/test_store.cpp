/*
 * Opens a store on a folder with the adapters and boxes of the store layout.
 */
#include "test_store.h"

#include "storages/store_layout.h"

#include <QDir>

namespace tarvik::testing {

std::unique_ptr<Store> openTestStore(const QString &folder)
{
    // mkpath also succeeds on an existing folder, so the same one can be opened again.
    if (!QDir().mkpath(folder))
        throw StoreIoError("cannot create the test store folder " + folder.toStdString());
    auto store = std::make_unique<Store>();
    store->setHomePath(folder);
    registerStoreAdapters(store->codec());
    for (const BoxLayoutEntry &entry : storeBoxes())
        store->openBox(entry.name, entry.kind);
    return store;
}

} // namespace tarvik::testing
