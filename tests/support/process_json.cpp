/*
 * Builds a process as JSON through chained calls and serves it from the fake server. Steps gather
 * in order, and each element joins the step added last; under, at and config then change the
 * element added last, so the order of calls matters. The final tree is put together only when
 * value() runs, which both json() and serve() rely on.
 */
#include "support/process_json.h"

#include "core/json.h"
#include "support/fake_server/fake_server.h"

#include <QHash>

#include <stdexcept>

namespace tarvik::testing {

namespace {

Value jsonOf(const char *text)
{
    return parseJson(QByteArray(text));
}

} // namespace

ProcessJson::ProcessJson(qint64 id, const QString &name)
    : m_id(id), m_model(ValueMap{{"id", 3}, {"libelle", "Intervention"}})
{
    m_head.insert("id", id);
    m_head.insert("nomCourt", name);
}

ProcessJson &ProcessJson::with(const char *key, Value value)
{
    m_head.insert(key, std::move(value));
    return *this;
}

ProcessJson &ProcessJson::withJson(const char *key, const char *json)
{
    return with(key, jsonOf(json));
}

ProcessJson &ProcessJson::model(qint64 id, const QString &name)
{
    m_model = ValueMap{{"id", id}, {"libelle", name}};
    return *this;
}

ProcessJson &ProcessJson::authority(qint64 user, qint64 step)
{
    // Ids are numbered from 1 in the order of the calls.
    m_authorities.append(ValueMap{{"id", qint64(m_authorities.size() + 1)},
                                  {"type", 1},
                                  {"user_id", user},
                                  {"step_id", step}});
    return *this;
}

ProcessJson &ProcessJson::rawData(const char *json)
{
    m_rawData = jsonOf(json);
    return *this;
}

ProcessJson &ProcessJson::step(qint64 id, const QString &name, const char *extraJson)
{
    Step s;
    s.fields = ValueMap{{"id", id}, {"nom", name}, {"ordre", qint64(m_steps.size() + 1)}};
    if (extraJson) {
        const Value extra = jsonOf(extraJson);
        // Extra fields go in after the defaults, so a key such as "ordre" in the extra JSON
        // replaces the number derived from the step count.
        for (const auto &[key, field] : extra.toMap())
            s.fields.insert(key, field);
    }
    m_steps.append(std::move(s));
    return *this;
}

ProcessJson &ProcessJson::element(qint64 id, const QString &name, const char *type,
                                  const char *properties)
{
    // Without a step there is no list to append to, so a wrong call order fails at once with an
    // exception.
    if (m_steps.isEmpty())
        throw std::logic_error("ProcessJson: an element before any step");
    Element e;
    e.fields = ValueMap{{"id", id}, {"nom", name}, {"dataType", type}};
    if (properties)
        e.fields.insert("propertyValues", jsonOf(properties));
    m_steps.last().elements.append(std::move(e));
    return *this;
}

// The reference points into the step's list, so it is meant for immediate use, before another
// element or step is appended.
ProcessJson::Element &ProcessJson::lastElement()
{
    if (m_steps.isEmpty() || m_steps.last().elements.isEmpty())
        throw std::logic_error("ProcessJson: no element to change");
    return m_steps.last().elements.last();
}

ProcessJson &ProcessJson::under(qint64 parent)
{
    lastElement().parent = parent;
    return *this;
}

ProcessJson &ProcessJson::at(qint64 idx)
{
    lastElement().idx = idx;
    return *this;
}

ProcessJson &ProcessJson::config(const char *json)
{
    lastElement().fields.insert("config", jsonOf(json));
    return *this;
}

QList<qint64> ProcessJson::stepIds() const
{
    QList<qint64> ids;
    for (const Step &s : m_steps)
        ids.append(s.fields.value("id").toInt());
    return ids;
}

ValueMap ProcessJson::value() const
{
    ValueList steps;
    for (const Step &s : m_steps) {
        ValueList elements;
        // The next place under each parent (0: the step itself).
        QHash<qint64, qint64> places;
        for (const Element &e : s.elements) {
            ValueMap fields = e.fields;
            // A parent seen for the first time starts at 0. Elements 30 and 31 directly in the
            // step and 32 under 30 get idx 0, 1 and 0.
            qint64 &place = places[e.parent.value_or(0)];
            fields.insert("idx", e.idx.value_or(place));
            // Counts an element placed with at() too: if the first of two siblings is set to 5,
            // the second still gets 1.
            ++place;
            if (e.parent)
                fields.insert("parentId", *e.parent);
            elements.append(std::move(fields));
        }
        ValueMap step = s.fields;
        step.insert("metriques", std::move(elements));
        steps.append(std::move(step));
    }
    ValueMap process = m_head;
    process.insert("processModele", m_model);
    // The key is left out altogether when no authority was added, rather than sent as an empty
    // list.
    if (!m_authorities.isEmpty())
        process.insert("authorities", m_authorities);
    process.insert("etapes", std::move(steps));
    process.insert("rawData", m_rawData);
    return process;
}

QByteArray ProcessJson::json() const
{
    return toJson(Value(value()));
}

void ProcessJson::serve(FakeServer &server) const
{
    // The answers are built now, so later changes to this builder don't reach the server until
    // serve() is called again.
    server.route("GET", QStringLiteral("/api/v3/process/get/%1").arg(m_id),
                 FakeAnswer::json(json()));
    // Each step gets its own log route, answering with an empty list.
    for (qint64 step : stepIds())
        server.route("GET", QStringLiteral("/api/etape/get_log/%1/%2").arg(m_id).arg(step),
                     FakeAnswer::json(QByteArray("[]")));
    server.route("PUT", QStringLiteral("/api/v3/process/update"),
                 [process = value()](const RecordedRequest &r) {
                     // Answers with a copy of the served process in which only rawData comes from
                     // the request. Nothing is stored: a later GET still returns the process as
                     // first served.
                     ValueMap saved = process;
                     saved.insert("rawData", parseJson(r.body).toMap().value("rawData"));
                     return FakeAnswer::json(
                             toJson(Value(ValueMap{{"content", Value(std::move(saved))}})));
                 });
}

} // namespace tarvik::testing
