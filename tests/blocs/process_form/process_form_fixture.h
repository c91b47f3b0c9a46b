#pragma once

// A process form engine over the fake company server and a store in a temporary folder, with
// its clock and timers in virtual time.

#include "blocs/process_form/process_formula_bloc.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/timers.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "storages/abstract_box.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/test_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvik::testing {

class ProcessFormTest : public ::testing::Test
{
protected:
    // 2023-11-14 22:13:20.123 UTC: fresh step records get the id 123.
    static constexpr qint64 kNowMs = 1'700'000'000'123;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
        // A test that shortens them for a time-out leaves none behind.
        client.setTimeouts(5000, 5000);
        // Every load asks for the process's risks: a company without any, unless a test says.
        server.routePrefix("GET", "/api/risque_processes/get/", [](const RecordedRequest &) {
            return FakeAnswer::json(QByteArray("[]"));
        });
        store = openTestStore(dir.path());
        scoped = std::make_unique<ScopedBoxStore>(*store);
        bloc = std::make_unique<ProcessFormulaBloc>(equipment, fichiers, processes, navigator,
                                                    notify,
                                                    ProcessFormulaServices{&clock, &timers});
        QObject::connect(bloc.get(), &StateHolderBase::changed,
                         [this] { published.push_back(bloc->state()); });
    }

    void TearDown() override
    {
        runSync(bloc->idle());
        bloc.reset();
        scoped.reset();
        store.reset();
    }

    void settle() { runSync(bloc->idle()); }

    void load(qint64 processId, std::optional<qint64> pageId = std::nullopt)
    {
        bloc->add(ProcessGetOneEvent{processId, pageId});
        settle();
    }

    const ProcessFormulaState &state() const { return bloc->state(); }

    QTemporaryDir dir;
    FakeServer server;
    ApiClient client;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    RecordingNavigator navigator;
    RecordingNotify notify;
    FixedClock clock{kNowMs};
    ManualTimers timers{&clock};
    std::unique_ptr<ProcessFormulaBloc> bloc;
    std::vector<ProcessFormulaState> published;
};

} // namespace tarvik::testing
