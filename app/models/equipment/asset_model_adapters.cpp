/*
 * Fills a TypeCodec with the adapters that carry the asset models to and from stored records. One
 * function makes a registerAdapter call per adapter type, without conditions and without state of
 * its own. The models nest: an Equipment holds a General and a Geometry, a General holds
 * GeneralGamme and EquipmentCustomText entries, and a Geometry holds Position values. A codec that
 * handles equipment therefore needs the adapters of the nested types as well as the outer one.
 */
#include "models/equipment/asset_model_adapters.h"

#include "models/activity/activity.h"
#include "models/activity/graphical.h"
#include "models/activity/observation.h"
#include "models/activity/survey.h"
#include "models/document/document.h"
#include "models/document/log.h"
#include "models/equipment/equipment.h"
#include "models/equipment/naming_settings.h"
#include "models/location/location.h"
#include "models/risk/mode_operatoire.h"
#include "models/risk/risk.h"
#include "models/routine/gamme.h"
#include "models/settings/setting.h"
#include "models/stock/stock.h"

namespace tarvik {

// Works on the caller's codec and keeps no reference to it. It has to run before the codec meets a
// record of these types. A new stored model needs its header included above and one more call
// here.
void registerAssetModelAdapters(TypeCodec &codec)
{
    codec.registerAdapter<SoftwareAdapter>();
    codec.registerAdapter<AssetAdapter>();
    // Equipment, General, Geometry and Position are declared in equipment.h with the numbers 15 to
    // 18.
    codec.registerAdapter<EquipmentAdapter>();
    codec.registerAdapter<GeneralAdapter>();
    codec.registerAdapter<GeometryAdapter>();
    codec.registerAdapter<PositionAdapter>();
    codec.registerAdapter<DocumentAdapter>();
    codec.registerAdapter<LogAdapter>();
    codec.registerAdapter<SurveyAdapter>();
    codec.registerAdapter<PictureAdapter>();
    codec.registerAdapter<ObservationAdapter>();
    codec.registerAdapter<MapInfoAdapter>();
    codec.registerAdapter<LocationAdapter>();
    codec.registerAdapter<SettingAdapter>();
    codec.registerAdapter<GraphicalAdapter>();
    codec.registerAdapter<GraphicalElementAdapter>();
    codec.registerAdapter<CategoryAdapter>();
    codec.registerAdapter<RiskAdapter>();
    codec.registerAdapter<SaisieAdapter>();
    codec.registerAdapter<StockAdapter>();
    codec.registerAdapter<ModeOperatoireAdapter>();
    codec.registerAdapter<ActivityInstanceAdapter>();
    codec.registerAdapter<ActivityCaptureAdapter>();
    codec.registerAdapter<ActivityStateAdapter>();
    codec.registerAdapter<ActivityAdapter>();
    codec.registerAdapter<RiskProcessAdapter>();
    codec.registerAdapter<ModeOperatoireDetailAdapter>();
    codec.registerAdapter<GammeModeleMetriqueAdapter>();
    codec.registerAdapter<GammeMetricAdapter>();
    codec.registerAdapter<GammeMetricConfigAdapter>();
    codec.registerAdapter<GammeModeleAdapter>();
    codec.registerAdapter<GammeTypeAdapter>();
    codec.registerAdapter<ArticleFamilyAdapter>();
    // GeneralGamme is declared with number 59 and EquipmentCustomText with 64, beside their
    // structs.
    codec.registerAdapter<GeneralGammeAdapter>();
    codec.registerAdapter<EquipmentCustomTextAdapter>();
    codec.registerAdapter<EquipmentCustomNameSettingAdapter>();
    codec.registerAdapter<TypeTextConfigAdapter>();
    codec.registerAdapter<ArticleFamilyConfigAdapter>();
    codec.registerAdapter<AssociatedAdapter>();
    codec.registerAdapter<SettingOfEquipmentAdapter>();
    codec.registerAdapter<ActivityEquipmentAdapter>();
    codec.registerAdapter<PreventionPictogramAdapter>();
    codec.registerAdapter<SurveyHistoryAdapter>();
    codec.registerAdapter<EquipmentGeneralTabAdapter>();
    codec.registerAdapter<LocationPathInfoAdapter>();
    codec.registerAdapter<PlanPinAdapter>();
    codec.registerAdapter<LocationPinAdapter>();
    // Nested types that the shared table leaves without a number.
    codec.registerAdapter<EquipmentConcernAdapter>();
    codec.registerAdapter<ActivityConditionAdapter>();
    codec.registerAdapter<FichierAdapter>();
}

} // namespace tarvik
