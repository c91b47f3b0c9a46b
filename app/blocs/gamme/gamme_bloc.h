#pragma once

// `GammeBloc`: the routine elements of process forms share it. It keeps, for every routine model
// met, its columns (per routine element), its routine types and its completed routines, the
// pending import choice, the cells of rows being added or edited, and two flags of the routine
// element built last. `AssocieeGammeBloc` keeps the last equipment or article picked in the
// process, for the elements that fill themselves.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/routine/gamme.h"

#include <QHash>
#include <QMap>

#include <optional>

namespace tarvik {

class GammeMetricBox;
class GammeModeleBox;
class GammeRepository;

// How the last load of a routine element's columns went, for the element to show a spinner, its
// columns or why they did not come.
struct GammeColumnsLoad
{
    StatusEnum status = StatusEnum::unknown;
    // Offline or no answer in time; otherwise the answer's status (0 for an answer not read).
    bool unreachable = false;
    int httpStatus = 0;

    friend bool operator==(const GammeColumnsLoad &, const GammeColumnsLoad &) = default;
};

struct GammeState
{
    // By routine element id (text).
    std::optional<QMap<QString, QList<GammeModeleMetrique>>> data;
    // By routine element id (text).
    QMap<QString, GammeColumnsLoad> columnLoads;
    StatusEnum status = StatusEnum::unknown;
    // By routine model id (text).
    std::optional<QMap<QString, QList<GammeType>>> gammeTypes;
    std::optional<QMap<QString, QList<GammeRelease>>> gammeReleases;
    // {"type": "Gamme Type" or "Gamme Release", "value": id as text}.
    ValueMap gammeImport;
    // By element id (text), then column id: the new-row line of each element.
    ValueMap gammeRowMetric;
    // By row id (text): rows being edited; a cleared one keeps its key with no value.
    ValueMap gammeRowEdit;
    ValueMap gammeActive;
    bool documents = false;
    bool gammeRowEditable = false;
    // Counts the failed loads, so that each one is a change a screen hears.
    int failures = 0;

    friend bool operator==(const GammeState &, const GammeState &) = default;
};

struct GammeGetGammeMetricEvent
{
    qint64 gammeModeleId = 0;
    qint64 metricId = 0;
    // A recheck in the background: a failure already shown stays until the answer.
    bool quiet = false;
};
struct GammeGetGammeTypeEvent
{
    qint64 gammeModeleId = 0;
};
struct GammeGetGammeReleaseEvent
{
    qint64 gammeModeleId = 0;
};
struct GammeRowAddEvent
{
    QString key;
    Value value;
    qint64 metricId = 0;
};
struct GammeClearRowEvent
{
    qint64 metricId = 0;
};
struct GammeImportAddEvent
{
    ValueMap gammeImport;
};
struct GammeImportClearEvent
{ };
struct GammeClearAllRowEvent
{ };
struct GammeAddRowToEdit
{
    ValueMap row;
};
struct GammeEditValue
{
    qint64 rowId = 0;
    QString key;
    Value value;
};
struct GammeEditClearRowEvent
{
    qint64 rowId = 0;
};
struct GammeUpdateConfigEvent
{
    bool documents = false;
    bool gammeRowEditable = false;
};

// The stored columns and models the loads fall back on offline; they must outlive the holder.
struct GammeBoxes
{
    GammeMetricBox &columns;
    const GammeModeleBox &models;
};

class GammeBloc : public StateHolder<GammeState>
{
public:
    GammeBloc(GammeRepository &gammes, GammeBoxes boxes);

private:
    void publishError(const char *what, const std::exception &e);

    QCoro::Task<void> onGetGammeMetric(const GammeGetGammeMetricEvent &event);
    QCoro::Task<void> onGetGammeType(const GammeGetGammeTypeEvent &event);
    QCoro::Task<void> onGetGammeRelease(const GammeGetGammeReleaseEvent &event);
    QCoro::Task<void> onGammeRowAdd(const GammeRowAddEvent &event);
    QCoro::Task<void> onClearRow(const GammeClearRowEvent &event);
    QCoro::Task<void> onAddGammeImport(const GammeImportAddEvent &event);
    QCoro::Task<void> onClearGammeImport(const GammeImportClearEvent &event);
    QCoro::Task<void> onClearAllRow(const GammeClearAllRowEvent &event);
    QCoro::Task<void> onAddRowToEdit(const GammeAddRowToEdit &event);
    QCoro::Task<void> onGammeEditValue(const GammeEditValue &event);
    QCoro::Task<void> onGammeEditClearRow(const GammeEditClearRowEvent &event);
    QCoro::Task<void> onUpdateGammeConfig(const GammeUpdateConfigEvent &event);

    GammeRepository &m_gammes;
    GammeBoxes m_boxes;
};

// The columns stored for a routine element; empty when none.
QList<GammeModeleMetrique> getGammeModeleByMetric(const GammeState &state, qint64 metricId);
// How the columns of a routine element last loaded; unknown before any load.
GammeColumnsLoad columnsLoadOf(const GammeState &state, qint64 metricId);
// The model's valid routine types; [] when none are loaded.
QList<GammeType> getListGammeType(const GammeState &state, qint64 gammeModeleId);
// The model's completed routines of other processes than `processId`.
QList<GammeRelease> getListRelease(const GammeState &state, qint64 gammeModeleId, qint64 processId);
// The routine types concerning equipment (or article) `id`, in order.
QList<GammeType> getListGammeAssociee(const QList<GammeType> &types, qint64 id);

struct AssocieeGammeState
{
    StatusEnum status = StatusEnum::unknown;
    QMap<qint64, std::optional<qint64>> metriqueChanged;

    friend bool operator==(const AssocieeGammeState &, const AssocieeGammeState &) = default;
};

struct AssocieeGammeAddMetriqueChangeEvent
{
    qint64 metricId = 0;
    std::optional<qint64> value;
};

class AssocieeGammeBloc : public StateHolder<AssocieeGammeState>
{
public:
    AssocieeGammeBloc();

private:
    QCoro::Task<void> onChange(const AssocieeGammeAddMetriqueChangeEvent &event);
};

} // namespace tarvik
