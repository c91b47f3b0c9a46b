/*
 * Drives the proxy credential prompt with simulated key presses. A question is started as a
 * coroutine, its dialog is found among the window's children, filled in, then accepted or
 * rejected, and the coroutine's answer is checked. The dialog has to be visible before anything is
 * typed, and it has to be answered before the test blocks on the result.
 */
#include "modules/app/proxy_credential_dialog.h"

#include "components/inputs/base_input.h"
#include "components/shared/buttons.h"
#include "core/async.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace tarvik;

namespace {

// The dialog the provider opened over `window`, once it shows.
ProxyCredentialDialog *openDialogOver(QWidget &window)
{
    // The search is repeated at every poll because the dialog may not exist yet when the question
    // has just been asked. Running out of time gives null, which the caller asserts on.
    ProxyCredentialDialog *dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        dialog = window.findChild<ProxyCredentialDialog *>();
        return dialog && dialog->isVisible();
    });
    return shown ? dialog : nullptr;
}

TEST(ProxyCredentialDialogs, TypedCredentialsAreGivenAndCancelGivesNone)
{
    QWidget window;
    window.show();
    ProxyCredentialDialogs dialogs(&window);
    // Both rounds share the window, so each ends by waiting until the dialog is gone; otherwise
    // the second could find the first one's.
    for (const bool validate : {true, false}) {
        SCOPED_TRACE(validate ? "validate" : "cancel");
        QCoro::Task<std::optional<ProxyCredentials>> asked = dialogs.ask(
                {QStringLiteral("proxy.example:3128"), QStringLiteral("plant"), false});
        ProxyCredentialDialog *dialog = openDialogOver(window);
        ASSERT_TRUE(dialog);
        // Nothing to give without a user.
        EXPECT_FALSE(dialog->validate()->isEnabled());
        QTest::keyClicks(dialog->user()->lineEditor(), QStringLiteral("ana"));
        QTest::keyClicks(dialog->password()->lineEditor(), QStringLiteral("s3same"));
        EXPECT_TRUE(dialog->validate()->isEnabled());
        EXPECT_EQ(dialog->password()->lineEditor()->echoMode(), QLineEdit::Password);
        if (validate)
            QTest::keyClick(dialog->password()->lineEditor(), Qt::Key_Return);
        else
            dialog->reject();
        const std::optional<ProxyCredentials> given = runSync(std::move(asked), 5000);
        if (validate) {
            ASSERT_TRUE(given);
            EXPECT_EQ(given->user, QStringLiteral("ana"));
            EXPECT_EQ(given->password, QStringLiteral("s3same"));
        } else {
            EXPECT_FALSE(given);
        }
        // Gone, with what was typed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<ProxyCredentialDialog *>(); }));
    }
}

TEST(ProxyCredentialDialogs, NoWindowGivesNone)
{
    auto window = std::make_unique<QWidget>();
    ProxyCredentialDialogs dialogs(window.get());
    // The window dies before the question is asked, so there is nothing left to open a dialog
    // over.
    window.reset();
    EXPECT_FALSE(runSync(dialogs.ask({QStringLiteral("proxy.example:3128"), {}, false})));
}

} // namespace
