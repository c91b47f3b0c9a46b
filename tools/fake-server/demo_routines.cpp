// The demo company's maintenance routines (demo/routines.json): one lockout routine model with
// its columns and routine type, its board and workflow with a routine element in each phase,
// processes at each phase, and the requests that pointing and row edits make.

#include "demo_company.h"

#include "core/json.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tarvik::demo {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedRequest;

// Keeps the whole file in m_routines, which serveRoutines reads and whose "types" list the
// editor's writes later replace. Pages, workflows and processes are also appended to the shared
// lists, so this adds to what other demo files put there.
void DemoCompany::readRoutines(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("routines.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("routines.json: cannot be read");
    const Value all = parseJson(file.readAll());
    if (!all.isMap())
        throw std::runtime_error("routines.json: not an object");
    m_routines = all.toMap();
    // Their board, workflow and processes join the others.
    m_pages += m_routines.value("pages").toList();
    m_workflows += m_routines.value("workflows").toList();
    m_processes += m_routines.value("processes").toList();
}

// Has to run after readRoutines: the routes for each model and workflow are registered by walking
// m_routines, so an empty map would register none of them. The handlers keep this object's
// pointer, so it must outlive their use by the server.
void DemoCompany::serveRoutines(FakeServer &server)
{
    // Registers a route with a fixed answer. The handler holds its own copy of the value, taken at
    // registration, so later changes to m_routines do not show in it; data that requests can
    // change needs a handler that reads it anew. The server is captured by reference, which is
    // enough because the helper is only called within this method.
    const auto answer = [this, &server](const QByteArray &method, const QString &path,
                                        const Value &value) {
        server.route(method, path,
                     [this, value](const RecordedRequest &r) { return signedIn(r, value); });
    };
    const ValueList columns = m_routines.value("columns").toList();
    answer("GET", QStringLiteral("/api/v2/gamme-modele-metriques"), columns);
    for (const Value &model : m_routines.value("gammeModeles").toList()) {
        const QString id = model["id"].textForm();
        ValueList own;
        ValueList metrics;
        // One pass builds two views of the model's columns: the full column records, and just the
        // metric inside each of them, both in file order.
        for (const Value &c : columns) {
            if (c["gammeModele"]["id"] == model["id"]) {
                own.append(c);
                metrics.append(c["metrique"]);
            }
        }
        answer("GET", QStringLiteral("/api/v2/gamme-modele-metrique/get/") + id, own);
        answer("GET", QStringLiteral("/api/gamme/get_metrique/") + id, metrics);
        // The routine types as the editor's writes left them.
        const Value modelId = model["id"];
        // Looked up on each request, unlike the fixed answers around it, because update_gamme and
        // create_gamme replace the "types" list while the server runs.
        server.route("GET", QStringLiteral("/api/gamme/get_gamme/") + id,
                     [this, modelId](const RecordedRequest &r) {
                         ValueList types;
                         for (const Value &t : m_routines.value("types").toList()) {
                             if (t["gammeModele"]["id"] == modelId)
                                 types.append(t);
                         }
                         return signedIn(r, types);
                     });
        answer("GET",
               QStringLiteral("/api/gamme-modele/") + id + QStringLiteral("/gamme-realisees"),
               m_routines.value("releases"));
    }
    // The routine elements of each workflow, as the replay of queued pictures asks for them.
    for (const Value &w : m_routines.value("workflows").toList()) {
        ValueList elements;
        // Steps are a map, so the elements of all steps are flattened into one list; each entry
        // pairs the routine model set on the picker with the picker's own id.
        for (const auto &[key, step] : w["etapes"].toMap()) {
            for (const Value &m : step["metriques"].toList()) {
                if (m["dataType"].toText() == u"gamme_type_picker")
                    elements.append(Value(
                            ValueMap{{"gamme_modele_id", m["propertyValues"]["gammeModeleId"]},
                                     {"metrique_id", m["id"]}}));
            }
        }
        answer("GET", QStringLiteral("/api/gamme/etape_gamme_process_modele/") + w["id"].textForm(),
               elements);
    }

    // The routine type editor's writes: a whole routine type replaced, a new one with an id of
    // the demo's routine range.
    server.route(
            "PUT", QStringLiteral("/api/gamme/update_gamme"), [this](const RecordedRequest &r) {
                const ValueMap body = requestBody(r);
                // This is a working copy: a change to it reaches later requests only once the list
                // is inserted back into m_routines.
                ValueList types = m_routines.value("types").toList();
                for (Value &t : types) {
                    if (t["id"] != body.value("id"))
                        continue;
                    ValueMap changed = t.toMap();
                    // These three keys are overwritten even when the body lacks them, so a caller
                    // has to send the whole routine type. Other keys, such as the id and the
                    // gammeModele link, keep their stored values.
                    for (const char *key : {"libelle", "isValid", "rawData"})
                        changed.insert(key, body.value(key));
                    t = Value(changed);
                    m_routines.insert("types", types);
                    log("routine type updated: " + body.value("id").textForm().toUtf8());
                    return signedIn(r, t);
                }
                return FakeAnswer::json(QByteArray(R"({"message": "Gamme introuvable"})"), 404);
            });
    server.route(
            "POST", QStringLiteral("/api/gamme/create_gamme"), [this](const RecordedRequest &r) {
                const ValueMap body = requestBody(r);
                ValueList types = m_routines.value("types").toList();
                // The new id is at least 9550 and above every stored one: with 9501 and 9502
                // stored it is 9550, and once 9550 is taken the next is 9551.
                qint64 id = 9550;
                for (const Value &t : types)
                    id = std::max(id, t["id"].toInt() + 1);
                // A new routine type starts as not valid, and rawData that is not a list becomes
                // an empty one. The id is nested under gammeModele because get_gamme filters on
                // that path.
                ValueMap created{{"id", id},
                                 {"libelle", body.value("libelle")},
                                 {"isValid", false},
                                 {"rawData",
                                  body.value("rawData").isList() ? body.value("rawData")
                                                                 : Value(ValueList())},
                                 {"gammeModele", ValueMap{{"id", body.value("gammeModeleId")}}}};
                types.append(Value(created));
                m_routines.insert("types", types);
                return signedIn(r, Value(created));
            });
    // Pictures are copied as they are, and every upload gets a new id.
    server.route("PUT", QStringLiteral("/api/gamme/clone_image"), [this](const RecordedRequest &r) {
        return signedIn(r, requestBody(r).value("rawData"));
    });
    server.route("POST", QStringLiteral("/api/fichier/upload_gamme_image"),
                 [this](const RecordedRequest &r) {
                     // The counter is raised before it is added, so the first upload gets 90001
                     // and the path /demo/gamme/90001.png. The uploaded bytes are not kept here.
                     const qint64 id = 90000 + ++m_routinePictures;
                     return signedIn(r,
                                     ValueMap{{"id", id},
                                              {"path",
                                               QStringLiteral("/demo/gamme/") + QString::number(id)
                                                       + QStringLiteral(".png")}});
                 });
    // A pointed row moves its equipment to the row's state (back to its initial one on a reset).
    server.route(
            "PUT", QStringLiteral("/api/v2/equipement/status_update"),
            [this](const RecordedRequest &r) {
                ValueList generals;
                for (const Value &item : requestBody(r).value("equipments").toList()) {
                    // The index gives the equipment's position in m_equipment. An unknown id is
                    // skipped, so the rest of the batch still goes through.
                    const auto at = m_equipmentIndex.constFind(item["equipementId"].toInt());
                    if (at == m_equipmentIndex.cend())
                        continue;
                    // The equipment is a reference into the stored list, but its "general" map is
                    // a copy and has to be inserted back after the change.
                    ValueMap &equipment = m_equipment[*at].map();
                    ValueMap general = equipment.value("general").toMap();
                    Value state;
                    for (const Value &s : m_statuses) {
                        if (s["id"] == item["mcEtatManoeuvreId"])
                            state = s;
                    }
                    // A reset wins over the requested state. Without a recorded initialStatus, the
                    // state found by id above is used instead.
                    if (item["isResetGammeStatus"].toBool() && general.contains("initialStatus"))
                        state = general.value("initialStatus");
                    // No known state was asked for and none could be restored: the equipment stays
                    // as it was and is left out of the answer.
                    if (state.isNull())
                        continue;
                    general.insert("currentStatus", state);
                    equipment.insert("general", general);
                    generals.append(Value(general));
                }
                return signedIn(
                        r, ValueMap{{"content", Value(ValueMap{{"equipmentGenerals", generals}})}});
            });
    // The row edits below are only acknowledged with fixed answers; nothing is stored, so reading
    // the data again shows no change from them.
    answer("PUT", QStringLiteral("/api/v2/article_quantity/update"),
           ValueMap{{"content", ValueList()}});
    answer("POST", QStringLiteral("/api/v2/article_saisie/create"), ValueMap{{"content", true}});
    answer("PUT", QStringLiteral("/api/v2/saisie/delete_by_link_gamme_article"),
           ValueMap{{"content", true}});
}

} // namespace tarvik::demo
