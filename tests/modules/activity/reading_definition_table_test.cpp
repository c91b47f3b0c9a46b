// The reading definitions table: its rows and type names, the loading indicator, and which form
// the plus and a row open, read-only or not, in the panel over the window.

#include "modules/activity/reading_definition_table.h"

#include "components/layout/side_panel.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::activity_setup;

namespace {

Survey tableReading(qint64 id, const char *name, qint64 type)
{
    Survey s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.type = type;
    return s;
}

// The ids 31, 7 and 12 are deliberately unsorted so that a table that orders its rows would fail,
// and type 99 has no name in the type table.
QList<Survey> tableReadings()
{
    return {tableReading(31, "Pression d'entrée", 1), tableReading(7, "Fuite", 99),
            tableReading(12, "Photo", 2)};
}

struct OpenedPanel
{
    // Filled in by the opener after the form builder has added the entry, hence 0 until then.
    double widthFactor = 0;
    ReadingFormRequest request;
};

// Opens nothing: builds the panel's content once, as a wide window would, and keeps the request.
struct TablePanels
{
    QList<OpenedPanel> opened;

    // The returned function keeps a pointer to this object, so the object has to outlive the table
    // that uses it.
    ActivityPropertyFormBuilder form()
    {
        return [this](const ReadingFormRequest &request, const PageCloser &) {
            opened.append({0, request});
            return new QWidget;
        };
    }
    ReadingPanelOpener opener()
    {
        return [this](QWidget &, std::function<QWidget *(bool, const PageCloser &)> builder,
                      double widthFactor) {
            // The builder runs at once and adds an entry to the list, which makes last() valid on
            // the next line. Its widget is deleted here because no panel takes it over.
            delete builder(true, [](const Value &) {});
            opened.last().widthFactor = widthFactor;
        };
    }
};

// Row -1 gives the header's cells, as the first test uses it.
QStringList cellTexts(const ActivityPropertyList &table, int row)
{
    QStringList texts;
    for (const QLabel *label : table.cellsOf(row))
        texts.append(label->text());
    return texts;
}

} // namespace

TEST(ActivityPropertyListTest, RowsShowIdNameAndTypeInTheGivenOrder)
{
    TablePanels panels;
    ActivityPropertyList table({.readings = tableReadings()}, panels.form(), panels.opener());
    ASSERT_EQ(table.rows().size(), 3);
    EXPECT_EQ(cellTexts(table, 0), (QStringList{"31", "Pression d'entrée", getReleveTypeName(1)}));
    // A type the table lacks leaves its cell empty.
    EXPECT_EQ(cellTexts(table, 1), (QStringList{"7", "Fuite", QString()}));
    EXPECT_EQ(cellTexts(table, 2), (QStringList{"12", "Photo", getReleveTypeName(2)}));
    EXPECT_FALSE(getReleveTypeName(1).isEmpty());
    EXPECT_EQ(table.busy(), nullptr);

    // Inputs are replaced as a whole. With none given the rows go, while the plus and the header
    // stay.
    table.setInputs({});
    EXPECT_TRUE(table.rows().isEmpty());
    EXPECT_NE(table.addButton(), nullptr);
    EXPECT_EQ(cellTexts(table, -1), (QStringList{"ID", "Nom", "Type"}));
}

TEST(ActivityPropertyListTest, WhileLoadingOnlyTheIndicatorShows)
{
    TablePanels panels;
    ActivityPropertyList table({.readings = tableReadings(), .loading = true}, panels.form(),
                               panels.opener());
    EXPECT_TRUE(table.rows().isEmpty());
    EXPECT_NE(table.busy(), nullptr);
    // The same table leaves the loading state: the indicator is removed and the rows appear
    // without a new widget.
    table.setInputs({.readings = tableReadings()});
    EXPECT_EQ(table.busy(), nullptr);
    EXPECT_EQ(table.rows().size(), 3);
}

TEST(ActivityPropertyListTest, ThePlusOpensANewReadingUnlessReadOnlyAndRowsAlwaysOpenTheirs)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        TablePanels panels;
        ActivityPropertyList table({.readings = tableReadings(),
                                    .readOnly = readOnly,
                                    .activityId = 5,
                                    .equipmentId = 40},
                                   panels.form(), panels.opener());
        table.resize(600, 400);
        table.show();
        QTest::mouseClick(table.addButton(), Qt::LeftButton);
        if (readOnly) {
            EXPECT_TRUE(panels.opened.isEmpty());
        } else {
            ASSERT_EQ(panels.opened.size(), 1);
            // The five values are no reading, activity 5, equipment 40, not read-only, and shown
            // as a side panel. The last comes from the true that the opener passes to the builder.
            EXPECT_EQ(panels.opened[0].request,
                      (ReadingFormRequest{std::nullopt, 5, 40, false, true}));
            EXPECT_DOUBLE_EQ(panels.opened[0].widthFactor, kReadingFormWidthFactor);
        }
        panels.opened.clear();
        // Row 2 is the reading with id 12. A read-only table still opens it and passes the flag on
        // to the form.
        QTest::mouseClick(table.rows().at(2), Qt::LeftButton);
        ASSERT_EQ(panels.opened.size(), 1);
        EXPECT_EQ(panels.opened[0].request,
                  (ReadingFormRequest{tableReadings().at(2), 5, 40, readOnly, true}));
    }
}

TEST(ActivityPropertyListTest, TheFormsPanelOutlivesTheTableAndIsBuiltAgainWhenTheWindowTurns)
{
    QWidget window;
    window.resize(1600, 900);
    QList<ReadingFormRequest> built;
    PageCloser closePanel;
    // No opener is given here, so the table uses its own and a real SidePanel appears in the
    // window.
    auto *table = new ActivityPropertyList(
            {.readings = tableReadings(), .activityId = 5},
            [&](const ReadingFormRequest &request, const PageCloser &close) {
                built.append(request);
                closePanel = close;
                return new QWidget;
            },
            {}, &window);
    window.show();
    QTest::mouseClick(table->rows().at(0), Qt::LeftButton);
    // A guarded pointer: it turns null when the panel is destroyed, which the last line of the
    // test waits for.
    QPointer<SidePanel> panel = window.findChild<SidePanel *>();
    ASSERT_NE(panel, nullptr);
    // The panel takes 480 of 1600 pixels, 0.3 of the width, and sits at the right: 1600 - 480 =
    // 1120. The wait covers the time until it has reached its place.
    QTRY_COMPARE_WITH_TIMEOUT(panel->panelRect(), QRect(1120, 0, 480, 900), 5000);
    ASSERT_EQ(built.size(), 1);
    EXPECT_TRUE(built[0].sidePanel);
    EXPECT_EQ(built[0].reading, tableReadings().at(0));

    // The owner drops the table (a new state of its holder); the panel still builds its form.
    delete table;
    // Narrowing the window to 390 makes the panel build its form a second time, now not as a side
    // panel. The table is already gone, so the reading and activity must not be read from it.
    window.resize(390, 760);
    ASSERT_EQ(built.size(), 2);
    EXPECT_FALSE(built[1].sidePanel);
    EXPECT_EQ(built[1].reading, tableReadings().at(0));
    EXPECT_EQ(built[1].activityId, 5);
    // The closer was stored again by the second build, so this is the one that belongs to the form
    // now shown.
    closePanel(Value());
    QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 5000);
}
