#pragma once

// Remembers which tab of the equipment sheet was open, in the box "equipmentGeneralTab". Made
// once by the root view's registry, like the server repositories; it holds nothing itself.

#include "models/equipment/naming_settings.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class EquipmentGeneralTabRepository
{
public:
    static constexpr const char *kBoxName = "equipmentGeneralTab";
    static constexpr const char *kRecordKey = "data";

    // The stored tab, or tab 0 when none is stored.
    EquipmentGeneralTab get() const;
    // Completes when the store has written it.
    QCoro::Task<void> save(EquipmentGeneralTab tab);
};

} // namespace tarvik
