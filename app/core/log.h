#pragma once

// One logging category per area, so a field report can be filtered ("tarvik.store.debug=true"),
// and one per feature and layer, "tarvik.<layer>.<feature>" (docs/logging.md says which rules
// turn them on). Nothing logged may hold a password, token, cookie value, code or phone number.

#include <QLoggingCategory>

#include <string_view>

namespace tarvik {

namespace log_detail {

// The layers a feature's category names: the targets of app/.
constexpr bool isLayer(std::string_view layer)
{
    return layer == "core" || layer == "data" || layer == "logic" || layer == "ui";
}

} // namespace log_detail

// A feature's category, "tarvik.<layer>.<feature>". Its debug lines (holder publications, flow
// steps) are off until a rule turns them on; its info lines and above are on. Declare it where
// the feature's sources see it and define it in one source, in namespace tarvik:
//
//     TARVIK_DECLARE_LOG(lcLogicEquipment)                   // blocs/equipment/equipment_log.h
//     TARVIK_DEFINE_LOG(lcLogicEquipment, logic, equipment)  // one .cpp of the feature
//
// The feature is a plain name ("equipment", "process_form"), the same in every layer, so that
// "*.equipment.debug=true" turns on the whole feature.
#define TARVIK_DECLARE_LOG(name) Q_DECLARE_LOGGING_CATEGORY(name)
#define TARVIK_DEFINE_LOG(name, layer, feature) \
    static_assert(::tarvik::log_detail::isLayer(#layer), "a layer: core, data, logic or ui"); \
    Q_LOGGING_CATEGORY(name, "tarvik." #layer "." #feature, QtInfoMsg)

Q_DECLARE_LOGGING_CATEGORY(lcApp) // "tarvik.app": start-up and the entry point
Q_DECLARE_LOGGING_CATEGORY(lcCore) // "tarvik.core": async helpers, state holders
Q_DECLARE_LOGGING_CATEGORY(lcStore) // "tarvik.store": the box store and the box classes
Q_DECLARE_LOGGING_CATEGORY(lcHttp) // "tarvik.http": the shared client and its hooks
Q_DECLARE_LOGGING_CATEGORY(lcHub) // "tarvik.hub": the real-time hub client and its subscribers
Q_DECLARE_LOGGING_CATEGORY(lcData) // "tarvik.data": entities and repositories
Q_DECLARE_LOGGING_CATEGORY(lcLog) // "tarvik.log": the events of the file logger
Q_DECLARE_LOGGING_CATEGORY(lcUi) // "tarvik.ui": screens, navigation and notices

// "tarvik.core.holders": the publications of the state holders that name no category of their own.
TARVIK_DECLARE_LOG(lcCoreHolders)

} // namespace tarvik
