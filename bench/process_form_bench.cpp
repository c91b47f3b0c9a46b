// process_form_bench [benchmark flags]
//
// Opening the form of a step of 300 elements (texts, numbers, dates, times, check boxes and
// labels, each with its label, value and edit state) as the program does: a ProcessFormPage
// built in a window the theme was applied to, over the form engine showing that step, shown and
// painted once; and the same step as the process screen shows it, in the body of its steps view
// that carries the screen's rules. Their peer in the same run is a plain scroll area of 300
// labelled line edits holding the same texts in the same window, built, shown and painted the same
// way; each is followed by a turn of the event loop. It prints the ratios of CPU and of wall time
// (goal: within 2.5x) and the heap each side holds while shown. Run it on one CPU (`taskset -c 0`)
// for a fair floor.

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "config/api_client.h"
#include "core/json.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "heap_in_use.h"
#include "modules/process/process_model_view.h"
#include "modules/process/process_screen_look.h"
#include "modules/process_form/process_form_page.h"
#include "ratio_reporter.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "theme/theme.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <cstddef>
#include <cstdio>
#include <functional>

using namespace tarvik;
using tarvik::bench::heapInUse;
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

constexpr qint64 kProcessId = 9001;

struct Engine
{
    Engine()
    {
        // The engine shows the step already, as once the process is loaded: the page asks for
        // nothing, and the signed-in owner may fill every element.
        ProcessFormulaState s;
        Process process;
        process.id = kProcessId;
        s.process = process;
        ProcessDetail detail;
        detail.id = 40;
        detail.isValid = false;
        s.steps = {detail};
        s.metrics = step().elements;
        s.rawData = step().values;
        s.status = StatusEnum::success;
        bloc.emitState(std::move(s));
        Authentication owner;
        owner.idUser = 5;
        owner.isOwner = true;
        auth.emitState(AuthenticationState{AuthenticationStatus::authenticated, owner});
    }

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
    // The screen's parts: none, as without the other features.
    Registry parts;
};

Engine &engine()
{
    static Engine e;
    return e;
}

// The window a screen sits in: the theme's palette, font and window-wide rules, which every
// widget under it is styled by; a phone's size, on screen.
QWidget &themedWindow()
{
    static QWidget *window = [] {
        auto *w = new QWidget;
        applyTheme(*w, theme());
        w->resize(390, 800);
        w->show();
        // Painted only once the platform has put it on screen.
        while (!w->windowHandle() || !w->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return w;
    }();
    return *window;
}

// The paints the widgets of one screen received.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(const QWidget &screen) : m_screen(screen)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && m_screen.isAncestorOf(static_cast<QWidget *>(watched)))
            ++paints;
        return false;
    }

private:
    const QWidget &m_screen;
};

// What the window's event loop does once a screen is built, and again once it is gone: the
// polish and layout requests its widgets posted, and what was handed over for later deletion.
// Without it the posted events pile up over the iterations, each deletion of a widget searches
// them all, and a figure depends on how many iterations ran.
void turnEventLoop()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows `screen` over the whole window, lays it out and paints the window once, as its first
// frame on screen; false when no widget of the screen was painted.
bool showAndPaint(QWidget &screen)
{
    PaintCounter counter(screen);
    QWidget &window = themedWindow();
    screen.setGeometry(window.rect());
    screen.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
    return counter.paints > 0;
}

// The program's page.
QWidget *makePage()
{
    Engine &e = engine();
    return new ProcessFormPage(
            ProcessFormPageServices{ProcessFormServices{e.bloc, e.auth, nullptr}, e.navigator},
            kProcessId, &themedWindow());
}

// The process screen's path: the step's body as its steps view holds it, under the screen's
// rules (the form's among them), with no action bar.
QWidget *makeScreenBody()
{
    Engine &e = engine();
    auto *steps = new QWidget(&themedWindow());
    setLookStyle(*steps, &processScreenStyle);
    auto *column = new QVBoxLayout(steps);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ProcessContentView(ProcessFormServices{e.bloc, e.auth, nullptr}, e.parts,
                                             nullptr, steps, std::nullopt, true));
    return steps;
}

// The peer: the same texts in line edits under their labels, in a scroll area, each widget made
// inside its final parent.
QWidget *makePlainPage()
{
    auto *scroll = new QScrollArea(&themedWindow());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll->viewport());
    auto *form = new QFormLayout(content);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    for (const Metric &m : step().elements) {
        const Value &v = step().values.value(MapKey(QString::number(m.id)));
        form->addRow(new QLabel(m.name, content),
                     new QLineEdit(v.isText() ? v.toText() : QString(), content));
    }
    scroll->setWidget(content);
    return scroll;
}

void openAndPaint(benchmark::State &state, QWidget *(*make)())
{
    for (auto _ : state) {
        QWidget *page = make();
        if (!showAndPaint(*page)) {
            state.SkipWithError("the form was not painted");
            delete page;
            break;
        }
        turnEventLoop();
        delete page;
        turnEventLoop();
    }
}

void BM_ProcessFormPage(benchmark::State &state)
{
    openAndPaint(state, &makePage);
}

void BM_ProcessScreenForm(benchmark::State &state)
{
    openAndPaint(state, &makeScreenBody);
}

void BM_PlainScrollForm(benchmark::State &state)
{
    openAndPaint(state, &makePlainPage);
}

// What a shown and painted screen holds, in kB.
long heapHeld(QWidget *(*make)())
{
    turnEventLoop();
    const std::size_t before = heapInUse();
    QWidget *page = make();
    showAndPaint(*page);
    turnEventLoop();
    const std::size_t after = heapInUse();
    delete page;
    turnEventLoop();
    return after > before ? long((after - before) / 1024) : 0;
}

} // namespace

BENCHMARK(BM_ProcessFormPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessScreenForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScrollForm)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    engine();
    themedWindow();
    // Each side once before it is measured, so that neither pays for the fonts and the style's
    // first use.
    heapHeld(&makePage);
    heapHeld(&makeScreenBody);
    heapHeld(&makePlainPage);
    const long page = heapHeld(&makePage);
    const long screen = heapHeld(&makeScreenBody);
    const long plain = heapHeld(&makePlainPage);
    std::printf("heap held while shown: the form of %d elements %ld kB on its page, %ld kB on the "
                "process screen; %d line edits in a scroll area %ld kB\n",
                kElements, page, screen, kElements, plain);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatio against its peer, built, shown and painted once (goal: within 2.5x)\n");
    std::printf("  form of %d elements / %d line edits, CPU time  : %6.2f\n", kElements, kElements,
                reporter.cpuRatio("BM_ProcessFormPage", "BM_PlainScrollForm"));
    std::printf("  form of %d elements / %d line edits, wall time : %6.2f\n", kElements, kElements,
                reporter.ratio("BM_ProcessFormPage", "BM_PlainScrollForm"));
    std::printf("  process screen's form / %d line edits, CPU time  : %6.2f\n", kElements,
                reporter.cpuRatio("BM_ProcessScreenForm", "BM_PlainScrollForm"));
    std::printf("  process screen's form / %d line edits, wall time : %6.2f\n", kElements,
                reporter.ratio("BM_ProcessScreenForm", "BM_PlainScrollForm"));
    benchmark::Shutdown();
    return 0;
}
