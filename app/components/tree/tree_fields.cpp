#include "components/tree/tree_fields.h"

#include "core/translation_service.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QWheelEvent>

namespace tarvik {

namespace {

// Height of the sheet's drag bar strip.
constexpr int kDragStrip = 24;

void repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

QString listTextForm(const Value &value)
{
    if (!value.isList())
        return value.textForm();
    QStringList parts;
    for (const Value &item : value.toList())
        parts.append(listTextForm(item));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

// The chevron at the end of a field that opens a sheet.
class ExpandMore final : public QWidget
{
public:
    ExpandMore(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
    {
        setObjectName(QStringLiteral("treeFieldMore"));
        setFixedSize(24, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_colour, 2));
        QPainterPath path;
        path.moveTo(7, 10);
        path.lineTo(12, 15);
        path.lineTo(17, 10);
        p.drawPath(path);
    }

private:
    QColor m_colour;
};

// Calls back on a click, and keeps the click from the box under it.
class TapArea final : public QWidget
{
public:
    TapArea(QWidget *child, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        child->setParent(this);
        h->addWidget(child);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// One line of text, elided at its end when the box is too narrow.
class ElidedLabel final : public QLabel
{
public:
    ElidedLabel(QString text, QWidget *parent) : QLabel(parent), m_full(std::move(text))
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(m_full);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        // A Latin path in a right-to-left window still reads, and elides, left to right.
        const int direction
                = m_full.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        const Qt::Alignment align
                = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
        p.drawText(contentsRect(), int(align) | direction,
                   fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width()));
    }
    QSize sizeHint() const override { return {0, fontMetrics().height()}; }

private:
    QString m_full;
};

// Stands in for the kit's empty-result placeholder.
QWidget *noneItem()
{
    auto *none = new QLabel(uiText(u"Aucune donnée disponible"));
    none->setObjectName(QStringLiteral("treeNone"));
    none->setAlignment(Qt::AlignCenter);
    return none;
}

} // namespace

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
      m_content(std::move(content)), m_theme(theme)
{
    setObjectName(QStringLiteral("treeField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new QLabel(m_options.label, this);
    m_label->setObjectName(QStringLiteral("treeFieldLabel"));
    m_label->setWordWrap(true);
    m_label->setVisible(!m_options.label.isEmpty());
    column->addWidget(m_label);
    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("treeFieldBox"));
    m_box->installEventFilter(this);
    m_boxLayout = new QHBoxLayout(m_box);
    column->addWidget(m_box);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("treeFieldError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    redrawBox();
}

TreeSheetField::~TreeSheetField()
{
    if (m_sheet)
        delete m_sheet.data();
}

void TreeSheetField::didChange(Value value)
{
    m_value = std::move(value);
    Q_EMIT valueChanged(m_options.name, m_value);
}

bool TreeSheetField::validate()
{
    m_error = m_options.validator ? m_options.validator(m_value) : QString();
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    redrawBox();
    return m_error.isEmpty();
}

void TreeSheetField::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    redrawBox();
}

void TreeSheetField::setSelectedNodes(QList<Node> nodes)
{
    m_selectedNodes = std::move(nodes);
    redrawBox();
}

void TreeSheetField::redrawBox()
{
    while (QLayoutItem *item = m_boxLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool invalid = !m_options.isValid || !m_error.isEmpty();
    const char *kind = invalid ? "invalid" : (m_options.isReadOnly ? "readOnly" : "");
    m_box->setProperty("kind", QString::fromLatin1(kind));
    m_label->setProperty("kind", invalid ? QStringLiteral("invalid") : QString());
    repolish(m_box);
    repolish(m_label);

    if (m_options.isMultiple && !m_selectedNodes.isEmpty()) {
        m_box->setProperty("form", QStringLiteral("multiple"));
        m_boxLayout->setContentsMargins(0, 11, 12, 11);
        m_boxLayout->setSpacing(0);
        auto *scroll = new QScrollArea(m_box);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        for (const Node &node : std::as_const(m_selectedNodes)) {
            h->addSpacing(12);
            if (m_options.prefix) {
                const QString key = node.key;
                h->addWidget(new TapArea(
                        m_options.prefix(),
                        [this, key] {
                            if (m_options.onTapItem)
                                m_options.onTapItem(key);
                        },
                        row));
                h->addSpacing(12);
            }
            auto *item = new QLabel(node.label, row);
            item->setObjectName(QStringLiteral("treeFieldItem"));
            item->setProperty("nodeKey", node.key);
            h->addWidget(item);
        }
        h->addStretch(1);
        scroll->setWidget(row);
        // Without a touch screen, the wheel scrolls the items sideways.
        scroll->viewport()->installEventFilter(this);
        m_itemsScroll = scroll;
        // The items' font comes from the style sheet, applied only once shown.
        QFont itemFont = font();
        itemFont.setPixelSize(16);
        scroll->setFixedHeight(
                std::max(row->sizeHint().height(), QFontMetrics(itemFont).height() + 2));
        m_boxLayout->addWidget(scroll, 1);
    } else {
        m_box->setProperty("form", QStringLiteral("single"));
        m_boxLayout->setContentsMargins(12, 0, 8, 0);
        m_boxLayout->setSpacing(8);
        if (m_options.prefix)
            m_boxLayout->addWidget(m_options.prefix());
        auto *text = new ElidedLabel(m_text, m_box);
        text->setObjectName(QStringLiteral("treeFieldText"));
        m_boxLayout->addWidget(text, 1);
    }
    m_boxLayout->addWidget(new ExpandMore(m_theme.treeExpander, m_box));
}

void TreeSheetField::openSheet()
{
    if (m_options.isReadOnly || m_sheet)
        return;
    m_window = window();
    auto *barrier = new QWidget(m_window);
    barrier->setObjectName(QStringLiteral("treeSheetBarrier"));
    barrier->setAttribute(Qt::WA_StyledBackground);
    barrier->installEventFilter(this);
    auto *panel = new QFrame(barrier);
    panel->setObjectName(QStringLiteral("treeSheet"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *strip = new QWidget(panel);
    strip->setFixedHeight(kDragStrip);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 10, 0, 10);
    auto *bar = new QFrame(strip);
    bar->setObjectName(QStringLiteral("treeSheetDragBar"));
    bar->setFixedSize(40, 4);
    stripLayout->addWidget(bar, 0, Qt::AlignCenter);
    column->addWidget(strip);
    if (m_content) {
        if (QWidget *content = m_content()) {
            content->setParent(panel);
            column->addWidget(content, 1);
        }
    }
    m_sheet = barrier;
    m_window->installEventFilter(this);
    placeSheet();
    barrier->show();
    barrier->raise();
}

void TreeSheetField::placeSheet()
{
    if (!m_sheet || !m_window)
        return;
    m_sheet->setGeometry(m_window->rect());
    auto *panel = m_sheet->findChild<QFrame *>(QStringLiteral("treeSheet"));
    const int height
            = std::min(m_window->height(),
                       m_window->height() * m_theme.treeSheetHeightPercent / 100 + kDragStrip);
    panel->setGeometry(0, m_window->height() - height, m_window->width(), height);
}

void TreeSheetField::closeSheet()
{
    if (!m_sheet)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_sheet->hide();
    m_sheet->deleteLater();
    m_sheet = nullptr;
    if (m_options.onClose)
        m_options.onClose();
}

bool TreeSheetField::eventFilter(QObject *watched, QEvent *event)
{
    if (m_itemsScroll && watched == m_itemsScroll->viewport() && event->type() == QEvent::Wheel) {
        QScrollBar *bar = m_itemsScroll->horizontalScrollBar();
        const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
        const int steps = delta.x() != 0 ? delta.x() : delta.y();
        bar->setValue(bar->value() - steps / 2);
        return true;
    }
    if (watched == m_box && event->type() == QEvent::MouseButtonRelease) {
        openSheet();
        return true;
    }
    if (watched == m_window && event->type() == QEvent::Resize)
        placeSheet();
    if (watched == m_sheet && event->type() == QEvent::MouseButtonPress) {
        // A tap on the dimmed part closes the sheet.
        closeSheet();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TreeSearchSheet::TreeSearchSheet(std::function<void(const QString &)> onSearch, QWidget *results,
                                 const ThemeData &theme, QWidget *parent)
    : QWidget(parent), m_search(new QLineEdit(this))
{
    setObjectName(QStringLiteral("treeSearchSheet"));
    const int inset = theme.treeSheetInset;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(inset, inset, inset, inset);
    m_search->setObjectName(QStringLiteral("treeSearch"));
    m_search->setPlaceholderText(uiText(u"Rechercher"));
    m_search->setClearButtonEnabled(true);
    row->addWidget(m_search);
    column->addLayout(row);
    results->setParent(this);
    column->addWidget(results, 1);
    // The text goes to the owner as typed: not trimmed, case kept.
    connect(m_search, &QLineEdit::textChanged, this,
            [onSearch = std::move(onSearch)](const QString &text) { onSearch(text); });
}

namespace tree_field {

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
        node.label = equipment::getTreePath(items, id, valueHidden, valueDisplay);
        out.append(std::move(node));
    }
    return out;
}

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
    Node root;
    root.key = QStringLiteral("0");
    root.label = QStringLiteral("root");
    root.children = nodes;
    EquipmentTreeFilter filter(search, recordText, false, 300);
    const std::optional<Node> kept = filter.filter(root);
    return kept ? kept->children : QList<Node>();
}

} // namespace tree_field

Tree::Tree(QList<Equipment> items, Value value, std::optional<QString> text, Options options,
           const TreeFieldSettings *settings, const ThemeData &theme, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_value(std::move(value)),
      m_options(std::move(options)), m_settings(settings), m_theme(theme)
{
    setObjectName(QStringLiteral("equipmentTreeField"));
    m_nodes = equipment::buildTree(m_items, m_theme,
                                   m_options.treeFilter ? &*m_options.treeFilter : nullptr);
    m_current = m_value;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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

QLineEdit *Tree::searchField() const
{
    return m_searchSheet ? &m_searchSheet->searchField() : nullptr;
}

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
    auto *results = new QWidget;
    auto *stack = new QStackedLayout(results);
    const int inset = m_theme.treeSheetInset;
    results->setContentsMargins(inset, 0, inset, inset);
    m_results = stack;
    if (m_nodes.isEmpty()) {
        stack->addWidget(noneItem());
    } else {
        TreePicker::Options o;
        o.isMultiple = m_options.isMultiple;
        o.indent = m_options.indent;
        o.parentSelectable = true;
        o.onChanged = [this](const Value &choice) {
            choose(choice);
        };
        auto *picker
                = new TreePicker(m_nodes, tree_field::pickerValue(m_current, m_options.isMultiple),
                                 std::move(o), m_theme);
        m_picker = picker;
        stack->addWidget(picker);
    }
    auto *sheet
            = new TreeSearchSheet([this](const QString &text) { search(text); }, results, m_theme);
    m_searchSheet = sheet;
    return sheet;
}

void Tree::search(const QString &text)
{
    if (!m_picker)
        return;
    m_picker->setNodes(tree_field::searchNodes(m_nodes, text, recordText()),
                       tree_field::pickerValue(m_current, m_options.isMultiple));
}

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
    if (m_current.isNull())
        m_current = m_value;
    currentOrInputsChanged();
    if (m_picker) {
        const QString text = searchField() ? searchField()->text() : QString();
        search(text);
    }
}

void Tree::setValue(Value value)
{
    m_value = std::move(value);
    // After a choice the field keeps it: the owner's later values are not taken over.
    if (!m_current.isNull())
        return;
    m_current = m_value;
    currentOrInputsChanged();
}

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
    inputsChanged();
}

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

QWidget *TreeView::makeContent()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    const int inset = m_theme.treeSheetInset;
    layout->setContentsMargins(inset, inset, inset, inset);
    if (m_nodes.isEmpty()) {
        layout->addWidget(noneItem());
        return box;
    }
    TreePicker::Options o;
    o.isMultiple = m_options.isMultiple;
    o.indent = 8;
    o.parentSelectable = true;
    o.isReadOnly = m_options.isReadOnly;
    o.onChanged = [this](const Value &choice) {
        m_field->didChange(didChangeFormField(choice, m_options.isMultiple));
        if (m_options.onChanged)
            m_current = choice;
        if (!m_options.isMultiple)
            m_field->closeSheet();
    };
    auto *picker = new TreePicker(m_nodes, m_current, std::move(o), m_theme, box);
    m_picker = picker;
    layout->addWidget(picker);
    return box;
}

} // namespace article_family_tree

} // namespace tarvik
