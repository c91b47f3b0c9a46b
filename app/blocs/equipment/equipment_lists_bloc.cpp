/*
 * Loads the documents, risks, stock and reservations of one equipment or article. A get event
 * takes a load number, reads the box or asks the repository, writes what was fetched to the box,
 * and shows it only if no newer load has started since. Documents have their own flow, with a
 * cache in the state; the other three share one template, which their constructors feed with
 * functions to fetch, read and store. An offline failure still ends in a success, while the others
 * are logged and published as an error.
 */
#include "blocs/equipment/equipment_lists_bloc.h"

#include "blocs/equipment/equipment_failures.h"
#include "blocs/equipment/equipment_log.h"
#include "repositories/document_repository.h"
#include "repositories/risk_repository.h"
#include "repositories/saisie_repository.h"
#include "repositories/stock_repositories.h"
#include "storages/asset_boxes.h"

namespace tarvik {

EquipmentDocumentBloc::EquipmentDocumentBloc(DocumentRepository &repository, DocumentBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicEquipment(), "EquipmentDocumentBloc");
    on<EquipmentDocumentGetEvent>(&EquipmentDocumentBloc::onGet);
}

QCoro::Task<void> EquipmentDocumentBloc::onGet(const EquipmentDocumentGetEvent &event)
{
    // Compared with m_loads after the wait: if loads 1 and 2 have started, the answer to 1 finds
    // m_loads at 2 and leaves the shown data and status alone.
    const quint64 load = ++m_loads;
    const qint64 id = event.equipmentId;
    const auto publish = [this](QList<Document> data, StatusEnum status) {
        EquipmentDocumentState next = state();
        next.data = std::move(data);
        next.status = status;
        emitState(std::move(next));
    };
    std::exception_ptr failure;
    QList<Document> stored;
    try {
        for (const Document &d : m_box.getAll().values()) {
            if (d.equipmentId == id)
                stored.append(d);
        }
        if (!stored.isEmpty()) {
            publish(stored, StatusEnum::success);
            co_return;
        }
        // An id not fetched before gives an empty list, so the previous equipment's documents do
        // not stay shown under the new request.
        publish(state().cache.value(id), StatusEnum::loading);
        const QList<Document> fetched = co_await m_repository.getDocumentsByEquipment(id);
        m_box.addAll(fetched);
        // Read again after the wait, because another load may have changed the state. An overtaken
        // answer still enters the cache under its own id, and the box above.
        EquipmentDocumentState next = state();
        next.cache.insert(id, fetched);
        if (load == m_loads) {
            next.data = fetched;
            next.status = StatusEnum::success;
        }
        emitState(std::move(next));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (load != m_loads)
        co_return;
    // A filled stored list has already returned, so being offline here normally gives a success
    // with no documents.
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        publish(stored, StatusEnum::success);
        co_return;
    }
    logFailure("Loading an equipment's documents", failure);
    publish(state().data, StatusEnum::error);
}

template<class T>
QCoro::Task<void> EquipmentListBloc<T>::load(qint64 id)
{
    const quint64 load = ++m_loads;
    const auto publish = [this](QList<T> data, StatusEnum status) {
        // The base class depends on T, so emitState is only found through this->.
        this->emitState(EquipmentListState<T>{std::move(data), status});
    };
    publish({}, StatusEnum::loading);
    std::exception_ptr failure;
    try {
        if (m_storedFirst) {
            QList<T> stored = m_stored(id);
            if (!stored.isEmpty()) {
                publish(std::move(stored), StatusEnum::success);
                co_return;
            }
        }
        const QList<T> fetched = co_await m_fetch(id);
        m_store(fetched);
        // A later load owns the list now.
        if (load == m_loads)
            publish(fetched, StatusEnum::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (load != m_loads)
        co_return;
    // Reading the stored copy can throw too; that exception then replaces the offline one and ends
    // in the error state below.
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        try {
            publish(m_stored(id), StatusEnum::success);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    logFailure("Loading an equipment's list", failure);
    publish(this->state().data, StatusEnum::error);
}

// load is only declared in the header, so each record type needs its instantiation here; a list of
// a new type without one would fail to link.
template class EquipmentListBloc<Risk>;
template class EquipmentListBloc<Stock>;
template class EquipmentListBloc<Saisie>;

namespace {

// The stored records of one equipment, by the field that names it.
template<class Record, class RecordBox, class Field>
auto storedOf(RecordBox &box, Field Record::*field)
{
    // Holds the box by reference, so the box must outlive the holder that keeps this function.
    return [&box, field](qint64 id) {
        QList<Record> out;
        for (const Record &r : box.getAll().values()) {
            if (r.*field == id)
                out.append(r);
        }
        return out;
    };
}

} // namespace

EquipmentRiskBloc::EquipmentRiskBloc(RiskRepository &repository, RiskBox &box)
    : EquipmentListBloc<Risk>(
            [&repository](qint64 id) { return repository.getRisksByEquipment(id); },
            storedOf(box, &Risk::equipmentId),
            [&box](const QList<Risk> &risks) { box.addAll(risks); }, true)
{
    setPublicationLog(lcLogicEquipment(), "EquipmentRiskBloc");
    on<EquipmentRiskGetEvent>(&EquipmentRiskBloc::onGet);
}

EquipmentStockBloc::EquipmentStockBloc(StockRepository &repository, StockBox &box)
    : EquipmentListBloc<Stock>(
            [&repository](qint64 id) { return repository.getEquipementStock(id); },
            storedOf(box, &Stock::equipmentId),
            [&box](const QList<Stock> &stock) { box.addAll(stock); }, false)
{
    setPublicationLog(lcLogicEquipment(), "EquipmentStockBloc");
    on<EquipmentStockGetEvent>(&EquipmentStockBloc::onGet);
}

// Reservations are matched on the article's id, unlike risks and stock. The final false asks the
// server first, so the box is read only when offline.
EquipmentSaisieBloc::EquipmentSaisieBloc(SaisieRepository &repository, SaisieBox &box)
    : EquipmentListBloc<Saisie>(
            [&repository](qint64 id) { return repository.getSaisiesReservations(id); },
            storedOf(box, &Saisie::articleID),
            [&box](const QList<Saisie> &saisies) { box.addAll(saisies); }, false)
{
    setPublicationLog(lcLogicEquipment(), "EquipmentSaisieBloc");
    on<EquipmentSaisieGetReservationEvent>(&EquipmentSaisieBloc::onGet);
}

} // namespace tarvik
