/*
 * Draws the form elements that pick a status, a supplier or parent processes from a sheet, and two
 * workflow buttons: one creates sub-processes, the other only shows a flag of the step. In the
 * pickers, setInputs() comes first: it stores the inputs the other methods read, registers the
 * form field and starts the watcher once. A pick then updates the view's own choice, the field and
 * the text, tells the owner through onChanged and closes the sheet last. IdPickerView carries the
 * shared sheet and text, while its subclasses supply entries(), chosen() and tapped().
 */
#include "modules/process_form/picker_views.h"

#include "blocs/permission/permission_bloc.h"
#include "blocs/process_form/process_form_catalogs.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "blocs/status/status_cubit.h"
#include "components/core/tarvik_icons.h"
#include "components/form/element_basics.h"
#include "components/inputs/text_controller.h"
#include "components/shared/buttons.h"
#include "components/shared/placeholders.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/option_lists.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "core/value_ids.h"
#include "core/watch.h"
#include "models/access/permission_rules.h"
#include "modules/process_form/choice_look.h"
#include "modules/process_form/process_form_view.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Accepts an integer or a text of one, so 12 and "12" name the same row.
std::optional<qint64> idOf(const Value &value)
{
    return idFromValue(value, IdForm::Int | IdForm::Text);
}

// Call it once per widget: Qt does not replace a layout that a widget already has.
QVBoxLayout *pickerColumn(QWidget *view)
{
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// An id that is not in the list gives an empty text, as happens while the statuses are not loaded
// yet.
QString statusLabel(const QList<Status> &statuses, std::optional<qint64> id)
{
    if (!id)
        return QString();
    for (const Status &s : statuses) {
        if (s.id == *id)
            return s.libelle;
    }
    return QString();
}

} // namespace

// ---- StatusPickerView

StatusPickerView::StatusPickerView(StepForm &form, QWidget *parent)
    : ElementView(kStatusPickerView, form, parent), m_text(new TextController(this)),
      m_sheet(new ActionSheet(m_text, this))
{
    pickerColumn(this)->addWidget(m_sheet);
    // The sheet calls this to get its content, so the list starts from the statuses and the choice
    // of that moment, not those of construction.
    m_sheet->setContent([this](QWidget *parent) -> QWidget * {
        const ProcessFormServices *services = formServices(m_inputs);
        const StatusCubit *cubit = services ? services->statuses : nullptr;
        auto *list = new DropdownList(
                cubit ? getStatus(*cubit) : QList<Status>(), idOf(m_inputs.value),
                [this](qint64 id) { select(id); }, parent);
        // Kept so that refresh() can move the mark and select() can close the sheet.
        m_list = list;
        return list;
    });
}

void StatusPickerView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    // The callback is taken only until the first registration below sets m_fieldName. Later calls
    // renew the other inputs but keep that callback.
    if (!m_fieldName)
        m_inputs.onChanged = inputs.onChanged;
    m_inputs.metric = inputs.metric;
    m_inputs.value = inputs.value;
    m_inputs.parts = inputs.parts;
    ElementInputs registered = inputs;
    const std::optional<qint64> id = idOf(inputs.value);
    // The field holds the id as text, empty for none, while the owner gets an integer: status 12
    // is "12" in the field and 12 in onChanged.
    registered.value = id ? Value(QString::number(*id)) : Value(QString());
    m_form.registerField(inputs.key, registered.value, requiredCheck(inputs.metric));
    m_fieldName = inputs.key;
    m_sheet->setLabel(inputs.label);
    m_sheet->setValid(inputs.valid);
    m_sheet->setReadOnly(inputs.busy);
    m_sheet->setValidator(requiredTextCheck(inputs.metric));
    if (!m_watching && services && services->statuses) {
        m_watching = true;
        watch(
                *services->statuses, this, [](const StatusState &s) { return s.data; },
                [this](const auto &, const auto &) { refresh(); });
    }
    refresh();
}

// Runs after new inputs, after a pick and when the statuses change, so a label missing at first
// appears once its status is loaded.
void StatusPickerView::refresh()
{
    const ProcessFormServices *services = formServices(m_inputs);
    const StatusCubit *cubit = services ? services->statuses : nullptr;
    m_text->setText(statusLabel(cubit ? getStatus(*cubit) : QList<Status>(), idOf(m_inputs.value)));
    if (m_list)
        m_list->setChosen(idOf(m_inputs.value));
}

DropdownList *StatusPickerView::openList() const
{
    // Without an open sheet the answer is null, even if m_list is still set.
    return m_sheet->sheet() ? m_list.data() : nullptr;
}

void StatusPickerView::select(qint64 id)
{
    tellField(Value(QString::number(id)));
    // Changed before the owner has stored anything, because refresh() reads both the label and the
    // mark from m_inputs.value.
    m_inputs.value = Value(id);
    refresh();
    if (m_inputs.onChanged)
        m_inputs.onChanged(Value(id));
    // Closing comes after the choice has been handed on. With no list built or left there is
    // nothing to close.
    if (m_list)
        cancelActionSheet(m_list);
}

// ---- IdPickerView

IdPickerView::IdPickerView(QStringView viewCode, StepForm &form, QWidget *parent)
    : ElementView(viewCode, form, parent), m_text(new TextController(this)),
      m_sheet(new ActionSheet(m_text, this))
{
    pickerColumn(this)->addWidget(m_sheet);
    m_sheet->setContent([this](QWidget *parent) -> QWidget * {
        return new AutocompleteSheet(
                [this](const QString &search, QWidget *holder) -> QWidget * {
                    // Builds the rows for one search text. The choice and the entries are read
                    // anew each time, so ticks made under one search show under the next.
                    auto *list = new QWidget(holder);
                    styleCheckRows(*list);
                    auto *rows = pickerColumn(list);
                    const QList<qint64> picked = chosen();
                    int shown = 0;
                    for (const Entry &e : entries()) {
                        if (!search.isEmpty() && !searchWithoutAccents(e.label, search))
                            continue;
                        // A divider goes before each shown row but the first, so three matches get
                        // two dividers. Entries the search leaves out do not count.
                        if (shown++ > 0) {
                            auto *line = new QFrame(list);
                            line->setProperty("kind", QStringLiteral("checkRowDivider"));
                            rows->addWidget(line);
                        }
                        const qint64 id = e.id;
                        // The key is the id as text; showText() turns it back into a number to set
                        // the row's mark.
                        rows->addWidget(new CheckMarkRow(
                                QString::number(id), e.label, picked.contains(id),
                                [this, id] { tapped(id); }, list));
                    }
                    if (shown == 0)
                        rows->addWidget(new NoneItem(list), 0, Qt::AlignHCenter);
                    rows->addStretch(1);
                    // Points at the latest list, so that openRows() and showText() reach the rows
                    // built last.
                    m_rows = list;
                    return list;
                },
                nullptr, parent);
    });
}

QList<CheckMarkRow *> IdPickerView::openRows() const
{
    if (!m_sheet->sheet() || !m_rows)
        return {};
    return m_rows->findChildren<CheckMarkRow *>();
}

void IdPickerView::showText()
{
    const QList<qint64> picked = chosen();
    QStringList labels;
    // Labels follow the order of the entries, not of the ticks: with 9 and 4 chosen and the
    // entries 4 "A" and 9 "B", A comes before B. A chosen id without an entry is missing from the
    // text but stays chosen.
    for (const Entry &e : entries()) {
        if (picked.contains(e.id))
            labels.append(e.label);
    }
    m_text->setText(joinedValues(labels));
    if (m_rows) {
        // Marks are set on the existing rows instead of building the list again, which leaves the
        // open sheet and its search as they are.
        for (CheckMarkRow *row : m_rows->findChildren<CheckMarkRow *>())
            row->setChecked(picked.contains(row->key().toLongLong()));
    }
}

void IdPickerView::closeSheet()
{
    if (m_rows)
        cancelActionSheet(m_rows, multipleChoice());
}

// ---- SupplierPickerView

SupplierPickerView::SupplierPickerView(StepForm &form, QWidget *parent)
    : IdPickerView(kSupplierPickerView, form, parent)
{ }

void SupplierPickerView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    if (!m_fieldName)
        m_inputs.onChanged = inputs.onChanged;
    m_inputs.metric = inputs.metric;
    m_inputs.parts = inputs.parts;
    // The shown supplier follows what is stored.
    if (m_seen.changed(inputs.value)) {
        // Reached only when the stored value differs from the one last seen, so a redraw with the
        // old value does not undo a tap the owner has not stored yet.
        m_chosen = idOf(inputs.value);
    }
    ElementInputs registered = inputs;
    registered.value = m_chosen ? Value(QString::number(*m_chosen)) : Value(QString());
    registerField(registered);
    m_sheet->setLabel(inputs.label);
    m_sheet->setValid(inputs.valid);
    m_sheet->setReadOnly(inputs.busy);
    m_sheet->setValidator(requiredTextCheck(inputs.metric));
    if (!m_watching && services && services->catalogs) {
        // The flag keeps later calls from adding further watchers. It is set only once the
        // catalogs are there, so a first call without them does not lose the watch.
        m_watching = true;
        watch(
                *services->catalogs, this, [](const FormCatalogState &s) { return s.suppliers; },
                [this](const auto &, const auto &) { showText(); });
    }
    showText();
}

QList<IdPickerView::Entry> SupplierPickerView::entries() const
{
    const ProcessFormServices *services = formServices(m_inputs);
    QList<Entry> out;
    if (services && services->catalogs) {
        for (const Supplier &s : getSuppliers(services->catalogs->state()))
            out.append({s.id, s.libelle});
    }
    return out;
}

QList<qint64> SupplierPickerView::chosen() const
{
    return m_chosen ? QList<qint64>{*m_chosen} : QList<qint64>();
}

void SupplierPickerView::tapped(qint64 id)
{
    // Tapping the chosen supplier again clears it. With 5 chosen, a tap on 5 gives the owner null
    // and the field an empty text; a tap on 8 gives 8 and "8".
    m_chosen = m_chosen == id ? std::nullopt : std::optional<qint64>(id);
    const Value value = m_chosen ? Value(*m_chosen) : Value();
    tellField(m_chosen ? Value(QString::number(*m_chosen)) : Value(QString()));
    showText();
    if (m_inputs.onChanged)
        m_inputs.onChanged(value);
    closeSheet();
}

// ---- AssignWorkflowView

AssignWorkflowView::AssignWorkflowView(StepForm &form, QWidget *parent)
    : IdPickerView(kAssignWorkflowView, form, parent)
{ }

QList<qint64> AssignWorkflowView::selectionOf(const Value &value, bool multiple)
{
    // Items that hold no id are skipped: "x", 7, 9 gives 7, 9 when several are allowed and 7 alone
    // otherwise. A value that is no list counts as a list of one.
    QList<qint64> out;
    if (value.isNull())
        return out;
    if (value.isList()) {
        for (const Value &v : value.toList()) {
            if (const std::optional<qint64> id = idOf(v))
                out.append(*id);
            // Tested on what was found, not on the position, so an unreadable first item does not
            // end the search.
            if (!multiple && !out.isEmpty())
                break;
        }
        return out;
    }
    if (const std::optional<qint64> id = idOf(value))
        out.append(*id);
    return out;
}

void AssignWorkflowView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    if (!m_fieldName)
        m_inputs.onChanged = inputs.onChanged;
    m_inputs.metric = inputs.metric;
    m_inputs.value = inputs.value;
    m_inputs.parts = inputs.parts;
    // Set before fieldValue() below, which reads the choice through chosen() and so needs both
    // this flag and m_inputs.value.
    m_multiple = isMultiple(inputs.metric);
    // A field of its own, so that a mandatory parent holds the step's validation back.
    ElementInputs registered = inputs;
    registered.value = fieldValue();
    registerField(registered);
    // Told on each call, so the field follows the stored value and not only its first state.
    tellField(registered.value);
    m_sheet->setLabel(inputs.label);
    m_sheet->setValid(inputs.valid);
    m_sheet->setReadOnly(inputs.busy);
    m_sheet->setValidator(requiredTextCheck(inputs.metric));
    if (services && m_askedFor != inputs.metric.id) {
        // The parents are asked for once per metric, so a redraw with the same id adds no second
        // event. The id is noted first, so that a call back into here during add() would not ask
        // again.
        m_askedFor = inputs.metric.id;
        services->engine.add(ProcessParentGetEvent{inputs.metric.id});
    }
    if (!m_watching && services) {
        m_watching = true;
        const qint64 id = inputs.metric.id;
        watch(
                services->engine, this,
                [id](const ProcessFormulaState &s) { return selectParentProcesses(s, id); },
                [this](const auto &, const auto &) { showText(); });
    }
    showText();
}

QList<IdPickerView::Entry> AssignWorkflowView::entries() const
{
    const ProcessFormServices *services = formServices(m_inputs);
    QList<Entry> out;
    if (!services)
        return out;
    // A process without a name is listed by its number.
    for (const Process &p : selectParentProcesses(services->engine.state(), m_inputs.metric.id))
        out.append({p.id, p.name.value_or(p.number)});
    return out;
}

QList<qint64> AssignWorkflowView::chosen() const
{
    return selectionOf(m_inputs.value, m_multiple);
}

void AssignWorkflowView::tapped(qint64 id)
{
    QList<qint64> picked = chosen();
    Value value;
    // With several allowed, a tap toggles the id: 4, 7 becomes 7 after a tap on 4, and an empty
    // list after another on 7.
    if (m_multiple) {
        if (picked.contains(id))
            picked.removeAll(id);
        else
            picked.append(id);
        ValueList list;
        for (qint64 p : picked)
            list.append(Value(p));
        value = Value(std::move(list));
    } else {
        // With one allowed, a tap on the chosen id clears the choice to null and a tap on another
        // replaces it.
        value = picked.contains(id) ? Value() : Value(id);
    }
    // Stored first, since fieldValue() and showText() both read the choice back from
    // m_inputs.value.
    m_inputs.value = value;
    tellField(fieldValue());
    showText();
    if (m_inputs.onChanged)
        m_inputs.onChanged(value);
    closeSheet();
}

Value AssignWorkflowView::fieldValue() const
{
    ValueList ids;
    for (qint64 id : chosen())
        ids.append(Value(id));
    // No choice is null for the field, not an empty list. The owner does get an empty list from
    // tapped() when the last of several is unticked.
    return ids.isEmpty() ? Value() : Value(std::move(ids));
}

// ---- ButtonCreateWorkflowView

namespace {

// Reads ids given as integers or as texts and skips the rest: 3, "4", "x" gives 3, 4.
QList<qint64> intsOf(const ValueList &list)
{
    QList<qint64> out;
    for (const Value &v : list) {
        if (const std::optional<qint64> id = idOf(v))
            out.append(*id);
    }
    return out;
}

// Both workflow buttons are made here, so they share height, weight and the label in capitals. The
// button belongs to the parent.
BaseButton *workflowButton(const QString &label, bool disabled, std::function<void()> pressed,
                           QWidget *parent)
{
    auto *button = new BaseButton({.label = label.toUpper(),
                                   .height = choiceLook().buttonHeight,
                                   .disabled = disabled,
                                   .fontWeight = 400,
                                   // The primary colour: grey is the look of a button that
                                   // cannot run.
                                   .onPressed = std::move(pressed)},
                                  parent);
    return button;
}

} // namespace

ButtonCreateWorkflowView::ButtonCreateWorkflowView(StepForm &form, QWidget *parent)
    : ElementView(kButtonCreateWorkflowView, form, parent), m_column(pickerColumn(this))
{ }

void ButtonCreateWorkflowView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    // This view registers no field and writes no value, so only what refresh(), allowedModels()
    // and press() read is kept.
    m_inputs.metric = inputs.metric;
    m_inputs.label = inputs.label;
    m_inputs.parts = inputs.parts;
    if (!m_watching && services && services->catalogs) {
        m_watching = true;
        watch(
                *services->catalogs, this, [](const FormCatalogState &s) { return s.workflows; },
                [this](const auto &, const auto &) { refresh(); });
        // Rights are watched as well, because allowedModels() filters by them and the button may
        // have to change between enabled and disabled.
        if (services->permissions)
            watch(
                    *services->permissions, this,
                    [](const PermissionState &s) { return s.permission; },
                    [this](const auto &, const auto &) { refresh(); });
    }
    refresh();
}

// Lists the models that may be created under the current process: the configured ids, cut down to
// those that are loaded and permitted. Without catalogs or a process the list is empty, which
// disables the button in refresh() and makes press() do nothing.
QList<qint64> ButtonCreateWorkflowView::allowedModels() const
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services || !services->catalogs)
        return {};
    const ProcessFormulaState &s = services->engine.state();
    const std::optional<Process> &process = selectProcess(s);
    if (!process)
        return {};
    const FormCatalogState &catalogs = services->catalogs->state();
    const std::optional<Workflow> model = getWorkflow(catalogs, process->workflow.id);
    QList<qint64> ids;
    const MetricConfig *config = m_inputs.metric.config ? &*m_inputs.metric.config : nullptr;
    // The metric's own list wins whenever it is set, even when it is empty. The children named by
    // the process's model count only when the metric has no list.
    if (config && config->workflowIds) {
        ids = intsOf(*config->workflowIds);
    } else if (model && model->config) {
        const Value &children = model->config->value(MapKey("childrenWorkflowIds"));
        if (children.isList())
            ids = intsOf(children.toList());
    }
    // A named map, since rights may refer to it until the end of the method. Without a permission
    // service, canCreate() is asked with this empty map.
    const PermissionMap none;
    const PermissionMap &rights
            = services->permissions ? getPermission(*services->permissions) : none;
    QList<qint64> out;
    // In the order of the loaded models.
    for (const Workflow &w : getWorkflows(catalogs)) {
        // Going through the loaded models drops configured ids that are not loaded, and an id
        // configured twice adds nothing.
        if (!ids.contains(w.id))
            continue;
        // The right is looked up per page and model: for model 12 the key is the encoded page id
        // followed by "-12".
        const QString key = encodePermissionKey(process->pageId, QStringLiteral("page-"))
                + QStringLiteral("-") + QString::number(w.id);
        if (canCreate(rights, key))
            out.append(w.id);
    }
    return out;
}

void ButtonCreateWorkflowView::refresh()
{
    const ProcessFormServices *services = formServices(m_inputs);
    bool modelLoaded = false;
    if (services && services->catalogs) {
        const std::optional<Process> &process = selectProcess(services->engine.state());
        modelLoaded = process
                && getWorkflow(services->catalogs->state(), process->workflow.id).has_value();
    }
    // The process's own model has to be loaded too. allowedModels() alone does not ensure that,
    // since a metric with its own list of workflows never looks at the model.
    const bool disabled = !modelLoaded || allowedModels().isEmpty();
    // The button is built anew only when its label or its disabled state differs from what is
    // shown, so most state changes leave it in place.
    if (!m_shown.changed({m_inputs.label, disabled}))
        return;
    // A deleted widget leaves its layout by itself, so the column holds one button at a time.
    delete m_button;
    m_button = workflowButton(
            m_inputs.label, disabled, [this] { press(); }, this);
    m_column->addWidget(m_button);
}

void ButtonCreateWorkflowView::create(qint64 modelId)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services)
        return;
    // The current process becomes the parent of the new one; without a current process the event
    // carries no parent.
    const std::optional<qint64> parent = selectProcessId(services->engine.state());
    SubProcessCreateEvent event;
    event.workflowModelId = modelId;
    event.route = QStringLiteral("linkWorkflow");
    event.parentId = parent;
    services->engine.add(std::move(event));
}

void ButtonCreateWorkflowView::press()
{
    // Worked out again at the press, because the button shows only the state of the last
    // refresh().
    const QList<qint64> allowed = allowedModels();
    if (allowed.isEmpty())
        return;
    // A single allowed model leaves nothing to choose, so it is created without a sheet.
    if (allowed.size() == 1) {
        create(allowed.first());
        return;
    }
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("workflowChoice"));
    styleCheckRows(*sheet);
    setLookStyle(*sheet, &choiceStyle);
    auto *rows = new QVBoxLayout(sheet);
    auto *title = new QLabel(uiText(u"Nouveau workflow"), sheet);
    title->setProperty("kind", QStringLiteral("choiceLabel"));
    rows->addWidget(title);
    // A non-empty allowed list proves that the services and the catalogs are there, which is why
    // neither is checked again.
    for (const Workflow &w : getWorkflows(formServices(m_inputs)->catalogs->state())) {
        if (!allowed.contains(w.id))
            continue;
        const qint64 id = w.id;
        // The row's handler guards the view and the sheet separately: creation needs the view,
        // closing needs only the sheet, and either may be gone by the time of the tap or after
        // create().
        QPointer<ButtonCreateWorkflowView> self(this);
        QPointer<QWidget> context(sheet);
        auto *row = new CheckMarkRow(
                QString::number(id), w.libelle, false,
                [self, context, id] {
                    if (self)
                        self->create(id);
                    if (context)
                        cancelActionSheet(context);
                },
                sheet);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    BottomSheet::open(this, sheet);
}

// ---- ButtonSequencingView

ButtonSequencingView::ButtonSequencingView(StepForm &form, QWidget *parent)
    : ElementView(kButtonSequencingView, form, parent), m_frame(new QWidget(this)),
      m_icon(new QLabel(m_frame)), m_required(new RequiredMessage(this))
{
    setLookStyle(*this, &choiceStyle);
    QVBoxLayout *layout = pickerColumn(this);
    layout->setSpacing(choiceLook().requiredTop);
    // This layout is for the button alone. The icon stays out of it and is placed by placeIcon(),
    // so that it can lie over the button.
    pickerColumn(m_frame);
    layout->addWidget(m_frame);
    layout->addWidget(m_required);
    m_icon->setProperty("kind", QStringLiteral("sequencingIcon"));
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(choiceLook().iconSize);
    m_icon->setFont(font);
    m_icon->setText(TarvikIcons::getIconData(QStringLiteral("icon-lien")));
    m_icon->hide();
    m_required->hide();
}

void ButtonSequencingView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    const std::optional<ProcessStep> step
            = services ? selectStep(services->engine.state()) : std::nullopt;
    // No step, or a step without the flag, counts as not sequencing. The field then holds null,
    // not false.
    const bool sequencing = step && step->isUseSequencing.value_or(false);
    ElementInputs registered = inputs;
    registered.value = sequencing ? Value(true) : Value();
    registerField(registered);
    // The step's flag decides, whatever was typed.
    tellField(registered.value);
    if (m_shown.changed(inputs.label)) {
        delete m_button;
        // Built disabled and without a handler: the button only carries the label, and the icon
        // over it tells whether sequencing is on.
        m_button = workflowButton(inputs.label, true, {}, m_frame);
        m_frame->layout()->addWidget(m_button);
    }
    m_icon->setVisible(sequencing);
    // A new child widget is stacked above its older siblings, so after a label change the new
    // button would cover the icon without this.
    m_icon->raise();
    m_required->setVisible(isMandatory(inputs.metric) && !inputs.valid);
    placeIcon();
}

void ButtonSequencingView::resizeEvent(QResizeEvent *event)
{
    ElementView::resizeEvent(event);
    // No layout manages the icon, so it has to be moved by hand when the width changes.
    placeIcon();
}

void ButtonSequencingView::placeIcon()
{
    // Sized first, since the position below depends on the icon's width.
    m_icon->adjustSize();
    const ChoiceLook &look = choiceLook();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Keeps the gap at the end of the reading direction. With a frame 300 wide, an icon 20 wide
    // and iconEnd at 10, x is 300 - 10 - 20 = 270, and 10 from right to left.
    const int x = rtl ? look.iconEnd : m_frame->width() - look.iconEnd - m_icon->width();
    m_icon->move(x, look.iconTop);
}

} // namespace tarvik
