/*
 * Keeps a single record under one fixed key, looking its box up through boxStore() at each call,
 * so a ScopedBoxStore applies here too.
 */
#include "storages/equipment_general_tab_repository.h"

#include "storages/abstract_box.h"

namespace tarvik {

namespace {

Box &tabBox()
{
    return boxStore().recordBox<EquipmentGeneralTab>(
            QLatin1String(EquipmentGeneralTabRepository::kBoxName));
}

} // namespace

EquipmentGeneralTab EquipmentGeneralTabRepository::get() const
{
    const Value stored = tabBox().get(MapKey(kRecordKey));
    // A stored value of another type also falls back to tab 0.
    if (const EquipmentGeneralTab *tab = stored.record<EquipmentGeneralTab>())
        return *tab;
    return EquipmentGeneralTab{0};
}

QCoro::Task<void> EquipmentGeneralTabRepository::save(EquipmentGeneralTab tab)
{
    co_await tabBox().put(MapKey(kRecordKey), Value::fromRecord(std::move(tab)));
}

} // namespace tarvik
