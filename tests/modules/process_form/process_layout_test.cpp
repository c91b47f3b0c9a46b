#include "modules/process_form/process_layout.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

ProcessDetail detail(bool validated, std::optional<QString> stepName)
{
    ProcessDetail d;
    d.isValid = validated;
    if (stepName) {
        ProcessStep step;
        step.nom = *stepName;
        step.config = Value(ValueMap{{"language", Value(ValueMap{{"fr", Value("Constat FR")}})}});
        d.etape = step;
    }
    return d;
}

} // namespace

TEST(ProcessLayout, TabsShowTheirNumberOrACheckMarkAndTheTranslatedName)
{
    TabItem bare(0, detail(false, std::nullopt));
    EXPECT_EQ(bare.badge()->text(), QStringLiteral("1"));
    EXPECT_EQ(bare.name()->text(), QString());
    TabItem third(2, detail(false, QStringLiteral("Constat")));
    EXPECT_EQ(third.badge()->text(), QStringLiteral("3"));
    EXPECT_EQ(third.name()->text(), QStringLiteral("Constat FR"));
    TabItem done(2, detail(true, QStringLiteral("Constat")));
    EXPECT_EQ(done.badge()->text(), QStringLiteral("✓"));
}

TEST(ProcessLayout, TheHeaderIgnoresTabsWhileLoadingAndRunsItsActions)
{
    QList<int> tapped;
    int backs = 0;
    ProcessLayoutHeader header(
            {new TabItem(0, detail(true, QStringLiteral("A"))),
             new TabItem(1, detail(false, QStringLiteral("B")))},
            true, 0, [&] { ++backs; }, [&](int i) { tapped.append(i); });
    header.resize(390, 48);
    header.show();
    QTest::mouseClick(header.tabs().at(1), Qt::LeftButton);
    EXPECT_TRUE(tapped.isEmpty());
    header.setLoading(false);
    QTest::mouseClick(header.tabs().at(1), Qt::LeftButton);
    EXPECT_EQ(tapped, QList<int>{1});
    header.backButton()->click();
    EXPECT_EQ(backs, 1);
}

TEST(ProcessLayout, ALoadingFooterShowsOnlyItsSpinner)
{
    ProcessLayoutFooter busy({new QPushButton(QStringLiteral("Valider"))}, true, false);
    EXPECT_NE(busy.spinner(), nullptr);
    EXPECT_TRUE(busy.findChildren<QPushButton *>().isEmpty());
    ProcessLayoutFooter idle({new QPushButton(QStringLiteral("Valider")),
                              new QPushButton(QStringLiteral("Refuser"))},
                             false, true);
    EXPECT_EQ(idle.spinner(), nullptr);
    EXPECT_EQ(idle.findChildren<QPushButton *>().size(), 2);
}
