/*
 * Checks how key presses from a badge reader become one code. The first tests drive handleKeyEvent
 * directly: it takes a key and the text so far, returns the new text, and calls onRead when Return
 * ends a badge. The last test sends real key events to a line edit watched by a
 * KeyboardWedgeReader, and checks the notice and the focus as well.
 */
#include "components/layout/keyboard_wedge.h"

#include "support/recording_notify.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace tarvik;

namespace {

QKeyEvent press(int key, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return QKeyEvent(QEvent::KeyPress, key, mods, text);
}

} // namespace

TEST(KeyboardWedge, ABadgeEndsAtEnterWithoutEntersOwnCharacter)
{
    QStringList reads;
    const auto onRead = [&](const QString &code) {
        reads.append(code);
    };
    QString buffer;
    QStringList seen;
    for (const auto &[key, text] : {std::pair{int(Qt::Key_A), QStringLiteral("A")},
                                    {int(Qt::Key_B), QStringLiteral("B")},
                                    {int(Qt::Key_C), QStringLiteral("C")},
                                    {int(Qt::Key_Return), QStringLiteral("\r")}}) {
        // The returned buffer goes back in with the next key, so the text grows from "A" to "ABC".
        // Return then hands "ABC" to onRead and empties the buffer, and its own "\r" is not added
        // to the code.
        buffer = handleKeyEvent(press(key, text), buffer, nullptr, onRead);
        seen.append(buffer);
    }
    EXPECT_EQ(seen, (QStringList{"A", "AB", "ABC", ""}));
    EXPECT_EQ(reads, QStringList{"ABC"});
}

TEST(KeyboardWedge, EnterAloneReadsNothingEvenWhenItCarriesACharacter)
{
    int reads = 0;
    const auto onRead = [&](const QString &) {
        ++reads;
    };
    EXPECT_EQ(handleKeyEvent(press(Qt::Key_Return, QString()), QString(), nullptr, onRead), "");
    // The "\r" must not count as content: an empty buffer gives no read, whether or not Return
    // carries text.
    EXPECT_EQ(
            handleKeyEvent(press(Qt::Key_Return, QStringLiteral("\r")), QString(), nullptr, onRead),
            "");
    EXPECT_EQ(reads, 0);
}

TEST(KeyboardWedge, ReleasesAndTheKeypadEnterDoNotEndTheBadge)
{
    int reads = 0;
    const auto onRead = [&](const QString &) {
        ++reads;
    };
    // One keystroke sends a press and a release. If the release of Return ended the badge too, a
    // single stroke could end it twice.
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                            QStringLiteral("\r"));
    EXPECT_EQ(handleKeyEvent(release, QStringLiteral("AB"), nullptr, onRead), "AB");
    // Qt::Key_Enter is the keypad key and differs from Qt::Key_Return. Its "\r" is added like an
    // ordinary character, so "AB" becomes "AB\r" and nothing is read.
    EXPECT_EQ(handleKeyEvent(press(Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier),
                             QStringLiteral("AB"), nullptr, onRead),
              "AB\r");
    // A modifier key has no text, so the buffer stays as it was.
    EXPECT_EQ(
            handleKeyEvent(press(Qt::Key_Shift, QString()), QStringLiteral("AB"), nullptr, onRead),
            "AB");
    EXPECT_EQ(reads, 0);
}

TEST(KeyboardWedge, TheReaderTakesTheFocusThenLetsItGoAtTheEnd)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    // The focus starts on the other field, so the later check on field shows that it really moved.
    other->setFocus();
    QStringList reads;
    KeyboardWedgeReader reader(*field, [&](const QString &code) { reads.append(code); });
    tarvik::testing::RecordingNotify notify;
    listenForNFCEvents(*field, notify);
    ASSERT_EQ(notify.calls().size(), 1);
    EXPECT_EQ(notify.calls().front().op, tarvik::testing::RecordingNotify::Op::SnackBar);
    EXPECT_EQ(notify.calls().front().kind, NoticeKind::Success);
    EXPECT_EQ(notify.calls().front().durationMs, 3000);
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("04A1"));
    EXPECT_EQ(reader.buffer(), "04A1");
    EXPECT_TRUE(field->text().isEmpty()) << "the keys go to the reader, not into the field";
    // Return does three things here: it delivers the code, empties the buffer and gives up the
    // focus.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(reads, QStringList{"04A1"});
    EXPECT_EQ(reader.buffer(), "");
    EXPECT_FALSE(field->hasFocus());
}
