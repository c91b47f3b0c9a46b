#include "blocs/process_form/process_realtime_feed.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "core/json.h"
#include "core/log.h"
#include "repositories/authentication_repository.h"

#include <QPointer>

namespace tarvik {

ValueMap processTopicsRequest(qint64 processId)
{
    const ValueMap topic{{"topic", Value(QStringLiteral("/workflow_creation"))},
                         {"processId", Value(processId)}};
    return ValueMap{{"topics", Value(ValueList{Value(topic)})}};
}

std::optional<ProcessRealtimeEvent> processRealtimeEvent(const QByteArray &data)
{
    Value message;
    try {
        message = parseJson(data);
    } catch (const std::exception &e) {
        qCWarning(lcHttp) << "Process hub message is not JSON, dropped:" << e.what();
        return std::nullopt;
    }
    if (!message.isMap()) {
        qCWarning(lcHttp) << "Process hub message is not an object, dropped";
        return std::nullopt;
    }
    const ValueMap &fields = message.toMap();
    // The company's messages on the same connection carry a "content", not a "payload".
    if (!fields.contains("payload"))
        return std::nullopt;
    ProcessRealtimeEvent event;
    if (const Value &type = fields.value("type"); type.isText())
        event.type = type.toText();
    event.payload = fields.value("payload");
    // Only removals by ids come as lists; any other list is not for the open form.
    if (event.payload.isList() && event.type != u"realtime_formula_remove_signatures"
        && event.type != u"remove_process_file")
        return std::nullopt;
    return event;
}

Subscription followProcessChanges(HubSubscriber &hub, const QStringList &topics, qint64 processId,
                                  ProcessFormulaBloc &engine)
{
    QPointer<ProcessFormulaBloc> target(&engine);
    return hub.subscribe(topics, [target, processId](const QByteArray &data) {
        if (!target)
            return;
        std::optional<ProcessRealtimeEvent> event = processRealtimeEvent(data);
        if (!event)
            return;
        const std::optional<Process> &open = target->state().process;
        if (!open || open->id != processId) {
            qCInfo(lcHttp) << "Hub message about process" << processId
                           << "dropped: the form shows another one";
            return;
        }
        target->add(std::move(*event));
    });
}

QCoro::Task<Subscription> followGrantedProcessChanges(HubSubscriber &hub,
                                                      AuthenticationRepository &authentication,
                                                      qint64 processId, ProcessFormulaBloc &engine,
                                                      QPointer<QObject> owner)
{
    QStringList topics;
    try {
        topics = co_await authentication.registerMecureToken(processTopicsRequest(processId));
    } catch (const std::exception &e) {
        qCInfo(lcHub) << "Process topics not granted:" << e.what();
        co_return Subscription();
    }
    // A screen closed meanwhile follows nothing.
    if (!owner || topics.isEmpty())
        co_return Subscription();
    co_return followProcessChanges(hub, topics, processId, engine);
}

} // namespace tarvik
