/*
 * Holds the current company settings and publishes each change with a status. A get event loads
 * them from the repository and stores them in the box; when the server cannot be reached, the
 * box's copy takes their place. An update event replaces the held settings without touching the
 * box. The selectors below read single fields of the current state through `settingOf`, so they
 * show whichever of these sources came last.
 */
#include "blocs/setting/setting_bloc.h"

#include "blocs/setting/setting_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/setting_repository.h"
#include "storages/setting_box.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicSetting, logic, setting)

SettingState SettingState::copyWith(std::optional<Setting> newSetting, StatusEnum newStatus) const
{
    // Copies the whole state first, so the old setting carries over when none is given; the status
    // has no such default and the caller must name it.
    SettingState s = *this;
    if (newSetting)
        s.setting = std::move(*newSetting);
    s.status = newStatus;
    return s;
}

SettingBloc::SettingBloc(SettingRepository &repository, SettingBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicSetting(), "SettingBloc");
    on<SettingGetEvent>(&SettingBloc::onGet);
    on<SettingUpdateEvent>(&SettingBloc::onUpdate);
}

QCoro::Task<void> SettingBloc::onGet(const SettingGetEvent &event)
{
    // The settings held so far stay readable while the load runs; only the status changes.
    emitState(state().copyWith(std::nullopt, StatusEnum::loading));
    try {
        Setting setting = co_await m_repository.getSettings(event.softwareId);
        // Stored before the emit, which moves `setting` away; the box would otherwise be given a
        // moved-from value.
        m_box.put(setting);
        emitState(state().copyWith(std::move(setting), StatusEnum::success));
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            // Offline counts as success: the screens get the settings kept in the box and see no
            // error.
            emitState(state().copyWith(m_box.get(), StatusEnum::success));
        } else {
            // Any other API error leaves the held settings in place and changes only the status;
            // the box is not consulted.
            qCWarning(lcData) << "Settings not loaded:" << e.what();
            emitState(state().copyWith(std::nullopt, StatusEnum::error));
        }
    }
}

QCoro::Task<void> SettingBloc::onUpdate(const SettingUpdateEvent &event)
{
    emitState(state().copyWith(event.setting, StatusEnum::success));
    co_return;
}

namespace {

const Setting &settingOf(const SettingBloc &bloc)
{
    return bloc.state().setting;
}

} // namespace

bool isShowCodeRfid(const SettingBloc &bloc)
{
    return settingOf(bloc).isShowCodeRfid;
}

bool isShowDataMatrix(const SettingBloc &bloc)
{
    return settingOf(bloc).isShowDataMatrix;
}

bool isHideAllScanOptions(const SettingBloc &bloc)
{
    return settingOf(bloc).isHideAllScanOptions;
}

QString searchArticleCode(const SettingBloc &bloc)
{
    return settingOf(bloc).searchArticleCode;
}

ValueList getWorkflowIds(const SettingBloc &bloc)
{
    // The ids are the values of `workflowsForRond`; its keys are dropped.
    return settingOf(bloc).workflowsForRond.values();
}

bool isShowEuEeDocument(const SettingBloc &bloc)
{
    return settingOf(bloc).isShowEuEeDocument;
}

bool isShowEuSupplierDocument(const SettingBloc &bloc)
{
    return settingOf(bloc).isShowEuSupplierDocument;
}

bool selectCheckImageSizeLimitEnabled(const SettingBloc &bloc)
{
    return settingOf(bloc).image1000pxLargeMax;
}

bool checkImageSizeLimitEnabled(const SettingBloc &bloc)
{
    return settingOf(bloc).image1000pxLargeMax;
}

bool isShowCustomProfile(const SettingBloc &bloc)
{
    return settingOf(bloc).isShowCustomProfile;
}

std::optional<EquipmentCustomNameSetting> selectEquipmentCustomNameSetting(const SettingBloc &bloc)
{
    return settingOf(bloc).equipmentCustomName;
}

std::optional<EquipmentCustomNameSetting> getEquipmentCustomNameSetting(const SettingBloc &bloc)
{
    return settingOf(bloc).equipmentCustomName;
}

Value selectValueDisplay(const SettingBloc &bloc)
{
    return settingOf(bloc).valueDisplay;
}

Value readValueDisplay(const SettingBloc &bloc)
{
    return settingOf(bloc).valueDisplay;
}

Value selectValueHidden(const SettingBloc &bloc)
{
    return settingOf(bloc).valueHidden;
}

Value readValueHidden(const SettingBloc &bloc)
{
    return settingOf(bloc).valueHidden;
}

} // namespace tarvik
