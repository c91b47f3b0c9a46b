#pragma once

// A process as the company server sends it, built a step and an element at a time, and the
// routes a form over it needs. What a test writes is what it is about: its elements and values;
// the envelope (ids, order, places, the model, the save's answer) comes from here.
//
//   ProcessJson process(710, "Tournée");
//   process.step(45, "Choix")
//           .element(36, "Accès", "checkbox_with_options", R"({"obligatoire": true})")
//           .element(50, "Oui", "coche").under(36)
//           .rawData(R"({"36": []})");
//   process.serve(server);

#include "core/value.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tarvik::testing {

class FakeServer;

class ProcessJson
{
public:
    // {"id", "nomCourt", "processModele": {"id": 3, "libelle": "Intervention"}, "etapes": [],
    // "rawData": {}}.
    ProcessJson(qint64 id, const QString &name);

    // A field of the process ("version", "pageId", ...), in the order given.
    ProcessJson &with(const char *key, Value value);
    // The same, as JSON text ("processDetails", "signatures", ...).
    ProcessJson &withJson(const char *key, const char *json);
    ProcessJson &model(qint64 id, const QString &name);
    // `user` may fill `step`: {"id": n, "type": 1, "user_id", "step_id"}, numbered from 1.
    ProcessJson &authority(qint64 user, qint64 step);
    ProcessJson &rawData(const char *json);

    // The next step ("ordre" counts from 1); `extraJson`: more of its fields, as JSON text.
    ProcessJson &step(qint64 id, const QString &name, const char *extraJson = nullptr);
    // An element of the last step; `properties`: its "propertyValues", as JSON text.
    ProcessJson &element(qint64 id, const QString &name, const char *type,
                         const char *properties = nullptr);
    // The last element is an option or a child of `parent`.
    ProcessJson &under(qint64 parent);
    // The last element's "idx"; without it, its rank among its step's elements of the same
    // parent.
    ProcessJson &at(qint64 idx);
    // The last element's "config", as JSON text.
    ProcessJson &config(const char *json);

    qint64 id() const { return m_id; }
    QList<qint64> stepIds() const;
    ValueMap value() const;
    QByteArray json() const;

    // The process at GET /api/v3/process/get/<id>, an empty log for each step at
    // GET /api/etape/get_log/<id>/<step>, and a save (PUT /api/v3/process/update) answered with
    // the process holding the values sent, as {"content": ...}. A later route of the same path
    // wins over these.
    void serve(FakeServer &server) const;

private:
    struct Element
    {
        ValueMap fields;
        std::optional<qint64> parent;
        std::optional<qint64> idx;
    };
    struct Step
    {
        ValueMap fields;
        QList<Element> elements;
    };

    Element &lastElement();

    qint64 m_id;
    ValueMap m_head;
    Value m_model;
    ValueList m_authorities;
    QList<Step> m_steps;
    Value m_rawData = ValueMap();
};

} // namespace tarvik::testing
