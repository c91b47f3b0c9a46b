#pragma once

// What the client and the server of the offline fault run agree on: the workflow and the
// processes of the company, and the manifest of the work the client queued.

#include "core/value.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tarvik::faults {

inline constexpr qint64 kWorkflowId = 3;
inline constexpr qint64 kBoardId = 9;
inline constexpr qint64 kFirstExistingId = 10;
inline constexpr qint64 kFirstStep = 40;
inline constexpr qint64 kSecondStep = 41;
inline constexpr qint64 kTitleElement = 7;
inline constexpr qint64 kNoteElement = 8;
inline constexpr qint64 kSignatureElement = 31;
inline constexpr qint64 kFileElement = 33;
inline constexpr qint64 kRiskElement = 35;

// The workflow as the store keeps it, and a process of it as the server answers it.
QByteArray workflowJson();
QByteArray processJson(qint64 id, const ValueMap &rawData);

// The bytes of the picture added to a process: each process's own.
QByteArray fileContent(qint64 processId);

bool processQueuesEmpty();
bool allQueuesEmpty();

// One piece of queued work. A process is named "id:10" when it is on the server, and
// "key:<creation key>" when it was created on the device.
struct Piece
{
    QString kind; // creation, value, signature, stepSignature, validation, file, risk
    QString process;
    QString parent; // creations: the parent's name, or empty
    QString detail; // the element, the step, the file's bytes, the risk's local id
    Value value; // values: the value
    qint64 stamp = 0; // values: its "modified" stamp

    // The name the server counts it under.
    QString name() const { return kind + QLatin1Char(' ') + process + QLatin1Char(' ') + detail; }
};

struct Manifest
{
    QList<Piece> pieces;

    // Read from the queues of the store in use.
    static Manifest fromQueues();
    static Manifest fromMap(const ValueMap &map);
    ValueMap toMap() const;
    // Empty when every process has each kind of work queued.
    QString check(int existing, int created) const;
};

} // namespace tarvik::faults
