// The demo company's activities (demo/activities.json): reading rounds over equipment of the site,
// planned per software module, and their runs, which the planning creates, the capture
// terminates and whose progress it asks for. Two keys of the file are never sent as they are:
// an activity's "softwareId" chooses the planning that lists it, and its "equipementIds" become
// the "equipements" of a run's answer, each with the readings of readings.json.

#include "demo_company.h"

#include "core/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tarvik::demo {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedRequest;

namespace {

// An activity as the server sends it, without the file's own keys.
Value sentActivity(ValueMap activity)
{
    // The map is taken by value, so removing the two keys leaves the company's own entry whole;
    // the planning filter and the placements still read them there.
    activity.remove("softwareId");
    activity.remove("equipementIds");
    return Value(std::move(activity));
}

// The answer for a run id that finds nothing, shared by the routes that read, measure and
// terminate one run.
FakeAnswer unknownActivityRun()
{
    return FakeAnswer::json(QByteArray(R"({"message": "Instance d'activité inconnue."})"), 404);
}

} // namespace

// Throws when the file cannot be read, lacks one of its two lists or holds a run that is not an
// object, which also ends the construction of the company that calls it.
void DemoCompany::readActivities(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("activities.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("activities.json: cannot be read");
    const Value all = parseJson(file.readAll());
    if (!all.isMap() || !all["activities"].isList() || !all["instances"].isList())
        throw std::runtime_error("activities.json: no lists \"activities\" and \"instances\"");
    m_activities = all["activities"].toList();
    for (const Value &run : all["instances"].toList()) {
        if (!run.isMap())
            throw std::runtime_error("activities.json: a run is not an object");
        // Runs are kept as maps, so that activityRun() can hand out a pointer through which a
        // handler edits a run in place.
        m_activityRuns.append(run.toMap());
    }
}

// Sends the runs in the order given and each activity they name once, keyed by its id as text: two
// runs of activity 7 give two "instances" and one "7" under "activites". A run whose activity is
// unknown is still sent, without an entry for it.
Value DemoCompany::activityRunsAnswer(const QList<ValueMap> &runs) const
{
    ValueMap activities;
    ValueList sentRuns;
    for (const ValueMap &run : runs) {
        sentRuns.append(Value(run));
        const qint64 id = run["activite_id"].toInt();
        const QString key = QString::number(id);
        if (activities.contains(key))
            continue;
        for (const Value &a : m_activities) {
            if (a["id"].toInt() != id)
                continue;
            ValueList equipments;
            // value() gives an empty list for an equipment without readings, so "properties" is
            // there in either case.
            for (const Value &e : a["equipementIds"].toList())
                equipments.append(
                        Value(ValueMap{{"id", e}, {"properties", m_readings.value(e.toInt())}}));
            ValueMap sent = sentActivity(a.toMap()).toMap();
            sent.insert("equipements", Value(std::move(equipments)));
            activities.insert(key, Value(std::move(sent)));
        }
    }
    return ValueMap{{"instances", Value(std::move(sentRuns))},
                    {"activites", Value(std::move(activities))}};
}

// Returns a pointer into m_activityRuns, or nullptr when no run has the id. Adding a run may move
// the list's contents, so the pointer must be used before that.
ValueMap *DemoCompany::activityRun(qint64 id)
{
    for (ValueMap &run : m_activityRuns) {
        if (run.value("id").toInt() == id)
            return &run;
    }
    return nullptr;
}

// Registers the activity routes. The handlers capture this and read the lists at each request, so
// runs created or terminated earlier show in later answers; the company has to outlive the
// server's use of them.
void DemoCompany::serveActivities(FakeServer &server)
{
    server.route("GET", QStringLiteral("/api/activite/gets"), [this](const RecordedRequest &r) {
        ValueList out;
        for (const Value &a : m_activities)
            out.append(sentActivity(a.toMap()));
        return signedIn(r, out);
    });
    // The planning of one software module.
    server.route("GET", QStringLiteral("/api/v3/activite/gets"), [this](const RecordedRequest &r) {
        // Without a softwareId, value(0) gives an empty text that converts to 0, so only
        // activities whose softwareId reads as 0 are listed.
        const qint64 software = r.queryValues(QStringLiteral("softwareId")).value(0).toLongLong();
        ValueList out;
        for (const Value &a : m_activities) {
            if (a["softwareId"].toInt() == software)
                out.append(sentActivity(a.toMap()));
        }
        return signedIn(r, out);
    });
    server.route("GET", QStringLiteral("/api/v3/activite_instance/gets"),
                 [this](const RecordedRequest &r) {
                     return signedIn(r, activityRunsAnswer(m_activityRuns));
                 });
    const QString byId = QStringLiteral("/api/activite_instance/get/");
    server.routePrefix("GET", byId, [this, byId](const RecordedRequest &r) {
        FakeAnswer cookies;
        // signedIn() refuses a session without a user, so the empty value given here is not sent.
        // Checking first keeps a caller who is not signed in from getting the 404 below.
        if (!session(r, cookies).user)
            return signedIn(r, Value());
        bool ok = false;
        const ValueMap *run = activityRun(r.path.mid(byId.size()).toLongLong(&ok));
        // A tail that is not a number converts to 0, so ok is checked as well as the pointer;
        // otherwise such a path could find a run numbered 0.
        if (!ok || !run)
            return unknownActivityRun();
        return signedIn(r, activityRunsAnswer({*run}));
    });
    server.route("POST", QStringLiteral("/api/activite_instance/create"),
                 [this](const RecordedRequest &r) {
                     FakeAnswer cookies;
                     if (!session(r, cookies).user)
                         return signedIn(r, Value());
                     const ValueMap body = requestBody(r);
                     // A creation replayed from a device names itself: sent again, it gets the run
                     // made the first time.
                     const QString key = body.value("creationKey").isText()
                             ? body.value("creationKey").toText()
                             : QString();
                     // If the remembered id finds no run, the request goes on and creates a new
                     // one under the same key.
                     if (const auto known = m_activityRunsByKey.constFind(key);
                         !key.isEmpty() && known != m_activityRunsByKey.cend()) {
                         if (const ValueMap *made = activityRun(*known))
                             return signedIn(r, *made);
                     }
                     // The body's "id" is the planned activity's; the run gets an id of its own
                     // below. A body without one gives -1.
                     const qint64 activity = body.value("id").toInt(-1);
                     const ValueMap *planned = findActivity(activity);
                     if (!planned)
                         return FakeAnswer::json(QByteArray(R"({"message": "Activité inconnue."})"),
                                                 404);
                     // Ids and numbers are counted apart, each one above the highest among all
                     // runs and not per activity: runs with ids 3 and 8 make the next id 9, and an
                     // empty list starts at 1.
                     qint64 id = 0;
                     qint64 number = 0;
                     for (const ValueMap &run : m_activityRuns) {
                         id = std::max(id, run["id"].toInt());
                         number = std::max(number, run["number"].toInt());
                     }
                     ValueMap run{
                             {"id", id + 1},
                             {"activite", planned->value("libelle")},
                             {"activite_id", activity},
                             {"number", number + 1},
                             {"etat", QStringLiteral("À faire")},
                             {"last_modification_date",
                              QDateTime::currentDateTime().toString(
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                             {"progression", qint64(0)},
                             {"synchronized", true},
                     };
                     // Copied only when the caller sent one, so a run made without a track has no
                     // such key at all.
                     if (!body.value("trackId").isNull())
                         run.insert("trackId", body.value("trackId"));
                     m_activityRuns.append(run);
                     // Remembered only once the run is in the list, so a repeat with this key
                     // finds it and creates nothing.
                     if (!key.isEmpty())
                         m_activityRunsByKey.insert(key, id + 1);
                     log("activity run " + QByteArray::number(id + 1) + " created for activity "
                         + QByteArray::number(activity));
                     return signedIn(r, run);
                 });
    server.route("POST", QStringLiteral("/api/activite_instance/get_progression_ratio"),
                 [this](const RecordedRequest &r) {
                     FakeAnswer cookies;
                     if (!session(r, cookies).user)
                         return signedIn(r, Value());
                     const ValueMap *run
                             = activityRun(requestBody(r).value("activiteInstanceId").toInt(-1));
                     if (!run)
                         return unknownActivityRun();
                     // The run holds a percentage and the answer is a ratio: a progression of 45
                     // is sent as 0.45.
                     return signedIn(r, run->value("progression").toDouble() / 100.0);
                 });
    server.route("PUT", QStringLiteral("/api/v3/activite_instance/terminate"),
                 [this](const RecordedRequest &r) {
                     FakeAnswer cookies;
                     if (!session(r, cookies).user)
                         return signedIn(r, Value());
                     const qint64 id = requestBody(r).value("id").toInt(-1);
                     ValueMap *run = activityRun(id);
                     if (!run)
                         return unknownActivityRun();
                     // The pointer leads into m_activityRuns, so the new state shows in the run
                     // lists sent from now on.
                     run->insert("etat", QStringLiteral("Terminé"));
                     log("activity run " + QByteArray::number(id) + " terminated");
                     return signedIn(r, ValueMap());
                 });
}

// The pointer leads into the entry held by m_activities, or is nullptr when the id is unknown. It
// must not be kept while activities are added or replaced.
const ValueMap *DemoCompany::findActivity(qint64 id) const
{
    for (const Value &a : m_activities) {
        if (a["id"].toInt() == id)
            return &a.toMap();
    }
    return nullptr;
}

} // namespace tarvik::demo
