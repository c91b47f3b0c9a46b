/*
 * Publishes the offline mode and writes it to the store. Each event takes the same path: the box
 * write is started if the box is there, then the new state is emitted whether or not the mode
 * could be kept.
 */
#include "blocs/shell/shell_mode_bloc.h"

#include "blocs/shell/shell_log.h"
#include "database/box.h"
#include "database/store.h"
#include "storages/store_layout.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicShell, logic, shell)

namespace {

const QString kModeCacheBox = QStringLiteral("cache");

} // namespace

ShellModeBloc::ShellModeBloc(Store &store) : m_store(store)
{
    setPublicationLog(lcLogicShell(), "ShellModeBloc");
    on<ShellOfflineModeEvent>(&ShellModeBloc::onOfflineMode);
}

QCoro::Task<void> ShellModeBloc::onOfflineMode(const ShellOfflineModeEvent &event)
{
    // Written at each change of the connectivity, as the mode is held in memory at once.
    const BoxLayoutEntry *entry = storeBox(kModeCacheBox);
    // Both are needed: the entry gives the box's kind, and the box must already be open, as it is
    // not opened here.
    if (entry && m_store.isOpen(kModeCacheBox)) {
        Box &cache = m_store.box(kModeCacheBox, entry->kind);
        // Not awaited: the new mode is published without waiting for the write.
        m_store.writeReports().detach(
                cache.put(MapKey(QString::fromLatin1(kOfflineModeKey)), Value(event.offline)),
                kModeCacheBox, QStringLiteral("put"));
    } else {
        qCWarning(lcLogicShell) << "The cache box is not open: the offline mode is not kept";
    }
    emitState(ShellModeState{event.offline});
    co_return;
}

bool selectOfflineMode(const ShellModeBloc &bloc)
{
    return bloc.state().offline;
}

} // namespace tarvik
