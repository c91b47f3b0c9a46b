/*
 * Plays a barcode scanner against the scan page by sending key events, and checks what the
 * awaiting coroutine gets back. ScanRun owns the navigator, starts the scan and keeps its outcome.
 * A test opens the page first, sends its input, and lets the event loop run before it reads the
 * result.
 */
#include "components/shared/scan_qr_code/scan_qr_code.h"
#include "core/async.h"
#include "support/recording_navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tarvik;

namespace {

struct ScanRun
{
    tarvik::testing::RecordingNavigator navigator{QStringLiteral("list")};
    // The outer optional stays empty until scanCode() returns; the inner one is empty when it
    // returned without a code. A cancelled scan thus differs from one still open.
    std::optional<std::optional<QString>> result;

    // The page must be on the navigator when startDetached() returns, since topScreen() is read
    // with no event pass between.
    ScanQrCode *open()
    {
        startDetached(read(), "scan");
        auto *page = qobject_cast<ScanQrCode *>(navigator.topScreen());
        page->resize(390, 700);
        page->show();
        QApplication::processEvents();
        return page;
    }
    // Suspended while the page is open, then writes into this object, so the ScanRun has to
    // outlive the scan.
    QCoro::Task<void> read() { result = co_await scanCode(navigator); }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

} // namespace

TEST(ScanQrCode, TheScannersTypingAndEnterCloseThePageWithTheCode)
{
    ScanRun run;
    ScanQrCode *page = run.open();
    ASSERT_TRUE(page);
    // Qt gives keyboard focus within the active window, so activation comes before the focus check
    // and the typing.
    QApplication::setActiveWindow(page);
    run.settle();
    EXPECT_TRUE(page->field()->hasFocus());
    EXPECT_EQ(page->field()->size(), QSize(0, 0));
    // The scanner types into whatever holds the focus.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("EQ-0042/B"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    run.settle();
    ASSERT_TRUE(run.result.has_value());
    EXPECT_EQ(*run.result, std::optional<QString>(QStringLiteral("EQ-0042/B")));
    EXPECT_EQ(run.navigator.routeNames(), QStringList{QStringLiteral("list")});
}

TEST(ScanQrCode, AnEnterAloneKeepsThePageOpenAndAClickElsewhereGivesTheFocusBack)
{
    ScanRun run;
    ScanQrCode *page = run.open();
    QApplication::setActiveWindow(page);
    run.settle();
    // Return on an empty field delivers nothing: the outer optional stays unset and the same page
    // remains on top.
    QTest::keyClick(page->field(), Qt::Key_Return);
    run.settle();
    EXPECT_FALSE(run.result.has_value());
    EXPECT_EQ(run.navigator.topScreen(), page);

    // Something else takes the focus: the next turn gives it back to the hidden field.
    auto *cancel = page->findChild<QPushButton *>(QStringLiteral("scanCancel"));
    ASSERT_TRUE(cancel);
    cancel->setFocusPolicy(Qt::StrongFocus);
    cancel->setFocus();
    run.settle();
    EXPECT_TRUE(page->field()->hasFocus());
}

TEST(ScanQrCode, CancellingGivesNothing)
{
    ScanRun run;
    ScanQrCode *page = run.open();
    auto *cancel = page->findChild<QPushButton *>(QStringLiteral("scanCancel"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    run.settle();
    ASSERT_TRUE(run.result.has_value());
    EXPECT_EQ(*run.result, std::nullopt);
    EXPECT_EQ(run.navigator.routeNames(), QStringList{QStringLiteral("list")});
}
