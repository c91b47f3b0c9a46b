#pragma once

// The hub's messages about one process, as the process screen follows them: the topic it asks
// the server for, each message read as an engine event, and the subscription that hands them on.

#include "blocs/process_form/process_formula_events.h"
#include "core/value.h"
#include "platform/subscription.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace tarvik {

class AuthenticationRepository;
class HubSubscriber;
class ProcessFormulaBloc;

// The body that asks the server for the hub topics of one process's changes.
ValueMap processTopicsRequest(qint64 processId);

// The engine event of one message: its "type" and its "payload". None for data that is not a
// JSON object or has no payload (the company's messages on the same connection), and for a list
// payload of a type that removes nothing by ids.
std::optional<ProcessRealtimeEvent> processRealtimeEvent(const QByteArray &data);
std::optional<ProcessRealtimeEvent> processRealtimeEvent(const ValueMap &message);

// Hands the messages of `topics` to the engine while the subscription lives and the engine
// shows the process the topics were granted for. A covered process screen keeps its
// subscription, so a message about it may come while the engine shows another process.
Subscription followProcessChanges(HubSubscriber &hub, const QStringList &topics, qint64 processId,
                                  ProcessFormulaBloc &engine);

// Asks the server for the process's topics, then follows them as above while `owner` lives.
// Empty when none is granted, the grant fails or `owner` is gone by then: the form then works
// without pushed changes until it is opened again.
QCoro::Task<Subscription> followGrantedProcessChanges(HubSubscriber &hub,
                                                      AuthenticationRepository &authentication,
                                                      qint64 processId, ProcessFormulaBloc &engine,
                                                      QPointer<QObject> owner);

} // namespace tarvik
