// table_element_bench [benchmark flags]
//
// A form's table element of 200 rows by 12 text columns, opened in its grid layout in a desktop
// window's scroll area, as the form's page holds it, and scrolled from top to bottom a screen at
// a time, each screen painted, against its peer in the same run: a plain QTableWidget of the
// same texts, opened, scrolled and painted the same way. It prints the ratio of CPU time (the goal
// is within 3x). Run it on one CPU
// (`taskset -c 0`) for a fair floor.

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "config/api_client.h"
#include "core/navigator.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/table_element.h"
#include "ratio_reporter.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include <cstdio>

using namespace tarvik;
using tarvik::bench::RatioReporter;
using tarvik::bench::StillNavigator;

namespace {

constexpr int kRows = 200;
constexpr int kColumns = 12;
constexpr QSize kWindow(1280, 800);

QString cellText(int row, int column)
{
    return QStringLiteral("Mesure %1.%2").arg(row + 1).arg(column + 1);
}

struct Table
{
    QList<Metric> elements;
    ValueMap values;
};

const Table &table()
{
    static const Table t = [] {
        ValueList columns;
        for (int c = 0; c < kColumns; ++c)
            columns.append(
                    Value(ValueMap{{"id", qint64(101 + c)},
                                   {"nom", QStringLiteral("Colonne %1").arg(c + 1)},
                                   {"taille", ValueMap{{"id", qint64(1)}}},
                                   {"champ",
                                    ValueMap{{"id", QStringLiteral("c%1").arg(c)},
                                             {"value", QString()},
                                             {"ui_control_code", QStringLiteral("short_text")},
                                             {"propertyValues", ValueMap{}}}}}));
        ValueList rows;
        for (int r = 0; r < kRows; ++r) {
            ValueMap row{{"_uuid", QStringLiteral("row-%1").arg(r)}};
            for (int c = 0; c < kColumns; ++c)
                row.insert(MapKey(QString::number(101 + c)), Value(cellText(r, c)));
            rows.append(Value(row));
        }
        Table out;
        out.elements.append(Metric::fromJson(
                ValueMap{{"id", qint64(1)},
                         {"nom", QStringLiteral("Relevés")},
                         {"dataType", QStringLiteral("tableau")},
                         {"idx", qint64(0)},
                         {"propertyValues", ValueMap{{"tableau", Value(columns)}}}}));
        out.values.insert(MapKey(QStringLiteral("1")), Value(ValueMap{{"tableau", Value(rows)}}));
        return out;
    }();
    return t;
}

struct TableEngine
{
    // Nothing is sent: the table is only shown.
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    StillNavigator navigator;
    QuietNotify notices;
    // The box classes over the store in use.
    Registry boxClasses;
    ProcessFormulaBloc bloc{equipment, fichiers, processes,
                            navigator, notices,  ProcessFormBoxes::from(boxClasses)};
    StateHolder<AuthenticationState> auth;
    TableauBloc rows;
};

TableEngine &tableEngine()
{
    static TableEngine e;
    return e;
}

// Shown, laid out and painted once: a table built when its window is shown asks its page for
// its room in a second turn of events.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Paints every screen of the scroll area's content, top to bottom.
void scrollThrough(QWidget &window, QScrollBar *bar, QImage &image)
{
    const int step = std::max(1, bar->pageStep());
    for (int at = bar->minimum();; at += step) {
        bar->setValue(std::min(at, bar->maximum()));
        window.render(&image);
        if (at >= bar->maximum())
            break;
    }
}

void BM_TableElementGrid(benchmark::State &state)
{
    TableEngine &e = tableEngine();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ProcessFormServices services{e.bloc, e.auth, nullptr};
        services.tableau = &e.rows;
        // Held in a scroll area of the window's size, as the form's page holds it.
        QScrollArea page;
        page.setFrameShape(QFrame::NoFrame);
        page.setWidgetResizable(true);
        auto *form = new ProcessFormView(
                services,
                ProcessFormInputs{.elements = table().elements, .values = table().values});
        page.setWidget(form);
        page.resize(kWindow);
        page.show();
        settle();
        auto *view = form->findChild<TableElementView *>();
        if (!view || !view->grid()) {
            state.SkipWithError("the table did not open in its grid layout");
            break;
        }
        scrollThrough(page, page.verticalScrollBar(), image);
    }
}

void BM_PlainTableWidget(benchmark::State &state)
{
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QTableWidget widget(kRows, kColumns);
        QStringList headers;
        for (int c = 0; c < kColumns; ++c)
            headers.append(QStringLiteral("Colonne %1").arg(c + 1));
        widget.setHorizontalHeaderLabels(headers);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                widget.setItem(r, c, new QTableWidgetItem(cellText(r, c)));
        widget.resize(kWindow);
        widget.show();
        settle();
        scrollThrough(widget, widget.verticalScrollBar(), image);
    }
}

} // namespace

BENCHMARK(BM_TableElementGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableWidget)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return tarvik::bench::runScreenBenchmarks(argc, argv, [](const RatioReporter &r) {
        std::printf("  table element of %d x %d / QTableWidget : %6.2f\n", kRows, kColumns,
                    r.cpuRatio("BM_TableElementGrid", "BM_PlainTableWidget"));
    });
}
