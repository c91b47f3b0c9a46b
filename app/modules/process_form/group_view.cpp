/*
 * Draws a group's options as radio or checkbox tiles, with a nested form under a chosen option.
 * One working map, m_local, holds the chosen options' names and the nested values; redraw() builds
 * the rows from it. A tile calls choose() and a nested form calls nestedChanged(): both write into
 * the map and report it whole through onChanged. setInputs() takes over the stored map at first,
 * and later only when it was changed from outside. Nested forms may hold undelivered edits, so
 * they are flushed before their widgets are deleted.
 */
#include "modules/process_form/group_view.h"

#include "components/inputs/base_input.h"
#include "components/shared/tiles.h"
#include "components/sheets/option_lists.h"
#include "core/watch.h"
#include "modules/process_form/choice_look.h"
#include "modules/process_form/choice_rules.h"
#include "modules/process_form/process_form_view.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {

namespace {

ValueMap mapOf(const Value &value)
{
    // No entry, or an empty list as some servers send it, is an empty group.
    return value.isMap() ? value.toMap() : ValueMap();
}

Value idList(const QList<qint64> &ids)
{
    // An empty selection becomes null, because isElementValid counts an empty list as a filled
    // value.
    if (ids.isEmpty())
        return Value();
    ValueList list;
    for (qint64 id : ids)
        list.append(Value(id));
    return Value(std::move(list));
}

} // namespace

GroupView::GroupView(StepForm &form, QWidget *parent)
    : ElementView(kGroupView, form, parent), m_items(new QVBoxLayout)
{
    // The rules before the parts: each part is then styled once.
    setLookStyle(*this, &choiceStyle);
    m_title = new LeadingLabel(this);
    m_required = new RequiredMessage(this);
    const ChoiceLook &look = choiceLook();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(look.labelGap);
    m_title->setProperty("kind", QStringLiteral("choiceLabel"));
    m_title->setWordWrap(true);
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(look.groupItemGap);
    column->addWidget(m_title);
    column->addLayout(m_items);
    column->addWidget(m_required);
    m_required->hide();
    m_redraw = oncePerTurn(this, [this] { redraw(); });
}

GroupView::~GroupView()
{
    // While the group is whole: a nested form reports into it as it goes.
    dropRows();
}

void GroupView::setInputs(const ElementInputs &inputs)
{
    const bool first = !m_fieldName;
    // The callback is taken once, from the first inputs; later calls refresh the metric, parts and
    // validity. The value is not copied into m_inputs, as m_local stands for it.
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    m_inputs.metric = inputs.metric;
    m_inputs.parts = inputs.parts;
    m_inputs.valid = inputs.valid;
    m_multiple = isMultiple(inputs.metric);
    const qint64 level = inputs.metric.level.value_or(0);
    // Level 2 gives twice groupIndentStep; a missing level counts as 0 and gets groupIndentTop.
    m_indent = level < 1 ? choiceLook().groupIndentTop : int(level) * choiceLook().groupIndentStep;
    layout()->setContentsMargins(m_indent, 0, m_indent, 0);

    // The working map is the group's truth while it lives; a stored map changed by someone else
    // (a rule, another device) replaces it.
    const ValueMap stored = mapOf(inputs.value);
    const bool storedChanged = m_seen.changed(stored);
    // The group's own report coming back equals m_local and is not adopted: ticking option 7
    // reports a map with entry 7, and the same map returning here leaves the rows as they are.
    const bool adopt = first || (storedChanged && stored != m_local);
    if (adopt) {
        m_local = stored;
        m_selectedIds.clear();
        // The map also holds nested values, so the ids are picked by going through the options;
        // they come out in option order, not in the order of ticking.
        for (const Metric &o : inputs.metric.children.value_or(QList<Metric>())) {
            if (m_local.contains(MapKey(QString::number(o.id))))
                m_selectedIds.append(o.id);
        }
    }
    ElementInputs registered = inputs;
    // The form field holds the list of chosen ids, while onChanged carries the whole map.
    registered.value = idList(m_selectedIds);
    registerField(registered);
    if (adopt && !first)
        tellField(registered.value);

    m_title->setText(inputs.label);
    const bool invalid = isMandatory(inputs.metric) && !inputs.valid;
    // Qt does not apply style rules that depend on a property again when it changes, so the label
    // is polished anew, and only on a real change.
    if (m_title->property("invalid").toBool() != invalid) {
        m_title->setProperty("invalid", invalid);
        m_title->style()->unpolish(m_title);
        m_title->style()->polish(m_title);
    }
    m_required->setVisible(invalid);
    // Otherwise the rows stay, because redraw() deletes the tiles and nested forms together with
    // their focus and cursor.
    if (adopt || m_rows.isEmpty())
        redraw();
}

void GroupView::flush()
{
    // Pending edits come in through nestedChanged(), which reports them.
    for (const QPointer<ProcessFormView> &nested : std::as_const(m_nested)) {
        if (nested)
            nested->flush();
    }
}

// The result points into m_inputs.metric, so it holds only until the next setInputs().
const Metric *GroupView::option(qint64 id) const
{
    if (!m_inputs.metric.children)
        return nullptr;
    for (const Metric &o : *m_inputs.metric.children) {
        if (o.id == id)
            return &o;
    }
    return nullptr;
}

bool GroupView::isChosen(const Metric &o) const
{
    const Value &v = m_local.value(MapKey(QString::number(o.id)));
    // An entry alone is not enough: key 7 holding a text other than the option's name leaves
    // option 7 unchosen.
    return !v.isNull() && v == Value(o.name);
}

QWidget *GroupView::rowFor(qint64 optionId) const
{
    return m_rowById.value(optionId);
}

ProcessFormView *GroupView::nestedFor(qint64 optionId) const
{
    return m_nested.value(optionId);
}

// Goes down only into checkbox_with_options elements. For elements 8 and 9, where 9 is such a
// group with child 10, it removes the entries 8, 9 and 10.
void GroupView::clearValues(const QList<Metric> &elements, ValueMap &map)
{
    for (const Metric &e : elements) {
        map.remove(MapKey(QString::number(e.id)));
        if (e.dataType == u"checkbox_with_options")
            clearValues(e.children.value_or(QList<Metric>()), map);
    }
}

void GroupView::choose(qint64 optionId, bool on)
{
    const Metric *found = option(optionId);
    if (!found)
        return;
    const Metric o = *found;
    const MapKey key(QString::number(o.id));
    // In a single choice the `on` argument plays no part. From {4: "A", 12: "x"}, where 12 is a
    // nested value of option 4, choosing option 5 named "B" leaves {5: "B"}.
    if (!m_multiple) {
        // Another option drops everything held for the previous one; the chosen one again keeps
        // its nested values.
        if (!isChosen(o)) {
            m_selectedIds = {o.id};
            m_local = ValueMap();
            m_local.insert(key, Value(o.name));
        }
    } else if (on) {
        if (!m_selectedIds.contains(o.id))
            m_selectedIds.append(o.id);
        m_local.insert(key, Value(o.name));
    } else {
        m_selectedIds.removeAll(o.id);
        m_local.remove(key);
        if (o.children)
            clearValues(*o.children, m_local);
    }
    tellField(idList(m_selectedIds));
    report();
    // Not redraw() itself: it deletes the tiles, among them the one whose handler is making this
    // call.
    m_redraw();
}

void GroupView::nestedChanged(const ValueMap &entries)
{
    // Merged key by key, so the options' entries and other nested values stay. No redraw is asked
    // for: it would delete the form that is reporting, which already shows the edit.
    for (const MapKey &k : entries.keys())
        m_local.insert(k, entries.value(k));
    report();
}

void GroupView::report()
{
    if (m_inputs.onChanged)
        m_inputs.onChanged(Value(m_local));
}

void GroupView::dropRows()
{
    // Nested forms deliver what they still hold before they go.
    for (const QPointer<ProcessFormView> &nested : std::as_const(m_nested)) {
        if (nested)
            nested->flush();
    }
    m_nested.clear();
    // The list also contains the holders, whose deletion takes the nested forms with them. A
    // guarded pointer is null once its widget is destroyed, and deleting null does nothing.
    for (const QPointer<QWidget> &row : std::as_const(m_rows))
        delete row.data();
    m_rows.clear();
    m_rowById.clear();
}

void GroupView::redraw()
{
    const ProcessFormServices *services = formServices(m_inputs);
    // Comes before m_local is read, because the flush inside can still write entries into it.
    dropRows();

    const QString language = choiceLanguage(services ? services->translations : nullptr);
    const std::optional<ValueMap> labels = optionTranslations(language, m_inputs.metric);
    const QList<Metric> options = m_inputs.metric.children.value_or(QList<Metric>());
    // The radio tiles compare their name with the map's first entry: choose() puts the option's
    // name into an emptied map before nested values join it. An empty map or a first entry that is
    // not text gives "".
    const Value firstValue
            = m_local.isEmpty() ? Value(QString()) : m_local.value(m_local.keys().first());
    const std::optional<QString> radioValue = firstValue.isText()
            ? std::optional<QString>(firstValue.toText())
            : std::optional<QString>(QString());
    for (const Metric &o : options) {
        const qint64 id = o.id;
        const QString label = optionLabel(labels, o.name);
        QWidget *row = nullptr;
        // The handlers below keep the id, not the option, since the options list is a local copy
        // that ends with this call.
        if (m_multiple) {
            row = new CheckboxTile({.label = label,
                                    .value = isChosen(o),
                                    .onChanged =
                                            [this, id](bool v) {
                                                choose(id, v);
                                            }},
                                   this);
        } else {
            row = new RadioTile<QString>({.value = o.name,
                                          .label = label,
                                          .groupValue = radioValue,
                                          .onChanged =
                                                  [this, id](const QString &) {
                                                      choose(id, true);
                                                  }},
                                         this);
        }
        row->setProperty("key", elementKey(o));
        m_items->addWidget(row);
        m_rows.append(row);
        m_rowById.insert(id, row);
        // Without services the tiles are still drawn, but no nested form can be built.
        if (!isChosen(o) || !services)
            continue;
        // The option's nested form writes into the group's map, not to the engine.
        auto *holder = new QWidget(this);
        auto *inset = new QVBoxLayout(holder);
        const int side = choiceLook().nestedInset;
        inset->setContentsMargins(side, 0, side, 0);
        ProcessFormInputs nestedInputs;
        nestedInputs.elements = o.children.value_or(QList<Metric>());
        // The whole map is handed over, since the nested values lie in it beside the options' own
        // entries.
        nestedInputs.values = m_local;
        nestedInputs.onGroupChange = [this](const ValueMap &entries) {
            nestedChanged(entries);
        };
        // The form around the group carries the form's rules already.
        nestedInputs.hostStyled = true;
        auto *nested = new ProcessFormView(*services, std::move(nestedInputs), holder);
        inset->addWidget(nested);
        m_items->addWidget(holder);
        m_rows.append(holder);
        m_nested.insert(id, nested);
    }
}

} // namespace tarvik
