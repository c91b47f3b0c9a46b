/*
 * Builds the step tabs, the header and the footer of the process form as real widgets and checks
 * what they show and which callbacks they run, then checks how a process id is read from route
 * arguments and which screen the route builds. Most inputs come from stepDetail, which makes one
 * step with or without a name. Size and visibility checks need a fixed order: resize, show, let
 * the event loop run, then read the geometry, because Qt lays widgets out through posted events.
 */
#include "components/shared/splash_view.h"
#include "modules/app/routes.h"
#include "modules/process_form/process_form_page.h"
#include "modules/process_form/process_layout.h"
#include "support/recording_navigator.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// Without a step name etape stays unset, which gives a tab nothing to name. With one, the French
// translation in config differs on purpose from nom, so a test can tell the translated text from
// the raw name.
ProcessDetail stepDetail(bool validated, std::optional<QString> stepName)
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
    // The badge counts from one while the index counts from zero: index 0 shows "1" and index 2
    // shows "3".
    TabItem bare(0, stepDetail(false, std::nullopt));
    EXPECT_EQ(bare.badge()->text(), QStringLiteral("1"));
    EXPECT_EQ(bare.name()->text(), QString());
    TabItem third(2, stepDetail(false, QStringLiteral("Constat")));
    EXPECT_EQ(third.badge()->text(), QStringLiteral("3"));
    EXPECT_EQ(third.name()->text(), QStringLiteral("Constat FR"));
    // Same index and name as the previous tab, so the validated flag alone turns "3" into the
    // check mark.
    TabItem done(2, stepDetail(true, QStringLiteral("Constat")));
    EXPECT_EQ(done.badge()->text(), QStringLiteral("✓"));
}

TEST(ProcessLayout, TheHeaderIgnoresTabsWhileLoadingAndRunsItsActions)
{
    QList<int> tapped;
    int backs = 0;
    ProcessLayoutHeader header(
            {new TabItem(0, stepDetail(true, QStringLiteral("A"))),
             new TabItem(1, stepDetail(false, QStringLiteral("B")))},
            true, 0, [&] { ++backs; }, [&](int i) { tapped.append(i); });
    header.resize(390, 48);
    header.show();
    // The same click is sent twice, before and after setLoading(false). The second one reaching
    // the callback with index 1 proves that the first was ignored because of loading and not
    // because it missed the tab.
    QTest::mouseClick(header.tabs().at(1), Qt::LeftButton);
    EXPECT_TRUE(tapped.isEmpty());
    header.setLoading(false);
    QTest::mouseClick(header.tabs().at(1), Qt::LeftButton);
    EXPECT_EQ(tapped, QList<int>{1});
    header.backButton()->click();
    EXPECT_EQ(backs, 1);
}

TEST(ProcessLayout, ANarrowHeaderNamesOnlyTheShownStepAndAWideOneNamesEvery)
{
    // Every name is "Constat FR": three do not fit in 250 pixels.
    const QString name = QStringLiteral("Constat");
    ProcessLayoutHeader header({new TabItem(0, stepDetail(true, name)),
                                new TabItem(1, stepDetail(false, name)),
                                new TabItem(2, stepDetail(false, name))},
                               false, 1, {}, {});
    header.resize(250, 48);
    header.show();
    // isVisible() is true only when the ancestors are shown too, and the header picks the names to
    // show during layout. Reading it before the events have run would give the state from before
    // the resize.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QList<bool> named;
    for (TabItem *tab : header.tabs())
        named.append(tab->name()->isVisible());
    EXPECT_EQ(named, (QList<bool>{false, true, false}));
    // The name hidden for lack of room is still given to assistive tools through the tab's
    // accessible name.
    EXPECT_EQ(header.tabs().at(0)->accessibleName(), QStringLiteral("Constat FR"));

    header.resize(1400, 48);
    // The second pass picks up layout events that the first one may have posted while handling the
    // resize.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (TabItem *tab : header.tabs())
        EXPECT_TRUE(tab->name()->isVisible());
}

TEST(ProcessLayout, AShownStepNameTooLongForAPhoneEndsInAnEllipsisInsideTheHeader)
{
    // stepDetail is not used here because its translation is short: this step has no config, just
    // a name of 51 characters for a header of 300 pixels.
    ProcessDetail detail;
    detail.isValid = false;
    ProcessStep step;
    step.nom = QStringLiteral("Contrôle des équipements de protection individuelle");
    detail.etape = step;
    ProcessLayoutHeader header(
            {new TabItem(0, detail), new TabItem(1, detail), new TabItem(2, detail)}, false, 1, {},
            {});
    header.resize(300, 48);
    header.show();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    TabItem *shown = header.tabs().at(1);
    ASSERT_TRUE(shown->name()->isVisible());
    // The tab is expected two levels below the viewport. mapTo() needs an ancestor of the tab, so
    // another nesting of the header's widgets means changing this line as well.
    const QWidget *viewport = shown->parentWidget()->parentWidget();
    const QRect inViewport(shown->mapTo(viewport, QPoint(0, 0)), shown->size());
    EXPECT_GE(inViewport.left(), 0);
    EXPECT_LE(inViewport.right(), viewport->width()) << "the shown tab stays inside the header";
    const QLabel *label = shown->name();
    // text() has to keep the whole name for this comparison: a label narrower than the advance of
    // its full text cannot be drawing all of it.
    EXPECT_LT(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << "cut, with an ellipsis";
    // Rules out a label squeezed to nothing, which would pass the previous check.
    EXPECT_GT(label->width(), 0);
}

TEST(ProcessLayout, ALoadingFooterShowsOnlyItsSpinner)
{
    // findChildren searches the whole tree below the footer, so an empty result means that the
    // button passed in is not kept there at all, not even hidden.
    ProcessLayoutFooter busy({new QPushButton(QStringLiteral("Valider"))}, true, false);
    EXPECT_NE(busy.spinner(), nullptr);
    EXPECT_TRUE(busy.findChildren<QPushButton *>().isEmpty());
    ProcessLayoutFooter idle({new QPushButton(QStringLiteral("Valider")),
                              new QPushButton(QStringLiteral("Refuser"))},
                             false, true);
    EXPECT_EQ(idle.spinner(), nullptr);
    EXPECT_EQ(idle.findChildren<QPushButton *>().size(), 2);
}

TEST(ProcessFormRoute, OpensAProcessByItsIdOnly)
{
    // The id may arrive as a number or as numeric text. Text that is no number, and a null
    // argument, both give no id instead of zero.
    EXPECT_EQ(ProcessFormPage::processIdOf(Value(ValueMap{{"processId", qint64(9001)}})), 9001);
    EXPECT_EQ(ProcessFormPage::processIdOf(Value(ValueMap{{"processId", "9001"}})), 9001);
    EXPECT_EQ(ProcessFormPage::processIdOf(Value(ValueMap{{"processId", "abc"}})), std::nullopt);
    EXPECT_EQ(ProcessFormPage::processIdOf(Value()), std::nullopt);

    // Without the state holders, or without an id, the splash shows.
    tarvik::testing::RecordingNavigator navigator(QStringLiteral("/"));
    ScreenServices services;
    services.navigator = &navigator;
    const RouteTable table = Routes::registerRoutes(services);
    // The id is valid here, so it is the services, filled in with a navigator alone, that lead to
    // the splash. The cast also gives null for a null screen, so a route that builds nothing fails
    // the check too.
    std::unique_ptr<QWidget> screen(table.build(QStringLiteral("/processForm"),
                                                Value(ValueMap{{"processId", qint64(9001)}})));
    EXPECT_NE(qobject_cast<SplashView *>(screen.get()), nullptr);
}
