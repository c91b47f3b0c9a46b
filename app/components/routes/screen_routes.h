#pragma once

// The routes one feature's screen opens in another's, with their arguments, so that it opens
// them by name without including the other's folder.

#include "core/value.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tarvik {

// An open process: ProcessScreenArguments.
inline constexpr const char *kProcessScreenRoute = "/processForm";
// The detail page of one equipment: {"equipmentId", "tabs": "registry" (with "menuId") or
// "builtIn", "firstTab"}.
inline constexpr const char *kEquipmentDetailRoute = "/mm_equipement/detail";
// The record key of a process form's equipment field -> its permission path under the detail's
// "/mm_equipement" entries, which decide whether the field is shown.
const QList<QPair<QString, QString>> &equipmentDetailProperties();
std::optional<QString> equipmentDetailProperty(const QString &recordKey);
// The conversation screen of a process: {"processId", "title", "flag"}.
inline constexpr const char *kChatRoute = "/chatV2";

// The capture of one run of an activity: ActivityCaptureArguments.
inline constexpr const char *kActivityCaptureRoute = "/activity_capture";

struct ActivityCaptureArguments
{
    qint64 instanceId = 0;
    qint64 activityId = 0;

    // From the route's map: "instanceId" (required), "activityId".
    static std::optional<ActivityCaptureArguments> from(const Value &arguments);
    Value toValue() const;

    friend bool operator==(const ActivityCaptureArguments &, const ActivityCaptureArguments &)
            = default;
};

// What the process screen is opened with; fixed for its lifetime.
struct ProcessScreenArguments
{
    // The board the process is opened from (none outside a board).
    std::optional<qint64> pageId;
    qint64 processId = 0;
    std::optional<qint64> companyId;
    std::optional<qint64> parentId;
    // The step whose completion leaves the screen.
    std::optional<qint64> validateStep;
    // "log": opened from an equipment log.
    std::optional<QString> fromPage;

    // From the route's map: "processId" (required), "pageId", "companyId", "parentId",
    // "validateStep", "fromPage". None without a process id.
    static std::optional<ProcessScreenArguments> from(const Value &arguments);
    Value toValue() const;

    friend bool operator==(const ProcessScreenArguments &, const ProcessScreenArguments &)
            = default;
};

} // namespace tarvik
