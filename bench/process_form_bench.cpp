// process_form_bench [benchmark flags]
//
// Building the form of a step of 300 elements (texts, numbers, dates, times, check boxes and
// labels, each with its label, value and edit state) and laying it out, against its peer in the
// same run: a plain QFormLayout of 300 labelled line edits holding the same texts, built and laid
// out the same way, each followed by a turn of the event loop. It prints the ratio of CPU time (the
// goal is within 3x). Run it on one CPU
// (`taskset -c 0`) for a fair floor.
//
// The pair runs twice: on its own, where only the form's own rules style its widgets and the line
// edits take the platform's look, and in a window the theme was applied to, as a screen sits in
// the program, where every widget of both is styled by the window's rules.

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "config/api_client.h"
#include "core/json.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "modules/process_form/process_form_view.h"
#include "ratio_reporter.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "theme/theme.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>

using namespace tarvik;
using tarvik::bench::RatioReporter;
using tarvik::bench::StillNavigator;

namespace {

constexpr int kElements = 300;

const char *const kKinds[] = {"short_text", "long_text", "numeric_value", "date_field",
                              "hour_field", "coche",     "libelle"};

struct Step
{
    QList<Metric> elements;
    ValueMap values;
};

const Step &step()
{
    static const Step s = [] {
        Step out;
        for (int i = 0; i < kElements; ++i) {
            const QString type = QString::fromLatin1(kKinds[i % std::size(kKinds)]);
            ValueMap json{{"id", qint64(i + 1)},
                          {"nom", QStringLiteral("Élément %1").arg(i + 1)},
                          {"dataType", type},
                          {"idx", qint64(i)},
                          {"propertyValues",
                           ValueMap{{"obligatoire", i % 3 == 0},
                                    {"precision", QStringLiteral("2")},
                                    {"text", QStringLiteral("Consigne %1").arg(i + 1)}}}};
            out.elements.append(Metric::fromJson(json));
            const QString id = QString::number(i + 1);
            if (type == u"coche")
                out.values.insert(MapKey(id), Value(i % 2 == 0));
            else if (type == u"date_field")
                out.values.insert(MapKey(id), Value(QStringLiteral("05/01/24")));
            else if (type == u"hour_field")
                out.values.insert(MapKey(id), Value(QStringLiteral("09:05")));
            else if (type == u"numeric_value")
                out.values.insert(MapKey(id), Value(QStringLiteral("12.50")));
            else
                out.values.insert(MapKey(id), Value(QStringLiteral("Valeur %1").arg(i + 1)));
        }
        return out;
    }();
    return s;
}

struct Engine
{
    // Nothing is sent: the form is only built.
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
};

Engine &engine()
{
    static Engine e;
    return e;
}

void layOut(QWidget &w)
{
    w.resize(390, 800);
    w.ensurePolished();
    w.layout()->activate();
    benchmark::DoNotOptimize(w.sizeHint());
}

// What the window's event loop does once a form is built, and again once it is gone: the polish
// and layout requests its widgets posted, and what was handed over for later deletion. Without
// it the posted events pile up over the iterations, each deletion of a widget searches them
// all, and a figure depends on how many iterations ran.
void turnEventLoop()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window a screen sits in: the theme's palette, font and window-wide rules, which every
// widget under it is styled by.
QWidget *themedWindow()
{
    static QWidget *window = [] {
        auto *w = new QWidget;
        applyTheme(*w, theme());
        return w;
    }();
    return window;
}

void buildForm(benchmark::State &state, QWidget *window)
{
    Engine &e = engine();
    for (auto _ : state) {
        {
            ProcessFormView form(
                    ProcessFormServices{e.bloc, e.auth, nullptr},
                    ProcessFormInputs{.elements = step().elements, .values = step().values},
                    window);
            layOut(form);
            turnEventLoop();
        }
        turnEventLoop();
    }
}

void buildPlainForm(benchmark::State &state, QWidget *window)
{
    for (auto _ : state) {
        {
            QWidget page(window);
            auto *form = new QFormLayout(&page);
            for (qsizetype i = 0; i < step().elements.size(); ++i) {
                const Metric &m = step().elements.at(i);
                const Value &v = step().values.value(MapKey(QString::number(m.id)));
                auto *edit = new QLineEdit(v.isText() ? v.toText() : QString());
                form->addRow(new QLabel(m.name), edit);
            }
            layOut(page);
            turnEventLoop();
        }
        turnEventLoop();
    }
}

void BM_ProcessFormView(benchmark::State &state)
{
    buildForm(state, nullptr);
}

void BM_PlainFormLayout(benchmark::State &state)
{
    buildPlainForm(state, nullptr);
}

void BM_ProcessFormViewInWindow(benchmark::State &state)
{
    buildForm(state, themedWindow());
}

void BM_PlainFormLayoutInWindow(benchmark::State &state)
{
    buildPlainForm(state, themedWindow());
}

} // namespace

BENCHMARK(BM_ProcessFormView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFormLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessFormViewInWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFormLayoutInWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return tarvik::bench::runScreenBenchmarks(argc, argv, [](const RatioReporter &r) {
        std::printf("  form of %d elements / QFormLayout of %d line edits : %6.2f\n", kElements,
                    kElements, r.cpuRatio("BM_ProcessFormView", "BM_PlainFormLayout"));
        std::printf("  the same in a themed window                         : %6.2f\n",
                    r.cpuRatio("BM_ProcessFormViewInWindow", "BM_PlainFormLayoutInWindow"));
    });
}
