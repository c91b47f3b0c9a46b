/*
 * Drives the bottom sheets through real clicks and keys: a field opens a sheet, a choice writes
 * into the field's controller and closes the sheet, and the search sheet rebuilds its results from
 * the typed text. The fixture gives each test a themed, active window, and the widgets under test
 * sit in its layout. Closing has two steps: the field lets go of its sheet at once, while the
 * widget itself goes with Qt's deferred deletion, which settle() carries out. Tests that look for
 * a leftover sheet in the window must therefore settle first.
 */
#include "components/inputs/base_input.h"
#include "components/inputs/input_style.h"
#include "components/inputs/text_controller.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tarvik;

namespace {

class SheetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme(window, theme());
        layout = new QVBoxLayout(&window);
        window.resize(400, 700);
        window.show();
        window.activateWindow();
        // Focus and key presses need an active window. A failed ASSERT in SetUp() keeps the test
        // body from running, so no test goes on without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Adds a field bound to the shared controller, with one button as the content of its sheet.
    // The event pass at the end lets the layout give the field its place before a test clicks it.
    ActionSheet *field()
    {
        auto *sheet = new ActionSheet(&controller);
        layout->addWidget(sheet);
        layout->addStretch();
        // A choice writes the item into the field and closes the sheet.
        sheet->setContent([this](QWidget *) {
            auto *choice = new QPushButton(QStringLiteral("Pompe P-101"));
            choice->setObjectName(QStringLiteral("choice"));
            QObject::connect(choice, &QPushButton::clicked, choice, [this, choice] {
                controller.setText(choice->text());
                // Takes a widget from inside the sheet, not the sheet itself. With false the sheet
                // closes; with true, a multiple choice, it stays open.
                cancelActionSheet(choice, multipleChoice);
            });
            return choice;
        });
        QCoreApplication::processEvents();
        return sheet;
    }
    // Searches the window instead of asking the field, so it also finds a sheet that its field has
    // let go of or left behind when deleted.
    BottomSheet *openSheet() const { return window.findChild<BottomSheet *>(); }
    // QPoint(0, 0) counts as null, so the default means the centre and the top left corner itself
    // cannot be asked for.
    static void tap(QWidget *w, QPoint at = {})
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    }
    // Lets the closed sheet go.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget window;
    QVBoxLayout *layout = nullptr;
    TextController controller;
    // Read when the choice is clicked, so a test may set it before or after field().
    bool multipleChoice = false;
};

} // namespace

TEST_F(SheetsTest, ATapOpensTheSheetAndAChoiceClosesItThenOnCloseRuns)
{
    ActionSheet *sheet = field();
    QSignalSpy closed(sheet, &ActionSheet::closed);
    // A scroll area gets its mouse events on the viewport, so that is where the tap goes.
    tap(sheet->input()->fieldEditor()->viewport());
    ASSERT_NE(sheet->sheet(), nullptr);
    QPushButton *choice = sheet->sheet()->findChild<QPushButton *>(QStringLiteral("choice"));
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(sheet->input()->fieldEditor()->isReadOnly());

    tap(choice);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(sheet->input()->shownText(), QStringLiteral("Pompe P-101"));
    // Null within the click itself, before any deferred deletion, which is what lets the very next
    // tap open a new sheet.
    EXPECT_EQ(sheet->sheet(), nullptr);
    // A tap right after the choice opens it again.
    tap(sheet->input()->fieldEditor()->viewport());
    EXPECT_NE(sheet->sheet(), nullptr);
    cancelActionSheet(sheet->sheet()->content());
    settle();
    EXPECT_EQ(openSheet(), nullptr);
}

TEST_F(SheetsTest, TheItemRowIsAsHighAsItsStyledItems)
{
    // Appended to the window's style sheet so that the theme's rules stay. The 40 pixel font makes
    // the item taller, and a row height worked out without the style would cut it off.
    window.setStyleSheet(window.styleSheet()
                         + QStringLiteral("QLabel#multipleItem { font-size: 40px; }"));
    auto *sheet = new ActionSheet;
    sheet->setMultiple(true);
    sheet->setSelectedNodes({{QStringLiteral("4"), QStringLiteral("Pompe P-101")}});
    layout->addWidget(sheet);
    QCoreApplication::processEvents();
    auto *item = sheet->findChild<QLabel *>(QStringLiteral("multipleItem"));
    auto *row = sheet->findChild<QWidget *>(QStringLiteral("multipleItems"));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_GE(row->height(), item->fontMetrics().height());
}

TEST_F(SheetsTest, AFieldThatGoesTakesItsOpenSheetWithIt)
{
    ActionSheet *sheet = field();
    QSignalSpy closed(sheet, &ActionSheet::closed);
    tap(sheet->input()->fieldEditor()->viewport());
    ASSERT_NE(openSheet(), nullptr);
    // The field is destroyed while its sheet is open. The sheet has to go as well, but this is no
    // closing, so closed() stays silent.
    delete sheet;
    settle();
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_EQ(closed.size(), 0);
}

TEST_F(SheetsTest, OnCloseRunsHoweverTheSheetCloses)
{
    ActionSheet *sheet = field();
    QSignalSpy closed(sheet, &ActionSheet::closed);
    // Each entry closes an open sheet in a different way, and the loop below expects the same
    // outcome from all of them.
    const std::function<void(BottomSheet *)> ways[] = {
            // A tap on the barrier above the panel.
            [](BottomSheet *s) { tap(s, QPoint(s->width() / 2, 5)); },
            [](BottomSheet *s) { QTest::keyClick(s, Qt::Key_Escape); },
            // A drag of the panel downwards.
            [](BottomSheet *s) {
                // The press is 8 pixels below the panel's top edge and the pointer then travels
                // 150 pixels down, enough to close; the 10 pixels of the short drag test are not.
                // The move event is built by hand so that it carries the held left button.
                QWidget *panel = s->panel();
                const QPoint top(panel->width() / 2, 8);
                QTest::mousePress(panel, Qt::LeftButton, {}, top);
                QMouseEvent move(QEvent::MouseMove, QPointF(top + QPoint(0, 150)),
                                 panel->mapToGlobal(QPointF(top + QPoint(0, 150))), Qt::LeftButton,
                                 Qt::LeftButton, {});
                QCoreApplication::sendEvent(panel, &move);
                QTest::mouseRelease(panel, Qt::LeftButton, {}, top + QPoint(0, 150));
            },
    };
    int expected = 0;
    for (const auto &close : ways) {
        tap(sheet->input()->fieldEditor()->viewport());
        ASSERT_NE(sheet->sheet(), nullptr);
        close(sheet->sheet());
        // The count goes up by exactly one in each round, so no way of closing reports twice.
        EXPECT_EQ(closed.size(), ++expected);
        settle();
        EXPECT_EQ(openSheet(), nullptr);
    }
}

TEST_F(SheetsTest, AShortDragLetsThePanelSpringBack)
{
    ActionSheet *sheet = field();
    tap(sheet->input()->fieldEditor()->viewport());
    QWidget *panel = sheet->sheet()->panel();
    // A finger takes the panel once it has slid into place.
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return panel->geometry().bottom() == window.rect().bottom(); }));
    // No move event is sent here: the release 10 pixels lower carries the whole distance.
    const QPoint top(panel->width() / 2, 8);
    QTest::mousePress(panel, Qt::LeftButton, {}, top);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, top + QPoint(0, 10));
    EXPECT_NE(sheet->sheet(), nullptr);
}

TEST_F(SheetsTest, AReadOnlyFieldDoesNotOpenInEitherForm)
{
    ActionSheet *sheet = field();
    sheet->setReadOnly(true);
    tap(sheet->input()->fieldEditor()->viewport());
    EXPECT_EQ(openSheet(), nullptr);
    // Read-only was set while the field had its single form, so it must carry over to the box that
    // replaces it.
    sheet->setMultiple(true);
    sheet->setSelectedNodes({{QStringLiteral("7"), QStringLiteral("Atelier")}});
    ASSERT_NE(sheet->multipleInput(), nullptr);
    tap(sheet->multipleInput()->box());
    EXPECT_EQ(openSheet(), nullptr);
}

TEST_F(SheetsTest, TheMultipleFormNeedsAChosenItem)
{
    ActionSheet *sheet = field();
    // The switch alone changes nothing to see: the multiple form appears once there are chosen
    // items.
    sheet->setMultiple(true);
    EXPECT_NE(sheet->input(), nullptr) << "no chosen item: the single field";
    EXPECT_EQ(sheet->multipleInput(), nullptr);
    sheet->setSelectedNodes({{QStringLiteral("7"), QStringLiteral("Atelier")},
                             {QStringLiteral("9"), QStringLiteral("Magasin")}});
    // The two forms replace each other, so a pointer taken from one has to be fetched again after
    // the mode or the chosen items change.
    EXPECT_EQ(sheet->input(), nullptr);
    ASSERT_NE(sheet->multipleInput(), nullptr);
    const auto items
            = sheet->multipleInput()->findChildren<QLabel *>(QStringLiteral("multipleItem"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("Magasin"));
    // The chosen items are still set, yet the single field comes back.
    sheet->setMultiple(false);
    EXPECT_NE(sheet->input(), nullptr);
}

TEST_F(SheetsTest, AnItemsPrefixReportsItsKeyWithoutOpeningAndTheBoxOpens)
{
    multipleChoice = true;
    ActionSheet *sheet = field();
    sheet->setMultiple(true);
    sheet->setPrefix(
            [](QWidget *parent) { return new KitGlyph(KitGlyph::Shape::Cancel, "muted", parent); });
    sheet->setSelectedNodes({{QStringLiteral("7"), QStringLiteral("Atelier")},
                             {QStringLiteral("9"), QStringLiteral("Magasin")}});
    QSignalSpy tapped(sheet, &ActionSheet::itemTapped);
    QCoreApplication::processEvents();
    // The prefix builder runs once for each chosen item, hence two prefixes in the order of the
    // items.
    const QList<QWidget *> prefixes = sheet->multipleInput()->prefixes();
    ASSERT_EQ(prefixes.size(), 2);
    tap(prefixes.at(1));
    ASSERT_EQ(tapped.size(), 1);
    // A node is a key with its label, and the signal carries the key: "9" for Magasin, not its
    // position 1.
    EXPECT_EQ(tapped.at(0).at(0).toString(), QStringLiteral("9"));
    EXPECT_EQ(openSheet(), nullptr);

    InputBox *box = sheet->multipleInput()->box();
    // Ten pixels from the right edge, so the tap lands on the box and not on an item or its
    // prefix.
    tap(box, QPoint(box->width() - 10, box->height() / 2));
    ASSERT_NE(sheet->sheet(), nullptr);
    // In a multiple choice a choice leaves the sheet open.
    tap(sheet->sheet()->findChild<QPushButton *>(QStringLiteral("choice")));
    EXPECT_NE(sheet->sheet(), nullptr);
}

TEST_F(SheetsTest, TheSearchTextReachesTheBuilderExactlyAsTyped)
{
    QStringList seen;
    auto *sheet = new AutocompleteSheet([&](const QString &search, QWidget *parent) {
        seen.append(search);
        return new QLabel(search, parent);
    });
    layout->addWidget(sheet);
    QCoreApplication::processEvents();
    // One call with an empty text: the builder runs for the first results before anything is
    // typed.
    ASSERT_EQ(seen, QStringList{QString()});
    EXPECT_TRUE(sheet->clearButton()->isHidden()) << "no clear control without a text";
    EXPECT_EQ(sheet->searchField()->fieldEditor()->placeholderText(), QStringLiteral("Rechercher"));

    sheet->searchField()->editor()->setFocus();
    FieldEditor *editor = sheet->searchField()->fieldEditor();
    QTest::keyClicks(editor, QStringLiteral(" PoMp"));
    QKeyEvent accent(QEvent::KeyPress, Qt::Key_Eacute, {}, QStringLiteral("é"));
    QCoreApplication::sendEvent(editor, &accent);
    QTest::keyClick(editor, Qt::Key_Space);
    EXPECT_EQ(seen.last(), QStringLiteral(" PoMpé ")) << "not trimmed, case kept, no folding";
    // The builder runs on the way too, not just for the finished text.
    EXPECT_TRUE(seen.contains(QStringLiteral(" Po")));
    EXPECT_EQ(qobject_cast<QLabel *>(sheet->results())->text(), QStringLiteral(" PoMpé "));
    ASSERT_TRUE(sheet->clearButton()->isVisible());

    // One more pass follows each change.
    const qsizetype before = seen.size();
    QCoreApplication::processEvents();
    // Seven characters were typed with no event pass between, yet one further call follows: the
    // later passes they asked for are merged into one.
    EXPECT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.last(), QStringLiteral(" PoMpé "));

    tap(sheet->clearButton());
    EXPECT_EQ(seen.last(), QString());
    EXPECT_TRUE(sheet->clearButton()->isHidden());
}

TEST_F(SheetsTest, TheSearchSheetKeepsTheCallersControllerAndDropsItsOwn)
{
    TextController given(QStringLiteral("vanne"));
    QString first;
    auto *sheet = new AutocompleteSheet(
            [&](const QString &search, QWidget *) {
                // Keeps the text of the first call alone, which shows that the sheet starts from
                // what the given controller already holds.
                if (first.isNull())
                    first = search;
                return nullptr;
            },
            &given);
    EXPECT_EQ(first, QStringLiteral("vanne"));
    EXPECT_EQ(sheet->controller(), &given);
    delete sheet;
    // Writing after the sheet is gone shows that it neither deleted the caller's controller nor
    // left a listener on it.
    given.setText(QStringLiteral("still here"));

    auto *own = new AutocompleteSheet([](const QString &, QWidget *) { return nullptr; });
    // QPointer turns null when its object is destroyed, so it can show that the sheet's own
    // controller went with it.
    QPointer<TextController> made = own->controller();
    delete own;
    EXPECT_TRUE(made.isNull());
}

TEST_F(SheetsTest, TheSearchSheetTakesMostOfTheWindowsHeight)
{
    ActionSheet *field = new ActionSheet;
    layout->addWidget(field);
    field->setContent([](QWidget *) {
        return new AutocompleteSheet([](const QString &, QWidget *p) { return new QWidget(p); });
    });
    QCoreApplication::processEvents();
    field->open();
    ASSERT_NE(field->sheet(), nullptr);
    // 70 percent of the 700 pixels set in SetUp(), that is 490. A change of the window's height
    // there has to be made here too.
    EXPECT_EQ(field->sheet()->content()->sizeHint().height(), 700 * 70 / 100);
    // The panel may add to the height of its content but must still fit in the window.
    EXPECT_LE(field->sheet()->panel()->height(), 700);
}
