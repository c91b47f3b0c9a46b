/*
 * Drives the input widgets in a shown, active window and checks what a user or owner could
 * observe: outline colours, sizes, drawn pixels, controller text and emitted signals. The fixture
 * stacks each widget under test in one window and lets pending events run, so geometry is settled
 * before a check reads it. Date and time fields are tested apart from their dialogs by handing
 * them a presenter that answers on the spot; the dialogs are then opened directly on the window
 * and their parts looked up by object name. Two helpers turn rendering into numbers, one for text
 * contrast and one for where the text is drawn.
 */
#include "components/inputs/base_input.h"
#include "components/inputs/input_style.h"
#include "components/inputs/pickers.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tarvik;

namespace {

// Googletest builds a new fixture for each test, so every test starts with an empty window and no
// focus left over from another one.
class InputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme(window, theme());
        layout = new QVBoxLayout(&window);
        window.resize(400, 600);
        window.show();
        window.activateWindow();
        // A widget only reports hasFocus() in the active window, so the focus tests depend on this
        // wait. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    template<typename W>
    W *add(W *widget)
    {
        // Adding to the layout makes the window the widget's parent and owner, so tests need not
        // delete what they add. A test that deletes a widget early is fine too, since a child
        // leaves its parent when destroyed.
        layout->addWidget(widget);
        // The window is already on screen here, and a child added after that is not made visible
        // at once by the layout.
        widget->show();
        // Runs the posted layout request, so the widget has its real size when the caller gets it
        // back.
        QCoreApplication::processEvents();
        return widget;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    QWidget window;
    QVBoxLayout *layout = nullptr;
};

// The picker answers as the user would: records what it was opened with and picks `next`.
struct ScriptedDates
{
    // Grows by one for each opening, which lets a test count the openings as well as read what
    // they asked for.
    QList<DatePickRequest> requests;
    // An empty value plays a cancelled dialog.
    std::optional<QDate> next;

    DatePresenter presenter()
    {
        // Captures `this`, so the script has to outlive the taps it answers. `next` is read when
        // the picker opens, so a test can change it between taps, and `done` runs before the tap
        // returns, so no waiting is needed.
        return [this](QWidget *, const DatePickRequest &request, auto done) {
            requests.append(request);
            done(next);
        };
    }
};

} // namespace

TEST_F(InputsTest, LabelAndOutlineShowValidityAndFocus)
{
    auto *input = add(new BaseInput);
    EXPECT_TRUE(input->labelLine()->isHidden()) << "no label row for an empty label";
    input->setLabel(QStringLiteral("Nom"));
    EXPECT_FALSE(input->labelLine()->isHidden());

    const ThemeData &t = theme();
    // Nothing has the focus yet, so this is the resting look. The three states differ in width as
    // well as colour: 0.7 at rest, 1.2 when invalid, 1.0 with the focus.
    EXPECT_EQ(input->box()->outlineColor(), t.inputBorder);
    EXPECT_DOUBLE_EQ(input->box()->outlineWidth(), 0.7);
    input->setValid(false);
    EXPECT_EQ(input->box()->outlineColor(), t.inputInvalid);
    EXPECT_DOUBLE_EQ(input->box()->outlineWidth(), 1.2);
    // QLabel paints its text with the WindowText role, so the palette tells the colour without
    // looking at pixels.
    EXPECT_EQ(input->labelView()->palette().color(QPalette::WindowText), t.inputInvalid);
    input->setValid(true);
    EXPECT_EQ(input->labelView()->palette().color(QPalette::WindowText), t.inputLabel);

    input->editor()->setFocus();
    // Focus changes can arrive through the event loop, so the outline is read only once the editor
    // really has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->editor()->hasFocus(); }));
    EXPECT_EQ(input->box()->outlineColor(), t.primary);
    EXPECT_DOUBLE_EQ(input->box()->outlineWidth(), 1.0);
}

namespace {

// Relative luminance as WCAG defines it: 0 for black and 1 for white, as the three weights add up
// to 1. The channels are made linear first, so a middle grey of 0.5 comes out near 0.214, not 0.5.
double relativeLuminance(const QColor &c)
{
    const auto channel = [](float v) {
        // The straight part near black and the curve meet at the threshold, where both give about
        // 0.003.
        return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Text over a fill, the text's own transparency laid over the fill first.
double contrastOver(QColor text, const QColor &fill)
{
    // The fill is taken as opaque; only the text's alpha is blended. Black text at alpha 0.5 over
    // white becomes a 0.5 grey, which gives 1.05 / 0.264, about 4, where opaque black would give
    // 21. Without the blend, faint text would pass as readable.
    const float a = text.alphaF();
    text = QColor::fromRgbF(text.redF() * a + fill.redF() * (1 - a),
                            text.greenF() * a + fill.greenF() * (1 - a),
                            text.blueF() * a + fill.blueF() * (1 - a));
    const double l1 = relativeLuminance(text), l2 = relativeLuminance(fill);
    // Taking the larger over the smaller makes the ratio the same for dark on light and light on
    // dark. It runs from 1 to 21, and the 0.05 keeps a black colour from dividing by zero.
    return (qMax(l1, l2) + 0.05) / (qMin(l1, l2) + 0.05);
}

} // namespace

TEST_F(InputsTest, AReadOnlyFieldDropsTheOutlineAndTheFocusRingAndKeepsItsTextReadable)
{
    const ThemeData &t = theme();
    struct Case
    {
        const char *name;
        BaseInput::Lines lines;
    };
    for (const Case &c :
         {Case{"one line", BaseInput::Lines::One}, Case{"wrapping", BaseInput::Lines::Wrap}}) {
        SCOPED_TRACE(c.name);
        auto *input = add(new BaseInput(c.lines, nullptr, nullptr));
        input->setInitialValue(QStringLiteral("Pompe 12"));
        input->setReadOnly(true);
        // Only the alpha is compared: an outline with alpha 0 is not drawn, whatever its other
        // channels hold.
        EXPECT_EQ(input->box()->outlineColor().alpha(), 0);
        // A read-only field still accepts the focus, so its text can be reached. The missing ring
        // means something only once the focus is there.
        input->editor()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return input->editor()->hasFocus(); }));
        EXPECT_EQ(input->box()->outlineColor().alpha(), 0) << "no focus ring";
        // The key goes straight to the editor, so the unchanged text shows that the editor itself
        // refuses typing.
        QTest::keyClicks(input->editor(), QStringLiteral("x"));
        EXPECT_EQ(input->text(), QStringLiteral("Pompe 12"));
        // 4.5 is the WCAG minimum ratio for text of normal size. The fill is the one on show,
        // since a read-only field does not use `inputFill`.
        EXPECT_GE(contrastOver(input->editor()->palette().color(QPalette::Text),
                               input->box()->shownFill()),
                  4.5);
        EXPECT_NE(input->box()->shownFill(), t.inputFill) << "not the look of an empty field";

        // An invalid value says so even where it cannot be changed.
        input->setValid(false);
        EXPECT_EQ(input->box()->outlineColor(), t.inputInvalid);
        input->setValid(true);

        // The focus never left the editor, so the field goes straight to the focus colour and not
        // to its resting border.
        input->setReadOnly(false);
        EXPECT_EQ(input->box()->outlineColor(), t.primary);
        EXPECT_EQ(input->box()->shownFill(), t.inputFill);
        // Removed at the end of the round so the next form starts without another field holding
        // the focus.
        delete input;
    }
}

TEST_F(InputsTest, ATapOnlyFieldKeepsTheLookOfAFieldAndItsOwnReadOnlyFlag)
{
    auto *input = add(new BaseInput(BaseInput::Lines::One, nullptr, nullptr));
    input->setTapOnly(true);
    // Tap-only blocks typing in the inner editor but leaves the field's own flag alone. If it set
    // that flag, the field would lose its outline as in the read-only test.
    EXPECT_FALSE(input->isReadOnly());
    EXPECT_EQ(input->box()->outlineColor(), theme().inputBorder);
    EXPECT_TRUE(input->lineEditor()->isReadOnly()) << "takes no typing";
    input->setTapOnly(false);
    EXPECT_FALSE(input->lineEditor()->isReadOnly()) << "typing again once no longer tap-only";
}

TEST_F(InputsTest, ALongTextAreaShowsInvalidAndReadOnlyOnItsOutline)
{
    const ThemeData &t = theme();
    auto *area = add(new InputArea);
    EXPECT_EQ(area->box()->outlineColor(), t.inputAreaBorder);
    area->setValid(false);
    EXPECT_EQ(area->box()->outlineColor(), t.inputInvalid);
    area->setValid(true);
    // Set before this test first asks for the editor. The editor is made on demand, so the flag
    // has to reach it whenever it comes into being.
    area->setReadOnly(true);
    EXPECT_EQ(area->box()->outlineColor().alpha(), 0);
    EXPECT_TRUE(area->editor()->isReadOnly());
}

namespace {

// Where the text of a label is drawn: the first and last columns that differ from its
// background (the colour most of it has).
std::pair<int, int> inkColumns(QWidget &label)
{
    // Works in two passes over the rendered widget: the first finds the most frequent colour, the
    // second the outermost columns of anything else. The comparison is exact, so the soft edges of
    // the letters count as text too.
    const QImage image = label.grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    // Below any real count, so the first colour looked at is always taken.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // Both start outside the image on the wrong side. If a single colour fills it they stay at
    // {width, -1}, so a caller sees nothing was drawn from first being greater than last.
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
    return {first, last};
}

} // namespace

TEST_F(InputsTest, LabelsOfLatinTextStartAtTheLayoutsStartEdge)
{
    auto *input = add(new BaseInput);
    input->setLabel(QStringLiteral("Nom du site"));
    auto *rich = add(new LeadingLabel(QStringLiteral("Consigne <b>générale</b>")));
    rich->setTextFormat(Qt::RichText);
    auto *trailed = add(new BaseInput);
    trailed->setLabel(QStringLiteral("Débit mesuré"));
    trailed->setLabelTrailing(new QLabel(QStringLiteral("!")));
    // A plain label, a rich text one, and one that shares its row with a trailing widget.
    const QList<QWidget *> labels{input->labelView(), rich, trailed->labelView()};
    // Turned after they were made, as a change of language does.
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        window.setLayoutDirection(direction);
        // The direction change has to reach the children and be laid out again before the labels
        // are grabbed.
        QCoreApplication::processEvents();
        for (QWidget *label : labels) {
            const auto [first, last] = inkColumns(*label);
            ASSERT_LE(first, last) << "no text drawn";
            // The texts are short for the width, so their whole ink must fall in one half. With 80
            // columns of text in a label 380 wide, it ends near 80 from the left edge, but starts
            // near 300 when the layout runs from the right, on either side of 190.
            const int half = label->width() / 2;
            if (direction == Qt::RightToLeft)
                EXPECT_GT(first, half) << "drawn from " << first << " in " << label->width();
            else
                EXPECT_LT(last, half) << "drawn up to " << last << " in " << label->width();
        }
    }
}

// The label keeps the heights of several widths; each width still gets its own, and a new text
// or font is measured anew.
TEST_F(InputsTest, AWrappedLabelGivesEachWidthItsOwnHeight)
{
    const QString text = QStringLiteral("Relever la pression de chaque circuit avant la remise");
    auto *label = add(new LeadingLabel(text));
    // An ordinary QLabel is the reference for the heights. It is not in the window, so the font
    // has to be copied over for the two to be comparable.
    QLabel plain(text);
    plain.setWordWrap(true);
    plain.setFont(label->font());
    // 60, 120 and 400 come back after other widths, so a kept height handed out for the wrong
    // width would show. 60 and 61 are neighbours that must not be mixed up, and 0 is the
    // degenerate case.
    const int widths[] = {60, 400, 120, 60, 0, 400, 33, 250, 120, 61, 999, 60};
    for (const int width : widths)
        EXPECT_EQ(label->heightForWidth(width), plain.heightForWidth(width)) << width;
    // Makes sure the text really wraps at 60; with equal heights the comparisons above would prove
    // little.
    EXPECT_GT(label->heightForWidth(60), label->heightForWidth(400));

    // Width 60 was already asked for with the long text, so a height kept from then would be too
    // large here.
    label->setText(QStringLiteral("Court"));
    plain.setText(label->text());
    EXPECT_EQ(label->heightForWidth(60), plain.heightForWidth(60));
    QFont bigger = label->font();
    // pixelSize() is -1 for a font sized in points, and tripling that would be no size at all.
    // Such a font gets 40 pixels, while one of 14 becomes 42.
    bigger.setPixelSize(bigger.pixelSize() > 0 ? bigger.pixelSize() * 3 : 40);
    label->setFont(bigger);
    plain.setFont(bigger);
    EXPECT_EQ(label->heightForWidth(60), plain.heightForWidth(60));
}

TEST_F(InputsTest, ALatinValueOfAOneLineFieldStartsAtTheLayoutsStartEdge)
{
    auto *input = add(new BaseInput(BaseInput::Lines::One, nullptr, nullptr));
    input->setInitialValue(QStringLiteral("P-1042"));
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        window.setLayoutDirection(direction);
        QCoreApplication::processEvents();
        // The inner editor is grabbed rather than the whole field, so the outline around it is not
        // taken for text.
        QWidget *editor = input->lineEditor();
        const auto [first, last] = inkColumns(*editor);
        ASSERT_LE(first, last) << "no text drawn";
        const int half = editor->width() / 2;
        if (direction == Qt::RightToLeft)
            EXPECT_GT(first, half) << "drawn from " << first << " in " << editor->width();
        else
            EXPECT_LT(last, half) << "drawn up to " << last << " in " << editor->width();
    }
}

TEST_F(InputsTest, EachParagraphOfAFieldReadsInItsScriptAndStartsAtTheLayoutsStartEdge)
{
    auto *area = add(new InputArea);
    // The line break makes two blocks, one in French and one in Arabic, so each can take its own
    // reading direction.
    area->controller()->setText(
            QStringLiteral("Garniture changée en mars.\n"
                           "\u0645\u0636\u062E\u0629 \u0627\u0644\u062A\u062F\u0648\u064A\u0631"));
    FieldEditor *editor = area->editor();
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        window.setLayoutDirection(direction);
        QCoreApplication::processEvents();
        const QTextBlock french = editor->document()->firstBlock();
        const QTextBlock arabic = french.next();
        // The French sentence's full stop stays at its end, in an Arabic form too: the end of
        // the text lies right of its start.
        const QTextLine first = french.layout()->lineAt(0);
        // cursorToX() gives the x of a caret position in the line. Position 0 lying left of the
        // last one means the sentence reads left to right, even where the window is mirrored.
        EXPECT_GT(first.cursorToX(int(french.text().size())), first.cursorToX(0));
        const int width = editor->viewport()->width();
        // Reading direction and alignment are separate: both paragraphs must sit at the same edge,
        // though they read in opposite directions.
        for (const QTextBlock &block : {french, arabic}) {
            // naturalTextRect() covers only the text and not the full width of the line, so its
            // sides show where the text was placed. Two pixels of slack absorb rounding and glyph
            // bearings.
            const QRectF line = block.layout()->lineAt(0).naturalTextRect();
            if (direction == Qt::RightToLeft)
                EXPECT_NEAR(line.right(), width, 2) << block.text().toStdString();
            else
                EXPECT_NEAR(line.left(), 0, 2) << block.text().toStdString();
        }
    }
}

// Until it is edited a long text shows a preview of the editor: the same pixels and size, in
// both directions.
TEST_F(InputsTest, ALongTextLooksTheSameBeforeAndAfterItsEditorIsMade)
{
    // Empty, short, wrapped, broken by hand with a blank line, and in two scripts: the cases where
    // a preview could measure or align differently from an editor.
    const QString texts[] = {
            QString(),
            QStringLiteral("Court"),
            QStringLiteral("Garniture changée en mars, joint de porte à reprendre avant la visite "
                           "annuelle du bureau de contrôle"),
            QStringLiteral("Ligne une\nLigne deux\n\nFin"),
            QStringLiteral("Garniture changée.\n"
                           "\u0645\u0636\u062E\u0629 \u0627\u0644\u062A\u062F\u0648\u064A\u0631"),
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        window.setLayoutDirection(direction);
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString());
            auto *area = add(new InputArea);
            area->setLabel(QStringLiteral("Remarques"));
            // Makes the one-line texts shorter than the area, so the minimum height is compared as
            // well.
            area->setMinLines(2);
            area->controller()->setText(text);
            QCoreApplication::processEvents();
            // If the editor existed already, the images below would compare it with itself.
            ASSERT_NE(area->preview(), nullptr);
            // Size and pixels have to be taken before editor() is called, as that call replaces
            // the preview.
            const QSize size = area->size();
            const QImage before = area->grab().toImage();
            // With the same policy the preview can be reached by Tab or click just as the editor
            // would be. A temporary editor supplies the expected value.
            EXPECT_EQ(area->preview()->focusPolicy(), FieldEditor().focusPolicy());
            FieldEditor *editor = area->editor();
            // One round of events can post another, such as a new layout request, so several are
            // run to catch a size that shifts late.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(area->preview(), nullptr);
            EXPECT_EQ(editor->toPlainText(), text);
            EXPECT_EQ(area->size(), size);
            EXPECT_EQ(area->grab().toImage(), before);
            delete area;
        }
    }
}

// The editor takes the preview's place in the tab order, and a press's caret lands where it was
// pressed; a text the line limit cannot hold needs the editor's scroll bar at once.
TEST_F(InputsTest, ALongTextMakesItsEditorWhenItIsFocusedPressedOrScrolled)
{
    // The two line edits are the neighbours that show the area's place in the tab order.
    auto *before = add(new QLineEdit);
    auto *area = add(new InputArea);
    auto *after = add(new QLineEdit);
    area->controller()->setText(QStringLiteral("abc"));
    // Created after the text is set, so it counts only what happens from the focus change on.
    QSignalSpy changed(area, &InputArea::changed);
    before->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }));
    QTest::keyClick(before, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // Checked before editor() is called: that call makes the editor itself and would hide a Tab
    // that failed to.
    ASSERT_EQ(area->preview(), nullptr);
    FieldEditor *editor = area->editor();
    EXPECT_TRUE(editor->hasFocus());
    // Puts the caret after "abc", so the typed letter lands at the end wherever the caret started.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral("d"));
    EXPECT_EQ(area->controller()->text(), QStringLiteral("abcd"));
    // One key, one signal: making the editor and filling it must not count as an edit.
    EXPECT_EQ(changed.count(), 1);
    // Tab moves on to the next field and is not typed into the text.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());

    auto *pressed = add(new InputArea);
    pressed->controller()->setText(QStringLiteral("0123456789"));
    QCoreApplication::processEvents();
    FieldPreview *preview = pressed->preview();
    ASSERT_NE(preview, nullptr);
    // Two pixels from the left is before the first digit, so the caret must come out at position 0
    // of 10.
    QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(2, preview->height() / 2));
    QCoreApplication::processEvents();
    ASSERT_EQ(pressed->preview(), nullptr);
    EXPECT_TRUE(pressed->editor()->hasFocus());
    EXPECT_EQ(pressed->editor()->textCursor().position(), 0) << "at the press, not at the end";

    auto *capped = add(new InputArea);
    capped->setMaxLines(2);
    capped->controller()->setText(QStringLiteral("un\ndeux"));
    // Two lines fit a limit of two, so the preview is enough.
    EXPECT_NE(capped->preview(), nullptr);
    capped->controller()->setText(QStringLiteral("un\ndeux\ntrois"));
    // The third line passes the limit, and the editor appears without any focus or press.
    EXPECT_EQ(capped->preview(), nullptr);
    EXPECT_EQ(capped->editor()->toPlainText(), QStringLiteral("un\ndeux\ntrois"));

    // Narrowed until a line wraps past the limit.
    auto *narrowed = add(new InputArea);
    narrowed->setMaxLines(2);
    narrowed->controller()->setText(QStringLiteral("une ligne assez longue pour se replier\nfin"));
    QCoreApplication::processEvents();
    // At the full width the two paragraphs still take two lines; the next step therefore tests the
    // resize alone.
    ASSERT_NE(narrowed->preview(), nullptr);
    // The text stays the same. The first paragraph now needs at least two lines, which with "fin"
    // makes three or more against a limit of two.
    narrowed->setFixedWidth(90);
    QCoreApplication::processEvents();
    EXPECT_EQ(narrowed->preview(), nullptr);
}

TEST_F(InputsTest, AFieldThatHasTheFocusCanGo)
{
    for (int i = 0; i < 2; ++i) {
        QWidget *field = i == 0 ? static_cast<QWidget *>(add(new BaseInput))
                                : static_cast<QWidget *>(add(new InputArea));
        FieldEditor *editor = i == 0 ? field->findChild<FieldEditor *>()
                                     : static_cast<InputArea *>(field)->editor();
        editor->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
        // No check follows, since getting past this line is the test: the focused editor is torn
        // down with its parent, and any reaction to losing the focus must not touch what is
        // already gone.
        delete field;
    }
}

TEST_F(InputsTest, ALongTextWrapsOntoMoreLinesUnlessTheLinesAreCapped)
{
    auto *input = add(new BaseInput);
    // Measured while the field is empty, as the height of a single line to compare with.
    const int oneLine = input->fieldEditor()->height();
    input->controller()->setText(QStringLiteral("Vanne de régulation du circuit primaire, "
                                                "deuxième étage, côté nord du bâtiment B"));
    QCoreApplication::processEvents();
    EXPECT_GT(input->fieldEditor()->visualLines(), 1);
    EXPECT_GT(input->fieldEditor()->height(), oneLine);
    // No horizontal range means nothing runs past the right edge: the text was wrapped, not
    // scrolled.
    EXPECT_EQ(input->fieldEditor()->horizontalScrollBar()->maximum(), 0);

    // The text is unchanged, so the cap alone must bring the height back down.
    input->setMaxLines(1);
    EXPECT_EQ(input->fieldEditor()->height(), oneLine);
}

TEST_F(InputsTest, EditsReachTheControllerThroughTheFormattersAndTheValidatorRuns)
{
    TextController controller;
    auto *input = add(new BaseInput(&controller));
    // A formatter gets the text before and after an edit and returns the one to keep. Returning
    // `before` refuses the edit whole: typing "a" after "1" proposes "1a", which falls back to
    // "1".
    input->setFormatters({[](const QString &before, const QString &after) {
        for (QChar c : after) {
            if (!c.isDigit())
                return before;
        }
        return after;
    }});
    // An empty string means valid. "12" passes with two characters, and "123" gives the error.
    input->setValidator([](const QString &text) {
        return text.size() > 2 ? QStringLiteral("Trop long") : QString();
    });
    QSignalSpy changed(input, &BaseInput::changed);
    input->editor()->setFocus();
    QTest::keyClicks(input->editor(), QStringLiteral("1a2"));
    EXPECT_EQ(controller.text(), QStringLiteral("12"));
    EXPECT_EQ(input->shownText(), QStringLiteral("12"));
    // Three keys but two signals, as the refused "a" changed nothing.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_TRUE(input->errorText().isEmpty());
    QTest::keyClicks(input->editor(), QStringLiteral("3"));
    EXPECT_EQ(input->errorText(), QStringLiteral("Trop long"));

    // The owner's writes show without counting as edits.
    controller.setText(QStringLiteral("7"));
    EXPECT_EQ(input->shownText(), QStringLiteral("7"));
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(InputsTest, AFocusInputCommitsOnceAfterEachEditingSpell)
{
    auto *focus = add(new FocusInput);
    auto *other = add(new BaseInput);
    QSignalSpy commits(focus, &FocusInput::committed);
    QWidget *editor = focus->input()->editor();

    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("abc"));
    other->editor()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->editor()->hasFocus(); }));
    // Three keys make a single commit, sent when the focus leaves and carrying the final text.
    ASSERT_EQ(commits.size(), 1);
    EXPECT_EQ(commits.at(0).at(0).toString(), QStringLiteral("abc"));

    editor->setFocus();
    other->editor()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->editor()->hasFocus(); }));
    EXPECT_EQ(commits.size(), 1) << "leaving without an edit commits nothing";
}

TEST_F(InputsTest, TheSearchWrapperReportsEachEditAndItsClearButtonEmptiesTheField)
{
    auto *search = add(new SearchWrapper(new QLabel(QStringLiteral("liste"))));
    QSignalSpy searched(search, &SearchWrapper::searched);
    EXPECT_TRUE(search->clearButton()->isHidden());
    search->searchField()->editor()->setFocus();
    QTest::keyClicks(search->searchField()->editor(), QStringLiteral("Po"));
    // One report per key, "P" and then "Po", with no wait for a pause in typing.
    ASSERT_EQ(searched.size(), 2);
    EXPECT_EQ(searched.last().at(0).toString(), QStringLiteral("Po"));
    ASSERT_TRUE(search->clearButton()->isVisible());

    tap(search->clearButton());
    EXPECT_EQ(search->searchField()->shownText(), QString());
    // Clearing is reported like any other edit, so a listener that filters on this signal gets the
    // empty text and can show everything again.
    EXPECT_EQ(searched.last().at(0).toString(), QString());
    EXPECT_TRUE(search->clearButton()->isHidden());
}

// Plain functions without widgets, so no fixture or window is needed.
TEST(DatePickerRules, TheOpeningDayAndTheBounds)
{
    const QDate march10(2024, 3, 10);
    const QDate march20(2024, 3, 20);
    const QDateTime value = march20.startOfDay();
    struct Case
    {
        const char *name;
        // A missing bound falls back to 1 January 2000 or 1 January 2050, as the expected values
        // below show.
        std::optional<QDate> first, last;
        QDateTime selected;
        QDate initial, earliest, latest;
    };
    const Case cases[] = {
            // Confirming the dialog as it opens keeps the field's day.
            {"on the value within the bounds",
             march10,
             {},
             value,
             march20,
             march10,
             QDate(2050, 1, 1)},
            {"a value before the first day opens on the first day",
             QDate(2024, 3, 25),
             {},
             value,
             QDate(2024, 3, 25),
             QDate(2024, 3, 25),
             QDate(2050, 1, 1)},
            {"without a first date the value",
             {},
             {},
             value,
             march20,
             QDate(2000, 1, 1),
             QDate(2050, 1, 1)},
            {"last date kept",
             {},
             QDate(2024, 12, 31),
             value,
             march20,
             QDate(2000, 1, 1),
             QDate(2024, 12, 31)},
            {"a value past the end opens on the end",
             {},
             QDate(2024, 3, 15),
             value,
             QDate(2024, 3, 15),
             QDate(2000, 1, 1),
             QDate(2024, 3, 15)},
            {"a value before 2000 opens on the first day",
             {},
             {},
             QDate(1999, 5, 1).startOfDay(),
             QDate(2000, 1, 1),
             QDate(2000, 1, 1),
             QDate(2050, 1, 1)},
    };
    for (const Case &c : cases) {
        // The opening day is the selected one, pulled into the bounds. With 20 March selected, a
        // first day of 25 March opens on the 25th and a last day of 15 March opens on the 15th.
        const DatePickRequest r = datePickRequest(c.first, c.last, c.selected, "fr");
        EXPECT_EQ(r.initial, c.initial) << c.name;
        EXPECT_EQ(r.first, c.earliest) << c.name;
        EXPECT_EQ(r.last, c.latest) << c.name;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The order of choice is the value, then the first date, then now. `now` is passed in, so the
    // result can be compared exactly.
    EXPECT_EQ(selectedDateFor({}, {}, now), now);
    EXPECT_EQ(selectedDateFor({}, march10, now), march10.startOfDay());
    EXPECT_EQ(selectedDateFor(value, march10, now), value);
}

TEST_F(InputsTest, TheDatePickerReportsADifferentDayOnlyAndWritesItsText)
{
    ScriptedDates dates;
    auto *picker = add(new BaseDatePicker);
    picker->setPresenter(dates.presenter());
    picker->setFirstDate(QDate(2024, 3, 10));
    picker->setValue(QDate(2024, 3, 20).startOfDay());
    EXPECT_EQ(picker->controller()->text(), QStringLiteral("20/03/24"));
    QSignalSpy changed(picker, &BaseDatePicker::changed);

    // Starting from the 20th, the picks are 21 (a change), 20 (a change back) and 20 again (none),
    // which gives three openings but two signals.
    for (const QDate &day : {QDate(2024, 3, 21), QDate(2024, 3, 20), QDate(2024, 3, 20)}) {
        dates.next = day;
        tap(picker->input()->editor());
    }
    ASSERT_EQ(dates.requests.size(), 3);
    EXPECT_EQ(dates.requests.front().initial, QDate(2024, 3, 20));
    ASSERT_EQ(changed.size(), 2) << "the day already selected changes nothing";
    EXPECT_EQ(changed.at(0).at(0).toDateTime().date(), QDate(2024, 3, 21));
    EXPECT_EQ(changed.at(1).at(0).toDateTime().date(), QDate(2024, 3, 20));
    EXPECT_EQ(picker->controller()->text(), QStringLiteral("20/03/24"));

    // A cancelled picker changes nothing.
    dates.next.reset();
    // The empty script answers with no date, so the count of two from before must stand.
    tap(picker->input()->editor());
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(InputsTest, TodayCanBeChosenInAnEmptyDateField)
{
    ScriptedDates dates;
    auto *picker = add(new BaseDatePicker);
    picker->setPresenter(dates.presenter());
    picker->setValue(std::nullopt);
    EXPECT_EQ(picker->controller()->text(), QString());
    QSignalSpy changed(picker, &BaseDatePicker::changed);
    dates.next = QDate::currentDate();
    tap(picker->input()->editor());
    ASSERT_EQ(dates.requests.size(), 1);
    EXPECT_EQ(dates.requests.front().initial, QDate::currentDate());
    // Today is also the day the dialog opened on. The pick still counts because the field held no
    // value; comparing it with the opening day would swallow it.
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(InputsTest, AFollowingDatePickerTakesTheCallersNewValueAndOnlyThen)
{
    ScriptedDates dates;
    auto *picker = add(new BaseDatePicker);
    picker->setPresenter(dates.presenter());
    picker->setFirstDate(QDate(2024, 1, 5));
    picker->setValue(QDate(2024, 3, 20).startOfDay());
    // The first value given is taken as the starting one; a later one is dropped while the picker
    // does not follow its caller.
    picker->setValue(QDate(2024, 4, 1).startOfDay());
    EXPECT_EQ(picker->controller()->text(), QStringLiteral("20/03/24"))
            << "not following: the new value is ignored";
    picker->setFollowValue(true);
    picker->setValue(std::nullopt);
    EXPECT_EQ(picker->controller()->text(), QString());
    // The field shows nothing, but the selected date falls back to the first date, the same order
    // of choice that selectedDateFor() applies.
    EXPECT_EQ(picker->selectedDate(), QDate(2024, 1, 5).startOfDay());
}

TEST_F(InputsTest, ADisabledPickerOpensNothingAndLooksGrey)
{
    ScriptedDates dates;
    auto *date = add(new BaseDatePicker);
    date->setPresenter(dates.presenter());
    date->setLabel(QStringLiteral("Date"));
    date->setDisabled(true);
    tap(date->input()->editor());
    EXPECT_TRUE(dates.requests.isEmpty());
    const ThemeData &t = theme();
    EXPECT_EQ(date->input()->labelView()->palette().color(QPalette::WindowText), t.inputDisabled);
    EXPECT_EQ(date->input()->box()->outlineColor(), t.inputDisabled);
    EXPECT_EQ(date->iconColor(), t.inputDisabled);
    date->setDisabled(false);
    EXPECT_EQ(date->iconColor(), t.primary);

    int opened = 0;
    auto *time = add(new BaseTimePicker);
    // Only counts the openings and never answers, as a disabled field should not get this far.
    time->setPresenter([&](QWidget *, const TimePickRequest &, auto) { ++opened; });
    time->setDisabled(true);
    tap(time->input()->editor());
    EXPECT_EQ(opened, 0);
}

TEST_F(InputsTest, OnlyTheTimePickerKeepsAnEmptyLabelLine)
{
    auto *time = add(new BaseTimePicker);
    // The time picker keeps the row even with no text in it, where BaseInput and InputArea hide
    // theirs.
    EXPECT_FALSE(time->input()->labelLine()->isHidden());
    time->setLabel(QString());
    EXPECT_FALSE(time->input()->labelLine()->isHidden());
    // Grey while disabled, whatever its validity says after.
    time->setDisabled(true);
    time->setValid(true);
    EXPECT_EQ(time->input()->labelView()->palette().color(QPalette::WindowText),
              theme().inputDisabled);

    auto *area = add(new InputArea);
    EXPECT_TRUE(area->labelLine()->isHidden());
    area->setLabel(QStringLiteral("Remarques"));
    EXPECT_FALSE(area->labelLine()->isHidden());
    area->setLabel(QString());
    EXPECT_TRUE(area->labelLine()->isHidden());
}

TEST_F(InputsTest, TheTimePickerOpensOnNowWithoutAValueAndReportsEveryPick)
{
    QList<TimePickRequest> requests;
    auto *picker = add(new BaseTimePicker);
    picker->setPresenter([&](QWidget *, const TimePickRequest &request, auto done) {
        requests.append(request);
        // The same answer for each opening, which the second tap below relies on.
        done(TimeOfDay{7, 5});
    });
    picker->setValue(std::nullopt);
    EXPECT_EQ(picker->controller()->text(), QString());
    QSignalSpy changed(picker, &BaseTimePicker::changed);
    const QTime before = QTime::currentTime();
    tap(picker->input()->editor());
    ASSERT_EQ(requests.size(), 1);
    // Compared as minutes since midnight, with one minute allowed for the clock moving on between
    // the two readings: 09:59 and 10:00 are 599 and 600.
    EXPECT_LE(qAbs(requests.front().initial.hour * 60 + requests.front().initial.minute
                   - (before.hour() * 60 + before.minute())),
              1);
    EXPECT_EQ(picker->controller()->text(), QStringLiteral("07:05"));
    tap(picker->input()->editor());
    // Unlike the date picker, which stays silent when the day is the one already selected.
    EXPECT_EQ(changed.size(), 2) << "the same time again is reported again";
}

TEST_F(InputsTest, TheWindowsCalendarKeepsToTheBoundsAndAnswersOnce)
{
    // Shared by both dialogs below, so its size shows at each point how often an answer came.
    std::vector<std::optional<QDate>> answers;
    const DatePickRequest request{QDate(2024, 3, 10), QDate(2024, 3, 12), QDate(2024, 4, 30),
                                  QStringLiteral("fr")};
    showDatePickerDialog(&window, request, [&](std::optional<QDate> d) { answers.push_back(d); });
    auto *calendar = window.findChild<QCalendarWidget *>(QStringLiteral("datePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), request.first);
    EXPECT_EQ(calendar->maximumDate(), request.last);
    EXPECT_EQ(calendar->selectedDate(), request.initial);
    // 1 January lies before the range, so the calendar pulls the selection up to its minimum, 10
    // March.
    calendar->setSelectedDate(QDate(2024, 1, 1));
    EXPECT_EQ(calendar->selectedDate(), request.first) << "no day before the first";
    // Days out of reach do not look like the others, in the month shown and the next.
    EXPECT_TRUE(calendar->dateTextFormat(QDate(2024, 3, 9)).fontStrikeOut());
    EXPECT_FALSE(calendar->dateTextFormat(QDate(2024, 3, 10)).fontStrikeOut());
    // The grid of a month also shows days of its neighbours, so the marks must hold after turning
    // the page: 1 May is struck out and 30 April is not.
    calendar->setCurrentPage(2024, 4);
    EXPECT_TRUE(calendar->dateTextFormat(QDate(2024, 5, 1)).fontStrikeOut());
    EXPECT_FALSE(calendar->dateTextFormat(QDate(2024, 4, 30)).fontStrikeOut());
    QPushButton *ok = window.findChild<QPushButton *>(QStringLiteral("validateButton"));
    // Tapped twice on purpose: the second tap meets a dialog that has already answered and must
    // not call back again.
    tap(ok);
    tap(ok);
    ASSERT_EQ(answers.size(), 1u);
    // The day confirmed is the pulled-up 10 March and not the 12th the dialog opened on.
    EXPECT_EQ(answers.front(), request.first);

    // A tap beside the card cancels.
    showTimePickerDialog(&window, {TimeOfDay{9, 30}, QStringLiteral("fr")}, [&](auto t) {
        answers.push_back(t ? std::optional<QDate>(QDate(1, 1, 1)) : std::nullopt);
    });
    QWidget *barrier = nullptr;
    // The barrier of the dialog just answered can still be among the window's children, so only a
    // visible one counts.
    for (QWidget *w : window.findChildren<QWidget *>(QStringLiteral("dialogBarrier"))) {
        if (w->isVisible())
            barrier = w;
    }
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->findChild<QTimeEdit *>()->time(), QTime(9, 30));
    // The corner of the barrier, well away from the card, so the press lands on the barrier
    // itself.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers.back(), std::nullopt);
}

TEST_F(InputsTest, TheTimeDialogShowsTheFieldsFormHoursFirstInEveryLanguage)
{
    for (const char *language : {"fr", "ar", "en"}) {
        SCOPED_TRACE(language);
        // The window mirrors in Arabic; the time does not.
        QGuiApplication::setLayoutDirection(qstrcmp(language, "ar") == 0 ? Qt::RightToLeft
                                                                         : Qt::LeftToRight);
        showTimePickerDialog(&window, {TimeOfDay{7, 5}, QString::fromLatin1(language)},
                             [](std::optional<TimeOfDay>) {});
        QTimeEdit *edit = nullptr;
        for (QTimeEdit *e : window.findChildren<QTimeEdit *>(QStringLiteral("timePickerEdit"))) {
            if (e->isVisible())
                edit = e;
        }
        ASSERT_NE(edit, nullptr);
        // The same text in all three languages: 24 hours, leading zeros and no AM or PM.
        EXPECT_EQ(edit->text(), QStringLiteral("07:05"));
        // A mirrored editor could put the minutes before the hours.
        EXPECT_EQ(edit->layoutDirection(), Qt::LeftToRight);
        // Closes this dialog, so the next round finds only its own editor visible.
        QTest::keyClick(edit, Qt::Key_Escape);
    }
    // The direction belongs to the whole application and outlives this test, so it is put back for
    // the ones that follow.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(InputsTest, TheTimeDialogTakesTypedDigitsPartByPartAndStepsByTouch)
{
    struct Case
    {
        const char *typed;
        // The dialog opens on 06:29, so "1" changes the hours only and leaves 29. In "745" the 7
        // cannot start a two-digit hour, so 45 goes to the minutes. In "0799" the first 9
        // completes the minutes and the second sets them to 9 again.
        QTime expected;
    };
    // Two digits, or one no second digit can follow, complete the hours and move on.
    const Case cases[] = {
            {"0745", QTime(7, 45)}, {"745", QTime(7, 45)}, {"2359", QTime(23, 59)},
            {"1", QTime(1, 29)},    {"185", QTime(18, 5)}, {"0799", QTime(7, 9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Empty until the dialog answers, so the later check also proves that the button was
        // heard.
        std::optional<TimeOfDay> answer;
        showTimePickerDialog(&window, {TimeOfDay{6, 29}, QStringLiteral("fr")},
                             [&](std::optional<TimeOfDay> t) { answer = t; });
        QTimeEdit *edit = nullptr;
        for (QTimeEdit *e : window.findChildren<QTimeEdit *>(QStringLiteral("timePickerEdit"))) {
            if (e->isVisible())
                edit = e;
        }
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        // Checked before confirming, so a part typed with a single digit must already count.
        EXPECT_EQ(edit->time(), c.expected);
        QPushButton *ok = nullptr;
        for (QPushButton *b :
             window.findChildren<QPushButton *>(QStringLiteral("validateButton"))) {
            if (b->isVisible())
                ok = b;
        }
        ASSERT_NE(ok, nullptr);
        tap(ok);
        ASSERT_TRUE(answer);
        EXPECT_EQ(QTime(answer->hour, answer->minute), c.expected);
    }

    // Each part steps by touch, around the clock, with targets a finger can hit.
    std::optional<TimeOfDay> answer;
    showTimePickerDialog(&window, {TimeOfDay{23, 0}, QStringLiteral("fr")},
                         [&](std::optional<TimeOfDay> t) { answer = t; });
    // Looks the button up afresh on each call and skips hidden ones, as dialogs from the earlier
    // rounds may still be in the window. Returns null if none is visible.
    const auto stepper = [&](const char *name) {
        QToolButton *found = nullptr;
        for (QToolButton *b : window.findChildren<QToolButton *>(QString::fromLatin1(name))) {
            if (b->isVisible())
                found = b;
        }
        return found;
    };
    for (const char *name : {kTimePickerHourUpName, kTimePickerHourDownName,
                             kTimePickerMinuteUpName, kTimePickerMinuteDownName}) {
        ASSERT_NE(stepper(name), nullptr) << name;
        EXPECT_GE(stepper(name)->width(), theme().touchTarget);
        // A screen reader announces this name, which matters for a button that may carry only an
        // icon.
        EXPECT_FALSE(stepper(name)->accessibleName().isEmpty());
    }
    // From 23:00 the hour wraps to 00:00, two minute steps down give 00:59 and 00:58, and one up
    // gives 00:59. Passing the hour with the minutes must leave the hours alone, or the result
    // would be 23:59.
    tap(stepper(kTimePickerHourUpName));
    tap(stepper(kTimePickerMinuteDownName));
    tap(stepper(kTimePickerMinuteDownName));
    tap(stepper(kTimePickerMinuteUpName));
    QPushButton *ok = nullptr;
    for (QPushButton *b : window.findChildren<QPushButton *>(QStringLiteral("validateButton"))) {
        if (b->isVisible())
            ok = b;
    }
    ASSERT_NE(ok, nullptr);
    tap(ok);
    ASSERT_TRUE(answer);
    EXPECT_EQ(QTime(answer->hour, answer->minute), QTime(0, 59));
}
