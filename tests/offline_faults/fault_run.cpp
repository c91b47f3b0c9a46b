#include "fault_run.h"

#include "fault_model.h"

#include "core/json.h"
#include "support/fake_server/fake_server.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <random>

namespace tarvik::faults {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedRequest;

namespace {

// Answers sent to a client this shortly before it was killed may never have been read by it.
constexpr qint64 kUnreadWindowMs = 3000;

enum class Fault { none, drop, error500, hang, loseAnswer, killBefore, killAfter };

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

FakeAnswer json(const Value &v, int status = 200)
{
    return FakeAnswer::json(toJson(v), status);
}

FakeAnswer closed()
{
    FakeAnswer a;
    a.closeWithoutAnswer = true;
    return a;
}

FakeAnswer hanging()
{
    FakeAnswer a;
    a.hang = true;
    return a;
}

// What the server may end with for each value the user changed online: the last value the
// form kept, or one typed after it (its client may have been killed after the form kept it and
// before the log said so); before any was kept, also the value queued offline.
struct Typed
{
    bool kept = false;
    QStringList values;
};

QMap<QString, Typed> typedValues(const QString &store)
{
    QMap<QString, Typed> out;
    QFile log(store + QStringLiteral("/typed.log"));
    if (!log.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &raw : log.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString piece = QStringLiteral("value ") + line.section(QLatin1Char(' '), 1, 2);
        const QString value = line.section(QLatin1Char(' '), 3);
        if (verb == u"kept")
            out[piece] = Typed{true, {value}};
        else if (verb == u"typed")
            out[piece].values.append(value);
    }
    return out;
}

// The company server: applies what it is given, names the processes it creates, and keeps the
// books of every piece of work.
class HostileServer
{
public:
    HostileServer(const FaultPlan &plan, FaultCounts &counts)
        : m_plan(plan), m_counts(counts), m_random(plan.seed)
    {
        for (qint64 id = kFirstExistingId; id < kFirstExistingId + plan.existingProcesses; ++id) {
            m_nameOfId.insert(id, QStringLiteral("id:%1").arg(id));
            m_values.insert(id, ValueMap{});
        }
        // Routes added later win: the catch-all comes first.
        for (const char *method : {"GET", "POST", "PUT", "DELETE"})
            routePrefix(method, QStringLiteral("/"),
                        [this](const RecordedRequest &r) { return unexpected(r); });
        route("POST", "/api/v3/process/create",
              [this](const RecordedRequest &r) { return create(parseJson(r.body)); });
        route("PUT", "/api/v3/process/sign",
              [this](const RecordedRequest &r) { return sign(parseJson(r.body)); });
        route("POST", "/api/v3/process/sync",
              [this](const RecordedRequest &r) { return sync(parseJson(r.body)); });
        // A save made online.
        route("PUT", "/api/v3/process/update", [this](const RecordedRequest &r) {
            const Value body = parseJson(r.body);
            if (!knows(body["id"]) || body["processId"] != body["id"])
                return refuse(QStringLiteral("save of ") + body["id"].textForm());
            applyValues(body);
            return FakeAnswer::json(
                    QByteArray(R"({"content":)")
                    + processJson(body["id"].toInt(), m_values.value(body["id"].toInt())) + '}');
        });
        route("POST", "/api/v2/signature/register",
              [this](const RecordedRequest &r) { return registerSignature(parseJson(r.body)); });
        route("POST", "/api/process_detail_fichier/upload",
              [this](const RecordedRequest &r) { return upload(r); });
        // The tracks of a picture go first.
        route("POST", "/api/fichier/uploadAll", [](const RecordedRequest &) {
            return FakeAnswer::json(QByteArray(R"([{"id": 1, "path": "/up/track.png"}])"));
        });
        route("POST", "/api/process/bulk_risks",
              [this](const RecordedRequest &r) { return risks(parseJson(r.body)); });
        routePrefix("GET", "/api/v3/process/get/", [this](const RecordedRequest &r) {
            const qint64 id = r.path.section(QLatin1Char('/'), -1).toLongLong();
            if (!knows(Value(id)))
                return refuse(QStringLiteral("read of process %1").arg(id), 404);
            return FakeAnswer::json(processJson(id, m_values.value(id)));
        });
        for (const char *empty : {"/api/etape/get_log/", "/api/risque_processes/get/",
                                  "/api/gamme/etape_gamme_process_modele/"})
            routePrefix("GET", QString::fromLatin1(empty),
                        [](const RecordedRequest &) { return FakeAnswer::json(QByteArray("[]")); });
    }

    bool listen() { return m_http.listen(); }
    QUrl baseUrl() const { return m_http.baseUrl(); }

    bool calm = true;
    // Kills the client now running; set by the run.
    std::function<void()> killClient;

    void newClient()
    {
        ++m_client;
        m_clientDead = false;
    }
    // Whatever was answered to the client just before it was killed may not have been read.
    void clientKilled()
    {
        ++m_counts.kills;
        m_clientDead = true;
        m_counts.events.append(
                QStringLiteral("client %1 killed at %2 ms").arg(m_client).arg(nowMs() - m_start));
        const qint64 since = nowMs() - kUnreadWindowMs;
        for (Applied &a : m_applied) {
            if (a.client == m_client && a.at >= since)
                a.answerLost = true;
        }
    }
    void forgetRequests() { m_http.clearRequests(); }

    // The books against what the client queued.
    void settle(const Manifest &manifest, const QMap<QString, Typed> &typed)
    {
        QSet<QString> expected;
        for (const Piece &p : manifest.pieces) {
            expected.insert(p.name());
            const Applied a = m_applied.value(p.name());
            if (p.kind == u"value") {
                const qint64 id = idOf(p.process);
                const Value now = m_values.value(id).value(MapKey(p.detail));
                if (a.count == 0) {
                    problem(m_counts.lost, QStringLiteral("never received: ") + p.name());
                    continue;
                }
                ++m_counts.received;
                // Changed online since: the queued value is no longer the user's last.
                const Typed changed = typed.value(p.name());
                QStringList later = changed.values;
                if (!changed.kept)
                    later.prepend(p.value.textForm());
                const bool right = now.isText() && later.contains(now.toText());
                if (!right)
                    problem(m_counts.wrongValues,
                            QStringLiteral("%1 is %2, typed %3")
                                    .arg(p.name(), now.textForm(), later.join(u" or ")));
                continue;
            }
            if (a.count == 0) {
                problem(m_counts.lost, QStringLiteral("never received: ") + p.name());
                continue;
            }
            ++m_counts.received;
            if (p.kind == u"creation" && m_parentOf.value(p.process) != p.parent)
                problem(m_counts.outOfOrder,
                        QStringLiteral("%1 created under %2, not %3")
                                .arg(p.name(), m_parentOf.value(p.process), p.parent));
        }
        for (auto it = m_applied.cbegin(); it != m_applied.cend(); ++it) {
            if (!expected.contains(it.key()))
                problem(m_counts.duplicated,
                        QStringLiteral("not queued by the client: ") + it.key());
        }
        m_counts.pieces = int(manifest.pieces.size());
    }

    void expect(const Manifest &manifest) { m_manifest = manifest; }

private:
    struct Applied
    {
        int count = 0;
        bool answerLost = false;
        qint64 at = 0;
        int client = 0;
    };

    using Apply = std::function<FakeAnswer(const RecordedRequest &)>;

    void route(const QByteArray &method, const QString &path, Apply apply)
    {
        m_http.route(method, path, [this, apply = std::move(apply)](const RecordedRequest &r) {
            return faulty(r, apply);
        });
    }
    void routePrefix(const QByteArray &method, const QString &prefix, Apply apply)
    {
        m_http.routePrefix(method, prefix,
                           [this, apply = std::move(apply)](const RecordedRequest &r) {
                               return faulty(r, apply);
                           });
    }

    Fault draw()
    {
        if (calm)
            return Fault::none;
        int roll = int(m_random() % 100);
        const std::pair<int, Fault> odds[] = {
                {m_plan.dropPercent, Fault::drop},
                {m_plan.error500Percent, Fault::error500},
                {m_plan.hangPercent, Fault::hang},
                {m_plan.loseAnswerPercent, Fault::loseAnswer},
                {(m_plan.killPercent + 1) / 2, Fault::killBefore},
                {m_plan.killPercent / 2, Fault::killAfter},
        };
        for (const auto &[percent, fault] : odds) {
            if (roll < percent)
                return fault;
            roll -= percent;
        }
        return Fault::none;
    }

    FakeAnswer faulty(const RecordedRequest &r, const Apply &apply)
    {
        const Fault fault = draw();
        if (fault != Fault::none)
            ++m_counts.faults;
        switch (fault) {
        case Fault::none:
            break;
        case Fault::drop:
            return closed();
        case Fault::error500:
            return FakeAnswer::json(QByteArray(R"({"message":"busy"})"), 500);
        case Fault::hang:
            return hanging();
        case Fault::killBefore:
            if (killClient)
                killClient();
            return closed();
        case Fault::loseAnswer:
        case Fault::killAfter: {
            m_justApplied.clear();
            apply(r);
            for (const QString &name : m_justApplied)
                m_applied[name].answerLost = true;
            if (fault == Fault::killAfter) {
                if (killClient)
                    killClient();
                return closed();
            }
            return m_random() % 2 ? closed() : hanging();
        }
        }
        m_justApplied.clear();
        return apply(r);
    }

    void problem(int &count, const QString &what)
    {
        ++count;
        if (m_counts.problems.size() < 40)
            m_counts.problems.append(what);
    }

    // One more application of a piece: a second one is a repeat the client could not avoid when
    // it never read the earlier answer, else a duplicate.
    void applied(const QString &name, bool idempotent = false)
    {
        Applied &a = m_applied[name];
        if (a.count > 0 && !idempotent) {
            if (a.answerLost)
                ++m_counts.repeatsAfterLostAnswer;
            else
                problem(m_counts.duplicated,
                        QStringLiteral("applied again: %1 (by client %2 at %3 ms, before by "
                                       "client %4 at %5 ms)")
                                .arg(name)
                                .arg(m_client)
                                .arg(nowMs() - m_start)
                                .arg(a.client)
                                .arg(a.at - m_start));
        }
        ++a.count;
        // A request the killed client had sent before it died: nobody reads the answer.
        a.answerLost = m_clientDead;
        a.at = nowMs();
        a.client = m_client;
        m_justApplied.append(name);
    }

    bool knows(const Value &id) const { return id.isInt() && m_nameOfId.contains(id.toInt()); }
    qint64 idOf(const QString &name) const { return m_nameOfId.key(name, -1); }

    FakeAnswer refuse(const QString &what, int status = 400)
    {
        problem(m_counts.localIds, QStringLiteral("names no process of the server: ") + what);
        return FakeAnswer::json(QByteArray(R"({"message":"unknown process"})"), status);
    }

    FakeAnswer unexpected(const RecordedRequest &r)
    {
        problem(m_counts.outOfOrder,
                QStringLiteral("unexpected request %1 %2")
                        .arg(QString::fromLatin1(r.method), r.path));
        return FakeAnswer::json(QByteArray(R"({"message":"no such route"})"), 404);
    }

    static Value content(qint64 id, const ValueMap &rawData)
    {
        return ValueMap{{"content",
                         ValueMap{{"id", id},
                                  {"processModele",
                                   ValueMap{{"id", kWorkflowId}, {"libelle", "Intervention"}}},
                                  {"rawData", rawData}}}};
    }

    FakeAnswer create(const Value &body)
    {
        const Value &parent = body["parentId"];
        if (!parent.isNull() && !knows(parent))
            return refuse(QStringLiteral("creation under ") + parent.textForm());
        const QString key = body["creationKey"].toText();
        if (key.isEmpty())
            return refuse(QStringLiteral("creation without its creation key"));
        const QString name = QStringLiteral("key:") + key;
        qint64 id = idOf(name);
        if (id < 0) {
            id = m_nextId;
            m_nextId += 7;
            m_nameOfId.insert(id, name);
            m_values.insert(id, body["rawData"].toMap());
            m_parentOf.insert(name, parent.isNull() ? QString() : m_nameOfId.value(parent.toInt()));
        }
        // Created once: a creation sent again gets the process made the first time.
        applied(QStringLiteral("creation ") + name + QLatin1Char(' '));
        return json(content(id, m_values.value(id)));
    }

    FakeAnswer sign(const Value &body)
    {
        if (!knows(body["processId"]) || body["id"] != body["processId"])
            return refuse(QStringLiteral("validation of ") + body["processId"].textForm());
        const QString name = m_nameOfId.value(body["processId"].toInt());
        const QString step = body["stepId"].textForm();
        const QString signature = QStringLiteral("stepSignature %1 %2").arg(name, step);
        if (m_applied.value(signature).count == 0 && expects(signature))
            problem(m_counts.outOfOrder,
                    QStringLiteral("validation before its signature: %1 %2").arg(name, step));
        applied(QStringLiteral("validation %1 %2").arg(name, step));
        return json(content(body["processId"].toInt(), m_values.value(body["processId"].toInt())));
    }

    bool expects(const QString &name) const
    {
        for (const Piece &p : m_manifest.pieces) {
            if (p.name() == name)
                return true;
        }
        return false;
    }

    FakeAnswer sync(const Value &bodies)
    {
        for (const Value &b : bodies.toList()) {
            if (!knows(b["id"]) || b["processId"] != b["id"])
                return refuse(QStringLiteral("values of ") + b["id"].textForm());
        }
        ValueList answer;
        for (const Value &b : bodies.toList()) {
            applyValues(b);
            // As the server answers: a process the client can read.
            answer.append(ValueMap{
                    {"id", b["id"]},
                    {"trackId", b["trackId"]},
                    {"processModele", ValueMap{{"id", kWorkflowId}, {"libelle", "Intervention"}}}});
        }
        return json(Value(std::move(answer)));
    }

    // The values of one body over those the server holds, as a server without stamps of its
    // own would take them; a value older than the one held is counted.
    void applyValues(const Value &b)
    {
        {
            const qint64 id = b["id"].toInt();
            const QString name = m_nameOfId.value(id);
            ValueMap &held = m_values[id];
            ValueMap stamps = held.value("modified").toMap();
            const ValueMap sentStamps = b["rawData"]["modified"].toMap();
            for (const auto &[key, value] : b["rawData"].toMap()) {
                if (key == MapKey("modified"))
                    continue;
                const bool typed = key == MapKey(QString::number(kTitleElement))
                        || key == MapKey(QString::number(kNoteElement));
                const Value &stamp = sentStamps.value(key);
                const Value &mine = stamps.value(key);
                if (stamp.isInt() && mine.isInt() && stamp.toInt() < mine.toInt())
                    problem(m_counts.reverted,
                            QStringLiteral("value %1 %2 of %3 sent over one of %4")
                                    .arg(name, key.toString())
                                    .arg(stamp.toInt())
                                    .arg(mine.toInt()));
                held.insert(key, value);
                if (stamp.isInt())
                    stamps.insert(key, stamp);
                if (typed)
                    applied(QStringLiteral("value %1 %2").arg(name, key.toString()), true);
            }
            held.insert("modified", Value(std::move(stamps)));
        }
    }

    FakeAnswer registerSignature(const Value &body)
    {
        if (!knows(body["process_id"]))
            return refuse(QStringLiteral("signature of ") + body["process_id"].textForm());
        const QString name = m_nameOfId.value(body["process_id"].toInt());
        if (body["step_id"].isInt())
            applied(QStringLiteral("stepSignature %1 %2").arg(name, body["step_id"].textForm()));
        else
            applied(QStringLiteral("signature %1 %2").arg(name, body["metrique_id"].textForm()));
        return json(ValueMap{
                {"id", 900},
                {"content", "ok"},
                {"processId", body["process_id"]},
                {"utilisateur", ValueMap{{"id", 7}, {"nom", "Dupont"}, {"prenom", "Jean"}}}});
    }

    FakeAnswer upload(const RecordedRequest &r)
    {
        QString processId;
        QByteArray bytes;
        for (const auto &part : r.parts) {
            if (part.name == u"process_id")
                processId = QString::fromUtf8(part.data);
            else if (!part.fileName.isEmpty() && bytes.isEmpty())
                bytes = part.data;
        }
        bool ok = false;
        const qint64 id = processId.toLongLong(&ok);
        if (!ok || !knows(Value(id)))
            return refuse(QStringLiteral("file of ") + processId);
        applied(QStringLiteral("file %1 %2").arg(m_nameOfId.value(id), QString::fromUtf8(bytes)));
        const qint64 fileId = m_nextFile++;
        return json(ValueMap{{"id", fileId},
                             {"fileId", fileId},
                             {"nom", "photo.png"},
                             {"path", QStringLiteral("/files/%1.png").arg(fileId)}});
    }

    FakeAnswer risks(const Value &list)
    {
        for (const Value &risk : list.toList()) {
            if (!knows(risk["risk_item"]["processId"]))
                return refuse(QStringLiteral("risk of ")
                              + risk["risk_item"]["processId"].textForm());
        }
        for (const Value &risk : list.toList())
            applied(QStringLiteral("risk %1 %2")
                            .arg(m_nameOfId.value(risk["risk_item"]["processId"].toInt()),
                                 risk["risk_item"]["tmpId"].textForm()));
        return FakeAnswer::json(QByteArray("[]"));
    }

    const FaultPlan &m_plan;
    FaultCounts &m_counts;
    std::mt19937 m_random;
    FakeServer m_http;
    Manifest m_manifest;
    QMap<qint64, QString> m_nameOfId;
    QMap<QString, QString> m_parentOf;
    QMap<qint64, ValueMap> m_values;
    QMap<QString, Applied> m_applied;
    QStringList m_justApplied;
    qint64 m_nextId = 500'000;
    qint64 m_nextFile = 70'000;
    int m_client = 0;
    bool m_clientDead = false;
    const qint64 m_start = nowMs();
};

struct ClientRun
{
    int exitCode = -1;
    bool killed = false;
    int rounds = 0;
    QString errors;
};

// Runs one client to its end, killing it at `killAfterMs` (none: never) or when the server
// kills it.
ClientRun runClient(const QString &program, const QStringList &args, HostileServer &server,
                    std::optional<int> killAfterMs)
{
    ClientRun run;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    server.newClient();
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    const auto kill = [&] {
        if (child.state() == QProcess::NotRunning || run.killed)
            return;
        run.killed = true;
        child.kill();
        server.clientKilled();
    };
    server.killClient = kill;
    QTimer randomKill;
    randomKill.setSingleShot(true);
    QObject::connect(&randomKill, &QTimer::timeout, &loop, kill);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, [&] {
        run.errors += QStringLiteral("the client did not end in time\n");
        kill();
    });
    child.start(program, args);
    if (!child.waitForStarted(60000)) {
        run.errors = QStringLiteral("the client did not start: ") + child.errorString();
        server.killClient = {};
        return run;
    }
    if (killAfterMs)
        randomKill.start(*killAfterMs);
    giveUp.start(10 * 60 * 1000);
    if (child.state() == QProcess::Running)
        loop.exec();
    child.waitForFinished(30000);
    // Requests the client sent before it ended are still read and handled as its own.
    QTimer drain;
    drain.setSingleShot(true);
    QObject::connect(&drain, &QTimer::timeout, &loop, &QEventLoop::quit);
    drain.start(300);
    loop.exec();
    server.killClient = {};
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.rounds = int(child.readAllStandardOutput().count("round\n"));
    run.errors += QString::fromUtf8(child.readAllStandardError());
    return run;
}

} // namespace

QString FaultCounts::summary() const
{
    QString s
            = QStringLiteral("pieces %1, received %2, lost %3, duplicated %4, repeats after a lost "
                             "answer %5, local ids %6, reverted values %7, out of order %8, wrong "
                             "values %9")
                      .arg(pieces)
                      .arg(received)
                      .arg(lost)
                      .arg(duplicated)
                      .arg(repeatsAfterLostAnswer)
                      .arg(localIds)
                      .arg(reverted)
                      .arg(outOfOrder)
                      .arg(wrongValues);
    s += QStringLiteral("; %1 rounds, %2 clients, %3 kills, %4 faults")
                 .arg(rounds)
                 .arg(clients)
                 .arg(kills)
                 .arg(faults);
    for (const QString &p : problems)
        s += QStringLiteral("\n  ") + p;
    if (!problems.isEmpty() && !events.isEmpty())
        s += QStringLiteral("\n  (") + events.join(u"; ") + QLatin1Char(')');
    return s;
}

FaultCounts runFaultScenario(const QString &clientProgram, const FaultPlan &plan,
                             const std::function<void(const QString &)> &progress)
{
    FaultCounts counts;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        counts.problems.append(QStringLiteral("no temporary folder"));
        return counts;
    }
    const QString store = dir.filePath(QStringLiteral("store"));
    const QString manifestPath = dir.filePath(QStringLiteral("manifest.json"));
    HostileServer server(plan, counts);
    if (!server.listen()) {
        counts.problems.append(QStringLiteral("the server cannot listen"));
        return counts;
    }
    const QString url = server.baseUrl().toString();

    const ClientRun queued = runClient(clientProgram,
                                       {QStringLiteral("queue"), store, url,
                                        QString::number(plan.existingProcesses),
                                        QString::number(plan.createdProcesses), manifestPath},
                                       server, std::nullopt);
    ++counts.clients;
    if (queued.exitCode != 0) {
        counts.problems.append(QStringLiteral("the work was not queued: ") + queued.errors);
        return counts;
    }
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly)) {
        counts.problems.append(QStringLiteral("no manifest"));
        return counts;
    }
    const Manifest manifest = Manifest::fromMap(parseJson(file.readAll()).toMap());
    server.expect(manifest);

    std::mt19937 random(plan.seed * 7919u + 1u);
    while (counts.rounds < plan.faultRounds + plan.calmRounds) {
        server.calm = counts.rounds >= plan.faultRounds;
        std::optional<int> killAt;
        if (!server.calm && int(random() % 100) < plan.randomKillPercent)
            killAt = 100 + int(random() % 4000);
        const ClientRun run = runClient(
                clientProgram,
                {QStringLiteral("replay"), store, url, QString::number(plan.roundsPerClient),
                 QString::number(plan.clientTimeoutMs),
                 QString::number(server.calm ? 0 : plan.editPercent), QString::number(random()),
                 QString::number(plan.existingProcesses)},
                server, killAt);
        ++counts.clients;
        // A client killed in the middle of a round did that round in part.
        counts.rounds += std::max(run.rounds + (run.killed ? 1 : 0), 1);
        server.forgetRequests();
        if (progress)
            progress(QStringLiteral("client %1: %2 rounds%3, exit %4")
                             .arg(counts.clients)
                             .arg(run.rounds)
                             .arg(run.killed ? QStringLiteral(", killed") : QString())
                             .arg(run.exitCode));
        if (!run.killed && run.exitCode != 0 && run.exitCode != 2) {
            counts.problems.append(QStringLiteral("the client failed: ") + run.errors);
            break;
        }
        // Every queue empty: the server has all it will get.
        if (!run.killed && run.exitCode == 0)
            break;
    }
    server.settle(manifest, typedValues(store));
    return counts;
}

} // namespace tarvik::faults
