// The demo company's boiler-room interventions (demo/form_choices.json): board 12 with a
// workflow whose first step holds every choice, group and picker element and whose second uses
// sequencing, a repair model its button creates, and the parent candidates its assignment
// element offers.

#include "demo_company.h"

#include "core/json.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tarvik::demo {

using testing::FakeServer;
using testing::RecordedRequest;

namespace {

QList<qint64> queryIds(const RecordedRequest &request, const QString &key)
{
    QList<qint64> out;
    for (const QString &name : {key, key + QStringLiteral("[]")}) {
        for (const QString &v : request.queryValues(name)) {
            for (const QString &part : v.split(u',', Qt::SkipEmptyParts)) {
                bool ok = false;
                const qint64 id = part.trimmed().toLongLong(&ok);
                if (ok)
                    out.append(id);
            }
        }
    }
    return out;
}

} // namespace

void DemoCompany::readFormChoices(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("form_choices.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("form_choices.json: cannot be read");
    const Value all = parseJson(file.readAll());
    if (!all.isMap())
        throw std::runtime_error("form_choices.json: not an object");
    m_pages += all["pages"].toList();
    m_workflows += all["workflows"].toList();
    m_permissions += all["permissions"].toList();
    m_processes += all["processes"].toList();
}

void DemoCompany::serveFormChoices(FakeServer &server)
{
    // The processes of a workflow on a board, but those excluded: the parents to choose from.
    server.route("GET", QStringLiteral("/api/processes"), [this](const RecordedRequest &r) {
        const QList<qint64> workflow = queryIds(r, QStringLiteral("workflowId"));
        const QList<qint64> board = queryIds(r, QStringLiteral("tableauId"));
        const QList<qint64> excluded = queryIds(r, QStringLiteral("excludeIds"));
        ValueList out;
        for (const Value &p : m_processes) {
            if (!workflow.isEmpty() && !workflow.contains(p["processModele"]["id"].toInt(-1)))
                continue;
            if (!board.isEmpty() && !board.contains(p["tableauId"].toInt(-1)))
                continue;
            if (excluded.contains(p["id"].toInt()) || out.size() >= 50)
                continue;
            out.append(p);
        }
        return signedIn(r, out);
    });
    // The parents are recorded on the process; the answer holds them and the process.
    server.route("POST", QStringLiteral("/api/process/assign_parents"),
                 [this](const RecordedRequest &r) {
                     ValueMap body;
                     try {
                         body = parseJson(r.body).toMap();
                     } catch (const std::exception &) {
                         return signedIn(r, ValueList());
                     }
                     const ValueList parents = body.value("parents").toList();
                     const qint64 id = body.value("process")["id"].toInt(-1);
                     QByteArrayList parentIds;
                     for (const Value &parent : parents)
                         parentIds.append(parent["id"].textForm().toUtf8());
                     log("process " + QByteArray::number(id) + " assigned to parents: ["
                         + parentIds.join(',') + "]");
                     // The parents as stored, with their steps, as the company server
                     // answers them: the device keeps them for its offline work.
                     ValueList out;
                     for (const Value &parent : parents) {
                         for (const Value &stored : m_processes) {
                             if (stored["id"] == parent["id"])
                                 out.append(withSteps(stored.toMap()));
                         }
                     }
                     for (Value &p : m_processes) {
                         if (p["id"].toInt() != id)
                             continue;
                         ValueMap process = p.toMap();
                         process.insert("parentId",
                                        parents.isEmpty() ? Value() : parents.first()["id"]);
                         p = Value(process);
                         out.append(withSteps(process));
                     }
                     return signedIn(r, out);
                 });
}

} // namespace tarvik::demo
