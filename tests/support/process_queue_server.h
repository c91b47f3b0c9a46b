#pragma once

// The company server's side of the process queue replay, over the fake server: it applies each
// piece of work it accepts, gives the processes it creates ids of its own and refuses work that
// names a process it does not know (a local id). Faults are injected per request.

#include "core/json.h"
#include "core/value.h"
#include "support/fake_server/fake_server.h"
#include "support/json_text.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>

namespace tarvik::testing {

inline ValueMap jm(const char *text)
{
    return jv(text).toMap();
}

// loseAnswer: the work is applied, then the connection closes before the answer goes out.
enum class Fault { none, drop, error500, hang, loseAnswer };

// Processes 10 and 11 exist on the server. `work` is what it applied, in order.
class ProcessServer
{
public:
    ProcessServer()
    {
        route("POST", "/api/v3/process/create", [this](const Value &body) { return create(body); });
        route("POST", "/api/process/assign_parents", [this](const Value &body) {
            return named(body["process"]["id"], QStringLiteral("assign"), body,
                         FakeAnswer::json(QByteArray("[]")));
        });
        for (const char *kind : {"forward_step", "return_step", "sign"}) {
            const QString verb = QString::fromLatin1(kind);
            route("PUT", QStringLiteral("/api/v3/process/") + verb, [this, verb](const Value &b) {
                return named(b["processId"], verb + QLatin1Char(' ') + b["stepId"].textForm(), b,
                             content(b["processId"].toInt()));
            });
        }
        route("POST", "/api/v3/process/sync", [this](const Value &body) { return sync(body); });
        route("POST", "/api/v2/signature/register", [this](const Value &b) {
            const QString what = b["step_id"].isInt()
                    ? QStringLiteral("step signature ") + b["step_id"].textForm()
                    : QStringLiteral("signature ") + b["metrique_id"].textForm();
            return named(b["process_id"], what, Value(),
                         FakeAnswer::json(toJson(Value(ValueMap{
                                 {"id", 900},
                                 {"content", "ok"},
                                 {"processId", b["process_id"]},
                                 {"utilisateur", jv(R"({"id":7,"nom":"D","prenom":"J"})")}}))));
        });
        // The replay reads a process's values before it sends queued ones.
        http.routePrefix("GET", "/api/v3/process/get/", [this](const RecordedRequest &r) {
            const qint64 id = r.path.section(QLatin1Char('/'), -1).toLongLong();
            if (!knows(Value(id)))
                return FakeAnswer::json(QByteArray(R"({"message":"unknown process"})"), 404);
            return FakeAnswer::json(toJson(Value(held(id))));
        });
        http.route("GET", "/api/gamme/etape_gamme_process_modele/3",
                   FakeAnswer::json(QByteArray("[]")));
    }

    bool listen() { return http.listen(); }

    FakeServer http;
    QStringList work;
    QStringList refused;
    // Decides the fault of each request that arrives (none by default).
    std::function<Fault(const QString &path)> fault;
    // Answers the creation of a local id with 500, every time.
    QSet<qint64> failingCreations;
    // Answers the step action of this process with 500, every time.
    QSet<qint64> failingActions;
    // Leaves these processes out of the answer to the saved values.
    QSet<qint64> unanswered;
    QMap<qint64, qint64> createdAs;
    // The value map of each process as the server holds it.
    QMap<qint64, ValueMap> values;
    // The rest of each process it answers with (steps, names, version), where a test gives it.
    QMap<qint64, ValueMap> records;
    // The creation key of each creation it applied, and the creations that came again.
    QSet<QString> creationKeys;
    int repeatedCreations = 0;
    // Every answer comes this much later.
    int answerDelayMs = 0;

    using Apply = std::function<FakeAnswer(const Value &body)>;

    // A route whose requests take the fault `fault` decides before `apply` answers.
    void route(const QByteArray &method, const QString &path, Apply apply)
    {
        http.route(method, path, [this, path, apply](const RecordedRequest &r) {
            switch (fault ? fault(path) : Fault::none) {
            case Fault::none:
                break;
            case Fault::drop: {
                FakeAnswer a;
                a.closeWithoutAnswer = true;
                return a;
            }
            case Fault::error500:
                return FakeAnswer::json(QByteArray(R"({"message":"busy"})"), 500);
            case Fault::hang: {
                FakeAnswer a;
                a.hang = true;
                return a;
            }
            case Fault::loseAnswer: {
                apply(parseJson(r.body));
                FakeAnswer a;
                a.closeWithoutAnswer = true;
                return a;
            }
            }
            FakeAnswer answer = apply(parseJson(r.body));
            answer.delayMs = answerDelayMs;
            return answer;
        });
    }

private:
    static FakeAnswer content(qint64 id, const ValueMap &extra = {})
    {
        ValueMap p{{"id", id}, {"processModele", jv(R"({"id":3,"libelle":"W"})")}};
        for (const auto &[k, v] : extra.entries())
            p.insert(k, v);
        return FakeAnswer::json(toJson(Value(ValueMap{{"content", p}})));
    }

    // A process as the server holds it, with its values.
    ValueMap held(qint64 id) const
    {
        ValueMap process = records.value(id);
        process.insert("id", id);
        if (!process.contains("processModele"))
            process.insert("processModele", jv(R"({"id":3,"libelle":"W"})"));
        process.insert("rawData", values.value(id));
        return process;
    }

    bool knows(const Value &id) const
    {
        return id.isInt()
                && (id.toInt() == 10 || id.toInt() == 11
                    || createdAs.values().contains(id.toInt()));
    }

    FakeAnswer refuse(const QString &what)
    {
        refused.append(what);
        return FakeAnswer::json(QByteArray(R"({"message":"unknown process"})"), 400);
    }

    FakeAnswer named(const Value &id, const QString &what, const Value &body, FakeAnswer answer)
    {
        if (!knows(id) || (body.contains("id") && body["id"] != id))
            return refuse(what + QLatin1Char(' ') + id.textForm());
        if (what != u"assign" && failingActions.contains(id.toInt()))
            return FakeAnswer::json(QByteArray(R"({"message":"no"})"), 500);
        work.append(what + QLatin1Char(' ') + id.textForm());
        return answer;
    }

    FakeAnswer create(const Value &body)
    {
        const qint64 local = body["processId"].toInt();
        if (!body["parentId"].isNull() && !knows(body["parentId"]))
            return refuse(QStringLiteral("create %1 under %2")
                                  .arg(local)
                                  .arg(body["parentId"].textForm()));
        if (failingCreations.contains(local))
            return FakeAnswer::json(QByteArray(R"({"message":"no"})"), 500);
        // Fixed ids, whatever the order of arrival: 5000 -> 801, 7000 -> 802, 6000 -> 803.
        const qint64 server = local == 5000 ? 801 : (local == 7000 ? 802 : 803);
        // A creation it has applied already, sent again: the same process, created once.
        const QString key = body["creationKey"].isText() ? body["creationKey"].toText() : QString();
        const bool repeated = !key.isEmpty() && creationKeys.contains(key);
        if (repeated)
            ++repeatedCreations;
        else
            work.append(QStringLiteral("create %1").arg(server));
        if (!key.isEmpty())
            creationKeys.insert(key);
        createdAs.insert(local, server);
        // The server creates the activity instance the values name, under an id of its own.
        ValueMap created = body["rawData"].toMap();
        if (created.value("55")["41"].isInt())
            created.insert("55", ValueMap{{"41", 4242}});
        if (!repeated)
            values.insert(server, created);
        return content(server, ValueMap{{"rawData", created}});
    }

    FakeAnswer sync(const Value &bodies)
    {
        ValueList answer;
        for (const Value &b : bodies.toList()) {
            if (!knows(b["id"]) || b["processId"] != b["id"])
                return refuse(QStringLiteral("values ") + b["id"].textForm());
        }
        for (const Value &b : bodies.toList()) {
            work.append(QStringLiteral("values ") + b["id"].textForm());
            values.insert(b["id"].toInt(), b["rawData"].toMap());
            // The process as it holds it now, under the track id it was sent with.
            if (!unanswered.contains(b["id"].toInt())) {
                ValueMap process = held(b["id"].toInt());
                process.insert("trackId", b["trackId"]);
                answer.append(Value(std::move(process)));
            }
        }
        return FakeAnswer::json(toJson(Value(answer)));
    }
};

} // namespace tarvik::testing
