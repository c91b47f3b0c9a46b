/*
 * Edits the routine types of a model, with or without a connection. A row event reads the type
 * from the state, builds a changed copy and gives it to updateGammeType, which sends it whole or
 * leaves it queued on the device; the state takes the change only afterwards. Handlers that
 * rewrite an existing type hold m_writes from that reading to the last publication, or two edits
 * could start from the same rows and one would be lost. Cells being typed wait in `rowAdds` and
 * `rowEdits` until their write is accepted or queued. The replay reports through serverIdGiven,
 * pictureDone and givenUp, which bring the editor in line with the server.
 */
#include "blocs/gamme/gamme_type_bloc.h"

#include "core/translation_service.h"

#include "blocs/gamme/gamme_log.h"
#include "config/api_client.h"
#include "core/clock.h"
#include "core/log.h"
#include "models/routine/gamme_value.h"
#include "repositories/gamme_repository.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/replay_queue.h"
#include "storages/routine_boxes.h"

#include <QDebug>
#include <QFileInfo>

namespace tarvik {

namespace {

// The model's routine types with what the queue holds for them laid over: a change not yet
// replayed stays shown, and so does a routine type made on the device.
QList<GammeType> withQueued(const GammeTypeBox &stored, QList<GammeType> types,
                            qint64 gammeModeleId)
{
    QList<GammeType> queued;
    // A queue that can't be read costs only the overlay: the types passed in are still returned.
    try {
        queued = stored.getValues();
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "Routine type queue unreadable:" << e.what();
        return types;
    }
    for (const GammeType &q : queued) {
        // The box is not divided by model, so entries of other models have to be passed over.
        if (q.gammeModeleId != gammeModeleId)
            continue;
        // Matched by id: with 12 and 15 loaded, a queued 15 takes the place of the loaded one, and
        // a queued 900 made on the device is added at the end.
        auto it = std::find_if(types.begin(), types.end(),
                               [&q](const GammeType &t) { return t.id == q.id; });
        if (it != types.end())
            *it = q;
        else
            types.append(q);
    }
    return types;
}

ValueList asList(const QList<ValueMap> &rows)
{
    ValueList list;
    list.reserve(rows.size());
    for (const ValueMap &row : rows)
        list.append(row);
    return list;
}

// Whether a failed write waits on the device for the replay: the server was not reached or
// could not take it (a 5xx, a time-out); a refusal (a 4xx) is the user's to see.
bool keepsOnDevice(const ApiError &e)
{
    // Relies on the offline services' own verdict on the error, so that the editor and the replay
    // code share one rule for what is kept.
    return offline::WorkOutcome::of(e).result == offline::WorkResult::kept;
}

// Closes the gap a removed row leaves: orders 1, 2, 3 without the second row are 1, 3 and become
// 1, 2. A new row takes the row count plus one, so without this the next row would be a second 3.
// Article rows are numbered under "index", others under the order column; with neither there is
// nothing to number.
void renumber(QList<ValueMap> &rows, bool article, const std::optional<qint64> &orderMetricId)
{
    if (!article && !orderMetricId)
        return;
    const MapKey key = article ? MapKey("index") : MapKey(QString::number(*orderMetricId));
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].insert(key, qint64(i + 1));
}

} // namespace

// The service works on the same box of routine types that withQueued reads, which is how a change
// kept on the device is shown again at the next load.
GammeTypeBloc::GammeTypeBloc(GammeRepository &gammes, GammeTypeBoxes boxes, const Clock &clock)
    : m_gammes(gammes), m_boxes(boxes), m_clock(clock), m_service(boxes.types, boxes.models, clock)
{
    setPublicationLog(lcLogicGamme(), "GammeTypeBloc");
    on<GammeTypeGetEvent>(&GammeTypeBloc::onGammeTypeGet);
    on<GammeTypeGetMetricGammeEvent>(&GammeTypeBloc::onGammeTypeMetricGet);
    on<GammeTypeActiveEvent>(&GammeTypeBloc::onGammeTypeActive);
    on<GammeTypeCellAddEvent>(&GammeTypeBloc::onGammeTypeCellAdd);
    on<GammeTypeAddRowEvent>(&GammeTypeBloc::onGammeTypeAddRow);
    on<GammeTypeAddNewGammeEvent>(&GammeTypeBloc::onAddNewGamme);
    on<GammeTypeValidEvent>(&GammeTypeBloc::onValidGamme);
    on<GameTypeRemoveRowEvent>(&GammeTypeBloc::onRemoveGammeRow);
    on<GameTypeRowEditEvent>(&GammeTypeBloc::onAddEditGammeRowEvent);
    on<GammeTypeRowEditDataEvent>(&GammeTypeBloc::onEditRowEvent);
    on<GammeTypeRowEditActionEvent>(&GammeTypeBloc::onEditRowActionEvent);
    on<GammeTypeSearchEvent>(&GammeTypeBloc::onGammeTypeSearchEvent);
    on<GammeTypeDuplicateEvent>(&GammeTypeBloc::onGammeTypeDuplicateRow);
}

// Looked up by id at each call instead of being kept as a copy, so it follows every edit. It is
// also empty when the active id is not in the loaded list.
std::optional<GammeType> GammeTypeBloc::activeGammeType() const
{
    if (!state().gammeActiveId)
        return std::nullopt;
    return find(*state().gammeActiveId);
}

// Gives a copy, which a handler can go on using across its awaits while the state's own list
// changes.
std::optional<GammeType> GammeTypeBloc::find(qint64 gammeTypeId) const
{
    for (const GammeType &t : state().gammeTypes) {
        if (t.id == gammeTypeId)
            return t;
    }
    return std::nullopt;
}

// A type that is no longer in the list is not added back: another model may have been loaded while
// the write was under way.
void GammeTypeBloc::replace(const GammeType &type, GammeTypeState &s) const
{
    for (GammeType &t : s.gammeTypes) {
        if (t.id == type.id) {
            t = type;
            return;
        }
    }
}

// Row keys are text, so the column ids are compared as text. A key that is no loaded column, such
// as "id" or "index", gives false.
bool GammeTypeBloc::isPictureColumn(const QString &metricId) const
{
    for (const GammeMetric &m : state().gammeMetrics) {
        if (QString::number(m.id) == metricId)
            return m.dataType == u"file_uploader";
    }
    return false;
}

// The id is derived from the rows already there and the present time in milliseconds, so callers
// pass the rows before adding the new one.
qint64 GammeTypeBloc::newRowId(const QList<ValueMap> &rows) const
{
    return gamme::newEntryId(asList(rows), m_clock.nowMs());
}

// Reads, changes and emits the state without an await in between, so no other handler's change is
// lost. `change` runs before this returns, which lets callers capture their locals by reference.
// Without a status the current one stays: typing a search during a load does not end the loading.
void GammeTypeBloc::publish(std::optional<StatusEnum> status,
                            const std::function<void(GammeTypeState &)> &change)
{
    GammeTypeState s = state();
    if (change)
        change(s);
    if (status)
        s.status = *status;
    emitState(std::move(s));
}

// `failed` is the text key put in the state for the user, while `what` goes to the log only. The
// count makes two identical failures in a row two different states. The view may be captured
// because publish runs the function before returning.
void GammeTypeBloc::publishError(QStringView failed, const char *what, const std::exception *e)
{
    if (e)
        qCWarning(lcData) << "Routine type editor:" << what << ":" << e->what();
    else
        qCWarning(lcData) << "Routine type editor:" << what;
    publish(StatusEnum::error, [failed](GammeTypeState &s) {
        ++s.failures;
        s.failure = failed.toString();
    });
}

// Puts what the replay has reported so far into a type. A type made on the device as 900 and
// registered by the server as 41 comes back as 41; an id without an entry stays as it is. Each
// finished picture is applied in the order it was reported.
GammeType GammeTypeBloc::resolved(GammeType type) const
{
    type.id = m_serverIds.value(type.id, type.id);
    for (const auto &[key, uploaded] : m_pictures)
        type = GammeTypeService::withPicture(std::move(type), key, uploaded);
    return type;
}

// Moves whatever is keyed by a type's id along with the type when that id changes. `rowEdits`
// needs no move, being keyed by row id.
void GammeTypeBloc::followReplay(GammeTypeState &s) const
{
    for (GammeType &t : s.gammeTypes) {
        const qint64 was = t.id;
        t = resolved(std::move(t));
        // Same id: at most its pictures changed, and the keys below still hold.
        if (t.id == was)
            continue;
        if (s.gammeActiveId == was)
            s.gammeActiveId = t.id;
        const MapKey oldKey(QString::number(was));
        // The line being typed must move to the new id, since onGammeTypeAddRow looks for it under
        // the id the type has then.
        if (s.rowAdds.contains(oldKey)) {
            s.rowAdds.insert(MapKey(QString::number(t.id)), s.rowAdds.value(oldKey));
            s.rowAdds.remove(oldKey);
        }
    }
}

// The pair is kept after the state is updated, because a copy of the type built earlier may still
// carry the device's id; updateGammeType then translates it.
void GammeTypeBloc::serverIdGiven(qint64 local, qint64 server)
{
    if (local == server)
        return;
    m_serverIds.insert(local, server);
    publish(std::nullopt, [this](GammeTypeState &s) { followReplay(s); });
}

// A picture that ended without an upload is noted too, and withPicture is then given no value for
// it. The note is kept for types that reach updateGammeType later.
void GammeTypeBloc::pictureDone(const QString &key, const std::optional<ValueMap> &uploaded)
{
    m_pictures.append({key, uploaded});
    publish(std::nullopt, [this](GammeTypeState &s) { followReplay(s); });
}

// Drops the type together with what refers to it, so that neither the active id nor a half-typed
// line is left pointing at a type that is gone.
void GammeTypeBloc::givenUp(qint64 local)
{
    publish(std::nullopt, [local](GammeTypeState &s) {
        s.gammeTypes.removeIf([local](const GammeType &t) { return t.id == local; });
        if (s.gammeActiveId == local)
            s.gammeActiveId.reset();
        s.rowAdds.remove(MapKey(QString::number(local)));
    });
}

// Sends or queues a whole routine type. On accepted, the result holds the server's version; on
// queued, the one the service kept; on refused, an empty type, so callers must check the outcome
// before publishing it. Errors other than ApiError pass through to the caller's own catch. Callers
// hold m_writes.
QCoro::Task<GammeTypeBloc::WriteResult> GammeTypeBloc::updateGammeType(GammeType type)
{
    // Built, maybe, before the replay gave it or its pictures the server's ids.
    type = resolved(std::move(type));
    // Not on the server yet, or naming pictures still on the device: the replay sends it
    // after them.
    if (GammeTypeService::isLocal(type.id) || !GammeTypeService::localPictures(type).isEmpty())
        co_return WriteResult{Write::queued, m_service.updatedGammeType(type.id, type)};
    // Held until this function ends, so the request and the removal of the older queued version,
    // or the queueing after a failure, form one step for whoever else takes this lock.
    AsyncLock::Guard sending = co_await GammeTypeService::sendLock().lock();
    try {
        QCoro::Task<GammeType> call = m_gammes.updateGammeType(type);
        GammeType accepted = co_await std::move(call);
        // A version queued earlier is older than this one, which was made from it: it must
        // not go over it later.
        co_await GammeTypeService::dropQueued(m_boxes.types, MapKey(QString::number(type.id)));
        co_return WriteResult{Write::accepted, std::move(accepted)};
    } catch (const ApiError &e) {
        if (keepsOnDevice(e))
            co_return WriteResult{Write::queued, m_service.updatedGammeType(type.id, type)};
        qCWarning(lcData) << "Routine type" << type.id << "refused:" << e.what();
    }
    co_return WriteResult{Write::refused, GammeType()};
}

// Returns a map whose "id" and "path" the caller puts into the row and the picture list, from the
// server or from the copy saved on the device. It is empty only when the server refused the
// picture. The path is taken by value so that it lives as long as the coroutine.
QCoro::Task<std::optional<ValueMap>> GammeTypeBloc::storePicture(QString path, qint64 gammeTypeId)
{
    try {
        ValueMap answer = co_await m_gammes.uploadImage(path);
        // The row names its picture by this id, so an answer lacking one is handled like an
        // unreachable server and falls through to the local copy.
        if (!answer.value("id").isNull())
            co_return answer;
        qCWarning(lcData) << "Routine picture answered without an id: kept on the device";
    } catch (const ApiError &e) {
        if (!keepsOnDevice(e)) {
            qCWarning(lcData) << "Routine picture refused:" << e.what();
            co_return std::nullopt;
        }
    }
    co_return m_service.saveImageToLocal(path, gammeTypeId);
}

// Loads one model's routine types. When the server can't be reached, the types inside the stored
// model are used; if there are none, the load still succeeds with whatever the queue holds.
QCoro::Task<void> GammeTypeBloc::onGammeTypeGet(const GammeTypeGetEvent &event)
{
    try {
        publish(StatusEnum::loading);
        QList<GammeType> types;
        try {
            types = co_await m_gammes.getGammeType(event.gammeModeleId);
        } catch (const ApiError &e) {
            if (!e.isSocketError())
                throw;
            const std::optional<GammeModele> model = m_boxes.models.get(event.gammeModeleId);
            if (model && model->gammeMetrics)
                types = model->gammeMetrics->toList();
        }
        // The list is replaced whole, so it covers one model at a time. The queue is laid over the
        // server's answer as well as the stored types, as the server may not have received those
        // changes yet.
        publish(StatusEnum::success, [&](GammeTypeState &s) {
            s.gammeTypes = withQueued(m_boxes.types, std::move(types), event.gammeModeleId);
        });
    } catch (const std::exception &e) {
        publishError(uiKey(u"Les gammes n’ont pas pu être chargées."), "routine types not loaded",
                     &e);
    }
}

QCoro::Task<void> GammeTypeBloc::onGammeTypeMetricGet(const GammeTypeGetMetricGammeEvent &event)
{
    try {
        publish(StatusEnum::loading);
        QList<GammeMetric> columns;
        try {
            columns = co_await m_gammes.getGammeMetric(event.gammeModeleId);
        } catch (const ApiError &e) {
            if (!e.isSocketError())
                throw;
            // The box holds links between the model and its columns. A link that carries no column
            // is passed over: three links, one of them bare, give two columns.
            for (const GammeModeleMetrique &link : m_boxes.columns.get(event.gammeModeleId)) {
                if (link.metrique)
                    columns.append(*link.metrique);
            }
            // This test applies to the stored columns only; an empty list from the server is
            // accepted as the model's real columns.
            if (columns.isEmpty()) {
                // Nothing to show offline: say so rather than load for ever.
                publishError(uiKey(u"Les colonnes de la gamme n’ont pas pu être chargées."),
                             "columns unreachable and none stored");
                co_return;
            }
        }
        publish(StatusEnum::success,
                [&](GammeTypeState &s) { s.gammeMetrics = std::move(columns); });
    } catch (const std::exception &e) {
        publishError(uiKey(u"Les colonnes de la gamme n’ont pas pu être chargées."),
                     "columns not loaded", &e);
    }
}

// The search is emptied with the change of type, otherwise the text typed for the previous one
// would go on applying to the rows of the next.
QCoro::Task<void> GammeTypeBloc::onGammeTypeActive(const GammeTypeActiveEvent &event)
{
    publish(std::nullopt, [&](GammeTypeState &s) {
        s.gammeActiveId = event.gammeTypeId;
        s.searchValue.clear();
    });
    co_return;
}

QCoro::Task<void> GammeTypeBloc::onGammeTypeSearchEvent(const GammeTypeSearchEvent &event)
{
    publish(std::nullopt, [&](GammeTypeState &s) { s.searchValue = event.searchValue; });
    co_return;
}

// The key has to be the text of the type's id, since that is where onGammeTypeAddRow looks. A line
// not begun yet starts with this cell.
QCoro::Task<void> GammeTypeBloc::onGammeTypeCellAdd(const GammeTypeCellAddEvent &event)
{
    publish(StatusEnum::success, [&](GammeTypeState &s) {
        ValueMap line = s.rowAdds.value(MapKey(event.gammeTypeId)).toMap();
        line.insert(MapKey(event.metricId), event.value);
        s.rowAdds.insert(MapKey(event.gammeTypeId), std::move(line));
    });
    co_return;
}

QCoro::Task<void> GammeTypeBloc::onGammeTypeAddRow(const GammeTypeAddRowEvent &event)
{
    try {
        // Taken before the type is read: a row added just before is then already in `rawData`, and
        // the count and the new id take it into account.
        AsyncLock::Guard guard = co_await m_writes.lock();
        publish(StatusEnum::loading);
        const std::optional<GammeType> type = find(event.gammeTypeId);
        const MapKey lineKey(QString::number(event.gammeTypeId));
        ValueMap values = state().rowAdds.value(lineKey).toMap();
        // Kept as typed, before the order, the picture ids and the row id go into `values`. After
        // the write it tells whether the user has changed the line meanwhile.
        const ValueMap typed = values;
        // With nothing typed or the type gone there is nothing to send, but the loading published
        // above still has to end.
        if (!type || values.isEmpty()) {
            publish(StatusEnum::success);
            co_return;
        }
        QList<ValueMap> rows = type->rawData;
        QList<Value> pictures = type->arrImage.toList();
        // The new row goes last: with three rows it gets order 4.
        const qint64 next = rows.size() + 1;
        if (type->isArticle) {
            values.insert("index", next);
        } else {
            // A picture cell holds the path of a file until here. Each one is stored first,
            // because the row sent must name its pictures by id.
            for (const MapKey &key : values.keys()) {
                const Value &cell = values.value(key);
                if (!isPictureColumn(key.toText()) || !cell.isText() || cell.toText().isEmpty())
                    continue;
                const std::optional<ValueMap> picture
                        = co_await storePicture(cell.toText(), event.gammeTypeId);
                if (!picture) {
                    publishError(uiKey(u"La ligne n’a pas pu être ajoutée."),
                                 "picture refused: the row is not added");
                    co_return;
                }
                values.insert(key, picture->value("id"));
                pictures.append(
                        ValueMap{{"id", picture->value("id")}, {"path", picture->value("path")}});
            }
            // Set after the typed cells are handled, so it overrides whatever the user put in the
            // order column.
            if (event.orderMetricId)
                values.insert(MapKey(QString::number(*event.orderMetricId)), next);
        }
        values.insert("id", newRowId(rows));
        rows.append(values);
        const WriteResult written = co_await updateGammeType(
                type->copyWith(rows, TypedList<Value>(pictures), std::nullopt));
        if (written.outcome == Write::refused) {
            // The line keeps what was typed; the table stays as it was.
            publishError(uiKey(u"La ligne n’a pas pu être ajoutée."), "new row refused");
            co_return;
        }
        publish(StatusEnum::success, [&](GammeTypeState &s) {
            replace(written.type, s);
            // What was typed into the line meanwhile is the next row's.
            if (s.rowAdds.value(lineKey).toMap() == typed)
                s.rowAdds.insert(lineKey, ValueMap());
        });
    } catch (const std::exception &e) {
        publishError(uiKey(u"La ligne n’a pas pu être ajoutée."), "row not added", &e);
    }
}

// Copies a row to the end of the table, not next to its original. The picture list is passed as
// unchanged, since the copy names the same picture ids.
QCoro::Task<void> GammeTypeBloc::onGammeTypeDuplicateRow(const GammeTypeDuplicateEvent &event)
{
    try {
        AsyncLock::Guard guard = co_await m_writes.lock();
        publish(StatusEnum::loading);
        const std::optional<GammeType> type = find(event.gammeTypeId);
        if (!type || event.row.isEmpty()) {
            publish(StatusEnum::success);
            co_return;
        }
        QList<ValueMap> rows = type->rawData;
        ValueMap copy = event.row;
        const qint64 next = rows.size() + 1;
        if (type->isArticle)
            copy.insert("index", next);
        else if (event.orderMetricId)
            copy.insert(MapKey(QString::number(*event.orderMetricId)), next);
        // The copied id must be replaced: edits and removals stop at the first row with a matching
        // id and would never reach the copy.
        copy.insert("id", newRowId(rows));
        rows.append(copy);
        const WriteResult written
                = co_await updateGammeType(type->copyWith(rows, std::nullopt, std::nullopt));
        if (written.outcome == Write::refused) {
            publishError(uiKey(u"La ligne n’a pas pu être dupliquée."), "duplicate refused");
            co_return;
        }
        publish(StatusEnum::success, [&](GammeTypeState &s) { replace(written.type, s); });
    } catch (const std::exception &e) {
        publishError(uiKey(u"La ligne n’a pas pu être dupliquée."), "row not duplicated", &e);
    }
}

// Removes a row by id and numbers the remaining ones again, then sends the whole type. The table
// shown keeps the row until the write is accepted or queued.
QCoro::Task<void> GammeTypeBloc::onRemoveGammeRow(const GameTypeRemoveRowEvent &event)
{
    try {
        AsyncLock::Guard guard = co_await m_writes.lock();
        publish(StatusEnum::loading);
        const std::optional<GammeType> type = find(event.gammeTypeId);
        if (!type) {
            publish(StatusEnum::success);
            co_return;
        }
        QList<ValueMap> rows = type->rawData;
        // The type of the id is tested before it is read as a number, so a row with a missing or
        // text id never matches.
        const auto it = std::find_if(rows.begin(), rows.end(), [&event](const ValueMap &row) {
            return row.value("id").isInt() && row.value("id").toInt() == event.rowId;
        });
        if (it != rows.end()) {
            rows.erase(it);
            renumber(rows, type->isArticle, event.orderMetricId);
        }
        const GammeType changed = type->copyWith(rows, std::nullopt, std::nullopt);
        const WriteResult written = co_await updateGammeType(changed);
        if (written.outcome == Write::refused) {
            publishError(uiKey(u"La ligne n’a pas pu être supprimée."), "row removal refused");
            co_return;
        }
        publish(StatusEnum::success, [&](GammeTypeState &s) { replace(changed, s); });
    } catch (const std::exception &e) {
        publishError(uiKey(u"La ligne n’a pas pu être supprimée."), "row not removed", &e);
    }
}

// Puts a copy of the row under edit, leaving the table untouched. Opening the same row again
// replaces the copy and drops its unsaved cells.
QCoro::Task<void> GammeTypeBloc::onAddEditGammeRowEvent(const GameTypeRowEditEvent &event)
{
    publish(std::nullopt, [&](GammeTypeState &s) {
        s.rowEdits.insert(MapKey(event.row.value("id").textForm()), event.row);
    });
    co_return;
}

// Changes only the copy under edit; the type's rows take it when onEditRowActionEvent runs.
QCoro::Task<void> GammeTypeBloc::onEditRowEvent(const GammeTypeRowEditDataEvent &event)
{
    publish(StatusEnum::success, [&](GammeTypeState &s) {
        const MapKey key(QString::number(event.rowId));
        ValueMap row = s.rowEdits.value(key).toMap();
        row.insert(MapKey(event.metricId), event.value);
        s.rowEdits.insert(key, std::move(row));
    });
    co_return;
}

// Saves the row under edit into its type. A refusal of the row or of one of its pictures leaves
// the copy in `rowEdits`, so the user can try again without typing it anew.
QCoro::Task<void> GammeTypeBloc::onEditRowActionEvent(const GammeTypeRowEditActionEvent &event)
{
    try {
        AsyncLock::Guard guard = co_await m_writes.lock();
        publish(StatusEnum::loading);
        const std::optional<GammeType> type = find(event.gammeTypeId);
        const MapKey key(QString::number(event.rowId));
        ValueMap values = state().rowEdits.value(key).toMap();
        if (!type || values.isEmpty()) {
            publish(StatusEnum::success);
            co_return;
        }
        QList<Value> pictures = type->arrImage.toList();
        if (!type->isArticle) {
            for (const MapKey &column : values.keys()) {
                const Value &cell = values.value(column);
                if (!isPictureColumn(column.toText()) || !cell.isText())
                    continue;
                const QString text = cell.toText();
                // Only a file picked on the device: an id already stored stays.
                if (text.isEmpty() || GammeTypeService::hasStoredImage(text)
                    || !QFileInfo(text).isFile())
                    continue;
                const std::optional<ValueMap> picture
                        = co_await storePicture(text, event.gammeTypeId);
                if (!picture) {
                    publishError(uiKey(u"La modification de la ligne n’a pas pu être enregistrée."),
                                 "picture refused: the row stays under edit");
                    co_return;
                }
                values.insert(column, picture->value("id"));
                pictures.append(
                        ValueMap{{"id", picture->value("id")}, {"path", picture->value("path")}});
            }
        }
        // The row is replaced whole, not merged, so `values` has to carry every cell and the id,
        // as the copy made by onAddEditGammeRowEvent does.
        QList<ValueMap> rows = type->rawData;
        for (ValueMap &row : rows) {
            if (row.value("id").isInt() && row.value("id").toInt() == event.rowId) {
                row = values;
                break;
            }
        }
        const WriteResult written = co_await updateGammeType(
                type->copyWith(rows, TypedList<Value>(pictures), std::nullopt));
        if (written.outcome == Write::refused) {
            publishError(uiKey(u"La modification de la ligne n’a pas pu être enregistrée."),
                         "row change refused: it stays under edit");
            co_return;
        }
        // The copy under edit goes away in the same publication that shows the new row, so no
        // state has the old row without its edit.
        publish(StatusEnum::success, [&](GammeTypeState &s) {
            replace(written.type, s);
            s.rowEdits.remove(key);
        });
    } catch (const std::exception &e) {
        publishError(uiKey(u"La modification de la ligne n’a pas pu être enregistrée."),
                     "row not changed", &e);
    }
}

// Flips the flag found in the state instead of receiving the wanted value. As the reading is done
// under the lock, two quick requests on a valid type give invalid, then valid again. Rows and
// pictures are passed as unchanged.
QCoro::Task<void> GammeTypeBloc::onValidGamme(const GammeTypeValidEvent &event)
{
    try {
        AsyncLock::Guard guard = co_await m_writes.lock();
        const std::optional<GammeType> type = find(event.gammeTypeId);
        if (!type)
            co_return;
        const WriteResult written = co_await updateGammeType(
                type->copyWith(std::nullopt, std::nullopt, !type->isValid));
        if (written.outcome == Write::refused) {
            publishError(uiKey(u"La validation de la gamme n’a pas pu être changée."),
                         "validation refused");
            co_return;
        }
        publish(StatusEnum::success, [&](GammeTypeState &s) { replace(written.type, s); });
    } catch (const std::exception &e) {
        publishError(uiKey(u"La validation de la gamme n’a pas pu être changée."),
                     "validation not changed", &e);
    }
}

// Creates a routine type on the server, or on the device when the server can't take it. It does
// without m_writes because it only adds to the list and rewrites no existing type.
QCoro::Task<void> GammeTypeBloc::onAddNewGamme(const GammeTypeAddNewGammeEvent &event)
{
    try {
        std::optional<GammeType> created;
        // Made once, ahead of the first attempt, so that the request and the entry kept on the
        // device can carry the same key.
        const QString key = offline::newCreationKey();
        try {
            ValueMap fields{{"gammeModeleId", event.gammeModeleId},
                            {"libelle", event.libelle},
                            {offline::kCreationKeyField, key}};
            QCoro::Task<GammeType> call = m_gammes.addNewGammeType(std::move(fields));
            created = co_await std::move(call);
        } catch (const ApiError &e) {
            // A refusal goes to the outer catch and nothing is kept, so the replay will not repeat
            // a creation the server has turned down.
            if (!keepsOnDevice(e))
                throw;
            // The same creation key: the server may have taken the attempt whose answer was lost.
            created = m_service.addGammeTypeToLocal(event.libelle, event.gammeModeleId, key);
            if (!created) {
                publishError(uiKey(u"La gamme n’a pas pu être créée."),
                             "offline, and the routine model is not stored");
                co_return;
            }
        }
        // Added to the list as it is now, not as it was before the request, so types that arrived
        // during the wait are kept.
        publish(StatusEnum::success, [&](GammeTypeState &s) { s.gammeTypes.append(*created); });
    } catch (const std::exception &e) {
        publishError(uiKey(u"La gamme n’a pas pu être créée."), "routine type not created", &e);
    }
}

} // namespace tarvik
