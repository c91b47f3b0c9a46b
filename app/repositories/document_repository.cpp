/*
 * Reads lists of documents and categories, each method awaiting one GET and passing the body to a
 * list reader with a function that builds one item. Only the equipment list also hands its reader
 * the id that was asked for.
 */
#include "repositories/document_repository.h"

#include "core/json_reader.h"
#include "repositories/answer_picks.h"

namespace tarvik {

namespace {

// id, libelle and type must be present, while code may be missing without failing the category.
Category readCategory(const ValueMap &json)
{
    Category c;
    c.id = json::required<qint64>(json, "id");
    c.libelle = json::required<QString>(json, "libelle");
    c.type = json::required<qint64>(json, "type");
    c.code = json::maybe<QString>(json, "code");
    return c;
}

} // namespace

QCoro::Task<QList<Document>> DocumentRepository::getDocuments()
{
    const Value body = co_await call::get(m_api, QStringLiteral("/api/v3/document/get"));
    co_return answer::readList<Document>(body, &Document::fromJson);
}

QCoro::Task<QList<Document>> DocumentRepository::getDocumentsByCategoryId(qint64 categoryId)
{
    const Value body
            = co_await call::get(m_api, call::withId("/api/document/get_documents/", categoryId));
    co_return answer::readList<Document>(body, &Document::fromJson);
}

QCoro::Task<QList<Document>> DocumentRepository::getDocumentsByEquipment(qint64 equipmentId)
{
    // The id sits inside this path, so the last segment is added after it: equipment 12 asks for
    // /api/equipement/get-documents/12/Documents.
    const Value body
            = co_await call::get(m_api,
                                 call::withId("/api/equipement/get-documents/", equipmentId)
                                         + QStringLiteral("/Documents"));
    co_return answer::readListWith<Document>(body, "equipmentId", equipmentId, &Document::fromJson);
}

QCoro::Task<QList<Category>> DocumentRepository::getCategories()
{
    const Value body = co_await call::get(m_api, QStringLiteral("/api/document/get_categories"));
    co_return answer::readList<Category>(body, &readCategory);
}

} // namespace tarvik
