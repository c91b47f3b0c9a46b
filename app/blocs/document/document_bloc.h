#pragma once

// The company's document library: loaded once from the server and kept in the store, the stored
// copy when the server cannot be reached.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/document/document.h"

#include <QList>

#include <optional>

namespace tarvik {

class DocumentBox;
class DocumentRepository;

struct DocumentState
{
    QList<Document> documents;
    std::optional<StatusEnum> status = StatusEnum::unknown;

    friend bool operator==(const DocumentState &, const DocumentState &) = default;
};

struct DocumentGetEvent
{ };

class DocumentBloc : public StateHolder<DocumentState>
{
public:
    DocumentBloc(DocumentRepository &repository, DocumentBox &box);

private:
    QCoro::Task<void> onGet(const DocumentGetEvent &event);

    DocumentRepository &m_repository;
    DocumentBox &m_box;
    bool m_loading = false;
};

// The library's documents.
inline const QList<Document> &selectDocuments(const DocumentBloc &bloc)
{
    return bloc.state().documents;
}

} // namespace tarvik
