/*
 * Checks the form state as a plain value, then drives a bloc through two resets. The copy and
 * equality tests start from one filled state, so a field that is lost or wrongly changed shows
 * against a known value. The bloc test emits that same state first, which gives the reset
 * something to drop, and waits for the bloc to go idle before it looks at the result.
 */
#include "blocs/process_form/process_formula_bloc.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/registry.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

ProviderService tab(const char *id)
{
    ProviderService t;
    t.id = QString::fromLatin1(id);
    t.name = QStringLiteral("Tab %1").arg(QString::fromLatin1(id));
    return t;
}

// Leaves subProcessId, route, currentSignatureMetricId, inputMetriqueIds and stepMetrics unset;
// the equality test relies on that when it sets them one at a time.
ProcessFormulaState loaded()
{
    Process p;
    p.id = 7;
    return ProcessFormulaState{}.copyWith({.process = p,
                                           .name = QStringLiteral("Pompe"),
                                           .stepIndex = 2,
                                           .status = StatusEnum::success,
                                           .pageId = 4,
                                           .rawData = ValueMap{{"5", Value("a")}},
                                           .tab = tab("1"),
                                           .errors = Value(ValueList{Value("e")})});
}

} // namespace

TEST(ProcessFormulaStateCopy, GivenValuesReplaceAndNoneKeeps)
{
    const ProcessFormulaState s = loaded();
    const ProcessFormulaState copy = s.copyWith({.status = StatusEnum::loading});
    EXPECT_EQ(copy.status, StatusEnum::loading);
    EXPECT_EQ(copy.process->id, 7);
    EXPECT_EQ(copy.name, QStringLiteral("Pompe"));
    EXPECT_EQ(copy.stepIndex, 2);
    EXPECT_EQ(copy.pageId, 4);
    EXPECT_EQ(copy.rawData, (ValueMap{{"5", Value("a")}}));
    EXPECT_EQ(copy.tab, tab("1"));
    ASSERT_TRUE(copy.errors);

    // A null value is no value either: the errors stay.
    EXPECT_TRUE(s.copyWith({.errors = Value()}).errors);
    EXPECT_EQ(s.copyWith({.tab = tab("2")}).tab, tab("2"));
}

TEST(ProcessFormulaStateCopy, ForceUpdateEmptiesTheTabEvenWhenOneIsGiven)
{
    const ProcessFormulaState s = loaded();
    EXPECT_FALSE(s.copyWith({.forceUpdate = true}).tab);
    // The flag wins over a given tab: the result holds neither "1" nor "2".
    EXPECT_FALSE(s.copyWith({.tab = tab("2"), .forceUpdate = true}).tab);
    EXPECT_EQ(s.copyWith({.forceUpdate = true}).name, QStringLiteral("Pompe"));
}

TEST(ProcessFormulaStateEquality, CoversEveryFieldButTheChildProcess)
{
    const ProcessFormulaState s = loaded();
    // States that differ only in subProcessId compare equal.
    EXPECT_EQ(s, s.copyWith({.subProcessId = 99}));
    EXPECT_NE(s, s.copyWith({.route = QStringLiteral("linkWorkflow")}));
    // -1 counts as a value of its own, distinct from the unset field.
    EXPECT_NE(s, s.copyWith({.currentSignatureMetricId = -1}));
    EXPECT_NE(s, s.copyWith({.inputMetriqueIds = QList<qint64>{5}}));
    // A step mapped to an empty list still differs from having no entry for that step.
    EXPECT_NE(s, s.copyWith({.stepMetrics = QMap<qint64, QList<Metric>>{{1, {}}}}));
    // Collections compare by content.
    EXPECT_EQ(s, s.copyWith({.rawData = ValueMap{{"5", Value("a")}}}));
}

namespace {

class ProcessFormulaResetTest : public ::testing::Test
{
protected:
    // Declared first because members are built in order and the repositories take it in their
    // initialisers.
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    // Boxes over the store in use: the reset reads none.
    Registry boxes;
};

QCoro::Task<void> settle(ProcessFormulaBloc &bloc)
{
    co_await bloc.idle();
}

} // namespace

TEST_F(ProcessFormulaResetTest, ResetTwicePublishesOnceAndDropsEverything)
{
    tarvik::testing::RecordingNavigator navigator;
    tarvik::testing::RecordingNotify notify;
    ProcessFormulaBloc bloc(equipment, fichiers, processes, navigator, notify,
                            ProcessFormBoxes::from(boxes));
    // Emitted before the spy is attached; otherwise this change would be counted too.
    bloc.emitState(loaded());
    QSignalSpy published(&bloc, &StateHolderBase::changed);

    bloc.add(ProcessResetEvent{});
    // By now the first reset has emptied the state, so this one changes nothing and the count
    // stays at 1.
    bloc.add(ProcessResetEvent{});
    runSync(settle(bloc));
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(bloc.state(), ProcessFormulaState{});
    EXPECT_FALSE(bloc.state().tab);
    EXPECT_EQ(bloc.state().status, StatusEnum::unknown);
}
