/*
 * Reads equipment and sends its updates, turning the answers into Equipment and General objects.
 * Reading an answer needs a ReadContext for the server's address, made once the answer has
 * arrived. Two writes go through putLoggingRejection. The picture upload and the article quantity
 * update call m_api directly, since they use more of the ApiResponse than its data.
 */
#include "repositories/equipment_repository.h"

#include "core/log.h"
#include "repositories/answer_picks.h"

#include <QDebug>

#include <stdexcept>

namespace tarvik {

namespace {

// For the writes whose rejections the server explains in its answer.
QCoro::Task<Value> putLoggingRejection(ApiClient &api, QString path, Value body)
{
    // Only ApiError is caught; other exceptions pass unlogged. path is not moved into the call
    // because the warning still needs it, whereas body is done with.
    try {
        co_return co_await call::put(api, path, std::move(body));
    } catch (const ApiError &e) {
        // An error may carry no response, in which case the word null is logged in place of the
        // body.
        qCWarning(lcData).noquote() << "Rejected" << path << ":"
                                    << (e.response() ? QString::fromUtf8(e.response()->rawBody)
                                                     : QStringLiteral("null"));
        throw;
    }
}

// The lambda adds the context, as the list reader passes only the map of one item while
// General::fromJson takes both.
QList<General> readGenerals(const Value &list, const ReadContext &context)
{
    return answer::readList<General>(
            list, [&context](const ValueMap &m) { return General::fromJson(m, context); });
}

} // namespace

ReadContext EquipmentRepository::readContext() const
{
    return ReadContext::forServer(m_api.baseUrl());
}

QCoro::Task<QList<Equipment>> EquipmentRepository::getEquipments(std::optional<QString> type)
{
    QString path = QStringLiteral("/api/v2/equipement/get");
    // Encoding keeps a character such as & in the type from starting another parameter; Article
    // gives ?type=Article.
    if (type)
        path += QStringLiteral("?type=") + encodeQueryValue(*type);
    const Value body = co_await call::get(m_api, std::move(path));
    const ReadContext context = readContext();
    const auto read = [&context](const ValueMap &m) {
        return Equipment::fromJson(m, context);
    };
    if (type)
        co_return answer::readListWith<Equipment>(body, "type", *type, read);
    co_return answer::readList<Equipment>(body, read);
}

QCoro::Task<Equipment> EquipmentRepository::getEquipmentById(qint64 equipmentId)
{
    const Value body
            = co_await call::get(m_api, call::withId("/api/v2/equipement/get/", equipmentId));
    const ValueMap &json = answer::object(body);
    const ReadContext context = readContext();
    Equipment equipment = Equipment::fromJson(json, context);
    // general is handled apart from the other fields: when it is null, equipment.general stays as
    // Equipment::fromJson left it.
    const Value &general = json.value("general");
    if (!general.isNull())
        equipment.general = General::fromJson(answer::object(general), context);
    co_return equipment;
}

QCoro::Task<General> EquipmentRepository::updateEquipmentImage(ValueMap fields)
{
    MultipartForm form;
    const Value &file = fields.value("file");
    if (file.isNull()) {
        form.addField(QStringLiteral("file"), QString());
    } else {
        if (!file.isText())
            throw std::invalid_argument("The picture to upload is given by its path");
        const QString path = file.toText();
        // The part's file name is what follows the last slash: /tmp/pump.png gives pump.png. A
        // path with no slash is used whole, because lastIndexOf gives -1 and mid then starts at 0.
        form.addFile(
                {QStringLiteral("file"), path, path.mid(path.lastIndexOf(u'/') + 1), QString()});
    }
    form.addField(QStringLiteral("equipmentId"), fields.value("equipmentId"));
    form.addField(QStringLiteral("path"), fields.value("path"));
    QCoro::Task<ApiResponse> request = m_api.post(
            QStringLiteral("/api/v2/equipement/update_general_image"), std::move(form));
    const ApiResponse response = co_await request;
    // The address comes from the request that was answered, not from the client's present setting.
    co_return General::fromJson(answer::content(response.data),
                                ReadContext::forServer(response.request.baseUrl));
}

QCoro::Task<General> EquipmentRepository::updateEquipmentStatus(ValueMap change)
{
    const Value body = co_await call::put(
            m_api, QStringLiteral("/api/v2/equipement/update_general_status"), std::move(change));
    co_return General::fromJson(answer::content(body), readContext());
}

QCoro::Task<QList<General>> EquipmentRepository::updateEquipmentStatusByGamme(ValueMap pointing)
{
    const Value body = co_await putLoggingRejection(
            m_api, QStringLiteral("/api/v2/equipement/status_update"), std::move(pointing));
    co_return readGenerals(
            answer::wrapped(answer::content(body), QStringLiteral("equipmentGenerals")),
            readContext());
}

QCoro::Task<General> EquipmentRepository::updateEquipmentStock(ValueMap change)
{
    const Value body = co_await call::put(
            m_api, QStringLiteral("/api/v2/equipement/stock_quantity"), std::move(change));
    co_return General::fromJson(answer::content(body), readContext());
}

QCoro::Task<Equipment> EquipmentRepository::updateWithActions(Equipment equipment,
                                                              ValueList actions)
{
    // The request body holds nothing but the actions; the equipment is named by the path, so id 31
    // gives /api/v2/equipements/31/actions.
    ValueMap request{{"actions", std::move(actions)}};
    const Value body = co_await putLoggingRejection(
            m_api, call::withId("/api/v2/equipements/", equipment.id) + QStringLiteral("/actions"),
            std::move(request));
    co_return Equipment::fromJson(answer::content(body), readContext());
}

QCoro::Task<std::optional<QList<General>>>
EquipmentRepository::updateArticleQuantity(ValueMap pointing)
{
    QCoro::Task<ApiResponse> request
            = m_api.put(QStringLiteral("/api/v2/article_quantity/update"), std::move(pointing));
    const ApiResponse response = co_await request;
    // A 201 gives none even with a content. An empty content list gives an empty list instead, so
    // callers can tell the two apart.
    if (response.status != 200 || response.data.isNull())
        co_return std::nullopt;
    const Value &content = answer::object(response.data).value("content");
    if (content.isNull())
        co_return std::nullopt;
    co_return readGenerals(content, ReadContext::forServer(response.request.baseUrl));
}

} // namespace tarvik
