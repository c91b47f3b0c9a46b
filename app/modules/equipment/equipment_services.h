#pragma once

// What the equipment screens use: the equipment state holders, the session, the window's
// navigator and notices, and the timers of the readings' automatic save.

#include <QString>

namespace tarvik {

class AuthenticationBloc;
class EquipmentBloc;
class EquipmentDocumentBloc;
class EquipmentGeneralBloc;
class EquipmentGeneralTabBloc;
class EquipmentLogBloc;
class EquipmentRiskBloc;
class EquipmentSurveyBloc;
class LocationBloc;
class Navigator;
class Notify;
class PermissionBloc;
class Registry;
class SettingBloc;
class Timers;

struct EquipmentScreenServices
{
    EquipmentBloc &equipment;
    EquipmentGeneralBloc &general;
    EquipmentGeneralTabBloc &generalTab;
    EquipmentSurveyBloc &surveys;
    EquipmentLogBloc &logs;
    EquipmentDocumentBloc &documents;
    EquipmentRiskBloc &risks;
    LocationBloc &locations;
    const AuthenticationBloc &authentication;
    const PermissionBloc &permissions;
    const SettingBloc &settings;
    Navigator &navigator;
    Notify &notify;
    Timers &timers;

    static EquipmentScreenServices from(Registry &registry, Navigator &navigator, Notify &notify);
};

// The detail page's route: {"equipmentId", "tabs": "registry" (with "menuId") or "builtIn",
// "firstTab"}.
inline constexpr const char *kEquipmentDetailRoute = "/mm_equipement/detail";

} // namespace tarvik
