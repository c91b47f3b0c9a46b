/*
 * Talks to the server about processes: it builds each request, awaits it and turns the answer into
 * typed objects, or hands the raw value back where no type is read. Many answers pass through a
 * step that computes a short name from the process's first field and writes it in before parsing.
 * Answers come as a plain list, a plain object or an object under "content", and helpers cover
 * these shapes. Request bodies are taken by value and moved into the call, so anything needed
 * afterwards has to be copied out first.
 */
#include "repositories/process_repository.h"

#include "core/json_reader.h"
#include "models/equipment/equipment.h"
#include "models/process/process_model.h"
#include "repositories/answer_shapes.h"

#include <QStringList>

#include <exception>

namespace tarvik {

namespace {

// Raised inside the short-name computation where a text was expected and something else found;
// the whole name then falls back to the empty text.
struct NotAText
{ };

// Null counts as empty text, but a number, list or other kind throws NotAText, which
// getFirstMetricData() turns into an empty name.
QString textOrEmpty(const Value &v)
{
    if (v.isNull())
        return QString();
    if (!v.isText())
        throw NotAText{};
    return v.toText();
}

bool isOneOf(const QString &type, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (type == QLatin1String(name))
            return true;
    return false;
}

// Names a process after the first element without a parent in its first step; that element's
// "dataType" decides where the text comes from. For a "short_text" element whose id reads "7",
// rawData {"7": "Pump"} gives "Pump". Later steps are never looked at, even when the first yields
// nothing.
QString shortName(const ValueMap &process)
{
    const Value &steps = process.value("etapes");
    if (!steps.isList() || steps.toList().isEmpty())
        return QString();
    const Value &firstStep = steps.toList().first();
    if (!firstStep.isMap())
        return QString();
    const Value &metrics = firstStep.toMap().value("metriques");
    // Held in a local for the whole method because `element` and `id` below refer into it.
    const ValueList elements = metrics.isList() ? metrics.toList() : ValueList();

    const ValueMap *element = nullptr;
    for (const Value &e : elements) {
        // Entries that aren't maps are skipped, and the first match wins, so the order of the list
        // matters.
        if (e.isMap() && e.toMap().value("parentId").isNull()) {
            element = &e.toMap();
            break;
        }
    }
    if (!element)
        return QString();

    const Value &id = element->value("id");
    // The raw data is keyed by text, so the id is looked up in its text form.
    const QString key = id.textForm();
    const Value &rawData = process.value("rawData");
    const Value *value = rawData.isMap() ? rawData.toMap().find(MapKey(key)) : nullptr;
    const Value &detail = process.value("rawDataDetail");
    const QString type = textOrEmpty(element->value("dataType"));

    // A list such as "A", "B" becomes "A,B", with no space after the comma. One item that isn't
    // text empties the whole name, while a single value that isn't text simply gives an empty one.
    if (isOneOf(type, {"checkbox_field", "select_field"})) {
        if (!value)
            return QString();
        if (value->isList()) {
            QStringList items;
            for (const Value &item : value->toList()) {
                if (!item.isText())
                    throw NotAText{};
                items.append(item.toText());
            }
            return items.join(QLatin1Char(','));
        }
        return value->isText() ? value->toText() : QString();
    }
    // The options are separate elements whose "parentId" equals this element's id. If options "4"
    // and "5" belong to it and rawData holds true for "4" and false for "5", only the "nom" of "4"
    // appears. The value must be a real boolean; a text or number doesn't count as ticked.
    if (type == QLatin1String("checkbox_with_options")) {
        QStringList names;
        for (const Value &child : elements) {
            if (!child.isMap() || child.toMap().value("parentId") != id)
                continue;
            const QString childKey = child.toMap().value("id").textForm();
            const Value &checked = rawData[MapKey(childKey)];
            if (checked.isBool() && checked.toBool())
                names.append(textOrEmpty(child.toMap().value("nom")));
        }
        return names.join(QStringLiteral(", "));
    }
    // The text is part of the element's own definition, so rawData plays no role.
    if (type == QLatin1String("libelle"))
        return textOrEmpty(element->value("propertyValues")["text"]);
    // Takes names from the process's whole file list, without matching them to this element. A
    // null name still takes its place, so null and "b.pdf" give ", b.pdf".
    if (type == QLatin1String("file_uploader")) {
        const Value &files = process.value("processFiles");
        QStringList names;
        if (files.isList()) {
            for (const Value &file : files.toList())
                names.append(textOrEmpty(file["file"]["name"]));
        }
        return names.join(QStringLiteral(", "));
    }
    // For pickers the display text is in rawDataDetail under the same key; the value in rawData
    // isn't used.
    if (isOneOf(type,
                {"equipment_picker", "my_company_employee_simple_picker",
                 "my_company_employee_multiple_picker", "prestataire_simple_picker",
                 "prestataire_multiple_picker", "company_employee_simple_picker", "service_picker",
                 "gamme_type_picker", "etat_picker", "service_entreprise_picker"}))
        return textOrEmpty(detail[MapKey(key)]);
    // A missing value gives an empty name; one that is neither null nor text throws and ends up
    // empty too.
    if (isOneOf(type, {"date_field", "hour_field", "radio_field", "short_text", "long_text"}))
        return value ? textOrEmpty(*value) : QString();
    // A type not listed above, or a null one, gives no name. A new field type needs its own branch
    // here to show up.
    return QString();
}

// The item with its short name written in, replacing what the server sent.
ValueMap withShortName(ValueMap item)
{
    item.insert("nomCourt", ProcessRepository::getFirstMetricData(item));
    return item;
}

QString segment(qint64 id)
{
    return QString::number(id);
}

// The entity under "content", or none when the key is absent or null.
const Value *content(const Value &body)
{
    if (body.isNull())
        return nullptr;
    // The result points into the body, so callers must use it while their response is still alive.
    const Value *v = answer::object(body).find("content");
    return v && !v->isNull() ? v : nullptr;
}

// With `shortNames` false the items keep whatever "nomCourt" the server sent; with true it is
// computed here and replaces that.
QList<Process> readProcessList(const Value &body, bool shortNames)
{
    QList<Process> out;
    for (const Value &item : answer::list(body)) {
        const ValueMap &map = answer::object(item);
        out.append(Process::fromJson(shortNames ? withShortName(map) : map));
    }
    return out;
}

// Reads "content" through getProcess(), so the result carries its model and, if sent, its
// equipment. The context is built from the base address of the request that was answered.
std::optional<Process> contentAsProcess(const ApiResponse &response)
{
    const Value *c = content(response.data);
    if (!c)
        return std::nullopt;
    return ProcessRepository::getProcess(answer::object(*c),
                                         ReadContext::forServer(response.request.baseUrl));
}

// Unlike contentAsProcess(), computes no short name and attaches neither model nor equipment from
// the surrounding answer.
std::optional<Process> contentReadDirectly(const Value &body)
{
    const Value *c = content(body);
    if (!c)
        return std::nullopt;
    return Process::fromJson(answer::object(*c));
}

} // namespace

QString ProcessRepository::getFirstMetricData(const ValueMap &process)
{
    // Catches everything because NotAText has no std::exception base. An odd field therefore costs
    // only the name and never the process.
    try {
        return shortName(process);
    } catch (...) {
        return QString();
    }
}

// Accepts two shapes: the process nested under "process", or the answer being the process itself.
// Model and equipment are read from the outer answer in both cases, so `answer` must stay apart
// from processJson.
Process ProcessRepository::getProcess(const ValueMap &answer, const ReadContext &context)
{
    const Value &nested = answer.value("process");
    ValueMap processJson = nested.isNull() ? answer : answer::object(nested);
    processJson = withShortName(std::move(processJson));
    Process process = Process::fromJson(processJson);
    // Has to follow Process::fromJson(), since the model is read with the package of the workflow
    // just parsed.
    process.processModel = ProcessModel::fromJson(answer, process.workflow.package);
    const Value &equipment = answer.value("equipement");
    if (!equipment.isNull())
        process.equipment = Equipment::fromJson(answer::object(equipment), context);
    return process;
}

// Paging, ids and search go into the query string, the two filters into the body. With only pageId
// 4 and offset 0 the path ends in "?pageId=4&offset=0".
QCoro::Task<QList<Process>> ProcessRepository::getProcesses(ProcessListQuery query)
{
    QStringList pairs;
    if (query.pageId)
        pairs.append(QStringLiteral("pageId=") + encodeQueryValue(*query.pageId));
    if (query.workflowId)
        pairs.append(QStringLiteral("workflowId=") + encodeQueryValue(*query.workflowId));
    // Sent even when zero, so the query string is never empty.
    pairs.append(QStringLiteral("offset=") + encodeQueryValue(query.offset));
    if (query.limit)
        pairs.append(QStringLiteral("limit=") + encodeQueryValue(*query.limit));
    if (query.search)
        pairs.append(QStringLiteral("search=") + encodeQueryValue(*query.search));
    const QString path = QStringLiteral("/api/v3/process/get?") + pairs.join(QLatin1Char('&'));

    ValueMap body;
    if (query.filterQueries)
        body.insert("filterQueries", *query.filterQueries);
    if (query.filter)
        body.insert("filter", *query.filter);

    const ApiResponse response = co_await m_api.post(path, Value(std::move(body)));

    // Stays null when no page was asked for, and is then written over any "pageId" in the items.
    const Value pageId = query.pageId ? Value(*query.pageId) : Value();
    QList<Process> out;
    for (const Value &item : answer::list(response.data)) {
        ValueMap map = withShortName(answer::object(item));
        map.insert("pageId", pageId);
        // This filter runs here, after the server has applied offset and limit. With limit 20 and
        // 5 items of other workflows, 15 come back, so a short list doesn't prove that the last
        // page was reached. A list that is set but empty drops every item, as does a model id that
        // isn't an integer.
        if (query.workflowIds) {
            const Value &modelId = map.value("processModele")["id"];
            if (!modelId.isInt() || !query.workflowIds->contains(modelId.toInt()))
                continue;
        }
        out.append(Process::fromJson(map));
    }
    co_return out;
}

// Any failure, from the request or from reading the answer, ends as an empty list. Callers can't
// tell that from a board without processes, so an empty result is no proof that they are gone.
QCoro::Task<QList<Process>> ProcessRepository::refreshProcesses(qint64 boardId,
                                                                QList<qint64> processIds)
{
    try {
        QString path = QStringLiteral("/api/v3/process/get_for_tableau");
        ValueMap query;
        query.insert("tableauId", boardId);
        // Ids 5 and 8 give a path ending in "/5" and "processes[]" holding both 5 and 8: the first
        // id is sent twice. Without ids only the board is named.
        if (!processIds.isEmpty()) {
            path += QLatin1Char('/') + segment(processIds.first());
            ValueList ids;
            for (qint64 id : processIds)
                ids.append(id);
            query.insert("processes[]", Value(std::move(ids)));
        }
        const ApiResponse response = co_await m_api.get(path, std::move(query));
        QList<Process> out;
        for (const Value &item : answer::list(answer::wrapped(response.data, "processes"))) {
            ValueMap map = withShortName(answer::object(item));
            map.insert("pageId", boardId);
            out.append(Process::fromJson(map));
        }
        co_return out;
    } catch (...) {
        co_return QList<Process>();
    }
}

// The whole answer goes to getProcess() with no "content" around it; a null answer means no
// process.
QCoro::Task<std::optional<Process>> ProcessRepository::getProcessById(qint64 processId)
{
    const ApiResponse response
            = co_await m_api.get(QStringLiteral("/api/v3/process/get/") + segment(processId));
    if (response.data.isNull())
        co_return std::nullopt;
    co_return getProcess(answer::object(response.data),
                         ReadContext::forServer(response.request.baseUrl));
}

// The list keeps the server's own short names.
QCoro::Task<QList<Process>> ProcessRepository::getParentProcesses(ValueMap query)
{
    const ApiResponse response
            = co_await m_api.get(QStringLiteral("/api/processes"), std::move(query));
    co_return readProcessList(response.data, false);
}

QCoro::Task<ValueList> ProcessRepository::getProcessStepLogs(qint64 processId, qint64 stepId)
{
    const ApiResponse response
            = co_await m_api.get(QStringLiteral("/api/etape/get_log/") + segment(processId)
                                 + QLatin1Char('/') + segment(stepId));
    // Null means no logs and is caught before answer::list() is asked to read it.
    if (response.data.isNull())
        co_return ValueList();
    co_return answer::list(response.data);
}

// Gets the short name computed here, but no model or equipment, since the answer doesn't pass
// through getProcess().
QCoro::Task<std::optional<Process>> ProcessRepository::createProcess(ValueMap body)
{
    const ApiResponse response
            = co_await m_api.post(QStringLiteral("/api/process/create"), Value(std::move(body)));
    if (response.data.isNull())
        co_return std::nullopt;
    co_return Process::fromJson(withShortName(answer::object(response.data)));
}

QCoro::Task<std::optional<Process>> ProcessRepository::createProcessV3(ValueMap record)
{
    // The local id of a process created offline, which the caller maps to the server's id.
    const Value localId = record.value("processId");
    // The record is moved away here, which is why the local id is copied out first.
    const ApiResponse response = co_await m_api.post(QStringLiteral("/api/v3/process/create"),
                                                     Value(std::move(record)));
    if (response.data.isNull())
        co_return std::nullopt;
    ValueMap created = withShortName(answer::object(answer::wrapped(response.data, "content")));
    // A record sent with processId -3 and stored by the server as 120 gets trackId -3 and keeps id
    // 120. Without a local id, trackId is the server's id.
    created.insert("trackId", localId.isNull() ? created.value("id") : localId);
    co_return Process::fromJson(created);
}

QCoro::Task<std::optional<Process>> ProcessRepository::updateProcess(ValueMap body)
{
    const ApiResponse response
            = co_await m_api.put(QStringLiteral("/api/v3/process/update"), Value(std::move(body)));
    co_return contentAsProcess(response);
}

// Sends the bodies in one request and returns the processes in the order of the answer, which
// isn't matched to the order sent.
QCoro::Task<QList<Process>> ProcessRepository::syncProcesses(ValueList bodies)
{
    const ApiResponse response
            = co_await m_api.post(QStringLiteral("/api/v3/process/sync"), Value(std::move(bodies)));
    co_return readProcessList(response.data, true);
}

// The result comes from contentReadDirectly(), so it lacks the model and equipment that
// updateProcess() attaches; replacing a fully loaded process with it would lose them.
QCoro::Task<std::optional<Process>> ProcessRepository::signProcess(ValueMap body)
{
    const ApiResponse response
            = co_await m_api.put(QStringLiteral("/api/v3/process/sign"), Value(std::move(body)));
    co_return contentReadDirectly(response.data);
}

QCoro::Task<Value> ProcessRepository::validateProcess(ValueMap body)
{
    const ApiResponse response = co_await m_api.post(QStringLiteral("/api/v3/process/validate"),
                                                     Value(std::move(body)));
    co_return response.data;
}

// Returns the process with model and equipment as read from the answer, or none when "content" is
// absent or null.
QCoro::Task<std::optional<Process>> ProcessRepository::forwardStepProcess(ValueMap body)
{
    const ApiResponse response = co_await m_api.put(QStringLiteral("/api/v3/process/forward_step"),
                                                    Value(std::move(body)));
    co_return contentAsProcess(response);
}

QCoro::Task<std::optional<Process>> ProcessRepository::returnStepProcess(ValueMap body)
{
    const ApiResponse response = co_await m_api.put(QStringLiteral("/api/v3/process/return_step"),
                                                    Value(std::move(body)));
    co_return contentAsProcess(response);
}

QCoro::Task<std::optional<Process>> ProcessRepository::checkOptionValidation(ValueMap body)
{
    const ApiResponse response = co_await m_api.post(
            QStringLiteral("/api/v3/process/check_option_validation"), Value(std::move(body)));
    co_return contentReadDirectly(response.data);
}

QCoro::Task<QList<Process>> ProcessRepository::assignProcesses(ValueMap body)
{
    const ApiResponse response = co_await m_api.post(QStringLiteral("/api/process/assign_parents"),
                                                     Value(std::move(body)));
    co_return readProcessList(response.data, false);
}

QCoro::Task<Value> ProcessRepository::duplicateProcess(ValueMap body)
{
    const ApiResponse response = co_await m_api.post(QStringLiteral("/api/v3/process/duplicate"),
                                                     Value(std::move(body)));
    co_return response.data;
}

QCoro::Task<std::optional<SignatureModel>> ProcessRepository::registerSignature(ValueMap body)
{
    const ApiResponse response = co_await m_api.post(QStringLiteral("/api/v2/signature/register"),
                                                     Value(std::move(body)));
    if (response.data.isNull())
        co_return std::nullopt;
    co_return SignatureModel::fromJson(answer::object(response.data));
}

// The ids travel as a list in the query under "signatureIds[]", as the DELETE is given no body.
QCoro::Task<Value> ProcessRepository::removeSignatures(QList<qint64> signatureIds)
{
    ValueList ids;
    for (qint64 id : signatureIds)
        ids.append(id);
    ValueMap query;
    query.insert("signatureIds[]", Value(std::move(ids)));
    const ApiResponse response
            = co_await m_api.del(QStringLiteral("/api/v2/signature"), std::move(query));
    co_return response.data;
}

QCoro::Task<QList<RiskProcess>> ProcessRepository::getProcessRisks(qint64 processId)
{
    const ApiResponse response
            = co_await m_api.get(QStringLiteral("/api/risque_processes/get/") + segment(processId));
    QList<RiskProcess> out;
    for (const Value &item : answer::list(response.data)) {
        ValueMap map = answer::object(item);
        // Written over whatever the item held, so each risk is tied to the process that was asked
        // for.
        map.insert("processId", processId);
        out.append(RiskProcess::fromJson(map));
    }
    co_return out;
}

QCoro::Task<RiskProcess> ProcessRepository::createProcessRisk(ValueMap body)
{
    // Read before the body is moved into the request, then put into the answer. If the caller left
    // it out, the risk is parsed with a null processId.
    const Value processId = body.value("processId");
    const ApiResponse response
            = co_await m_api.post(QStringLiteral("/api/process/add_risk"), Value(std::move(body)));
    ValueMap map = answer::object(response.data);
    map.insert("processId", processId);
    co_return RiskProcess::fromJson(map);
}

QCoro::Task<Value> ProcessRepository::createProcessRiskDetails(ValueMap body)
{
    const ApiResponse response = co_await m_api.post(
            QStringLiteral("/api/mode_operatoire_detail_group/create"), Value(std::move(body)));
    co_return response.data;
}

QCoro::Task<ValueList> ProcessRepository::bulkProcessRisks(ValueList risks)
{
    const ApiResponse response = co_await m_api.post(QStringLiteral("/api/process/bulk_risks"),
                                                     Value(std::move(risks)));
    co_return answer::list(response.data);
}

QCoro::Task<std::optional<ProcessFile>> ProcessRepository::uploadFileProcess(MultipartForm form)
{
    const ApiResponse response
            = co_await m_api.post(QStringLiteral("/api/v3/process_file/upload"), std::move(form));
    const Value *c = content(response.data);
    if (!c)
        co_return std::nullopt;
    co_return ProcessFile::fromJson(answer::object(*c));
}

// The id returned is the one in the server's "content", not the argument; none means the answer
// carried no such value.
QCoro::Task<std::optional<qint64>> ProcessRepository::removeFileProcess(qint64 processFileId)
{
    const ApiResponse response = co_await m_api.del(QStringLiteral("/api/v3/process_file/remove/")
                                                    + segment(processFileId));
    const Value *c = content(response.data);
    if (!c)
        co_return std::nullopt;
    co_return json::convert<qint64>(*c, "content");
}

// The file id is sent both in the path and as "id" in the query, next to the element's id.
QCoro::Task<QByteArray> ProcessRepository::getProcessFile(qint64 processFileId, qint64 elementId)
{
    RequestOptions options;
    options.responseType = ResponseType::Bytes;
    ValueMap query;
    query.insert("id", processFileId);
    query.insert("metrique_id", elementId);
    const ApiResponse response
            = co_await m_api.get(QStringLiteral("/api/process_detail_fichiers/")
                                         + segment(processFileId) + QStringLiteral("/file"),
                                 std::move(query), std::move(options));
    // The bytes are taken from the parsed data when it holds them, otherwise from the raw body.
    co_return response.data.isBytes() ? response.data.toBytes() : response.rawBody;
}

// The optional model id is a further path segment, while tab and signing user go into the query.
// Process 12, step order 2, type 1 and model 7 give a path ending in "/12/2/1/7".
QCoro::Task<Asset> ProcessRepository::generateProcessPdf(qint64 processId, qint64 stepOrder,
                                                         qint64 type, std::optional<qint64> modelId,
                                                         std::optional<QString> tabId,
                                                         std::optional<qint64> signedUserId)
{
    QString path = QStringLiteral("/api/process/generate-pdf-wopi/") + segment(processId)
            + QLatin1Char('/') + segment(stepOrder) + QLatin1Char('/') + segment(type);
    if (modelId)
        path += QLatin1Char('/') + segment(*modelId);
    ValueMap query;
    if (tabId)
        query.insert("tabId", *tabId);
    if (signedUserId)
        query.insert("userSignedId", *signedUserId);
    const ApiResponse response = co_await m_api.get(path, std::move(query));
    co_return Asset::fromJson(answer::object(response.data));
}

// Same request as generateProcessPdf() with type 3, a model and no query: process 12, step order 2
// and model 7 end in "/12/2/3/7".
QCoro::Task<Asset> ProcessRepository::generateProcessPdfWithModel(qint64 processId,
                                                                  qint64 stepOrder, qint64 modelId)
{
    const ApiResponse response = co_await m_api.get(
            QStringLiteral("/api/process/generate-pdf-wopi/") + segment(processId)
            + QLatin1Char('/') + segment(stepOrder) + QStringLiteral("/3/") + segment(modelId));
    co_return Asset::fromJson(answer::object(response.data));
}

QCoro::Task<ValueMap> ProcessRepository::sendMail(ValueMap body)
{
    const ApiResponse response
            = co_await m_api.post(QStringLiteral("/api/mail/send_mail"), Value(std::move(body)));
    // A null answer counts as success with nothing to report and gives an empty map.
    if (response.data.isNull())
        co_return ValueMap();
    co_return answer::object(response.data);
}

} // namespace tarvik
