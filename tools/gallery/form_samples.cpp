/*
 * Builds sample pages of form elements and photographs them state by state. An element parsed from
 * JSON becomes a view through the registry held in the form parts, and the view goes into a page
 * styled like the process form. captureElementColumn supplies the page builder that captureStates
 * runs once per name, so both share the same cycle of form, page, capture and teardown.
 */
#include "form_samples.h"

#include "gallery.h"

#include "components/form/element_view_registry.h"
#include "core/json.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_registration.h"
#include "modules/process_form/process_form_view.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace tarvik::gallery {

Metric element(const char *json)
{
    return Metric::fromJson(parseJson(QByteArray(json)).toMap());
}

ElementView *sampleView(const Metric &element, StepForm &form, const FormParts *parts,
                        QWidget *page)
{
    // Built on the first call, even when that call brings its own parts, and kept until the
    // program ends.
    static const FormParts alone(processFormElementViews());
    const FormParts &given = parts ? *parts : alone;
    const ElementViewRegistry &views = given.views();
    return views.make(views.viewCode(element), ElementPlace::Step, form, given, page);
}

SampleGrid sampleGrid(const Shot &shot)
{
    // Has no parent yet: the caller owns it until Shot::setPage takes it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    setLookStyle(*page, &processFormStyle);
    const ProcessFormLook &look = processFormLook(*shot.look().theme);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(look.gridMargin, look.gridMargin, look.gridMargin, look.gridMargin);
    grid->setHorizontalSpacing(look.gridGap);
    grid->setVerticalSpacing(look.gridGap);
    grid->setAlignment(Qt::AlignTop);
    // A tablet counts as wide too, so it gets two columns.
    return {page, grid, shot.wide() ? 2 : 1};
}

bool captureStates(Shot &shot, int height, const QStringList &names,
                   const std::function<QWidget *(int state, StepForm &form)> &make)
{
    bool ok = true;
    for (int i = 0; i < names.size(); ++i) {
        StepForm form;
        shot.setPage(make(i, form), height);
        // capture settles a further 50 ms by default, so each picture is taken 150 ms after its
        // page is set.
        Shot::settle(100);
        // A failed capture clears the result but does not stop the remaining states.
        ok &= shot.capture(names[i]);
        // The page goes before the form it reads.
        shot.setPage(new QWidget);
    }
    return ok;
}

bool captureElementColumn(Shot &shot, int height, const QStringList &names,
                          const QList<Metric> &elements, ProcessFormServices &services,
                          const std::function<void(int state, ElementInputs &in)> &fill)
{
    // Each view's inputs point to these parts and to the caller's elements; captureStates deletes
    // the last page before returning, so both outlast the views.
    const FormParts parts = formPartsOf(services);
    return captureStates(shot, height, names, [&](int state, StepForm &form) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        setLookStyle(*page, &processFormStyle);
        const ProcessFormLook &look = processFormLook(*shot.look().theme);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(look.gridMargin, look.gridMargin, look.gridMargin,
                                   look.gridMargin);
        column->setSpacing(look.gridGap * 2);
        for (const Metric &m : elements) {
            ElementInputs in;
            in.metric = m;
            in.key = elementKey(m);
            in.label = elementLabel(&shot.translations(), m);
            in.hasProcess = true;
            in.formElements = &elements;
            in.parts = &parts;
            in.onChanged = [](const Value &) {
            };
            // Runs after the defaults, so it can override them, and before the view reads them.
            // Two elements in three states make six calls, told apart by state and in.metric.
            fill(state, in);
            ElementView *view = sampleView(m, form, &parts, page);
            view->setInputs(in);
            column->addWidget(view);
        }
        // Takes the spare height, keeping the elements together at the top.
        column->addStretch(1);
        return page;
    });
}

} // namespace tarvik::gallery
