/*
 * Builds the engine on top of the base's store and server, records each state it announces, and
 * takes it down again before that base goes.
 */
#include "support/process_engine_setup.h"

#include "storages/box_registry.h"

namespace tarvik::testing {

void ProcessEngineSetup::SetUp()
{
    StoreAndServerSetup::SetUp();
    // A fatal assertion in the base only returns from the base's own SetUp, so it has to be asked
    // for here before the store is used.
    if (HasFatalFailure())
        return;
    // Every load asks for the process's risks: a company without any, unless a test says.
    server.routePrefix("GET", "/api/risque_processes/get/",
                       [](const RecordedRequest &) { return FakeAnswer::json(QByteArray("[]")); });
    provideBoxes(boxes, *store);
    bloc = std::make_unique<ProcessFormulaBloc>(equipment, fichiers, processes, navigator, notify,
                                                ProcessFormBoxes::from(boxes),
                                                ProcessFormulaServices{&clock, &timers});
    QObject::connect(bloc.get(), &StateHolderBase::changed,
                     [this] { published.push_back(bloc->state()); });
}

void ProcessEngineSetup::TearDown()
{
    // There is no engine when SetUp stopped early; otherwise its pending work ends while the store
    // and server still exist.
    if (bloc)
        runSync(bloc->idle());
    bloc.reset();
    StoreAndServerSetup::TearDown();
}

void ProcessEngineSetup::load(qint64 processId, std::optional<qint64> pageId)
{
    bloc->add(ProcessGetOneEvent{processId, pageId});
    settle();
}

} // namespace tarvik::testing
