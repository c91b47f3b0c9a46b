#pragma once

// The equipment holders' tests: a store in a temporary folder, the fake company server behind
// the test's own client, and a fixed clock.

#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "models/equipment/equipment.h"
#include "storages/abstract_box.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"
#include "support/test_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::testing {

class EquipmentTest : public StoreAndServerSetup
{
protected:
    static constexpr qint64 kNowMs = 1'700'000'000'000;

    void goOffline() { client.setBaseUrl(unreachableBaseUrl()); }
    void goOnline() { client.setBaseUrl(server.baseUrl()); }

    Box &box(const char *name) { return store->box(QString::fromLatin1(name)); }

    // Answers each request to `path` with `json` (a JSON text) wrapped as {"content": ...}.
    void routeContent(const QByteArray &method, const QString &path, const QByteArray &json)
    {
        server.route(method, path, FakeAnswer::json("{\"content\": " + json + "}"));
    }

    FixedClock clock{kNowMs};
};

inline Equipment equipmentFrom(const char *json)
{
    return Equipment::fromJson(jsonObject(json),
                               ReadContext{QStringLiteral("https://tarvik.example")});
}

// Equipment `id` named `name` under `parent` (none: a root).
inline Equipment node(qint64 id, const QString &name, std::optional<qint64> parent = std::nullopt,
                      std::optional<qint64> idx = std::nullopt)
{
    Equipment e;
    e.id = id;
    e.name = name;
    e.parentId = parent;
    e.idx = idx;
    return e;
}

} // namespace tarvik::testing
