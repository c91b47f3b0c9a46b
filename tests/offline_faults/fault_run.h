#pragma once

// A run of offline work against a hostile company server: a client program queues realistic work
// of every kind the device keeps (the process form's, its routines', the routine type editor's,
// the equipment readings') through the program's own holders while the server cannot be reached,
// then replays it round after round through the one replay, as the shell does on each
// reconnection, while the server drops connections, answers 500, hangs past the client's
// time-out, applies a request after the client gave up on it, answers 200 without content,
// loses answers after applying the work, and kills the client in the middle; each new client
// opens the store the last one left. The server counts every piece of work it was given.

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarvik::faults {

struct FaultPlan
{
    quint32 seed = 1;
    // Processes on the server that the user works on, and processes created offline; each gets
    // one child process created from its form.
    int existingProcesses = 2;
    int createdProcesses = 2;
    // Replay rounds with faults at most: they go on until the work is drained, so that the last
    // queues meet faults too. Calm rounds then drain what is left (more of them while the server
    // still gets requests, up to five times as many).
    int faultRounds = 18;
    int calmRounds = 4;
    // Rounds one client process replays before it ends by itself.
    int roundsPerClient = 5;
    // Per request, in percent: each fault in turn.
    int dropPercent = 6;
    int error500Percent = 6;
    int hangPercent = 1;
    int lateApplyPercent = 2;
    int noContentPercent = 4;
    int loseAnswerPercent = 6;
    int killPercent = 4;
    // A kill at a random moment of a client's run, in percent per client.
    int randomKillPercent = 30;
    // The client's time-out for a request, in milliseconds.
    int clientTimeoutMs = 2000;
    // Rounds before which the user changes a value of a server's process, online when the server
    // lets it, in percent.
    int editPercent = 40;
};

// The books of one kind of work ("creation", "reading", ...).
struct KindCounts
{
    int pieces = 0;
    int received = 0;
    int lost = 0;
    int duplicated = 0;
    int repeatsAfterLostAnswer = 0;
    int localIds = 0;
    int outOfOrder = 0;
    int wrongValues = 0;

    void add(const KindCounts &other);
};

struct FaultCounts
{
    int pieces = 0; // queued by the client
    int received = 0; // pieces the server applied at least once
    int lost = 0; // pieces never applied
    int duplicated = 0; // applied again although every earlier answer reached the client
    int repeatsAfterLostAnswer = 0; // sent again after an answer that never reached the client
    // Requests naming an id the server never gave: a process, a routine type, a routine row's
    // picture, a reading's file.
    int localIds = 0;
    int reverted = 0; // values sent older than one the server already had from this device
    // Work before what it needs: a validation before its signature, work before its process's
    // creation, a reading saved before its photo, a routine row naming a picture not uploaded,
    // a routine type before its pictures.
    int outOfOrder = 0;
    // Final values that are not the last ones the user gave: a value, a reading (-9999 among
    // them), a routine row's picture (a local key), a routine type, an equipment's state.
    int wrongValues = 0;
    // The last client found every queue empty.
    bool drained = false;
    // Clients that ended on their own with an exit code other than 0 (empty) or 2 (work left):
    // a crash, a sanitizer's report.
    int clientFailures = 0;
    int rounds = 0;
    int clients = 0;
    int kills = 0;
    int faults = 0;
    // Per kind of work, the faults met per mode ("drop", "late application", ...) and per kind
    // of request ("picture" for routine and routine type pictures, "read" for every read).
    QMap<QString, KindCounts> kinds;
    QMap<QString, int> faultModes;
    QMap<QString, int> faultKinds;
    QStringList problems; // what each failure count is made of, for the report
    QStringList events; // kills and the like, shown with the problems

    bool clean() const
    {
        return lost == 0 && duplicated == 0 && localIds == 0 && reverted == 0 && outOfOrder == 0
                && wrongValues == 0 && pieces > 0 && drained && clientFailures == 0;
    }
    QString summary() const;
    // A line per kind of work, and one of the faults met per mode.
    QString perKind() const;
    void add(const FaultCounts &other);
};

// Runs the whole scenario in a new temporary folder; `clientProgram` is the path of the client.
// `progress` (optional) hears a line per client.
FaultCounts runFaultScenario(const QString &clientProgram, const FaultPlan &plan,
                             const std::function<void(const QString &)> &progress = {});

} // namespace tarvik::faults
