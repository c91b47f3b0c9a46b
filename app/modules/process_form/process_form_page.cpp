#include "modules/process_form/process_form_page.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_layout.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// What the header shows.
struct FormHeaderSlice
{
    QList<ProcessDetail> details;
    qint64 stepIndex = 0;
    bool loading = false;

    friend bool operator==(const FormHeaderSlice &, const FormHeaderSlice &) = default;
};

FormHeaderSlice headerOf(const ProcessFormulaState &s)
{
    return {s.steps, s.stepIndex, isLoading(s)};
}

} // namespace

ProcessFormPageServices ProcessFormPageServices::from(Registry &registry, Navigator &navigator,
                                                      const TranslationService *translations)
{
    // The equipment element opens the equipment's detail in this window, and so does a
    // routine's concerned equipment.
    return {ProcessFormServices::from(registry, translations, &navigator), navigator};
}

std::optional<qint64> ProcessFormPage::processIdOf(const Value &arguments)
{
    const Value &id = arguments.toMap().value("processId");
    if (id.isInt())
        return id.toInt();
    if (id.isText()) {
        bool ok = false;
        const qint64 n = id.toText().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

ProcessFormPage::ProcessFormPage(ProcessFormPageServices services, qint64 processId,
                                 QWidget *parent)
    : QWidget(parent), m_services(services), m_column(new QVBoxLayout(this))
{
    // The form's rules go on the page alone and before any element exists, and the form is
    // built inside the viewport it stays in: each widget is then styled once, under the rules of
    // the window it will show in. Moved in afterwards, every widget would be styled again.
    setObjectName(QStringLiteral("page"));
    setLookStyle(*this, &processFormStyle);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_form = new ProcessFormView(m_services.form, {.hostStyled = true}, scroll->viewport());
    scroll->setWidget(m_form);
    m_empty = new QLabel(uiText(u"Aucune donnée disponible"), this);
    m_column->addWidget(scroll, 1);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("kind", QStringLiteral("formPlaceholder"));
    m_column->addWidget(m_empty, 1);

    ProcessFormulaBloc &engine = m_services.form.engine;
    m_watches.watch(engine, &headerOf,
                    [this](const FormHeaderSlice &, const FormHeaderSlice &) { rebuildHeader(); });
    const std::optional<Process> &open = engine.state().process;
    if (!open || open->id != processId)
        engine.add(ProcessGetOneEvent{processId, std::nullopt});
    rebuildHeader();
}

void ProcessFormPage::rebuildHeader()
{
    const ProcessFormulaState &state = m_services.form.engine.state();
    const bool hasProcess = state.process.has_value();
    m_empty->setVisible(!hasProcess && !isLoading(state));
    m_form->setLock(stepLock(state));
    QList<TabItem *> tabs;
    for (qsizetype i = 0; i < state.steps.size(); ++i)
        tabs.append(new TabItem(int(i), state.steps.at(i), m_services.form.translations));
    ProcessFormulaBloc *engine = &m_services.form.engine;
    Navigator *navigator = &m_services.navigator;
    auto *header = new ProcessLayoutHeader(
            tabs, isLoading(state), int(state.stepIndex), [navigator] { navigator->pop(); },
            [engine, form = QPointer<ProcessFormView>(m_form)](int index) {
                // What is still held back belongs to the step being left.
                if (form)
                    form->flush();
                engine->add(ProcessStepChangeEvent{index});
            },
            this);
    // The old header may be the one being tapped: it goes once the tap is over.
    if (m_header) {
        m_header->hide();
        m_header->deleteLater();
    }
    m_header = header;
    m_column->insertWidget(0, header);
}

} // namespace tarvik
