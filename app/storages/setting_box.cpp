/*
 * Reads the stored settings and falls back to defaults made by running a minimal nested answer
 * through Setting::fromJson, so fields the answer leaves out get whatever that reader gives them.
 */
#include "storages/setting_box.h"

namespace tarvik {

Setting SettingBox::defaultSetting()
{
    ValueMap mobile{{"searchCode", "aucun"}};
    ValueMap display{{"mobile", std::move(mobile)}};
    ValueMap setting{{"display", std::move(display)}};
    ValueMap answer{{"entrepriseLogiciel", ValueMap{{"setting", std::move(setting)}}}};
    return Setting::fromJson(answer);
}

Setting SettingBox::get() const
{
    if (std::optional<Setting> stored = SingleRecordBox::get())
        return std::move(*stored);
    return defaultSetting();
}

} // namespace tarvik
