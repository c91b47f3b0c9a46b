// A routine element as a technician meets it against the demo company: the visit's third step
// holds a routine element of the demo's lockout routine model, and it ends in its table, not in
// a spinner that never stops nor in a notice that the routine could not be loaded. Screenshots go
// to the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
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
    QWidget *table = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&table] {
                QLabel *notice = shownInElement<QLabel>(kRoutineElement,
                                                        QStringLiteral("gammeColumnsNotice"));
                table = shownInElement<QWidget>(kRoutineElement, QStringLiteral("gammeTypeTable"));
                return table || (notice && !notice->text().isEmpty());
            },
            kScreenTimeoutMs))
            << "the routine element of the third step never settled";
    ASSERT_NE(table, nullptr) << "no table but the notice \""
                              << shownInElement<QLabel>(kRoutineElement,
                                                        QStringLiteral("gammeColumnsNotice"))
                                         ->text()
                                         .toStdString()
                              << '"';
    // Each column's heading is its search field's hint.
    const QList<QLineEdit *> headings = table->findChildren<QLineEdit *>();
    EXPECT_TRUE(std::any_of(headings.cbegin(), headings.cend(), [](const QLineEdit *h) {
        return h->isVisible() && h->placeholderText() == u"Opération";
    })) << "the table shows no column of the routine model";
    for (QWidget *p = table->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(table, 20, 120);
    QTest::qWait(200);
    screenshot(QStringLiteral("gamme-table"));
}

} // namespace

TEST(GammeElement, TheVisitsRoutineElementShowsItsTable)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
