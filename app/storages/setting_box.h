#pragma once

// The company settings, alone under a fixed key.

#include "models/settings/setting.h"
#include "storages/abstract_box.h"

namespace tarvik {

class SettingBox final : public SingleRecordBox<SettingBox, Setting>
{
public:
    using SingleRecordBox::SingleRecordBox;
    static constexpr const char *kBoxName = "setting";
    static constexpr const char *kRecordKey = "setting";
    using SingleRecordBox::put;
    using SingleRecordBox::removeAll;

    // The stored settings, or the default ones when none are stored.
    Setting get() const;
    // What the settings reader makes of an answer that only picks the search code "aucun".
    static Setting defaultSetting();
};

} // namespace tarvik
