/*
 * Shows the elements of one process step as a grid of views and keeps that grid current with the
 * engine. A published state is cut down to a FormSlice, and a changed slice or sign-in queues a
 * rebuild, which works out the rights, reuses the views that still fit and hands each one new
 * inputs. A value reported by a view comes back through onChanged to changeValue, which passes it
 * to the creator's values, a pointer's target, and the group callback or the engine. Views can
 * hold values back, so they are flushed before validation and deleted while the form is still
 * whole.
 */
#include "modules/process_form/process_form_view.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_form/process_form_catalogs.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "blocs/process_list/process_bloc.h"
#include "blocs/status/status_cubit.h"
#include "blocs/user/user_bloc.h"
#include "blocs/workflow/workflow_bloc.h"
#include "components/form/element_view_registry.h"
#include "components/layout/responsive.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/watch.h"
#include "modules/process_form/process_form_look.h"
#include "services/process/pointer/pointer_strategies.h"
#include "services/process/process_permission.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollArea>

namespace tarvik {

namespace {

// What the form shows of the engine: a publication that changes none of it rebuilds nothing.
struct FormSlice
{
    QList<Metric> metrics;
    ValueMap rawData;
    ValueMap validator;
    bool loading = false;
    QList<ProcessDetail> details;
    qint64 stepIndex = 0;
    std::optional<Process> process;

    // The defaulted comparison covers each member, so a member added to the slice takes part in
    // deciding on a rebuild without further code.
    friend bool operator==(const FormSlice &, const FormSlice &) = default;
};

FormSlice sliceOf(const ProcessFormulaState &s)
{
    // Filled by position: the order here must follow the order in which FormSlice declares its
    // members.
    return {s.metrics, s.rawData, s.validator, isLoading(s), s.steps, s.stepIndex, s.process};
}

ElementsById elementsById(const MetricsById &metrics)
{
    ElementsById out;
    for (const Metric &m : metrics)
        out.insert(m.id, m);
    return out;
}

} // namespace

// The engine, the sign-in and the element view registry are fetched outside any try, so a
// RegistryError from one of them reaches the caller. The other services may end up null, and the
// notices fall back to QuietNotify.
ProcessFormServices ProcessFormServices::from(Registry &registry,
                                              const TranslationService *translations,
                                              Navigator *navigator)
{
    // The signer lists load on demand: made here unless the registry cannot serve them.
    UserBloc *users = nullptr;
    try {
        users = &registry.get<UserBloc>();
    } catch (const RegistryError &) {
        users = nullptr;
    }
    // The lists exist once the sign-in has started loading them.
    ProcessFormServices services{registry.get<ProcessFormulaBloc>(),
                                 registry.get<AuthenticationBloc>(),
                                 translations,
                                 registry.peek<StatusCubit>(),
                                 registry.peek<ProcessFormCatalogs>(),
                                 registry.peek<PermissionBloc>(),
                                 users,
                                 partOr<QuietNotify>(registry.peek<Notify>())};
    // A RegistryError costs only this one pointer; the form still opens. The equipment and the
    // processes below are handled the same way.
    try {
        services.tableau = &registry.get<TableauBloc>();
    } catch (const RegistryError &) {
        services.tableau = nullptr;
    }
    services.providers = registry.peek<ProviderBloc>();
    services.departments = registry.peek<ServiceBloc>();
    try {
        services.equipment = &registry.get<EquipmentBloc>();
    } catch (const RegistryError &) {
        services.equipment = nullptr;
    }
    try {
        services.processes = &registry.get<ProcessBloc>();
    } catch (const RegistryError &) {
        services.processes = nullptr;
    }
    // The parts open screens through the root navigator unless the host names its own.
    if (!navigator)
        navigator = registry.peek<Navigator>();
    // Made last, once the navigator is settled. The parts receive the address of the notifier
    // itself, not of the wrapper in services, so returning services by value leaves that address
    // good.
    services.parts = registry.get<ElementViewRegistry>().makeParts(
            {registry, navigator, &services.notify.get(), translations});
    return services;
}

// Adds the services to a copy of their parts. This is where formServices finds them again, through
// the parts pointer in a view's inputs.
FormParts formPartsOf(ProcessFormServices &services)
{
    FormParts parts = services.parts;
    parts.use(services);
    return parts;
}

// Steps after the shown one do not matter, and an unset isValid counts as not validated. With
// index 2, the flags true, false, false lock the step at i = 1; true, true, false leave it open;
// true, true, true lock it at i = 2. An empty step list gives no lock.
bool stepLock(const ProcessFormulaState &state)
{
    const qint64 index = state.stepIndex;
    for (qint64 i = 0; i < state.steps.size(); ++i) {
        const bool valid = state.steps.at(i).isValid.value_or(false);
        if (i == index && valid)
            return true;
        if (i < index && !valid)
            return true;
    }
    return false;
}

// The parts are built from the member m_services, not from the parameter that was moved from,
// because they refer to the services for as long as they live. Members are initialised in
// declaration order, so m_services must stay declared before m_parts.
ProcessFormView::ProcessFormView(ProcessFormServices services, ProcessFormInputs inputs,
                                 QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_inputs(std::move(inputs)),
      m_parts(formPartsOf(m_services)), m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("processForm"));
    if (!m_inputs.hostStyled)
        setLookStyle(*this, &processFormStyle);
    const ProcessFormLook &look = processFormLook();
    m_grid->setContentsMargins(look.gridMargin, look.gridMargin, look.gridMargin, look.gridMargin);
    m_grid->setHorizontalSpacing(look.gridGap);
    m_grid->setVerticalSpacing(look.gridGap);
    m_grid->setAlignment(Qt::AlignTop);
    // Set before the watches, whose callbacks call it. Several changes within one turn of the
    // event loop end in a single rebuild.
    m_queueRebuild = oncePerTurn(this, [this] { rebuild(); });
    m_watches.watch(m_services.engine, &sliceOf,
                    [this](const FormSlice &, const FormSlice &) { m_queueRebuild(); });
    m_watches.watch(
            m_services.authentication,
            [](const AuthenticationState &s) { return s.authentication; },
            [this](const auto &, const auto &) { m_queueRebuild(); });
    // The first build is not queued, so the views exist when the constructor returns.
    rebuild();
}

ProcessFormView::~ProcessFormView()
{
    // The views hand what they still hold to changeValue, which needs this form whole.
    const QList<ElementView *> views = m_views.values();
    // Emptied before the views are deleted, so that a lookup made while they hand over their
    // values cannot return one that is being destroyed.
    m_views.clear();
    qDeleteAll(views);
}

// Rebuilds at once instead of queuing, so the views already follow the new lock when this returns;
// an unchanged lock costs nothing.
void ProcessFormView::setLock(bool lock)
{
    if (m_inputs.lock == lock)
        return;
    m_inputs.lock = lock;
    rebuild();
}

void ProcessFormView::flush()
{
    // Loops over a list of its own, since each delivered value runs changeValue, and whatever
    // reacts to it, while the loop is still going.
    const QList<ElementView *> views = m_views.values();
    for (ElementView *view : views)
        view->flush();
}

StepForm::Result ProcessFormView::saveAndValidate(const QStringList &except)
{
    // Without this the validation would judge values older than what the user last entered.
    flush();
    StepForm::Result result = m_form.validate(except);
    // The keys stand in grid order, so the first one with an error belongs to the first invalid
    // element on screen. The loop ends there, whether or not a view was found for it.
    for (const QString &key : std::as_const(m_order)) {
        if (!result.errors.contains(key))
            continue;
        if (ElementView *view = m_views.value(key)) {
            // The form has no scroll area of its own, so the nearest one around the view is looked
            // up. If there is none, only the focus moves.
            for (QWidget *up = view->parentWidget(); up; up = up->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                    scroll->ensureWidgetVisible(view);
                    break;
                }
            }
            // The view's first control that takes the focus, else the view itself.
            QWidget *target = view;
            for (QWidget *child : view->findChildren<QWidget *>()) {
                // Passes over labels and other children that cannot be reached with the Tab key; a
                // control that accepts focus by click alone does not count either.
                if (child->focusPolicy() & Qt::TabFocus) {
                    target = child;
                    break;
                }
            }
            target->setFocus(Qt::OtherFocusReason);
        }
        break;
    }
    return result;
}

// The reference may lead into the engine's state, so it must not be kept across an event that
// replaces that state.
const QList<Metric> &ProcessFormView::elements() const
{
    return m_inputs.elements ? *m_inputs.elements : m_services.engine.state().metrics;
}

ElementInputs ProcessFormView::inputsFor(const Metric &m, const ProcessFormulaState &state,
                                         const ValueMap &values, bool detailValidated,
                                         bool landscape) const
{
    ElementInputs in;
    in.metric = m;
    in.key = elementKey(m);
    // A pointer element's value is read from the process through its origin; on a tab the getter
    // is wrapped with the value path. Without an open process it falls back to the stored value,
    // like an ordinary element.
    if (m.origin && state.process) {
        // The pointer element itself knows where its value lives, not the element it shows.
        std::unique_ptr<GetterStrategy> getter
                = GetterStrategyFactory::create(*state.process, *m.origin);
        in.value = m_inputs.valuePath.isEmpty()
                ? getter->getValue()
                : StepMultiGetter(m_inputs.valuePath, std::move(getter)).getValue();
    } else {
        in.value = storedValue(values, m, in.key);
    }
    // Uses the rights held in m_mayEdit and m_mayFill, so rebuild has to work them out before it
    // calls this method.
    const ElementEditState edit = elementEditState(
            m, {m_mayEdit, m_mayFill, m_inputs.lock, detailValidated, isLoading(state)});
    in.readOnly = edit.readOnly;
    in.disabled = edit.disabled;
    in.busy = edit.busy;
    in.loading = isLoading(state);
    // Judges the value read above, so in.value must be set by now.
    in.valid = isElementValid(in.value, m, selectValidator(state));
    in.label = elementLabel(m_services.translations, m);
    in.multiple = isMultiple(m);
    in.landscape = landscape;
    in.formLock = m_inputs.lock;
    // The elements, the values and the parts are passed as addresses, not copies; each rebuild
    // passes them again for the state then in force.
    in.formElements = &elements();
    in.values = &values;
    in.hasProcess = state.process.has_value();
    in.parts = &m_parts;
    if (state.process) {
        in.processStatus = state.process->status;
        in.processNumber = state.process->number;
    }
    const qint64 id = m.id;
    // The guard turns the callback into a no-op once the form is gone. It is still set while the
    // form's own destructor body runs, so values handed over there do arrive. The cast is needed
    // because this method is const and changeValue is not.
    QPointer<ProcessFormView> self(const_cast<ProcessFormView *>(this));
    in.onChanged = [self, id](const Value &value) {
        if (self)
            self->changeValue(id, value);
    };
    return in;
}

// Goes in a fixed order: the rights, which inputsFor reads, then the views matched by key, then
// the grid, which is filled afresh each time.
void ProcessFormView::rebuild()
{
    const ProcessFormulaState &state = m_services.engine.state();
    const WindowMetrics metrics = Responsive::metricsOf(*this);
    const bool phone = Responsive::isMobile(metrics) && !Responsive::isDesktop(metrics);
    const bool landscape = Responsive::isLandscape(metrics);
    // Remembered so that resizeEvent can tell a change of class from a mere change of size.
    m_class = std::pair{phone, landscape};
    const ValueMap &values = m_inputs.values ? *m_inputs.values : state.rawData;

    // Cleared first, so that without an open process neither right is left over from an earlier
    // build.
    m_mayEdit = false;
    m_mayFill = false;
    const std::optional<Authentication> &auth = m_services.authentication.state().authentication;
    if (state.process) {
        const QList<ProcessAuthorization> rules
                = selectProcessAuthorities(state).value_or(QList<ProcessAuthorization>());
        // Built from the state's groupMetrics rather than the shown elements, so a form with its
        // own element list hands the permission checks the same elements.
        const ElementsById byId = elementsById(state.groupMetrics);
        const Authentication *user = auth ? &*auth : nullptr;
        m_mayEdit = ProcessPermission::hasEditPermission(user, rules, byId, *state.process,
                                                         state.steps, values);
        m_mayFill = ProcessPermission::hasActionPermission(user, rules, byId, *state.process,
                                                           state.steps, values,
                                                           ProcessPermission::kEditType);
    }
    const std::optional<ProcessDetail> detail = selectProcessDetail(state);
    const bool detailValidated = detail && detail->isValid.value_or(false);

    const QList<Metric> shown = shownElements(elements(), phone, m_inputs.tabId);
    const ElementViewRegistry &views = m_parts.views();
    QHash<QString, ElementView *> kept;
    QStringList order;
    QList<ElementView *> tiles;
    for (const Metric &m : shown) {
        const QString key = elementKey(m);
        if (kept.contains(key))
            continue; // one view per key
        const QString code = views.viewCode(m, state.process.has_value());
        // Taking the view out of m_views means that what remains there after the loop is exactly
        // the views no shown element uses any more.
        ElementView *view = m_views.take(key);
        // The code can change for the same key, for it also depends on whether a process is open.
        // A view of another code cannot be reused and is replaced.
        if (view && view->viewCode() != code) {
            delete view;
            view = nullptr;
        }
        if (!view)
            view = views.make(code, ElementPlace::Step, m_form, m_parts, this);
        // The element it shows, for tools that look the form over.
        view->setProperty("elementKey", key);
        // Reused views get new inputs too; that is how changed values, rights and locks reach them
        // without a new widget.
        view->setInputs(inputsFor(m, state, values, detailValidated, landscape));
        kept.insert(key, view);
        order.append(key);
        tiles.append(view);
    }
    // Views of elements no longer shown go, after handing over what they still hold.
    const QList<ElementView *> gone = m_views.values();
    // The new views and order are in place before the old views are deleted, because their last
    // values come back through changeValue.
    m_views = kept;
    m_order = order;
    qDeleteAll(gone);

    // Deletes only the layout's items; the widgets stay children of the form and are placed again
    // below.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    const int columns = landscape ? 3 : 1;
    // Sets all three columns, since a stretch from an earlier landscape build would otherwise keep
    // room for empty columns. Portrait gives 1, 0, 0.
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    int row = 0;
    int column = 0;
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        const Metric &m = shown.at(i);
        const int span = landscape ? landscapeSpan(m) : 1;
        // A tile that does not fit in the rest of the row starts the next one. In landscape, spans
        // 1, 1, 2 put the third tile at 2 + 2 = 4 > 3, so it goes to row 1, column 0, and column 2
        // of row 0 stays empty.
        if (column + span > columns) {
            ++row;
            column = 0;
        }
        m_grid->addWidget(tiles.at(i), row, column, 1, span, Qt::AlignTop);
        // A new tile of a form on screen; in a form not yet shown it shows with the form, and
        // showing it now would lay it out on its own first.
        if (isVisible() && tiles.at(i)->isHidden())
            tiles.at(i)->show();
        column += span;
        if (column >= columns) {
            ++row;
            column = 0;
        }
    }
    // Sent last, so that a receiver finds the rights, the views and the grid already renewed.
    Q_EMIT rebuilt();
}

void ProcessFormView::changeValue(qint64 elementId, const Value &value, bool isGroup)
{
    const QString id = QString::number(elementId);
    // A change flagged as a group's leaves the creator's map untouched but still takes the steps
    // below.
    if (!isGroup && m_inputs.values)
        m_inputs.values->insert(MapKey(id), value);
    // A copy: the events below may replace the engine's state the elements live in.
    std::optional<Metric> element;
    // An id that is not among the elements leaves this empty: the pointer part is skipped, and the
    // engine's event carries no data type.
    for (const Metric &m : elements()) {
        if (m.id == elementId) {
            element = m;
            break;
        }
    }
    if (element && element->origin) {
        if (const std::optional<Process> &process = m_services.engine.state().process) {
            std::unique_ptr<UpdaterStrategy> updater
                    = UpdaterFactory::create(*process, *element->origin);
            // The actions are worked out in full before any event is added, because the process is
            // a reference into the engine's state.
            const ActionList actions = m_inputs.valuePath.isEmpty()
                    ? updater->getUpdateActions(value)
                    : InStepMultiUpdater(m_inputs.valuePath, std::move(updater))
                              .getUpdateActions(value);
            m_services.engine.add(RunActionsEvent{actions});
            // The boards show the element the pointer writes into too.
            if (m_services.processes)
                m_services.processes->add(ProcessRunActions{actions});
        }
    }
    // A group's change ends here without a value event to the engine, though the actions of a
    // pointer element have already been sent.
    if (m_inputs.onGroupChange) {
        m_inputs.onGroupChange(ValueMap{{MapKey(id), value}});
        return;
    }
    m_services.engine.add(
            ProcessValueChangeEvent{elementId, value, m_inputs.tabId,
                                    element ? element->dataType : std::optional<QString>()});
}

void ProcessFormView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const WindowMetrics metrics = Responsive::metricsOf(*this);
    const std::pair<bool, bool> now{Responsive::isMobile(metrics)
                                            && !Responsive::isDesktop(metrics),
                                    Responsive::isLandscape(metrics)};
    // Resizing within one class only stretches the grid. The rebuild is queued so that no view is
    // created or deleted in the middle of a resize.
    if (m_class != now)
        m_queueRebuild();
}

} // namespace tarvik
