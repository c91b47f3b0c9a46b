/*
 * Covers pointer elements, whose configuration names another element as target: how they resolve
 * to it, read its value and write through to it. Reading goes through a getter made by
 * GetterStrategyFactory. Writing has two stages: an updater from UpdaterFactory only returns a
 * list of actions, and nothing changes until ActionRunner applies that list and returns new
 * processes. Many tests therefore check the list as text first, order included, and then the
 * resulting raw data. Targets may lie in the same step, in another step seen from a provider tab,
 * or in a stored parent process.
 */
#include "models/equipment/equipment.h"
#include "services/process/pointer/control_box_utils.h"
#include "services/process/pointer/pointer_strategies.h"
#include "storages/process_boxes.h"
#include "support/log_capture.h"

#include "services/process/process_fixture.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// A fixed time lets the stamps under "modified" be compared as literal numbers.
constexpr qint64 kPointerNow = 1700000000000;

// The extra text is spliced into the JSON object right after the target, so it has to begin with a
// comma: pointer(15, 8, R"(, "copie": true)") gives {"targetId": 8 , "copie": true}.
Metric pointer(qint64 id, qint64 target, const char *extra = "")
{
    // The byte array behind constData() is a temporary that lives until the end of this full
    // expression, long enough for config() to read it.
    return control(id, "pointer_field",
                   config(QStringLiteral(R"({"targetId": %1 %2})")
                                  .arg(target)
                                  .arg(extra)
                                  .toUtf8()
                                  .constData()));
}

// One line per action: process, kind, path; wrappers in front.
QStringList describe(const ActionList &actions)
{
    QStringList out;
    // A std::function rather than a plain lambda, because it calls itself for the action inside a
    // wrapper. Nested wrappers thus print from the outside in, as in "tab global p1 stamp 8".
    std::function<QString(const Action &)> one = [&](const Action &a) -> QString {
        const QString p = QStringLiteral("p%1 ").arg(a.getProcess().id);
        if (auto *s = dynamic_cast<const SetAction *>(&a))
            return p + QLatin1String("set ") + s->path().join('/') + QLatin1String("=")
                    + s->value().textForm();
        if (auto *m = dynamic_cast<const MarkModifiedAction *>(&a))
            return p + QLatin1String("stamp ") + m->path().join('/');
        if (auto *g = dynamic_cast<const GlobalAction *>(&a))
            return QStringLiteral("global ") + one(g->inner());
        if (auto *t = dynamic_cast<const StepMultiAction *>(&a))
            return QStringLiteral("tab ") + one(t->inner());
        // An action of another type shows up as a mismatch in the expected list instead of
        // vanishing from it.
        return QStringLiteral("?");
    };
    for (const auto &a : actions)
        out.append(one(*a));
    return out;
}

// Puts the pointer and element 8 in one step and also lists 8 in references. Resolution takes the
// target's definition from references, so tests change the target's type there and leave the step
// alone.
Process pointerProcess(Metric p15, ValueMap raw = jsonObject(R"({"8": "target"})"))
{
    Process p = process(1, {step(1, 1, {p15, control(8, "short_text")})}, std::move(raw));
    p.references = QList<Metric>{control(8, "short_text")};
    return p;
}

Value valueOf(const Process &p, const Metric &m)
{
    return GetterStrategyFactory::create(p, m)->getValue();
}

TEST(PointerFields, LinkedPointerResolvesUnderItsOwnIdAndWritesThrough)
{
    const Metric p15 = pointer(15, 8, R"(, "isEditable": true)");
    const Process p = pointerProcess(p15);

    const std::optional<Metric> resolved = ControlBoxUtils::parsePointer(p15, p);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->id, 15);
    EXPECT_EQ(resolved->dataType, "short_text");
    // The key joins the pointer's id and the target's id, while id and name remain the pointer's
    // own and only the type comes from the target.
    EXPECT_EQ(resolved->key, "15-8");
    EXPECT_EQ(resolved->name, p15.name);
    ASSERT_TRUE(resolved->origin);
    EXPECT_EQ(resolved->origin->id, 15);
    EXPECT_TRUE(!resolved->config || !resolved->config->isModify)
            << "the target has no configuration";

    EXPECT_EQ(valueOf(p, p15), Value("target"));

    // The pointer's own value is written before the target's. The first stamp belongs to the
    // pointer itself and is all that remains when no target can be resolved; the second comes with
    // the resolved element's write.
    const ActionList actions = UpdaterFactory::create(p, p15)->getUpdateActions("new");
    EXPECT_EQ(describe(actions),
              (QStringList{"p1 stamp 15", "p1 stamp 15", "p1 set 15=new", "p1 stamp 8",
                           "p1 set 8=new"}));

    const FixedClock clock(kPointerNow);
    const Process after = ActionRunner::runOnTheProcess(actions, p, clock);
    EXPECT_EQ(Value(after.rawData),
              jv(R"({"8": "new", "modified": {"15": 1700000000000, "8": 1700000000000},
                     "15": "new"})"));
}

// Until something is written, a copy pointer shows the target's value. Its first write is stored
// under 15 only, and from then on that value hides the target, which keeps "target".
TEST(PointerFields, CopyPointerWritesOnlyItselfAndThenShowsItsOwnValue)
{
    const Metric p15 = pointer(15, 8, R"(, "copie": true)");
    const Process p = pointerProcess(p15);
    EXPECT_EQ(valueOf(p, p15), Value("target"));

    const ActionList actions = UpdaterFactory::create(p, p15)->getUpdateActions("mine");
    EXPECT_EQ(describe(actions), (QStringList{"p1 stamp 15", "p1 stamp 15", "p1 set 15=mine"}));

    const Process after = ActionRunner::runOnTheProcess(actions, p, FixedClock(kPointerNow));
    EXPECT_EQ(valueOf(after, p15), Value("mine"));
    EXPECT_EQ(after.rawData.value("8"), Value("target"));
}

// Element 8 is still a short text in the step; the signature type comes from references alone. The
// resolved element keeps targetId 8, so the link to the signature is not lost.
TEST(PointerFields, SignatureTargetResolvesToASignatoryPointer)
{
    const Metric p15 = pointer(15, 8);
    Process p = pointerProcess(p15);
    p.references = QList<Metric>{control(8, "signature_field")};
    const std::optional<Metric> resolved = ControlBoxUtils::parsePointer(p15, p);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->dataType, "signatory");
    EXPECT_EQ(resolved->key, "15-8");
    EXPECT_EQ(resolved->config->targetId, 8);
}

// Pointer 1 leads to pointer 2, which leads to text 3. The result keeps the first id, takes the
// last type and has the key "1-3", without the link in between. Element 2 has a raw value of its
// own, which must not be what is read.
TEST(PointerFields, ChainResolvesToItsEndAndReadsThroughEachLink)
{
    const Metric a = pointer(1, 2);
    const Metric b = pointer(2, 3);
    Process p = process(5, {step(1, 1, {a, control(3, "short_text")})},
                        jsonObject(R"({"2": "b value", "3": "c value"})"));
    p.references = QList<Metric>{b, control(3, "short_text")};

    const std::optional<Metric> resolved = ControlBoxUtils::parsePointer(a, p);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->id, 1);
    EXPECT_EQ(resolved->dataType, "short_text");
    EXPECT_EQ(resolved->key, "1-3");
    EXPECT_EQ(resolved->origin->id, 1);
    EXPECT_EQ(PointerUtils::getTemplate(p, a)->id, 3);
    EXPECT_EQ(ControlBoxUtils::getInferType(p, a), "short_text");
    EXPECT_EQ(valueOf(p, a), Value("c value")) << "B's own getter reads C";
}

// Pointers 1 and 2 target each other, so there is no end to resolve to. Lookups give an empty
// result even though both ids hold raw values, and an update stamps the pointer without setting
// anything.
TEST(PointerFields, CycleOfPointersEndsAndIsLogged)
{
    const Metric a = pointer(1, 2);
    const Metric b = pointer(2, 1);
    Process p = process(5, {step(1, 1, {a, b})}, jsonObject(R"({"1": "x", "2": "y"})"));
    p.references = QList<Metric>{a, b};

    // Has to exist before the lookups, whose messages it is there to collect.
    LogCapture log;
    EXPECT_EQ(PointerUtils::getTemplate(p, a), std::nullopt);
    EXPECT_EQ(ControlBoxUtils::parsePointer(a, p), std::nullopt);
    EXPECT_EQ(ControlBoxUtils::getInferType(p, a), "");
    EXPECT_TRUE(valueOf(p, a).isNull());
    EXPECT_EQ(describe(UpdaterFactory::create(p, a)->getUpdateActions("v")),
              QStringList{"p5 stamp 1"});
    const QStringList lines = log.messages("tarvik.data");
    // Five calls run above, but only a lower bound on the messages and the wording of the first
    // are fixed.
    EXPECT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.first().contains("comes back to element")) << lines.join('\n').toStdString();

    // A pointer to itself is the shortest cycle.
    const Metric self = pointer(9, 9);
    p.references = QList<Metric>{self};
    EXPECT_EQ(ControlBoxUtils::parsePointer(self, p), std::nullopt);
    EXPECT_TRUE(valueOf(p, self).isNull());
}

TEST(PointerFields, MissingTargetReadsNoneAndOnlyStamps)
{
    const Metric p15 = pointer(15, 99);
    const Process p = pointerProcess(p15);
    EXPECT_TRUE(valueOf(p, p15).isNull());
    EXPECT_EQ(ControlBoxUtils::getInferType(p, p15), "");
    EXPECT_EQ(describe(UpdaterFactory::create(p, p15)->getUpdateActions(1)),
              QStringList{"p1 stamp 15"});
    // Inside a tab even the lone stamp is dropped, so a pointer without a target leaves no trace
    // there.
    InStepMultiUpdater inTab({"30", "p7"}, UpdaterFactory::create(p, p15));
    EXPECT_TRUE(inTab.getUpdateActions(1).isEmpty());
}

// The tab updater puts paths under 30/p7, which is right for the pointer. Target 8 sits in step 2,
// outside the tab, so its actions carry the global wrapper and land at the top level. The stamps
// split the same way: modified/30/p7/15 and modified/8.
TEST(PointerFields, LinkedPointerInATabWritesTargetOfAnotherStepAtTopLevel)
{
    const Metric p15 = pointer(15, 8);
    Process p = process(1, {step(1, 1, {p15}), step(2, 2, {control(8, "short_text")})});
    p.references = QList<Metric>{control(8, "short_text")};

    InStepMultiUpdater inTab({"30", "p7"}, UpdaterFactory::create(p, p15));
    const ActionList actions = inTab.getUpdateActions("v");
    EXPECT_EQ(describe(actions),
              (QStringList{"tab p1 stamp 15", "tab p1 stamp 15", "tab p1 set 15=v",
                           "tab global p1 stamp 8", "tab global p1 set 8=v"}));

    const Process after = ActionRunner::runOnTheProcess(actions, p, FixedClock(kPointerNow));
    EXPECT_EQ(Value(after.rawData),
              jv(R"({"modified": {"30": {"p7": {"15": 1700000000000}}, "8": 1700000000000},
                     "30": {"p7": {"15": "v"}}, "8": "v"})"));
}

// Element 8 has a value both at the top level and in the tab. Which one is read depends on whether
// the target shares the pointer's step.
TEST(PointerFields, TabGetterUsesTabScopesForTargetsInTheSameStep)
{
    const Metric p15 = pointer(15, 8);
    Process p
            = pointerProcess(p15, jsonObject(R"({"8": "outside", "30": {"p7": {"8": "in tab"}}})"));
    EXPECT_EQ(StepMultiGetter({"30", "p7"}, GetterStrategyFactory::create(p, p15)).getValue(),
              Value("in tab"));

    // Same raw data and references as before; only element 8 has moved to step 2, which is enough
    // to switch the read to the top level.
    Process other
            = process(1, {step(1, 1, {p15}), step(2, 2, {control(8, "short_text")})}, p.rawData);
    other.references = p.references;
    EXPECT_EQ(StepMultiGetter({"30", "p7"}, GetterStrategyFactory::create(other, p15)).getValue(),
              Value("outside"));
}

// Choosing one equipment also copies its current status id into both etat_picker elements. This
// happens twice, once with the pointer's write and once with the target's, each time before the
// equipment id itself is set.
TEST(PointerFields, EquipmentChoiceSetsTheStatusOfEveryStatusElement)
{
    const Metric p15 = pointer(15, 8);
    Process p = process(1,
                        {step(1, 1,
                              {p15, control(8, "equipment_picker"), control(20, "etat_picker"),
                               control(21, "etat_picker")})});
    p.references = QList<Metric>{control(8, "equipment_picker")};
    Equipment e = withId<Equipment>(55);
    General g;
    g.currentStatus = withId<Status>(4);
    e.general = g;

    EXPECT_EQ(
            describe(UpdaterFactory::create(p, p15)->getUpdateActions(Value::fromRecord(e))),
            (QStringList{"p1 stamp 15", "p1 stamp 15", "p1 set 20=4", "p1 set 21=4", "p1 set 15=55",
                         "p1 stamp 8", "p1 set 20=4", "p1 set 21=4", "p1 set 8=55"}));
    // With a list of two equipments no single status applies: neither the choice nor a status is
    // set, and only the stamps remain.
    EXPECT_EQ(describe(UpdaterFactory::create(p, p15)->getUpdateActions(jv("[55, 56]"))),
              (QStringList{"p1 stamp 15", "p1 stamp 15", "p1 stamp 8"}));
}

// Both ids hold a value, so the result tells which was read. For a validate_by target it is the
// pointer's own, unlike for a linked text.
TEST(PointerFields, StaticTargetsShowThePointersOwnValue)
{
    const Metric p15 = pointer(15, 8);
    Process p = pointerProcess(p15, jsonObject(R"({"8": "target", "15": "own"})"));
    p.references = QList<Metric>{control(8, "validate_by")};
    EXPECT_EQ(valueOf(p, p15), Value("own"));
}

TEST(ControlBoxUtils, LookupsOverAllSteps)
{
    const Metric p15 = pointer(15, 8);
    Process p = process(1,
                        {step(1, 1, {control(3, "short_text"), p15}),
                         step(2, 2, {control(4, "article_picker"), control(3, "coche")})},
                        jsonObject(R"({"3": "out", "30": {"p7": {}}})"));
    p.references = QList<Metric>{control(8, "equipment_picker")};

    EXPECT_EQ(ControlBoxUtils::getControls(p).size(), 4);
    // No element of the steps is an equipment_picker by its own type; 15 is found through the type
    // of its target.
    EXPECT_EQ(ControlBoxUtils::getGlobalEquipmentControl(p)->id, 15);
    EXPECT_EQ(ControlBoxUtils::getGlobalArticleControl(p)->id, 4);
    // Elements are matched by id, so the type "x" plays no part. Id 3 occurs in both steps, and
    // one shared step is enough; id 99 is in none and gives false.
    EXPECT_TRUE(ControlBoxUtils::isSameStep(p, control(3, "x"), p15));
    EXPECT_FALSE(ControlBoxUtils::isSameStep(p, control(4, "x"), p15));
    EXPECT_FALSE(ControlBoxUtils::isSameStep(p, control(3, "x"), control(99, "x")));

    // The tab 30/p7 exists but holds nothing for element 3, so the read falls back to the top
    // level.
    EXPECT_EQ(ControlBoxUtils::getJsonValue(p, control(3, "short_text"), DataPath{"30", "p7"}),
              Value("out"));
    EXPECT_EQ(ControlBoxUtils::getJsonValue(p, control(40, "prestataire_container"), {}, "tab"),
              Value("tab"));
}

// An action carries the process it was made for. The runner receives a copy of that process in its
// list, so the match cannot rest on the object's address. Results come back in the order of the
// input.
TEST(DataPathWrites, RunnerSkipsActionsOfOtherProcesses)
{
    const Process mine = process(1, {});
    const auto other = std::make_shared<const Process>(process(2, {}));
    const ActionList actions{std::make_shared<SetAction>(other, DataPath{"3"}, 1)};
    const QList<Process> out
            = ActionRunner::runOnProcesses(actions, {mine, *other}, FixedClock(kPointerNow));
    EXPECT_TRUE(out[0].rawData.isEmpty());
    EXPECT_EQ(Value(out[1].rawData), jv(R"({"3": 1})"));
}

// These tests need a store because the parent process is looked up in ProcessBox, not passed in.
class ExteriorPointer : public StoreFixture
{ };

// The parent is used only if it is stored and its workflow has the id the pointer names, here 7.
// Otherwise the pointer falls back to element 8 of its own process, as the two cases at the end
// show.
TEST_F(ExteriorPointer, ReadsAndWritesTheStoredParentOfTheNamedWorkflow)
{
    Process parent = process(100, {}, jsonObject(R"({"8": "in parent"})"));
    parent.workflow.id = 7;
    ProcessBox::instance().add(parent);

    const Metric p15 = pointer(15, 8, R"(, "workflowExteriorWorkflow": 7)");
    Process child = pointerProcess(p15, jsonObject(R"({"8": "in child"})"));
    child.parentId = 100;

    EXPECT_EQ(valueOf(child, p15), Value("in parent"));
    const ActionList actions = UpdaterFactory::create(child, p15)->getUpdateActions("v");
    EXPECT_EQ(describe(actions),
              (QStringList{"p1 stamp 15", "p1 stamp 15", "p1 set 15=v", "p100 stamp 8",
                           "p100 set 8=v"}));
    // Both processes are handed over, since the actions for 15 belong to the child and those for 8
    // to process 100. The child's own element 8 stays as it was.
    const QList<Process> out
            = ActionRunner::runOnProcesses(actions, {child, parent}, FixedClock(kPointerNow));
    EXPECT_EQ(out[0].rawData.value("8"), Value("in child"));
    EXPECT_EQ(out[1].rawData.value("8"), Value("v"));

    child.parentId = 101;
    EXPECT_EQ(valueOf(child, p15), Value("in child"));
    parent.workflow.id = 8;
    // The getter reads the parent from the box, so changing the local object has no effect until
    // it is stored again.
    ProcessBox::instance().add(parent);
    child.parentId = 100;
    EXPECT_EQ(valueOf(child, p15), Value("in child"));
}

// Two processes each other's parent: the pointer of one writes through to the other, whose
// pointer writes back to the first. The write through used to recurse without end.
TEST_F(ExteriorPointer, WriteThroughParentsThatComeBackStopsAndIsLogged)
{
    Process p1 = process(1, {step(1, 1, {pointer(15, 2, R"(, "workflowExteriorWorkflow": 20)")})});
    p1.workflow.id = 10;
    p1.parentId = 2;
    // The same id means different things in the two processes: 2 is a pointer here and plain text
    // in p2, and 3 is the reverse. Each pointer names the other process's workflow or its own,
    // which keeps the write travelling between them.
    p1.references = QList<Metric>{pointer(2, 3, R"(, "workflowExteriorWorkflow": 10)"),
                                  control(3, "short_text")};
    Process p2 = process(2, {});
    p2.workflow.id = 20;
    p2.parentId = 1;
    p2.references = QList<Metric>{pointer(3, 2, R"(, "workflowExteriorWorkflow": 20)"),
                                  control(2, "short_text")};
    ProcessBox::instance().add(p1);
    ProcessBox::instance().add(p2);

    LogCapture log;
    const ActionList actions = UpdaterFactory::create(p1, p1.processSteps[0].metrics->first())
                                       ->getUpdateActions("v");
    EXPECT_FALSE(actions.isEmpty());
    // A loose ceiling, as the exact list does not matter here: it has to be finite, the stop has
    // to be logged, and the pointer's own value must still be written when the list is run.
    EXPECT_LT(actions.size(), 20);
    EXPECT_TRUE(log.messages("tarvik.data").join('\n').contains("written again"))
            << log.messages("tarvik.data").join('\n').toStdString();
    const QList<Process> out
            = ActionRunner::runOnProcesses(actions, {p1, p2}, FixedClock(kPointerNow));
    EXPECT_EQ(out[0].rawData.value("15"), Value("v"));
}

} // namespace
