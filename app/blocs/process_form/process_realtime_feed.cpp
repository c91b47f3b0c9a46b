/*
 * Turns messages pushed by the hub into events for the process form's engine. Raw bytes are parsed
 * to a map, the map is read as an event, and the event is handed on only while the engine lives
 * and shows the process followed. One way of following takes topics already known and receives
 * bytes. The other asks the server for the topics first and receives maps already parsed, so it
 * enters one step later. An unusable message is dropped and the subscription goes on.
 */
#include "blocs/process_form/process_realtime_feed.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "core/json.h"
#include "core/log.h"
#include "repositories/authentication_repository.h"
#include "services/granted_follow.h"
#include "services/hub_subscriber.h"

#include <QPointer>

namespace tarvik {

ValueMap processTopicsRequest(qint64 processId)
{
    const ValueMap topic{{"topic", Value(QStringLiteral("/workflow_creation"))},
                         {"processId", Value(processId)}};
    return ValueMap{{"topics", Value(ValueList{Value(topic)})}};
}

std::optional<ProcessRealtimeEvent> processRealtimeEvent(const ValueMap &fields)
{
    // The company's messages on the same connection carry a "content", not a "payload".
    if (!fields.contains("payload"))
        return std::nullopt;
    ProcessRealtimeEvent event;
    // A missing type, or one that is not text, does not drop the message: the event goes on with
    // its default type.
    if (const Value &type = fields.value("type"); type.isText())
        event.type = type.toText();
    event.payload = fields.value("payload");
    // Only removals by ids come as lists; any other list is not for the open form.
    if (event.payload.isList() && event.type != u"realtime_formula_remove_signatures"
        && event.type != u"remove_process_file")
        return std::nullopt;
    return event;
}

std::optional<ProcessRealtimeEvent> processRealtimeEvent(const QByteArray &data)
{
    Value message;
    // The parser throws on malformed data. Catching it here keeps one bad message from throwing
    // into the hub's callback.
    try {
        message = parseJson(data);
    } catch (const std::exception &e) {
        qCWarning(lcLogicProcess) << "Process hub message is not JSON, dropped:" << e.what();
        return std::nullopt;
    }
    if (!message.isMap()) {
        qCWarning(lcLogicProcess) << "Process hub message is not an object, dropped";
        return std::nullopt;
    }
    return processRealtimeEvent(message.toMap());
}

namespace {

// Hands a message's event to the engine while it lives and shows the process it is about.
void handOnProcessEvent(const QPointer<ProcessFormulaBloc> &target, qint64 processId,
                        std::optional<ProcessRealtimeEvent> event)
{
    if (!target || !event)
        return;
    // Compared when the message arrives, not when the subscription was made, because the engine
    // may have moved to another process since. Following process 7 while the engine shows 9 drops
    // the message.
    const std::optional<Process> &open = target->state().process;
    if (!open || open->id != processId) {
        qCInfo(lcLogicProcess) << "Hub message about process" << processId
                               << "dropped: the form shows another one";
        return;
    }
    target->add(std::move(*event));
}

} // namespace

Subscription followProcessChanges(HubSubscriber &hub, const QStringList &topics, qint64 processId,
                                  ProcessFormulaBloc &engine)
{
    QPointer<ProcessFormulaBloc> target(&engine);
    return hub.subscribe(topics, [target, processId](const QByteArray &data) {
        handOnProcessEvent(target, processId, processRealtimeEvent(data));
    });
}

QCoro::Task<Subscription> followGrantedProcessChanges(HubSubscriber &hub,
                                                      AuthenticationRepository &authentication,
                                                      qint64 processId, ProcessFormulaBloc &engine,
                                                      QPointer<QObject> owner)
{
    // The callback outlives this call, so it holds a guarded pointer, which turns null when the
    // engine is destroyed, instead of the reference.
    QPointer<ProcessFormulaBloc> target(&engine);
    PushedJson onJson = [target, processId](const ValueMap &message) {
        handOnProcessEvent(target, processId, processRealtimeEvent(message));
    };
    QCoro::Task<GrantedFollow> asked = followGrantedTopic(
            hub, authentication, TopicGrant::registered(processTopicsRequest(processId)),
            std::move(onJson), QPointer<const QObject>(owner.data()),
            QStringLiteral("Process topics"));
    GrantedFollow follow = co_await asked;
    co_return std::move(follow.subscription);
}

} // namespace tarvik
