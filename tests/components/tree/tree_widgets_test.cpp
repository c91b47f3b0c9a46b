// The tree picker and the tree fields on screen: taps select, tick and open; the search filters;
// choices reach the owner and the form field; validation shows its message.

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/placeholders.h"
#include "components/sheets/bottom_sheet.h"
#include "components/tree/tree_fields.h"
#include "components/tree/tree_picker.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tarvik;

namespace {

// A record with std::nullopt as parent becomes a root of the tree. Fields of Equipment not set
// here keep their defaults.
Equipment widgetEq(qint64 id, const QString &name, std::optional<qint64> parent, qint64 idx = 0)
{
    Equipment e;
    e.id = id;
    e.name = name;
    e.parentId = parent;
    e.idx = idx;
    return e;
}

// Site A (1) holds Bâtiment B (2) and Atelier (3), Pompe P1 (4) sits under 2, and Site Z (5) is a
// second root. Records 2 and 3 share idx 0 and are listed as 2, 3, yet the tests expect 3 before 2
// on screen, so changing a name or an idx here can change the expected row lists.
QList<Equipment> widgetPlant()
{
    return {widgetEq(1, QStringLiteral("Site A"), std::nullopt),
            widgetEq(2, QStringLiteral("Bâtiment B"), 1), widgetEq(3, QStringLiteral("Atelier"), 1),
            widgetEq(4, QStringLiteral("Pompe P1"), 2),
            widgetEq(5, QStringLiteral("Site Z"), std::nullopt, 1)};
}

// Holds one shown window that parents each widget under test, so Qt deletes them with it. The
// helpers know the tree only through object names ("treeRow", "treeLabel", "treeCheck",
// "treeExpander") and the properties "nodeKey" and "selected"; renaming one of these in the
// widgets makes the lookups fail.
class TreeWidgetsTest : public ::testing::Test
{
protected:
    // The window has to be shown first: isVisible() is true for a child only when its ancestors
    // are shown too, and the row lookups rely on it.
    void SetUp() override
    {
        applyTheme(window, theme());
        window.resize(600, 800);
        window.show();
    }

    // Returns null when no row on screen has the key, for example when its parent is closed, so a
    // test must open the ancestors before it clicks a nested node.
    QWidget *row(const QString &key) const
    {
        for (QWidget *r : window.findChildren<QWidget *>(QStringLiteral("treeRow"))) {
            if (r->isVisible() && r->property("nodeKey").toString() == key)
                return r;
        }
        return nullptr;
    }
    // The keys come in the order in which findChildren meets the rows in the object tree, not by
    // their position on screen. Tests compare the whole list, so they check this order too.
    QStringList visibleRows() const
    {
        QStringList out;
        for (QWidget *r : window.findChildren<QWidget *>(QStringLiteral("treeRow"))) {
            if (r->isVisibleTo(&window))
                out.append(r->property("nodeKey").toString());
        }
        return out;
    }
    // Clicks 5 pixels from the left edge at half height, which hits the start of a wide label
    // rather than its empty middle. A failed ASSERT leaves only this helper; the calling test runs
    // on.
    void click(QWidget *target)
    {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, target->height() / 2));
        settle();
    }
    void clickLabel(const QString &key)
    {
        QWidget *r = row(key);
        ASSERT_NE(r, nullptr) << key.toStdString();
        click(r->findChild<QWidget *>(QStringLiteral("treeLabel")));
    }
    void clickCheck(const QString &key)
    {
        QWidget *r = row(key);
        ASSERT_NE(r, nullptr) << key.toStdString();
        click(r->findChild<QWidget *>(QStringLiteral("treeCheck")));
    }
    void clickExpander(const QString &key)
    {
        QWidget *r = row(key);
        ASSERT_NE(r, nullptr) << key.toStdString();
        click(r->findChild<QWidget *>(QStringLiteral("treeExpander")));
    }
    // Runs the event loop for a while so that timers and animations can act, then deletes what was
    // handed to deleteLater. Without the second step, findChild could still return widgets that
    // are merely waiting for deletion.
    static void settle(int ms = 250)
    {
        QTest::qWait(ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Reads the "selected" property, not the tick, so the multiple choice test can show that a
    // ticked row is not highlighted.
    QStringList highlighted() const
    {
        QStringList out;
        for (QWidget *r : window.findChildren<QWidget *>(QStringLiteral("treeRow"))) {
            if (r->isVisible() && r->property("selected").toBool())
                out.append(r->property("nodeKey").toString());
        }
        return out;
    }
    // The window owns the returned picker, so callers may ignore the pointer. The explicit show()
    // is needed because a child added to a window that is already shown stays hidden.
    TreePicker *picker(Value value, TreePicker::Options o)
    {
        auto *p = new TreePicker(equipment::buildTree(widgetPlant(), theme()), std::move(value),
                                 std::move(o), theme(), &window);
        p->resize(window.size());
        p->show();
        settle();
        return p;
    }

    QWidget window;
    QList<Value> reported;
    // Each copy of this function given to a widget appends to the same list through the captured
    // fixture, so the list holds the reports in the order they came.
    std::function<void(const Value &)> record = [this](const Value &v) {
        reported.append(v);
    };
};

} // namespace

// Three taps give three reports: "5", then "1", then a null Value for the cleared choice. Clearing
// is reported too, and keys arrive as strings although the record ids are numbers.
TEST_F(TreeWidgetsTest, SingleChoiceHighlightsTheTappedRowAndClearsOnASecondTap)
{
    picker(Value(), {.parentSelectable = true, .onChanged = record});
    clickLabel(QStringLiteral("5"));
    EXPECT_EQ(highlighted(), QStringList{"5"});
    clickLabel(QStringLiteral("1")); // a parent's label selects it
    EXPECT_EQ(highlighted(), QStringList{"1"});
    EXPECT_FALSE(visibleRows().contains(QStringLiteral("2"))); // and does not open it
    clickLabel(QStringLiteral("1"));
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(reported,
              (QList<Value>{Value(QStringLiteral("5")), Value(QStringLiteral("1")), Value()}));
}

// With parentSelectable left out, a tap on a parent's label only toggles it, so the list of
// reports must still be empty at the end.
TEST_F(TreeWidgetsTest, WithoutParentSelectionAParentsLabelOpensAndClosesIt)
{
    picker(Value(), {.onChanged = record});
    EXPECT_EQ(visibleRows(), (QStringList{"1", "5"}));
    clickLabel(QStringLiteral("1"));
    EXPECT_EQ(visibleRows(), (QStringList{"1", "3", "2", "5"}));
    clickExpander(QStringLiteral("2"));
    EXPECT_TRUE(visibleRows().contains(QStringLiteral("4")));
    // Node 2 is still open at this point. Closing 1 has to hide the grandchild 4 as well as 2 and
    // 3, which leaves the two roots.
    clickLabel(QStringLiteral("1"));
    EXPECT_EQ(visibleRows(), (QStringList{"1", "5"}));
    EXPECT_TRUE(reported.isEmpty());
}

// To show 4, both 1 and 2 must be open from the start, which also brings the sibling 3 on screen.
// No tap is made.
TEST_F(TreeWidgetsTest, StartValueShowsTheSelectedNodeInsideItsOpenAncestors)
{
    picker(Value(QStringLiteral("4")), {.onChanged = record});
    EXPECT_EQ(highlighted(), QStringList{"4"});
    EXPECT_EQ(visibleRows(), (QStringList{"1", "3", "2", "4", "5"}));
}

// The choice is listed in the order of ticking, 5 before 1, not in tree order. Ticking the parent
// 1 adds only 1 and none of its children.
TEST_F(TreeWidgetsTest, MultipleChoiceTicksWithoutHighlighting)
{
    TreePicker *p
            = picker(Value(), {.isMultiple = true, .parentSelectable = true, .onChanged = record});
    clickCheck(QStringLiteral("5"));
    // In multiple choice a tap on the label ticks the row just as a tap on its check box does.
    clickLabel(QStringLiteral("1"));
    EXPECT_EQ(reported.last(),
              Value(ValueList{Value(QStringLiteral("5")), Value(QStringLiteral("1"))}));
    EXPECT_TRUE(highlighted().isEmpty());
    // The same button pointer is read again after the next click, so a tick must update the
    // existing row and not replace it.
    auto *check
            = row(QStringLiteral("5"))->findChild<QAbstractButton *>(QStringLiteral("treeCheck"));
    EXPECT_TRUE(check->isChecked());
    clickCheck(QStringLiteral("5"));
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(p->model().selected(), Value(ValueList{Value(QStringLiteral("1"))}));
}

// Read-only blocks the choice but not the expander: 5 stays unticked and nothing is reported,
// while 1 still opens to show 2.
TEST_F(TreeWidgetsTest, ReadOnlyTicksNothingButOpens)
{
    picker(Value(), {.isMultiple = true, .isReadOnly = true, .onChanged = record});
    clickCheck(QStringLiteral("5"));
    auto *check
            = row(QStringLiteral("5"))->findChild<QAbstractButton *>(QStringLiteral("treeCheck"));
    EXPECT_FALSE(check->isChecked());
    clickExpander(QStringLiteral("1"));
    EXPECT_TRUE(visibleRows().contains(QStringLiteral("2")));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(TreeWidgetsTest, TheSelectedLeafShowsItsContentAndRowActions)
{
    // Counts the builder's calls, to show at the end that closing the expander did not build the
    // content a second time.
    int built = 0;
    picker(Value(),
           {.parentSelectable = true,
            .selectedContentBuilder =
                    [&built](const Node &node) {
                        ++built;
                        auto *w = new QLabel(QStringLiteral("content ") + node.key);
                        w->setObjectName(QStringLiteral("extra"));
                        return w;
                    },
            .selectedRowActions =
                    [] {
                        auto *w = new QLabel(QStringLiteral("act"));
                        w->setObjectName(QStringLiteral("action"));
                        return QList<QWidget *>{w};
                    },
            .onChanged = record});
    clickLabel(QStringLiteral("5"));
    auto *extra = window.findChild<QLabel *>(QStringLiteral("extra"));
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->isVisible());
    EXPECT_EQ(extra->text(), u"content 5");
    EXPECT_NE(row(QStringLiteral("5"))->findChild<QLabel *>(QStringLiteral("action")), nullptr);
    // Node 5 has no children, yet its expander is shown, because there is content below the row to
    // open and close.
    EXPECT_TRUE(row(QStringLiteral("5"))
                        ->findChild<QWidget *>(QStringLiteral("treeExpander"))
                        ->isVisible());
    // Closing the leaf's expander hides the content.
    clickExpander(QStringLiteral("5"));
    // findChild also returns hidden widgets, so null means that the content has been removed from
    // the window and not just made invisible.
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("extra")), nullptr);
    EXPECT_EQ(built, 1);
}

// hasFocus() is true only inside the active window, hence the activation before the first check.
// The tap lands 5 pixels above the picker's lower edge, far below its two root rows.
TEST_F(TreeWidgetsTest, ATapBesideTheRowsTakesTheFocusFromTheSearchField)
{
    auto *search = new QLineEdit(&window);
    search->show();
    TreePicker *p = picker(Value(), {.onChanged = record});
    p->move(0, 100);
    search->setFocus();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(search->hasFocus());
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(p->width() / 2, p->height() - 5));
    EXPECT_FALSE(search->hasFocus());
}

// The opened sheet puts its rows under the same window, so the row helpers of the base fixture
// work on it unchanged.
class TreeFieldTest : public TreeWidgetsTest
{
protected:
    Tree *field(Value value, Tree::Options o)
    {
        auto *f = new Tree(widgetPlant(), std::move(value), std::nullopt, std::move(o), nullptr,
                           theme(), &window);
        f->setGeometry(0, 0, 600, 120);
        f->show();
        settle();
        return f;
    }
    // What a tap on the field lands on, in either form.
    static QWidget *box(TreeSheetField *f)
    {
        // A field with an input is clicked on its editor's viewport, since in a Qt scroll area the
        // viewport receives the mouse events. Otherwise multipleInput() must exist, as it is used
        // unchecked. The cast gives both branches the type QWidget *.
        ActionSheet *a = f->actionSheet();
        return a->input() ? static_cast<QWidget *>(a->input()->fieldEditor()->viewport())
                          : a->multipleInput()->box();
    }
    // Fails when the tap brings up no sheet, so read-only fields are tested with a plain click on
    // the box instead.
    void open(TreeSheetField *f)
    {
        click(box(f));
        ASSERT_NE(f->sheet(), nullptr);
    }
    // Sets the text in one go through the controller, without key events. The tests open the sheet
    // first and settle afterwards, before they read the rows.
    static void search(Tree *f, const QString &text)
    {
        f->searchField()->controller()->setText(text);
    }
};

// One tap must reach two listeners, the owner's onChanged and the form field's valueChanged, once
// each and with the same string key. The text shown is the path from the root, joined with "/".
TEST_F(TreeFieldTest, ShowsThePathOfTheValueAndHandsChoicesBack)
{
    Tree *f = field(
            Value(QStringLiteral("4")),
            {.label = QStringLiteral("E"), .name = QStringLiteral("eq"), .onChanged = record});
    EXPECT_EQ(f->fieldText(), QStringLiteral("Site A/Bâtiment B/Pompe P1"));
    EXPECT_EQ(f->field()->value(), Value(QStringLiteral("4")));
    QList<Value> formValues;
    QObject::connect(f->field(), &TreeSheetField::valueChanged,
                     [&](const QString &name, const Value &v) {
                         EXPECT_EQ(name, u"eq");
                         formValues.append(v);
                     });
    open(f->field());
    clickLabel(QStringLiteral("3"));
    EXPECT_EQ(reported, QList<Value>{Value(QStringLiteral("3"))});
    EXPECT_EQ(formValues, QList<Value>{Value(QStringLiteral("3"))});
    EXPECT_EQ(f->fieldText(), QStringLiteral("Site A/Atelier"));
    EXPECT_NE(f->field()->sheet(), nullptr); // the sheet stays open
    // A later value from the owner is not taken over while the field has a choice.
    f->setValue(Value(5));
    // Had the owner's 5 been taken over, the text would be "Site Z".
    EXPECT_EQ(f->fieldText(), QStringLiteral("Site A/Atelier"));
}

TEST_F(TreeFieldTest, SearchFiltersTheTreeAndAnEmptySearchShowsItAll)
{
    Tree *f = field(Value(), {.onChanged = record});
    open(f->field());
    QTest::keyClicks(f->searchField()->editor(), QStringLiteral("pompe"));
    settle();
    // Lower-case "pompe" matches "Pompe P1". Its ancestors 1 and 2 stay, opened, so that the match
    // can be reached, while 3 and 5 drop out.
    EXPECT_EQ(visibleRows(), (QStringList{"1", "2", "4"}));
    clickLabel(QStringLiteral("4"));
    EXPECT_EQ(reported, QList<Value>{Value(QStringLiteral("4"))});
    search(f, QStringLiteral("nothing"));
    settle();
    EXPECT_TRUE(visibleRows().isEmpty());
    // A search without a match leaves the list empty. The placeholder is kept for a tree that has
    // no records at all.
    EXPECT_EQ(window.findChild<NoneItem *>(), nullptr);
    search(f, QString());
    settle();
    // Once the search is cleared the tree is closed again, although the filter had opened 1 and 2.
    EXPECT_EQ(visibleRows(), (QStringList{"1", "5"}));
}

// "site" keeps both roots, Site A and Site Z. The tick made before the search must also be part of
// the next report, so ticking 1 gives 5 and 1, not 1 alone.
TEST_F(TreeFieldTest, TicksMadeBeforeASearchStayTicked)
{
    Tree *f = field(Value(), {.isMultiple = true, .onChanged = record});
    open(f->field());
    clickCheck(QStringLiteral("5"));
    search(f, QStringLiteral("site"));
    settle();
    auto *check
            = row(QStringLiteral("5"))->findChild<QAbstractButton *>(QStringLiteral("treeCheck"));
    EXPECT_TRUE(check->isChecked());
    clickCheck(QStringLiteral("1"));
    EXPECT_EQ(reported.last(),
              Value(ValueList{Value(QStringLiteral("5")), Value(QStringLiteral("1"))}));
}

TEST_F(TreeFieldTest, WithoutRecordsTheSheetShowsThePlaceholder)
{
    auto *f = new Tree({}, Value(), std::nullopt, {}, nullptr, theme(), &window);
    f->show();
    open(f->field());
    EXPECT_NE(window.findChild<NoneItem *>(), nullptr);
}

// Id 99 has no record, so three ids give two items, and fieldText() returns just the first of
// them. Start ids are numbers but come back as strings: unticking 5 from 5, 99, 4 reports "99",
// "4".
TEST_F(TreeFieldTest, MultipleChoiceShowsOneItemPerChosenRecord)
{
    Tree *f = field(Value(ValueList{Value(5), Value(99), Value(4)}),
                    {.isMultiple = true, .onChanged = record});
    QStringList items;
    for (QLabel *l : f->findChildren<QLabel *>(QStringLiteral("multipleItem")))
        items.append(l->text());
    EXPECT_EQ(items, (QStringList{"Site Z", "Site A/Bâtiment B/Pompe P1"}));
    EXPECT_EQ(f->fieldText(), QStringLiteral("Site Z"));
    open(f->field());
    clickCheck(QStringLiteral("5")); // was ticked: unticks
    // The id without a record stays in the choice.
    EXPECT_EQ(reported.last(),
              Value(ValueList{Value(QStringLiteral("99")), Value(QStringLiteral("4"))}));
}

// An empty string from the validator means valid. A null value gives "required"; "4" gives no
// message.
TEST_F(TreeFieldTest, ValidationShowsTheMessageAndAReadOnlyFieldDoesNotOpen)
{
    Tree *f = field(Value(), {.isReadOnly = true, .validator = [](const Value &v) {
                                  return v.isNull() ? QStringLiteral("required") : QString();
                              }});
    EXPECT_FALSE(f->field()->validate());
    BaseInput *input = f->field()->actionSheet()->input();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->errorText(), u"required");
    click(box(f->field()));
    EXPECT_EQ(f->field()->sheet(), nullptr);
    // didChange sets the value from code, which works although the field is read-only. The old
    // message goes only with the next validate().
    f->field()->didChange(Value(QStringLiteral("4")));
    EXPECT_TRUE(f->field()->validate());
    EXPECT_TRUE(input->errorText().isEmpty());
}

// The validator wants at least two entries: the start value [4] has one and fails, [4, 5] passes.
TEST_F(TreeFieldTest, TheItemRowShowsTheMessageAndKeepsItAfterAChoice)
{
    Tree *f = field(Value(ValueList{Value(4)}),
                    {.isMultiple = true, .validator = [](const Value &v) {
                         return v.isList() && v.toList().size() < 2 ? QStringLiteral("two")
                                                                    : QString();
                     }});
    EXPECT_FALSE(f->field()->validate());
    auto *message = f->findChild<QLabel *>(QStringLiteral("treeFieldError"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), u"two");
    open(f->field());
    clickCheck(QStringLiteral("5")); // the row is made again with two items
    settle();
    EXPECT_EQ(f->findChildren<QLabel *>(QStringLiteral("multipleItem")).size(), 2);
    EXPECT_EQ(f->field()->errorText(), u"two"); // checked again only when asked
    // This label was found before the items were rebuilt, so it has to outlive the rebuild for the
    // pointer to stay valid.
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(f->field()->validate());
    EXPECT_FALSE(message->isVisible());
}

namespace {

QList<ArticleFamily> families()
{
    const auto family = [](qint64 id, const char *name, std::optional<qint64> parent) {
        ArticleFamily f;
        f.id = id;
        f.name = QString::fromUtf8(name);
        f.parentId = parent;
        return f;
    };
    return {family(1, "Vannes", std::nullopt), family(2, "Vannes à bille", 1),
            family(3, "Pompes", std::nullopt)};
}

} // namespace

// Unlike Tree, whose sheet stays open after a single choice, this view closes the sheet on the
// tap. Node 1 must be expanded first, because the start value 3 is another root and leaves 1
// closed.
TEST_F(TreeFieldTest, ArticleFamilySingleChoiceClosesTheSheetAndTellsTheOwnerThen)
{
    auto *f = new article_family_tree::TreeView(families(), Value(3), {.onChanged = record},
                                                theme(), &window);
    f->setGeometry(0, 0, 600, 120);
    f->show();
    EXPECT_EQ(f->field()->text(), u"Pompes");
    open(f->field());
    clickExpander(QStringLiteral("1"));
    clickLabel(QStringLiteral("2"));
    EXPECT_EQ(f->field()->sheet(), nullptr);
    EXPECT_EQ(f->field()->value(), Value(QStringLiteral("2")));
    EXPECT_EQ(reported, QList<Value>{Value(QStringLiteral("2"))});
}

// Several choices are shown as one text, their paths joined with ", ", and not as separate items.
TEST_F(TreeFieldTest, ArticleFamilyWithoutOwnerKeepsItsChoiceToTheFormField)
{
    auto *f = new article_family_tree::TreeView(families(), Value(ValueList{Value(2), Value(3)}),
                                                {.isMultiple = true}, theme(), &window);
    f->setGeometry(0, 0, 600, 120);
    f->show();
    EXPECT_EQ(f->field()->text(), QStringLiteral("Vannes/Vannes à bille, Pompes"));
    EXPECT_TRUE(f->findChildren<QLabel *>(QStringLiteral("multipleItem")).isEmpty());
    open(f->field());
    clickCheck(QStringLiteral("3"));
    EXPECT_NE(f->field()->sheet(), nullptr); // multiple choice stays open
    // Unticking 3 leaves 2. The form field holds this list as the text "[2]", not as a ValueList,
    // while current() still gives the start choice, with its ids turned into strings.
    EXPECT_EQ(f->field()->value(), Value(QStringLiteral("[2]")));
    EXPECT_EQ(f->current(),
              Value(ValueList{Value(QStringLiteral("2")), Value(QStringLiteral("3"))}));
}
