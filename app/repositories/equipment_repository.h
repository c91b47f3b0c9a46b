#pragma once

// Equipment and articles (equipment of type "Article"): lists, one equipment with its general
// data, and the writes of the equipment and article screens and of routine pointing.

#include "core/value.h"
#include "models/equipment/equipment.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class ApiClient;

class EquipmentRepository
{
public:
    explicit EquipmentRepository(ApiClient &api) : m_api(api) { }
    // What reading this server's answers needs: its address, for the pictures' addresses.
    ReadContext readContext() const;
    // With a type, every item is of that type, whatever the server said.
    QCoro::Task<QList<Equipment>> getEquipments(std::optional<QString> type = std::nullopt);
    // The general data is read from the answer's "general" whenever there is one; one without
    // its "id" fails the read rather than being dropped.
    QCoro::Task<Equipment> getEquipmentById(qint64 equipmentId);
    // `fields` may hold "file" (the path of a local picture), "equipmentId" and "path"; each
    // goes as a form part of that name, empty when absent.
    QCoro::Task<General> updateEquipmentImage(ValueMap fields);
    QCoro::Task<General> updateEquipmentStatus(ValueMap change);
    // The failed answer's body is logged before the error goes on.
    QCoro::Task<QList<General>> updateEquipmentStatusByGamme(ValueMap pointing);
    QCoro::Task<General> updateEquipmentStock(ValueMap change);
    // Only the equipment's id is used. The failed answer's body is logged before the error goes
    // on.
    QCoro::Task<Equipment> updateWithActions(Equipment equipment, ValueList actions);
    // None unless the status is exactly 200 and the answer has a "content".
    QCoro::Task<std::optional<QList<General>>> updateArticleQuantity(ValueMap pointing);

private:
    ApiClient &m_api;
};

} // namespace tarvik
