#include "models/equipment/asset_model_adapters.h"

#include "models/activity/graphical.h"
#include "models/activity/observation.h"
#include "models/activity/survey.h"
#include "models/document/document.h"
#include "models/equipment/naming_settings.h"
#include "models/location/location.h"
#include "models/settings/setting.h"
#include "models/stock/stock.h"

namespace tarvik {

void registerAssetModelAdapters(TypeCodec &codec)
{
    codec.registerAdapter<SoftwareAdapter>();
    codec.registerAdapter<AssetAdapter>();
    codec.registerAdapter<DocumentAdapter>();
    codec.registerAdapter<SurveyAdapter>();
    codec.registerAdapter<PictureAdapter>();
    codec.registerAdapter<ObservationAdapter>();
    codec.registerAdapter<MapInfoAdapter>();
    codec.registerAdapter<LocationAdapter>();
    codec.registerAdapter<SettingAdapter>();
    codec.registerAdapter<GraphicalAdapter>();
    codec.registerAdapter<GraphicalElementAdapter>();
    codec.registerAdapter<CategoryAdapter>();
    codec.registerAdapter<SaisieAdapter>();
    codec.registerAdapter<StockAdapter>();
    codec.registerAdapter<ArticleFamilyAdapter>();
    codec.registerAdapter<EquipmentCustomNameSettingAdapter>();
    codec.registerAdapter<TypeTextConfigAdapter>();
    codec.registerAdapter<ArticleFamilyConfigAdapter>();
    codec.registerAdapter<AssociatedAdapter>();
    codec.registerAdapter<SettingOfEquipmentAdapter>();
    codec.registerAdapter<SurveyHistoryAdapter>();
    codec.registerAdapter<EquipmentGeneralTabAdapter>();
    codec.registerAdapter<LocationPathInfoAdapter>();
}

} // namespace tarvik
