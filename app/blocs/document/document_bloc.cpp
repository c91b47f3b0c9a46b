/*
 * One request to the repository feeds both the box and the published state. A failure is first
 * caught whole, then sorted: when the server is unreachable the stored documents are published as
 * a success, and anything else is logged and published as an error with an empty list.
 */
#include "blocs/document/document_bloc.h"

#include "blocs/document/document_log.h"
#include "blocs/equipment/equipment_failures.h"
#include "repositories/document_repository.h"
#include "storages/asset_boxes.h"

#include <exception>

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicDocument, logic, document)

DocumentBloc::DocumentBloc(DocumentRepository &repository, DocumentBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicDocument(), "DocumentBloc");
    on<DocumentGetEvent>(&DocumentBloc::onGet);
}

// An empty library does not count as loaded, so a request after it, or after an error, fetches
// again.
QCoro::Task<void> DocumentBloc::onGet(const DocumentGetEvent &)
{
    // Loaded once: a second request joins the first.
    if (!state().documents.isEmpty() || m_loading)
        co_return;
    // Set before the first suspension, so that a request arriving while the server is awaited
    // returns at once.
    m_loading = true;
    const auto publish = [this](QList<Document> documents, StatusEnum status) {
        emitState({std::move(documents), status});
    };
    publish({}, StatusEnum::loading);
    std::exception_ptr failure;
    try {
        QList<Document> fetched = co_await m_repository.getDocuments();
        m_loading = false;
        // Written before the move below empties the list.
        m_box.addAll(fetched);
        publish(std::move(fetched), StatusEnum::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    m_loading = false;
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        // The library's documents are those no equipment holds.
        QList<Document> stored;
        try {
            for (const Document &d : m_box.getAll().values()) {
                if (!d.equipmentId)
                    stored.append(d);
            }
        } catch (const std::exception &) {
            logFailure("Reading the stored documents", std::current_exception());
        }
        publish(std::move(stored), StatusEnum::success);
        co_return;
    }
    logFailure("Loading the document library", failure);
    publish({}, StatusEnum::error);
}

} // namespace tarvik
