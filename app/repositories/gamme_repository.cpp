/*
 * Sends routine requests through a shared ApiClient, held by reference, so the client must outlive
 * the repository and its pending calls. A method builds a path or body, awaits the answer, then
 * reads it into model objects or hands it back raw. A failed request surfaces as an exception at
 * the co_await; getImagePath and createArticleReservationPoint catch it and log a warning, the
 * other methods let it reach the caller. Nothing is kept between calls.
 */
#include "repositories/gamme_repository.h"

#include "config/api_client.h"
#include "core/log.h"
#include "repositories/answer_shapes.h"

#include <QDebug>

namespace tarvik {

namespace {

// The number is appended as is, so the prefix must bring its own closing slash:
// "/api/fichier/get/" with 12 gives "/api/fichier/get/12".
QString withId(const char *prefix, qint64 id)
{
    return QLatin1StringView(prefix) + QString::number(id);
}

// The form in which routine processes keep their pictures.
ValueMap idAndPath(const Value &body)
{
    // A missing body still yields both keys, so callers read the same shape whether or not a file
    // came back.
    if (body.isNull())
        return ValueMap{{"id", Value()}, {"path", Value()}};
    const ValueMap &file = answer::object(body);
    // Keeps just these two keys; whatever else the server tells about the file is dropped here.
    return ValueMap{{"id", file.value("id")}, {"path", file.value("path")}};
}

} // namespace

QCoro::Task<QList<GammeType>> GammeRepository::getGammeType(qint64 gammeModeleId)
{
    QCoro::Task<ApiResponse> call = m_api.get(withId("/api/gamme/get_gamme/", gammeModeleId));
    const ApiResponse response = co_await call;
    co_return answer::readList<GammeType>(response.data, &GammeType::fromJson);
}

// The type is taken by value so that the coroutine owns it: the caller's object may change or go
// away while the request is pending.
QCoro::Task<GammeType> GammeRepository::updateGammeType(GammeType type)
{
    // The body needs a list of generic values, so the rows are converted one by one. Their order
    // is kept.
    ValueList rows;
    rows.reserve(type.rawData.size());
    for (const ValueMap &row : type.rawData)
        rows.append(row);
    // The server takes comment, config and concerned equipment from elsewhere: always cleared.
    ValueMap body{{"comment", Value()},
                  {"config", ValueList()},
                  {"equipmentConcern", ValueList()},
                  {"id", type.id},
                  {"isValid", type.isValid},
                  {"libelle", type.libelle},
                  {"rawData", std::move(rows)},
                  {"gammeModele", type.gammeModeleId}};
    QCoro::Task<ApiResponse> call
            = m_api.put(QStringLiteral("/api/gamme/update_gamme"), std::move(body));
    const ApiResponse response = co_await call;
    // The result is built from the answer and not from the argument, so callers should go on with
    // the returned type.
    co_return GammeType::fromJson(answer::object(response.data));
}

QCoro::Task<QList<GammeMetric>> GammeRepository::getGammeMetric(qint64 gammeModeleId)
{
    QCoro::Task<ApiResponse> call = m_api.get(withId("/api/gamme/get_metrique/", gammeModeleId));
    const ApiResponse response = co_await call;
    co_return answer::readList<GammeMetric>(response.data, &GammeMetric::fromJson);
}

QCoro::Task<QList<GammeModeleMetrique>>
GammeRepository::getGammeMetriqueByGammeModeleId(qint64 gammeModeleId)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(withId("/api/v2/gamme-modele-metrique/get/", gammeModeleId));
    const ApiResponse response = co_await call;
    co_return answer::readList<GammeModeleMetrique>(response.data, &GammeModeleMetrique::fromJson);
}

QCoro::Task<QList<GammeRelease>> GammeRepository::getGammeRelease(qint64 gammeModeleId)
{
    // Here the id sits in the middle of the path: 7 gives "/api/gamme-modele/7/gamme-realisees".
    QCoro::Task<ApiResponse> call = m_api.get(withId("/api/gamme-modele/", gammeModeleId)
                                              + QStringLiteral("/gamme-realisees"));
    const ApiResponse response = co_await call;
    co_return answer::readList<GammeRelease>(response.data, &GammeRelease::fromJson);
}

QCoro::Task<ValueMap> GammeRepository::uploadImage(QString filePath)
{
    MultipartForm form;
    form.addField(QStringLiteral("upload_type"), 3);
    form.addFile({QStringLiteral("file"), filePath, QString(), QString()});
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/fichier/upload_gamme_image"), std::move(form));
    const ApiResponse response = co_await call;
    co_return idAndPath(response.data);
}

QCoro::Task<GammeType> GammeRepository::addNewGammeType(ValueMap fields)
{
    // The map is sent as given, so its keys must already be the ones the server expects.
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/gamme/create_gamme"), Value(std::move(fields)));
    const ApiResponse response = co_await call;
    co_return GammeType::fromJson(answer::object(response.data));
}

QCoro::Task<Value> GammeRepository::cloneImageByRawData(qint64 gammeModeleId, ValueList rows)
{
    // The rows are copied into the body, not moved, because they are still needed below when the
    // server sends no body.
    ValueMap body{{"gammeModeleId", gammeModeleId}, {"rawData", rows}};
    QCoro::Task<ApiResponse> call
            = m_api.put(QStringLiteral("/api/gamme/clone_image"), std::move(body));
    const ApiResponse response = co_await call;
    // The caller always replaces its rows with the result.
    if (response.data.isNull())
        co_return Value(std::move(rows));
    co_return response.data;
}

QCoro::Task<std::optional<ValueMap>> GammeRepository::getImagePath(qint64 fileId)
{
    // The try spans both the request and the reading of the answer, so an exception from either
    // ends as none. A successful answer without a body is different: it gives a map with a null id
    // and a null path.
    try {
        QCoro::Task<ApiResponse> call = m_api.get(withId("/api/fichier/get/", fileId));
        const ApiResponse response = co_await call;
        co_return idAndPath(response.data);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "No path for file" << fileId << ":" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<Value> GammeRepository::getEtapeGammeByProcessModeleId(qint64 processModeleId)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(withId("/api/gamme/etape_gamme_process_modele/", processModeleId));
    const ApiResponse response = co_await call;
    co_return response.data;
}

QCoro::Task<QList<GammeModeleMetrique>> GammeRepository::getAllGammeModeleMetrics()
{
    // The path takes no id: the columns of all routine models come in one list.
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/v2/gamme-modele-metriques"));
    const ApiResponse response = co_await call;
    // A null body becomes an empty list before readList sees it; the other list methods of this
    // class pass the body on unchecked.
    if (response.data.isNull())
        co_return QList<GammeModeleMetrique>();
    co_return answer::readList<GammeModeleMetrique>(response.data, &GammeModeleMetrique::fromJson);
}

QCoro::Task<void> GammeRepository::createArticleReservationPoint(ValueMap fields)
{
    // Sends the same request as createArticleReservation. The caller gets no sign of a failure, so
    // use the other method where the outcome matters.
    try {
        QCoro::Task<ApiResponse> call = m_api.post(QStringLiteral("/api/v2/article_saisie/create"),
                                                   Value(std::move(fields)));
        // The answer is discarded, but the await must stay inside the try: that is where a failed
        // request throws.
        co_await call;
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Article reservation not created:" << e.what();
    }
}

QCoro::Task<void> GammeRepository::createArticleReservation(ValueMap fields)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/v2/article_saisie/create"), Value(std::move(fields)));
    // Awaited only for its failure, which passes through to the caller.
    co_await call;
}

QCoro::Task<void> GammeRepository::deleteSaisieByReferId(qint64 linkGammeArticleId)
{
    // The link id goes in the body of a PUT, not in the path.
    ValueMap body{{"linkGammeArticleId", linkGammeArticleId}};
    QCoro::Task<ApiResponse> call = m_api.put(
            QStringLiteral("/api/v2/saisie/delete_by_link_gamme_article"), std::move(body));
    co_await call;
}

} // namespace tarvik
