/*
 * Form fields that choose records from a tree in a sheet: a shared base that holds the form value
 * and its error message, and one widget each for equipment and article families. A choice runs
 * from the picker to the widget's callback, which updates the current choice, passes the value to
 * the form through didChange and tells the owner. The field's text is separate from its value: it
 * is a path worked out from the items and the ids. Node keys are ids as text, so values are
 * brought to that form before a picker gets them.
 */
#include "components/tree/tree_fields.h"

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/kit_look.h"
#include "components/shared/placeholders.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Nested lists are written recursively: items with the text forms 3 and 7 give "[3, 7]", and a
// list holding 1 and that list gives "[1, [3, 7]]".
QString listTextForm(const Value &value)
{
    if (!value.isList())
        return value.textForm();
    QStringList parts;
    for (const Value &item : value.toList())
        parts.append(listTextForm(item));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

// The content of a sheet without a search: a share of the window's height.
class SheetBox final : public QWidget
{
public:
    explicit SheetBox(const ThemeData &theme) : m_theme(theme) { }

    // Takes the height from the window at the time of the call, whatever the content needs: a
    // window 900 high at 50 percent gives 450.
    QSize sizeHint() const override
    {
        return {QWidget::sizeHint().width(),
                window()->height() * kitLook().treeSheetHeightPercent / 100};
    }

private:
    const ThemeData &m_theme;
};

} // namespace

// Nothing chosen is null for a multiple choice, where an empty list counts as nothing too, but an
// empty text for a single one. Any other choice becomes one text, even a list.
Value didChangeFormField(const Value &choice, bool isMultiple)
{
    if (isMultiple) {
        if (choice.isNull() || (choice.isList() && choice.toList().isEmpty()))
            return Value();
        return Value(listTextForm(choice));
    }
    return choice.isNull() ? Value(QString()) : Value(listTextForm(choice));
}

TreeSheetField::TreeSheetField(Options options, Value initialValue, ContentFactory content,
                               const ThemeData &theme, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_value(std::move(initialValue)),
      m_action(new ActionSheet(nullptr, this)), m_errorLabel(new QLabel(this))
{
    Q_UNUSED(theme);
    setObjectName(QStringLiteral("treeField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_action);
    // The single field shows its own message; the item row has none.
    m_errorLabel->setObjectName(QStringLiteral("treeFieldError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    m_action->setLabel(m_options.label);
    m_action->setValid(m_options.isValid);
    m_action->setReadOnly(m_options.isReadOnly);
    m_action->setMultiple(m_options.isMultiple);
    // The lambda reads `m_value` when it runs, so a check made after didChange sees the new value.
    if (m_options.validator) {
        // The sheet's text is a path; the check is of the chosen ids.
        m_action->setValidator([this](const QString &) { return m_options.validator(m_value); });
    }
    if (m_options.prefix) {
        // Keeps its own copy of the factory. A factory may return null, which is passed on without
        // setting a parent.
        m_action->setPrefix([prefix = m_options.prefix](QWidget *parent) {
            QWidget *view = prefix();
            if (view)
                view->setParent(parent);
            return view;
        });
    }
    if (content)
        m_action->setContent([content = std::move(content)](QWidget *) { return content(); });
    connect(m_action, &ActionSheet::itemTapped, this, [this](const QString &key) {
        if (m_options.onTapItem)
            m_options.onTapItem(key);
    });
    connect(m_action, &ActionSheet::closed, this, [this] {
        if (m_options.onClose)
            m_options.onClose();
    });
}

// Deleting the action here, while `m_options` and `m_value` still exist, matters because the
// lambdas given to it use them. Left to the QWidget base, it would go only after those members
// were destroyed.
TreeSheetField::~TreeSheetField()
{
    // The sheet's content calls back into the owner, who is going.
    delete m_action;
}

BottomSheet *TreeSheetField::sheet() const
{
    return m_action->sheet();
}

// The value is stored before the signal goes out, so a slot that calls validate() checks the new
// one.
void TreeSheetField::didChange(Value value)
{
    m_value = std::move(value);
    Q_EMIT valueChanged(m_options.name, m_value);
}

// An empty message means valid, as does having no validator. `m_validated` stays set from the
// first call, which lets setSelectedNodes bring the message back after the field changes form.
bool TreeSheetField::validate()
{
    m_validated = true;
    m_error = m_options.validator ? m_options.validator(m_value) : QString();
    showError();
    return m_error.isEmpty();
}

void TreeSheetField::showError()
{
    // An input runs the validator that the constructor gave the action, so the label is hidden to
    // avoid showing the message twice. Without an input, the stored result of the last validate()
    // goes to the label, and the action is valid only if the owner's flag agrees.
    if (BaseInput *input = m_action->input()) {
        input->validate();
        m_errorLabel->hide();
        return;
    }
    m_action->setValid(m_options.isValid && m_error.isEmpty());
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

QString TreeSheetField::text() const
{
    return m_action->controller()->text();
}

void TreeSheetField::setText(const QString &text)
{
    m_action->controller()->setText(text);
}

// Does nothing for a single choice, which shows its path as text instead.
void TreeSheetField::setSelectedNodes(const QList<Node> &nodes)
{
    if (!m_options.isMultiple)
        return;
    QList<ChosenItem> items;
    items.reserve(nodes.size());
    for (const Node &node : nodes)
        items.append({node.key, node.label});
    // An equal list returns early, so refreshes that change nothing leave the action alone.
    if (items == m_items)
        return;
    m_items = std::move(items);
    // The form changes: the new field shows the message again.
    m_action->setSelectedNodes(m_items);
    if (m_validated)
        showError();
}

void TreeSheetField::openSheet()
{
    m_action->open();
}

void TreeSheetField::closeSheet()
{
    // There may be no sheet, in which case closing does nothing.
    if (BottomSheet *open = sheet())
        open->close();
}

namespace tree_field {

// Brings a form value to the keys that genNode gives its nodes. The number 12 becomes the text
// "12" for a single choice and a list holding "12" for a multiple one; a list stays a list of such
// texts. Null and any other kind of value give null.
Value pickerValue(const Value &current, bool isMultiple)
{
    if (current.isNull())
        return Value();
    if (current.isNumber() || current.isText()) {
        const auto id = toTreeId(current);
        if (isMultiple)
            return Value(ValueList{id ? Value(QString::number(*id)) : Value()});
        return id ? Value(QString::number(*id)) : Value();
    }
    if (current.isList()) {
        ValueList keys;
        for (qint64 id : toTreeIds(current.toList()))
            keys.append(Value(QString::number(id)));
        return Value(std::move(keys));
    }
    return Value();
}

// One node per chosen id, in the order of the ids; an id that isn't among the items is skipped.
// The nodes serve as entries of the field, not as a tree, so they are made without children at
// level 0.
QList<Node> chosenNodes(const QList<Equipment> &items, const Value &current,
                        const Value &valueHidden, const Value &valueDisplay, const ThemeData &theme)
{
    QList<qint64> ids;
    if (current.isNumber() || current.isText()) {
        if (const auto id = toTreeId(current))
            ids.append(*id);
    } else if (current.isList()) {
        ids = toTreeIds(current.toList());
    }
    QList<Node> out;
    for (qint64 id : std::as_const(ids)) {
        const auto it = std::find_if(items.cbegin(), items.cend(),
                                     [id](const Equipment &e) { return e.id == id; });
        if (it == items.cend())
            continue;
        Node node = equipment::genNode(*it, false, 0, theme);
        // The label becomes the full path, because outside the tree the name alone doesn't show
        // where the record sits.
        node.label = equipment::getTreePath(items, id, valueHidden, valueDisplay);
        out.append(std::move(node));
    }
    return out;
}

// Shows one path only: of a list, the first id that could be read. Null and an empty list give an
// empty text straight away, while a value with no readable id is passed to getTreePath as an
// absent id.
QString fieldText(const QList<Equipment> &items, const Value &current, const Value &valueHidden,
                  const Value &valueDisplay)
{
    std::optional<qint64> id;
    if (current.isNumber() || current.isText()) {
        id = toTreeId(current);
    } else if (current.isList() && !current.toList().isEmpty()) {
        const QList<qint64> ids = toTreeIds(current.toList());
        if (!ids.isEmpty())
            id = ids.first();
    } else {
        return QString();
    }
    return equipment::getTreePath(items, id, valueHidden, valueDisplay);
}

QList<Node> searchNodes(const QList<Node> &nodes, const QString &search,
                        const EquipmentRecordText &recordText)
{
    if (search.isEmpty())
        return nodes;
    // The filter takes a single node, so the list is hung under a temporary root and the root's
    // surviving children are returned. The root has no data, so equipmentOfNode gives null for it.
    Node root;
    root.key = QStringLiteral("0");
    root.label = QStringLiteral("root");
    root.children = nodes;
    EquipmentTreeFilter filter(search, recordText, false, 300);
    const std::optional<Node> kept = filterEquipmentNode(filter, root);
    // No root left means nothing matched, which gives an empty list rather than the full one.
    return kept ? kept->children : QList<Node>();
}

} // namespace tree_field

// `settings` and `theme` are kept as a pointer and a reference, so both must outlive the widget;
// `settings` may be null.
Tree::Tree(QList<Equipment> items, Value value, std::optional<QString> text, Options options,
           const TreeFieldSettings *settings, const ThemeData &theme, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_value(std::move(value)),
      m_options(std::move(options)), m_settings(settings), m_theme(theme)
{
    setObjectName(QStringLiteral("equipmentTreeField"));
    // The nodes and the current choice are set before any content is made, because with
    // `sheetOnly` makeContent runs inside this constructor and its results are built from both.
    m_nodes = equipment::buildTree(m_items, m_theme,
                                   m_options.treeFilter ? &*m_options.treeFilter : nullptr);
    m_current = m_value;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // On this path `m_field` is not made, which is why the other methods test it before use and
    // why `m_text` holds a copy of the text.
    if (m_options.sheetOnly) {
        layout->addWidget(makeContent());
    } else {
        TreeSheetField::Options field;
        field.name = m_options.name;
        field.label = m_options.label;
        field.validator = m_options.validator;
        field.isValid = m_options.isValid;
        field.isReadOnly = m_options.isReadOnly;
        field.isMultiple = m_options.isMultiple;
        field.prefix = m_options.prefix;
        field.onTapItem = m_options.onTapItem;
        m_field = new TreeSheetField(
                std::move(field), tree_field::pickerValue(m_current, m_options.isMultiple),
                [this] { return makeContent(); }, m_theme, this);
        layout->addWidget(m_field);
    }
    if (text) {
        m_text = *text;
        if (m_field)
            m_field->setText(*text);
    }
    // The path replaces a text given at the start.
    currentOrInputsChanged();
}

Value Tree::hidden() const
{
    return m_settings ? m_settings->valueHidden() : Value();
}

Value Tree::display() const
{
    return m_settings ? m_settings->valueDisplay() : Value();
}

// The returned function captures the settings pointer and not this widget, so it depends only on
// the settings staying alive. Without settings the search looks at the name alone.
EquipmentRecordText Tree::recordText() const
{
    if (m_settings) {
        const TreeFieldSettings *settings = m_settings;
        return [settings](const Equipment &e) {
            return settings->recordText(e);
        };
    }
    return [](const Equipment &e) {
        return e.name;
    };
}

QString Tree::fieldText() const
{
    return m_field ? m_field->text() : m_text;
}

BaseInput *Tree::searchField() const
{
    return m_searchSheet ? m_searchSheet->searchField() : nullptr;
}

// Works out the path and the chosen entries again from the items, the current choice and the
// settings. Each method that changes one of these calls it last, so the text never lags behind
// them.
void Tree::currentOrInputsChanged()
{
    const QString path = tree_field::fieldText(m_items, m_current, hidden(), display());
    m_text = path;
    if (m_field) {
        m_field->setText(path);
        m_field->setSelectedNodes(
                tree_field::chosenNodes(m_items, m_current, hidden(), display(), m_theme));
    }
}

QWidget *Tree::makeContent()
{
    auto *sheet = new AutocompleteSheet(
            [this](const QString &text, QWidget *parent) { return results(text, parent); });
    m_searchSheet = sheet;
    return sheet;
}

// Called by the sheet with its search text. While the parent is the same, the existing box is kept
// and its picker just gets the nodes that match; a different parent means a new sheet, which needs
// a box and picker of its own.
QWidget *Tree::results(const QString &text, QWidget *parent)
{
    if (m_results && m_results->parentWidget() == parent) {
        search(text);
        return m_results;
    }
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    const int inset = kitLook().treeSheetInset;
    layout->setContentsMargins(inset, 0, inset, inset);
    m_results = box;
    if (m_nodes.isEmpty()) {
        layout->addWidget(new NoneItem(box));
        return box;
    }
    TreePicker::Options o;
    o.isMultiple = m_options.isMultiple;
    o.indent = m_options.indent;
    o.parentSelectable = true;
    // The picker reports its choice here, and choose() passes it on to the field and the owner.
    o.onChanged = [this](const Value &choice) {
        choose(choice);
    };
    auto *picker = new TreePicker(tree_field::searchNodes(m_nodes, text, recordText()),
                                  tree_field::pickerValue(m_current, m_options.isMultiple),
                                  std::move(o), m_theme, box);
    m_picker = picker;
    layout->addWidget(picker);
    return box;
}

void Tree::search(const QString &text)
{
    if (!m_picker)
        return;
    // The current choice goes along with the nodes, so it is handed over again whenever the search
    // narrows or widens the list.
    m_picker->setNodes(tree_field::searchNodes(m_nodes, text, recordText()),
                       tree_field::pickerValue(m_current, m_options.isMultiple));
}

// `m_current` is set first so that a listener calling setValue from the signal or from `onChanged`
// finds the new choice in place and, unless it is null, can't overwrite it. The text is refreshed
// after both have run.
void Tree::choose(const Value &choice)
{
    m_current = choice;
    if (m_field)
        m_field->didChange(choice);
    if (m_options.onChanged)
        m_options.onChanged(choice);
    currentOrInputsChanged();
}

void Tree::setItems(QList<Equipment> items)
{
    m_items = std::move(items);
    m_nodes = equipment::buildTree(m_items, m_theme,
                                   m_options.treeFilter ? &*m_options.treeFilter : nullptr);
    // With no current choice the owner's value applies again; an existing choice survives the new
    // items.
    if (m_current.isNull())
        m_current = m_value;
    currentOrInputsChanged();
    if (m_picker) {
        // The new nodes go through the text still in the search field, so an open sheet stays
        // filtered.
        const QString text = m_searchSheet ? m_searchSheet->controller()->text() : QString();
        search(text);
    }
}

// The value is stored even when it isn't taken over, since setItems falls back to it once the
// current choice is null. A value given to the constructor counts as a current choice here, just
// like one made in the sheet.
void Tree::setValue(Value value)
{
    m_value = std::move(value);
    // After a choice the field keeps it: the owner's later values are not taken over.
    if (!m_current.isNull())
        return;
    m_current = m_value;
    currentOrInputsChanged();
}

// An absent text changes nothing. A given one lasts until the next refresh, which puts the path in
// its place.
void Tree::setText(std::optional<QString> text)
{
    if (!text)
        return;
    m_text = *text;
    if (m_field)
        m_field->setText(*text);
}

void Tree::settingsChanged()
{
    currentOrInputsChanged();
}

namespace article_family_tree {

// An integer gives one path whatever `isMultiple` says. A list gives its paths joined by commas,
// but only for a multiple choice; other values, a text included, give an empty text.
QString fieldText(const QList<ArticleFamily> &items, const Value &value, bool isMultiple)
{
    if (value.isInt())
        return article_family::getTreePath(items, value.toInt());
    if (isMultiple && value.isList()) {
        QStringList paths;
        for (const Value &v : value.toList())
            paths.append(article_family::getTreePath(items, toTreeId(v)));
        return paths.join(QStringLiteral(", "));
    }
    return QString();
}

TreeView::TreeView(QList<ArticleFamily> items, Value value, Options options, const ThemeData &theme,
                   QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_value(std::move(value)),
      m_options(std::move(options)), m_theme(theme)
{
    setObjectName(QStringLiteral("articleFamilyTreeField"));
    m_nodes = article_family::buildTree(m_items, m_theme);
    TreeSheetField::Options field;
    field.name = m_options.name;
    field.label = m_options.label;
    field.validator = m_options.validator;
    field.isValid = m_options.isValid;
    field.isReadOnly = m_options.isReadOnly;
    field.isMultiple = false; // the chosen families show as one text
    // The owner hears of the choice when the sheet closes, not at each tap, and gets `m_current`
    // whether or not it changed.
    field.onClose = [this] {
        if (m_options.onChanged)
            m_options.onChanged(m_current);
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new TreeSheetField(
            std::move(field), m_value.isNull() ? Value(QString()) : m_value,
            [this] { return makeContent(); }, m_theme, this);
    layout->addWidget(m_field);
    // Must come after the field is made, because it writes the text into it.
    inputsChanged();
}

// Brings the owner's value to the text keys of the nodes: 5 becomes "5", or a list holding "5" for
// a multiple choice. A null value leaves `m_current` as it is. The text follows `m_value` and not
// `m_current`, so a choice shows there once the owner hands it back through setValue.
void TreeView::inputsChanged()
{
    if (!m_value.isNull()) {
        if (m_options.isMultiple) {
            ValueList texts;
            const ValueList items = m_value.isList() ? m_value.toList() : ValueList{m_value};
            for (const Value &v : items)
                texts.append(Value(v.textForm()));
            m_current = Value(std::move(texts));
        } else {
            m_current = Value(m_value.textForm());
        }
    }
    m_field->setText(fieldText(m_items, m_value, m_options.isMultiple));
}

void TreeView::setItems(QList<ArticleFamily> items)
{
    m_items = std::move(items);
    m_nodes = article_family::buildTree(m_items, m_theme);
    inputsChanged();
}

void TreeView::setValue(Value value)
{
    m_value = std::move(value);
    inputsChanged();
}

// Builds the content anew from the nodes and choice of the moment; setItems affects the next
// sheet, not a picker already shown.
QWidget *TreeView::makeContent()
{
    auto *box = new SheetBox(m_theme);
    auto *layout = new QVBoxLayout(box);
    const int inset = kitLook().treeSheetInset;
    layout->setContentsMargins(inset, inset, inset, inset);
    if (m_nodes.isEmpty()) {
        layout->addWidget(new NoneItem(box));
        return box;
    }
    TreePicker::Options o;
    o.isMultiple = m_options.isMultiple;
    o.indent = 8;
    o.parentSelectable = true;
    o.isReadOnly = m_options.isReadOnly;
    o.onChanged = [this](const Value &choice) {
        // The form gets the choice as a single text, while `m_current` below keeps the picker's
        // own form for the owner and for the next picker.
        m_field->didChange(didChangeFormField(choice, m_options.isMultiple));
        if (m_options.onChanged)
            m_current = choice;
        // `m_picker` is read when the lambda runs; the picker itself is made only after these
        // options.
        cancelActionSheet(m_picker, m_options.isMultiple);
    };
    auto *picker = new TreePicker(m_nodes, m_current, std::move(o), m_theme, box);
    m_picker = picker;
    layout->addWidget(picker);
    return box;
}

} // namespace article_family_tree

} // namespace tarvik
