/*
 * Sends two kinds of server request for the screens and reports each through the form state
 * instead of a return value. Both handlers take the same path: they note which process is open,
 * publish an outcome marked pending or fetching, await the server, then publish the final outcome.
 * The second publication starts from the state as it is after the await, so changes made to the
 * form meanwhile survive. An answer that arrives when another process is shown is logged and
 * dropped.
 */
#include "blocs/process_form/process_formula_requests.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_rebuild.h"
#include "config/api_client.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "repositories/process_repository.h"
#include "services/offline/process_upload_file_service.h"

#include <atomic>
#include <exception>

namespace tarvik {

namespace {

// The reasons of a refusal as the user reads them; never empty.
QStringList refusalMessages(const ApiError &e)
{
    QStringList messages;
    if (e.isSocketError()) {
        messages.append(uiText(u"Une connexion réseau est nécessaire pour cette action."));
    } else if (e.response() && e.response()->data.isMap()) {
        // The server's own reasons are taken only from a list under "content"; entries that are
        // not text are written out in their text form.
        const Value &content = e.response()->data.toMap().value("content");
        if (content.isList()) {
            for (const Value &m : content.toList())
                messages.append(m.isText() ? m.toText() : m.textForm());
        }
    }
    // Covers a missing response, a body of another shape and an empty list alike.
    if (messages.isEmpty())
        messages.append(uiText(u"Le serveur a refusé cette action."));
    return messages;
}

} // namespace

quint64 nextProcessRequest()
{
    static std::atomic<quint64> last{0};
    // Pre-increment of the atomic returns the new value: the first caller gets 1, the next 2, and
    // concurrent callers get different numbers.
    return ++last;
}

ValueMap optionCheckBody(const ProcessFormulaState &state, qint64 optionElementId)
{
    ValueMap body = process_form::saveBody(state);
    body.insert("optionMetricId", optionElementId);
    return body;
}

ProcessFormRequests::ProcessFormRequests(ProcessFormContext &form) : ProcessFormArea(form)
{
    on(&ProcessFormRequests::onOptionCheck);
    on(&ProcessFormRequests::onFileFetch);
}

QCoro::Task<void> ProcessFormRequests::onOptionCheck(const ProcessOptionCheckEvent &event)
{
    // The process id is copied out before the await, because the form may show another process
    // when the answer comes and the two have to be compared.
    const ProcessFormulaState &s = state();
    const std::optional<qint64> processId
            = s.process ? std::optional<qint64>(s.process->id) : std::nullopt;
    OptionCheck outcome{event.request, event.elementId, OptionCheckStatus::pending, {}};
    // The body holds the values of the moment the user pressed.
    ValueMap body = optionCheckBody(s, event.elementId);
    ProcessFormulaState asked = s;
    asked.optionCheck = outcome;
    emitState(std::move(asked));
    try {
        co_await processRepository().checkOptionValidation(std::move(body));
        outcome.status = OptionCheckStatus::allowed;
    } catch (const ApiError &e) {
        qCInfo(lcLogicProcess) << "Option" << outcome.elementId << "not allowed:" << e.what();
        outcome.status = OptionCheckStatus::refused;
        outcome.messages = refusalMessages(e);
    } catch (const std::exception &e) {
        qCWarning(lcLogicProcess) << "Option" << outcome.elementId << "not checked:" << e.what();
        outcome.status = OptionCheckStatus::refused;
        outcome.messages = {uiText(u"La vérification de cette action n'a pas abouti.")};
    }
    // The answer belongs to the process it was asked for; another one shows nothing of it.
    if (!showsProcess(processId)) {
        qCInfo(lcLogicProcess) << "Option" << outcome.elementId
                               << "answered after its process was left";
        co_return;
    }
    // Read again on purpose: publishing the copy made before the await would undo whatever changed
    // in the form meanwhile.
    ProcessFormulaState answered = state();
    answered.optionCheck = std::move(outcome);
    emitState(std::move(answered));
}

QCoro::Task<void> ProcessFormRequests::onFileFetch(const ProcessFileFetchEvent &event)
{
    const ProcessFormulaState &s = state();
    const std::optional<qint64> processId
            = s.process ? std::optional<qint64>(s.process->id) : std::nullopt;
    // Unlike the option check there is one kind of failure here: any standard exception ends as
    // `failed` and carries its own text.
    FileFetch outcome{event.request, event.fileId, FileFetchStatus::fetching, {}, {}};
    const qint64 elementId = event.elementId;
    // 0 goes to the loader when no process is open; the check after the await still compares the
    // empty id, not this 0.
    const qint64 openId = processId.value_or(0);
    QString address = event.path;
    ProcessFormulaState asked = s;
    asked.fetched = outcome;
    emitState(std::move(asked));
    try {
        outcome.path = co_await ProcessUploadFileService::loadNetwork(
                processRepository(), outcome.fileId, elementId, std::move(address), openId);
        outcome.status = FileFetchStatus::fetched;
    } catch (const std::exception &e) {
        qCWarning(lcLogicProcess) << "Process file" << outcome.fileId << "not fetched:" << e.what();
        outcome.status = FileFetchStatus::failed;
        outcome.error = QString::fromUtf8(e.what());
    }
    if (!showsProcess(processId)) {
        qCInfo(lcLogicProcess) << "Process file" << outcome.fileId
                               << "fetched after its process was left";
        co_return;
    }
    ProcessFormulaState answered = state();
    answered.fetched = std::move(outcome);
    emitState(std::move(answered));
}

} // namespace tarvik
