#pragma once

// The routine holders' tests: a store in a temporary folder, a fake company server that keeps
// routine types as the real one would (created ones get ids from 900, a creation sent again
// under its creation key is the same one), faults scripted per path, and a fixed clock.

#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "models/routine/gamme.h"
#include "models/routine/routine_fixtures.h"
#include "repositories/gamme_repository.h"
#include "storages/abstract_box.h"
#include "storages/routine_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"
#include "support/test_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace tarvik::testing {

// The routine box classes over a test's store; made again after the store reopens.
struct RoutineBoxes
{
    explicit RoutineBoxes(Store &store) : types(store), models(store), columns(store) { }
    GammeTypeBox types;
    GammeModeleBox models;
    GammeMetricBox columns;
};

// drop: closed before the request is taken; lost: taken, then closed without an answer;
// noId: taken, answered without the id asked for.
enum class GammeFault { none, drop, status500, status400, lost, noId };

class GammeTest : public StoreAndServerSetup
{
protected:
    static constexpr qint64 kNowMs = 1'700'000'000'000;
    static constexpr qint64 kModel = 7;

    void SetUp() override
    {
        StoreAndServerSetup::SetUp();
        if (HasFatalFailure())
            return;
        server.route("PUT", "/api/gamme/update_gamme",
                     [this](const RecordedRequest &r) { return onUpdate(r); });
        server.route("POST", "/api/gamme/create_gamme",
                     [this](const RecordedRequest &r) { return onCreate(r); });
        server.route("POST", "/api/fichier/upload_gamme_image",
                     [this](const RecordedRequest &r) { return onUpload(r); });
    }

    // Closes the store and opens it again, as a restart of the program would.
    void restartStore() { reopenStore(); }

    void goOffline() { client.setBaseUrl(unreachableBaseUrl()); }
    void goOnline() { client.setBaseUrl(server.baseUrl()); }

    // The next answers of a path are these faults, then the normal answer.
    void script(const QString &path, const QList<GammeFault> &faults)
    {
        for (GammeFault f : faults)
            m_faults[path].push_back(f);
    }

    // The routine types the server holds, by id: rows as JSON.
    QHash<qint64, QJsonObject> serverTypes;
    // Accepted writes per routine type id (creations under the new id).
    QHash<qint64, int> accepted;
    int creations = 0;
    int uploads = 0;
    // What the server took, in order: "upload 7001", "create 900", "update 900".
    QStringList taken;
    // The creation key of every creation request, repeats included.
    QStringList creationKeys;

    static QByteArray typeJson(qint64 id, const QString &libelle, bool valid,
                               const QJsonArray &rows)
    {
        QJsonObject o{{"id", id},
                      {"libelle", libelle},
                      {"isValid", valid},
                      {"rawData", rows},
                      {"gammeModele", QJsonObject{{"id", kModel}}}};
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    // A routine type of model 7 with rows {"id", "1": text, "5": order}.
    static GammeType type(qint64 id, std::initializer_list<const char *> texts, bool valid = false)
    {
        GammeType t;
        t.id = id;
        t.libelle = QStringLiteral("Consignation pompe");
        t.gammeModeleId = kModel;
        t.isValid = valid;
        qint64 n = 0;
        for (const char *text : texts) {
            ++n;
            t.rawData.append(ValueMap{{"id", n}, {"1", text}, {"5", n}});
        }
        return t;
    }

    GammeRepository repository{client};
    FixedClock clock{kNowMs};

private:
    // The next fault of the path, taken.
    GammeFault nextFault(const QString &path)
    {
        auto it = m_faults.find(path);
        if (it == m_faults.end() || it->empty())
            return GammeFault::none;
        const GammeFault f = it->front();
        it->pop_front();
        return f;
    }
    // The answer of a fault that comes before the request is taken.
    static std::optional<FakeAnswer> before(GammeFault f)
    {
        if (f == GammeFault::drop)
            return closed();
        if (f == GammeFault::status500)
            return FakeAnswer::json(QByteArray(R"({"message": "boom"})"), 500);
        if (f == GammeFault::status400)
            return FakeAnswer::json(QByteArray(R"({"message": "Libellé déjà utilisé"})"), 400);
        return std::nullopt;
    }
    static FakeAnswer closed()
    {
        FakeAnswer a;
        a.closeWithoutAnswer = true;
        return a;
    }
    FakeAnswer onUpdate(const RecordedRequest &r)
    {
        const GammeFault f = nextFault(r.path);
        if (auto a = before(f))
            return *a;
        const QJsonObject body = r.json().toObject();
        const qint64 id = body.value("id").toInteger();
        serverTypes.insert(id, body);
        ++accepted[id];
        taken.append(QStringLiteral("update %1").arg(id));
        if (f == GammeFault::lost)
            return closed();
        return FakeAnswer::json(typeJson(id, body.value("libelle").toString(),
                                         body.value("isValid").toBool(),
                                         body.value("rawData").toArray()));
    }
    FakeAnswer onCreate(const RecordedRequest &r)
    {
        const GammeFault f = nextFault(r.path);
        const QJsonObject body = r.json().toObject();
        const QString key = body.value("creationKey").toString();
        creationKeys.append(key);
        if (auto a = before(f))
            return *a;
        qint64 id = key.isEmpty() ? 0 : m_createdByKey.value(key);
        if (id == 0) {
            id = 900 + creations++;
            serverTypes.insert(id, body);
            ++accepted[id];
            taken.append(QStringLiteral("create %1").arg(id));
            if (!key.isEmpty())
                m_createdByKey.insert(key, id);
        }
        if (f == GammeFault::lost)
            return closed();
        return FakeAnswer::json(typeJson(id, serverTypes.value(id).value("libelle").toString(),
                                         false, serverTypes.value(id).value("rawData").toArray()));
    }
    FakeAnswer onUpload(const RecordedRequest &r)
    {
        const GammeFault f = nextFault(r.path);
        if (auto a = before(f))
            return *a;
        ++uploads;
        taken.append(QStringLiteral("upload %1").arg(7000 + uploads));
        if (f == GammeFault::lost)
            return closed();
        if (f == GammeFault::noId)
            return FakeAnswer::json(QByteArray("{}"));
        return FakeAnswer::json(QJsonObject{
                {"id", 7000 + uploads}, {"path", QStringLiteral("/files/p%1.png").arg(uploads)}});
    }

    QHash<QString, qint64> m_createdByKey;

    QHash<QString, std::deque<GammeFault>> m_faults;
};

} // namespace tarvik::testing
