/*
 * Shows a current choice as a field and opens a bottom sheet when the field is tapped. The outer
 * widget keeps all settings itself and builds one of two inner fields from them: a text field
 * bound to the controller, or a scrolling row of chosen items. Many setters throw the inner field
 * away and build it again, so the stored settings, not the field, are the lasting state. Taps from
 * either form end in open(), which asks the content factory for a new view and hands it to the
 * sheet. Taps on an item's prefix take a separate path and come out as a signal with the item's
 * key.
 */
#include "components/sheets/action_sheet.h"

#include "components/inputs/base_input.h"
#include "components/inputs/input_style.h"
#include "components/inputs/text_controller.h"
#include "components/kit_look.h"
#include "components/sheets/bottom_sheet.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tarvik {

namespace {

// Takes the presses that reach it, so a tap on an item's prefix does not open the sheet.
class PrefixTap final : public QWidget
{
public:
    PrefixTap(std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(theme().touchTarget, theme().touchTarget);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    // Accepting the press keeps it from climbing through the row to the viewport, where the event
    // filter would count it as a tap on the whole field. It also makes this widget receive the
    // matching release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // A release outside the widget cancels the tap, so the user can slide off to change their
        // mind.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// ---- MultipleInput

MultipleInput::MultipleInput(QWidget *parent)
    : QWidget(parent), m_labelRow(new LabelRow(this)), m_box(new InputBox(this)),
      m_scroll(new QScrollArea(m_box)), m_row(new QWidget), m_rowLayout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("multipleInput"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_labelRow);
    column->addWidget(m_box);
    m_labelRow->hide();

    m_box->setProperty("fill", QStringLiteral("none"));
    m_box->setCursor(Qt::PointingHandCursor);
    // The box and the viewport share one filter: presses on the padding or the arrow side reach
    // the box, while presses on the items climb from the labels to the viewport.
    m_box->installEventFilter(this);
    auto *boxRow = new QHBoxLayout(m_box);
    boxRow->setContentsMargins(0, kitLook().multipleInputPaddingV,
                               kitLook().multipleInputPaddingEnd, kitLook().multipleInputPaddingV);
    boxRow->setSpacing(0);
    m_scroll->setObjectName(QStringLiteral("multipleItems"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_row->setObjectName(QStringLiteral("multipleItemsRow"));
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    // The items take their font when styled, after they are made: the row's height follows.
    m_row->installEventFilter(this);
    // The scroll area takes ownership of the row, which was made without a parent.
    m_scroll->setWidget(m_row);
    boxRow->addWidget(m_scroll, 1);
    boxRow->addSpacing(kitLook().multipleInputItemGap / 2);
    boxRow->addWidget(new KitGlyph(KitGlyph::Shape::ExpandMore, "muted", m_box), 0,
                      Qt::AlignVCenter);
}

void MultipleInput::setLabel(const QString &label)
{
    m_labelRow->setText(label);
    // A hidden label row takes no space in the column, so an empty label leaves no gap above the
    // box.
    m_labelRow->setVisible(!label.isEmpty());
}

void MultipleInput::setValid(bool valid)
{
    m_box->setValid(valid);
    m_labelRow->setState(valid ? "valid" : "invalid");
}

void MultipleInput::setPrefix(ViewFactory prefix)
{
    m_prefix = std::move(prefix);
    rebuild();
}

void MultipleInput::setSelectedNodes(const QList<ChosenItem> &items)
{
    m_items = items;
    rebuild();
}

void MultipleInput::setLabelTrailing(QWidget *view)
{
    m_labelRow->setTrailing(view);
}

QList<QWidget *> MultipleInput::prefixes() const
{
    QList<QWidget *> out;
    // The entries are guarded pointers, so a prefix destroyed elsewhere is skipped and the result
    // can be shorter than the item list.
    for (const auto &p : m_prefixes) {
        if (p)
            out.append(p);
    }
    return out;
}

void MultipleInput::rebuild()
{
    // Taking an item out of the layout frees neither the item nor its widget, so both are deleted
    // here. For spacings and the stretch, widget() is null and the first delete does nothing.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_prefixes.clear();
    for (const ChosenItem &item : std::as_const(m_items)) {
        m_rowLayout->addSpacing(kitLook().multipleInputItemGap);
        if (m_prefix) {
            // The key is captured by value, so the tap still reports the right item whatever
            // happens to m_items later. The factory gets the tap area as parent, and a null view
            // leaves an empty but tappable area.
            auto *tap = new PrefixTap([this, key = item.key] { Q_EMIT itemTapped(key); }, m_row);
            if (QWidget *view = m_prefix(tap))
                tap->layout()->addWidget(view);
            m_rowLayout->addWidget(tap, 0, Qt::AlignVCenter);
            m_rowLayout->addSpacing(kitLook().multipleInputItemGap);
            m_prefixes.append(tap);
        }
        auto *label = new QLabel(item.label, m_row);
        label->setObjectName(QStringLiteral("multipleItem"));
        label->setTextFormat(Qt::PlainText);
        m_rowLayout->addWidget(label, 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width and keeps a short row of items at the leading edge.
    m_rowLayout->addStretch(1);
    m_scroll->setFixedHeight(m_row->sizeHint().height());
}

bool MultipleInput::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed here and goes on to the base class, so the row still does its own
    // layout.
    if (watched == m_row && event->type() == QEvent::LayoutRequest)
        m_scroll->setFixedHeight(m_row->sizeHint().height());
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // The row scrolls sideways under a plain wheel.
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        // A sideways delta wins over a vertical one. With the bar at 200, a vertical delta of 120
        // moves it to 80, and -120 moves it to 320; setValue() clamps the result to the bar's
        // range.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
        return true;
    }
    if (watched == m_box || watched == m_scroll->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A press of another button clears the flag, so a right click alone never becomes a
            // tap.
            m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const bool tap = m_pressed;
            // The flag is cleared before the signal goes out, so the state is already settled when
            // the slots run.
            m_pressed = false;
            if (tap)
                Q_EMIT tapped();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- ActionSheet

ActionSheet::ActionSheet(TextController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller ? controller : new TextController(this))
{
    setObjectName(QStringLiteral("actionSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

ActionSheet::~ActionSheet()
{
    // The guarded pointer is null when the sheet is already gone, and deleting null does nothing.
    delete m_sheet.data();
}

void ActionSheet::setContent(ViewFactory content)
{
    // No rebuild is needed, since the factory is read only in open(); a sheet already open keeps
    // the view it has.
    m_content = std::move(content);
}

void ActionSheet::setLabel(const QString &label)
{
    m_label = label;
    rebuild();
}

void ActionSheet::setValidator(Validator validator)
{
    m_validator = std::move(validator);
    if (m_input)
        m_input->setValidator(m_validator);
}

void ActionSheet::setValid(bool valid)
{
    // Kept as well as passed on, because the next rebuild makes a new field that has to start from
    // this value.
    m_valid = valid;
    if (m_input)
        m_input->setValid(valid);
    if (m_multiple)
        m_multiple->setValid(valid);
}

void ActionSheet::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

void ActionSheet::setPrefix(ViewFactory prefix)
{
    m_prefix = std::move(prefix);
    rebuild();
}

void ActionSheet::setMultiple(bool multiple)
{
    m_multipleChoice = multiple;
    rebuild();
}

void ActionSheet::setSelectedNodes(const QList<ChosenItem> &items)
{
    m_items = items;
    rebuild();
}

void ActionSheet::setLabelTrailing(ViewFactory trailing)
{
    m_labelTrailing = std::move(trailing);
    rebuild();
}

void ActionSheet::setTextColor(const QColor &color)
{
    m_textColor = color;
    if (m_input)
        m_input->setTextColor(color);
}

void ActionSheet::rebuild()
{
    // Both pointers are guarded and turn null on deletion, so at most one form is set afterwards.
    // Pointers a caller got from input() or multipleInput() do not survive this call.
    delete m_input;
    delete m_multiple;
    // An empty multiple choice is drawn as the single field.
    if (m_multipleChoice && !m_items.isEmpty()) {
        auto *field = new MultipleInput(this);
        field->setLabel(m_label);
        field->setValid(m_valid);
        // The prefix goes in while the field still has no items, so the row is filled once; the
        // other order would build every item twice.
        field->setPrefix(m_prefix);
        field->setSelectedNodes(m_items);
        if (m_labelTrailing)
            field->setLabelTrailing(m_labelTrailing(field));
        connect(field, &MultipleInput::tapped, this, &ActionSheet::open);
        connect(field, &MultipleInput::itemTapped, this, &ActionSheet::itemTapped);
        m_multiple = field;
        layout()->addWidget(field);
        return;
    }
    // The text lives in the controller, not in the field, so it carries over when the field is
    // replaced.
    auto *field = new BaseInput(m_controller, this);
    field->setLabel(m_label);
    if (m_prefix)
        field->setPrefix(m_prefix(field));
    field->setSuffix(new KitGlyph(KitGlyph::Shape::ExpandMore, "muted"));
    field->setValidator(m_validator);
    field->setKeyboard(BaseInput::Keyboard::Text);
    field->setTapOnly(true);
    field->setValid(m_valid);
    field->setTextColor(m_textColor);
    if (m_labelTrailing)
        field->setLabelTrailing(m_labelTrailing(field));
    connect(field, &BaseInput::tapped, this, &ActionSheet::open);
    m_input = field;
    layout()->addWidget(field);
}

void ActionSheet::open()
{
    // A sheet that is already closing does not block, so a tap during its closing can open a new
    // one. Without a content factory a tap does nothing.
    if (m_readOnly || (m_sheet && !m_sheet->isClosing()) || !m_content)
        return;
    // The view is made without a parent and then handed to the sheet. A factory can return null to
    // refuse, and then no sheet is opened and closed() is not emitted.
    QWidget *content = m_content(nullptr);
    if (!content)
        return;
    m_sheet = BottomSheet::open(this, content);
    connect(m_sheet, &BottomSheet::closed, this, &ActionSheet::closed);
}

} // namespace tarvik
