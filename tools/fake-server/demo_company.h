#pragma once

// The demo company, "Forgerand Industrie": its people, rights, boards, workflows, processes and
// equipment (a site of a few thousand, five levels deep, with readings, journal entries and
// documents), read from the JSON files of one folder and served as the company server would,
// with a session per client held by a cookie. The data files hold the server's answers as they
// are sent, with two exceptions:
//   - users.json: each user's "signIn" (login, demo password, badge, second factor) is never
//     sent; it is what the sign-in checks against;
//   - processes.json: each process is sent with "etapes", the steps of its workflow in
//     workflows.json, unless it carries its own.
// The connected-user answer is built from company.json and the signed-in user, with the
// language the user last chose.
//
// The company's real-time hub (see TopicHub) serves the hub address on the same port: the grant
// calls set its cookie, a replay request sends the changes made since the time it names and then
// "completed", and while someone follows the company's topic a change is pushed now and then: a
// process moves to its next step, or the scan setting switches.

#include "core/value.h"
#include "support/fake_server/fake_server.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;

namespace tarvik::testing {
class TopicHub;
}

namespace tarvik::demo {

// A request's JSON body as a map; empty when the body is no JSON object.
ValueMap requestBody(const testing::RecordedRequest &request);

class DemoCompany
{
public:
    // Reads every file of `folder`; throws std::runtime_error naming the file and the fault.
    explicit DemoCompany(const QString &folder);

    // Installs the company's routes and its hub. The routes refer to this object: it must
    // outlive the server's listening.
    void serve(testing::FakeServer &server);

    // How often a change is pushed while the company's topic is followed (0: never); before
    // serve(). 30 s unless told.
    void setPushIntervalMs(int ms) { m_pushIntervalMs = ms; }
    // Where the lines that tell what the hub pushed go.
    void setLog(std::function<void(const QByteArray &line)> log) { m_log = std::move(log); }
    testing::TopicHub *hub() const { return m_hub; }
    // Keeps the languages the users choose in `file`, read now and written at each choice, as
    // a real server keeps them: a restart then ends the sessions but not the choices. Throws
    // std::runtime_error when the file exists but cannot be read as such a file.
    void keepChoicesIn(const QString &file);

    // The folder of the demo files in the source tree.
    static QString defaultFolder();

private:
    struct Session
    {
        std::optional<qint64> pendingUser; // passed the password, owes the second factor
        // Gave their code on this device during this run, so that "stay signed in" holds
        // until the server stops.
        QSet<qint64> verified;
        std::optional<qint64> user; // signed in
        // Every hub topic granted to this session: each new grant covers them all, as one hub
        // cookie holds the whole grant.
        QStringList hubTopics;
    };

    Session &session(const testing::RecordedRequest &request, testing::FakeAnswer &answer);
    const ValueMap *userByLogin(const QString &login) const;
    const ValueMap *userByBadge(const QString &badge) const;
    const ValueMap *userById(qint64 id) const;
    ValueMap connectedUser(const ValueMap &user) const;
    void writeChoices() const;
    ValueList processesFor(const testing::RecordedRequest &request) const;
    ValueMap withSteps(ValueMap process) const;

    // One equipment, its readings, journal and documents, its edits.
    void serveEquipment(testing::FakeServer &server);
    testing::FakeAnswer validateUser(const testing::RecordedRequest &request);
    testing::FakeAnswer login(const testing::RecordedRequest &request);
    testing::FakeAnswer checkCode(const testing::RecordedRequest &request);
    // Answers `value` to a signed-in session, 401 to any other.
    testing::FakeAnswer signedIn(const testing::RecordedRequest &request, const Value &value);
    // A process made from a list's creation request; null for an unknown workflow model.
    Value createProcess(const testing::RecordedRequest &request);
    // A process created offline and replayed: its creation key names it, so a replay sent
    // again gets the process made the first time. Null for an unknown workflow model.
    Value createQueuedProcess(const testing::RecordedRequest &request);
    Value newProcess(const Value &creation);
    QHash<QString, qint64> m_createdByKey;

    testing::FakeAnswer grantTopics(const testing::RecordedRequest &request,
                                    const QStringList &topics, const Value &answer);
    testing::FakeAnswer registerTopics(const testing::RecordedRequest &request);
    testing::FakeAnswer dispatch(const testing::RecordedRequest &request);
    bool mayFollow(const QString &topic) const;
    // Sends the event to every company topic granted so far.
    void publishToCompany(const Value &event);
    bool companyFollowed() const;
    void pushChange();
    void pushProcessStep();
    void pushSetting();
    void log(const QByteArray &line) const;
    // Maintenance routines (demo/routines.json): read with the other files, served by serve().
    void readRoutines(const QString &folder);
    void serveRoutines(testing::FakeServer &server);
    // The boiler-room interventions: choices, groups, pickers and workflow buttons.
    void readFormChoices(const QString &folder);
    void serveFormChoices(testing::FakeServer &server);
    // The saved filter groups of the boards and each user's settings (demo_filters.cpp).
    void readFilters(const QString &folder);
    void serveFilters(testing::FakeServer &server);
    bool matchesFilterQueries(const Value &process, const testing::RecordedRequest &request) const;
    // The work-at-height board (demo/process_screens.json), its saves and its pushes to an
    // open process.
    void readProcessScreens(const QString &folder);
    void serveProcessScreens(testing::FakeServer &server);
    // Marks valid the records of an open process that `done` names, with the values sent.
    testing::FakeAnswer
    moveSteps(const testing::RecordedRequest &request,
              const std::function<bool(const ValueMap &, const ValueMap &)> &done);
    void pushToOpenProcesses();
    // The photo board's files (demo_files.cpp): the library, stored files, uploads, removals.
    void readFiles(const QString &folder);
    void serveFiles(testing::FakeServer &server);
    ValueMap *processById(qint64 id);
    // Makes the stored process file of that file id one of m_drawings; false when none is.
    bool adoptProcessFile(qint64 fileId);
    QString storeUpload(const QString &name, const QByteArray &bytes);
    ValueList m_library;
    QHash<QString, QByteArray> m_storedFiles; // by address
    QHash<qint64, ValueMap> m_drawings; // by file id
    qint64 m_uploads = 0;
    // The site's plans and their pins (demo_locations.cpp).
    void readLocations(const QString &folder);
    void serveLocations(testing::FakeServer &server);
    ValueList m_locations;
    QHash<qint64, ValueList> m_pins; // by location id
    QHash<QString, QByteArray> m_planPictures; // by address path
    // The activities, their planning and their runs (demo_activities.cpp).
    void readActivities(const QString &folder);
    void serveActivities(testing::FakeServer &server);
    // {"instances": runs, "activites": each run's activity with its equipments and readings}.
    Value activityRunsAnswer(const QList<ValueMap> &runs) const;
    ValueMap *activityRun(qint64 id);
    const ValueMap *findActivity(qint64 id) const;
    ValueList m_activities;
    QList<ValueMap> m_activityRuns;
    QHash<QString, qint64> m_activityRunsByKey; // by creation key
    // The set-up of the activities (demo_activity_setup.cpp): made, validated, their placed
    // equipment, new elements, renames.
    void serveActivitySetup(testing::FakeServer &server);
    Value *activityEntry(qint64 id);
    QString placedName(qint64 equipmentId) const;
    ValueList &placementsOf(qint64 activityId);
    Value newPlacement(qint64 activityId, qint64 equipmentId);
    QHash<qint64, ValueList> m_placements; // by activity, made at first use
    QHash<qint64, QString> m_elementNames; // the elements made for activities, by id
    qint64 m_placementCount = 0;
    // The step signatures of the lockout board (demo_signatures.cpp).
    void serveSignatures(testing::FakeServer &server);
    qint64 m_signatures = 0;
    QList<qint64> m_screenProcessIds;
    int m_screenPushTicks = 0;

    ValueMap m_company;
    ValueList m_users;
    ValueList m_permissions;
    ValueList m_pages;
    ValueList m_workflows;
    ValueList m_processes;
    ValueList m_equipment;
    QHash<qint64, qsizetype> m_equipmentIndex; // id -> place in m_equipment
    QHash<qint64, ValueList> m_readings; // by equipment id
    QHash<qint64, ValueList> m_logs;
    QHash<qint64, ValueList> m_documents;
    ValueList m_statuses;
    Value m_settings;
    Value m_language;
    qint64 m_trustedVersion = 0;
    QHash<QByteArray, Session> m_sessions;

    testing::TopicHub *m_hub = nullptr;
    QTimer *m_pushTimer = nullptr;
    int m_pushIntervalMs = 30000;
    std::function<void(const QByteArray &)> m_log;
    // The application-wide topics granted, one per spelling of the site key.
    QStringList m_companyTopics;
    // Replays asked while nobody followed the topic yet: sent when a stream opens.
    QList<ValueList> m_pendingReplays;
    // When each process was last changed by a push, in milliseconds since the epoch.
    QHash<qint64, qint64> m_changedAtMs;
    int m_pushes = 0;
    qsizetype m_nextProcess = 0;
    // The interface language each user chose, kept until the server stops unless a file keeps
    // them (keepChoicesIn).
    QHash<qint64, QString> m_languages;
    QString m_choicesFile;
    // Routine models, columns, types and completed routines; pictures uploaded so far.
    ValueMap m_routines;
    ValueMap m_filterGroups; // board id as text -> its groups
    QHash<qint64, ValueMap> m_userSettings;
    qint64 m_routinePictures = 0;
};

} // namespace tarvik::demo
