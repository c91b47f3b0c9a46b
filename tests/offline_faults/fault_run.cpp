/*
 * Runs a client program against an in-process HTTP server that spoils some of its requests, then
 * compares what the server holds with the manifest of queued work. runFaultScenario first lets one
 * client queue the work in calm, then starts replay clients one after another on the same store,
 * some of them killed, until the queues are empty or the rounds run out. Each request passes
 * through HostileServer::faulty, which draws a fault and decides whether the handler runs, and
 * when. Handlers record the work under the names Piece::name() gives, so settle can match both
 * sides. Server, timers and child process share one thread's event loop.
 */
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
#include <QSet>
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

// What happens to one request. With drop, error500, hang and killBefore the handler does not run;
// with loseAnswer and killAfter it runs but its answer is thrown away; lateApply runs it after the
// client's time-out; noContent runs it about half the time. The difference matters to the books:
// work applied without a readable answer may rightly be sent again.
enum class Fault {
    none,
    drop,
    error500,
    hang,
    lateApply,
    noContent,
    loseAnswer,
    killBefore,
    killAfter
};

// The names are the keys of faultModes and appear in the trails, so two modes sharing a name would
// be counted as one. The switch has no default; none leaves it by the break and takes the last
// return.
QString modeName(Fault f)
{
    switch (f) {
    case Fault::none:
        break;
    case Fault::drop:
        return QStringLiteral("drop");
    case Fault::error500:
        return QStringLiteral("500");
    case Fault::hang:
        return QStringLiteral("hang past the time-out");
    case Fault::lateApply:
        return QStringLiteral("late application");
    case Fault::noContent:
        return QStringLiteral("200 without content");
    case Fault::loseAnswer:
        return QStringLiteral("apply and drop");
    case Fault::killBefore:
        return QStringLiteral("kill before applying");
    case Fault::killAfter:
        return QStringLiteral("kill after applying");
    }
    return QStringLiteral("none");
}

// The kind of work a piece's name is of: its first word.
QString kindOf(const QString &pieceName)
{
    // This relies on Piece::name() putting the kind first, followed by a space: "value id:10 7"
    // gives "value".
    return pieceName.section(QLatin1Char(' '), 0, 0);
}

// The kind of work a request carries, for the count of faults met per kind.
QString kindOfRequest(const RecordedRequest &r)
{
    // Paths are matched by their beginning and the first match wins. No entry here is the
    // beginning of another, so their order is free; an added path that begins like an existing one
    // must go before it. Note that "/api/v2/equipement/status_update" and "/api/v2/equipements/"
    // differ by the "s".
    static const std::pair<const char *, const char *> kinds[] = {
            {"/api/v3/process/create", "creation"},
            {"/api/v3/process/sign", "validation"},
            {"/api/v3/process/sync", "value"},
            {"/api/v3/process/update", "value"},
            {"/api/v2/signature/register", "signature"},
            {"/api/process_detail_fichier/upload", "file"},
            {"/api/process/bulk_risks", "risk"},
            {"/api/fichier/upload_gamme_image", "picture"},
            {"/api/v2/equipement/status_update", "equipmentState"},
            {"/api/gamme/create_gamme", "typeCreation"},
            {"/api/gamme/update_gamme", "typeEdit"},
            {"/api/fichier/upload_asset", "readingPhoto"},
            {"/api/fichier/uploadAll", "track"},
            {"/api/equipment/releves/set-captured-value", "readingPhoto"},
            {"/api/v3/equipment_survey/sync", "reading"},
            {"/api/v2/equipements/", "equipmentEdit"},
            {"/api/v3/activity_capture_survey/update", "capture"},
    };
    // The journal is asked for with a POST although it changes nothing, so it is put with the
    // reads by its path.
    if (r.method == "GET" || r.path == u"/api/log/get")
        return QStringLiteral("read");
    for (const auto &[path, kind] : kinds) {
        if (r.path.startsWith(QString::fromLatin1(path)))
            return QString::fromLatin1(kind);
    }
    return QStringLiteral("other");
}

// What a book counts.
enum class Tally { received, lost, duplicated, repeat, localId, reverted, outOfOrder, wrongValue };

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

FakeAnswer json(const Value &v, int status = 200)
{
    return FakeAnswer::json(toJson(v), status);
}

// The connection ends without a status or a body, so the client learns at once that the exchange
// failed, but not whether the work was applied.
FakeAnswer closed()
{
    FakeAnswer a;
    a.closeWithoutAnswer = true;
    return a;
}

// Unlike closed(), this costs the client its full time-out, since the connection stays open and
// silent.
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
    // While this is false the value queued offline is still an acceptable end, and settle puts it
    // in front of the list. The first "kept" line of the log turns it true for good.
    bool kept = false;
    QStringList values;
};

// Reads lines of the form "<verb> <process> <element> <value>" into a map keyed like
// Piece::name(). "typed id:10 7 Pump room" gives the key "value id:10 7" and the value "Pump
// room", whose spaces survive because the last section runs to the end of the line. Lines with
// another verb, such as the "client 3" written by runClient, are passed over. Without a log the
// map is empty, and settle then expects the queued values alone.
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
        // A kept value starts the list afresh, and later typed ones are added behind it. The lines
        // typed A, kept A, typed B leave {A, B}: the client may have died before logging that B
        // was kept. Had B been kept as well, the list would be {B} and a server still holding A
        // would be wrong.
        if (verb == u"kept")
            out[piece] = Typed{true, {value}};
        else if (verb == u"typed")
            out[piece].values.append(value);
    }
    return out;
}

// The company server: applies what it is given, names the processes, routine types, pictures
// and files it makes, and keeps the books of every piece of work.
class HostileServer
{
public:
    // Both the plan and the counts are held by reference, so they must outlive the server. The
    // handlers write into the counts while clients run, and settle completes them at the end.
    HostileServer(const FaultPlan &plan, FaultCounts &counts)
        : m_plan(plan), m_counts(counts), m_random(plan.seed)
    {
        // The processes that exist from the start are known by id and begin without values. With
        // two of them, ids 10 and 11 are named "id:10" and "id:11", and their activity instances
        // are 8010 and 8011.
        for (qint64 id = kFirstExistingId; id < kFirstExistingId + plan.existingProcesses; ++id) {
            m_nameOfId.insert(id, QStringLiteral("id:%1").arg(id));
            m_values.insert(id, ValueMap{});
            m_processOfInstance.insert(kFirstServerInstance + id, QStringLiteral("id:%1").arg(id));
        }
        // The type is entered under its name as well as its id, since updateType and
        // settleRoutineType look it up through m_typeNameOfId. It is built with its validity
        // false, so a queued typeValidity has something to change.
        m_typeNameOfId.insert(kServerRoutineType, QStringLiteral("id:%1").arg(kServerRoutineType));
        m_types.insert(kServerRoutineType,
                       parseJson(routineTypeJson(
                               kServerRoutineType, QStringLiteral("Consignation pompe"), false,
                               parseJson(R"([{"id": 1, "1": "Étape 1", "5": 1}])"))));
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
            // The body names the process twice and both must agree, otherwise the save is refused
            // before anything is applied. The answer is built from the values held after the save,
            // not from those sent: when a later request has already written an element, the client
            // gets that newer value back.
            const Value body = parseJson(r.body);
            if (!knows(body["id"]) || body["processId"] != body["id"])
                return refuse(QStringLiteral("value"),
                              QStringLiteral("save of ") + body["id"].textForm());
            checkRoutineRows(body);
            applyValues(body);
            return FakeAnswer::json(
                    QByteArray(R"({"content":)")
                    + processJson(body["id"].toInt(), m_values.value(body["id"].toInt())) + '}');
        });
        route("POST", "/api/v2/signature/register",
              [this](const RecordedRequest &r) { return registerSignature(parseJson(r.body)); });
        route("POST", "/api/process_detail_fichier/upload",
              [this](const RecordedRequest &r) { return upload(r); });
        // The tracks of a picture go first: a process file's, a reading photo's.
        route("POST", "/api/fichier/uploadAll", [](const RecordedRequest &) {
            // The track has no piece of its own, so sending it again is not counted. The request
            // still goes through faulty and can be lost like the others.
            return FakeAnswer::json(QByteArray(R"([{"id": 1, "path": "/up/track.png"}])"));
        });
        route("POST", "/api/process/bulk_risks",
              [this](const RecordedRequest &r) { return risks(parseJson(r.body)); });
        routePrefix("GET", "/api/v3/process/get/", [this](const RecordedRequest &r) {
            // The id is the last segment of the path. Text that is not a number becomes 0, which
            // is not an id of this server, and so ends in the 404.
            const qint64 id = r.path.section(QLatin1Char('/'), -1).toLongLong();
            if (!knows(Value(id)))
                return refuse(QStringLiteral("value"), QStringLiteral("read of process %1").arg(id),
                              404);
            return FakeAnswer::json(processJson(id, m_values.value(id)));
        });
        // These reads have the same empty answer whatever id follows the prefix. They are routed
        // so that they can meet faults and do not fall to the catch-all, which would count them as
        // unexpected.
        for (const char *empty : {"/api/etape/get_log/", "/api/risque_processes/get/",
                                  "/api/gamme/etape_gamme_process_modele/"})
            routePrefix("GET", QString::fromLatin1(empty),
                        [](const RecordedRequest &) { return FakeAnswer::json(QByteArray("[]")); });

        // An equipment's journal, read again once its state moved.
        route("POST", "/api/log/get",
              [](const RecordedRequest &) { return FakeAnswer::json(QByteArray("[]")); });
        // Routines: their pictures, the equipment states pointed, the routine types.
        route("POST", "/api/fichier/upload_gamme_image",
              [this](const RecordedRequest &r) { return uploadRoutinePicture(r); });
        route("PUT", "/api/v2/equipement/status_update",
              [this](const RecordedRequest &r) { return pointStates(parseJson(r.body)); });
        route("GET", QStringLiteral("/api/gamme/get_gamme/%1").arg(kRoutineModel),
              [this](const RecordedRequest &) {
                  // The list holds the server's own type and the ones made by createType, in the
                  // order of their ids, with the rows and validity they have now.
                  ValueList list;
                  for (const Value &t : std::as_const(m_types))
                      list.append(t);
                  return json(Value(std::move(list)));
              });
        route("GET", QStringLiteral("/api/gamme/get_metrique/%1").arg(kRoutineModel),
              [](const RecordedRequest &) { return FakeAnswer::json(routineColumnsJson()); });
        route("POST", "/api/gamme/create_gamme",
              [this](const RecordedRequest &r) { return createType(parseJson(r.body)); });
        route("PUT", "/api/gamme/update_gamme",
              [this](const RecordedRequest &r) { return updateType(parseJson(r.body)); });

        // Readings: listed, their photos (the picture, the drawing, then the reading's value),
        // their saves.
        routePrefix("GET", "/api/releves/get-all-values/", [](const RecordedRequest &r) {
            // The equipment is the segment before the last one in the path.
            return FakeAnswer::json(
                    readingsJson(r.path.section(QLatin1Char('/'), -2, -2).toLongLong()));
        });
        route("POST", "/api/fichier/upload_asset", [this](const RecordedRequest &) {
            // Each upload makes a new file, even when it repeats one whose answer was lost, and no
            // piece is counted here. The photo counts once a reading is set to it in capture(),
            // which accepts only ids put in m_assets.
            const qint64 asset = m_nextAsset++;
            m_assets.insert(asset);
            return json(ValueMap{{"id", asset}});
        });
        route("POST", "/api/equipment/releves/set-captured-value",
              [this](const RecordedRequest &r) { return capture(parseJson(r.body)); });
        route("POST", "/api/v3/equipment_survey/sync",
              [this](const RecordedRequest &r) { return saveReadings(parseJson(r.body)); });
        route("PUT", "/api/v3/activity_capture_survey/update",
              [this](const RecordedRequest &r) { return captureUpdate(parseJson(r.body)); });

        // Equipment edits: "/api/v2/equipements/<id>/actions".
        routePrefix("PUT", "/api/v2/equipements/", [this](const RecordedRequest &r) {
            // In "/api/v2/equipements/7100/actions" the segment before the last is 7100.
            return editEquipment(r.path.section(QLatin1Char('/'), -2, -2).toLongLong(),
                                 parseJson(r.body));
        });
    }

    bool listen() { return m_http.listen(); }
    QUrl baseUrl() const { return m_http.baseUrl(); }

    // While true, draw() returns no fault and takes no random number. It starts true so that the
    // client that queues the work is left alone; runFaultScenario sets it again before each replay
    // client.
    bool calm = true;
    // Kills the client now running; set by the run.
    std::function<void()> killClient;

    int clientNumber() const { return m_client; }
    // Must be called before the client is started, so that whatever the client sends is booked
    // under its own number. It also ends the state left by a killed predecessor, in which new work
    // is marked as unanswered.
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
        // With a window of 3000 ms, a client killed at 12500 may not have read the answers given
        // from 9500 on. Work it had applied at 10000 is marked, and the next client sending it
        // again makes a repeat; work applied at 9000 stays unmarked, and sending it again is a
        // duplicate. Work last applied for an earlier client is left as it is.
        const qint64 since = nowMs() - kUnreadWindowMs;
        for (Applied &a : m_applied) {
            if (a.client == m_client && a.at >= since)
                a.answerLost = true;
        }
    }
    // Empties the HTTP server's record of requests between clients. The books do not depend on
    // that record, so nothing that settle reads is lost.
    void forgetRequests() { m_http.clearRequests(); }

    // Requests held for a late application still to come.
    int lateToCome() const { return m_lateToCome; }
    // Requests that reached the server so far.
    qint64 requestsSeen() const { return m_seq; }
    // The run remembers requestsSeen() after a client and asks this after the next one, to tell
    // whether work is still moving.
    bool gotMoreSince(qint64 seen) const { return m_seq > seen; }

    // The books against what the client queued.
    void settle(const Manifest &manifest, const QMap<QString, Typed> &typed)
    {
        // Two comparisons are made: each queued piece must have been applied and have left the
        // right result, then each applied name must have been queued. Call it once, after the
        // clients have ended and late requests are in, because it adds to the counts and judges
        // the final state.
        QSet<QString> expected;
        // Saves of the same equipment overwrite one another, so only those with the highest stamp
        // are compared with the value held. With stamps 1, 2 and 3 for "eq:7100", the first two
        // need only have been received.
        QMap<QString, qint64> lastReadingStamp;
        for (const Piece &p : manifest.pieces) {
            if (p.kind == u"reading")
                lastReadingStamp[p.process] = std::max(lastReadingStamp.value(p.process), p.stamp);
        }
        for (const Piece &p : manifest.pieces) {
            expected.insert(p.name());
            ++m_counts.kinds[p.kind].pieces;
            // value() gives a default entry for an unknown name, so a piece that never arrived has
            // a count of 0 and is not added to m_applied by the look-up. The later loop over
            // m_applied would otherwise see it.
            const Applied a = m_applied.value(p.name());
            if (a.count == 0) {
                tally(p.kind, Tally::lost, QStringLiteral("never received: ") + p.name());
                continue;
            }
            tally(p.kind, Tally::received);
            if (p.kind == u"value") {
                const qint64 id = idOf(p.process);
                const Value now = m_values.value(id).value(MapKey(p.detail));
                // Changed online since: the queued value is no longer the user's last.
                const Typed changed = typed.value(p.name());
                // If "A" was queued and "B" typed but not kept, the server may end with either. If
                // "B" was kept and "C" typed after it, "B" and "C" are right and "A" is wrong.
                QStringList later = changed.values;
                if (!changed.kept)
                    later.prepend(p.value.textForm());
                const bool right = now.isText() && later.contains(now.toText());
                if (!right)
                    tally(p.kind, Tally::wrongValue,
                          QStringLiteral("%1 is %2, typed %3; written: %4")
                                  .arg(p.name(), now.textForm(), later.join(u" or "),
                                       m_trail.value(p.name()).join(u"; ")));
            } else if (p.kind == u"creation" && m_parentOf.value(p.process) != p.parent) {
                // m_parentOf is written when a process is first made and not on a repeat, so this
                // judges the first creation. A process without a parent has an empty name on both
                // sides.
                tally(p.kind, Tally::outOfOrder,
                      QStringLiteral("%1 created under %2, not %3")
                              .arg(p.name(), m_parentOf.value(p.process), p.parent));
            } else if (p.kind == u"routinePicture") {
                settleRoutinePicture(p);
            } else if (p.kind == u"equipmentState") {
                // An equipment whose state was never written gives 0 here, which differs from the
                // pointed state and is reported.
                const qint64 held = m_states.value(p.detail.toLongLong());
                if (held != kPointedState)
                    tally(p.kind, Tally::wrongValue,
                          QStringLiteral("%1: the equipment is in state %2")
                                  .arg(p.name())
                                  .arg(held));
            } else if (p.kind == u"typeCreation" || p.kind == u"typeEdit"
                       || p.kind == u"typeValidity") {
                settleRoutineType(p);
            } else if (p.kind == u"reading") {
                // The detail "1002=12" is cut at its first "=" into the reading 1002 and its
                // value. Reading ids are unique across equipment, so the id alone finds the value
                // held.
                const qint64 reading = p.detail.section(QLatin1Char('='), 0, 0).toLongLong();
                const QString held = m_readings.value(reading);
                if (p.stamp == lastReadingStamp.value(p.process) && held != p.value.textForm())
                    tally(p.kind, Tally::wrongValue,
                          QStringLiteral("%1: the reading holds %2").arg(p.name(), held));
            } else if (p.kind == u"equipmentEdit") {
                // The detail "7100 nom=Pompe A" gives equipment 7100, field "nom" and value "Pompe
                // A". The field ends at the first "=" and the value runs to the end, so a value
                // may itself contain spaces or "=". Each edit is compared with the field's final
                // value, which means the manifest must not hold two different values for the same
                // field.
                const qint64 equipment = p.detail.section(QLatin1Char(' '), 0, 0).toLongLong();
                const QString change = p.detail.section(QLatin1Char(' '), 1);
                const QString field = change.section(QLatin1Char('='), 0, 0);
                const QString held = m_equipmentFields.value(equipment).value(field);
                if (held != change.section(QLatin1Char('='), 1))
                    tally(p.kind, Tally::wrongValue,
                          QStringLiteral("%1: the equipment's %2 is %3")
                                  .arg(p.name(), field, held));
            } else if (p.kind == u"capture") {
                settleCapture(p);
            } else if (p.kind == u"readingPhoto") {
                // The reading must have ended with the id of a file this server made. The device's
                // own mark for a photo, -9999, or an empty value is not in m_assets and is
                // reported.
                const QString held = m_readings.value(p.detail.toLongLong());
                if (!m_assets.contains(held.toLongLong()))
                    tally(p.kind, Tally::wrongValue,
                          QStringLiteral("%1: the reading holds %2, no photo of the server")
                                  .arg(p.name(), held));
            }
        }
        // Several names carry the value or the bytes of the work: "reading eq:7100 1002=12", for
        // example. The same reading sent with another value therefore has a name the manifest
        // lacks, and is found here even though a reading was received.
        for (auto it = m_applied.cbegin(); it != m_applied.cend(); ++it) {
            if (!expected.contains(it.key()))
                tally(kindOf(it.key()), Tally::duplicated,
                      QStringLiteral("not queued by the client: ") + it.key());
        }
        m_counts.pieces = int(manifest.pieces.size());
    }

    // Must be called before the first replay client. pieceOf and expects search this manifest
    // while requests come in; without it each routine picture would be taken for one never queued,
    // and validations would not be checked against their signatures.
    void expect(const Manifest &manifest) { m_manifest = manifest; }

    // The reading holds the last value the user gave, on the instance of its process.
    void settleCapture(const Piece &p)
    {
        // The process name is turned back into its instance, then into the key captureUpdate
        // stores under. For "id:10" and reading 3001 the key is "capture 8010 3001". A process
        // without an instance gives -1, whose key is not stored, so the value held is empty and
        // the capture is reported as wrong.
        const qint64 reading = p.detail.section(QLatin1Char('='), 0, 0).toLongLong();
        const qint64 instance = m_processOfInstance.key(p.process, -1);
        const QString held
                = m_captureValues.value(QStringLiteral("capture %1 %2").arg(instance).arg(reading));
        if (held != p.value.textForm())
            tally(p.kind, Tally::wrongValue,
                  QStringLiteral("%1: instance %2 holds %3").arg(p.name()).arg(instance).arg(held));
    }

private:
    // The books of one piece, kept by its name. answerLost, at and client describe its latest
    // application, and they decide how the next one is judged: as a repeat that could not be
    // avoided, or as a duplicate.
    struct Applied
    {
        int count = 0;
        bool answerLost = false;
        qint64 at = 0;
        int client = 0;
    };

    using Apply = std::function<FakeAnswer(const RecordedRequest &)>;

    // Each handler is wrapped in faulty, here and in routePrefix, so handlers need not know about
    // faults and each request gets its number. A handler set directly on m_http would leave
    // m_currentSeq at the previous request's number, and mayWrite would then judge it wrongly.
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
        // A single roll from 0 to 99 is walked through the list. With drop at 5 and error500 at 5,
        // a roll of 7 is not below 5, becomes 2, and falls on error500. What the percentages leave
        // of the hundred means no fault; if they add up to more than 100, the last entries lose
        // their share.
        int roll = int(m_random() % 100);
        // The kill share is split in two with the odd point going to killBefore: 3 gives 2 before
        // applying and 1 after.
        const std::pair<int, Fault> odds[] = {
                {m_plan.dropPercent, Fault::drop},
                {m_plan.error500Percent, Fault::error500},
                {m_plan.hangPercent, Fault::hang},
                {m_plan.lateApplyPercent, Fault::lateApply},
                {m_plan.noContentPercent, Fault::noContent},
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

    // Applies the request with every piece it holds marked as answered to nobody.
    void applyUnanswered(const RecordedRequest &r, const Apply &apply)
    {
        // The list is emptied first so that it ends up with this request's pieces alone. The
        // marking has to follow the handler, because applied() sets answerLost itself each time
        // and would undo a mark made earlier.
        m_justApplied.clear();
        apply(r);
        for (const QString &name : std::as_const(m_justApplied))
            m_applied[name].answerLost = true;
    }

    FakeAnswer faulty(const RecordedRequest &r, const Apply &apply)
    {
        // The number is taken on arrival, before the fault is drawn, so dropped requests have one
        // too and a request applied late keeps the place it had among the others.
        const qint64 seq = ++m_seq;
        m_currentSeq = seq;
        m_currentPath = r.path;
        const Fault fault = draw();
        if (fault != Fault::none) {
            traceFault(r, fault, seq);
            ++m_counts.faults;
            ++m_counts.faultModes[modeName(fault)];
            ++m_counts.faultKinds[kindOfRequest(r)];
        }
        switch (fault) {
        case Fault::none:
            break;
        case Fault::drop:
            return closed();
        case Fault::error500:
            return FakeAnswer::json(QByteArray(R"({"message":"busy"})"), 500);
        case Fault::hang:
            return hanging();
        case Fault::lateApply: {
            // Taken, then applied once the client has given up on it: never answered.
            ++m_lateToCome;
            // With a time-out of 1000 ms the work is applied between 1050 and 1449 ms after it
            // arrived, while the client may already be sending it again.
            const int after = m_plan.clientTimeoutMs + 50 + int(m_random() % 400);
            // The request and its handler are copied into the timer, as this call returns long
            // before it fires. Other requests change the current number and path in the meantime,
            // so both are set back first; otherwise mayWrite would take this old request for the
            // newest. With m_http as the timer's context, nothing fires after the server is gone.
            QTimer::singleShot(after, &m_http, [this, r, apply, seq] {
                --m_lateToCome;
                m_currentSeq = seq;
                m_currentPath = r.path;
                m_counts.events.append(QStringLiteral("%1 %2 applied late at %3 ms")
                                               .arg(QString::fromLatin1(r.method), r.path)
                                               .arg(nowMs() - m_start));
                // While set, applied() counts a second application as a repeat and marks the
                // answer as lost. It must be cleared right after, or ordinary requests would get
                // the same leniency.
                m_applyingLate = true;
                applyUnanswered(r, apply);
                m_applyingLate = false;
            });
            return hanging();
        }
        case Fault::noContent: {
            // An answer emptied on its way: the work may have been applied or not.
            if (m_random() % 2)
                applyUnanswered(r, apply);
            // The same empty 200 is sent in both cases, so the client cannot tell from it whether
            // the work was taken.
            return FakeAnswer::json(QByteArray(), 200);
        }
        case Fault::killBefore:
            // The request is left unapplied, and the next client has to send it again. killClient
            // is empty when no client is being run; the fault is then a plain drop.
            if (killClient)
                killClient();
            return closed();
        case Fault::loseAnswer:
        case Fault::killAfter: {
            // The work is applied before the kill, so it is booked while its client still counts
            // as alive, and its answer is marked lost in either case.
            applyUnanswered(r, apply);
            if (fault == Fault::killAfter) {
                if (killClient)
                    killClient();
                return closed();
            }
            // Mostly closed: a hang costs the client its whole time-out, and late application
            // covers the work applied while the client waits.
            return m_random() % 4 ? closed() : hanging();
        }
        }
        // Without a fault the pieces keep the answerLost that applied() gave them: false for a
        // living client, true for requests of a killed one that are still being read.
        m_justApplied.clear();
        return apply(r);
    }

    void tally(const QString &kind, Tally what, const QString &why = {})
    {
        // Each finding goes both into the kind's counts and into the totals. Received and repeat
        // are normal events and return early; the others break out of the switch to add their
        // sentence to the problems. Reverted values have a total but no count per kind.
        KindCounts &k = m_counts.kinds[kind];
        switch (what) {
        case Tally::received:
            ++k.received;
            ++m_counts.received;
            return;
        case Tally::repeat:
            ++k.repeatsAfterLostAnswer;
            ++m_counts.repeatsAfterLostAnswer;
            return;
        case Tally::lost:
            ++k.lost;
            ++m_counts.lost;
            break;
        case Tally::duplicated:
            ++k.duplicated;
            ++m_counts.duplicated;
            break;
        case Tally::localId:
            ++k.localIds;
            ++m_counts.localIds;
            break;
        case Tally::reverted:
            ++m_counts.reverted;
            break;
        case Tally::outOfOrder:
            ++k.outOfOrder;
            ++m_counts.outOfOrder;
            break;
        case Tally::wrongValue:
            ++k.wrongValues;
            ++m_counts.wrongValues;
            break;
        }
        // Only the sentences stop at 40; the counts above go on, so the totals stay exact in a run
        // with many problems.
        if (m_counts.problems.size() < 40)
            m_counts.problems.append(why);
    }

    // One more application of a piece: a second one is a repeat the client could not avoid when
    // it never read the earlier answer (or this is a request it gave up on, applied late), else
    // a duplicate.
    void applied(const QString &name, bool idempotent = false)
    {
        // The first application finds a fresh entry with a count of 0 and is not judged. From the
        // second on, the outcome depends on the earlier answer: lost gives a repeat, otherwise a
        // duplicate. This has to be read before the entry is updated below. Callers pass
        // idempotent for work that sets the same state when sent again; it is booked but not
        // judged.
        Applied &a = m_applied[name];
        if (a.count > 0 && !idempotent) {
            if (a.answerLost || m_applyingLate)
                tally(kindOf(name), Tally::repeat);
            else
                tally(kindOf(name), Tally::duplicated,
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
        a.answerLost = m_clientDead || m_applyingLate;
        a.at = nowMs();
        a.client = m_client;
        // applyUnanswered reads this list once the handler returns, to mark what the request
        // applied.
        m_justApplied.append(name);
    }

    // Whether the request being applied may set `target`: a server that applies requests in the
    // order they arrived, however late, never lets an earlier one overwrite what a later one set.
    bool mayWrite(const QString &target)
    {
        // A target not yet written starts at 0, below the first request's number, 1. If request 12
        // is held back and request 15 writes "state 3000", then 12 is refused when it is applied
        // at last. An equal number passes, so one request may set a target twice. A true result
        // also records the write, so ask only when about to make it.
        qint64 &by = m_writtenBy[target];
        if (by > m_currentSeq)
            return false;
        by = m_currentSeq;
        return true;
    }

    // An id must be an integer the server has given out; a text or a number made on the device
    // fails. A process created on the device becomes known once create() has entered it.
    bool knows(const Value &id) const { return id.isInt() && m_nameOfId.contains(id.toInt()); }
    // Searches the names backwards, which works because each process has a name of its own. Gives
    // -1 when the name is unknown.
    qint64 idOf(const QString &name) const { return m_nameOfId.key(name, -1); }

    FakeAnswer refuse(const QString &kind, const QString &what, int status = 400)
    {
        // A refusal is booked as a local id, and the handler returns without applying anything.
        // Handlers of lists make all such checks before their first change, so that a refused
        // request leaves no half of itself behind.
        tally(kind, Tally::localId, QStringLiteral("names an id the server never gave: ") + what);
        return FakeAnswer::json(QByteArray(R"({"message":"unknown id"})"), status);
    }

    FakeAnswer unexpected(const RecordedRequest &r)
    {
        // Reached through the catch-all prefix for a method and path without a route of their own.
        // It is counted under the kind "other", which no queued piece has, so it shows as a line
        // of its own in perKind().
        tally(QStringLiteral("other"), Tally::outOfOrder,
              QStringLiteral("unexpected request %1 %2")
                      .arg(QString::fromLatin1(r.method), r.path));
        return FakeAnswer::json(QByteArray(R"({"message":"no such route"})"), 404);
    }

    // The name of the queued piece of a kind whose detail is `detail` (pictures are told apart
    // by their bytes only), else empty.
    QString pieceOf(const QString &kind, const QString &detail) const
    {
        // Searches by kind and detail without the process, because an uploaded picture does not
        // say where it belongs. Two pieces of one kind with the same bytes could not be told
        // apart: the first would be named for both.
        for (const Piece &p : m_manifest.pieces) {
            if (p.kind == kind && p.detail == detail)
                return p.name();
        }
        return {};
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
        // A process without a parent sends null. Any other parent must be known already, so a
        // child sent before its parent was created, or naming it by a device id, is refused.
        const Value &parent = body["parentId"];
        if (!parent.isNull() && !knows(parent))
            return refuse(QStringLiteral("creation"),
                          QStringLiteral("creation under ") + parent.textForm());
        const QString key = body["creationKey"].toText();
        if (key.isEmpty())
            return refuse(QStringLiteral("creation"),
                          QStringLiteral("creation without its creation key"));
        // The creation key is what links the requests of one creation and also the name the
        // manifest uses. A second request with the same key finds the id and skips the block
        // below: it gets the values held now, even if its own body differs.
        const QString name = QStringLiteral("key:") + key;
        qint64 id = idOf(name);
        if (id < 0) {
            // New ids run 500000, 500007, 500014. A client that counted on the next number instead
            // of reading the answer would name an unknown process.
            id = m_nextId;
            m_nextId += 7;
            m_nameOfId.insert(id, name);
            m_values.insert(id, withServerInstance(body["rawData"].toMap(), name));
            // The parent is noted by its name, not its id, because the manifest was written before
            // the device knew the server's ids.
            m_parentOf.insert(name, parent.isNull() ? QString() : m_nameOfId.value(parent.toInt()));
        }
        // Created once: a creation sent again gets the process made the first time.
        applied(QStringLiteral("creation ") + name + QLatin1Char(' '));
        return json(content(id, m_values.value(id)));
    }

    // The activity instance the process's values name, made with the process under an id of
    // the server's.
    ValueMap withServerInstance(ValueMap rawData, const QString &process)
    {
        // Turns rawData["55"]["40"] from the device's id into one of the server's, 40000 for the
        // first. If there is no integer at that place, the process has no capture and the values
        // are returned unchanged. create() stores the result and answers with it, which is how the
        // client learns the id that captureUpdate will accept.
        const MapKey element(QString::number(kCaptureElement));
        ValueMap byStep = rawData.value(element).toMap();
        const MapKey step(QString::number(kFirstStep));
        if (!byStep.value(step).isInt())
            return rawData;
        const qint64 instance = m_nextInstance++;
        m_processOfInstance.insert(instance, process);
        byStep.insert(step, instance);
        rawData.insert(element, Value(std::move(byStep)));
        return rawData;
    }

    FakeAnswer sign(const Value &body)
    {
        if (!knows(body["processId"]) || body["id"] != body["processId"])
            return refuse(QStringLiteral("validation"),
                          QStringLiteral("validation of ") + body["processId"].textForm());
        const QString name = m_nameOfId.value(body["processId"].toInt());
        // The step is part of both names: validating step 40 of process 10 is "validation id:10
        // 40" and needs "stepSignature id:10 40" before it. The order is checked only when the
        // manifest holds that signature. A validation that comes too early is counted but still
        // applied, so it is not reported as lost as well.
        const QString step = body["stepId"].textForm();
        const QString signature = QStringLiteral("stepSignature %1 %2").arg(name, step);
        if (m_applied.value(signature).count == 0 && expects(signature))
            tally(QStringLiteral("validation"), Tally::outOfOrder,
                  QStringLiteral("validation before its signature: %1 %2").arg(name, step));
        applied(QStringLiteral("validation %1 %2").arg(name, step));
        return json(content(body["processId"].toInt(), m_values.value(body["processId"].toInt())));
    }

    bool expects(const QString &name) const
    {
        // Compares whole names, unlike pieceOf, and so also tells apart the same work in different
        // processes.
        for (const Piece &p : m_manifest.pieces) {
            if (p.name() == name)
                return true;
        }
        return false;
    }

    FakeAnswer sync(const Value &bodies)
    {
        // All bodies are checked before the first is applied: if the second of three names an
        // unknown id, the first is not written either.
        for (const Value &b : bodies.toList()) {
            if (!knows(b["id"]) || b["processId"] != b["id"])
                return refuse(QStringLiteral("value"),
                              QStringLiteral("values of ") + b["id"].textForm());
        }
        ValueList answer;
        for (const Value &b : bodies.toList()) {
            checkRoutineRows(b);
            applyValues(b);
            // As the server answers: a process the client can read.
            answer.append(ValueMap{
                    {"id", b["id"]},
                    {"trackId", b["trackId"]},
                    {"processModele", ValueMap{{"id", kWorkflowId}, {"libelle", "Intervention"}}}});
        }
        return json(Value(std::move(answer)));
    }

    // The rows of the routine of a process, as sent or held.
    static ValueList routineRows(const Value &rawData)
    {
        // With the constants of the model the rows are at rawData["12"]["7"]["manoeuvres"]. The
        // same path serves the bodies sent and the values held, since applyValues stores an
        // element as it came.
        return rawData[QString::number(kRoutineElement)][QString::number(kRoutineModel)]
                      ["manoeuvres"]
                              .toList();
    }

    // A fault met by a request carrying values the user typed, in their trail.
    void traceFault(const RecordedRequest &r, Fault fault, qint64 seq)
    {
        // Only the two requests that carry process values leave a trail. It is called before the
        // fault takes effect, so the trail also shows values the server never applied.
        if (!r.path.startsWith(u"/api/v3/process/update")
            && !r.path.startsWith(u"/api/v3/process/sync"))
            return;
        const Value body = parseJson(r.body);
        // An online save is one body and a sync is a list of them; both are treated as a list from
        // here on.
        const ValueList bodies = body.isList() ? body.toList() : ValueList{body};
        for (const Value &b : bodies) {
            // An id the server does not know is kept in its own form, so the trail still shows
            // what the client sent. Known ones get the name settle looks the trail up by, such as
            // "value id:10 7".
            const QString name = m_nameOfId.value(b["id"].toInt(), b["id"].textForm());
            for (const qint64 element : {kTitleElement, kNoteElement, kRoutineElement}) {
                const Value &value = b["rawData"][QString::number(element)];
                if (value.isNull())
                    continue;
                m_trail[QStringLiteral("value %1 %2").arg(name).arg(element)].append(
                        QStringLiteral("#%1 %2 %3: %4 (client %5)")
                                .arg(seq)
                                .arg(r.path, modeName(fault),
                                     element == kRoutineElement ? rowsInBrief(b["rawData"])
                                                                : value.textForm())
                                .arg(m_client));
            }
        }
    }

    // The rows of a routine in brief: the text of each and its picture.
    static QString rowsInBrief(const Value &rawData)
    {
        QStringList rows;
        for (const Value &row : routineRows(rawData))
            rows.append(row[QString::number(kTextColumn)].textForm() + QLatin1Char('=')
                        + row[QString::number(kPictureColumn)].textForm());
        return QLatin1Char('[') + rows.join(u", ") + QLatin1Char(']');
    }

    // Every picture a routine row names must be one the server took.
    void checkRoutineRows(const Value &body)
    {
        // Findings are counted without refusing the request, so the values are still applied and
        // can be settled. A cell that is not an integer means the row left before its picture had
        // an id, which is an error of order; an integer the server did not give is a local id.
        // Rows without a picture pass.
        const QString name = m_nameOfId.value(body["id"].toInt());
        for (const Value &row : routineRows(body["rawData"])) {
            const Value &cell = row[QString::number(kPictureColumn)];
            if (cell.isNull())
                continue;
            if (!cell.isInt())
                tally(QStringLiteral("routinePicture"), Tally::outOfOrder,
                      QStringLiteral("a routine row of %1 names the picture %2 before its upload "
                                     "was answered")
                              .arg(name, cell.textForm()));
            else if (!m_pictures.contains(cell.toInt()))
                tally(QStringLiteral("routinePicture"), Tally::localId,
                      QStringLiteral("a routine row of %1 names the picture %2, which the server "
                                     "never gave")
                              .arg(name, cell.textForm()));
        }
    }

    // The values of one body over those the server holds, as a server without stamps of its
    // own would take them; a value older than the one held is counted.
    void applyValues(const Value &b)
    {
        {
            const qint64 id = b["id"].toInt();
            const QString name = m_nameOfId.value(id);
            ValueMap &held = m_values[id];
            // Works on a copy of the stamps held, which the loop updates element by element and
            // the last line puts back under "modified". Without that the next request would be
            // compared with old stamps.
            ValueMap stamps = held.value("modified").toMap();
            const ValueMap sentStamps = b["rawData"]["modified"].toMap();
            for (const auto &[key, value] : b["rawData"].toMap()) {
                // The stamps travel among the values under their own key. Taken as an element,
                // they would replace the held map and drop the stamps of elements this body does
                // not carry.
                if (key == MapKey("modified"))
                    continue;
                // Only the title and the note are counted as value pieces. They are booked as
                // idempotent because the same field is rightly sent again after each change the
                // user makes.
                const bool typed = key == MapKey(QString::number(kTitleElement))
                        || key == MapKey(QString::number(kNoteElement));
                if (typed)
                    applied(QStringLiteral("value %1 %2").arg(name, key.toString()), true);
                const Value &stamp = sentStamps.value(key);
                const bool written
                        = mayWrite(QStringLiteral("value %1 %2").arg(id).arg(key.toString()));
                const bool routine = key == MapKey(QString::number(kRoutineElement));
                // The trail is written before the refusal below takes effect, so it also lists
                // late values that were not written, marked as such.
                if (typed || routine)
                    m_trail[QStringLiteral("value %1 %2").arg(name, key.toString())].append(
                            QStringLiteral("#%1 %2%3 %4 (stamp %5, client %6)%7")
                                    .arg(m_currentSeq)
                                    .arg(m_currentPath, m_applyingLate ? " late" : "",
                                         routine ? rowsInBrief(b["rawData"]) : value.textForm(),
                                         stamp.textForm())
                                    .arg(m_client)
                                    .arg(written ? QString() : QStringLiteral(" not written")));
                if (!written)
                    continue;
                // The stamps are the client's. If the value held has stamp 2000 and 1500 arrives
                // in a newer request, the client has sent an old value over a new one: it is
                // counted as reverted and written all the same. Equal stamps are no reversal, and
                // without an integer on both sides nothing is compared.
                const Value &mine = stamps.value(key);
                if (stamp.isInt() && mine.isInt() && stamp.toInt() < mine.toInt())
                    tally(QStringLiteral("value"), Tally::reverted,
                          QStringLiteral("value %1 %2 of %3 sent over one of %4; written: %5")
                                  .arg(name, key.toString())
                                  .arg(stamp.toInt())
                                  .arg(mine.toInt())
                                  .arg(m_trail.value(QStringLiteral("value %1 %2")
                                                             .arg(name, key.toString()))
                                               .join(u"; ")));
                held.insert(key, value);
                // A value sent without a stamp replaces the value but leaves the earlier stamp in
                // place.
                if (stamp.isInt())
                    stamps.insert(key, stamp);
            }
            held.insert("modified", Value(std::move(stamps)));
        }
    }

    FakeAnswer registerSignature(const Value &body)
    {
        if (!knows(body["process_id"]))
            return refuse(QStringLiteral("signature"),
                          QStringLiteral("signature of ") + body["process_id"].textForm());
        const QString name = m_nameOfId.value(body["process_id"].toInt());
        // One route takes two kinds of signature. An integer step makes it a step's signature, the
        // one sign() looks for; otherwise it belongs to the element in metrique_id.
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

    static QByteArray fileOf(const RecordedRequest &r)
    {
        // Form fields carry no file name, so the first part with one is the file. Without such a
        // part the bytes are empty, and the name built from them will match no piece with content.
        for (const auto &part : r.parts) {
            if (!part.fileName.isEmpty())
                return part.data;
        }
        return {};
    }

    FakeAnswer upload(const RecordedRequest &r)
    {
        QString processId;
        for (const auto &part : r.parts) {
            if (part.name == u"process_id")
                processId = QString::fromUtf8(part.data);
        }
        // The process id comes as text in a form field. The flag tells a field that is absent or
        // not a number from a real id, and the refusal then quotes the text as it was sent.
        bool ok = false;
        const qint64 id = processId.toLongLong(&ok);
        if (!ok || !knows(Value(id)))
            return refuse(QStringLiteral("file"), QStringLiteral("file of ") + processId);
        // The bytes themselves are the detail of a file's piece, so the upload of another
        // process's file under this id gets a name that was not queued.
        applied(QStringLiteral("file %1 %2")
                        .arg(m_nameOfId.value(id), QString::fromUtf8(fileOf(r))));
        const qint64 fileId = m_nextFile++;
        return json(ValueMap{{"id", fileId},
                             {"fileId", fileId},
                             {"nom", "photo.png"},
                             {"path", QStringLiteral("/files/%1.png").arg(fileId)}});
    }

    FakeAnswer risks(const Value &list)
    {
        // The list is checked whole before any risk is booked. The process must have its server
        // id, while tmpId may stay the device's own: it is the detail the manifest knows the risk
        // by.
        for (const Value &risk : list.toList()) {
            if (!knows(risk["risk_item"]["processId"]))
                return refuse(QStringLiteral("risk"),
                              QStringLiteral("risk of ")
                                      + risk["risk_item"]["processId"].textForm());
        }
        for (const Value &risk : list.toList())
            applied(QStringLiteral("risk %1 %2")
                            .arg(m_nameOfId.value(risk["risk_item"]["processId"].toInt()),
                                 risk["risk_item"]["tmpId"].textForm()));
        return FakeAnswer::json(QByteArray("[]"));
    }

    // ---- routines ----

    // A picture of a routine row or of a routine type's row: the bytes say which.
    FakeAnswer uploadRoutinePicture(const RecordedRequest &r)
    {
        // The content made with an empty tag is the part common to type pictures, so testing for
        // it as a beginning tells them from the pictures of a process's routine. The whole bytes
        // then find the piece.
        const QString bytes = QString::fromUtf8(fileOf(r));
        const bool ofType = bytes.startsWith(QString::fromLatin1(typePictureContent({})));
        const QString kind
                = ofType ? QStringLiteral("typePicture") : QStringLiteral("routinePicture");
        const QString name = pieceOf(kind, bytes);
        if (name.isEmpty())
            tally(kind, Tally::duplicated, QStringLiteral("a picture never queued: ") + bytes);
        else
            applied(name);
        // A picture sent again gets a second id with the same bytes. Rows may name either one: the
        // settling compares bytes, not ids, so a repeat after a lost answer does not make the row
        // wrong.
        const qint64 id = m_nextPicture++;
        m_pictures.insert(id, bytes);
        return json(ValueMap{{"id", id}, {"path", QStringLiteral("/gamme/%1.png").arg(id)}});
    }

    FakeAnswer pointStates(const Value &body)
    {
        const ValueList items = body["equipments"].toList();
        // The processes of all items are checked first, so a refusal leaves each state as it was.
        for (const Value &item : items) {
            if (!knows(item["processId"]))
                return refuse(QStringLiteral("equipmentState"),
                              QStringLiteral("state pointed in process ")
                                      + item["processId"].textForm());
        }
        ValueList generals;
        for (const Value &item : items) {
            const qint64 equipment = item["equipementId"].toInt();
            // A late request does not set the state back, but its piece is still booked just
            // below, because it did arrive. Being booked without the idempotent flag, the same
            // state sent twice is a duplicate unless the first answer was lost.
            if (mayWrite(QStringLiteral("state %1").arg(equipment)))
                m_states.insert(equipment, item["mcEtatManoeuvreId"].toInt());
            applied(QStringLiteral("equipmentState %1 %2")
                            .arg(m_nameOfId.value(item["processId"].toInt()))
                            .arg(equipment));
            generals.append(ValueMap{
                    {"id", 300 + equipment},
                    {"equipementId", equipment},
                    {"currentStatus",
                     ValueMap{{"id", item["mcEtatManoeuvreId"]}, {"libelle", "Consigné"}}}});
        }
        return json(
                ValueMap{{"content", ValueMap{{"equipmentGenerals", Value(std::move(generals))}}}});
    }

    // A routine type's rows name only pictures the server took.
    void checkTypeRows(const QString &name, const Value &rows)
    {
        // The same rules as for the rows of a process's routine, counted under typePicture.
        // Nothing is refused here; the caller stores the rows as they came.
        for (const Value &row : rows.toList()) {
            const Value &cell = row[QString::number(kPictureColumn)];
            if (cell.isNull())
                continue;
            if (!cell.isInt())
                tally(QStringLiteral("typePicture"), Tally::outOfOrder,
                      QStringLiteral("routine type %1 sent before its picture %2")
                              .arg(name, cell.textForm()));
            else if (!m_pictures.contains(cell.toInt()))
                tally(QStringLiteral("typePicture"), Tally::localId,
                      QStringLiteral("routine type %1 names the picture %2, which the server "
                                     "never gave")
                              .arg(name, cell.textForm()));
        }
    }

    FakeAnswer createType(const Value &body)
    {
        const QString key = body["creationKey"].toText();
        const QString name = QStringLiteral("new:") + body["libelle"].toText();
        if (key.isEmpty())
            return refuse(QStringLiteral("typeCreation"),
                          QStringLiteral("routine type created without its creation key"));
        checkTypeRows(name, body["rawData"]);
        // The creation key decides whether this is a new type, and the label only names it in the
        // books. A request repeated with the same key gets the type already made, including
        // changes it has had since. Two types with the same label would share one name, so labels
        // must differ within a run.
        qint64 id = m_typeOfKey.value(key, -1);
        if (id < 0) {
            id = m_nextType++;
            m_typeOfKey.insert(key, id);
            m_typeNameOfId.insert(id, name);
            m_types.insert(id,
                           parseJson(routineTypeJson(id, body["libelle"].toText(), false,
                                                     body["rawData"])));
        }
        // The name ends with a space because Piece::name() joins kind, process and detail even
        // when the detail is empty. Without it the creation would be both lost and not queued.
        applied(QStringLiteral("typeCreation ") + name + QLatin1Char(' '));
        return FakeAnswer::json(toJson(m_types.value(id)));
    }

    FakeAnswer updateType(const Value &body)
    {
        const Value &id = body["id"];
        if (!id.isInt() || !m_typeNameOfId.contains(id.toInt()))
            return refuse(QStringLiteral("typeEdit"),
                          QStringLiteral("change of routine type ") + id.textForm());
        const QString name = m_typeNameOfId.value(id.toInt());
        checkTypeRows(name, body["rawData"]);
        // The type is replaced as a whole, so one target covers its label, validity and rows
        // together. Validity counts only as a real true; any other value makes the type not valid.
        if (mayWrite(QStringLiteral("type %1").arg(id.toInt())))
            m_types.insert(
                    id.toInt(),
                    parseJson(routineTypeJson(id.toInt(), body["libelle"].toText(),
                                              body["isValid"].isBool() && body["isValid"].toBool(),
                                              body["rawData"])));
        // A change is the whole routine type: sent again, it sets the same.
        for (const Value &row : body["rawData"].toList()) {
            // Each request carries all the rows, old and new. Only those whose text is the detail
            // of a queued typeEdit are booked; the rest were there before and stand for no work.
            const QString text = row[QString::number(kTextColumn)].toText();
            if (!pieceOf(QStringLiteral("typeEdit"), text).isEmpty())
                applied(QStringLiteral("typeEdit %1 %2").arg(name, text), true);
        }
        if (body["isValid"].isBool() && body["isValid"].toBool())
            applied(QStringLiteral("typeValidity %1 ").arg(name), true);
        return FakeAnswer::json(toJson(m_types.value(id.toInt())));
    }

    void settleRoutinePicture(const Piece &p)
    {
        // The detail "routine picture X" gives the tag "X", everything from the third word on, and
        // the row looked for is the one whose text is "Photographier X". Its picture must be an id
        // of the server whose bytes equal the detail. The first row with that text decides; if
        // there is none, the trail of the routine is reported.
        const QString tag = p.detail.section(QLatin1Char(' '), 2);
        const QString text = QStringLiteral("Photographier ") + tag;
        for (const Value &row : routineRows(Value(m_values.value(idOf(p.process))))) {
            if (row[QString::number(kTextColumn)] != Value(text))
                continue;
            const Value &cell = row[QString::number(kPictureColumn)];
            if (!cell.isInt() || m_pictures.value(cell.toInt()) != p.detail)
                tally(p.kind, Tally::wrongValue,
                      QStringLiteral("%1: its row holds the picture %2")
                              .arg(p.name(), cell.textForm()));
            return;
        }
        tally(p.kind, Tally::wrongValue,
              QStringLiteral("%1: no row holds it; written: %2")
                      .arg(p.name(),
                           m_trail.value(QStringLiteral("value %1 %2")
                                                 .arg(p.process)
                                                 .arg(kRoutineElement))
                                   .join(u"; ")));
    }

    void settleRoutineType(const Piece &p)
    {
        // The manifest knows the type by name, so its id is searched for first. If it stays at -1
        // there is no type, and the checks below report the piece as wrong.
        qint64 id = -1;
        for (auto it = m_typeNameOfId.cbegin(); it != m_typeNameOfId.cend(); ++it) {
            if (it.value() == p.process)
                id = it.key();
        }
        const Value type = m_types.value(id);
        if (p.kind == u"typeValidity") {
            if (!type["isValid"].isBool() || !type["isValid"].toBool())
                tally(p.kind, Tally::wrongValue, p.name() + QStringLiteral(" is not valid"));
            return;
        }
        // An edit is recognised by the row it added, whose text is its detail; a creation has an
        // empty detail and is recognised by the row "Isoler". In both cases the bytes expected of
        // the row's picture follow from that text.
        const QString text = p.kind == u"typeEdit" ? p.detail : QStringLiteral("Isoler");
        for (const Value &row : type["rawData"].toList()) {
            if (row[QString::number(kTextColumn)] != Value(text))
                continue;
            const Value &cell = row[QString::number(kPictureColumn)];
            if (!cell.isInt()
                || m_pictures.value(cell.toInt()) != QString::fromUtf8(typePictureContent(text)))
                tally(p.kind, Tally::wrongValue,
                      QStringLiteral("%1: its row holds the picture %2")
                              .arg(p.name(), cell.textForm()));
            return;
        }
        tally(p.kind, Tally::wrongValue,
              QStringLiteral("%1: the server's routine type has no row %2").arg(p.name(), text));
    }

    // ---- readings ----

    // A capture's readings: each on the instance of its process, never under a device's id.
    FakeAnswer captureUpdate(const Value &body)
    {
        // Process and instance must both be ids of the server. An instance that exists but belongs
        // to another process is counted as wrong and the values are still stored under it, so
        // settleCapture will also miss them on the right instance.
        const Value &instance = body["activityInstanceId"];
        if (!knows(body["processId"]))
            return refuse(QStringLiteral("capture"),
                          QStringLiteral("capture of process ") + body["processId"].textForm());
        if (!instance.isInt() || !m_processOfInstance.contains(instance.toInt()))
            return refuse(QStringLiteral("capture"),
                          QStringLiteral("capture of instance ") + instance.textForm());
        const QString process = m_nameOfId.value(body["processId"].toInt());
        if (m_processOfInstance.value(instance.toInt()) != process)
            tally(QStringLiteral("capture"), Tally::wrongValue,
                  QStringLiteral("a capture of %1 on the instance %2 of %3")
                          .arg(process, instance.textForm(),
                               m_processOfInstance.value(instance.toInt())));
        for (const Value &reading : body["surveys"].toList()) {
            const QString value = reading["value"].textForm();
            // This string is both the target for mayWrite and the key of the value, and
            // settleCapture builds the same one. The name booked below differs: it has the process
            // and the value, as the manifest does.
            const QString target = QStringLiteral("capture %1 %2")
                                           .arg(instance.toInt())
                                           .arg(reading["id"].toInt());
            if (mayWrite(target))
                m_captureValues.insert(target, value);
            applied(QStringLiteral("capture %1 %2=%3")
                            .arg(process)
                            .arg(reading["id"].toInt())
                            .arg(value));
        }
        return json(
                ValueMap{{"content", ValueMap{{"surveys", ValueList()}, {"completed", false}}}});
    }

    FakeAnswer capture(const Value &body)
    {
        const qint64 equipment = body["equipmentId"].toInt();
        const qint64 reading = body["id"].toInt();
        const Value &value = body["value"];
        const QString name = QStringLiteral("readingPhoto eq:%1 %2").arg(equipment).arg(reading);
        // The value must be a file that upload_asset has made, 60000 for the first. It is compared
        // through its text, so it may come as a number or as text.
        if (!m_assets.contains(value.textForm().toLongLong()))
            return refuse(QStringLiteral("readingPhoto"),
                          QStringLiteral("%1 set to the file %2").arg(name, value.textForm()));
        if (mayWrite(QStringLiteral("reading %1").arg(reading)))
            m_readings.insert(reading, value.textForm());
        applied(name);
        return json(ValueMap{{"value", value.textForm()},
                             {"savedValue", ValueMap{{"histories", ValueList()}}}});
    }

    FakeAnswer saveReadings(const Value &saves)
    {
        for (const Value &save : saves.toList()) {
            const qint64 equipment = save["equipmentId"].toInt();
            for (const Value &reading : save["surveys"].toList()) {
                const qint64 id = reading["id"].toInt();
                const QString value = reading["value"].textForm();
                // This number marks a photo still on the device, so it must not reach the server
                // in a save, whichever reading it is given for.
                if (value == QString::number(kLocalPhotoValue))
                    tally(QStringLiteral("reading"), Tally::wrongValue,
                          QStringLiteral("reading %1 of eq:%2 saved as %3")
                                  .arg(id)
                                  .arg(equipment)
                                  .arg(value));
                // A save lists the photo reading along with the others, but the photo is set by
                // capture(), so here it is checked and not written or booked. If the photo was
                // queued and has not arrived, the save came too soon. Otherwise the save must
                // repeat the value held: after a photo stored as 60000, anything but "60000" is
                // wrong.
                if (id == photoReadingOf(equipment)) {
                    const QString photo
                            = QStringLiteral("readingPhoto eq:%1 %2").arg(equipment).arg(id);
                    if (m_applied.value(photo).count == 0 && expects(photo))
                        tally(QStringLiteral("reading"), Tally::outOfOrder,
                              QStringLiteral("a save of eq:%1 before its photo").arg(equipment));
                    else if (value != m_readings.value(id))
                        tally(QStringLiteral("reading"), Tally::wrongValue,
                              QStringLiteral("a save of eq:%1 gives its photo reading %2, not %3")
                                      .arg(equipment)
                                      .arg(value, m_readings.value(id)));
                    continue;
                }
                // Photos and saves share the target "reading <id>", so arrival order holds between
                // the two routes as well.
                if (mayWrite(QStringLiteral("reading %1").arg(id)))
                    m_readings.insert(id, value);
                applied(QStringLiteral("reading eq:%1 %2=%3").arg(equipment).arg(id).arg(value));
            }
        }
        return json(ValueMap{});
    }

    // ---- equipment ----

    FakeAnswer editEquipment(qint64 equipment, const Value &body)
    {
        const ValueList actions = body["actions"].toList();
        // An edit made outside a process's form has no process and passes. One unknown process
        // refuses all the actions of the request.
        for (const Value &action : actions) {
            const Value &process = action["process"];
            if (!process.isNull() && !knows(process))
                return refuse(QStringLiteral("equipmentEdit"),
                              QStringLiteral("edit of equipment %1 from process %2")
                                      .arg(equipment)
                                      .arg(process.textForm()));
        }
        QMap<QString, QString> &fields = m_equipmentFields[equipment];
        for (const Value &action : actions) {
            const Value &process = action["process"];
            const QString key = action["key"].textForm();
            const QString value = action["value"].textForm();
            if (mayWrite(QStringLiteral("field %1 %2").arg(equipment).arg(key)))
                fields.insert(key, value);
            // The equipment stands in the name twice when no process is involved: "equipmentEdit
            // eq:7100 7100 nom=X". From the form of process 10 it is "equipmentEdit id:10 7100
            // nom=X".
            applied(QStringLiteral("equipmentEdit %1 %2 %3=%4")
                            .arg(process.isNull() ? QStringLiteral("eq:%1").arg(equipment)
                                                  : m_nameOfId.value(process.toInt()))
                            .arg(equipment)
                            .arg(key, value));
        }
        // The answer shows the fields as held, which may come from a later request than this one.
        // A name never edited is "Pompe 7100" for equipment 7100, and a state never pointed is 1.
        return FakeAnswer::json(
                QByteArray(R"({"content":)")
                + equipmentJson(equipment,
                                fields.value(QStringLiteral("nom"),
                                             QStringLiteral("Pompe %1").arg(equipment)),
                                fields.value(QStringLiteral("commentaires")),
                                m_states.value(equipment, 1))
                + '}');
    }

    const FaultPlan &m_plan;
    FaultCounts &m_counts;
    // Drives the draws, the delays and the choice between closing and hanging. It advances with
    // each request, so the faults of a seed come out the same only if the requests arrive in the
    // same order.
    std::mt19937 m_random;
    FakeServer m_http;
    Manifest m_manifest;
    // The list of ids the server accepts for processes, and the bridge from its ids to the names
    // of the manifest.
    QMap<qint64, QString> m_nameOfId;
    QMap<QString, QString> m_parentOf;
    QMap<qint64, ValueMap> m_values;
    // Keyed by the name of the piece. An entry exists once the work has been applied at least
    // once, which settle relies on when it looks for work that was not queued.
    QMap<QString, Applied> m_applied;
    QStringList m_justApplied;
    // Pictures of routines and routine types by the id given, with their bytes.
    QMap<qint64, QString> m_pictures;
    // The state of each equipment pointed.
    QMap<qint64, qint64> m_states;
    QMap<qint64, Value> m_types;
    QMap<qint64, QString> m_typeNameOfId;
    QMap<QString, qint64> m_typeOfKey;
    // Each reading's value, the files made of photos.
    QMap<qint64, QString> m_readings;
    QSet<qint64> m_assets;
    // The process each activity instance belongs to; each capture reading's value, by
    // "capture <instance> <reading>".
    QMap<qint64, QString> m_processOfInstance;
    QMap<QString, QString> m_captureValues;
    // The counters for instances, assets, files and pictures start at 40000, 60000, 70000 and
    // 80000. They are at least 10000 apart, so an asset's id sent as a picture's is found to be
    // unknown unless a run makes that many.
    qint64 m_nextInstance = 40'000;
    // The fields each equipment's edits gave.
    QMap<qint64, QMap<QString, QString>> m_equipmentFields;
    qint64 m_nextId = 500'000;
    qint64 m_nextFile = 70'000;
    qint64 m_nextPicture = 80'000;
    qint64 m_nextType = 900;
    qint64 m_nextAsset = 60'000;
    int m_client = 0;
    bool m_clientDead = false;
    bool m_applyingLate = false;
    int m_lateToCome = 0;
    // Requests in the order they arrived, the one being applied, and the last to set each target.
    qint64 m_seq = 0;
    qint64 m_currentSeq = 0;
    QMap<QString, qint64> m_writtenBy;
    // The request applied at the moment and, for the values typed, what each request gave.
    QString m_currentPath;
    QMap<QString, QStringList> m_trail;
    const qint64 m_start = nowMs();
};

// exitCode stays -1 for a client that did not start, was killed or crashed, which is why killed is
// kept apart: a kill is part of the plan and a crash is a failure.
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
    // The two outputs are kept apart because the rounds are counted in one and the other is
    // reported as errors.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    server.newClient();
    // The log of the values typed says which client typed them, as the server numbers them.
    if (args.value(0) == u"replay") {
        QFile log(args.value(1) + QStringLiteral("/typed.log"));
        if (log.open(QIODevice::Append))
            log.write(QStringLiteral("client %1\n").arg(server.clientNumber()).toUtf8());
    }
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    // Shared by the random timer, the time limit and the server's faults. The guard makes sure
    // that one client is counted as killed once, and not at all after it has ended by itself. It
    // refers to variables of this call, so server.killClient must be emptied before each return.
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
    // A client that hangs is ended after ten minutes and counts as killed, so the scenario goes on
    // with the next one.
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
    // The timers start once the process is running, so a slow start does not shorten the client's
    // time.
    if (killAfterMs)
        randomKill.start(*killAfterMs);
    giveUp.start(10 * 60 * 1000);
    // The client may have ended while its start was awaited. Its finished signal has then gone by,
    // and the loop would wait for one that does not come again.
    if (child.state() == QProcess::Running)
        loop.exec();
    child.waitForFinished(30000);
    // Requests the client sent before it ended are still read and handled as its own.
    QTimer drain;
    // The server answers from this thread, so it can read what is left only while an event loop
    // runs. The client's number and its killed state still hold for these 300 ms; starting the
    // next client at once would book the rest under the wrong one.
    drain.setSingleShot(true);
    QObject::connect(&drain, &QTimer::timeout, &loop, &QEventLoop::quit);
    drain.start(300);
    loop.exec();
    server.killClient = {};
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // Each line ending in "round" on the standard output stands for a round done. A killed
    // client's unfinished round does not show here, and the caller adds it.
    run.rounds = int(child.readAllStandardOutput().count("round\n"));
    run.errors += QString::fromUtf8(child.readAllStandardError());
    return run;
}

} // namespace

void KindCounts::add(const KindCounts &o)
{
    pieces += o.pieces;
    received += o.received;
    lost += o.lost;
    duplicated += o.duplicated;
    repeatsAfterLostAnswer += o.repeatsAfterLostAnswer;
    localIds += o.localIds;
    outOfOrder += o.outOfOrder;
    wrongValues += o.wrongValues;
}

// Adds the result of one scenario to a total. The problems and events are not carried over, so
// they have to be read from each scenario's own counts.
void FaultCounts::add(const FaultCounts &o)
{
    // Every scenario added left the device empty.
    drained = (clients == 0 || drained) && o.drained;
    pieces += o.pieces;
    received += o.received;
    lost += o.lost;
    duplicated += o.duplicated;
    repeatsAfterLostAnswer += o.repeatsAfterLostAnswer;
    localIds += o.localIds;
    reverted += o.reverted;
    outOfOrder += o.outOfOrder;
    wrongValues += o.wrongValues;
    // A scenario that stopped before its first round still counts as one.
    rounds += std::max(o.rounds, 1);
    clientFailures += o.clientFailures;
    // Must come after drained is worked out above, which reads 0 clients as a total that is still
    // empty.
    clients += o.clients;
    kills += o.kills;
    faults += o.faults;
    for (auto it = o.kinds.cbegin(); it != o.kinds.cend(); ++it)
        kinds[it.key()].add(it.value());
    for (auto it = o.faultModes.cbegin(); it != o.faultModes.cend(); ++it)
        faultModes[it.key()] += it.value();
    for (auto it = o.faultKinds.cbegin(); it != o.faultKinds.cend(); ++it)
        faultKinds[it.key()] += it.value();
}

QString FaultCounts::perKind() const
{
    // The heading and the rows below use the same widths, -16 being 16 characters aligned to the
    // left, and must be changed together. Reverted values have no column, since they are counted
    // only as a total.
    QString s = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                        .arg(QStringLiteral("kind"), -16)
                        .arg(QStringLiteral("pieces"), 7)
                        .arg(QStringLiteral("received"), 9)
                        .arg(QStringLiteral("lost"), 5)
                        .arg(QStringLiteral("dupl."), 6)
                        .arg(QStringLiteral("repeats*"), 9)
                        .arg(QStringLiteral("localIds"), 9)
                        .arg(QStringLiteral("order"), 6)
                        .arg(QStringLiteral("wrong"), 6);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        const KindCounts &k = it.value();
        s += QStringLiteral("\n%1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(it.key(), -16)
                     .arg(k.pieces, 7)
                     .arg(k.received, 9)
                     .arg(k.lost, 5)
                     .arg(k.duplicated, 6)
                     .arg(k.repeatsAfterLostAnswer, 9)
                     .arg(k.localIds, 9)
                     .arg(k.outOfOrder, 6)
                     .arg(k.wrongValues, 6);
    }
    s += QStringLiteral("\n(repeats*: sent again after an answer that never reached the client)"
                        "\nfaults met:");
    for (auto it = faultModes.cbegin(); it != faultModes.cend(); ++it)
        s += QStringLiteral(" %1 %2;").arg(it.key()).arg(it.value());
    s += QStringLiteral("\nfaults met per kind of request (picture: of a routine or a routine "
                        "type; track: a file's or a photo's first part):");
    for (auto it = faultKinds.cbegin(); it != faultKinds.cend(); ++it)
        s += QStringLiteral(" %1 %2;").arg(it.key()).arg(it.value());
    return s;
}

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
    if (clientFailures > 0)
        s += QStringLiteral(", %1 clients failed").arg(clientFailures);
    if (!drained)
        s += QStringLiteral(", work left on the device");
    for (const QString &p : problems)
        s += QStringLiteral("\n  ") + p;
    // The events, such as kills and late applications, are given only next to problems, where
    // their times help to explain them. A run without problems stays short.
    if (!problems.isEmpty() && !events.isEmpty())
        s += QStringLiteral("\n  (") + events.join(u"; ") + QLatin1Char(')');
    return s;
}

FaultCounts runFaultScenario(const QString &clientProgram, const FaultPlan &plan,
                             const std::function<void(const QString &)> &progress)
{
    FaultCounts counts;
    QTemporaryDir dir;
    // To look into a run: its folder stays, and the problems name it.
    if (qEnvironmentVariableIsSet("TARVIK_FAULTS_KEEP")) {
        // The folder is named in the events, which summary() prints only when there are problems.
        dir.setAutoRemove(false);
        counts.events.append(QStringLiteral("folder ") + dir.path());
    }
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

    // Queues the work with the server in calm and without a kill, because the manifest written at
    // its end is what the whole run is judged by. Any exit other than 0 ends the scenario here.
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

    // A generator apart from the server's, for the kill times and the seeds given to clients. The
    // number of requests a client happens to make therefore does not shift these draws directly.
    // The unsigned product may wrap, which does no harm to a seed.
    std::mt19937 random(plan.seed * 7919u + 1u);
    qint64 received = 0;
    // Calm rounds go on while work is left and the server is still getting it: a loaded machine
    // can make a calm request miss its time-out too.
    const int lastRound = plan.faultRounds + plan.calmRounds * 5;
    while (counts.rounds < lastRound) {
        // With 10 fault rounds and 4 calm ones, faults stop at round 10, and the loop may run to
        // round 30 as long as requests keep coming. The state is set per client, so one that does
        // several rounds keeps the state it started with.
        server.calm = counts.rounds >= plan.faultRounds;
        std::optional<int> killAt;
        // A timed kill falls between 100 and 4099 ms after the start. It is independent of the
        // kills the server draws, and either may come first.
        if (!server.calm && int(random() % 100) < plan.randomKillPercent)
            killAt = 100 + int(random() % 4000);
        // The edit percentage is 0 in calm rounds: edits would add new work while the queues are
        // meant to empty.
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
        // Exit 0 means the queues are empty and 2 is an accepted end with more rounds to come; any
        // other, including the -1 of a crash, is a failure. A failed client still added at least
        // one round above, so clients that keep failing cannot hold the loop forever.
        if (!run.killed && run.exitCode != 0 && run.exitCode != 2) {
            // Counted; the next client goes on from the store this one left, so that the books
            // still tell whether work was lost.
            ++counts.clientFailures;
            if (counts.problems.size() < 40)
                counts.problems.append(QStringLiteral("client %1 failed (exit %2): %3")
                                               .arg(counts.clients)
                                               .arg(run.exitCode)
                                               .arg(run.errors.left(2000)));
            continue;
        }
        // Every queue empty: the server has all it will get.
        if (!run.killed && run.exitCode == 0) {
            counts.drained = true;
            break;
        }
        // Once the planned rounds are done, the run ends with the first client that sent nothing
        // new. Reads count too, as the number compared is that of all requests.
        if (counts.rounds >= plan.faultRounds + plan.calmRounds && !server.gotMoreSince(received))
            break;
        received = server.requestsSeen();
    }
    if (!counts.drained)
        counts.problems.append(QStringLiteral("work is left on the device after the calm rounds"));
    // Requests a client gave up on that the server still applies.
    QEventLoop late;
    // Waits in steps of 50 ms, about five seconds at most. The held requests are applied by
    // timers, so the event loop has to run; settling earlier would miss work or values they still
    // bring.
    for (int waited = 0; server.lateToCome() > 0 && waited < 100; ++waited) {
        QTimer::singleShot(50, &late, &QEventLoop::quit);
        late.exec();
    }
    server.settle(manifest, typedValues(store));
    return counts;
}

} // namespace tarvik::faults
