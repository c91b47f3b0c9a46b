#pragma once

// The company settings of the forms software, and the selectors the screens read them through.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/settings/setting.h"

namespace tarvik {

class SettingBox;
class SettingRepository;

struct SettingState
{
    Setting setting = Setting::defaults();
    StatusEnum status = StatusEnum::unknown;

    // Without `setting` the current one stays.
    SettingState copyWith(std::optional<Setting> setting, StatusEnum status) const;

    friend bool operator==(const SettingState &, const SettingState &) = default;
};

struct SettingGetEvent
{
    qint64 softwareId = 0;
};
// Settings pushed by the hub: shown, not stored.
struct SettingUpdateEvent
{
    Setting setting;
};

class SettingBloc : public StateHolder<SettingState>
{
public:
    // Both must outlive the holder.
    SettingBloc(SettingRepository &repository, SettingBox &box);

private:
    QCoro::Task<void> onGet(const SettingGetEvent &event);
    QCoro::Task<void> onUpdate(const SettingUpdateEvent &event);

    SettingRepository &m_repository;
    SettingBox &m_box;
};

// ---- selectors ----
bool isShowCodeRfid(const SettingBloc &bloc);
bool isShowDataMatrix(const SettingBloc &bloc);
bool isHideAllScanOptions(const SettingBloc &bloc);
QString searchArticleCode(const SettingBloc &bloc);
// The ids of the inspection-tour workflows.
ValueList getWorkflowIds(const SettingBloc &bloc);
bool isShowEuEeDocument(const SettingBloc &bloc);
bool isShowEuSupplierDocument(const SettingBloc &bloc);
bool selectCheckImageSizeLimitEnabled(const SettingBloc &bloc);
bool checkImageSizeLimitEnabled(const SettingBloc &bloc);
bool isShowCustomProfile(const SettingBloc &bloc);
std::optional<EquipmentCustomNameSetting> selectEquipmentCustomNameSetting(const SettingBloc &bloc);
std::optional<EquipmentCustomNameSetting> getEquipmentCustomNameSetting(const SettingBloc &bloc);
Value selectValueDisplay(const SettingBloc &bloc);
Value readValueDisplay(const SettingBloc &bloc);
Value selectValueHidden(const SettingBloc &bloc);
Value readValueHidden(const SettingBloc &bloc);

} // namespace tarvik
