// A routine element that cannot load its columns, as a technician meets it against the demo
// company: the visit's third step holds a routine element whose model the demo does not serve,
// and it ends in a notice with a way to try again instead of a spinner that never stops.
// Screenshots go to the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");
const QString kRoutineElement = QStringLiteral("9309");

template<class W>
W *shownInElement(const QString &element, const QString &name)
{
    QWidget *view = shownWith("elementKey", element);
    if (!view)
        return nullptr;
    for (W *w : view->findChildren<W *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// The open process's step tabs, in reading order.
QList<QWidget *> stepTabs()
{
    QList<QWidget *> tabs;
    if (QWidget *window = hostWindow())
        for (QWidget *tab : window->findChildren<QWidget *>())
            if (tab->isVisible() && !qstrcmp(tab->metaObject()->className(), "tarvik::TabItem"))
                tabs.append(tab);
    std::sort(tabs.begin(), tabs.end(), [](QWidget *a, QWidget *b) {
        const int ax = a->mapTo(a->window(), QPoint()).x();
        const int bx = b->mapTo(b->window(), QPoint()).x();
        return language() == u"ar" ? ax > bx : ax < bx;
    });
    return tabs;
}

void scenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    openBoardProcess("page-13", QStringLiteral("VC-2026-0007"));
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([] { return stepTabs().size() == 3; }, kScreenTimeoutMs))
            << "the visit does not show its three steps";
    clickWidget(stepTabs().at(2));
    QLabel *notice = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&notice] {
                notice = shownInElement<QLabel>(kRoutineElement,
                                                QStringLiteral("gammeColumnsNotice"));
                return notice && !notice->text().isEmpty();
            },
            kScreenTimeoutMs))
            << "the routine element of the third step never said why it shows no table";
    auto *retry = shownInElement<QPushButton>(kRoutineElement, QStringLiteral("gammeRetry"));
    ASSERT_NE(retry, nullptr) << "no way to try again";
    for (QWidget *p = notice->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(notice, 20, 120);
    QTest::qWait(200);
    screenshot(QStringLiteral("gamme-not-loaded"));

    // Trying again asks again and ends in the same notice.
    clickWidget(retry);
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                QLabel *again = shownInElement<QLabel>(kRoutineElement,
                                                       QStringLiteral("gammeColumnsNotice"));
                return again && !again->text().isEmpty();
            },
            kScreenTimeoutMs))
            << "after trying again the element shows neither its table nor why not";
}

} // namespace

TEST(GammeElement, ARoutineElementThatCannotLoadItsColumnsSaysSoAndOffersToTryAgain)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
