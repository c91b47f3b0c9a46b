// The choice and group elements in a process form over the real engine and the fake server: the
// exact value each stores, the defaults, the required check and groups nested two levels.

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/tiles.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "core/translation_service.h"
#include "modules/process_form/choice_look.h"
#include "modules/process_form/choice_rules.h"
#include "modules/process_form/choice_views.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/group_view.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_view.h"
#include "support/form_fixture.h"
#include "support/style_counter.h"
#include "support/test_paths.h"
#include "theme/theme.h"

#include <QApplication>
#include <QTest>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// 30-35 the choice elements, 36 a single group (option 50 opens a short text 60), 37 a multiple
// group whose option 52 holds a nested group 61 (option 70 opens a short text 80).
ProcessJson choiceProcess()
{
    ProcessJson process(710, "Tournée");
    // Group 36 starts with an empty list instead of a map, which the group has to read as having
    // no value.
    process.with("version", 1).model(5, "Tournée").authority(5, 45).rawData(R"({"36": []})");
    // Each under() call hangs the element added just before it beneath the given id. Several
    // settings are uneven on purpose of the tests below: "Bleu" has no French entry, the default
    // "Z" is not an option, the default of 35 is a map by language although several values may be
    // chosen, and 34 and 36 are required but start without a value.
    process.step(45, "Choix")
            .element(30, "Couleur", "radio_field",
                     R"({"options": ["Rouge", "Vert", "Bleu"],
                         "optionsByLanguage": {"fr": ["Rouge vif", "Vert"]}})")
            .element(31, "Etat", "radio_field",
                     R"({"options": ["Bon", "Usé"], "obligatoire": true,
                         "defaultCheck": true, "defaultValue": "Usé"})")
            .element(32, "Contrôles", "checkbox_field",
                     R"({"options": ["A", "B", "C"], "multipleSelection": true})")
            .element(33, "Pièces", "checkbox_field",
                     R"({"options": ["A", "B", "C"], "multipleSelection": true,
                         "defaultCheckBox": true, "defaultValueCheckBox": ["C", "Z", "A"]})")
            .element(34, "Lieu", "select_field",
                     R"({"options": ["Hall Nord", "Quai été", "Cour"], "obligatoire": true})")
            .element(35, "Zones", "select_field",
                     R"({"options": ["Hall Nord", "Quai été", "Cour"],
                         "multipleSelection": true, "defaultCheck": true,
                         "defaultValue": {"fr": "Cour", "ar": "Cour"}})")
            .element(36, "Accès", "checkbox_with_options", R"({"obligatoire": true})")
            .element(50, "Oui", "coche")
            .under(36)
            .element(60, "Code", "short_text")
            .under(50)
            .element(51, "Non", "coche")
            .under(36)
            .element(37, "Travaux", "checkbox_with_options", R"({"multipleSelection": true})")
            .element(52, "Extérieur", "coche")
            .under(37)
            .element(61, "Où", "checkbox_with_options")
            .under(52)
            .element(70, "Toit", "coche")
            .under(61)
            .element(80, "Détail", "short_text")
            .under(70)
            .element(53, "Intérieur", "coche")
            .under(37);
    return process;
}

Authentication user()
{
    Authentication a;
    a.idUser = 5;
    a.fullName = QStringLiteral("Claire Petit");
    return a;
}

// Each test starts with the process loaded into the bloc and no form built, so it can decide how
// the form is made: open, themed or locked.
class ChoiceElementsTest : public FormFixture
{
protected:
    // The process is served and the user signed in before the load, which needs both in place. The
    // assertion stops a test early when nothing was loaded.
    void SetUp() override
    {
        FormFixture::SetUp();
        choiceProcess().serve(server);
        signIn(user());
        load(710);
        ASSERT_TRUE(state().process);
    }

    // Shows the form and lets it settle, after which the defaults have been stored. Calling it
    // again after form.reset() builds a new form on the same bloc state.
    void open()
    {
        FormFixture::open(formServices(), QSize(390, 2400)).show();
        turn();
    }

    // The nested groups take three rounds to rebuild.
    void turn() { FormFixture::turn(3); }

    // Clicks 4 pixels from the right edge at half height, so the row as a whole has to react and
    // not just its mark or text. A missing row fails the test here, but the assertion leaves this
    // helper alone and the caller goes on.
    static void clickRow(QWidget *row)
    {
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
    }

    // Finds a row by its "key" property, which holds the untranslated option, so the lookup works
    // whatever label is displayed. Returns null when there is no such row, which clickRow reports.
    static QWidget *row(const ChoiceFrame *view, const QString &option)
    {
        for (QWidget *r : view->rows()) {
            if (r->property("key").toString() == option)
                return r;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(ChoiceElementsTest, EachElementStoresTheShapeTheServerExpects)
{
    open();
    // The defaults are stored once the form shows them, without a tap.
    EXPECT_EQ(stored("31"), Value("Usé"));
    // "Z" is dropped because it is not an option; the rest keep the order of the default, not that
    // of the options.
    EXPECT_EQ(stored("33"), (Value(ValueList{"C", "A"})));
    // The default picked from the language map is a single text, but it is stored as a list
    // because the element takes several values.
    EXPECT_EQ(stored("35"), (Value(ValueList{"Cour"})));
    // Elements without a default leave no key behind, not even an empty value.
    EXPECT_FALSE(state().rawData.contains("30"));
    EXPECT_FALSE(state().rawData.contains("34"));

    // Each case acts on the form and names the value its element must then hold. The action looks
    // up its view when it runs, so it does not rely on a widget from before an earlier rebuild.
    struct Case
    {
        const char *name;
        const char *key;
        std::function<void()> act;
        Value expected;
    };
    // The cases share one form and build on each other, so their order matters: the second repeats
    // the tap of the first, and the unticking case needs the two ticks made before it.
    const Case cases[] = {
            {"radio stores the untranslated text", "30",
             [&] { clickRow(row(view<SingleChoiceView>("30"), "Rouge")); }, Value("Rouge")},
            {"the chosen radio again stays chosen", "30",
             [&] { clickRow(row(view<SingleChoiceView>("30"), "Rouge")); }, Value("Rouge")},
            {"another radio replaces it", "31",
             [&] { clickRow(row(view<SingleChoiceView>("31"), "Bon")); }, Value("Bon")},
            {"ticks in the order ticked", "32",
             [&] {
                 // The turn between the ticks lets the first one be stored before the second is
                 // added. The result is B, A and not the order of the options.
                 view<MultipleChoiceView>("32")->tick("B", true);
                 turn();
                 view<MultipleChoiceView>("32")->tick("A", true);
             },
             Value(ValueList{"B", "A"})},
            {"unticking every box stores an empty list", "32",
             [&] {
                 // Removing the last tick keeps the key with an empty list, unlike an element
                 // never touched, which has no key.
                 view<MultipleChoiceView>("32")->tick("B", false);
                 turn();
                 view<MultipleChoiceView>("32")->tick("A", false);
             },
             Value(ValueList{})},
            {"the default list takes another tick at its end", "33",
             [&] { clickRow(row(view<MultipleChoiceView>("33"), "B")); },
             Value(ValueList{"C", "A", "B"})},
            {"a select stores the option text", "34",
             [&] {
                 DropdownView *select = view<DropdownView>("34");
                 select->sheet()->open();
                 // This assertion leaves the lambda, not the test; the comparison after the action
                 // then reports the value that was not stored.
                 ASSERT_NE(select->openList(), nullptr);
                 select->openList()->rowFor("Quai été")->tap();
             },
             Value("Quai été")},
            {"a multiple select stores the list ticked in its sheet", "35",
             [&] {
                 DropdownView *select = view<DropdownView>("35");
                 select->sheet()->open();
                 ASSERT_NE(select->openList(), nullptr);
                 // "Cour" is already ticked by default, so the new tick lands behind it.
                 select->openList()->rowFor("Hall Nord")->tap();
             },
             Value(ValueList{"Cour", "Hall Nord"})},
    };
    for (const Case &c : cases) {
        // Adds the name of the case to a failure message, since the cases share the same
        // comparison.
        SCOPED_TRACE(c.name);
        c.act();
        turn();
        EXPECT_EQ(stored(c.key), c.expected);
    }
    // What the views show matches what is stored.
    EXPECT_EQ(view<SingleChoiceView>("30")->choice(), QStringLiteral("Rouge"));
    EXPECT_EQ(view<DropdownView>("34")->sheet()->controller()->text(), QStringLiteral("Quai été"));
    // The text follows the order of the options, while the stored list keeps the order of the
    // ticks: stored as Cour, Hall Nord and shown the other way round.
    EXPECT_EQ(view<DropdownView>("35")->sheet()->controller()->text(),
              QStringLiteral("Hall Nord, Cour"));
    EXPECT_EQ(view<DropdownView>("34")->sheet()->sheet(), nullptr) << "a single choice closes";
}

TEST_F(ChoiceElementsTest, AStoredDefaultCountsForTheRequiredCheck)
{
    open();
    // Validation is asked directly, without a tap, so the result for 31 rests on the default
    // alone.
    const StepForm::Result checked = form->form().validate();
    EXPECT_FALSE(checked.errors.contains(QStringLiteral("31"))) << "the default is a value";
    EXPECT_TRUE(checked.errors.contains(QStringLiteral("34"))) << "nothing chosen yet";
    EXPECT_TRUE(checked.errors.contains(QStringLiteral("36"))) << "a group without a choice";
    // The three are 31, 33 and 35, the elements that have a default.
    EXPECT_EQ(state().changedMetriques.size(), 3) << "each default reported once";
    // Closing the form leaves the bloc and its values alone, so the second form finds the defaults
    // already stored.
    form.reset();
    open();
    EXPECT_EQ(state().changedMetriques.size(), 3) << "a stored default is not reported again";
}

TEST_F(ChoiceElementsTest, LabelsAreTranslatedAndValuesNot)
{
    open();
    // The row is found by its stored value "Rouge", and the label is then compared with the French
    // text "Rouge vif".
    auto *red = qobject_cast<RadioTileBase *>(row(view<SingleChoiceView>("30"), "Rouge"));
    auto *blue = qobject_cast<RadioTileBase *>(row(view<SingleChoiceView>("30"), "Bleu"));
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(red->label()->text(), QStringLiteral("Rouge vif"));
    // "Bleu" is at index 2 while the French list has two entries, so the option's own text is
    // displayed.
    EXPECT_EQ(blue->label()->text(), QStringLiteral("Bleu")) << "past the translated list";
}

TEST_F(ChoiceElementsTest, RulesOfTheSelect)
{
    const QStringList options{"Hall Nord", "Quai été", "Cour"};
    // The search ignores case and accents and takes the words in either order: "ETE quai" finds
    // "Quai été".
    EXPECT_EQ(searchedOptions(options, std::nullopt, QStringLiteral("ETE quai")),
              QStringList{"Quai été"});
    EXPECT_TRUE(searchedOptions(options, std::nullopt, QStringLiteral("toit")).isEmpty());
    // "Ailleurs" is not among the options and is left out; the two others come in the order of the
    // options.
    EXPECT_EQ(dropdownText(Value(ValueList{"Cour", "Hall Nord", "Ailleurs"}), options, std::nullopt,
                           true),
              QStringLiteral("Hall Nord, Cour"));
    {
        // Right to left, the values are set apart with the Arabic comma.
        const TranslationService arabic(sourcePath(u"assets"), QStringLiteral("ar"));
        // The translations are set for the whole program by pointer, so they must be unset before
        // the local object goes at the end of this block. The check between uses EXPECT, which
        // lets the reset run even when it fails.
        setCurrentTranslations(&arabic);
        EXPECT_EQ(dropdownText(Value(ValueList{"Cour", "Hall Nord"}), options, std::nullopt, true),
                  QStringLiteral("Hall Nord\u060C Cour"));
        setCurrentTranslations(nullptr);
    }
    // A single value that is no longer an option displays as empty text, not as the stored value.
    EXPECT_EQ(dropdownText(Value("Ailleurs"), options, std::nullopt, false), QString());
    // A single list tapped on its only tick holds the empty text; a multiple one drops it.
    EXPECT_EQ(DropdownOptionList::afterTap({"Cour"}, "Cour", false), QStringList{QString()});
    // The empty text left by a cleared single choice must not stay as an entry once several values
    // are allowed.
    EXPECT_EQ(DropdownOptionList::afterTap({QString()}, "Cour", true), QStringList{"Cour"});
}

TEST_F(ChoiceElementsTest, ASingleGroupStoresOneOptionAndItsNestedValues)
{
    open();
    GroupView *group = view<GroupView>("36");
    ASSERT_NE(group, nullptr);
    // The stored value here is the empty list from the process's raw data.
    EXPECT_TRUE(group->localValues().isEmpty()) << "an empty list is no value";
    EXPECT_EQ(group->indent(), 10);

    clickRow(group->rowFor(50));
    turn();
    // A chosen option is stored under its id, as text, with its label as the value.
    EXPECT_EQ(stored("36"), (Value(ValueMap{{"50", "Oui"}})));
    // The nested form exists once its option is chosen and the form has been rebuilt, which is why
    // the turn comes first.
    ProcessFormView *nested = group->nestedFor(50);
    ASSERT_NE(nested, nullptr);
    auto *code = qobject_cast<ShortTextView *>(nested->viewFor(QStringLiteral("60")));
    ASSERT_NE(code, nullptr);
    QTest::keyClicks(code->input()->editor(), QStringLiteral("A7"));
    // Typed text is held back for a moment; flush sends it at once so the test need not wait.
    code->flush();
    turn();
    EXPECT_EQ(stored("36"), (Value(ValueMap{{"50", "Oui"}, {"60", "A7"}})));
    EXPECT_FALSE(state().rawData.contains("60")) << "nested values live in the group's map";

    // Choosing 51 in a single group replaces 50 and also removes 60, the value typed beneath it.
    // The nested form goes too, so the pointers to it taken above must not be used after the turn.
    clickRow(group->rowFor(51));
    turn();
    EXPECT_EQ(stored("36"), (Value(ValueMap{{"51", "Non"}})));
    EXPECT_EQ(group->nestedFor(50), nullptr);
    EXPECT_FALSE(form->form().validate().errors.contains(QStringLiteral("36")));
}

TEST_F(ChoiceElementsTest, AClosedFormDeliversWhatAGroupsNestedFormHoldsBack)
{
    open();
    GroupView *group = view<GroupView>("36");
    ASSERT_NE(group, nullptr);
    clickRow(group->rowFor(50));
    turn();
    ProcessFormView *nested = group->nestedFor(50);
    ASSERT_NE(nested, nullptr);
    auto *code = qobject_cast<ShortTextView *>(nested->viewFor(QStringLiteral("60")));
    ASSERT_NE(code, nullptr);
    QTest::keyClicks(code->input()->editor(), QStringLiteral("B2"));
    // No flush is made here: destroying the form has to pass the text through the group into the
    // bloc. The widget pointers are dead from here on, but stored() can still be read because the
    // bloc outlives the form.
    form.reset(); // within the text's delay
    turn();
    EXPECT_EQ(stored("36"), (Value(ValueMap{{"50", "Oui"}, {"60", "B2"}})));
}

TEST_F(ChoiceElementsTest, GroupsNestedTwoLevelsStoreOneMapAndUntickingClearsTheirValues)
{
    open();
    GroupView *works = view<GroupView>("37");
    ASSERT_NE(works, nullptr);
    // Both options can be held at once because 37 takes several; 52 alone brings a nested form
    // with a group in it.
    works->choose(52, true);
    works->choose(53, true);
    turn();
    ProcessFormView *outside = works->nestedFor(52);
    ASSERT_NE(outside, nullptr);
    auto *where = qobject_cast<GroupView *>(outside->viewFor(QStringLiteral("61")));
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(where->indent(), 10) << "level 2, under its option: 5 a level";
    where->choose(70, true);
    turn();
    ProcessFormView *roof = where->nestedFor(70);
    ASSERT_NE(roof, nullptr);
    auto *detail = qobject_cast<ShortTextView *>(roof->viewFor(QStringLiteral("80")));
    ASSERT_NE(detail, nullptr);
    QTest::keyClicks(detail->input()->editor(), QStringLiteral("tuiles"));
    detail->flush();
    turn();
    // The value of group 61 sits beside its option 52 in the outer map, not inside it, and holds a
    // map of its own where 80 sits beside 70 in the same way.
    EXPECT_EQ(stored("37"),
              (Value(ValueMap{{"52", "Extérieur"},
                              {"53", "Intérieur"},
                              {"61", ValueMap{{"70", "Toit"}, {"80", "tuiles"}}}})));

    // Unticking 52 takes 61 away with its whole map, while 53 next to it is untouched.
    works->choose(52, false);
    turn();
    EXPECT_EQ(stored("37"), (Value(ValueMap{{"53", "Intérieur"}})));
    EXPECT_EQ(works->selectedIds(), QList<qint64>{53});
}

// In the themed window a group's parts and its nested forms, two levels deep, are styled once: the
// nested forms take the form's rules from the form around them instead of carrying a copy.
TEST_F(ChoiceElementsTest, NestedGroupsAreStyledOnceAndKeepTheirLook)
{
    QWidget window;
    applyTheme(window, theme());
    window.resize(390, 2400);
    window.show();
    // The counter is made after the window is themed and shown but before the form exists, so it
    // covers the form's styling from the start.
    StyleCounter counter;
    // The form is a child of the window and so takes its theme, but the fixture's pointer owns it
    // as well.
    form = std::make_unique<ProcessFormView>(formServices(), ProcessFormInputs{}, &window);
    form->resize(window.size());
    form->show();
    turn();
    auto *works = view<GroupView>("37");
    ASSERT_NE(works, nullptr);
    works->choose(52, true);
    turn();
    ProcessFormView *outside = works->nestedFor(52);
    ASSERT_NE(outside, nullptr);
    auto *where = qobject_cast<GroupView *>(outside->viewFor(QStringLiteral("61")));
    ASSERT_NE(where, nullptr);
    where->choose(70, true);
    turn();
    ProcessFormView *roof = where->nestedFor(70);
    ASSERT_NE(roof, nullptr);
    // Qt styles a widget at the latest when it is shown, so a hidden nested form would prove
    // little here.
    ASSERT_TRUE(roof->isVisible());

    const QStringList again = counter.styledAgain(*form);
    EXPECT_TRUE(again.isEmpty()) << again.size() << ": " << again.join(u", ").toStdString();
    // With no style sheet of their own, the nested forms can get their look from the widgets
    // around them alone.
    EXPECT_TRUE(outside->styleSheet().isEmpty());
    EXPECT_TRUE(roof->styleSheet().isEmpty());
    // The form's rules and the group's reach the nested group.
    auto *required = where->findChild<RequiredMessage *>();
    ASSERT_NE(required, nullptr);
    EXPECT_EQ(required->font().pixelSize(), processFormLook().requiredFontSize);
    EXPECT_EQ(required->palette().color(QPalette::WindowText), processFormLook().required);
    QLabel *title = nullptr;
    // The search stays among direct children, so a label of a deeper form cannot be taken for the
    // group's own title.
    for (auto *label : where->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->property("kind").toString() == u"choiceLabel")
            title = label;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), choiceLook().label);
    // The form must go before the window does: the window would otherwise delete it as its child,
    // and the fixture's pointer would delete it again.
    form.reset();
}

TEST_F(ChoiceElementsTest, ClearingAGroupsValuesGoesDepthFirst)
{
    Metric roof;
    roof.id = 70;
    Metric where;
    where.id = 61;
    where.dataType = QStringLiteral("checkbox_with_options");
    where.children = QList<Metric>{roof};
    // Option 70 lies beside 61 in this map, so clearing the group has to follow its children to
    // find it. 53 belongs to no metric passed in and must stay.
    ValueMap map{{"61", ValueMap{}}, {"70", "Toit"}, {"53", "Intérieur"}};
    // Works on the map in place and needs no form, just the metrics whose values are to go.
    GroupView::clearValues({where}, map);
    EXPECT_EQ(map, (ValueMap{{"53", "Intérieur"}}));
}

TEST_F(ChoiceElementsTest, ALockedFormIgnoresTapsAndStoresNoDefault)
{
    // The bloc goes back to its starting state and the process is loaded afresh, so no value can
    // be left from before the locked form is built.
    bloc->add(ProcessResetEvent{});
    settle();
    load(710);
    form = std::make_unique<ProcessFormView>(ProcessFormServices{*bloc, auth, nullptr},
                                             ProcessFormInputs{.lock = true});
    form->resize(390, 2400);
    turn();
    // In an open form this default is stored without a tap, so its absence here comes from the
    // lock.
    EXPECT_FALSE(state().rawData.contains("31"));
    // choose() and open() are called directly, without the mouse, so the views must refuse by
    // themselves and cannot lean on disabled input.
    view<SingleChoiceView>("30")->choose("Vert");
    view<DropdownView>("34")->sheet()->open();
    turn();
    EXPECT_FALSE(state().rawData.contains("30"));
    // The sheet was asked to open and must not exist, since a list on display would invite a
    // choice that cannot be stored.
    EXPECT_EQ(view<DropdownView>("34")->sheet()->sheet(), nullptr);
}
