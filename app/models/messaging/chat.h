#pragma once

#include "core/utils/date_utils.h"
#include "core/value.h"
#include "database/declared_fields.h"
#include "models/activity/observation.h"
#include "models/people/user.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// One message of the process chat. `date` is the calendar day of the creation time
// ("dd/MM/yy"), which groups a conversation; the relative label a screen shows ("Today",
// "Monday", ...) comes from dayLabel() at the moment it is shown, so that it never goes stale in
// the store. `color` and `separator` take no part in equality.
struct Chat
{
    qint64 id = 0;
    std::optional<QString> name = {};
    std::optional<QString> message = {};
    std::optional<QString> createdAt = {};
    std::optional<qint64> processId = {};
    std::optional<qint64> workflowId = {};
    std::optional<User> user = {};
    bool isSender = false;
    std::optional<qint64> count = {};
    std::optional<QList<Picture>> images = {};
    std::optional<QString> color = {};
    std::optional<QString> date = {};
    std::optional<QString> time = {};
    bool separator = false;
    bool seen = false;

    static Chat fromJson(const ValueMap &json);
    // {"id", "message", "processId"}
    ValueMap toJson() const;

    // The label of the creation day relative to `now`; none when the time does not parse.
    std::optional<QString> dayLabel(const PreciseDateTime &now) const;
    std::optional<QString> dayLabel() const;

    struct Changes
    {
        std::optional<qint64> id = {};
        std::optional<QString> name = {};
        std::optional<QString> color = {};
        std::optional<QString> message = {};
        std::optional<qint64> processId = {};
        std::optional<qint64> workflowId = {};
        std::optional<User> user = {};
        std::optional<QList<Picture>> images = {};
        std::optional<bool> isSender = {};
        std::optional<QString> createdAt = {};
        std::optional<QString> date = {};
        std::optional<QString> time = {};
        std::optional<qint64> count = {};
        std::optional<bool> separator = {};
        std::optional<bool> seen = {};
    };
    Chat copyWith(const Changes &changes) const;

    friend bool operator==(const Chat &a, const Chat &b);
};

TARVIK_DECLARED_ADAPTER(Chat, 31);

} // namespace tarvik
