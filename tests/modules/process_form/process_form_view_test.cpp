// The process form over the real form engine and the fake company server: the views it builds,
// what they report, and the values that reach the server.

#include "blocs/process_list/process_bloc.h"
#include "components/inputs/base_input.h"
#include "components/inputs/pickers.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "components/shared/tiles.h"
#include "modules/app/feature_views.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_page.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/process_layout.h"
#include "modules/process_form/signature_views.h"
#include "services/process/data_utils.h"
#include "storages/process_boxes.h"
#include "support/form_fixture.h"
#include "support/style_counter.h"
#include "support/test_paths.h"
#include "theme/theme.h"

#include <QApplication>
#include <QFile>
#include <QTest>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// One step holding each simple element, one element whose view comes later and an unknown code;
// the second step is there to be switched to. Step 40 names who may fill it.
ProcessJson formProcess()
{
    // Raw data is keyed by element id written as text. The weight is stored as "12.75" with a
    // point, and element 7 has no stored value, so tests can tell a value typed into it from one
    // that was loaded.
    ProcessJson process(700, "Contrôle");
    process.with("version", 2)
            .with("nomProcess", 1042)
            .withJson("status", R"({"desc": "En cours"})")
            .model(3, "Contrôle")
            .authority(5, 40)
            .rawData(R"({"8": "Ancienne remarque", "9": "12.75", "14": "1042"})");
    // Elements 7 and 12 are the mandatory ones the validation test relies on. Element 17 is placed
    // at -1 and must stay out of the shown keys, whereas the unknown code of 16 still takes up a
    // space in the form.
    process.step(40, "Relevés")
            .element(7, "Titre", "short_text", R"({"obligatoire": true})")
            .element(8, "Remarques", "long_text")
            .element(9, "Poids", "numeric_value", R"({"precision": "2", "unit": "kg"})")
            .element(10, "Jour", "date_field")
            .element(11, "Heure", "hour_field")
            .element(12, "Vérifié", "coche", R"({"obligatoire": true})")
            .element(13, "Consigne", "libelle",
                     R"({"text": "Relever <b>tout</b>", "predefini": true,
                         "predefiniSelected": "workflowNumber"})")
            .element(14, "Numéro", "workflow_number")
            .element(15, "Signature", "signature_field")
            .element(16, "Inconnu", "made_up")
            .element(17, "Caché", "short_text")
            .at(-1);
    // Element 20 exists on this step alone, so finding its view proves that the form moved on to
    // the second step.
    process.step(41, "Suite").element(20, "Note", "short_text");
    return process;
}

// The id and the owner flag are what decide the right to fill a step in these tests. The name is
// the same for everyone, so a result can't depend on it.
Authentication user(qint64 id, bool owner = false)
{
    Authentication a;
    a.idUser = id;
    a.isOwner = owner;
    a.fullName = QStringLiteral("Claire Petit");
    return a;
}

// Serves process 700, signs in user 5, whom step 40 names, and loads the process before each test,
// so a test body starts with editable data and only has to open the form. The form itself is left
// to the body, because several tests change the user, the inputs or the services first.
class ProcessFormViewTest : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        formProcess().serve(server);
        signIn(user(5));
        load(700);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies may use the
        // process without checking it again.
        ASSERT_TRUE(state().process);
    }

    // This hides the base's open(), so a test that needs other services must call
    // FormFixture::open by its qualified name, as the pointer test does.
    ProcessFormView &open(ProcessFormInputs inputs = {})
    {
        return FormFixture::open(formServices(), kPhoneForm, std::move(inputs));
    }

    // Goes through state() at each call, so an expectation written after settle() reads the values
    // held then, not those from when the form was opened.
    const ValueMap &rawData() const { return state().rawData; }
};

} // namespace

TEST_F(ProcessFormViewTest, EveryElementGetsItsViewAndTheOthersAPlaceholderOrASpace)
{
    open();
    // The list is compared in order, so this checks the sequence of the views as well as their
    // presence.
    EXPECT_EQ(form->shownKeys(),
              (QStringList{"7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}));
    EXPECT_NE(view<ShortTextView>("7"), nullptr);
    EXPECT_NE(view<LongTextView>("8"), nullptr);
    EXPECT_NE(view<NumericValueView>("9"), nullptr);
    EXPECT_NE(view<DateFieldView>("10"), nullptr);
    EXPECT_NE(view<TimeFieldView>("11"), nullptr);
    EXPECT_NE(view<CocheView>("12"), nullptr);
    EXPECT_NE(view<LabelView>("13"), nullptr);
    EXPECT_NE(view<WorkflowNumberView>("14"), nullptr);
    EXPECT_NE(view<SignaturePickerView>("15"), nullptr);
    EXPECT_NE(view<SpaceView>("16"), nullptr);

    // Values as stored, labels with the mandatory mark.
    EXPECT_EQ(view<ShortTextView>("7")->input()->label(), QStringLiteral("Titre *"));
    EXPECT_EQ(view<LongTextView>("8")->area()->controller()->text(),
              QStringLiteral("Ancienne remarque"));
    // The stored "12.75" is shown with a decimal comma; the stored form keeps its point.
    EXPECT_EQ(view<NumericValueView>("9")->input()->text(), QStringLiteral("12,75"));
    EXPECT_EQ(view<WorkflowNumberView>("14")->input()->text(), QStringLiteral("1042"));
    // The expected text holds an invisible left-to-right mark between the degree sign and the
    // space. Leaving it out gives a failure whose two strings look alike.
    EXPECT_EQ(view<LabelView>("13")->line()->text(), QStringLiteral("N°\u200E 1042"));
    EXPECT_TRUE(view<LabelView>("13")->text()->text().contains(QStringLiteral("<b>tout</b>")));
    EXPECT_EQ(view<LabelView>("13")->text()->textFormat(), Qt::RichText) << "shown formatted";
}

namespace {

// Every element of the demo's form-elements workflow, which holds every type, keyed in order.
QList<Metric> demoElements()
{
    // Read from the source tree, so an element added to the demo is covered here without a change
    // to the tests.
    QFile file(sourcePath(u"tools/fake-server/demo/form_elements.json"));
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and can't
    // be used in a function that returns a list. Callers notice an empty result themselves.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const Value demo = parseJson(file.readAll());
    QList<Metric> elements;
    for (const Value &w : demo["workflows"].toList()) {
        for (const auto &[step, content] : w["etapes"].toMap()) {
            for (const Value &m : content["metriques"].toList()) {
                Metric element = Metric::fromJson(m.toMap());
                // Elements gathered from several steps need keys that are unique across the whole
                // list. The size is read before the append, so the first element gets "e0" and
                // index 0, the second "e1" and index 1.
                element.key = QStringLiteral("e%1").arg(elements.size());
                element.idx = elements.size();
                elements.append(element);
            }
        }
    }
    return elements;
}

} // namespace

// Each element of the demo's form-elements workflow gets the view its code names: drawn where a
// step draws it, else the placeholder, as for a view whose feature handed the form no part (the
// equipment and routine views here).
TEST_F(ProcessFormViewTest, EveryTypeBuildsTheViewItsCodeNames)
{
    const QList<Metric> elements = demoElements();
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(elements.isEmpty());
    ElementViewRegistry views;
    registerFeatureElementViews(views);
    // Built by hand and not through open(), since this form needs the registry as its parts, the
    // demo's elements and its own size.
    form = std::make_unique<ProcessFormView>(
            ProcessFormServices{.engine = *bloc, .authentication = auth, .parts = FormParts(views)},
            ProcessFormInputs{.elements = elements});
    // Wide enough that the void fields show too.
    form->resize(1024, 1600);
    // The form isn't shown here, and Qt holds back a hidden widget's resize event until it is
    // shown, so the rebuild after the resize is asked for directly.
    form->rebuild();
    ASSERT_EQ(form->shownKeys().size(), elements.size());
    // Codes the registry offers for a step but whose views need something more from their feature.
    // FormParts gets the registry alone here, so they fall back to the placeholder. A new view
    // with such a need has to be added to this list.
    const QStringList needPart{"equipment", "equipment_record", "gamme_type_picker"};
    for (const Metric &m : elements) {
        const QString code = views.viewCode(m, true);
        SCOPED_TRACE((m.dataType.value_or(QString()) + u' ' + code).toStdString());
        ElementView *view = form->viewFor(*m.key);
        ASSERT_NE(view, nullptr);
        // A placeholder must report the code of the view it stands in for, so this holds for both
        // outcomes checked below.
        EXPECT_EQ(view->viewCode(), code);
        const bool placeholder = qobject_cast<PlaceholderView *>(view) != nullptr;
        // For "equipment" the registry does offer a step view, so the first half is false and the
        // list makes the expectation true. A code with no step view expects the placeholder
        // whatever the list says.
        EXPECT_EQ(placeholder, !views.offers(code, ElementPlace::Step) || needPart.contains(code));
    }
}

// In an Arabic form the French labels, titles and lines of every element start at the right edge,
// as the fields' own labels do: a wrapped label otherwise aligns by its text's direction.
TEST_F(ProcessFormViewTest, EveryWrappedTextOfARightToLeftFormStartsAtTheRight)
{
    ElementViewRegistry views;
    registerFeatureElementViews(views);
    form = std::make_unique<ProcessFormView>(
            ProcessFormServices{.engine = *bloc, .authentication = auth, .parts = FormParts(views)},
            ProcessFormInputs{.elements = demoElements()});
    form->resize(1024, 1600);
    form->setLayoutDirection(Qt::RightToLeft);
    form->show();
    turn();
    // Collects the text of each misaligned label, so one run names them all instead of stopping at
    // the first.
    QStringList left;
    for (QLabel *label : form->findChildren<QLabel *>()) {
        // Only labels that wrap are in question; empty or hidden ones have no text whose edge
        // could be seen.
        if (!label->wordWrap() || label->text().isEmpty() || label->isHidden())
            continue;
        // The file element's title is its own view's to mend.
        if (label->parentWidget()->objectName() == u"fileUpload")
            continue;
        // Both flags are needed. In a right-to-left widget Qt mirrors AlignRight to the left edge
        // unless AlignAbsolute is set too, so AlignRight alone would put the text on the wrong
        // side.
        const Qt::Alignment align = label->alignment();
        if (!(align & Qt::AlignAbsolute) || !(align & Qt::AlignRight))
            left.append(label->text());
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(u" | ").toStdString();
}

// The label may use plain text only where the result can't be told from rich text. Each case
// checks the format chosen, then compares height and pixels with a rich-text label of the same
// content.
TEST(LabelView, ATextWithoutMarkupLooksAsItDidAsRichText)
{
    const Metric metric = Metric::fromJson(
            ValueMap{{"id", qint64(1)}, {"dataType", QStringLiteral("child_information")}});
    const struct
    {
        // "&amp;" has to stay rich because plain text would show the entity as written. Blanks and
        // line breaks stay rich because plain text would keep them where rich text folds them.
        const char *text;
        Qt::TextFormat format;
    } cases[] = {
            {"Visite demandée par le responsable du site, avant toute intervention.",
             Qt::PlainText},
            {"Gaz &amp; eau", Qt::RichText},
            // Rich text folds a run of blanks and a line break: they stay folded.
            {"Deux  blancs", Qt::RichText},
            {"Ligne\nsuivante", Qt::RichText},
    };
    for (const auto &c : cases) {
        // Declared first so that it outlives the labels. The view is deleted as its child, while
        // the reference label below lives on the stack, is destroyed earlier and so leaves the
        // child list before the form deletes what remains.
        QWidget form;
        form.setLayoutDirection(Qt::RightToLeft);
        StepForm fields;
        auto *view = new LabelView(fields, &form);
        ElementInputs in;
        in.metric = metric;
        in.value = Value(QString::fromUtf8(c.text));
        view->setInputs(in);
        QLabel *shown = view->text();
        EXPECT_EQ(shown->textFormat(), c.format) << c.text;
        // The same text as rich text, at a width that wraps it.
        LeadingLabel rich(shown->text(), &form);
        // The reference is forced to rich text and takes the shown label's font, so the text
        // format is what is being compared.
        rich.setTextFormat(Qt::RichText);
        rich.setFont(shown->font());
        const int width = 160;
        EXPECT_EQ(shown->heightForWidth(width), rich.heightForWidth(width)) << c.text;
        // Puts the label under the same parent as the reference, so both inherit the same
        // direction and can be given identical geometry by hand.
        shown->setParent(&form);
        shown->setGeometry(0, 0, width, rich.heightForWidth(width));
        rich.setGeometry(0, 0, width, rich.heightForWidth(width));
        // An exact image comparison: a shift of one pixel or a different line break fails it.
        EXPECT_EQ(shown->grab().toImage(), rich.grab().toImage()) << c.text;
    }
}

TEST_F(ProcessFormViewTest, ATypedTextReachesTheEngineOncePausedAndAClosedFormDeliversItStill)
{
    open();
    ShortTextView *title = view<ShortTextView>("7");
    QTest::keyClicks(title->input()->editor(), QStringLiteral("abc"));
    // Must come straight after the typing, before anything lets the delay run out.
    EXPECT_FALSE(rawData().contains("7")) << "held back while typing";
    ASSERT_TRUE(FakeServer::waitUntil([&] { return rawData().contains("7"); }));
    EXPECT_EQ(rawData().value("7"), Value("abc"));
    // Three keys were typed, so a count of 1 shows that they were gathered into a single change
    // and not sent one by one.
    EXPECT_EQ(state().changedMetriques.size(), 1) << "one change for the burst";

    // Leaves two fields with undelivered text at once, so closing the form has to deliver both.
    // The "d" is added to the text already there, which gives "abcd".
    QTest::keyClicks(view<ShortTextView>("7")->input()->editor(), QStringLiteral("d"));
    view<NumericValueView>("9")->input()->lineEditor()->clear();
    QTest::keyClicks(view<NumericValueView>("9")->input()->editor(), QStringLiteral("8"));
    form.reset(); // the step goes away within the delay
    settle();
    EXPECT_EQ(rawData().value("7"), Value("abcd"));
    // Stays "8" and not "8.00": nothing normalised the field before the form closed, so the text
    // arrives as typed.
    EXPECT_EQ(rawData().value("9"), Value("8"));
}

TEST_F(ProcessFormViewTest, LeavingTheStepDeliversWhatIsHeldBack)
{
    ProcessFormPage page(ProcessFormPageServices{{*bloc, auth, nullptr}, navigator}, 700);
    page.resize(390, 900);
    turn();
    // The pointer is used again after the tab click, so the page has to keep the same form object
    // and change its content when the step changes.
    ProcessFormView *pageForm = page.form();
    auto *title = qobject_cast<ShortTextView *>(pageForm->viewFor(QStringLiteral("7")));
    ASSERT_NE(title, nullptr);
    QTest::keyClicks(title->input()->editor(), QStringLiteral("avant"));
    ASSERT_NE(page.header(), nullptr);
    // The click below takes the tab at index 1, which exists only if both steps have one.
    ASSERT_EQ(page.header()->tabs().size(), 2);
    QTest::mouseClick(page.header()->tabs().at(1), Qt::LeftButton);
    turn();
    // Expected after turn() alone, without the wait used for a pause in typing, so it is leaving
    // the step that delivers the text.
    EXPECT_EQ(rawData().value("7"), Value("avant"));
    EXPECT_EQ(state().stepIndex, 1);
    EXPECT_NE(pageForm->viewFor(QStringLiteral("20")), nullptr);
    EXPECT_EQ(pageForm->viewFor(QStringLiteral("7")), nullptr);
}

TEST_F(ProcessFormViewTest, AClosedPageDeliversWhatItsFormHoldsBack)
{
    // Held by a pointer so that the page can be destroyed in the middle of the test while the
    // engine lives on to receive the value.
    auto page = std::make_unique<ProcessFormPage>(
            ProcessFormPageServices{{*bloc, auth, nullptr}, navigator}, 700);
    page->resize(390, 900);
    turn();
    auto *title = qobject_cast<ShortTextView *>(page->form()->viewFor(QStringLiteral("7")));
    ASSERT_NE(title, nullptr);
    QTest::keyClicks(title->input()->editor(), QStringLiteral("en partant"));
    page.reset(); // within the text's delay
    settle();
    EXPECT_EQ(rawData().value("7"), Value("en partant"));
}

// In the window it shows in, the page styles each widget of its form once: built apart and moved
// in, every one was styled again under the window's rules. The form's own rules reach its labels
// from the page as they do when the form is shown on its own.
TEST_F(ProcessFormViewTest, APageStylesEachWidgetOfItsFormOnceAndKeepsTheFormsLook)
{
    QWidget window;
    applyTheme(window, theme());
    window.resize(390, 900);
    window.show();
    // Has to exist before the page is built, or the first styling of its widgets would go
    // uncounted.
    tarvik::testing::StyleCounter counter;
    auto *page = new ProcessFormPage(ProcessFormPageServices{{*bloc, auth, nullptr}, navigator},
                                     700, &window);
    page->resize(window.size());
    page->show();
    turn();
    // Without widgets or a signature chooser in the form, the list of restyled widgets would be
    // empty for the wrong reason.
    ASSERT_FALSE(page->form()->findChildren<QWidget *>().isEmpty());
    // The signature chooser's parts too, under the rules it sets for them.
    ASSERT_NE(page->form()->findChild<SignaturePickerView *>(), nullptr);
    const QStringList again = counter.styledAgain(*page->form());
    EXPECT_TRUE(again.isEmpty()) << again.size() << ": " << again.join(u", ").toStdString();

    // Opens a second form outside the page, so the same label can be compared in both hosts
    // against one set of look values.
    open().show();
    turn();
    const ProcessFormLook &look = processFormLook();
    const struct
    {
        const char *host;
        ProcessFormView *form;
    } hosts[] = {{"the page", page->form()}, {"the form alone", form.get()}};
    for (const auto &h : hosts) {
        SCOPED_TRACE(h.host);
        auto *label = qobject_cast<LabelView *>(h.form->viewFor(QStringLiteral("13")));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->line(), nullptr);
        EXPECT_EQ(label->line()->palette().color(QPalette::WindowText), look.labelLine);
        EXPECT_EQ(label->line()->font().pixelSize(), look.labelLineFontSize);
    }
}

TEST_F(ProcessFormViewTest, NumbersAreStoredWithAPointAndNormalisedOnATapOutsideOrLeavingIt)
{
    open();
    NumericValueView *weight = view<NumericValueView>("9");
    weight->input()->controller()->setText(QString());
    weight->input()->lineEditor()->clear();
    // With a precision of 2 the third decimal is refused as it is typed: "3,456" leaves "3,45",
    // which normalize() then has no reason to change.
    QTest::keyClicks(weight->input()->editor(), QStringLiteral("3,456"));
    EXPECT_EQ(weight->input()->text(), QStringLiteral("3,45"));
    weight->normalize();
    EXPECT_EQ(weight->input()->text(), QStringLiteral("3,45"));
    weight->flush();
    settle();
    EXPECT_EQ(rawData().value("9"), Value("3.45"));
    weight->input()->lineEditor()->clear();
    QTest::keyClicks(weight->input()->editor(), QStringLiteral("7,5"));
    // Pads as well: "7,5" becomes "7,50". It runs before flush(), so the padded text is what gets
    // stored, as "7.50".
    weight->normalize();
    EXPECT_EQ(weight->input()->text(), QStringLiteral("7,50"));
    weight->flush();
    settle();
    EXPECT_EQ(rawData().value("9"), Value("7.50"));

    // Leaving for another field or a button rounds it too.
    weight->input()->lineEditor()->clear();
    QTest::keyClicks(weight->input()->editor(), QStringLiteral("12,5"));
    // The event is sent to the field directly, so the check doesn't depend on the test window
    // really having the keyboard focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(weight->input()->lineEditor(), &out);
    EXPECT_EQ(weight->input()->text(), QStringLiteral("12,50"));
    weight->flush();
    settle();
    EXPECT_EQ(rawData().value("9"), Value("12.50"));
}

// The precision begins with a 2 but isn't a number as a whole, and the leading digit must not be
// picked out of it. The comma is then refused and "4,25" comes out as "425".
TEST_F(ProcessFormViewTest, AnUnusablePrecisionLeavesWholeNumbersOnly)
{
    QList<Metric> elements{Metric::fromJson(parseJson(QByteArray(R"(
        {"id": 9, "nom": "Poids", "dataType": "numeric_value", "idx": 0,
         "propertyValues": {"precision": "2}|.*"}})"))
                                                    .toMap())};
    open({.elements = elements});
    NumericValueView *weight = view<NumericValueView>("9");
    weight->input()->lineEditor()->clear();
    QTest::keyClicks(weight->input()->editor(), QStringLiteral("4,25"));
    EXPECT_EQ(weight->input()->text(), QStringLiteral("425"));
    weight->normalize(); // no precision: a tap outside changes nothing
    EXPECT_EQ(weight->input()->text(), QStringLiteral("425"));
}

TEST_F(ProcessFormViewTest, MandatoryElementsTurnRedAfterAFailedValidationOnly)
{
    open();
    EXPECT_TRUE(view<ShortTextView>("7")->input()->isValid());
    // The message may be missing or merely hidden before a validation; either way the user sees
    // nothing.
    EXPECT_TRUE(!view<CocheView>("12")->required()
                || view<CocheView>("12")->required()->isHidden());
    // The values give 7 an empty text and leave 12 out altogether, and both must be reported as
    // unfilled.
    bloc->add(ProcessValidatorEvent{ValueMap{{"7", Value(QString())}, {"8", Value("x")}}});
    turn();
    EXPECT_FALSE(view<ShortTextView>("7")->input()->isValid());
    EXPECT_FALSE(view<CocheView>("12")->required()->isHidden());
    EXPECT_EQ(view<CocheView>("12")->required()->text(), QStringLiteral("Champ obligatoire"));

    // Unticking stores false, which is a value.
    view<CocheView>("12")->tile()->box()->click();
    turn();
    view<CocheView>("12")->tile()->box()->click();
    turn();
    EXPECT_EQ(rawData().value("12"), Value(false));
    EXPECT_TRUE(!view<CocheView>("12")->required()
                || view<CocheView>("12")->required()->isHidden());

    // Asks the form's own validation and not the engine. It fails because 7 is still empty, while
    // 12 must add no error of its own.
    const StepForm::Result checked = form->form().validate();
    EXPECT_FALSE(checked.ok);
    EXPECT_EQ(checked.errors.count(QStringLiteral("7")), 1u);
    EXPECT_EQ(checked.errors.count(QStringLiteral("12")), 0u) << "false satisfies a check box";
}

TEST_F(ProcessFormViewTest, AUserTheStepDoesNotNameGetsEveryElementDisabled)
{
    struct Case
    {
        const char *who;
        Authentication user;
        bool enabled;
    };
    // Users 5 and 6 differ in the step's rule, and the last two rows share id 6, so only the owner
    // flag can explain their different results.
    const Case cases[] = {
            {"named by the step's rule", user(5), true},
            {"another user", user(6), false},
            {"an owner", user(6, true), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // Signing in comes before open(), so each round builds a new form for the user in
        // question.
        signIn(c.user);
        open();
        EXPECT_EQ(form->mayFill(), c.enabled);
        // Text fields become read-only while the check box is disabled, so the two kinds are asked
        // in different ways.
        EXPECT_EQ(!view<ShortTextView>("7")->input()->isReadOnly(), c.enabled);
        EXPECT_EQ(!view<NumericValueView>("9")->input()->isReadOnly(), c.enabled);
        EXPECT_EQ(view<CocheView>("12")->tile()->box()->isEnabled(), c.enabled);
        EXPECT_EQ(!view<LongTextView>("8")->area()->editor()->isReadOnly(), c.enabled);
    }
}

TEST_F(ProcessFormViewTest, ALockedStepIsReadOnly)
{
    // User 5 is signed in and may fill this step, so the lock alone is what makes it read-only.
    open({.lock = true});
    EXPECT_TRUE(view<ShortTextView>("7")->input()->isReadOnly());
    EXPECT_FALSE(view<CocheView>("12")->tile()->box()->isEnabled());
}

TEST_F(ProcessFormViewTest, AGroupSubFormReportsToTheGroupOnly)
{
    QList<ValueMap> reported;
    // The loaded process has no value for 7, so the text shown can only come from the values
    // passed in here.
    open({.values = ValueMap{{"7", Value("dans le groupe")}},
          .onGroupChange = [&](const ValueMap &m) {
              reported.append(m);
          }});
    EXPECT_EQ(view<ShortTextView>("7")->input()->text(), QStringLiteral("dans le groupe"));
    // Counted before the change, so the last line can show that the engine recorded nothing while
    // the group was told.
    const auto changes = state().changedMetriques.size();
    form->changeValue(7, Value("x"));
    // The group receives a map holding just the changed element, under its id as text, and
    // receives it once.
    EXPECT_EQ(reported, (QList<ValueMap>{ValueMap{{"7", Value("x")}}}));
    EXPECT_EQ(state().changedMetriques.size(), changes);
}

TEST_F(ProcessFormViewTest, FilledElementsReachTheServerThroughTheEngine)
{
    open();
    QTest::keyClicks(view<ShortTextView>("7")->input()->editor(), QStringLiteral("Pompe P1"));
    // The area already holds the stored remark, which would otherwise end up in the saved text
    // next to "RAS".
    view<LongTextView>("8")->area()->editor()->clear();
    QTest::keyClicks(view<LongTextView>("8")->area()->editor(), QStringLiteral("RAS"));
    view<NumericValueView>("9")->input()->lineEditor()->clear();
    QTest::keyClicks(view<NumericValueView>("9")->input()->editor(), QStringLiteral("12,5"));
    view<NumericValueView>("9")->normalize();
    // Replaces the picker's dialog with one that answers at once, so openPicker() finishes without
    // a window or a user. It has to be set before the picker is opened.
    view<DateFieldView>("10")->picker()->setPresenter(
            [](QWidget *, const DatePickRequest &, std::function<void(std::optional<QDate>)> done) {
                done(QDate(2024, 1, 5));
            });
    view<DateFieldView>("10")->picker()->openPicker();
    view<TimeFieldView>("11")->picker()->setPresenter(
            [](QWidget *, const TimePickRequest &,
               std::function<void(std::optional<TimeOfDay>)> done) {
                done(TimeOfDay{9, 5});
            });
    view<TimeFieldView>("11")->picker()->openPicker();
    view<CocheView>("12")->tile()->box()->click();
    // Typed text may still be held back by its delay; sending it now ensures the save below
    // includes it.
    form->flush();
    turn();

    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    settle();
    const QList<RecordedRequest> saves = server.requestsTo("/api/v3/process/update");
    ASSERT_FALSE(saves.isEmpty());
    // The last save is read because an earlier one could have gone out before all the values were
    // in.
    const ValueMap sent = parseJson(saves.last().body).toMap().value("rawData").toMap();
    EXPECT_EQ(sent.value("7"), Value("Pompe P1"));
    EXPECT_EQ(sent.value("8"), Value("RAS"));
    EXPECT_EQ(sent.value("9"), Value("12.50"));
    // The chosen 5 January 2024 travels as day, month and two-digit year, and the time 9:05 below
    // with a leading zero.
    EXPECT_EQ(sent.value("10"), Value("05/01/24"));
    EXPECT_EQ(sent.value("11"), Value("09:05"));
    EXPECT_EQ(sent.value("12"), Value(true));
}

namespace {

// Element 15 shows element 8 through a pointer; 50 holds the tabs' values of a multi-tab step.
ProcessJson pointerProcess()
{
    // The target has a different value on the step and on the tab, so a test can tell which of the
    // two places the pointer read.
    ProcessJson process(701, "Pointeur");
    process.model(3, "Contrôle")
            .authority(5, 40)
            .withJson("references", R"([{"id": 8, "nom": "Équipement", "dataType": "short_text"}])")
            .rawData(R"({"8": "Pompe A", "50": {"p7": {"8": "Pompe T"}}})");
    process.step(40, "Relevés")
            .element(8, "Équipement", "short_text")
            .element(15, "Rappel", "pointer_field", R"({"targetId": 8, "isEditable": true})");
    return process;
}

} // namespace

// Writing to the pointer must change its target's value, never one of its own, both in the engine
// and in a separate list of processes. The two cases run over the same loaded process; the first
// writes only at "8", so the tab's value is still "Pompe T" when the second one starts.
TEST_F(ProcessFormViewTest, APointerElementShowsItsTargetAndWritesThroughToTheEngineAndTheBoards)
{
    pointerProcess().serve(server);
    load(701);
    ASSERT_TRUE(state().process);
    ProcessBloc boards(processes, boxes.get<ProcessBox>(), clock);
    // The boards must already hold the process for the later change to have something to update.
    boards.add(ProcessPutEvent{{*state().process}});
    runSync(boards.idle());
    ASSERT_EQ(boards.state().data.size(), 1);

    struct Case
    {
        const char *name;
        ProcessFormInputs inputs;
        const char *key;
        DataPath written; // where the target's new value lands
        const char *shown;
    };
    // A pointer's key joins its own id and its target's, "15-8", with the tab's id in front on a
    // tab. The value path plus the target's id gives the place written: "50", "p7" and then "8".
    // The tab case passes empty values, so "Pompe T" has to be found through that path.
    const QList<Case> cases{
            {"on the step", {}, "15-8", {"8"}, "Pompe A"},
            {"on a tab",
             {.values = ValueMap{}, .tabId = QStringLiteral("p7"), .valuePath = {"50", "p7"}},
             "p7-15-8",
             {"50", "p7", "8"},
             "Pompe T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessFormServices services = formServices();
        services.processes = &boards;
        ProcessFormInputs inputs = c.inputs;
        // Filled in from the loaded process in each round, so the table needs to state only what
        // differs between the cases.
        inputs.elements = state().metrics;
        FormFixture::open(services, kPhoneForm, inputs);
        ShortTextView *pointer = view<ShortTextView>(c.key);
        ASSERT_NE(pointer, nullptr);
        EXPECT_EQ(pointer->input()->text(), QString::fromUtf8(c.shown));

        // The change is made under the pointer's id, 15, yet the checks below look for it at the
        // target's path.
        form->changeValue(15, Value("Pompe B"));
        // The engine settles first, since its change is what the boards are then waited on to take
        // in.
        settle();
        runSync(boards.idle());
        EXPECT_EQ(DataUtils::get(state().rawData, c.written), Value("Pompe B"));
        ASSERT_EQ(boards.state().data.size(), 1);
        EXPECT_EQ(DataUtils::get(boards.state().data.first().rawData, c.written), Value("Pompe B"))
                << "the boards hear of it";
        // The form was given a pointer to the local boards. The fixture's form would outlive them
        // at the end of the test, so it is closed here while they still exist.
        form.reset();
    }
}
