/*
 * Two holders: one loads the filter groups of a board, the other loads and saves the user's
 * settings. Both publish loading, then success or error. A saved choice is sent as part of its
 * whole settings value, then merged into the settings held when the answer comes, because the
 * state may have changed during the wait. The functions outside the classes read filters back from
 * the published state.
 */
#include "blocs/process_filter/filter_bloc.h"

#include "blocs/process_filter/filter_query.h"
#include "blocs/process_filter/process_filter_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/filter_repository.h"
#include "repositories/user_setting_repository.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicProcessFilter, logic, process_filter)

FilterBloc::FilterBloc(FilterRepository &repository) : m_repository(repository)
{
    setPublicationLog(lcLogicProcessFilter(), "FilterBloc");
    on<FilterGetEvent>(&FilterBloc::onGet);
}

QCoro::Task<void> FilterBloc::onGet(const FilterGetEvent &event)
{
    // Numbers this load, so that only the latest may publish its result. If load 1 for board 4 is
    // still waiting when load 2 for board 9 starts, the counter is 2 and the answer to load 1 is
    // dropped.
    const quint64 load = ++m_loads;
    const qint64 board = event.tableauId;
    FilterState s = state();
    // Another board's groups are not this board's: they go before this board's are asked.
    if (s.tableauId != board)
        s.data.clear();
    // Set together with the loading status, so the groups in the state are tied to the right board
    // from the start.
    s.tableauId = board;
    s.status = StatusEnum::loading;
    emitState(s);
    try {
        QList<ProcessFilterGroup> groups = co_await m_repository.getFilters(board);
        if (load != m_loads)
            co_return;
        emitState(FilterState{std::move(groups), StatusEnum::success, board});
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Filters of board" << board << "not loaded:" << e.what();
        if (load != m_loads)
            co_return;
        // Groups already held for the same board survive a failed reload; after a change of board
        // the list is empty.
        FilterState failed = state();
        failed.status = StatusEnum::error;
        emitState(std::move(failed));
    }
}

// Gives an empty list while the state belongs to another board, so a screen never shows groups
// that are not its own.
QList<ProcessFilterGroup> filterGroupsOf(const FilterState &state, qint64 tableauId)
{
    return state.tableauId == tableauId ? state.data : QList<ProcessFilterGroup>{};
}

UserSettingBloc::UserSettingBloc(UserSettingRepository &repository) : m_repository(repository)
{
    on<GetUserSettingEvent>(&UserSettingBloc::onGet);
    // Saves in the order chosen, so that the last choice is the one the server keeps.
    on<UpdateUserSettingFilterEvent>(&UserSettingBloc::onUpdateFilter, Processing::Sequential);
    on<UpdateUserSettingMapFilterEvent>(&UserSettingBloc::onUpdateMapFilter,
                                        Processing::Sequential);
}

QCoro::Task<void> UserSettingBloc::onGet(const GetUserSettingEvent &)
{
    UserSettingState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    try {
        ValueMap settings = co_await m_repository.getAllSettings();
        // The answer replaces the whole settings map, while the counters of failed saves carry
        // over from the current state.
        UserSettingState loaded = state();
        loaded.data = std::move(settings);
        loaded.status = StatusEnum::success;
        emitState(std::move(loaded));
    } catch (const std::exception &e) {
        qCWarning(lcData) << "User settings not loaded:" << e.what();
        UserSettingState failed = state();
        failed.status = StatusEnum::error;
        emitState(std::move(failed));
    }
}

QCoro::Task<void> UserSettingBloc::onUpdateFilter(const UpdateUserSettingFilterEvent &event)
{
    // Choices are keyed by the board id as text: board 12 is stored under "12".
    const MapKey board(QString::number(event.tableauId));
    const Value &held = state().data.value("process_filter");
    // An empty map counts as no saved filters, just like a missing one.
    const bool heldFilters = held.isMap() && !held.toMap().isEmpty();
    ValueMap filters = heldFilters ? held.toMap() : ValueMap{};
    // Kept for undoing a refused save. No value means the board had no choice, so the undo removes
    // the entry.
    const std::optional<Value> before
            = filters.contains(board) ? std::optional<Value>(filters.value(board)) : std::nullopt;
    filters.insert(board, Value(event.value));
    UserSettingState pending = state();
    pending.status = StatusEnum::loading;
    // Boards already saved take the new choice at once; a first choice enters the settings once
    // the server has it.
    if (heldFilters)
        pending.data.insert("process_filter", Value(filters));
    emitState(pending);
    try {
        // Sends the choices of all boards together. With choice A held for board 4 and B picked
        // for board 9, the value sent has both "4" and "9".
        co_await m_repository.updateSetting(QStringLiteral("process_filter"), Value(filters));
        UserSettingState saved = state();
        // Starts from the map held now and changes only this board's entry; this is also where a
        // first choice enters the settings.
        ValueMap merged = saved.data.value("process_filter").isMap()
                ? saved.data.value("process_filter").toMap()
                : ValueMap{};
        merged.insert(board, Value(event.value));
        saved.data.insert("process_filter", Value(std::move(merged)));
        saved.status = StatusEnum::success;
        emitState(std::move(saved));
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Filter choice of board" << event.tableauId
                          << "not saved:" << e.what();
        UserSettingState failed = state();
        failed.status = StatusEnum::error;
        // Unsent for want of a network, the choice stays on the device for this session; one
        // the server refused gives way to the choice it holds.
        const auto *api = dynamic_cast<const ApiError *>(&e);
        // An exception that is not an API error is treated like a refusal.
        if (!api || !api->isSocketError()) {
            // A first choice was never put into the state, so there is nothing to undo.
            if (heldFilters) {
                // Only this board's entry is put back; the other boards keep what they hold now.
                ValueMap restored = failed.data.value("process_filter").isMap()
                        ? failed.data.value("process_filter").toMap()
                        : ValueMap{};
                if (before)
                    restored.insert(board, *before);
                else
                    restored.remove(board);
                failed.data.insert("process_filter", Value(std::move(restored)));
            }
            // A count, not a flag, so a second refusal in a row still changes the state.
            ++failed.refusedFilterChoices;
        }
        emitState(std::move(failed));
    }
}

namespace {

// Reads any value that is not a map as an empty one, so nested lookups need no checks of their
// own. An empty map comes back empty.
ValueMap nonEmptyMap(const Value &value)
{
    return value.isMap() ? value.toMap() : ValueMap{};
}

} // namespace

QCoro::Task<void> UserSettingBloc::onUpdateMapFilter(const UpdateUserSettingMapFilterEvent &event)
{
    // Only the status changes before the save; the new filter enters the state once the server has
    // it, so a failure needs no undo.
    UserSettingState pending = state();
    pending.status = StatusEnum::loading;
    emitState(pending);
    // The whole "equipment" value goes to the server; its other entries stay as they are.
    ValueMap equipment = nonEmptyMap(state().data.value("equipment"));
    ValueMap filters = nonEmptyMap(equipment.value("filterMap"));
    filters.insert(MapKey(QString::number(event.locationId)), Value(event.filter));
    equipment.insert("filterMap", Value(std::move(filters)));
    try {
        co_await m_repository.updateSetting(QStringLiteral("equipment"), Value(equipment));
        UserSettingState saved = state();
        // Another location's filter saved meanwhile is kept.
        ValueMap heldEquipment = nonEmptyMap(saved.data.value("equipment"));
        ValueMap heldFilters = nonEmptyMap(heldEquipment.value("filterMap"));
        heldFilters.insert(MapKey(QString::number(event.locationId)), Value(event.filter));
        heldEquipment.insert("filterMap", Value(std::move(heldFilters)));
        saved.data.insert("equipment", Value(std::move(heldEquipment)));
        saved.status = StatusEnum::success;
        emitState(std::move(saved));
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Pin filter of location" << event.locationId
                          << "not saved:" << e.what();
        UserSettingState failed = state();
        failed.status = StatusEnum::error;
        // Counts every failed save, a network failure included, unlike the refusals of board
        // choices.
        ++failed.unsavedMapFilters;
        emitState(std::move(failed));
    }
}

// Looks under "equipment", then "filterMap", then the location id as text. A missing level gives
// no value, while a stored empty filter is returned as an empty map.
std::optional<ValueMap> selectFilterMap(const UserSettingBloc &bloc, qint64 locationId)
{
    const ValueMap filters
            = nonEmptyMap(nonEmptyMap(bloc.state().data.value("equipment")).value("filterMap"));
    const Value *filter = filters.find(MapKey(QString::number(locationId)));
    if (!filter || !filter->isMap())
        return std::nullopt;
    return filter->toMap();
}

std::optional<ValueList> selectDefaultFilterQuery(const UserSettingBloc &bloc,
                                                  std::optional<qint64> pageId)
{
    return defaultFilterQuery(bloc.state().data, pageId);
}

Value selectSavedFilterId(const UserSettingBloc &bloc, qint64 pageId)
{
    return savedFilterId(bloc.state().data, pageId);
}

} // namespace tarvik
