#pragma once

// What the screens ask the server through the form engine and follow in its state: the consent
// to a step's option or custom action before it runs (ProcessFormulaState::optionCheck), and a
// process file fetched to this machine (ProcessFormulaState::fetched). Each request carries a
// number, so that its asker tells its own outcome from another's.

#include <QString>
#include <QStringList>

namespace tarvik {

// A request number no earlier request of this run has used.
quint64 nextProcessRequest();

enum class OptionCheckStatus {
    none,
    // Asked; the server has not answered yet.
    pending,
    allowed,
    // Refused by the server, or the question never reached it: `messages` say why.
    refused,
};

struct OptionCheck
{
    // The request this outcome answers; 0 before the first one.
    quint64 request = 0;
    qint64 elementId = 0;
    OptionCheckStatus status = OptionCheckStatus::none;
    // Refused: what the user is told, in the user's language; never empty then.
    QStringList messages;

    friend bool operator==(const OptionCheck &, const OptionCheck &) = default;
};

// Asks whether the option or custom action `elementId` may run on the shown step.
struct ProcessOptionCheckEvent
{
    qint64 elementId = 0;
    quint64 request = 0;

    friend bool operator==(const ProcessOptionCheckEvent &, const ProcessOptionCheckEvent &)
            = default;
};

enum class FileFetchStatus { none, fetching, fetched, failed };

struct FileFetch
{
    quint64 request = 0;
    qint64 fileId = 0;
    FileFetchStatus status = FileFetchStatus::none;
    // Fetched: the copy on this machine; the file's own address when the server's copy could
    // not be had and none is queued on the device.
    QString path;
    // Failed: what went wrong.
    QString error;

    friend bool operator==(const FileFetch &, const FileFetch &) = default;
};

// Fetches the process file `fileId` of element `elementId` (its address `path`) to this machine.
struct ProcessFileFetchEvent
{
    qint64 fileId = 0;
    qint64 elementId = 0;
    QString path;
    quint64 request = 0;

    friend bool operator==(const ProcessFileFetchEvent &, const ProcessFileFetchEvent &) = default;
};

} // namespace tarvik
