#pragma once

// What the client and the server of the offline fault run agree on: the workflow and the
// processes of the company, its routine types, its equipment and their readings, and the
// manifest of the work the client queued.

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
// The routine of the form: model 7, its rows' columns below.
inline constexpr qint64 kRoutineElement = 12;
inline constexpr qint64 kRoutineModel = 7;
inline constexpr qint64 kTextColumn = 1;
inline constexpr qint64 kEquipmentColumn = 2;
inline constexpr qint64 kStateColumn = 3;
inline constexpr qint64 kOrderColumn = 5;
inline constexpr qint64 kPictureColumn = 6;
inline constexpr qint64 kPointedState = 4;
// Equipment pointed in routines: one for each process worked on, from this id.
inline constexpr qint64 kFirstPointedEquipment = 3000;
// The routine type of the server edited offline.
inline constexpr qint64 kServerRoutineType = 5;
// Equipment whose readings are taken offline, from this id; each has a photo reading and a
// number reading, their ids unique across equipment.
inline constexpr qint64 kFirstReadEquipment = 7100;
inline qint64 photoReadingOf(qint64 equipment)
{
    return 10 * (equipment - kFirstReadEquipment) + 1001;
}
inline qint64 numberReadingOf(qint64 equipment)
{
    return 10 * (equipment - kFirstReadEquipment) + 1002;
}
inline constexpr qint64 kLocalPhotoValue = -9999;
// Each process the user works on (not the children) has an activity capture: an instance of
// activity 4 at element 55 of its first step, one equipment of its own read in it. The server's
// processes have their instances on the server already (8000 + the process id); a process made
// on the device gets one made on the device, which the server makes with the process.
inline constexpr qint64 kCaptureActivity = 4;
inline constexpr qint64 kCaptureElement = 55;
inline constexpr qint64 kFirstServerInstance = 8000;
inline constexpr qint64 kFirstCaptureEquipment = 7300;
inline qint64 captureReadingOf(qint64 equipment)
{
    return equipment - kFirstCaptureEquipment + 3001;
}

// The workflow as the store keeps it, and a process of it as the server answers it.
QByteArray workflowJson();
QByteArray processJson(qint64 id, const ValueMap &rawData);

// The bytes of the picture added to a process: each process's own.
QByteArray fileContent(qint64 processId);
// The bytes of the picture of a routine row added offline in a process ("routine picture ...")
// and of a routine type's row ("type picture ..."), which tell the server which piece an upload
// is.
QByteArray routinePictureContent(const QString &tag);
QByteArray typePictureContent(const QString &tag);
// The routine model's columns and the routine types the server holds.
QByteArray routineColumnsJson();
QByteArray routineTypeJson(qint64 id, const QString &libelle, bool valid, const Value &rows);
// The readings of an equipment as the server lists them.
QByteArray readingsJson(qint64 equipment);
// An equipment as the server gives it.
QByteArray equipmentJson(qint64 id, const QString &name, const QString &comment, qint64 state);

bool processQueuesEmpty();
bool allQueuesEmpty();

// One piece of queued work. A process is named "id:10" when it is on the server, and
// "key:<creation key>" when it was created on the device; a routine type "id:5", or
// "new:<name>" when made on the device; an equipment "eq:7100".
struct Piece
{
    // creation, value, signature, stepSignature, validation, file, risk (process work);
    // routinePicture, equipmentState (a routine of a process); typeCreation, typePicture,
    // typeValidity, typeEdit (routine types); reading, readingPhoto (an equipment's readings);
    // capture (the last reading of an activity capture made in a process);
    // equipmentEdit (an equipment's field, from the form of a process or not)
    QString kind;
    // The process, routine type or equipment the piece is about (an equipment's edit made in
    // the form of a process: the process).
    QString process;
    QString parent; // creations: the parent's name, or empty
    // The element, the step, the file's bytes, the risk's local id; a picture's bytes; the
    // equipment pointed; a routine type's added row; "<reading>=<value>" of a save; the reading
    // of a photo; "<equipment> <field>=<value>" of an equipment's edit.
    QString detail;
    Value value; // values: the value
    qint64 stamp = 0; // values: its "modified" stamp; reading saves: their order of queuing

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
