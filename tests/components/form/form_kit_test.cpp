// The form kit alone, with no feature: the registry of element views, the parts a form hands its
// views, and the memo of what a view showed last.

#include "components/form/element_view_registry.h"
#include "components/form/shown_memo.h"
#include "core/registry.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace tarvik;

namespace {

// Stands in for the view of a feature. It has no Q_OBJECT macro, so the tests recognise it with
// dynamic_cast; qobject_cast needs the macro.
class CountView final : public ElementView
{
public:
    CountView(QStringView code, StepForm &form, QWidget *parent) : ElementView(code, form, parent)
    { }
    void setInputs(const ElementInputs &) override { }
};

// A part as a feature would provide it. Parts are looked up by their C++ type, so a form's parts
// give one Counter at a time.
struct Counter
{
    int made = 0;
};

// The registry chooses a view by dataType, the field the tests vary.
Metric ofType(const char *type)
{
    Metric m;
    m.id = 1;
    m.dataType = QString::fromLatin1(type);
    return m;
}

// The lambda keeps a QStringView, not a copy: the characters must outlive the registry, as the
// literals passed here do. Returning nullptr for a missing part is how a factory declines, and
// make() then gives a placeholder.
ElementViewRegistry::Factory countingFactory(QStringView code)
{
    return [code](StepForm &form, const FormParts &parts, QWidget *parent) -> ElementView * {
        Counter *counter = parts.find<Counter>();
        if (!counter)
            return nullptr;
        // Counted after the check, so the number equals the views really built.
        ++counter->made;
        return new CountView(code, form, parent);
    };
}

} // namespace

TEST(ElementViewRegistry,
     ATypeNobodyRegisteredShowsTheEmptySpaceAndAViewNobodyRegisteredThePlaceholder)
{
    ElementViewRegistry views;
    // The type is known but no view is registered under its code, which leads to the placeholder.
    // An unknown type, or a metric with no type, leads to the empty space instead.
    views.addType(QStringLiteral("later"), u"later_view");
    // The parts refer to this registry and do not copy it, so it has to outlive them.
    const FormParts parts(views);
    StepForm form;

    EXPECT_EQ(views.viewCode(ofType("made_up")), QStringLiteral("empty_space"));
    Metric none = ofType("x");
    none.dataType.reset();
    EXPECT_EQ(views.viewCode(none), QStringLiteral("empty_space"));
    std::unique_ptr<ElementView> space(
            views.make(views.viewCode(ofType("made_up")), ElementPlace::Step, form, parts));
    auto *blank = qobject_cast<SpaceView *>(space.get());
    ASSERT_NE(blank, nullptr);
    blank->setLandscape(true);
    EXPECT_EQ(blank->height(), 68);

    EXPECT_EQ(views.viewCode(ofType("later")), QStringLiteral("later_view"));
    std::unique_ptr<ElementView> later(views.make(u"later_view", ElementPlace::Step, form, parts));
    auto *placeholder = qobject_cast<PlaceholderView *>(later.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->viewCode(), QStringLiteral("later_view"));
    ElementInputs in;
    in.label = QStringLiteral("Risques");
    placeholder->setInputs(in);
    EXPECT_EQ(placeholder->name()->text(), QStringLiteral("Risques"));

    // A form without a registry knows no type at all.
    EXPECT_EQ(FormParts().views().viewCode(ofType("later")), QStringLiteral("empty_space"));
}

TEST(ElementViewRegistry, AViewShowsWhereItIsOfferedAndWhenItsFeatureHandedItsPart)
{
    ElementViewRegistry views;
    // A type can also be registered with a function, which picks the view code from the metric and
    // from whether there is a process.
    views.addType(QStringLiteral("picker"), [](const Metric &, bool hasProcess) {
        return hasProcess ? QStringLiteral("picker_view") : QStringLiteral("empty_space");
    });
    views.addView(u"picker_view", countingFactory(u"picker_view"), ElementPlace::Cell);
    StepForm form;

    EXPECT_EQ(views.viewCode(ofType("picker"), false), QStringLiteral("empty_space"));
    EXPECT_TRUE(views.offers(u"picker_view", ElementPlace::Cell));
    EXPECT_FALSE(views.offers(u"picker_view", ElementPlace::Step));

    // Without the part its factory needs: the placeholder.
    const FormParts bare(views);
    std::unique_ptr<ElementView> without(
            views.make(u"picker_view", ElementPlace::Cell, form, bare));
    EXPECT_NE(qobject_cast<PlaceholderView *>(without.get()), nullptr);

    FormParts parts(views);
    auto counter = std::make_shared<Counter>();
    parts.add(counter);
    // The same call as above, now with the part present, gives the real view.
    std::unique_ptr<ElementView> cell(views.make(u"picker_view", ElementPlace::Cell, form, parts));
    EXPECT_NE(dynamic_cast<CountView *>(cell.get()), nullptr);
    std::unique_ptr<ElementView> step(views.make(u"picker_view", ElementPlace::Step, form, parts));
    EXPECT_NE(qobject_cast<PlaceholderView *>(step.get()), nullptr) << "not offered in a step";
    // One, not two: for a step the registry answers with the placeholder without calling the
    // factory.
    EXPECT_EQ(counter->made, 1);

    // A later registration of a type takes it over.
    views.addType(QStringLiteral("picker"), u"other_view");
    EXPECT_EQ(views.viewCode(ofType("picker")), QStringLiteral("other_view"));
}

TEST(ElementViewRegistry, EachFeatureMakesItsPartForEveryFormHost)
{
    ElementViewRegistry views;
    Registry registry;
    const Navigator *seen = nullptr;
    // Runs at each makeParts call, not at registration, so the captured variable must still be
    // alive then.
    views.addParts([&seen](FormParts &parts, const FormPartContext &context) {
        seen = context.navigator;
        parts.add(std::make_shared<Counter>());
    });
    FormParts made = views.makeParts({registry});
    // The context holds a registry and no navigator. The pointer was null before as well; it is
    // the Counter found below that proves the function ran.
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(&made.views(), &views);
    ASSERT_NE(made.find<Counter>(), nullptr);
    EXPECT_EQ(made.find<Counter>(), made.shared<Counter>().get());

    // A part provided again replaces the first; one not owned stays its owner's.
    Counter own;
    // use() stores the address without taking ownership, so the object must live as long as it may
    // be looked up. A type that was never provided gives nullptr.
    made.use(own);
    EXPECT_EQ(made.find<Counter>(), &own);
    EXPECT_EQ(made.find<QLabel>(), nullptr);
}

TEST(ShownMemo, TellsAChangeOnceAndKeepsWhatWasShown)
{
    ShownMemo<std::pair<QString, bool>> shown;
    EXPECT_FALSE(shown.last());
    // changed() compares and stores in one call: the first value counts as a change, the same
    // value again does not, and a difference in one member of the pair is enough.
    EXPECT_TRUE(shown.changed({QStringLiteral("a"), false}));
    EXPECT_FALSE(shown.changed({QStringLiteral("a"), false}));
    EXPECT_TRUE(shown.changed({QStringLiteral("a"), true}));
    ASSERT_TRUE(shown.last());
    EXPECT_TRUE(shown.last()->second);
    // After forget() even an equal value counts as new, which makes a view show it again.
    shown.forget();
    EXPECT_FALSE(shown.last());
    EXPECT_TRUE(shown.changed({QStringLiteral("a"), true}));
    // The user's own edit, then its echo from the store.
    shown.remember({QStringLiteral("b"), true});
    EXPECT_FALSE(shown.changed({QStringLiteral("b"), true}));
}
