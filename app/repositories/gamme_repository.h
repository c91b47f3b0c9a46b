#pragma once

// Maintenance routines on the server: routine types and their rows, the columns of a routine
// model, completed routines, cell pictures, and the article reservations that pointing makes.

#include "models/routine/gamme.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarvik {

class ApiClient;

class GammeRepository
{
public:
    explicit GammeRepository(ApiClient &api) : m_api(api) { }
    // The routine types of a routine model.
    QCoro::Task<QList<GammeType>> getGammeType(qint64 gammeModeleId);
    QCoro::Task<GammeType> updateGammeType(GammeType type);
    QCoro::Task<QList<GammeMetric>> getGammeMetric(qint64 gammeModeleId);
    QCoro::Task<QList<GammeModeleMetrique>> getGammeMetriqueByGammeModeleId(qint64 gammeModeleId);
    // The routines carried out.
    QCoro::Task<QList<GammeRelease>> getGammeRelease(qint64 gammeModeleId);

    // {"id", "path"} of the stored picture; both null when the server answers without a body.
    QCoro::Task<ValueMap> uploadImage(QString filePath);
    // `fields`: "gammeModeleId", "libelle", and "rawData" for a type created offline.
    QCoro::Task<GammeType> addNewGammeType(ValueMap fields);
    // The rows with their pictures copied on the server; the given rows when it sends no body.
    QCoro::Task<Value> cloneImageByRawData(qint64 gammeModeleId, ValueList rows);
    // {"id", "path"} of a stored file; none on any failure.
    QCoro::Task<std::optional<ValueMap>> getImagePath(qint64 fileId);
    // The steps of a process model that hold routines, as the server sends them.
    QCoro::Task<Value> getEtapeGammeByProcessModeleId(qint64 processModeleId);
    // Empty when the server sends no body.
    QCoro::Task<QList<GammeModeleMetrique>> getAllGammeModeleMetrics();
    // A failure is logged and swallowed: the reservation is then missing.
    QCoro::Task<void> createArticleReservationPoint(ValueMap fields);
    // The same reservation, its failure thrown: a row is marked reserved only once the server
    // took the reservation.
    QCoro::Task<void> createArticleReservation(ValueMap fields);
    QCoro::Task<void> deleteSaisieByReferId(qint64 linkGammeArticleId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
