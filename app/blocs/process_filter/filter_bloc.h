#pragma once

// The saved filter groups of one board, as the filter sheet lists them, and the user's own
// server-side settings, in which the chosen group of each board is kept ("process_filter").

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "core/value.h"
#include "models/process/tableau.h"

#include <QList>

#include <optional>

namespace tarvik {

class FilterRepository;
class UserSettingRepository;

struct FilterState
{
    QList<ProcessFilterGroup> data;
    StatusEnum status = StatusEnum::unknown;
    // The board the groups are of: a sheet shows only its own board's groups.
    std::optional<qint64> tableauId;

    friend bool operator==(const FilterState &, const FilterState &) = default;
};

struct FilterGetEvent
{
    qint64 tableauId = 0;
};

class FilterBloc : public StateHolder<FilterState>
{
public:
    // `repository` must outlive the holder.
    explicit FilterBloc(FilterRepository &repository);

private:
    QCoro::Task<void> onGet(const FilterGetEvent &event);

    FilterRepository &m_repository;
    quint64 m_loads = 0;
};

// The groups held for the board; empty while another board's are held.
QList<ProcessFilterGroup> filterGroupsOf(const FilterState &state, qint64 tableauId);

struct UserSettingState
{
    ValueMap data;
    StatusEnum status = StatusEnum::unknown;
    // Filter choices the server refused: each one put the board's saved choice back.
    int refusedFilterChoices = 0;
    // Pin filters of a plan that did not reach the server: the filter held before stays.
    int unsavedMapFilters = 0;

    friend bool operator==(const UserSettingState &, const UserSettingState &) = default;
};

struct GetUserSettingEvent
{ };

// The chosen groups of a board (a one-item list of the group's JSON).
struct UpdateUserSettingFilterEvent
{
    qint64 tableauId = 0;
    ValueList value;
};

// The pin filter of a location, saved under "equipment", "filterMap", the location id.
struct UpdateUserSettingMapFilterEvent
{
    qint64 locationId = 0;
    ValueMap filter;
};

class UserSettingBloc : public StateHolder<UserSettingState>
{
public:
    // `repository` must outlive the holder.
    explicit UserSettingBloc(UserSettingRepository &repository);

private:
    QCoro::Task<void> onGet(const GetUserSettingEvent &event);
    QCoro::Task<void> onUpdateFilter(const UpdateUserSettingFilterEvent &event);
    QCoro::Task<void> onUpdateMapFilter(const UpdateUserSettingMapFilterEvent &event);

    UserSettingRepository &m_repository;
};

// ---- selectors ----
// The filter maps the board's list starts with, none when nothing is saved for it.
std::optional<ValueList> selectDefaultFilterQuery(const UserSettingBloc &bloc,
                                                  std::optional<qint64> pageId);
// The id of the board's saved group, null when none.
Value selectSavedFilterId(const UserSettingBloc &bloc, qint64 pageId);
// The pin filter saved for the location, none when it has none.
std::optional<ValueMap> selectFilterMap(const UserSettingBloc &bloc, qint64 locationId);

} // namespace tarvik
