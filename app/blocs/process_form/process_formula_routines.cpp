/*
 * Handles the events of the routines inside a process form: pointing, adding, editing, importing
 * and clearing rows, comment attachments, and the equipment states that pointing sets. Row
 * handlers edit a copy of the raw value map and publish it through routineChanged, which marks the
 * routine's elements as modified. Log lines, equipment states and journal reloads are raised as
 * further events, so their failure does not undo a row change. Equipment states that cannot be
 * delivered are queued on the device, and EquipmentStateQueue sends them on replay.
 */
#include "blocs/process_form/process_formula_routines.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_logs.h"
#include "blocs/process_form/process_formula_save.h"
#include "config/api_client.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "models/process/fichier.h"
#include "models/routine/gamme_cells.h"
#include "models/routine/gamme_value.h"
#include "repositories/equipment_log_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/gamme_repository.h"
#include "repositories/process_repository.h"
#include "services/equipment/equipment_service.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "services/offline/process_signature_service.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>

namespace tarvik {

namespace {

using namespace gamme;

// The first format, with a two-digit year and no seconds, is written into pointed rows and log
// lines; the second, year first and with seconds, accompanies equipment states to the server and
// into the queue.
const QString kPointTime = QStringLiteral("dd/MM/yy HH:mm");
const QString kSentTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Text that is not a whole number gives 0, as QString::toLongLong does.
qint64 idOf(const QString &text)
{
    return text.toLongLong();
}

// Empty when nobody is signed in or the account has no full name; a log line built with it then
// ends after its colon.
QString signedInName(const AuthenticationBox &authentication)
{
    const std::optional<Authentication> user = authentication.get();
    return user ? user->fullName.value_or(QString()) : QString();
}

// What the row log reads of the stored application data.
CellLookups storedLookups(const ProcessFormBoxes &boxes)
{
    CellLookups lookups;
    lookups.equipment = boxes.equipment.getAll().values();
    lookups.users = boxes.users.getAll().values();
    lookups.providers = boxes.providers.getAll().values();
    lookups.statuses = boxes.statuses.getAll().values();
    return lookups;
}

// Tells a picture lying on this device from one already known by id: a number, an empty text, or a
// text naming no existing file all give false.
bool isLocalFile(const Value &cell)
{
    return cell.isText() && !cell.toText().isEmpty() && QFileInfo(cell.toText()).isFile();
}

QString mimeOf(const QString &path)
{
    // The database is built once and shared by later calls. Matching by extension looks at the
    // name alone and does not open the file: "photo.jpg" gives image/jpeg, and a name without a
    // known extension falls back to image/png.
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("image/png");
}

// Whether pointed states wait on the device behind work kept there: a process still to be
// created has no id the server knows, and an earlier state of the same equipment goes first.
bool statesWaitOnDevice(const ValueList &items)
{
    try {
        const offline::OfflineQueue creations(offline::kCreationBox);
        QSet<qint64> equipment;
        // One item whose process still waits for creation holds back the whole list, since the
        // items are sent together. The equipment ids gathered on the way serve the second check.
        for (const Value &item : items) {
            const Value &process = item["processId"];
            if (process.isInt() && creations.get(MapKey(process.toInt())))
                return true;
            if (item["equipementId"].isInt())
                equipment.insert(item["equipementId"].toInt());
        }
        // Looks for the same equipment in what is already queued: with a state of equipment 12
        // waiting, a new state of 12 waits too, while one of 13 alone may go out now.
        for (const auto &[key, entry] : offline::OfflineQueue(kEquipmentStateQueueBox).entries()) {
            if (!entry["data"].isList())
                continue;
            for (const Value &queued : entry["data"].toList()) {
                const Value &id = queued["equipementId"];
                if (id.isInt() && equipment.contains(id.toInt()))
                    return true;
            }
        }
    } catch (const std::exception &error) {
        // If the queues cannot be read the answer is false, and the caller tries the server
        // directly.
        qCWarning(lcStore) << "The equipment states kept on the device cannot be read:"
                           << error.what();
    }
    return false;
}

} // namespace

// Both repositories are built on the client of the process repository, so they send through the
// same connection settings. `equipmentChanged` may be empty; it is tested before each call.
ProcessFormRoutines::ProcessFormRoutines(ProcessFormContext &form, ProcessFormLogs &logs,
                                         ProcessFormSaves &saves,
                                         std::function<void(const Equipment &)> equipmentChanged)
    : ProcessFormArea(form), m_logs(logs), m_saves(saves),
      m_equipmentChanged(std::move(equipmentChanged)), m_gammes(form.processRepository().client()),
      m_equipmentLogs(form.processRepository().client())
{
    on(&ProcessFormRoutines::onPointGamme);
    on(&ProcessFormRoutines::onUnPointGamme);
    on(&ProcessFormRoutines::onAddUserPointedGamme);
    on(&ProcessFormRoutines::onPointAllUpdateStatus);
    on(&ProcessFormRoutines::onAddRowToGamme);
    on(&ProcessFormRoutines::onUpdateGammeRow);
    on(&ProcessFormRoutines::onUpdateGammeData);
    on(&ProcessFormRoutines::onSyncGammeActive);
    on(&ProcessFormRoutines::onChangeGammeActive);
    on(&ProcessFormRoutines::onAddConcern);
    on(&ProcessFormRoutines::onUpdateConcern);
    on(&ProcessFormRoutines::onDeleteConcern);
    on(&ProcessFormRoutines::onCommentImage);
    on(&ProcessFormRoutines::onCommentFichier);
    on(&ProcessFormRoutines::onCommentFileDelete);
    on(&ProcessFormRoutines::onImportGamme);
    on(&ProcessFormRoutines::onClearGamme);
    on(&ProcessFormRoutines::onEquipmentStatus);
    on(&ProcessFormRoutines::onEquipmentShown);
    on(&ProcessFormRoutines::onLog);
    on(&ProcessFormRoutines::onEquipmentLog);
}

// One routine can be spread over several elements of the form that share its model key. The lookup
// uses the current state, so a list taken before an await describes the form as it was then.
QList<Metric> ProcessFormRoutines::routineOf(const QString &modelKey) const
{
    return routineElements(state().groupMetrics.values(), modelKey);
}

// Marks the elements of the routine as changed in `next` and returns it; the caller publishes it.
// All elements of the routine are marked, not just the one edited, because the rows of one routine
// may lie in several of them.
ProcessFormulaState ProcessFormRoutines::routineChanged(ProcessFormulaState next,
                                                        const QString &modelKey)
{
    const qint64 now = clock().nowMs();
    const QString dataType = QStringLiteral("gamme_type_picker");
    // A missing or malformed "modified" entry is replaced by an empty map, because map() below
    // needs one to insert into.
    Value &stamps = next.rawData[MapKey(QStringLiteral("modified"))];
    if (!stamps.isMap())
        stamps = Value(ValueMap());
    for (const Metric &element : routineOf(modelKey)) {
        const qint64 id = element.id;
        stamps.map().insert(MapKey(QString::number(id)), Value(now));
        if (!next.inputMetriqueIds.contains(id))
            next.inputMetriqueIds.append(id);
        // Keeps one entry per element however often it is edited: a second change of element 7
        // finds its id listed and adds nothing.
        const bool listed
                = std::any_of(next.changedMetriques.cbegin(), next.changedMetriques.cend(),
                              [id](const ValueMap &m) { return m.value("id") == Value(id); });
        if (!listed)
            next.changedMetriques.append(ValueMap{{"id", Value(id)}, {"dataType", dataType}});
        // The save area is told of each element as well; the lists above belong to the state,
        // while this goes to the object that does the saving.
        m_saves.noteChange(id);
    }
    if (!next.inputTypes.contains(dataType))
        next.inputTypes.append(dataType);
    return next;
}

// Handlers take this before an await and hand it to showsProcess afterwards, to learn whether the
// answer still concerns the open form.
std::optional<qint64> ProcessFormRoutines::openProcessId() const
{
    return state().process ? std::optional<qint64>(state().process->id) : std::nullopt;
}

void ProcessFormRoutines::rowLog(const QPointer<QObject> &context,
                                 const QList<GammeModeleMetrique> &columns, const Value &row,
                                 qint64 lineNumber, const QString &action)
{
    // The context is a QPointer, which turns null once its object is destroyed. Rows of article
    // routines get no log line.
    if (!context || isArticleRoutine(columns))
        return;
    QString prefix;
    if (action == u"create")
        prefix = QStringLiteral("Création de la ligne ");
    else if (action == u"update")
        prefix = QStringLiteral("Modification de la ligne ");
    else if (action == u"point")
        prefix = QStringLiteral("Pointage ligne ");
    else if (action == u"unPoint")
        prefix = QStringLiteral("Dépointage ligne ");
    // An action outside the four above leaves the prefix empty, and the line number is then left
    // out too. A pointed third row starts with "Pointage ligne 3 : ".
    if (!prefix.isEmpty())
        prefix += QString::number(lineNumber);
    const ValueList users = state().process
            ? state().process->usersPointedGamme.value_or(ValueList())
            : ValueList();
    keepLog(context,
            prefix + QStringLiteral(" : ")
                    + logGammeType(storedLookups(boxes()), columns, row, users,
                                   clock().now().toString(kPointTime)));
}

// Raises an event rather than writing the line itself, so the caller need not wait for the log.
// The event carries the process open now, which lets onLog drop the line if the form has moved on
// by then.
void ProcessFormRoutines::keepLog(const QPointer<QObject> &context, const QString &line)
{
    if (context)
        add(ProcessGammeLogEvent{openProcessId(), {line}});
}

QCoro::Task<void> ProcessFormRoutines::onLog(const ProcessGammeLogEvent &event)
{
    // A line of another process than the open one has no step to go under.
    if (!showsProcess(event.processId))
        co_return;
    // A lost log line is a warning and nothing more: the row change it describes has its own path
    // and must not fail with it.
    try {
        co_await m_logs.createLog(event.lines);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "A routine log line could not be kept:" << e.what();
    }
}

// ---- pointing ----

QCoro::Task<void> ProcessFormRoutines::onPointGamme(const ProcessPointGammeEvent &e)
{
    // A negative user id means nobody is signed in. The test comes first, since the id is recorded
    // with the pointing and in the list of users who pointed.
    if (e.user.idUser < 0) {
        qCWarning(lcLogicProcess) << "A routine row cannot be pointed with nobody signed in";
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    const QString time = clock().now().toString(kPointTime);
    // A copy: the state keeps its old rows until the single emit at the end, so the rows, times
    // and users of one pointing appear together.
    ValueMap raw = state().rawData;
    const QList<Metric> routine = routineOf(e.gammeModeleId);
    ValueList rows = collectRows(raw, routine, e.gammeModeleId, {QStringLiteral("phase_1")});
    // When the entry holds no pointing times yet, the pointed maps are set up first, before
    // pointRow records this row in the entry.
    if (pointedTimes(routineEntry(raw, idOf(e.metricId), e.gammeModeleId)).isEmpty())
        initPointedMaps(raw, routine, e.gammeModeleId);
    // Clears the row's unpointed mark and gives its position among the phase 1 rows. A negative
    // position means the row was not found there; the pointing is still recorded, but no log line
    // is made.
    const qsizetype at = markUnpointed(rows, e.rowId, false);
    pointRow(raw, routine, e.gammeModeleId, e.rowId, phaseKey(e.phaseIndex), time, e.user.idUser);
    // Written back under the same phase_1 scope the rows were collected with; another scope would
    // put them where they did not come from.
    writeRows(raw, routine, e.gammeModeleId, rows, {QStringLiteral("phase_1")});

    std::optional<Process> process = state().process;
    if (process)
        process->usersPointedGamme
                = withPointingUser(process->usersPointedGamme.value_or(ValueList()), e.user.idUser,
                                   e.user.fullName.value_or(QString()));
    updateEquipmentStatus(e.columns, {Value(e.row)}, e.phaseIndex, e.processId);
    if (at >= 0)
        rowLog(e.context, e.columns, rows.at(at), at + 1, QStringLiteral("point"));
    emitState(routineChanged(
            state().copyWith(
                    {.process = std::move(process), .status = StatusEnum::changed, .rawData = raw}),
            e.gammeModeleId));
    co_return;
}

QCoro::Task<void> ProcessFormRoutines::onUnPointGamme(const ProcessUnPointGammeEvent &e)
{
    // The reverse of onPointGamme: the row gets its unpointed mark and its pointing is taken out.
    // The list of users who pointed is left as it is.
    ValueMap raw = state().rawData;
    const QList<Metric> routine = routineOf(e.gammeModeleId);
    ValueList rows = collectRows(raw, routine, e.gammeModeleId, {QStringLiteral("phase_1")});
    const qsizetype at = markUnpointed(rows, e.rowId, true);
    unpointRow(raw, routine, e.gammeModeleId, e.rowId);
    writeRows(raw, routine, e.gammeModeleId, rows, {QStringLiteral("phase_1")});
    // Unpointing belongs to no phase, hence -1. The `true` forces a reset, which travels with the
    // event and lets keepStates put the device's copy back to its initial status.
    updateEquipmentStatus(e.columns, {Value(e.row)}, -1, e.processId, true);
    if (at >= 0)
        rowLog(e.context, e.columns, rows.at(at), at + 1, QStringLiteral("unPoint"));
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
    co_return;
}

QCoro::Task<void> ProcessFormRoutines::onAddUserPointedGamme(const ProcessUserPointedGammeEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    std::optional<Process> process = state().process;
    // With no process open there is no list to add to, and only the status changes.
    if (process)
        process->usersPointedGamme
                = withPointingUser(process->usersPointedGamme.value_or(ValueList()), e.user.idUser,
                                   e.user.fullName.value_or(QString()));
    emitState(state().copyWith({.process = std::move(process), .status = StatusEnum::changed}));
    co_return;
}

QCoro::Task<void> ProcessFormRoutines::onPointAllUpdateStatus(const ProcessPointAllUpdateStatus &e)
{
    // Logs the rows and passes on their equipment states without writing any row. Lines are
    // numbered from 1 in the order of the event.
    for (qsizetype i = 0; i < e.manoeuvres.size(); ++i)
        rowLog(e.context, e.columns, e.manoeuvres.at(i), i + 1, QStringLiteral("point"));
    // The whole batch goes in one call, so it makes at most one equipment event instead of one for
    // each row.
    updateEquipmentStatus(e.columns, e.manoeuvres, e.phaseIndex, e.processId);
    co_return;
}

// ---- rows ----

QCoro::Task<void> ProcessFormRoutines::onAddRowToGamme(const ProcessAddRowToGammeEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const std::optional<qint64> processId = openProcessId();
    ValueMap raw = state().rawData;
    const QList<Metric> routine = routineOf(e.gammeModeleId);
    const qint64 elementId = idOf(e.metricId);
    const bool isPhase4 = e.isPhase4.value_or(false);
    // The same scope, this element and its phase 4 flag, serves for collecting and for writing
    // back, so rows of the routine held elsewhere are not mixed in.
    const RowScope scope{std::nullopt, isPhase4, elementId};
    ValueList rows = collectRows(raw, routine, e.gammeModeleId, scope);
    ValueMap row = e.row;
    // The id is derived from the clock in whole seconds, with the existing rows given so that the
    // new one can be told from them.
    row.insert("id", newEntryId(rows, clock().nowMs() / 1000));

    try {
        if (!isArticleRoutine(e.columns)) {
            if (e.numberColumnId) {
                // No number is invented when the last row has none: the exception leads to the
                // error status below, and the row is not added.
                const std::optional<qint64> number = nextRowNumber(rows, *e.numberColumnId);
                if (!number)
                    throw std::runtime_error("the last row has no number");
                row.insert(MapKey(*e.numberColumnId), *number);
            }
            const QStringList images = columnIds(e.columns, QStringLiteral("file_uploader"));
            for (const QString &column : images) {
                if (!row.contains(MapKey(column)))
                    continue;
                const Value cell = row.value(MapKey(column));
                // A row that is only now being made must bring its pictures as files on this
                // device. A column the row does not contain is skipped above; one that is present
                // but names no file stops the addition.
                if (!isLocalFile(cell))
                    throw std::runtime_error("a picture cell of a new row holds no local file");
                ValueMap stored;
                try {
                    stored = co_await m_gammes.uploadImage(cell.toText());
                } catch (const ApiError &error) {
                    // A failed upload does not stop the addition. `stored` stays empty, which the
                    // test for a null id below picks up.
                    qCInfo(lcLogicProcess)
                            << "A routine picture is kept on the device:" << error.what();
                }
                // Unsent, whatever the reason: kept on the device, sent with the process.
                if (stored.value("id").isNull())
                    stored = ProcessGammeTypeService::saveImageToLocal(
                            cell.toText(), processId.value_or(0), elementId, clock());
                // Checked after each upload, before anything is published: the wait may have been
                // long enough for the user to open another process.
                if (!showsProcess(processId))
                    co_return;
                // The path of the file gives way to the picture's id, from the server or from the
                // device. publishImage then records id and path on the process, where the id can
                // be resolved.
                row.insert(MapKey(column), stored.value("id"));
                publishImage(stored);
            }
        } else {
            // Article rows are numbered by position and go through neither the number column nor
            // the picture upload: the fourth row gets index 4.
            row.insert("index", qint64(rows.size() + 1));
        }
    } catch (const std::exception &error) {
        qCWarning(lcLogicProcess) << "A routine row was not added:" << error.what();
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }

    // The first row needs an entry to go into. The element gets a fresh one with no rows, and the
    // active part of the former entry is carried over if it was a map.
    if (rows.isEmpty()) {
        const Value previous = routineEntry(raw, elementId, e.gammeModeleId).value("gammeActive");
        raw.insert(MapKey(e.metricId),
                   Value(ValueMap{{MapKey(e.gammeModeleId),
                                   Value(ValueMap{{"gammeActive",
                                                   previous.isMap() ? previous : Value(ValueMap())},
                                                  {"manoeuvres", ValueList()}})}}));
    }
    rows.append(Value(row));
    writeRows(raw, routine, e.gammeModeleId, rows, scope);
    // The row was just appended, so the number of rows is also its line number counted from 1.
    rowLog(e.context, e.columns, Value(row), rows.size(), QStringLiteral("create"));
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
}

QCoro::Task<void> ProcessFormRoutines::onUpdateGammeRow(const ProcessUpdateGammeRowEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const std::optional<qint64> processId = openProcessId();
    ValueMap raw = state().rawData;
    const QList<Metric> routine = routineOf(e.gammeModeleId);
    // Collected without a scope, over the whole routine, because the edited row is found by its
    // key and not by the element that holds it.
    ValueList rows = collectRows(raw, routine, e.gammeModeleId);
    ValueMap row = e.row;
    if (!isArticleRoutine(e.columns)) {
        // Only a picture the user just picked is sent: a cell the row already held came from the
        // server, and a server text naming a file on this device must never upload that file.
        const qsizetype storedAt = rowPosition(rows, rowKey(Value(row)));
        // A row that is not found is compared with an empty map, so any local file in it counts as
        // newly picked.
        const ValueMap before = storedAt >= 0 ? rows.at(storedAt).toMap() : ValueMap();
        for (const QString &column : columnIds(e.columns, QStringLiteral("file_uploader"))) {
            const Value cell = row.value(MapKey(column));
            if (!isLocalFile(cell) || before.value(MapKey(column)) == cell)
                continue;
            ValueMap stored;
            bool refused = false;
            try {
                stored = co_await m_gammes.uploadImage(cell.toText());
            } catch (const ApiError &error) {
                qCWarning(lcLogicProcess) << "A routine picture was not sent:" << error.what();
                // Tells a server that decided against the picture from one that could not be
                // reached or failed. The first ends the edit with an error, the second keeps the
                // picture on the device and lets the edit go on.
                refused = offline::WorkOutcome::of(error).result == offline::WorkResult::refused;
            }
            // Comes before the refusal is handled, so that an error about this row is not shown on
            // another process.
            if (!showsProcess(processId))
                co_return;
            if (refused) {
                emitState(state().copyWith({.status = StatusEnum::error}));
                co_return;
            }
            // Not taken by a server out of reach or failing: kept on the device, as a new row's.
            if (stored.value("id").isNull())
                stored = ProcessGammeTypeService::saveImageToLocal(
                        cell.toText(), processId.value_or(0), idOf(e.metricId), clock());
            row.insert(MapKey(column), stored.value("id"));
            publishImage(stored);
        }
    }
    // Looked up again with the row in its final form. When it is not found, the collected rows are
    // written back as they were and no log line is made.
    const qsizetype at = rowPosition(rows, rowKey(Value(row)));
    if (at >= 0)
        rows[at] = Value(row);
    // Given a phase element, the writing is limited to it; otherwise the scope names no element.
    const std::optional<qint64> target = e.gammePhaseMetricId
            ? std::optional<qint64>(idOf(*e.gammePhaseMetricId))
            : std::nullopt;
    writeRows(raw, routine, e.gammeModeleId, rows, {std::nullopt, e.isPhase4, target});
    if (e.withLog && at >= 0)
        rowLog(e.context, e.columns, Value(row), at + 1, QStringLiteral("update"));
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
}

QCoro::Task<void> ProcessFormRoutines::onUpdateGammeData(const ProcessUpdateGammeDataEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    ValueMap raw = state().rawData;
    // The event brings the complete new list, so the rows in this scope are replaced as a whole. A
    // deletion arrives the same way, with the row already missing from the list.
    writeRows(raw, routineOf(e.gammeModeleId), e.gammeModeleId, e.manoeuvres,
              {std::nullopt, e.isPhase4.value_or(false), idOf(e.gammePhaseMetricId)});
    if (e.removedIndex && *e.removedIndex >= 0)
        keepLog(e.context,
                QStringLiteral("Suppression de la ligne ") + QString::number(*e.removedIndex + 1)
                        + QStringLiteral(" : ") + signedInName(boxes().authentication));
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
    co_return;
}

// ---- active routine ----

QCoro::Task<void> ProcessFormRoutines::onSyncGammeActive(const ProcessSyncGammeActiveEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    ValueMap raw = state().rawData;
    // No scope here: the active part is opened with the rows of the whole routine, whichever
    // element holds them.
    const ValueList all = collectRows(raw, routineOf(e.gammeModeleId), e.gammeModeleId);
    openActive(raw, idOf(e.metricId), e.gammeModeleId, all);
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
    co_return;
}

QCoro::Task<void> ProcessFormRoutines::onChangeGammeActive(const ProcessChangeGammeActiveEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    ValueMap raw = state().rawData;
    // Takes the whole routine as well as the one element, since the active part being changed may
    // belong to any of the routine's elements.
    setActiveField(raw, routineOf(e.gammeModeleId), idOf(e.metricId), e.gammeModeleId, e.key,
                   e.value, e.phase);
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
    co_return;
}

QCoro::Task<void>
ProcessFormRoutines::onAddConcern(const ProcessAddRowToGammeActiveEquipmentEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    ValueMap raw = state().rawData;
    // concernedEquipment gives access into `raw` itself, so the new row lands in the copy
    // published below. The clock is passed in seconds, as for the ids of routine rows.
    addConcern(concernedEquipment(raw, idOf(e.metricId), e.gammeModeleId), e.row,
               clock().nowMs() / 1000);
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
    co_return;
}

QCoro::Task<void>
ProcessFormRoutines::onUpdateConcern(const ProcessUpdateRowToGammeActiveEquipmentEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    ValueMap raw = state().rawData;
    // The row to change is named by `rowId` from the event, separately from the new content in
    // `row`.
    updateConcern(concernedEquipment(raw, idOf(e.metricId), e.gammeModeleId), e.row, e.rowId,
                  clock().nowMs() / 1000);
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
    co_return;
}

QCoro::Task<void>
ProcessFormRoutines::onDeleteConcern(const ProcessDeleteRowFromGammeActiveEquipmentEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    ValueMap raw = state().rawData;
    if (!deleteConcern(concernedEquipment(raw, idOf(e.metricId), e.gammeModeleId), e.rowId))
        emitState(state().copyWith({.status = StatusEnum::error}));
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
    co_return;
}

// ---- comment attachment ----

QCoro::Task<void> ProcessFormRoutines::onCommentImage(const ProcessGammeCommentImageUploadEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const std::optional<qint64> processId = openProcessId();
    Value answer;
    try {
        // Unlike the picture of a row, a comment's picture is not kept on the device when the
        // upload fails: the handler ends with an error and the comment stays as it was.
        answer = co_await fichierRepository().uploadImage(e.file, mimeOf(e.file));
    } catch (const std::exception &error) {
        qCWarning(lcLogicProcess) << "The routine comment's picture was not sent:" << error.what();
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (!showsProcess(processId))
        co_return;
    // The answer is stored as the attachment itself, so anything other than a map cannot be used
    // and counts as a failure.
    if (!answer.isMap()) {
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    ValueMap image = answer.toMap();
    // The name under "nom" is that of the file picked on this device, whatever the server's answer
    // says.
    image.insert("nom", QFileInfo(e.file).fileName());
    // Taken after the upload, so that rows edited while it ran are part of the copy written back.
    ValueMap raw = state().rawData;
    setAttachment(raw, routineOf(e.gammeModeleId), idOf(e.metricId), e.gammeModeleId, true,
                  QStringLiteral("image"), image);
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
}

QCoro::Task<void>
ProcessFormRoutines::onCommentFichier(const ProcessGammeCommentFichierUploadEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const std::optional<qint64> processId = openProcessId();
    QString title = e.title.value_or(QString());
    // Without a title the name of the file is used, or that of the drawing when no file is given.
    if (title.isEmpty())
        title = QFileInfo(!e.file.isEmpty() ? e.file : e.drawingFile).fileName();
    const Value &tracks = e.data.value("tracks");
    // Keys the form may leave out are filled in: an empty text for the description, and a list
    // with one empty map for the tracks.
    ValueMap body{
            {"upload_type", e.uploadType},
            {"description",
             e.data.value("description").isText() ? e.data.value("description") : Value(QString())},
            {"tracks", tracks.isList() ? tracks : Value(ValueList{Value(ValueMap())})},
            {"titre", title}};
    Fichier stored;
    try {
        const Value answer
                = co_await fichierRepository().uploadFichier(e.file, body, e.drawingFile);
        // A null answer brings no exception but no file id either, so it is handled as a failure
        // here.
        if (answer.isNull()) {
            if (showsProcess(processId))
                emitState(state().copyWith({.status = StatusEnum::error}));
            co_return;
        }
        // The id may come as a number or as text. The upload gives just the id, so a second
        // request reads the full record, whose type decides the slot below.
        const qint64 fileId = answer.isInt() ? answer.toInt() : answer.toText().toLongLong();
        stored = Fichier::fromJson((co_await fichierRepository().getFileById(fileId)).toMap());
    } catch (const std::exception &error) {
        qCWarning(lcLogicProcess) << "The routine comment's file was not sent:" << error.what();
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (!showsProcess(processId))
        co_return;
    // A PDF goes into the file slot and every other type into the picture slot, judged by the
    // stored record and not by the name of the local file.
    const QString slot
            = stored.type == u"pdf" ? QStringLiteral("fichier") : QStringLiteral("image");
    ValueMap raw = state().rawData;
    // The comparison tells setAttachment whether the comment is that of phase 1; any other phase
    // text gives false.
    setAttachment(raw, routineOf(e.gammeModeleId), idOf(e.metricId), e.gammeModeleId,
                  e.phase == u"phase_1", slot, stored.toJsonForGamme());
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
}

QCoro::Task<void>
ProcessFormRoutines::onCommentFileDelete(const ProcessGammeCommentFileDeleteEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    ValueMap raw = state().rawData;
    // The event's `kind` names the slot to empty, and the phase is reduced to the same yes or no
    // as when the attachment was set.
    clearAttachment(raw, routineOf(e.gammeModeleId), idOf(e.metricId), e.gammeModeleId,
                    e.phase == u"phase_1", e.kind);
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             e.gammeModeleId));
    co_return;
}

// ---- import and clear ----

QCoro::Task<void> ProcessFormRoutines::onImportGamme(const ProcessImportGammeEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const std::optional<qint64> processId = openProcessId();
    // The event holds the model id as a number, while the raw values are keyed by text: model 15
    // is found under "15".
    const QString modelKey = QString::number(e.gammeModeleId);
    const std::optional<GammeType> &type = e.sourceType;
    ValueList duplicates;
    // The second set of rows exists only for a source marked as deconsignation; otherwise
    // `duplicates` stays empty and the later steps work on an empty list.
    if (type && type->isDeconsignation.value_or(false)) {
        for (const ValueMap &row : type->deconsignationRawData)
            duplicates.append(Value(row));
    }
    const bool isArticle = isArticleRoutine(e.columns);
    // Null unless the source is a stored routine type. The same value goes into the prepared rows
    // and into the written routine.
    const Value typeId = e.sourceId && e.isGammeType ? Value(e.sourceId->toLongLong()) : Value();
    const QStringList images = columnIds(e.columns, QStringLiteral("file_uploader"));
    const std::optional<QString> numberColumn = e.numberColumnId
            ? std::optional<QString>(QString::number(*e.numberColumnId))
            : std::nullopt;

    try {
        ValueList rows = e.rows;
        // With picture columns the rows are replaced by those the server returns after cloning the
        // images, so the import does not go on with the source's picture ids. Without such columns
        // no request is made.
        if (!images.isEmpty()) {
            rows = (co_await m_gammes.cloneImageByRawData(e.gammeModeleId, rows)).toList();
            if (!duplicates.isEmpty())
                duplicates = (co_await m_gammes.cloneImageByRawData(e.gammeModeleId, duplicates))
                                     .toList();
        }
        // One check covers both cloning requests, as nothing is published between them.
        if (!showsProcess(processId))
            co_return;
        const qint64 now = clock().nowMs();
        // The clock value is the starting point for the main rows. With a value of 1000 and three
        // main rows, the duplicates start from 1003.
        ImportedRows main = prepareImportedRows(rows, e.modelColumns, isArticle, images,
                                                numberColumn, typeId, now);
        // After the main rows, so that no row id of the routine is taken twice.
        ImportedRows duplicate = prepareImportedRows(duplicates, e.modelColumns, isArticle, images,
                                                     numberColumn, typeId, now + main.rows.size());
        ValueList comments;
        ValueList duplicateComments;
        // Comments come only from a routine type: one for the rows and one for the duplicates,
        // each with its own text, file and picture. Other sources leave both lists empty.
        if (type && e.isGammeType) {
            comments.append(Value(
                    importComment(now, type->commentCons, type->fichierCons, type->imageCons)));
            duplicateComments.append(Value(importComment(now, type->commentDeCons,
                                                         type->fichierDeCons, type->imageDeCons)));
        }
        // Still a local copy: if fetching a picture fails further down, the routine in the state
        // keeps its former rows.
        ValueMap raw = state().rawData;
        writeImport(raw, routineOf(modelKey), modelKey, main.rows, duplicate.rows, comments,
                    duplicateComments, typeId);

        // The pictures of both sets are fetched one by one and added to the process before the
        // rows that refer to them are published. A cell without a whole-number id abandons the
        // import.
        for (const Value &imageId : main.imageIds + duplicate.imageIds) {
            if (!imageId.isInt())
                throw std::runtime_error("an imported picture cell holds no file id");
            const std::optional<ValueMap> image = co_await m_gammes.getImagePath(imageId.toInt());
            if (!showsProcess(processId))
                co_return;
            // A picture the server has no path for is passed over, and the import goes on.
            if (image)
                publishImage(*image);
        }
        if (!e.label.value_or(QString()).isEmpty())
            keepLog(e.context,
                    QStringLiteral("Importation de la gamme ") + *e.label + QStringLiteral(" : ")
                            + signedInName(boxes().authentication));
        emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                                 modelKey));
    } catch (const std::exception &error) {
        qCWarning(lcLogicProcess) << "A routine was not imported:" << error.what();
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
    }
}

QCoro::Task<void> ProcessFormRoutines::onClearGamme(const ProcessClearGammeEvent &e)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const QString modelKey = QString::number(e.gammeModeleId);
    ValueMap raw = state().rawData;
    const QList<Metric> routine = routineOf(modelKey);
    // The queued pictures are removed before the rows are cleared, because the rows are what tells
    // which pictures belong to this routine.
    try {
        const QStringList images = columnIds(e.columns, QStringLiteral("file_uploader"));
        if (!images.isEmpty()) {
            QSet<QString> cells;
            for (const Value &row : collectRows(raw, routine, modelKey)) {
                for (const QString &column : images) {
                    const Value &cell = row[MapKey(column)];
                    // Queued pictures are matched by text, so number cells are of no use here and
                    // empty texts would match nothing meaningful.
                    if (cell.isText() && !cell.toText().isEmpty())
                        cells.insert(cell.toText());
                }
            }
            // A picture keeps the key its rows hold when a created process renames its entry.
            offline::OfflineQueue queued(offline::kRoutineImageBox);
            for (const auto &[key, value] : queued.entries()) {
                if (cells.contains(key.toString())
                    || (value["id"].isText() && cells.contains(value["id"].toText())))
                    queued.remove(key);
            }
        }
    } catch (const std::exception &error) {
        qCWarning(lcStore) << "The queued pictures of a cleared routine stay:" << error.what();
        emitState(state().copyWith({.status = StatusEnum::error}));
        // Stops before the rows are touched: they still name their queued pictures, and clearing
        // can be tried again.
        co_return;
    }
    // Writes an empty list with an empty scope, so the clearing covers the whole routine and not a
    // single phase or element.
    writeRows(raw, routine, modelKey, {}, {}, true);
    keepLog(e.context,
            QStringLiteral("Suppression de la gamme : ") + signedInName(boxes().authentication));
    emitState(routineChanged(state().copyWith({.status = StatusEnum::changed, .rawData = raw}),
                             modelKey));
    co_return;
}

// ---- equipment states ----

void ProcessFormRoutines::updateEquipmentStatus(const QList<GammeModeleMetrique> &columns,
                                                const ValueList &rows, qint64 phaseNumber,
                                                std::optional<qint64> processId, bool forceReset)
{
    ValueList items = equipmentStateItems(columns, rows, phaseNumber, processId, forceReset);
    // Rows that yield no equipment state raise no event, which spares an empty request or queue
    // entry.
    if (items.isEmpty())
        return;
    // The time is taken here and not when the request goes out, so states sent later from the
    // queue keep the moment of pointing. Reset is set when forced or for a phase above 2: phase 2
    // gives false, phase 3 true.
    add(ProcessGammeEquipmentStatusEvent{std::move(items), clock().now().toString(kSentTime),
                                         processId, forceReset || phaseNumber > 2});
}

void ProcessFormRoutines::applyGenerals(const QList<General> &generals)
{
    for (const General &general : generals) {
        // An answer is applied only where it names an equipment that is stored on this device;
        // others are skipped and not added.
        if (!general.equipmentId)
            continue;
        std::optional<Equipment> equipment = boxes().equipment.get(*general.equipmentId);
        if (!equipment)
            continue;
        // Only the general data is replaced; the other fields of the stored equipment stay.
        equipment->general = general;
        boxes().equipment.put(equipment->id, *equipment);
        showEquipment(*equipment);
    }
}

void ProcessFormRoutines::showEquipment(const Equipment &equipment)
{
    // Shows the equipment through the callback first and leaves the reload of its journal to an
    // event, so a slow or failing request does not hold back the display.
    if (m_equipmentChanged)
        m_equipmentChanged(equipment);
    add(ProcessGammeEquipmentLogEvent{equipment.id});
}

QCoro::Task<void> ProcessFormRoutines::onEquipmentShown(const ProcessGammeEquipmentShownEvent &e)
{
    for (const qint64 id : e.equipmentIds) {
        // The try stands inside the loop, so one equipment that cannot be read does not keep the
        // following ones from being shown.
        try {
            if (const std::optional<Equipment> equipment = boxes().equipment.get(id))
                showEquipment(*equipment);
        } catch (const std::exception &error) {
            qCWarning(lcStore) << "Equipment" << id << "cannot be shown again:" << error.what();
        }
    }
    co_return;
}

QCoro::Task<void> ProcessFormRoutines::onEquipmentLog(const ProcessGammeEquipmentLogEvent &e)
{
    // The journal is secondary to the state change that led here: a failed reload is logged and
    // does not reach the form.
    try {
        QCoro::Task<void> update = EquipmentService::updateEquipmentLog(
                m_equipmentLogs, e.equipmentId, boxes().logs);
        co_await update;
    } catch (const std::exception &error) {
        qCWarning(lcLogicProcess) << "The journal of equipment" << e.equipmentId
                                  << "was not reloaded:" << error.what();
    }
}

void ProcessFormRoutines::publishImage(const ValueMap &image)
{
    // Works on a copy of the process and publishes it at once. A caller that later builds its next
    // state from state() therefore has this picture in it, while one still holding an older
    // process would drop it.
    std::optional<Process> process = state().process;
    if (!process)
        return;
    ValueList images = process->gammeImages.value_or(ValueList());
    images.append(Value(ValueMap{{"id", image.value("id")}, {"path", image.value("path")}}));
    process->gammeImages = std::move(images);
    emitState(state().copyWith({.process = std::move(process)}));
}

QCoro::Task<void> ProcessFormRoutines::onEquipmentStatus(const ProcessGammeEquipmentStatusEvent &e)
{
    // Asked first, because sending now would overtake states of the same equipment still queued,
    // or name a process the server does not know yet.
    if (statesWaitOnDevice(e.items)) {
        keepStates(e);
        co_return;
    }
    // Stays empty on each failure that leads to queuing. A list, even an empty one, means the
    // server took the states.
    std::optional<QList<General>> generals;
    try {
        ValueMap body;
        body.insert("equipments", e.items);
        body.insert("pointed_time", e.pointedTime);
        generals = co_await equipmentRepository().updateEquipmentStatusByGamme(std::move(body));
    } catch (const ApiError &error) {
        const offline::WorkOutcome outcome = offline::WorkOutcome::of(error);
        // A refusal is shown to the user with its reason and not queued; the other API errors fall
        // through to the queue.
        if (outcome.result == offline::WorkResult::refused) {
            qCWarning(lcLogicProcess)
                    << "Equipment states of pointed rows refused:" << error.what();
            QString text = uiText(u"Le serveur a refusé l'état des équipements pointés");
            if (!outcome.reason.isEmpty())
                text += QStringLiteral(" : ") + outcome.reason;
            notify().showSnackBar(text, NoticeKind::Error);
            co_return;
        }
        qCInfo(lcLogicProcess) << "Equipment states of pointed rows kept on the device:"
                               << error.what();
    } catch (const std::exception &error) {
        // The server may not have them: sent again, a state is only set once more.
        qCWarning(lcLogicProcess)
                << "Equipment states of pointed rows kept on the device, the answer"
                << "cannot be read:" << error.what();
    }
    if (generals)
        applyGenerals(*generals);
    else
        keepStates(e);
}

void ProcessFormRoutines::keepStates(const ProcessGammeEquipmentStatusEvent &e)
{
    try {
        // Each event gets an entry of its own under a fresh local id, so an earlier entry for the
        // same equipment is not overwritten.
        offline::OfflineQueue(kEquipmentStateQueueBox)
                .put(MapKey(QString::number(offline::nextLocalId(clock()))),
                     ValueMap{{"pointTime", e.pointedTime}, {"data", e.items}});
    } catch (const std::exception &error) {
        qCWarning(lcStore) << "Equipment states of pointed rows not kept:" << error.what();
        notify().showSnackBar(
                uiText(u"L'état des équipements pointés n'a pas pu être gardé sur l'appareil."),
                NoticeKind::Error);
        // Leaves the device's copies alone: showing a new state that is neither sent nor queued
        // would promise something nobody will deliver.
        return;
    }
    // From here the device's own copies are brought to the pointed state, so the user sees the
    // effect before the server has been told.
    for (const Value &item : e.items) {
        const Value &equipmentId = item["equipementId"];
        const Value &stateId = item["mcEtatManoeuvreId"];
        if (!equipmentId.isInt() || !stateId.isInt())
            continue;
        std::optional<Equipment> equipment = boxes().equipment.get(equipmentId.toInt());
        const std::optional<Status> status = boxes().statuses.get(stateId.toInt());
        // Skips just the local display. The item is already in the queue and is sent whether or
        // not the device knows its equipment or status.
        if (!equipment || !status || !equipment->general)
            continue;
        // A reset goes back to the initial status if the equipment has one; without it, or without
        // a reset, the state named by the item is used.
        equipment->general->currentStatus = e.reset && equipment->general->initStatus
                ? equipment->general->initStatus
                : OutOfLine<Status>(status);
        boxes().equipment.put(equipment->id, *equipment);
        if (m_equipmentChanged)
            m_equipmentChanged(*equipment);
        // The journal shows the pointing until the server's own entry replaces it.
        if (e.processId) {
            // The equipment has been stored and shown by now, so a failure here costs the
            // temporary journal entry and nothing else.
            try {
                EquipmentService::fakeDataEquipmentLog(*equipment->general, *e.processId, clock(),
                                                       boxes().logs, boxes().processes);
            } catch (const std::exception &error) {
                qCWarning(lcStore) << "No temporary journal entry for equipment" << equipment->id
                                   << ":" << error.what();
            }
        }
    }
}

// ---- the queue of equipment states ----

namespace {

// Opens the box under the queue's own name, for the awaited writes and deletions that the replay
// needs.
Box &equipmentStateBox()
{
    return boxStore().box(QString::fromLatin1(kEquipmentStateQueueBox), BoxKind::untyped());
}

// "État pointé de l'équipement « Pompe P1 »", several names for several.
QString equipmentStateLabel(const EquipmentBox &equipmentBox, const QList<qint64> &equipmentIds)
{
    QStringList names;
    for (const qint64 id : equipmentIds) {
        QString name;
        try {
            if (const std::optional<Equipment> e = equipmentBox.get(id))
                name = e->name.trimmed();
        } catch (const std::exception &) {
            // An equipment that cannot be read is labelled by its id, like one that is missing or
            // has no name.
            name.clear();
        }
        names.append(name.isEmpty() ? QString::number(id) : name);
    }
    const QString what = names.size() > 1 ? uiText(u"État pointé des équipements")
                                          : uiText(u"État pointé de l'équipement");
    if (names.isEmpty())
        return what;
    // The joint closes one quotation and opens the next: "Pompe" and an unnamed equipment 14 give
    // « Pompe », « 14 ».
    return what + QStringLiteral(" « ") + names.join(QStringLiteral(" », « "))
            + QStringLiteral(" »");
}

// The server's general data of each equipment it names, stored; the ids of those stored.
QCoro::Task<QList<qint64>> storeGenerals(EquipmentBox &equipmentBox, QList<General> generals)
{
    QList<qint64> stored;
    for (const General &general : generals) {
        if (!general.equipmentId)
            continue;
        std::optional<Equipment> equipment = equipmentBox.get(*general.equipmentId);
        if (!equipment)
            continue;
        const qint64 id = equipment->id;
        equipment->general = general;
        // Awaited, so an id is listed as stored only once its write has finished.
        co_await equipmentBox.putAwaited(MapKey(id), std::move(*equipment));
        stored.append(id);
    }
    co_return stored;
}

// The journal's temporary entries of a process created offline name its server id: the server's
// own entries replace them once loaded.
QCoro::Task<void> temporaryLogsUnder(LogBox &logBox, qint64 local, qint64 server)
{
    try {
        Box &logs = logBox.store().box(LogBox::name(), LogBox::kind());
        // The keys are copied first, because entries of the same box are rewritten inside the
        // loop.
        const QList<MapKey> keys = logs.keys();
        for (const MapKey &key : keys) {
            std::optional<Log> log = logBox.get(key);
            // Restricted to temporary entries of the given local process; permanent ones and those
            // of other processes stay untouched.
            if (!log || !log->isTemporary.value_or(false) || log->processId != local)
                continue;
            log->processId = server;
            co_await logs.put(key, Value::fromRecord(std::move(*log)));
        }
    } catch (const std::exception &error) {
        // Logged and not passed on, so the replacement of ids does not fail over journal entries.
        qCWarning(lcStore) << "Temporary journal entries keep the local process id" << local << ":"
                           << error.what();
    }
}

// The replay side of the equipment states that keepStates puts aside. read() lists the entries
// with the equipment and processes they concern, replaceId() swaps a local id for the server's
// inside them, send() delivers one and removes it, and discard() drops one unsent. The two boxes
// are held by reference and have to outlive the queue.
class EquipmentStateQueue final : public offline::ReplayQueue
{
public:
    EquipmentStateQueue(ApiClient &api, EquipmentBox &equipmentBox, LogBox &logBox,
                        EquipmentStatesShown shown)
        : m_equipment(api), m_equipmentBox(equipmentBox), m_logBox(logBox),
          m_shown(std::move(shown))
    { }

    QString name() const override { return QString::fromLatin1(kEquipmentStateQueueBox); }
    QString title() const override { return uiText(u"États des équipements pointés"); }
    QStringList boxes() const override { return {name()}; }

    QList<offline::QueuedWork> read() const override
    {
        QList<offline::QueuedWork> out;
        try {
            const offline::OfflineQueue creations(offline::kCreationBox);
            for (const auto &[key, value] :
                 offline::OfflineQueue(kEquipmentStateQueueBox).entries()) {
                // An entry of another shape is left in the box and not offered for sending, so
                // nothing the user pointed is thrown away.
                if (!value.isMap() || !value["data"].isList()) {
                    qCWarning(lcOffline) << "A queued equipment state cannot be read, it stays:"
                                         << key.toString();
                    continue;
                }
                offline::QueuedWork w;
                w.key = key;
                // A snapshot for the replay; send() reads the box again, since ids inside the
                // entry may be replaced in between.
                w.stored = value;
                QList<qint64> equipment;
                for (const Value &item : value["data"].toList()) {
                    const Value &equipmentId = item["equipementId"];
                    // Several items may concern one equipment; it is named once in the label and
                    // once among the references.
                    if (equipmentId.isInt() && !equipment.contains(equipmentId.toInt())) {
                        equipment.append(equipmentId.toInt());
                        w.about.append(
                                offline::WorkRef{offline::kEquipmentWork, equipmentId.toInt()});
                    }
                    // Its process only while that is still to be created: the server has no
                    // other use for the process, and a refusal must not hold the other
                    // equipment pointed in it.
                    const Value &processId = item["processId"];
                    // The 0 for a missing process id is a filler: the test for a whole number just
                    // below keeps it from being used.
                    const offline::WorkRef process{offline::kProcessWork,
                                                   processId.isInt() ? processId.toInt() : 0};
                    // Two items for equipment 12 and 13 in a process 7 still to be created give
                    // three references: 12, 13 and 7. Once 7 is no longer in the creation queue,
                    // only 12 and 13 remain.
                    if (processId.isInt() && !w.about.contains(process)
                        && creations.get(MapKey(process.id)))
                        w.about.append(process);
                }
                w.label = equipmentStateLabel(m_equipmentBox, equipment);
                out.append(std::move(w));
            }
        } catch (const std::exception &e) {
            // What was read before the failure is still returned.
            qCWarning(lcOffline) << "The queued equipment states cannot be read:" << e.what();
        }
        return out;
    }

    QCoro::Task<offline::WorkOutcome> send(offline::QueuedWork work) override
    {
        // Read afresh rather than from `work.stored`, so that ids replaced since read() are the
        // ones sent. A missing or unusable entry is reported as gone.
        const std::optional<Value> stored = equipmentStateBox().find(work.key);
        if (!stored || !stored->isMap())
            co_return offline::WorkOutcome::gone();
        ValueMap body;
        body.insert("equipments", (*stored)["data"]);
        body.insert("pointed_time", (*stored)["pointTime"]);
        QList<General> generals;
        try {
            generals = co_await m_equipment.updateEquipmentStatusByGamme(std::move(body));
        } catch (...) {
            // Returns before the deletion, so a failed entry is still in the box; the outcome
            // tells the replay what kind of failure it was.
            co_return offline::WorkOutcome::ofFailure(std::current_exception());
        }
        // Unless pointed again meanwhile.
        const std::optional<Value> now = equipmentStateBox().find(work.key);
        // An entry that no longer equals what was sent is kept, since the server has not seen its
        // present content.
        if (now && *now == *stored)
            co_await equipmentStateBox().deleteKey(work.key);
        const QList<qint64> shown = co_await storeGenerals(m_equipmentBox, std::move(generals));
        if (m_shown && !shown.isEmpty()) {
            // The server has taken the states by this point. An error while showing them must not
            // turn the outcome into a failure, which could lead to a second sending.
            try {
                m_shown(shown);
            } catch (const std::exception &e) {
                qCWarning(lcOffline)
                        << "Equipment whose state was sent not shown again:" << e.what();
            }
        }
        co_return offline::WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(offline::WorkRef local, qint64 server) override
    {
        const bool process = local.kind == offline::kProcessWork;
        // Ids of other kinds of work do not occur in these entries, and an id equal to its
        // replacement needs no rewriting.
        if ((!process && local.kind != offline::kEquipmentWork) || local.id == server)
            co_return;
        const MapKey field(process ? QStringLiteral("processId") : QStringLiteral("equipementId"));
        // Held as a separate list, because the loop writes to the same box.
        const auto entries = offline::OfflineQueue(kEquipmentStateQueueBox).entries();
        for (const auto &[key, value] : entries) {
            if (!value.isMap() || !value["data"].isList())
                continue;
            ValueList items = value["data"].toList();
            bool changed = false;
            for (Value &item : items) {
                // An item without this field differs from the local id as well and is passed over.
                // With -5 replaced by 812, only the items that hold -5 change.
                if (item[field] != Value(local.id))
                    continue;
                item.map().insert(field, server);
                changed = true;
            }
            // Entries without the id are not written again.
            if (!changed)
                continue;
            ValueMap entry = value.toMap();
            entry.insert("data", Value(std::move(items)));
            co_await equipmentStateBox().put(key, Value(std::move(entry)));
        }
        // Comes after the entries are rewritten. Temporary journal entries refer to the process by
        // its id too, so they follow it; an equipment id needs no such step.
        if (process)
            co_await temporaryLogsUnder(m_logBox, local.id, server);
    }

    QCoro::Task<void> discard(offline::QueuedWork work) override
    {
        // Work whose entry is already gone counts as discarded without an error.
        if (equipmentStateBox().containsKey(work.key))
            co_await equipmentStateBox().deleteKey(work.key);
    }

private:
    EquipmentRepository m_equipment;
    EquipmentBox &m_equipmentBox;
    LogBox &m_logBox;
    EquipmentStatesShown m_shown;
};

} // namespace

void addEquipmentStateQueue(offline::OfflineReplay &replay, ApiClient &api,
                            EquipmentBox &equipmentBox, LogBox &logBox, EquipmentStatesShown shown)
{
    // The order constant sets this queue's place among the others in the replay. The queue is
    // shared with `replay` and keeps references to both boxes, so they have to live as long as it
    // does.
    replay.addQueue(
            offline::kEquipmentStateOrder,
            std::make_shared<EquipmentStateQueue>(api, equipmentBox, logBox, std::move(shown)));
}

} // namespace tarvik
