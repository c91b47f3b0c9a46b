#pragma once

// `GammeTypeBloc`: the routine type editor. It lists the routine types of one routine model,
// creates them, shows one as a table and changes its rows; every change goes to the server at
// once as the whole routine type. When the server cannot take it (not reached, or failing) the
// changed routine type is queued (GammeTypeService) for the one replay and the editor goes on
// with it; when the server refuses a change the editor keeps the routine type it had and
// publishes `error`. The replay tells the editor the server's ids of what it sent
// (GammeTypeReplayNotes), so that what it shows and writes next names them.

#include "blocs/gamme/gamme_type_service.h"
#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/routine/gamme.h"

#include <QHash>

#include <functional>
#include <optional>
#include <utility>

namespace tarvik {

class Clock;
class GammeMetricBox;
class GammeModeleBox;
class GammeRepository;
class GammeTypeBox;

struct GammeTypeState
{
    StatusEnum status = StatusEnum::unknown;
    QList<GammeType> gammeTypes;
    std::optional<qint64> gammeActiveId;
    QList<GammeMetric> gammeMetrics;
    // Per routine type id (text): the new-row line, column id (text) to value.
    ValueMap rowAdds;
    // Per row id (text): the values of a row under edit, with its "id".
    ValueMap rowEdits;
    QString searchValue;
    // Counts the failures, so that two in a row are two changes a screen hears.
    int failures = 0;
    // What the last failure stopped, in French, for the screen to translate.
    QString failure;

    friend bool operator==(const GammeTypeState &, const GammeTypeState &) = default;
};

struct GammeTypeGetEvent
{
    qint64 gammeModeleId = 0;
};
struct GammeTypeGetMetricGammeEvent
{
    qint64 gammeModeleId = 0;
};
struct GammeTypeActiveEvent
{
    qint64 gammeTypeId = 0;
};
struct GammeTypeCellAddEvent
{
    QString gammeTypeId;
    QString metricId;
    Value value;
};
struct GammeTypeAddRowEvent
{
    qint64 gammeTypeId = 0;
    std::optional<qint64> orderMetricId;
};
struct GammeTypeAddNewGammeEvent
{
    QString libelle;
    qint64 gammeModeleId = 0;
};
struct GammeTypeValidEvent
{
    qint64 gammeTypeId = 0;
};
struct GameTypeRemoveRowEvent
{
    qint64 gammeTypeId = 0;
    qint64 rowId = 0;
    std::optional<qint64> orderMetricId;
};
struct GameTypeRowEditEvent
{
    ValueMap row;
};
struct GammeTypeRowEditDataEvent
{
    qint64 rowId = 0;
    QString metricId;
    Value value;
};
struct GammeTypeRowEditActionEvent
{
    qint64 gammeTypeId = 0;
    qint64 rowId = 0;
};
struct GammeTypeSearchEvent
{
    QString searchValue;
};
struct GammeTypeDuplicateEvent
{
    qint64 gammeTypeId = 0;
    ValueMap row;
    std::optional<qint64> orderMetricId;
};

// The stored routine types (with the ones queued), models and columns; they must outlive the
// holder.
struct GammeTypeBoxes
{
    GammeTypeBox &types;
    const GammeModeleBox &models;
    const GammeMetricBox &columns;
};

class GammeTypeBloc : public StateHolder<GammeTypeState>
{
public:
    // All must outlive the holder.
    GammeTypeBloc(GammeRepository &gammes, GammeTypeBoxes boxes, const Clock &clock);

    GammeTypeService &service() { return m_service; }
    // The routine type shown as a table, if it is listed.
    std::optional<GammeType> activeGammeType() const;

    // From the replay: a routine type made on the device has the server's id; a picture kept on
    // the device is on the server ({"id", "path"}) or was given up (none); a routine type made
    // on the device was given up. What the editor shows follows at once, and so does every
    // write it makes from now on, one under way included.
    void serverIdGiven(qint64 local, qint64 server);
    void pictureDone(const QString &key, const std::optional<ValueMap> &uploaded);
    void givenUp(qint64 local);

private:
    enum class Write { accepted, queued, refused };
    struct WriteResult
    {
        Write outcome = Write::refused;
        GammeType type;
    };

    // Sends the whole routine type; queues it when the server cannot take it now.
    QCoro::Task<WriteResult> updateGammeType(GammeType type);
    // The routine type with what the replay has told of it: its server id, its pictures' ids.
    GammeType resolved(GammeType type) const;
    void followReplay(GammeTypeState &s) const;
    // A picked file uploaded, or kept locally offline; none when the server refused it.
    QCoro::Task<std::optional<ValueMap>> storePicture(QString path, qint64 gammeTypeId);
    // Publishes the current state with `change` applied and, when given, `status` set.
    void publish(std::optional<StatusEnum> status,
                 const std::function<void(GammeTypeState &)> &change = {});
    // `failed` says what did not happen, in French (a uiKey).
    void publishError(QStringView failed, const char *what, const std::exception *e = nullptr);
    std::optional<GammeType> find(qint64 gammeTypeId) const;
    void replace(const GammeType &type, GammeTypeState &s) const;
    bool isPictureColumn(const QString &metricId) const;
    qint64 newRowId(const QList<ValueMap> &rows) const;

    QCoro::Task<void> onGammeTypeGet(const GammeTypeGetEvent &event);
    QCoro::Task<void> onGammeTypeMetricGet(const GammeTypeGetMetricGammeEvent &event);
    QCoro::Task<void> onGammeTypeActive(const GammeTypeActiveEvent &event);
    QCoro::Task<void> onGammeTypeCellAdd(const GammeTypeCellAddEvent &event);
    QCoro::Task<void> onGammeTypeAddRow(const GammeTypeAddRowEvent &event);
    QCoro::Task<void> onAddNewGamme(const GammeTypeAddNewGammeEvent &event);
    QCoro::Task<void> onValidGamme(const GammeTypeValidEvent &event);
    QCoro::Task<void> onRemoveGammeRow(const GameTypeRemoveRowEvent &event);
    QCoro::Task<void> onAddEditGammeRowEvent(const GameTypeRowEditEvent &event);
    QCoro::Task<void> onEditRowEvent(const GammeTypeRowEditDataEvent &event);
    QCoro::Task<void> onEditRowActionEvent(const GammeTypeRowEditActionEvent &event);
    QCoro::Task<void> onGammeTypeSearchEvent(const GammeTypeSearchEvent &event);
    QCoro::Task<void> onGammeTypeDuplicateRow(const GammeTypeDuplicateEvent &event);

    GammeRepository &m_gammes;
    GammeTypeBoxes m_boxes;
    const Clock &m_clock;
    GammeTypeService m_service;
    // Writes of routine types one after the other: each starts from what the one before left,
    // so two quick changes do not overwrite each other.
    AsyncLock m_writes;
    // What the replay told, for the program's run.
    QHash<qint64, qint64> m_serverIds;
    QList<std::pair<QString, std::optional<ValueMap>>> m_pictures;
};

} // namespace tarvik
