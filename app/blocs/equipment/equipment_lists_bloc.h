#pragma once

// The lists that belong to one equipment or article: its documents and risks (the stored copy
// first), its stock and reservations (the server first, the stored copy offline). Each holder
// shows the equipment asked for last: an answer for an earlier request is dropped.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/document/document.h"
#include "models/risk/risk.h"
#include "models/stock/stock.h"

#include <QHash>

#include <functional>
#include <optional>

namespace tarvik {

class DocumentBox;
class DocumentRepository;
class RiskBox;
class RiskRepository;
class SaisieBox;
class SaisieRepository;
class StockBox;
class StockRepository;

struct EquipmentDocumentState
{
    QList<Document> data;
    // The documents fetched in this run, by equipment; not compared.
    QHash<qint64, QList<Document>> cache;
    std::optional<StatusEnum> status = StatusEnum::unknown;

    friend bool operator==(const EquipmentDocumentState &a, const EquipmentDocumentState &b)
    {
        return a.data == b.data && a.status == b.status;
    }
};

struct EquipmentDocumentGetEvent
{
    qint64 equipmentId = 0;
};

class EquipmentDocumentBloc : public StateHolder<EquipmentDocumentState>
{
public:
    EquipmentDocumentBloc(DocumentRepository &repository, DocumentBox &box);

private:
    QCoro::Task<void> onGet(const EquipmentDocumentGetEvent &event);

    DocumentRepository &m_repository;
    DocumentBox &m_box;
    quint64 m_loads = 0;
};

// The shape the risk, stock and reservation states share.
template<class T>
struct EquipmentListState
{
    QList<T> data;
    std::optional<StatusEnum> status = StatusEnum::unknown;

    friend bool operator==(const EquipmentListState &, const EquipmentListState &) = default;
};

using EquipmentRiskState = EquipmentListState<Risk>;
using EquipmentStockState = EquipmentListState<Stock>;
using EquipmentSaisieState = EquipmentListState<Saisie>;

struct EquipmentRiskGetEvent
{
    qint64 equipmentId = 0;
};
struct EquipmentStockGetEvent
{
    qint64 equipmentId = 0;
};
struct EquipmentSaisieGetReservationEvent
{
    qint64 articleId = 0;
};

// One list of an equipment: `fetch` asks the server, `stored` reads the local copy of the id,
// `store` writes what the server gave.
template<class T>
class EquipmentListBloc : public StateHolder<EquipmentListState<T>>
{
public:
    using Fetch = std::function<QCoro::Task<QList<T>>(qint64 id)>;
    using Stored = std::function<QList<T>(qint64 id)>;
    using StoreAll = std::function<void(const QList<T> &)>;

    EquipmentListBloc(Fetch fetch, Stored stored, StoreAll store, bool storedFirst)
        : m_fetch(std::move(fetch)), m_stored(std::move(stored)), m_store(std::move(store)),
          m_storedFirst(storedFirst)
    { }

protected:
    QCoro::Task<void> load(qint64 id);

private:
    Fetch m_fetch;
    Stored m_stored;
    StoreAll m_store;
    bool m_storedFirst;
    quint64 m_loads = 0;
};

class EquipmentRiskBloc : public EquipmentListBloc<Risk>
{
public:
    EquipmentRiskBloc(RiskRepository &repository, RiskBox &box);

private:
    QCoro::Task<void> onGet(const EquipmentRiskGetEvent &event) { return load(event.equipmentId); }
};

class EquipmentStockBloc : public EquipmentListBloc<Stock>
{
public:
    EquipmentStockBloc(StockRepository &repository, StockBox &box);

private:
    QCoro::Task<void> onGet(const EquipmentStockGetEvent &event) { return load(event.equipmentId); }
};

class EquipmentSaisieBloc : public EquipmentListBloc<Saisie>
{
public:
    EquipmentSaisieBloc(SaisieRepository &repository, SaisieBox &box);

private:
    QCoro::Task<void> onGet(const EquipmentSaisieGetReservationEvent &event)
    {
        return load(event.articleId);
    }
};

} // namespace tarvik
