/*
 * Drives the notices and dialogs that WindowNotify draws inside a shown window and checks their
 * text, size, colour, order and closing. A test makes one call, finds the resulting widgets by
 * object name among the window's visible descendants, then clicks them or waits for them to go.
 * Dialog calls return at once, so answers arrive through callbacks, which append to a local list
 * that shows whether and when they ran. Notices run on real time with short durations, so those
 * tests poll for a state and depend on the order of the delays.
 */
#include "components/core/window_notify.h"

#include "components/core/tarvik_icons.h"
#include "components/kit_look.h"
#include "components/shared/buttons.h"

#include "core/translation_service.h"
#include "support/test_paths.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tarvik;

namespace {

// The window is declared before the notifier because members are built in order and destroyed in
// reverse: the notifier gets a finished window and is gone before the window is.
class WindowNotifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme(window, theme());
        window.resize(800, 600);
        window.show();
    }

    // findChildren also returns hidden frames, so the filter keeps out notices that have ended but
    // still exist as objects.
    QList<QFrame *> visible(const char *objectName) const
    {
        QList<QFrame *> out;
        for (QFrame *frame : window.findChildren<QFrame *>(QLatin1String(objectName))) {
            if (frame->isVisible())
                out.append(frame);
        }
        return out;
    }
    // Null means that no dialog is open, which is how the tests check closing. With several open
    // dialogs it returns the first one found, so tests close one before opening the next.
    QWidget *dialog() const
    {
        for (QWidget *layer : window.findChildren<QWidget *>(QStringLiteral("dialogBarrier"))) {
            if (layer->isVisible())
                return layer;
        }
        return nullptr;
    }
    // Null can mean that no dialog is open or that the open one has no such button.
    QPushButton *button(const char *objectName) const
    {
        QWidget *layer = dialog();
        return layer ? layer->findChild<QPushButton *>(QLatin1String(objectName)) : nullptr;
    }
    static QString textOf(QFrame *notice)
    {
        return notice->findChild<QLabel *>(QStringLiteral("noticeText"))->text();
    }
    // The colour a notice is drawn in, away from its text.
    static QColor backgroundOf(QFrame *notice) { return notice->grab().toImage().pixelColor(2, 2); }

    QWidget window;
    WindowNotify notify{window};
};

} // namespace

// The second call comes while the first bar is up, so it waits in the queue.
TEST_F(WindowNotifyTest, SnackBarsShowOneAtATimeAlongTheBottomInTheirKindsColour)
{
    notify.showSnackBar(QStringLiteral("Enregistré"), NoticeKind::Success, 80);
    notify.showSnackBar(QStringLiteral("Échec"), NoticeKind::Error, 80);
    QList<QFrame *> bars = visible("snackBar");
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(textOf(bars.front()), QStringLiteral("Enregistré"));
    // QRect::bottom() is y + height - 1 on both sides, so equal values mean that the bar touches
    // the window's lower edge.
    EXPECT_EQ(bars.front()->geometry().bottom(), window.rect().bottom());
    EXPECT_EQ(bars.front()->width(), window.width());
    EXPECT_EQ(backgroundOf(bars.front()), theme().noticeSuccess);
    // Counts the bars still waiting, without the one on screen: two calls give 1.
    EXPECT_EQ(notify.queuedSnackBars(), 1);

    // The second one's time starts when the first has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Both conditions matter: one bar alone could still be the first one, and the text tells
        // them apart.
        const auto now = visible("snackBar");
        return now.size() == 1 && textOf(now.front()) == QStringLiteral("Échec");
    }));
    // Read straight after the wait, since this bar stays for only 80 ms.
    EXPECT_EQ(backgroundOf(visible("snackBar").front()), theme().noticeError);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visible("snackBar").isEmpty(); }));
}

// These notices are not queued. The first ends about 600 ms after the start and the second about
// 1000 ms after it (100 + 900), so for a while both are on screen and then only the later one.
TEST_F(WindowNotifyTest, OverlayNoticesSlideUpAndEachEndsOnItsOwnTime)
{
    notify.showGlobalSnackBar(QStringLiteral("Connexion lente"), NoticeKind::Info, 600);
    QTest::qWait(100);
    notify.showGlobalSnackBar(QStringLiteral("Connexion rétablie"), NoticeKind::Success, 900);
    QList<QFrame *> panels = visible("globalSnackBar");
    ASSERT_EQ(panels.size(), 2);
    QFrame *later = panels.last();
    EXPECT_EQ(textOf(later), QStringLiteral("Connexion rétablie"));
    const int resting = window.height() - later->height();
    // Checked before the event loop runs again, so the notice is still at the start of its slide,
    // below its resting place by the slide distance.
    EXPECT_EQ(later->y(), resting + kitLook().noticeSlideDistance);
    EXPECT_EQ(backgroundOf(panels.first()), theme().noticeInfo);

    EXPECT_TRUE(QTest::qWaitFor([&] { return later->y() == resting; }, 1000));
    EXPECT_EQ(backgroundOf(later), theme().noticeSuccess);
    // The later one is drawn over the earlier one.
    EXPECT_GT(window.children().indexOf(later), window.children().indexOf(panels.first()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("globalSnackBar").size() == 1; }, 2000));
    // The notice that is left must be the later one, which shows that the end of the first did not
    // take the second with it.
    EXPECT_EQ(textOf(visible("globalSnackBar").front()), QStringLiteral("Connexion rétablie"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visible("globalSnackBar").isEmpty(); }, 2000));
}

TEST_F(WindowNotifyTest, ConfirmRunsItsCallbackBeforeTheDialogCloses)
{
    QStringList events;
    notify.showConfirmDialog(
            QString(), QStringLiteral("Supprimer ce fichier ?"),
            [&] { events.append(dialog() ? "confirm, open" : "confirm, closed"); },
            [&] { events.append(QStringLiteral("cancel")); });
    EXPECT_TRUE(events.isEmpty()) << "the call does not wait for the answer";
    ASSERT_NE(button("validateButton"), nullptr);
    EXPECT_EQ(button("validateButton")->text(), QStringLiteral("VALIDER"));
    EXPECT_EQ(button("returnButton")->text(), QStringLiteral("ANNULER"));
    EXPECT_EQ(button("validateButton")->size(), QSize(120, 48));

    // The pointer is kept because button() finds nothing once the dialog is closed. The second
    // click below needs the button to outlive the closing, so the dialog may not delete it at
    // once.
    QPushButton *validate = button("validateButton");
    QTest::mouseClick(validate, Qt::LeftButton);
    EXPECT_EQ(events, QStringList{"confirm, open"});
    EXPECT_EQ(dialog(), nullptr);
    QTest::mouseClick(validate, Qt::LeftButton);
    EXPECT_EQ(events, QStringList{"confirm, open"}) << "a closed dialog answers once";
}

// Three ways to dismiss, the return button, a tap near the window's corner and Escape, each run
// the cancel callback once. The confirm callback stays silent throughout.
TEST_F(WindowNotifyTest, CancelAndATapOutsideDismissWithoutConfirming)
{
    QStringList events;
    auto ask = [&] {
        notify.showConfirmDialog(
                QStringLiteral("Question"), QStringLiteral("Continuer ?"),
                [&] { events.append(QStringLiteral("confirm")); },
                [&] { events.append(QStringLiteral("cancel")); });
    };
    ask();
    QTest::mouseClick(button("returnButton"), Qt::LeftButton);
    ask();
    QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(5, 5));
    ask();
    QTest::keyClick(dialog(), Qt::Key_Escape);
    EXPECT_EQ(events, QStringList({"cancel", "cancel", "cancel"}));
    EXPECT_EQ(dialog(), nullptr);

    // Without a cancel callback, dismissing runs nothing.
    notify.showConfirmDialog(QString(), QStringLiteral("Continuer ?"),
                             [&] { events.append(QStringLiteral("confirm")); });
    QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(5, 5));
    // Still the three entries from before: the missing cancel callback is skipped and dismissing
    // does not confirm either.
    EXPECT_EQ(events.size(), 3);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(WindowNotifyTest, AMessageDialogTranslatesItsTextAndClosesByIconOrOutside)
{
    // Declared before the notifier that gets its address, so it is destroyed after it.
    TranslationService translations(tarvik::testing::sourcePath(u"assets"), QStringLiteral("ar"));
    WindowNotify arabic(window, &translations);
    arabic.showMessageDialog(QString(), QStringLiteral("Enregistrer"));
    QWidget *layer = dialog();
    ASSERT_NE(layer, nullptr);
    QFrame *card = layer->findChild<QFrame *>(QStringLiteral("dialogCard"));
    // The card takes 60 percent of the width at a fixed height: 800 * 60 / 100 = 480 by 150.
    EXPECT_EQ(card->size(), QSize(window.width() * 60 / 100, 150));
    EXPECT_EQ(layer->findChild<QLabel *>(QStringLiteral("dialogText"))->text(),
              translations.tr(QStringLiteral("Enregistrer")));
    QTest::mouseClick(layer->findChild<QToolButton *>(QStringLiteral("dialogClose")),
                      Qt::LeftButton);
    EXPECT_EQ(dialog(), nullptr);

    arabic.showMessageDialog(QString(), QStringLiteral("Enregistrer"));
    QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog(), nullptr);

    arabic.showConfirmDialog(QString(), QStringLiteral("?"), [] {});
    // The button's default label goes through the translator too, not just the text passed by the
    // caller.
    EXPECT_EQ(button("returnButton")->text(), translations.tr(QStringLiteral("Annuler")));
}

// Compares the number of the window's direct children before and after, so even a hidden widget
// added by the call would fail the test.
TEST_F(WindowNotifyTest, ToastsShowNothingOnTheDesktop)
{
    const qsizetype before = window.children().size();
    notify.toast(QStringLiteral("Copié"), NoticeKind::Error, ToastPosition::Bottom);
    EXPECT_EQ(window.children().size(), before);
}

// Both overlays are opened at 800 by 600 and must adapt to a later resize without being shown
// again.
TEST_F(WindowNotifyTest, OverlaysFollowTheWindowsSize)
{
    notify.showSnackBar(QStringLiteral("Enregistré"));
    notify.showMessageDialog(QString(), QStringLiteral("Info"));
    window.resize(400, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(visible("snackBar").front()->width(), 400);
    // A window 500 high has its last pixel row at 499.
    EXPECT_EQ(visible("snackBar").front()->geometry().bottom(), 499);
    EXPECT_EQ(dialog()->size(), QSize(400, 500));
    // The card's width is worked out again from the new window: 400 * 60 / 100 = 240.
    EXPECT_EQ(dialog()->findChild<QFrame *>(QStringLiteral("dialogCard"))->width(), 240);
}

namespace {

// The caller's content of a titled dialog.
DialogContent someContent()
{
    // The label is built as a child of the widget passed in, so Qt deletes it together with that
    // parent. Each call makes a new label, which lets one description serve several dialogs.
    return [](QWidget *parent) {
        auto *label = new QLabel(QStringLiteral("Dupliquer le processus n° 12 ?"), parent);
        label->setObjectName(QStringLiteral("callerContent"));
        return label;
    };
}

// Takes the label from the button's parameters, not from text(). A null pointer or another kind of
// button gives an empty string, because qobject_cast then returns null.
QString labelOf(QPushButton *button)
{
    auto *kit = qobject_cast<BaseButton *>(button);
    return kit ? kit->params().label : QString();
}

// The glyph the button draws, none when it shows none.
QStringList glyphsOf(QPushButton *button)
{
    // Whether a glyph is shown is decided by content(), while params() names it; asking params()
    // alone would not tell whether the button shows it.
    auto *kit = qobject_cast<BaseButton *>(button);
    if (!kit || kit->content().icon.isEmpty())
        return {};
    return {QString(kit->params().icon)};
}

} // namespace

// The title and the button label are given as "Dupliquer" and shown in capitals. Unlike the plain
// confirm dialog, this one stays open on a tap outside or Escape.
TEST_F(WindowNotifyTest, TheTitledConfirmDialogRunsItsCallbackBeforeClosingAndIgnoresOutside)
{
    QStringList events;
    notify.showTitledConfirmDialog(
            {QStringLiteral("Dupliquer"), QStringLiteral("Dupliquer"), someContent(), {}, {}},
            [&] { events.append(dialog() ? "confirm, open" : "confirm, closed"); });
    EXPECT_TRUE(events.isEmpty()) << "the call does not wait for the answer";
    QWidget *layer = dialog();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->findChild<QLabel *>(QStringLiteral("titledDialogTitle"))->text(),
              QStringLiteral("DUPLIQUER"));
    EXPECT_NE(layer->findChild<QLabel *>(QStringLiteral("callerContent")), nullptr);
    QPushButton *confirm = button("confirmButton");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->size(), QSize(110, 48));
    EXPECT_EQ(labelOf(confirm), QStringLiteral("DUPLIQUER"));
    EXPECT_EQ(glyphsOf(confirm),
              QStringList{QString(TarvikIcons::getIconData(QStringLiteral("icon-dupliquer")))});

    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClick(layer, Qt::Key_Escape);
    // Comparing with the stored layer shows that it is the same dialog, not a new one.
    EXPECT_EQ(dialog(), layer) << "only its own controls close it";

    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(events, QStringList{"confirm, open"});
    EXPECT_EQ(dialog(), nullptr);

    notify.showTitledConfirmDialog(
            {QStringLiteral("Dupliquer"), QStringLiteral("Dupliquer"), someContent(), {}, {}},
            [&] { events.append(QStringLiteral("again")); });
    QTest::mouseClick(dialog()->findChild<QToolButton *>(QStringLiteral("dialogClose")),
                      Qt::LeftButton);
    EXPECT_EQ(dialog(), nullptr);
    // The one entry is from the first dialog; "again" was not added.
    EXPECT_EQ(events.size(), 1) << "the close control runs nothing";
}

TEST_F(WindowNotifyTest, TitledContentTakesThreeQuartersOfTheWidthUpToAFixedWidth)
{
    // At 800 wide, three quarters would be 600, so the limit of 425 applies. At 400 they are 300,
    // which is below the limit and used as it is.
    for (const auto &[windowWidth, contentWidth] : {std::pair{800, 425}, std::pair{400, 300}}) {
        window.resize(windowWidth, 600);
        QCoreApplication::processEvents();
        notify.showTitledConfirmDialog(
                {QStringLiteral("Dupliquer"), QStringLiteral("Dupliquer"), someContent(), {}, {}},
                [] {});
        QWidget *box = dialog()->findChild<QWidget *>(QStringLiteral("titledDialogContent"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->width(), contentWidth) << windowWidth;
        // Closes the dialog before the next round; otherwise dialog() could return this one again
        // and the second width would be measured on the wrong box.
        QTest::mouseClick(button("confirmButton"), Qt::LeftButton);
    }
}

// No title is set, so the header falls back to "CONFIRMER". The same ActionDialog is passed twice,
// so showing it must leave its content usable for the second dialog.
TEST_F(WindowNotifyTest, TheActionDialogRunsTheActionFirstAndCancelRunsNothing)
{
    QStringList events;
    ActionDialog ask;
    ask.actionLabel = QStringLiteral("Supprimer");
    ask.content = someContent();
    notify.showActionDialog(ask, [&] { events.append(dialog() ? "open" : "closed"); });
    QWidget *layer = dialog();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->findChild<QLabel *>(QStringLiteral("titledDialogTitle"))->text(),
              QStringLiteral("CONFIRMER"));
    QPushButton *action = button("actionButton");
    QPushButton *cancel = button("actionCancelButton");
    EXPECT_EQ(labelOf(action), QStringLiteral("SUPPRIMER"));
    EXPECT_EQ(glyphsOf(action),
              QStringList{QString(TarvikIcons::getIconData(QStringLiteral("icon-poubelle")))});
    EXPECT_EQ(labelOf(cancel), QStringLiteral("ANNULER"));
    EXPECT_EQ(glyphsOf(cancel),
              QStringList{QString(TarvikIcons::getIconData(QStringLiteral("icon-annuler")))});
    EXPECT_EQ(action->palette().color(QPalette::Button), theme().deleteAction);
    // QRect::right() is x + width - 1, so one more is taken off to get the true gap. With cancel
    // ending at 149 and the action starting at 195, that is 195 - 149 - 1 = 45.
    EXPECT_EQ(action->geometry().left() - cancel->geometry().right() - 1, 45);

    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(dialog(), layer);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(events.isEmpty());

    notify.showActionDialog(ask, [&] { events.append(dialog() ? "open" : "closed"); });
    QTest::mouseClick(button("actionButton"), Qt::LeftButton);
    EXPECT_EQ(events, QStringList{"open"});
    EXPECT_EQ(dialog(), nullptr);
}

// hideBtnActionIcon removes the glyph from both buttons, the cancel button included. hideHeader
// removes the close control together with the title, which leaves the two buttons as the way out.
TEST_F(WindowNotifyTest, TheActionDialogCanHideItsGlyphsAndItsHeader)
{
    ActionDialog ask;
    ask.actionLabel = QStringLiteral("Supprimer");
    ask.content = someContent();
    ask.hideBtnActionIcon = true;
    ask.hideHeader = true;
    notify.showActionDialog(ask, [] {});
    QWidget *layer = dialog();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(glyphsOf(button("actionButton")).isEmpty());
    EXPECT_TRUE(glyphsOf(button("actionCancelButton")).isEmpty());
    EXPECT_EQ(layer->findChild<QLabel *>(QStringLiteral("titledDialogTitle")), nullptr);
    EXPECT_EQ(layer->findChild<QToolButton *>(QStringLiteral("dialogClose")), nullptr);
    QTest::keyClick(layer, Qt::Key_Escape);
    EXPECT_EQ(dialog(), layer) << "only the two buttons close it";
    QTest::mouseClick(button("actionCancelButton"), Qt::LeftButton);
    EXPECT_EQ(dialog(), nullptr);
}
