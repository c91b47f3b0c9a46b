#pragma once

// Documents of the company, of a category and of an equipment, and the document categories.

#include "models/document/document.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

class DocumentRepository
{
public:
    explicit DocumentRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<Document>> getDocuments();
    QCoro::Task<QList<Document>> getDocumentsByCategoryId(qint64 categoryId);
    // Each document carries `equipmentId`, whatever the server said.
    QCoro::Task<QList<Document>> getDocumentsByEquipment(qint64 equipmentId);
    QCoro::Task<QList<Category>> getCategories();

private:
    ApiClient &m_api;
};

} // namespace tarvik
