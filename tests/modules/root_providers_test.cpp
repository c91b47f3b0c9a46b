#include "modules/app/root_providers.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/shell/process_replay_calls.h"
#include "core/registry.h"
#include "repositories/fichier_repository.h"
#include "repositories/message_collation_repository.h"
#include "repositories/process_repository.h"
#include "repositories/tableau_repository.h"
#include "repositories/two_fa_repository.h"
#include "storages/equipment_general_tab_repository.h"

#include <gtest/gtest.h>

using namespace tarvik;

TEST(RootProviders, EachRepositoryIsMadeAtItsFirstLookupAndKept)
{
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry);
    EXPECT_EQ(registry.peek<ProcessRepository>(), nullptr);
    ProcessRepository &processes = registry.get<ProcessRepository>();
    EXPECT_EQ(&registry.get<ProcessRepository>(), &processes);
    EXPECT_EQ(registry.peek<FichierRepository>(), nullptr);
    EXPECT_NO_THROW(registry.get<EquipmentGeneralTabRepository>());
    EXPECT_NO_THROW(registry.get<TwoFaRepository>());
    EXPECT_NO_THROW(registry.get<MessageCollationRepository>());
    // Each process screen makes its own.
    EXPECT_THROW(registry.get<TableauRepository>(), RegistryError);
}

TEST(RootProviders, TheShellsProcessSynchronisationRunsTheReplay)
{
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry);
    EXPECT_NE(dynamic_cast<ProcessReplayCalls *>(&registry.get<ProcessEngineCalls>()), nullptr);
}

TEST(RootProviders, OneProcessFormHolderServesTheWholeRun)
{
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry);
    ProcessFormulaBloc &form = registry.get<ProcessFormulaBloc>();
    EXPECT_EQ(&registry.get<ProcessFormulaBloc>(), &form);
}
