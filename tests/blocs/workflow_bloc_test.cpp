/*
 * Covers two state holders. One loads workflow models from the server, sorts them by label, stores
 * them and reads them back when there is no network; the other keeps table rows by table and
 * column. The workflow tests use the fixture's store, client and server, while the table test
 * needs none of them. In both, events are queued first and the state is read once the bloc is
 * idle.
 */
#include "blocs/workflow/workflow_bloc.h"

#include "core/async.h"
#include "repositories/workflow_repository.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class WorkflowBlocTest : public StoreAndServerSetup
{
public:
    // Reads libelle, which after loading already holds the alias where the server sent one: model
    // 1 shows as "Consignation", not "zz".
    QStringList labels(const WorkflowBloc &bloc) const
    {
        QStringList out;
        for (const Workflow &w : bloc.state().data)
            out.append(w.libelle);
        return out;
    }

    WorkflowRepository repository{client};
};

// The alias names the model when there is one; equal labels keep the server's order.
constexpr const char *kWorkflows = R"([{"id": 3, "libelle": "Permis de feu"},
              {"id": 1, "libelle": "zz", "aliasLibelle": "Consignation"},
              {"id": 7, "libelle": "Permis de feu"},
              {"id": 2, "libelle": "Audit"}])";

TEST_F(WorkflowBlocTest, ModelsAreStoredSortedByLabelAndServedFromTheStoreOffline)
{
    server.route("GET", "/api/v3/workflow/get", FakeAnswer::json(QByteArray(kWorkflows)));
    WorkflowBox workflowBox{*store};
    WorkflowBloc bloc(repository, workflowBox);
    std::vector<StatusEnum> seen;
    QObject::connect(&bloc, &StateHolderBase::changed,
                     [&] { seen.push_back(bloc.state().status); });
    bloc.add(WorkflowGetEvent{});
    runSync(bloc.idle());
    // The exact list proves that one load emits two changes and no more.
    EXPECT_EQ(seen, (std::vector{StatusEnum::loading, StatusEnum::success}));
    EXPECT_EQ(labels(bloc),
              (QStringList{"Audit", "Consignation", "Permis de feu", "Permis de feu"}));
    // Models 3 and 7 share a label; 3 came first from the server and so takes index 2 ahead of 7.
    EXPECT_EQ(bloc.state().data[2].id, 3);
    EXPECT_EQ(getWorkflow(bloc, 7)->libelle, "Permis de feu");
    // An unknown id gives an empty optional, so callers must test it before use.
    EXPECT_FALSE(getWorkflow(bloc, 9).has_value());

    // Without network the stored models come back, in the same order, as a success.
    client.setBaseUrl(unreachableBaseUrl());
    WorkflowBloc offline(repository, workflowBox);
    offline.add(WorkflowGetEvent{});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    EXPECT_EQ(offline.state().data, bloc.state().data);
}

TEST_F(WorkflowBlocTest, AnUnreachableServerReachesTheCaller)
{
    client.setBaseUrl(unreachableBaseUrl());
    // The repository lets the failure through as an ApiError, so falling back to the store is the
    // bloc's work.
    EXPECT_THROW(runSync(repository.getWorkflows()), ApiError);
}

TEST(TableauBlocTest, RowsAreKeptPerTableAndColumnUntilCleared)
{
    TableauBloc bloc;
    bloc.add(TableauAddRowEvent{11, Value("a"), 1});
    // Same column 11 and same table 1 as the line above, so "b" replaces "a". Column numbers
    // become string keys, as in "11".
    bloc.add(TableauAddRowEvent{11, Value("b"), 1});
    bloc.add(TableauAddRowEvent{12, Value(4), 1});
    bloc.add(TableauAddRowEvent{11, Value("other"), 2});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_EQ(bloc.state().row.value(1), (TableauRow{{"11", Value("b")}, {"12", Value(4)}}));
    EXPECT_EQ(bloc.state().row.value(2), (TableauRow{{"11", Value("other")}}));

    bloc.add(TableauClearRowEvent{1});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    // Clearing leaves the table's key in place with an empty row, and table 2 is not touched.
    EXPECT_TRUE(bloc.state().row.contains(1));
    EXPECT_TRUE(bloc.state().row.value(1).isEmpty());
    EXPECT_EQ(bloc.state().row.value(2), (TableauRow{{"11", Value("other")}}));
}

} // namespace
