// The readings table of an activity equipment: empty, filled (long names that wrap, a type the
// table lacks), while loading, and read-only.

#include "gallery.h"

#include "modules/activity/reading_definition_table.h"

#include <QVBoxLayout>

namespace tarvik::gallery {

namespace shots_activity_reading_table {
namespace {

using namespace tarvik::activity_setup;

// Renders the readings table in four states, each a set of inputs given straight to the widget, so
// neither a bloc nor a store is needed. The sample readings feed every state but the empty one,
// and `tablePage` wraps the table in a plain page that `activityReadingTable` sets and captures in
// turn.
QList<Survey> sampleTableReadings()
{
    const struct
    {
        qint64 id;
        const char *name;
        qint64 type;
    } rows[] = {
            {1204, "Pression d'entrée", 1},
            {1205, "Photo de la fuite", 2},
            {1206, "Température de l'eau en sortie du circuit de refroidissement secondaire", 1},
            {1207, "État du joint", 3},
            {1208, "Relevé d'un type inconnu", 99},
            {1209, "Compteur horaire", 15},
    };
    QList<Survey> readings;
    for (const auto &row : rows) {
        Survey s;
        s.id = row.id;
        // The names hold accented letters, so they are decoded as UTF-8; Latin-1 would garble
        // them.
        s.name = QString::fromUtf8(row.name);
        s.type = row.type;
        readings.append(s);
    }
    return readings;
}

QWidget *tablePage(ActivityPropertyList::Inputs inputs)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    // Lets a style sheet paint the background of this bare widget.
    page->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // The callback stands for the reading form. A blank widget is enough, as no shot here opens
    // it.
    column->addWidget(new ActivityPropertyList(
            std::move(inputs),
            [](const ReadingFormRequest &, const PageCloser &) { return new QWidget; }));
    return page;
}

bool activityReadingTable(Shot &shot)
{
    bool ok = true;
    // Inputs left out keep their defaults. The loading state keeps its readings, so it shows a
    // filled table being refreshed, not a first load.
    const std::pair<const char *, ActivityPropertyList::Inputs> states[] = {
            {"empty", {.activityId = 5, .equipmentId = 40}},
            {"filled", {.readings = sampleTableReadings(), .activityId = 5, .equipmentId = 40}},
            {"loading",
             {.readings = sampleTableReadings(),
              .activityId = 5,
              .equipmentId = 40,
              .loading = true}},
            {"read-only",
             {.readings = sampleTableReadings(),
              .readOnly = true,
              .activityId = 5,
              .equipmentId = 40}},
    };
    for (const auto &[name, inputs] : states) {
        // `inputs` is const here, so `tablePage` receives a copy, which it may then move from.
        shot.setPage(tablePage(inputs));
        ok &= shot.capture(QStringLiteral("activity-reading-table-") + QString::fromLatin1(name));
    }
    return ok;
}

const Registrar a("activity-reading-table", activityReadingTable);

} // namespace
} // namespace shots_activity_reading_table

} // namespace tarvik::gallery
