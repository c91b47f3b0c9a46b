#pragma once

// A process form engine over the fake company server and a store in a temporary folder, with
// its clock and timers in virtual time: what the engine's tests and the form's start from.

#include "blocs/process_form/process_formula_bloc.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/registry.h"
#include "core/timers.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/shell_test_setup.h"

#include <memory>
#include <optional>
#include <vector>

namespace tarvik::testing {

class ProcessEngineSetup : public StoreAndServerSetup
{
protected:
    // 2023-11-14 22:13:20.123 UTC: fresh step records get the id 123.
    static constexpr qint64 kNowMs = 1'700'000'000'123;

    void SetUp() override;
    // Lets the engine finish, then closes it before the store.
    void TearDown() override;

    void settle() { runSync(bloc->idle()); }
    void load(qint64 processId, std::optional<qint64> pageId = std::nullopt);
    const ProcessFormulaState &state() const { return bloc->state(); }

    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    RecordingNavigator navigator;
    RecordingNotify notify;
    FixedClock clock{kNowMs};
    ManualTimers timers{&clock};
    // The box classes the engine takes, over the test's store.
    Registry boxes;
    std::unique_ptr<ProcessFormulaBloc> bloc;
    // Every state the engine published, in order.
    std::vector<ProcessFormulaState> published;
};

} // namespace tarvik::testing
