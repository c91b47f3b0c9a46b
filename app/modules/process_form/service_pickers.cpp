/*
 * Converts a stored choice of companies and departments into tree node keys, shows it as text, and
 * converts it back when the sheet closes. The functions in service_picker hold the conversions,
 * and ServicePickerView keeps the current keys in m_selection. setInputs fills m_selection from
 * the stored value, a choice in the tree replaces it, and closed turns it into the stored shape
 * for onChanged. Keys carry a prefix when companies are offered and are bare ids otherwise, so the
 * selection, node, value and text functions of one form belong together.
 */
#include "modules/process_form/service_pickers.h"

#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "components/core/tarvik_icons.h"
#include "components/form/element_basics.h"
#include "components/inputs/text_controller.h"
#include "components/kit_look.h"
#include "components/shared/placeholders.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "components/tree/tree_picker.h"
#include "core/utils/utilities.h"
#include "core/value_ids.h"
#include "core/watch.h"
#include "modules/process_form/process_form_view.h"
#include "theme/theme.h"

#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace service_picker {

namespace {

const QString kCompanyPrefix = QStringLiteral("prestataire_");
const QString kDepartmentPrefix = QStringLiteral("service_");

// The integer after a key's prefix; none when the rest is not one.
std::optional<qint64> servicePickerKeyId(const QString &key, const QString &prefix)
{
    // The prefix is looked for anywhere in the key, and all that follows it must parse as one
    // integer: "service_12" gives 12, while "service_" and "service_12a" give none.
    const qsizetype at = key.indexOf(prefix);
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 id = key.mid(at + prefix.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The selection as a list of keys: one key of a single choice counts as a list of it.
QStringList servicePickerKeys(const Value &selection)
{
    // Null and empty text both end as an empty list, so callers need one test for "nothing chosen"
    // in either mode.
    QStringList keys;
    if (selection.isText() && !selection.toText().isEmpty())
        keys.append(selection.toText());
    if (selection.isList()) {
        for (const Value &v : selection.toList())
            keys.append(v.textForm());
    }
    return keys;
}

// The list stored under `key` of a map, empty for a missing key or another shape.
ValueList servicePickerList(const Value &stored, const char *key)
{
    if (!stored.isMap())
        return {};
    const Value &list = stored.toMap().value(MapKey(QString::fromLatin1(key)));
    return list.isList() ? list.toList() : ValueList();
}

std::optional<qint64> servicePickerIdOf(const Value &entry)
{
    return idFromValue(entry, IdForm::Int | IdForm::MapId);
}

// Builds the nodes under one parent by scanning the whole list, then recursing for each match.
// With department 3 at the top and 7 under 3, the call without a parent yields node 3, whose
// recursive call yields 7. `seen` is shared by the whole recursion, so an id gets at most one node
// even if the list repeats it.
QList<Node> departmentChildren(const QList<Service> &departments, std::optional<qint64> parent,
                               const QString &prefix, QSet<qint64> &seen)
{
    QList<Node> out;
    for (const Service &s : departments) {
        if (s.parentId != parent || seen.contains(s.id))
            continue;
        // A department met again below itself ends its branch there.
        seen.insert(s.id);
        Node node;
        node.key = prefix + QString::number(s.id);
        node.label = s.libelle;
        node.expanded = s.expanded.value_or(false);
        node.children = departmentChildren(departments, s.id, prefix, seen);
        // Whether a node is a parent is known only after the recursion, since children already
        // seen elsewhere are left out.
        if (!node.children.isEmpty()) {
            node.parent = true;
            node.icon = TarvikIcons::getIconData(QStringLiteral("icon-documents"));
        }
        out.append(std::move(node));
    }
    return out;
}

} // namespace

QList<Service> ownDepartments(const QList<Service> &departments)
{
    QList<Service> out;
    for (const Service &s : departments) {
        if (!s.createdForEeByClient)
            out.append(s);
    }
    return out;
}

// Climbs from the department to its ancestors, prepending each label: 7 "Atelier" under 3
// "Production" gives "Production/Atelier". `seen` stops the climb when parents form a loop, and an
// ancestor absent from the list ends the path at the last label found.
QString departmentPath(const QList<Service> &departments, qint64 id)
{
    QStringList labels;
    QSet<qint64> seen;
    std::optional<qint64> next = id;
    while (next && !seen.contains(*next)) {
        seen.insert(*next);
        const auto it = std::find_if(departments.begin(), departments.end(),
                                     [&](const Service &s) { return s.id == *next; });
        if (it == departments.end())
            break;
        labels.prepend(it->libelle);
        next = it->parentId;
    }
    return labels.join(u'/');
}

// The tree grows from the roots down, so a department whose parent is not in `departments` is
// never reached and gets no node. This matters when the list was filtered first, as ownDepartments
// does.
QList<Node> departmentNodes(const QList<Service> &departments, const QString &prefix)
{
    QSet<qint64> seen;
    return departmentChildren(departments, std::nullopt, prefix, seen);
}

// Children are not examined: a match deeper in the tree does not bring in its root, and a matching
// root keeps all its children.
QList<Node> searchTopLevel(const QList<Node> &nodes, const QString &search)
{
    if (search.isEmpty())
        return nodes;
    QList<Node> out;
    for (const Node &n : nodes) {
        if (searchWithoutAccents(n.label, search))
            out.append(n);
    }
    return out;
}

// With company 4 and department 9 stored, multiple choice gives ["prestataire_4", "service_9"],
// and single choice gives "prestataire_4", because companies are added first. A stored map without
// usable ids gives an empty list in multiple choice and null in single choice.
Value companyServiceSelection(const Value &stored, bool multiple)
{
    if (stored.isNull() || (stored.isText() && stored.toText().isEmpty()))
        return Value();
    ValueList keys;
    for (const Value &e : servicePickerList(stored, "companyId")) {
        if (e.isInt())
            keys.append(Value(kCompanyPrefix + QString::number(e.toInt())));
    }
    for (const Value &e : servicePickerList(stored, "serviceId")) {
        if (const std::optional<qint64> id = servicePickerIdOf(e))
            keys.append(Value(kDepartmentPrefix + QString::number(*id)));
    }
    if (multiple)
        return Value(keys);
    return keys.isEmpty() ? Value() : keys.first();
}

// The result carries both lists even when one is empty: "service_9" alone becomes an empty
// companyId and a serviceId of [{"id": 9}]. A key whose id does not parse is dropped. Single
// choice uses just the first key.
Value companyServiceValue(const Value &selection, bool multiple)
{
    const QStringList keys = servicePickerKeys(selection);
    if (keys.isEmpty())
        return Value();
    ValueList companies;
    ValueList departments;
    for (const QString &key : multiple ? keys : keys.mid(0, 1)) {
        // The prefix is the sole sign of what a key stands for, so anything without the company
        // prefix is tried as a department.
        if (key.contains(kCompanyPrefix)) {
            if (const std::optional<qint64> id = servicePickerKeyId(key, kCompanyPrefix))
                companies.append(Value(*id));
        } else if (const std::optional<qint64> id = servicePickerKeyId(key, kDepartmentPrefix)) {
            departments.append(Value(ValueMap{{"id", *id}}));
        }
    }
    return Value(ValueMap{{"companyId", companies}, {"serviceId", departments}});
}

QString companyServiceText(const Value &selection, const QList<Provider> &companies,
                           const QList<Service> &departments)
{
    QStringList companyLabels;
    QStringList paths;
    for (const QString &key : servicePickerKeys(selection)) {
        if (key.contains(kCompanyPrefix)) {
            const std::optional<qint64> id = servicePickerKeyId(key, kCompanyPrefix);
            const auto it = std::find_if(companies.begin(), companies.end(),
                                         [&](const Provider &p) { return id && p.id == *id; });
            // A company missing from the list, for instance before its data has arrived, adds an
            // empty label here instead of being skipped.
            companyLabels.append(it == companies.end() ? QString() : it->libelle);
        } else {
            const std::optional<qint64> id = servicePickerKeyId(key, kDepartmentPrefix);
            paths.append(id ? departmentPath(departments, *id) : QString());
        }
    }
    // The two groups are sorted separately so that companies stay ahead of departments whatever
    // their labels.
    std::sort(companyLabels.begin(), companyLabels.end());
    std::sort(paths.begin(), paths.end());
    return joinedValues(companyLabels + paths);
}

// Keys are bare ids, matching the nodes built with an empty prefix: [{"id": 9}, {"id": 12}]
// becomes ["9", "12"]. One entry that is not a map with an id voids the whole selection, not just
// itself.
Value departmentSelection(const Value &stored)
{
    if (!stored.isList() || stored.toList().isEmpty())
        return Value();
    ValueList keys;
    for (const Value &e : stored.toList()) {
        const std::optional<qint64> id = e.isMap() ? servicePickerIdOf(e) : std::nullopt;
        // A list of another shape is no choice.
        if (!id)
            return Value();
        keys.append(Value(QString::number(*id)));
    }
    return Value(keys);
}

// Keys that are not integers are dropped, and if nothing is left the result is null, not an empty
// list.
Value departmentValue(const Value &selection)
{
    ValueList out;
    for (const QString &key : servicePickerKeys(selection)) {
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        if (ok)
            out.append(Value(ValueMap{{"id", id}}));
    }
    return out.isEmpty() ? Value() : Value(out);
}

// Paths keep the order of the selection; unlike companyServiceText, nothing is sorted.
QString departmentText(const Value &selection, const QList<Service> &departments)
{
    QStringList paths;
    for (const QString &key : servicePickerKeys(selection))
        paths.append(departmentPath(departments, key.toLongLong()));
    return joinedValues(paths);
}

} // namespace service_picker

ServicePickerView::ServicePickerView(QStringView viewCode, StepForm &form, QWidget *parent)
    : ElementView(viewCode, form, parent), m_sheet(new ActionSheet(nullptr, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_sheet);
    // The content is given as a function, so the tree is built from the blocs' data at the time
    // the sheet asks for it.
    m_sheet->setContent([this](QWidget *) { return makeContent(); });
    connect(m_sheet, &ActionSheet::closed, this, &ServicePickerView::closed);
}

void ServicePickerView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    // Tested before registerField runs below. Once m_fieldName is set, later calls keep the
    // onChanged taken earlier.
    const bool first = !m_fieldName;
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    m_inputs.metric = inputs.metric;
    m_inputs.key = inputs.key;
    m_inputs.parts = inputs.parts;
    m_inputs.multiple = inputs.multiple;
    // The three reasons to refuse a change are folded into one flag, which setReadOnly uses below.
    m_inputs.disabled = inputs.disabled || inputs.readOnly || inputs.busy;
    // The companies-and-departments picker keeps its own choice while it is shown; the
    // departments picker follows what is stored.
    if ((!m_seen.last() || !withCompanies()) && m_seen.changed(inputs.value)) {
        // isMultiple() reads m_inputs.multiple, so the copies above must come before this
        // conversion.
        m_selection = withCompanies()
                ? service_picker::companyServiceSelection(inputs.value, isMultiple())
                : service_picker::departmentSelection(inputs.value);
    }
    registerField(inputs);
    m_sheet->setLabel(inputs.label);
    m_sheet->setValid(inputs.valid);
    m_sheet->setReadOnly(m_inputs.disabled);
    m_sheet->setValidator(requiredTextCheck(inputs.metric));
    // setInputs can run many times, so m_watching keeps this to one subscription. If the
    // departments bloc is absent now, a later call tries again. The reload matters because the
    // paths shown depend on departments that may arrive after the stored ids.
    if (!m_watching && !withCompanies() && services && services->departments) {
        m_watching = true;
        watch(
                *services->departments, this, [](const ServiceState &s) { return s.data; },
                [this](const auto &, const auto &) { showText(); });
    }
    showText();
}

QList<Provider> ServicePickerView::companies() const
{
    const ProcessFormServices *services = formServices(m_inputs);
    return services && services->providers ? services->providers->state().data : QList<Provider>();
}

QList<Service> ServicePickerView::departments() const
{
    const ProcessFormServices *services = formServices(m_inputs);
    return services && services->departments
            ? service_picker::ownDepartments(services->departments->state().data)
            : QList<Service>();
}

// Companies come first as a flat list, then the department roots. The prefixes keep company 5 and
// department 5 from sharing the key "5", and they must equal kCompanyPrefix and kDepartmentPrefix,
// which the conversions search for.
QList<Node> ServicePickerView::nodes() const
{
    if (!withCompanies())
        return service_picker::departmentNodes(departments(), QString());
    QList<Node> out;
    for (const Provider &p : companies()) {
        Node node;
        node.key = QStringLiteral("prestataire_") + QString::number(p.id);
        node.label = p.libelle;
        out.append(std::move(node));
    }
    out.append(service_picker::departmentNodes(departments(), QStringLiteral("service_")));
    return out;
}

TreePicker *ServicePickerView::picker() const
{
    return m_picker.data();
}

QString ServicePickerView::text() const
{
    return m_sheet->controller()->text();
}

// The text is derived afresh from m_selection and the current bloc data, so it must be called
// after either changes.
void ServicePickerView::showText()
{
    m_sheet->controller()->setText(
            withCompanies()
                    ? service_picker::companyServiceText(m_selection, companies(), departments())
                    : service_picker::departmentText(m_selection, departments()));
}

QWidget *ServicePickerView::makeContent()
{
    // The nodes are taken once and captured by value: each tree built for a search filters this
    // same list, and departments loaded meanwhile do not alter it.
    const QList<Node> all = nodes();
    return new AutocompleteSheet([this, all](const QString &search, QWidget *parent) -> QWidget * {
        auto *box = new QWidget(parent);
        auto *layout = new QVBoxLayout(box);
        const int inset = kitLook().treeSheetInset;
        layout->setContentsMargins(inset, 0, inset, inset);
        if (all.isEmpty()) {
            layout->addWidget(new NoneItem(box));
            return box;
        }
        TreePicker::Options o;
        o.isMultiple = isMultiple();
        o.indent = 8;
        o.parentSelectable = true;
        // m_selection is set first because showText reads it, and because a tree rebuilt for
        // another search starts from it. The field receives the raw keys here; the stored shape
        // follows in closed().
        o.onChanged = [this](const Value &selection) {
            m_selection = selection;
            tellField(selection);
            showText();
            cancelActionSheet(m_picker, isMultiple());
        };
        // TreePicker is given an empty value of the shape its mode uses, a list or a text, in
        // place of null.
        const Value shown = m_selection.isNull()
                ? (isMultiple() ? Value(ValueList()) : Value(QString()))
                : m_selection;
        auto *picker = new TreePicker(service_picker::searchTopLevel(all, search), shown,
                                      std::move(o), currentTheme(), box);
        m_picker = picker;
        layout->addWidget(picker);
        return box;
    });
}

void ServicePickerView::closed()
{
    // Reported at every closing, a choice made or not.
    const Value value = withCompanies()
            ? service_picker::companyServiceValue(m_selection, isMultiple())
            : service_picker::departmentValue(m_selection);
    // Remembered before it is reported, so that the same value coming back through setInputs is
    // compared with what this view already holds.
    m_seen.remember(value);
    tellField(value);
    if (m_inputs.onChanged)
        m_inputs.onChanged(value);
}

} // namespace tarvik
