// The demo's work-at-height board (demo/process_screens.json): a workflow of three steps whose
// second one is filled once per work station, its processes at each step, the saves of an open
// process (and those replayed after offline work), and the changes the hub pushes to an open
// process's own topic.

#include "demo_company.h"

#include "core/json.h"
#include "support/fake_server/topic_hub.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tarvik::demo {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedRequest;

void DemoCompany::readProcessScreens(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("process_screens.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("process_screens.json: cannot be read");
    const Value all = parseJson(file.readAll());
    if (!all.isMap())
        throw std::runtime_error("process_screens.json: not an object");
    const ValueMap board = all.toMap();
    m_pages += board.value("pages").toList();
    m_workflows += board.value("workflows").toList();
    m_permissions += board.value("permissions").toList();
    for (const Value &p : board.value("processes").toList())
        m_screenProcessIds.append(p["id"].toInt());
    m_processes += board.value("processes").toList();
    // The board is an entry of the drawer.
    ValueList menu = m_company.value("menu").toList();
    for (const Value &page : board.value("pages").toList())
        menu.append(Value(QStringLiteral("table-") + page["id"].textForm()));
    m_company.insert("menu", menu);
}

void DemoCompany::serveProcessScreens(FakeServer &server)
{
    // A save of an open process: its values become the stored ones.
    server.route("PUT", QStringLiteral("/api/v3/process/update"), [this](const RecordedRequest &r) {
        FakeAnswer cookies;
        if (!session(r, cookies).user)
            return signedIn(r, Value());
        ValueMap body;
        try {
            body = parseJson(r.body).toMap();
        } catch (const std::exception &) {
            return FakeAnswer::json(QByteArray(R"({"message": "Corps illisible."})"), 400);
        }
        const qint64 id = body.value("id").toInt(-1);
        for (Value &p : m_processes) {
            if (p["id"].toInt() != id)
                continue;
            ValueMap process = p.toMap();
            if (body.value("rawData").isMap())
                process.insert("rawData", body.value("rawData"));
            process.insert("version", process.value("version").toInt(0) + 1);
            p = Value(process);
            log("process " + QByteArray::number(id)
                + " saved: " + toJson(process.value("rawData")));
            return signedIn(r, ValueMap{{"content", Value(withSteps(process))}});
        }
        return FakeAnswer::json(QByteArray(R"({"message": "Processus introuvable."})"), 404);
    });
    // The saves made without a network, replayed together: each body's values become the
    // stored ones, and the answer names each process with the track id it was sent under.
    server.route("POST", QStringLiteral("/api/v3/process/sync"), [this](const RecordedRequest &r) {
        FakeAnswer cookies;
        if (!session(r, cookies).user)
            return signedIn(r, Value());
        Value bodies;
        try {
            bodies = parseJson(r.body);
        } catch (const std::exception &) {
            return FakeAnswer::json(QByteArray(R"({"message": "Corps illisible."})"), 400);
        }
        ValueList answer;
        for (const Value &body : bodies.toList()) {
            const qint64 id = body["id"].toInt(-1);
            for (Value &p : m_processes) {
                if (p["id"].toInt() != id)
                    continue;
                ValueMap process = p.toMap();
                if (body["rawData"].isMap())
                    process.insert("rawData", body["rawData"]);
                process.insert("version", process.value("version").toInt(0) + 1);
                p = Value(process);
                log("process " + QByteArray::number(id)
                    + " saved: " + toJson(process.value("rawData")));
                process.insert("trackId", body["trackId"]);
                answer.append(withSteps(process));
            }
        }
        return signedIn(r, answer);
    });
    server.routePrefix("GET", QStringLiteral("/api/etape/get_log/"),
                       [this](const RecordedRequest &r) { return signedIn(r, ValueList()); });

    // The footer's option check: every option of the demo may run.
    server.route("POST", QStringLiteral("/api/v3/process/check_option_validation"),
                 [this](const RecordedRequest &r) { return signedIn(r, ValueMap()); });
    // A step signed: its record becomes valid. A forward: every step before the target.
    server.route("PUT", QStringLiteral("/api/v3/process/sign"), [this](const RecordedRequest &r) {
        return moveSteps(r, [](const ValueMap &body, const ValueMap &record) {
            return record.value("etape")["id"] == body.value("stepId");
        });
    });
    server.route("PUT", QStringLiteral("/api/v3/process/forward_step"),
                 [this](const RecordedRequest &r) {
                     return moveSteps(r, [](const ValueMap &body, const ValueMap &record) {
                         return record.value("etape")["ordre"].toInt(0)
                                 < body.value("etapeOrdre").toInt(0);
                     });
                 });
}

FakeAnswer
DemoCompany::moveSteps(const RecordedRequest &r,
                       const std::function<bool(const ValueMap &, const ValueMap &)> &done)
{
    FakeAnswer cookies;
    if (!session(r, cookies).user)
        return signedIn(r, Value());
    ValueMap body;
    try {
        body = parseJson(r.body).toMap();
    } catch (const std::exception &) {
        return FakeAnswer::json(QByteArray(R"({"message": "Corps illisible."})"), 400);
    }
    const qint64 id = body.value("processId").toInt(-1);
    for (Value &p : m_processes) {
        if (p["id"].toInt() != id)
            continue;
        ValueMap process = p.toMap();
        if (body.value("rawData").isMap())
            process.insert("rawData", body.value("rawData"));
        ValueList records = process.value("processDetails").toList();
        for (Value &record : records) {
            if (record.isMap() && done(body, record.toMap()))
                record.map().insert("isValid", true);
        }
        process.insert("processDetails", records);
        process.insert("version", process.value("version").toInt(0) + 1);
        p = Value(process);
        log("process " + QByteArray::number(id) + " moved: " + r.path.toUtf8());
        return signedIn(r, ValueMap{{"content", Value(withSteps(process))}});
    }
    return FakeAnswer::json(QByteArray(R"({"message": "Processus introuvable."})"), 404);
}

void DemoCompany::pushToOpenProcesses()
{
    // Now and then only: each pushed value restarts the open form's wait before it saves.
    if (++m_screenPushTicks % 10 != 1)
        return;
    for (qint64 id : std::as_const(m_screenProcessIds)) {
        const QString topic = QStringLiteral("/workflow_creation/") + QString::number(id);
        if (!m_hub->isFollowed(topic))
            continue;
        for (Value &p : m_processes) {
            if (p["id"].toInt() != id)
                continue;
            ValueMap process = p.toMap();
            ValueMap values = process.value("rawData").toMap();
            const QString when = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
            const QString note = QStringLiteral("Vu par le superviseur à ") + when;
            values.insert("91104", note);
            process.insert("rawData", values);
            process.insert("version", process.value("version").toInt(0) + 1);
            p = Value(process);
            // Only what changed: the values the user is typing stay as they are.
            const ValueMap payload{{"id", id},
                                   {"version", process.value("version")},
                                   {"rawData", ValueMap{{"91104", note}}}};
            m_hub->publish(topic,
                           toJson(Value(ValueMap{{"type", "update_process"},
                                                 {"payload", Value(payload)}})));
            log("hub: pushed to process " + QByteArray::number(id) + ": " + note.toUtf8());
        }
    }
}

} // namespace tarvik::demo
