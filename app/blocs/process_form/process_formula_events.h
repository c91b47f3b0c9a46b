/*
 * Plain data structs, one for each request or notification the process form takes in. They have no
 * behaviour beyond equality, so a sender fills the fields and a handler reads them. Most use a
 * defaulted comparison, which covers each field and picks up new ones by itself. The ones that
 * carry a screen pointer compare by hand, and a field added there must be added to the comparison
 * too. An empty optional means the sender gave nothing, while plain numbers fall back to their
 * default and cannot show that they were left unset.
 */
#pragma once

// The events of the process form engine. Events carry data only and compare by value.

#include "core/value.h"
#include "models/access/authentication.h"
#include "models/document/document.h"
#include "models/organisation/provider_service.h"
#include "models/people/user.h"
#include "models/process/metric.h"
#include "models/process/process_parts.h"
#include "models/process/process_step.h"
#include "models/risk/mode_operatoire.h"
#include "models/risk/risk.h"
#include "models/routine/gamme.h"
#include "services/process/pointer/pointer_strategies.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

// ---- loading and reset ----

struct ProcessGetOneEvent
{
    qint64 processId = 0;
    // The board the process was opened from.
    std::optional<qint64> pageId;

    // Both fields count: process 12 opened from board 3 differs from process 12 opened without a
    // board, because an empty optional equals only another empty one.
    friend bool operator==(const ProcessGetOneEvent &, const ProcessGetOneEvent &) = default;
};

// Without fields, two of these always compare equal, so equality cannot tell a repeated request
// from the first one.
struct ProcessResetEvent
{
    friend bool operator==(const ProcessResetEvent &, const ProcessResetEvent &) = default;
};

// ---- value changes and saving ----

struct ProcessValueChangeEvent
{
    // Left at 0 this looks the same as an explicit 0, so the sender has to set it.
    qint64 elementId = 0;
    Value value;
    // The tab of a multi-tab step the form is shown in.
    std::optional<QString> tabKey;
    std::optional<QString> dataType;

    // The tab and the data type count as well: the same element with the same value is a different
    // event when it comes from another tab.
    friend bool operator==(const ProcessValueChangeEvent &, const ProcessValueChangeEvent &)
            = default;
};

struct ProcessValidityChangeEvent
{
    qint64 elementId = 0;
    bool validity = false;
    // The step is carried whole, not by id, so an event for the same element and validity differs
    // once the step's data differs.
    ProcessStep step;

    friend bool operator==(const ProcessValidityChangeEvent &, const ProcessValidityChangeEvent &)
            = default;
};

struct ProcessValidityResetEvent
{
    friend bool operator==(const ProcessValidityResetEvent &, const ProcessValidityResetEvent &)
            = default;
};

struct ProcessErrorClearEvent
{
    friend bool operator==(const ProcessErrorClearEvent &, const ProcessErrorClearEvent &)
            = default;
};

// A default-built event is an unforced save that is tied to no element. Setting either field makes
// it a different event.
struct ProcessUpdateEvent
{
    bool force = false;
    // The element whose change asked for the save.
    std::optional<qint64> elementId;

    friend bool operator==(const ProcessUpdateEvent &, const ProcessUpdateEvent &) = default;
};

// ---- step flow ----

struct ProcessStepChangeEvent
{
    qint64 stepIndex = 0;

    friend bool operator==(const ProcessStepChangeEvent &, const ProcessStepChangeEvent &)
            = default;
};

struct ProcessStepNavigateEvent
{
    friend bool operator==(const ProcessStepNavigateEvent &, const ProcessStepNavigateEvent &)
            = default;
};

struct ProcessActionEvent
{
    // The whole Metric travels with the event, so the receiver does not have to look it up by id,
    // and equality goes through the comparison of Metric.
    Metric action;

    friend bool operator==(const ProcessActionEvent &, const ProcessActionEvent &) = default;
};

struct ProcessNavigateEvent
{
    friend bool operator==(const ProcessNavigateEvent &, const ProcessNavigateEvent &) = default;
};

// An empty tab alone does not ask for clearing; the flag says so. Equality keeps an event without
// tab and with the flag off apart from one without tab and with the flag on.
struct ProcessMultipleStepChangeEvent
{
    std::optional<ProviderService> tab;
    // Clears the tab instead of selecting it.
    bool clear = false;

    friend bool operator==(const ProcessMultipleStepChangeEvent &,
                           const ProcessMultipleStepChangeEvent &)
            = default;
};

// The flag starts as false, so an event filled with nothing but an element id reports that element
// as not validated.
struct ProcessStepValidatedChangeEvent
{
    qint64 elementId = 0;
    bool validated = false;

    friend bool operator==(const ProcessStepValidatedChangeEvent &,
                           const ProcessStepValidatedChangeEvent &)
            = default;
};

struct RunActionsEvent
{
    // Actions compare by identity.
    ActionList actions;

    friend bool operator==(const RunActionsEvent &, const RunActionsEvent &) = default;
};

// ---- validation and signing ----

struct ProcessValidateEvent
{
    // Sent by a signature element.
    bool signature = false;

    friend bool operator==(const ProcessValidateEvent &, const ProcessValidateEvent &) = default;
};

struct ProcessValidatorEvent
{
    ValueMap values;

    friend bool operator==(const ProcessValidatorEvent &, const ProcessValidatorEvent &) = default;
};

struct ProcessSignEvent
{
    // No map and an empty map are two different things here: an empty optional does not compare
    // equal to an optional holding an empty map.
    std::optional<ValueMap> values;

    friend bool operator==(const ProcessSignEvent &, const ProcessSignEvent &) = default;
};

// The struct is an aggregate, so designated initialisers must name the fields in the order
// declared here, from the comment down to the photo. Moving a field breaks such callers.
struct ProcessAddSignature
{
    std::optional<QString> comment;
    std::optional<qint64> companyId;
    std::optional<QString> stepState;
    // The element, process and user ids are plain numbers that stay 0 when forgotten, whereas the
    // company above can be left out explicitly.
    qint64 elementId = 0;
    qint64 processId = 0;
    qint64 userId = 0;
    // The signature image file.
    QString signature;
    QString signedAt;
    std::optional<ValueMap> tab;
    User signer;
    std::optional<QString> photo;

    friend bool operator==(const ProcessAddSignature &, const ProcessAddSignature &) = default;
};

// Here -1 stands for no element, so a default-built event means none and differs from one that
// holds id 0.
struct ProcessAddSignatureMetricIdEvent
{
    // -1 for none.
    qint64 elementId = -1;

    friend bool operator==(const ProcessAddSignatureMetricIdEvent &,
                           const ProcessAddSignatureMetricIdEvent &)
            = default;
};

// Shares the signature image, signing time, photo, company and process with ProcessAddSignature,
// but names a step instead of an element and adds the action to carry out with it.
struct ProcessSignatureValidateStepEvent
{
    ValueMap values;
    std::optional<QString> photo;
    std::optional<qint64> companyId;
    qint64 processId = 0;
    // The signature image file.
    QString signature;
    QString signedAt;
    qint64 stepId = 0;
    // A separate id from the step's own, and optional: leaving it empty is not the same as sending
    // 0.
    std::optional<qint64> stepPropertyId;
    // "valid", "foward" (as the server spells it) or "custom".
    QString action;
    std::optional<Metric> actionElement;

    friend bool operator==(const ProcessSignatureValidateStepEvent &,
                           const ProcessSignatureValidateStepEvent &)
            = default;
};

struct ProcessSignaturesRemoveEvent
{
    // Order counts in the comparison: the ids 4, 7 and the ids 7, 4 make two different events.
    QList<qint64> signatureIds;

    friend bool operator==(const ProcessSignaturesRemoveEvent &,
                           const ProcessSignaturesRemoveEvent &)
            = default;
};

// ---- child processes and assignment ----

struct SubProcessCreateEvent
{
    qint64 workflowModelId = 0;
    // A missing list and an empty list are kept apart, also by the comparison.
    std::optional<ValueList> captures;
    QString origin;
    std::optional<QString> route;
    // The parent and the equipment are independent of each other: either, both or neither can be
    // given.
    std::optional<qint64> parentId;
    std::optional<qint64> equipmentId;

    friend bool operator==(const SubProcessCreateEvent &, const SubProcessCreateEvent &) = default;
};

struct ProcessParentGetEvent
{
    qint64 elementId = 0;

    friend bool operator==(const ProcessParentGetEvent &, const ProcessParentGetEvent &) = default;
};

struct ProcessAssignEvent
{
    qint64 elementId = 0;
    // A process id, a list of process ids, or null.
    Value chosen;

    friend bool operator==(const ProcessAssignEvent &, const ProcessAssignEvent &) = default;
};

// ---- model PDF, table rows and change logs ----

struct ProcessGeneratePdfEvent
{
    // Like the other plain ids this starts at 0, while the step order below starts at -1, so order
    // 0 remains distinct from no step.
    qint64 processId = 0;
    // -1 when none.
    qint64 stepOrder = -1;
    qint64 type = 3;
    qint64 modelId = 0;

    friend bool operator==(const ProcessGeneratePdfEvent &, const ProcessGeneratePdfEvent &)
            = default;
};

// The table is named by a text key, unlike the events that name their element by a numeric id. The
// three table row events share this way of naming it.
struct ProcessAddRowToTableauEvent
{
    QString elementKey;
    ValueMap row;

    friend bool operator==(const ProcessAddRowToTableauEvent &, const ProcessAddRowToTableauEvent &)
            = default;
};

struct ProcessUpdateRowToTableauEvent
{
    QString elementKey;
    qint64 rowIndex = 0;
    // Holds the row's contents next to its index, so two updates of row 2 with different cells are
    // different events.
    ValueMap row;

    friend bool operator==(const ProcessUpdateRowToTableauEvent &,
                           const ProcessUpdateRowToTableauEvent &)
            = default;
};

// Names the row by its position alone, without its contents, so the index has to belong to the
// same state of the table that the receiver works on.
struct ProcessRemoveRowFromTableauEvent
{
    QString elementKey;
    qint64 rowIndex = 0;

    friend bool operator==(const ProcessRemoveRowFromTableauEvent &,
                           const ProcessRemoveRowFromTableauEvent &)
            = default;
};

struct ProcessCreateLogEvent
{
    // The sending screen; the entry is dropped once it is gone.
    QPointer<QObject> context;
    QStringList changes;

    // The screens are compared by address. A QPointer reads as null once its object is destroyed,
    // so two entries with the same changes become equal when both of their screens are gone, even
    // if they were different screens.
    friend bool operator==(const ProcessCreateLogEvent &a, const ProcessCreateLogEvent &b)
    {
        return a.context.data() == b.context.data() && a.changes == b.changes;
    }
};

// ---- files ----

struct ProcessFileUploadEvent
{
    // The file id of a library document.
    std::optional<qint64> fileId;
    // Sent to the server with the link and also recorded with the copy kept on the device when the
    // link is queued.
    qint64 metriqueId = 0;
    // Used only when the link is queued on the device. The request itself carries the ids and none
    // of these documents.
    QList<Document> files;

    friend bool operator==(const ProcessFileUploadEvent &, const ProcessFileUploadEvent &)
            = default;
};

struct ProcessFichierUploadEvent
{
    // When empty, the upload uses the image or recording below in its place, so that one file
    // serves as both.
    std::optional<QString> pickedFile;
    // The drawn image or the recording.
    QString file;
    // The element the file belongs to. It is written into the answer of the server before the file
    // joins the form's list.
    qint64 elementId = 0;
    // "titre", optional "description", optional "tracks".
    ValueMap data;
    // 1 a picture, 5 an audio recording.
    qint64 uploadType = 1;

    friend bool operator==(const ProcessFichierUploadEvent &, const ProcessFichierUploadEvent &)
            = default;
};

struct ProcessFichierUpdateEvent
{
    // Supplies the ids the request needs: its own, the one of its element and, if present, the one
    // of the stored file.
    ProcessFile processFile;
    // The picture under the drawing goes only into the record queued on the device; the request to
    // the server sends the drawn file alone.
    QString baseFile;
    QString drawnFile;
    // "titre", "tracks".
    ValueMap data;

    friend bool operator==(const ProcessFichierUpdateEvent &, const ProcessFichierUpdateEvent &)
            = default;
};

struct ProcessFichierUpdateRecorderEvent
{
    // Title and ids of the request are read from this entry; only the audio itself is new.
    ProcessFile processFile;
    QString recording;

    friend bool operator==(const ProcessFichierUpdateRecorderEvent &,
                           const ProcessFichierUpdateRecorderEvent &)
            = default;
};

struct ProcessFileRemoveEvent
{
    qint64 processFileId = 0;
    // Needed only for a removal recorded on the device. The server is told nothing but the process
    // file id.
    qint64 elementId = 0;

    friend bool operator==(const ProcessFileRemoveEvent &, const ProcessFileRemoveEvent &)
            = default;
};

// ---- risks ----

struct ProcessRiskGetEvent
{
    qint64 processId = 0;

    friend bool operator==(const ProcessRiskGetEvent &, const ProcessRiskGetEvent &) = default;
};

struct ProcessRiskCreateEvent
{
    qint64 elementId = 0;
    // -1 when none was chosen.
    qint64 riskModelId = -1;
    QList<qint64> contractorIds;
    std::optional<QString> remark;
    // Holds whole details, not ids, whatever the field is called, so a receiver that needs ids
    // must take them from the items.
    QList<ModeOperatoireDetail> modeOperatoireDetailIds;
    QList<PreventionPictogram> preventionPictograms;

    friend bool operator==(const ProcessRiskCreateEvent &, const ProcessRiskCreateEvent &)
            = default;
};

// ---- real-time updates ----

struct ProcessRealtimeEvent
{
    // Decides how the payload has to be read, so a receiver must look at this first. It can be
    // empty, and then nothing here says which shape the payload has.
    std::optional<QString> type;
    // A map, a list or a number, by type.
    Value payload;

    friend bool operator==(const ProcessRealtimeEvent &, const ProcessRealtimeEvent &) = default;
};

// ---- offline replays ----

struct ProcessSyncEvent
{
    friend bool operator==(const ProcessSyncEvent &, const ProcessSyncEvent &) = default;
};

// ---- maintenance routines ----
// Routine elements ("gamme_type_picker") of one routine model share one table of rows. `context`
// is the screen that sent the event: a row log line is written only while it is still shown.

struct ProcessPointGammeEvent
{
    // Becomes null by itself when the screen is destroyed. A receiver that waits for something in
    // between must test it again before using it.
    QPointer<QObject> context;
    QString rowId;
    QString gammeModeleId;
    // The pointing element.
    QString metricId;
    Authentication user;
    qint64 firstMetricId = 0;
    ValueMap row;
    QList<GammeModeleMetrique> columns;
    // Starts at 1 and not at 0, so an event without an explicit phase means phase 1.
    qint64 phaseIndex = 1;
    qint64 processId = 0;

    // The screen is left out on purpose of the comparison: the same pointing sent from two screens
    // is one and the same event. A new field has to be added here by hand, or two events differing
    // only in it would count as equal.
    friend bool operator==(const ProcessPointGammeEvent &a, const ProcessPointGammeEvent &b)
    {
        return a.rowId == b.rowId && a.gammeModeleId == b.gammeModeleId && a.metricId == b.metricId
                && a.user == b.user && a.firstMetricId == b.firstMetricId && a.row == b.row
                && a.columns == b.columns && a.phaseIndex == b.phaseIndex
                && a.processId == b.processId;
    }
};

// The counterpart of ProcessPointGammeEvent. It has the same row, model and element ids but
// carries neither a user nor a phase.
struct ProcessUnPointGammeEvent
{
    QPointer<QObject> context;
    QString rowId;
    QString gammeModeleId;
    QString metricId;
    qint64 firstMetricId = 0;
    ValueMap row;
    QList<GammeModeleMetrique> columns;
    qint64 processId = 0;

    friend bool operator==(const ProcessUnPointGammeEvent &a, const ProcessUnPointGammeEvent &b)
    {
        return a.rowId == b.rowId && a.gammeModeleId == b.gammeModeleId && a.metricId == b.metricId
                && a.firstMetricId == b.firstMetricId && a.row == b.row && a.columns == b.columns
                && a.processId == b.processId;
    }
};

struct ProcessUserPointedGammeEvent
{
    Authentication user;

    friend bool operator==(const ProcessUserPointedGammeEvent &,
                           const ProcessUserPointedGammeEvent &)
            = default;
};

// Covers a whole list of rows at once, so there is no row id, element id or model id as in the
// events for a single row.
struct ProcessPointAllUpdateStatus
{
    QPointer<QObject> context;
    ValueList manoeuvres;
    QList<GammeModeleMetrique> columns;
    qint64 processId = 0;
    qint64 phaseIndex = 1;

    friend bool operator==(const ProcessPointAllUpdateStatus &a,
                           const ProcessPointAllUpdateStatus &b)
    {
        return a.manoeuvres == b.manoeuvres && a.columns == b.columns && a.processId == b.processId
                && a.phaseIndex == b.phaseIndex;
    }
};

struct ProcessAddRowToGammeEvent
{
    QPointer<QObject> context;
    QString metricId;
    QString gammeModeleId;
    // Column id -> cell; a picture cell holds the local file to upload.
    ValueMap row;
    std::optional<QString> numberColumnId;
    QList<GammeModeleMetrique> columns;
    // Has three states. Not given, false and true all differ in the comparison, so a sender that
    // leaves it empty does not equal one that sets false.
    std::optional<bool> isPhase4;

    friend bool operator==(const ProcessAddRowToGammeEvent &a, const ProcessAddRowToGammeEvent &b)
    {
        return a.metricId == b.metricId && a.gammeModeleId == b.gammeModeleId && a.row == b.row
                && a.numberColumnId == b.numberColumnId && a.columns == b.columns
                && a.isPhase4 == b.isPhase4;
    }
};

// Both flags are plain booleans here, so leaving them out means no log and not phase 4, unlike the
// optional phase flag of ProcessAddRowToGammeEvent.
struct ProcessUpdateGammeRowEvent
{
    QPointer<QObject> context;
    QString metricId;
    QString gammeModeleId;
    ValueMap row;
    QList<GammeModeleMetrique> columns;
    bool withLog = false;
    bool isPhase4 = false;
    std::optional<QString> gammePhaseMetricId;

    friend bool operator==(const ProcessUpdateGammeRowEvent &a, const ProcessUpdateGammeRowEvent &b)
    {
        return a.metricId == b.metricId && a.gammeModeleId == b.gammeModeleId && a.row == b.row
                && a.columns == b.columns && a.withLog == b.withLog && a.isPhase4 == b.isPhase4
                && a.gammePhaseMetricId == b.gammePhaseMetricId;
    }
};

struct ProcessUpdateGammeDataEvent
{
    QPointer<QObject> context;
    QString gammePhaseMetricId;
    QString gammeModeleId;
    ValueList manoeuvres;
    // Empty when no row was taken out. 0 is an index like the others and must not be read as none.
    std::optional<qint64> removedIndex;
    std::optional<bool> isPhase4;

    friend bool operator==(const ProcessUpdateGammeDataEvent &a,
                           const ProcessUpdateGammeDataEvent &b)
    {
        return a.gammePhaseMetricId == b.gammePhaseMetricId && a.gammeModeleId == b.gammeModeleId
                && a.manoeuvres == b.manoeuvres && a.removedIndex == b.removedIndex
                && a.isPhase4 == b.isPhase4;
    }
};

struct ProcessSyncGammeActiveEvent
{
    QString metricId;
    QString gammeModeleId;

    friend bool operator==(const ProcessSyncGammeActiveEvent &, const ProcessSyncGammeActiveEvent &)
            = default;
};

// One event changes one text: the key says which of the two the value is for, so changing both
// takes two events.
struct ProcessChangeGammeActiveEvent
{
    QString metricId;
    QString gammeModeleId;
    QString value;
    // "comment" or "libelle".
    QString key;
    QList<GammeModeleMetrique> columns;
    QString phase;

    friend bool operator==(const ProcessChangeGammeActiveEvent &,
                           const ProcessChangeGammeActiveEvent &)
            = default;
};

struct ProcessAddRowToGammeActiveEquipmentEvent
{
    QString metricId;
    QString gammeModeleId;
    // {"equipment_picker", "etat_picker"}.
    ValueMap row;
    QList<GammeModeleMetrique> columns;

    friend bool operator==(const ProcessAddRowToGammeActiveEquipmentEvent &,
                           const ProcessAddRowToGammeActiveEquipmentEvent &)
            = default;
};

// Adds a row id to what the event for adding an equipment row carries. The ids of the element and
// the model are text, but this one is a number.
struct ProcessUpdateRowToGammeActiveEquipmentEvent
{
    QString metricId;
    QString gammeModeleId;
    ValueMap row;
    QList<GammeModeleMetrique> columns;
    // 0 when the row has none.
    qint64 rowId = 0;

    friend bool operator==(const ProcessUpdateRowToGammeActiveEquipmentEvent &,
                           const ProcessUpdateRowToGammeActiveEquipmentEvent &)
            = default;
};

// Takes the same fields as the update event, with the row's cells as well as its id, so a row
// whose id is 0 can still be told from others by its contents.
struct ProcessDeleteRowFromGammeActiveEquipmentEvent
{
    QString metricId;
    QString gammeModeleId;
    ValueMap row;
    QList<GammeModeleMetrique> columns;
    qint64 rowId = 0;

    friend bool operator==(const ProcessDeleteRowFromGammeActiveEquipmentEvent &,
                           const ProcessDeleteRowFromGammeActiveEquipmentEvent &)
            = default;
};

struct ProcessGammeCommentImageUploadEvent
{
    qint64 uploadType = 1;
    QString file;
    QString metricId;
    QString gammeModeleId;
    // Preset here, while the events for drawn comment files and for deletions start with an empty
    // phase and rely on the sender to fill it.
    QString phase = QStringLiteral("phase_1");

    friend bool operator==(const ProcessGammeCommentImageUploadEvent &,
                           const ProcessGammeCommentImageUploadEvent &)
            = default;
};

struct ProcessGammeCommentFichierUploadEvent
{
    qint64 uploadType = 1;
    // Stored first: its path goes into the first track.
    QString file;
    // Sent as the stored file's content.
    QString drawingFile;
    QString metricId;
    // "description", "tracks".
    ValueMap data;
    QString gammeModeleId;
    QString phase;
    // Optional and separate from the data map, which holds the description and the tracks.
    std::optional<QString> title;

    friend bool operator==(const ProcessGammeCommentFichierUploadEvent &,
                           const ProcessGammeCommentFichierUploadEvent &)
            = default;
};

// The file is named by its place and not by an id: element, model, phase and kind together say
// which one goes.
struct ProcessGammeCommentFileDeleteEvent
{
    QString metricId;
    QString gammeModeleId;
    QString phase;
    // "fichier" or "image".
    QString kind;

    friend bool operator==(const ProcessGammeCommentFileDeleteEvent &,
                           const ProcessGammeCommentFileDeleteEvent &)
            = default;
};

// The element and model ids are numbers here, as in ProcessClearGammeEvent, while the row events
// above hold them as text. Passing one on to the other needs a conversion.
struct ProcessImportGammeEvent
{
    QPointer<QObject> context;
    qint64 metricId = 0;
    qint64 gammeModeleId = 0;
    ValueList rows;
    std::optional<qint64> numberColumnId;
    QList<GammeModeleMetrique> columns;
    QList<GammeModeleMetrique> modelColumns;
    std::optional<QString> sourceId;
    std::optional<QString> label;
    bool isGammeType = false;
    // The routine type chosen, or the routine carried out; neither for the automatic fill.
    std::optional<GammeType> sourceType;
    std::optional<GammeRelease> sourceRelease;

    // Compares all that is imported and where it came from, but not the screen. With many rows
    // this compares each cell until a difference turns up.
    friend bool operator==(const ProcessImportGammeEvent &a, const ProcessImportGammeEvent &b)
    {
        return a.metricId == b.metricId && a.gammeModeleId == b.gammeModeleId && a.rows == b.rows
                && a.numberColumnId == b.numberColumnId && a.columns == b.columns
                && a.modelColumns == b.modelColumns && a.sourceId == b.sourceId
                && a.label == b.label && a.isGammeType == b.isGammeType
                && a.sourceType == b.sourceType && a.sourceRelease == b.sourceRelease;
    }
};

struct ProcessClearGammeEvent
{
    QPointer<QObject> context;
    qint64 metricId = 0;
    qint64 gammeModeleId = 0;
    QList<GammeModeleMetrique> columns;

    friend bool operator==(const ProcessClearGammeEvent &a, const ProcessClearGammeEvent &b)
    {
        return a.metricId == b.metricId && a.gammeModeleId == b.gammeModeleId
                && a.columns == b.columns;
    }
};

} // namespace tarvik
