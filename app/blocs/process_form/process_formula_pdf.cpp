/*
 * Turns the configuration of a step action into a list of document models, has the repository
 * generate them one after the other, then adds a save of the process and a notification mail as
 * events. The ids that the requests and the mail need are copied before the first wait, because
 * the form can change while the documents are made. Failures end up in the log, and the caller
 * sees them as a missing document.
 */
#include "blocs/process_form/process_formula_pdf.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_events.h"

#include "core/json.h"
#include "core/log.h"
#include "repositories/process_repository.h"

#include <stdexcept>

namespace tarvik {

namespace {

// Documents of the forward button and of custom actions.
constexpr qint64 kForwardType = 2;
constexpr qint64 kValidationType = 1;
constexpr qint64 kCustomType = -1;

// Strict on purpose of type: a missing key, a null or a number such as 1 counts as off.
bool isOn(const ValueMap &config, const char *key)
{
    const Value &v = config.value(key);
    return v.isBool() && v.toBool();
}

// The model id of each entry of a list of document models; an entry without one asks for the
// step's own document.
QList<std::optional<qint64>> modelIdsOf(const ValueMap &config, const char *key)
{
    const Value &list = config.value(key);
    if (list.isNull())
        return {};
    if (!list.isList())
        throw std::runtime_error(std::string("the document models under ") + key
                                 + " are not a list");
    // Order and duplicates are kept, since the caller makes one request per entry: [{"id": 7}, {}]
    // gives 7 and then none, so two documents.
    QList<std::optional<qint64>> out;
    for (const Value &entry : list.toList()) {
        if (!entry.isMap())
            throw std::runtime_error(std::string("a document model under ") + key
                                     + " is not a map");
        const Value &id = entry.toMap().value("id");
        if (id.isNull())
            out.append(std::nullopt);
        else if (id.isInt())
            out.append(id.toInt());
        else
            throw std::runtime_error(std::string("a document model under ") + key
                                     + " has an id that is not a number");
    }
    return out;
}

// The two switches are separate. Type 2 depends on "optionGeneratePdf" alone, even when
// "isGeneratePdf" is on; types 1 and -1 need "isGeneratePdf". With "optionGeneratePdf" alone, type
// 1 therefore gets an empty list.
QList<std::optional<qint64>> documentModels(const ValueMap &config, qint64 type)
{
    if (!isOn(config, "isGeneratePdf") || type == kForwardType) {
        if (isOn(config, "optionGeneratePdf") && type == kForwardType)
            return modelIdsOf(config, "optionPdfModel");
        return {};
    }
    if (type == kValidationType)
        return modelIdsOf(config, "validerPdfModel");
    if (type == kCustomType)
        return modelIdsOf(config, "pdfModels");
    return {};
}

} // namespace

ProcessFormDocuments::ProcessFormDocuments(ProcessFormContext &form) : ProcessFormArea(form)
{
    on(&ProcessFormDocuments::onSendMail);
}

QCoro::Task<std::optional<Asset>>
ProcessFormDocuments::generatePdf(ValueMap config, qint64 type, std::optional<ProviderService> tab)
{
    // The documents and the mail belong to the process and step the action ran on, whatever
    // the form shows by the time they are done.
    const ProcessFormulaState &s = state();
    // `s` refers to the live state, so it is read before the first wait and not after it.
    if (!s.process || !s.step) {
        qCWarning(lcLogicProcess) << "No step documents without a process and a shown step";
        co_return std::nullopt;
    }
    const qint64 processId = s.process->id;
    const qint64 stepId = s.step->id;
    const qint64 stepOrder = s.step->ordre;
    const ValueMap mail{{"pageId", s.pageId ? Value(*s.pageId) : Value()},
                        {"processId", processId},
                        {"stepId", stepId},
                        {"type", type}};

    // With both switches off there is nothing to generate: the mail is added without a save.
    if (!isOn(config, "isGeneratePdf") && !isOn(config, "optionGeneratePdf")) {
        add(MailSendingEvent{mail});
        co_return std::nullopt;
    }

    std::optional<Asset> document;
    try {
        // Reading the models can throw on a malformed configuration, so it sits inside the try.
        const QList<std::optional<qint64>> models = documentModels(config, type);
        const std::optional<QString> tabId = tab ? std::optional<QString>(tab->id) : std::nullopt;
        // A target id that is not an integer is passed on as no signer.
        const std::optional<qint64> signedUserId = tab && tab->targetId.isInt()
                ? std::optional<qint64>(tab->targetId.toInt())
                : std::nullopt;
        // The requests run in sequence and each result replaces the one before, so the caller gets
        // the document of the last model.
        for (const std::optional<qint64> &model : models)
            document = co_await processRepository().generateProcessPdf(processId, stepOrder, type,
                                                                       model, tabId, signedUserId);
    } catch (const std::exception &e) {
        qCWarning(lcLogicProcess) << "Step documents of process" << processId
                                  << "not generated:" << e.what();
        // The first failure ends the action: the remaining models are not requested, and neither
        // event below is added.
        co_return std::nullopt;
    }

    // The server keeps the documents with the values they were made from.
    if (showsProcess(processId))
        add(ProcessUpdateEvent{true, std::nullopt});
    add(MailSendingEvent{mail});
    co_return document;
}

QCoro::Task<void> ProcessFormDocuments::onSendMail(const MailSendingEvent &event)
{
    // Nobody waits for the notification: its failure is only logged.
    try {
        co_await processRepository().sendMail(event.body);
    } catch (const std::exception &e) {
        qCWarning(lcLogicProcess) << "Step notification of process"
                                  << event.body.value("processId").toInt()
                                  << "not sent:" << e.what();
    }
}

} // namespace tarvik
