/*
 * Answers routine events by copying the current state, changing the copy and emitting it whole.
 * The three loads emit loading, await the repository, then take the state afresh, since other
 * handlers may have published during the wait. Columns and routine types fall back on the device's
 * boxes when the server is out of reach, while completed routines have nothing stored to show. The
 * row, import and flag events touch the state alone. The free functions near the end read that
 * state back under the same text ids the handlers write.
 */
#include "blocs/gamme/gamme_bloc.h"

#include "blocs/gamme/gamme_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/gamme_repository.h"
#include "storages/routine_boxes.h"

#include <QDebug>

namespace tarvik {

namespace { } // namespace

GammeBloc::GammeBloc(GammeRepository &gammes, GammeBoxes boxes) : m_gammes(gammes), m_boxes(boxes)
{
    setPublicationLog(lcLogicGamme(), "GammeBloc");
    on<GammeGetGammeMetricEvent>(&GammeBloc::onGetGammeMetric);
    on<GammeGetGammeTypeEvent>(&GammeBloc::onGetGammeType);
    on<GammeGetGammeReleaseEvent>(&GammeBloc::onGetGammeRelease);
    on<GammeRowAddEvent>(&GammeBloc::onGammeRowAdd);
    on<GammeClearRowEvent>(&GammeBloc::onClearRow);
    on<GammeImportAddEvent>(&GammeBloc::onAddGammeImport);
    on<GammeImportClearEvent>(&GammeBloc::onClearGammeImport);
    on<GammeClearAllRowEvent>(&GammeBloc::onClearAllRow);
    on<GammeAddRowToEdit>(&GammeBloc::onAddRowToEdit);
    on<GammeEditValue>(&GammeBloc::onGammeEditValue);
    on<GammeEditClearRowEvent>(&GammeBloc::onGammeEditClearRow);
    on<GammeUpdateConfigEvent>(&GammeBloc::onUpdateGammeConfig);
}

// Ends a failed load of routine types or completed routines. Only the common status and the count
// change, so lists loaded earlier stay readable. The column load does not come here because it
// also records the failure under its element.
void GammeBloc::publishError(const char *what, const std::exception &e)
{
    qCWarning(lcData) << "Routine element:" << what << ":" << e.what();
    GammeState s = state();
    s.status = StatusEnum::error;
    ++s.failures;
    emitState(std::move(s));
}

QCoro::Task<void> GammeBloc::onGetGammeMetric(const GammeGetGammeMetricEvent &event)
{
    const QString element = QString::number(event.metricId);
    try {
        GammeState s = state();
        s.status = StatusEnum::loading;
        // operator[] creates the entry of an element met for the first time, with status unknown,
        // so the test below sets it to loading even on a quiet recheck. Only a quiet recheck of an
        // element in error leaves the entry alone.
        GammeColumnsLoad &load = s.columnLoads[element];
        if (!event.quiet || load.status != StatusEnum::error)
            load = GammeColumnsLoad{StatusEnum::loading};
        emitState(s);
        QList<GammeModeleMetrique> columns;
        bool offline = false;
        try {
            columns = co_await m_gammes.getGammeMetriqueByGammeModeleId(event.gammeModeleId);
        } catch (const ApiError &e) {
            // Only a lost connection leads to the stored columns. An answer the server did give,
            // such as a 403, goes on to the outer catch, which keeps its status for the element.
            if (!e.isSocketError())
                throw;
            offline = true;
            columns = m_boxes.columns.get(event.gammeModeleId);
        }
        // The copy taken before the await may be out of date by now; emitting it would undo what
        // other handlers published meanwhile.
        s = state();
        // Online, an empty list is a real answer and replaces the columns shown. Offline, it only
        // means that nothing is stored, so columns already in the state are left there.
        if (!offline || !columns.isEmpty()) {
            if (!s.data)
                s.data.emplace();
            s.data->insert(element, columns);
            s.columnLoads.insert(element, GammeColumnsLoad{StatusEnum::success});
            s.status = StatusEnum::success;
            emitState(s);
        }
        // With four columns stored and no connection, two states go out: success with the four
        // columns, then error with `failures` one higher, while the element's own load stays at
        // success. With none stored, only the error goes out and the element's load is marked
        // unreachable.
        if (offline) {
            // Offline the element shows what is stored and asks again on its next recheck.
            s.status = StatusEnum::error;
            if (columns.isEmpty())
                s.columnLoads.insert(element, GammeColumnsLoad{StatusEnum::error, true, 0});
            ++s.failures;
            emitState(std::move(s));
            co_return;
        }
        // Reached only with the server's answer, as the offline branch has returned: an empty
        // fallback can't overwrite the stored columns.
        m_boxes.columns.put(event.gammeModeleId, columns);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Routine element" << event.metricId
                          << ": columns not loaded :" << e.what();
        // An exception that is no ApiError gives a null pointer here, hence status 0 and not
        // unreachable. A 403 gives 403 and not unreachable.
        const auto *api = dynamic_cast<const ApiError *>(&e);
        GammeState s = state();
        s.status = StatusEnum::error;
        s.columnLoads.insert(element,
                             GammeColumnsLoad{StatusEnum::error, api && api->isSocketError(),
                                              api ? api->status() : 0});
        ++s.failures;
        emitState(std::move(s));
    }
}

// Unlike the columns, an offline load still ends as success, with the routine types held in the
// stored model, or an empty list when the model or its types are not there.
QCoro::Task<void> GammeBloc::onGetGammeType(const GammeGetGammeTypeEvent &event)
{
    try {
        GammeState s = state();
        s.status = StatusEnum::loading;
        emitState(s);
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
        s = state();
        // The map exists from the first finished load on, so a reader can tell "nothing loaded
        // yet" from a model that has no routine types. Other models' lists in it are kept.
        if (!s.gammeTypes)
            s.gammeTypes.emplace();
        s.gammeTypes->insert(QString::number(event.gammeModeleId), types);
        s.status = StatusEnum::success;
        emitState(std::move(s));
    } catch (const std::exception &e) {
        publishError("routine types not loaded", e);
    }
}

// An unreachable server ends here as an error like any other failure, and the model's list from an
// earlier load stays in the state.
QCoro::Task<void> GammeBloc::onGetGammeRelease(const GammeGetGammeReleaseEvent &event)
{
    try {
        GammeState s = state();
        s.status = StatusEnum::loading;
        emitState(s);
        QList<GammeRelease> releases = co_await m_gammes.getGammeRelease(event.gammeModeleId);
        s = state();
        if (!s.gammeReleases)
            s.gammeReleases.emplace();
        s.gammeReleases->insert(QString::number(event.gammeModeleId), releases);
        s.status = StatusEnum::success;
        emitState(std::move(s));
    } catch (const std::exception &e) {
        publishError("completed routines not loaded", e);
    }
}

// Merges one cell into the element's new line: {12: "a"} given "b" for column 14 becomes {12: "a",
// 14: "b"}. A second value for column 12 replaces the first.
QCoro::Task<void> GammeBloc::onGammeRowAdd(const GammeRowAddEvent &event)
{
    GammeState s = state();
    const MapKey element(QString::number(event.metricId));
    ValueMap line = s.gammeRowMetric.value(element).toMap();
    line.insert(MapKey(event.key), event.value);
    s.gammeRowMetric.insert(element, std::move(line));
    emitState(std::move(s));
    // Nothing is awaited, but the return type needs a coroutine, and this statement makes the
    // function one.
    co_return;
}

QCoro::Task<void> GammeBloc::onClearRow(const GammeClearRowEvent &event)
{
    GammeState s = state();
    s.gammeRowMetric.insert(MapKey(QString::number(event.metricId)), ValueMap());
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> GammeBloc::onAddGammeImport(const GammeImportAddEvent &event)
{
    GammeState s = state();
    s.gammeImport = event.gammeImport;
    s.status = StatusEnum::success;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> GammeBloc::onClearGammeImport(const GammeImportClearEvent &)
{
    GammeState s = state();
    s.gammeImport = ValueMap();
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> GammeBloc::onClearAllRow(const GammeClearAllRowEvent &)
{
    GammeState s = state();
    s.gammeRowMetric = ValueMap();
    s.gammeRowEdit = ValueMap();
    emitState(std::move(s));
    co_return;
}

// The id's text is the key, and it must equal what QString::number gives for the row id in the two
// handlers below. Adding a row already under edit replaces it, along with the cells changed since.
QCoro::Task<void> GammeBloc::onAddRowToEdit(const GammeAddRowToEdit &event)
{
    GammeState s = state();
    s.gammeRowEdit.insert(MapKey(event.row.value("id").textForm()), event.row);
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> GammeBloc::onGammeEditValue(const GammeEditValue &event)
{
    GammeState s = state();
    const MapKey key(QString::number(event.rowId));
    // A row never put under edit gives a null pointer, and one that was cleared gives a value that
    // is no map; both are turned away.
    const Value *row = s.gammeRowEdit.find(key);
    if (!row || !row->isMap()) {
        // Only a row put under edit takes values.
        qCWarning(lcData) << "Routine row" << event.rowId << "is not under edit";
        co_return;
    }
    // `row` points into the map that is written two lines below, so the cells are copied out
    // first.
    ValueMap values = row->toMap();
    values.insert(MapKey(event.key), event.value);
    s.gammeRowEdit.insert(key, std::move(values));
    emitState(std::move(s));
}

// After this, onGammeEditValue ignores cells for the row until onAddRowToEdit brings it back.
QCoro::Task<void> GammeBloc::onGammeEditClearRow(const GammeEditClearRowEvent &event)
{
    GammeState s = state();
    s.gammeRowEdit.insert(MapKey(QString::number(event.rowId)), Value());
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> GammeBloc::onUpdateGammeConfig(const GammeUpdateConfigEvent &event)
{
    GammeState s = state();
    s.documents = event.documents;
    s.gammeRowEditable = event.gammeRowEditable;
    emitState(std::move(s));
    co_return;
}

QList<GammeModeleMetrique> getGammeModeleByMetric(const GammeState &state, qint64 metricId)
{
    if (!state.data)
        return {};
    return state.data->value(QString::number(metricId));
}

GammeColumnsLoad columnsLoadOf(const GammeState &state, qint64 metricId)
{
    return state.columnLoads.value(QString::number(metricId));
}

// The state keeps the invalid types too; they are filtered at each reading.
QList<GammeType> getListGammeType(const GammeState &state, qint64 gammeModeleId)
{
    QList<GammeType> out;
    if (!state.gammeTypes)
        return out;
    for (const GammeType &t : state.gammeTypes->value(QString::number(gammeModeleId))) {
        if (t.isValid)
            out.append(t);
    }
    return out;
}

QList<GammeRelease> getListRelease(const GammeState &state, qint64 gammeModeleId, qint64 processId)
{
    QList<GammeRelease> out;
    if (!state.gammeReleases)
        return out;
    for (const GammeRelease &r : state.gammeReleases->value(QString::number(gammeModeleId))) {
        if (r.processId != processId)
            out.append(r);
    }
    return out;
}

QList<GammeType> getListGammeAssociee(const QList<GammeType> &types, qint64 id)
{
    QList<GammeType> out;
    for (const GammeType &t : types) {
        for (const EquipmentConcern &c : t.equipmentConcern.toList()) {
            if (c.equipmentPicker == id) {
                out.append(t);
                // One match is enough: without leaving the inner loop, a type naming the same
                // equipment twice would be listed twice.
                break;
            }
        }
    }
    return out;
}

AssocieeGammeBloc::AssocieeGammeBloc()
{
    setPublicationLog(lcLogicGamme(), "AssocieeGammeBloc");
    on<AssocieeGammeAddMetriqueChangeEvent>(&AssocieeGammeBloc::onChange);
}

// An empty value is recorded as well, so a metric whose pick was removed differs from one never
// picked, which has no key.
QCoro::Task<void> AssocieeGammeBloc::onChange(const AssocieeGammeAddMetriqueChangeEvent &event)
{
    AssocieeGammeState s = state();
    s.metriqueChanged.insert(event.metricId, event.value);
    s.status = StatusEnum::success;
    emitState(std::move(s));
    co_return;
}

} // namespace tarvik
