/*
 * Draws a tree as nested widgets, one per node that its open ancestors let show, and reports taps
 * through callbacks without changing the tree itself. The owner answers a tap by giving the view a
 * new controller; from there the nodes are matched by position to the existing widgets, level by
 * level, and each widget updates its row, its extra content and its subtree. A node widget starts
 * its opening or closing at once and lets the owner's answer confirm it. Since a callback can lead
 * back into a refresh while the tapped widget's handler still runs, widgets dropped on the way are
 * mostly hidden and deleted later. Wrapping labels get their width from the window, so showing the
 * view or resizing its window refreshes the rows.
 */
#include "components/tree/tree_view.h"

#include "components/core/painted_text.h"
#include "components/core/tarvik_icons.h"
#include "components/kit_look.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVariantAnimation>

#include <functional>

namespace tarvik {

// The argument is not read, here and in the next two functions: each gives one fixed text.
QString toString(ExpanderPosition)
{
    return QStringLiteral("ExpanderPosition.start");
}

QString toString(ExpanderType)
{
    return QStringLiteral("ExpanderType.caret");
}

QString toString(ExpanderModifier)
{
    return QStringLiteral("ExpanderModifier.none");
}

namespace {

// A picture drawn as given, in place of a node's icon.
class TreePicture final : public QWidget
{
public:
    // The size is in device-independent pixels: a pixmap of 48 by 48 with a ratio of 2 takes 24 by
    // 24. Mouse events pass through, so a tap on the picture reaches the label area behind it.
    TreePicture(QPixmap pixmap, QWidget *parent) : QWidget(parent), m_pixmap(std::move(pixmap))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(m_pixmap.deviceIndependentSize().toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawPixmap(0, 0, m_pixmap); }

private:
    QPixmap m_pixmap;
};

// One glyph of the icon font in a box of fixed width.
class TreeGlyph final : public QWidget
{
public:
    explicit TreeGlyph(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The box's width is separate from the glyph's size, so without a glyph the widget still
    // serves as a blank of that width.
    void set(std::optional<QChar> glyph, int size, const QColor &colour, int width)
    {
        m_glyph = glyph;
        m_size = size;
        m_colour = colour;
        setFixedWidth(width);
        declarePaintedText(*this, glyph ? QString(*glyph) : QString(), colour);
        update();
    }
    QChar glyph() const { return m_glyph.value_or(QChar()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // QFont does not accept a pixel size of zero, and a theme can ask for one to hide its
        // icons.
        if (!m_glyph || m_size <= 0)
            return;
        QPainter p(this);
        QFont f(TarvikIcons::fontFamily());
        f.setPixelSize(m_size);
        p.setFont(f);
        p.setPen(m_colour);
        p.drawText(rect(), Qt::AlignCenter, QString(*m_glyph));
    }

private:
    std::optional<QChar> m_glyph;
    int m_size = 0;
    QColor m_colour;
};

// A node's label, elided or wrapped within the width it is given.
class TreeText final : public QWidget
{
public:
    explicit TreeText(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("treeLabelText"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(const QString &text, const TreeLabelStyle &style, const QColor &colour, bool wrap,
             int width)
    {
        m_text = text;
        m_colour = colour;
        m_wrap = wrap;
        declarePaintedText(*this, text, colour);
        QFont f = font();
        f.setPixelSize(style.fontSize);
        f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
        setFont(f);
        // An elided label takes the room its row leaves, so a deep row in a narrow tree never
        // runs past the tree's edge; a wrapping one keeps the width it is given.
        if (wrap) {
            setFixedWidth(width);
        } else {
            // These undo the fixed width that an earlier call with wrapping may have left. The
            // Ignored policy then lets the layout stretch or shrink the label regardless of its
            // text.
            setMinimumWidth(0);
            setMaximumWidth(QWIDGETSIZE_MAX);
            setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        }
        const QFontMetrics fm(f);
        // Only a wrapping label needs its height measured at the given width; the 10000 just
        // leaves room for many lines. The result is never less than one line, so a row with an
        // empty label does not collapse.
        const int height = m_wrap
                ? fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, m_text).height()
                : fm.height();
        setFixedHeight(std::max(height, fm.height()));
        update();
    }
    const QString &text() const { return m_text; }
    const QColor &colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(m_colour);
        // AlignLeft stands for the leading side here: visualAlignment turns it into the right side
        // in a right-to-left layout.
        const Qt::Alignment align
                = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
        // A Latin label in a right-to-left window still reads, and elides, left to right.
        const int direction
                = m_text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        if (m_wrap) {
            p.drawText(rect(), int(align) | Qt::TextWordWrap | direction, m_text);
        } else {
            p.drawText(rect(), int(align) | direction,
                       fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
        }
    }
    void resizeEvent(QResizeEvent *) override
    {
        setToolTip(!m_wrap && fontMetrics().horizontalAdvance(m_text) > width() ? m_text
                                                                                : QString());
    }

private:
    QString m_text;
    QColor m_colour;
    bool m_wrap = false;
};

// A square box, filled with the primary colour and ticked when checked. A click does not
// change it: the owner answers with the node's new state.
class TreeCheck final : public QAbstractButton
{
public:
    explicit TreeCheck(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("treeCheck"));
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        // The widget is as large as a touch target, while the box is drawn smaller in its middle,
        // so a tap beside the box still counts.
        setFixedSize(theme().touchTarget, theme().touchTarget);
    }
    void setColours(const QColor &fill, const QColor &mark, const QColor &border)
    {
        m_fill = fill;
        m_mark = mark;
        m_border = border;
        update();
    }

protected:
    // QAbstractButton calls this on a click, before it emits clicked. Left empty, it keeps the old
    // tick until the owner has decided.
    void nextCheckState() override { }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitLook &look = kitLook();
        const int side = look.tileIndicatorSize;
        // Centred in the widget: a width of 48 and a side of 20 put the left edge at 14.
        const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_fill);
            p.drawRoundedRect(box, look.markRadius, look.markRadius);
            QPen pen(m_mark, look.markStroke);
            p.setPen(pen);
            QPainterPath tick;
            // The offsets are fixed pixels from the box's edges. In a box of 20 the tick runs from
            // (4, 10) through (7.5, 15) to (16.5, 5).
            tick.moveTo(box.left() + 4, box.center().y());
            tick.lineTo(box.left() + 7.5, box.bottom() - 5);
            tick.lineTo(box.right() - 3.5, box.top() + 5);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        } else {
            // A pen draws half its width on either side of the path. Moving the outline in by that
            // half, 1 for a stroke of 2, keeps the border inside the box.
            const qreal inset = look.markStroke / 2;
            p.setPen(QPen(m_border, look.markStroke));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), look.markRadius,
                              look.markRadius);
        }
    }

private:
    QColor m_fill;
    QColor m_mark;
    QColor m_border;
};

// The caret before a parent: pointing down when open, towards the text's end when closed,
// turning between the two.
class TreeExpander final : public QWidget
{
public:
    TreeExpander(QWidget *parent, std::function<void()> onTap)
        : QWidget(parent), m_onTap(std::move(onTap)), m_turn(new QVariantAnimation(this))
    {
        setObjectName(QString::fromLatin1(kTreeExpanderName));
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(90.0);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_angle = v.toDouble();
            update();
        });
    }
    void set(const ExpanderThemeData &theme, bool expanded, bool onSelectedRow, int durationMs)
    {
        // Refreshes come often and mostly repeat the same state. Starting the turn only on a real
        // change, or on the first call, keeps them from restarting a turn that is under way.
        const bool changed = !(theme == m_theme) || expanded != m_expanded || !m_shown;
        m_theme = theme;
        m_colour = onSelectedRow ? theme.selectedColor : theme.color;
        setFixedSize(theme.size + theme.extraWidth, theme.size + 2);
        m_expanded = expanded;
        m_shown = true;
        if (changed) {
            m_turn->stop();
            m_turn->setDuration(std::max(1, durationMs));
            // An angle of 0 is the open caret pointing down, 90 the closed one.
            const double target = expanded ? 0.0 : 90.0;
            if (!theme.animated) {
                m_angle = target;
            } else {
                // Starting from the present angle makes a reversed turn continue from where it is:
                // opened again at 40, the caret goes from 40 to 0 without a jump.
                m_turn->setStartValue(m_angle);
                m_turn->setEndValue(target);
                m_turn->start();
            }
        }
        update();
    }
    double angle() const { return m_angle; }

protected:
    // Accepting the press makes this widget the receiver of the release, and keeps the press from
    // the widgets behind it.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The tap counts on release and only inside the widget, so sliding off before letting go
        // cancels it.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = m_theme.size;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The glyph's square stands at the start of the box.
        const QPointF centre(rtl ? width() - s / 2 : s / 2, height() / 2.0);
        p.translate(centre);
        // QPainter turns clockwise for positive angles. From the downward caret, -90 therefore
        // points right and +90 points left, which is the text's end in each direction.
        p.rotate(rtl ? m_angle : -m_angle);
        // The caret scales with the size: 24 gives a triangle 10 wide and 5 high, centred on the
        // origin so that it turns in place.
        const double w = s * 10 / 24;
        const double h = s * 5 / 24;
        QPainterPath caret;
        caret.moveTo(-w / 2, -h / 2);
        caret.lineTo(w / 2, -h / 2);
        caret.lineTo(0, h / 2);
        caret.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawPath(caret);
    }

private:
    std::function<void()> m_onTap;
    QVariantAnimation *m_turn;
    ExpanderThemeData m_theme;
    QColor m_colour;
    double m_angle = 0;
    bool m_expanded = false;
    bool m_shown = false;
};

// Takes the taps that select or open: the checkbox, icon, label and suffix of a row.
class TreeLabelArea final : public QWidget
{
public:
    // The icon, picture and text inside let mouse events through, so a press on them lands here.
    // The checkbox is a button and takes its own clicks.
    TreeLabelArea(QWidget *parent, std::function<void()> onTap)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QString::fromLatin1(kTreeLabelName));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The row's background: the primary colour on the selected row.
class TreeRow final : public QWidget
{
public:
    explicit TreeRow(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QString::fromLatin1(kTreeRowName));
    }
    // Without a fill nothing is painted, and whatever is behind the row shows through.
    void setFill(std::optional<QColor> fill)
    {
        m_fill = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_fill)
            QPainter(this).fillRect(rect(), *m_fill);
    }

private:
    std::optional<QColor> m_fill;
};

} // namespace

// Declared ahead because the two call each other: this function makes and updates node widgets,
// and a node widget calls it again for its own children.
static void reconcile(TreeView &view, QList<TreeNodeWidget *> &widgets, QVBoxLayout &layout,
                      const QList<Node> &nodes, QWidget *parent);

// One node: its row, the content under it when it is the selected node, and its subtree.
class TreeNodeWidget final : public QWidget
{
public:
    TreeNodeWidget(TreeView &view, const Node &node, QWidget *parent);

    void setNode(const Node &node);
    void refresh();
    const Node &node() const { return m_node; }

private:
    void buildRow();
    void refreshRow();
    void refreshExtra();
    void refreshSubtree();
    void handleTap();
    void handleExpand();
    void animate(bool open);
    void clipSubtree();
    QColor labelColour(bool selected) const;

    TreeView &m_view;
    // The widget's own copy, replaced by setNode, so it does not depend on how long the controller
    // it came from lives.
    Node m_node;
    // Whether the widget is open or opening. A tap on the caret flips it at once, so until the
    // owner answers it can differ from `m_node.expanded`.
    bool m_isExpanded = false;
    // Runs from 0 (closed) to 1 (open); its value is the share of the subtree's height that shows.
    QVariantAnimation *m_anim = nullptr;

    QVBoxLayout *m_column = nullptr;
    TreeRow *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QWidget *m_indent = nullptr;
    QWidget *m_expanderSlot = nullptr;
    QHBoxLayout *m_expanderLayout = nullptr;
    TreeExpander *m_expander = nullptr;
    TreeLabelArea *m_labelArea = nullptr;
    QHBoxLayout *m_labelLayout = nullptr;
    TreeCheck *m_check = nullptr;
    QWidget *m_customIcon = nullptr;
    TreeGlyph *m_icon = nullptr;
    TreeText *m_text = nullptr;
    TreeGlyph *m_suffix = nullptr;
    QWidget *m_actions = nullptr;
    QWidget *m_extra = nullptr;
    QWidget *m_subtree = nullptr;
    QVBoxLayout *m_subtreeLayout = nullptr;
    // Children of m_subtree, which deletes them, so the list must be emptied whenever the subtree
    // is dropped.
    QList<TreeNodeWidget *> m_children;
};

// Makes `widgets` show `nodes`, reusing the widgets by position as their nodes change.
static void reconcile(TreeView &view, QList<TreeNodeWidget *> &widgets, QVBoxLayout &layout,
                      const QList<Node> &nodes, QWidget *parent)
{
    // Keys play no part in the matching. Going from a, b, c to a, c, the second widget becomes c
    // and the third is removed, so a widget may stand for different nodes over time and must take
    // its whole state from setNode.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (i < widgets.size()) {
            widgets[i]->setNode(nodes[i]);
        } else {
            auto *w = new TreeNodeWidget(view, nodes[i], parent);
            layout.addWidget(w);
            widgets.append(w);
        }
    }
    // A row may be the one whose tap led here: it goes once its handler has returned.
    while (widgets.size() > nodes.size()) {
        TreeNodeWidget *w = widgets.takeLast();
        // The widget lives on until the event loop runs again; taken out of the layout and hidden,
        // it neither holds space nor shows until then.
        layout.removeWidget(w);
        w->hide();
        w->deleteLater();
    }
}

TreeNodeWidget::TreeNodeWidget(TreeView &view, const Node &node, QWidget *parent)
    : QWidget(parent), m_view(view), m_node(node), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("treeNode"));
    m_isExpanded = m_node.expanded;
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setEasingCurve(QEasingCurve::InCubic);
    m_anim->setDuration(std::max(1, view.theme().expandDurationMs));
    // A node that is open from the start is put at the end of the animation, so it appears open
    // without unfolding. This comes before the connections, while there are no row widgets or
    // subtree to update.
    if (m_isExpanded) {
        m_anim->setDirection(QAbstractAnimation::Forward);
        m_anim->setCurrentTime(m_anim->duration());
    }
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this] { clipSubtree(); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        // Once closed, the subtree is dropped.
        refreshSubtree();
        clipSubtree();
    });

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The row's widgets have to exist before refresh, which fills them without checking for them.
    buildRow();
    refresh();
}

// Makes the fixed parts of the row once, in the order indent, caret, label area; refreshRow later
// only shows, hides or resizes them. The label area has the stretch, so it takes the width the
// others leave.
void TreeNodeWidget::buildRow()
{
    m_row = new TreeRow(this);
    m_column->addWidget(m_row);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);

    m_indent = new QWidget(m_row);
    m_indent->setFixedHeight(0);
    m_rowLayout->addWidget(m_indent);

    // The slot remains when the caret in it is hidden, so the labels of leaves do not slide into
    // the caret's place.
    m_expanderSlot = new QWidget(m_row);
    m_expanderLayout = new QHBoxLayout(m_expanderSlot);
    m_expanderLayout->setContentsMargins(0, 0, 0, 0);
    m_expander = new TreeExpander(m_expanderSlot, [this] { handleExpand(); });
    m_expanderLayout->addWidget(m_expander);
    m_rowLayout->addWidget(m_expanderSlot, 0, Qt::AlignVCenter);

    // Tapping the label of a parent opens or closes it unless parents may be chosen; any other
    // label selects its node.
    m_labelArea = new TreeLabelArea(m_row, [this] {
        if (m_node.isParent() && !m_view.options().parentSelectable)
            handleExpand();
        else
            handleTap();
    });
    m_labelLayout = new QHBoxLayout(m_labelArea);
    m_labelLayout->setSpacing(0);
    m_check = new TreeCheck(m_labelArea);
    // The checkbox selects even on a parent whose label only opens it. The callback may replace
    // m_node or delete this widget, hence the copied key and the guard. The box is then set to the
    // node's flag, which the owner's answer may have changed meanwhile.
    connect(m_check, &QAbstractButton::clicked, this, [this] {
        QPointer<TreeNodeWidget> self(this);
        const QString key = m_node.key;
        if (m_view.options().onSelectNode)
            m_view.options().onSelectNode(key);
        if (self)
            m_check->setChecked(m_node.selected);
    });
    m_labelLayout->addWidget(m_check);
    m_icon = new TreeGlyph(m_labelArea);
    m_labelLayout->addWidget(m_icon);
    m_text = new TreeText(m_labelArea);
    m_labelLayout->addWidget(m_text);
    m_suffix = new TreeGlyph(m_labelArea);
    m_suffix->setObjectName(QStringLiteral("treeSuffix"));
    m_labelLayout->addWidget(m_suffix);
    m_rowLayout->addWidget(m_labelArea, 1);
}

// Compares with the old node before replacing it, so the animation is started only by a change of
// the open state. After a tap on the caret this asks for the direction already under way, which
// changes nothing.
void TreeNodeWidget::setNode(const Node &node)
{
    const bool expandedChanged = node.expanded != m_node.expanded;
    m_node = node;
    if (expandedChanged) {
        m_isExpanded = m_node.expanded;
        animate(m_isExpanded);
    }
    refresh();
}

// Brings everything under this widget in line with its node, the options and the theme. Updating
// the subtree passes through setNode of the children, so refreshing a root reaches each shown node
// below it. Clipping comes last because it measures the subtree just updated.
void TreeNodeWidget::refresh()
{
    m_anim->setDuration(std::max(1, m_view.theme().expandDurationMs));
    refreshRow();
    refreshExtra();
    refreshSubtree();
    clipSubtree();
}

// The node's own colour applies only while it is not selected. The contrasting colour is for a
// highlighted row alone; with checkboxes there is no highlight, so a selected label keeps the
// colour of its style, or the plain text colour if the style has none.
QColor TreeNodeWidget::labelColour(bool selected) const
{
    const TreeViewTheme &t = m_view.theme();
    if (!selected && m_node.labelColor)
        return *m_node.labelColor;
    const bool plain = m_view.options().showCheckboxes || !selected;
    if (m_node.isParent())
        return plain ? t.branchLabelStyle.color.value_or(t.text) : t.onPrimary;
    return plain ? t.leafLabelStyle.color.value_or(t.text) : t.onPrimary;
}

void TreeNodeWidget::refreshRow()
{
    const TreeViewTheme &t = m_view.theme();
    const TreeView::Options &o = m_view.options();
    // Two notions of selection meet here: `selected` says that the controller's key names this
    // node, while `m_node.selected` is the flag behind the checkbox.
    const bool selected = m_view.isSelected(m_node);
    const bool highlighted = selected && !o.showCheckboxes;
    const qint64 level = m_node.data ? m_node.data->level : 0;
    const bool parent = m_node.isParent();

    m_row->setFill(highlighted ? std::optional<QColor>(t.primary) : std::nullopt);
    m_row->setProperty("nodeKey", m_node.key);
    m_row->setProperty("selected", highlighted);

    // Level 2 with a level indent of 16 gives 32. Without a level indent the icon size is the
    // step, and a node without data stands at level 0.
    m_indent->setFixedWidth(int(level) * t.levelIndent.value_or(t.nodeIconSize));

    // A selected leaf gets a caret too when there is content to show under it, since it can then
    // be opened and closed.
    const bool withExpander = parent || (selected && o.selectedContentBuilder);
    if (withExpander) {
        m_expander->show();
        m_expander->set(t.expander, m_node.expanded, highlighted, t.expandDurationMs);
        m_expanderSlot->setFixedWidth(t.expander.size + t.expander.extraWidth);
    } else {
        m_expander->hide();
        m_expanderSlot->setFixedWidth(t.expander.size);
    }
    m_expanderSlot->setFixedHeight(t.expander.size + 2);

    // Used above and below the label. A row spacing in the theme wins; otherwise it is 10 for a
    // dense tree and 15 for others.
    const int spacing = t.rowSpacing.value_or(t.dense ? 10 : 15);
    m_labelLayout->setContentsMargins(0, spacing, 0, spacing);

    m_check->setVisible(o.showCheckboxes);
    m_check->setChecked(m_node.selected);
    m_check->setColours(t.primary, t.onPrimary, t.text);

    // The picture is made anew on each refresh, because the widget may stand for another node by
    // now. It is inserted just before the glyph, which is hidden while a picture is there.
    if (m_customIcon) {
        m_labelLayout->removeWidget(m_customIcon);
        delete m_customIcon;
        m_customIcon = nullptr;
    }
    if (m_node.customIcon) {
        auto *holder = new QWidget(m_labelArea);
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, kitLook().treeIconGap, 0);
        h->addWidget(new TreePicture(*m_node.customIcon, holder));
        m_customIcon = holder;
        m_labelLayout->insertWidget(m_labelLayout->indexOf(m_icon), holder);
        m_icon->hide();
    } else {
        m_icon->show();
        // Without an icon the glyph is a blank that is wider by the indent: with a size of 0 and
        // an indent of 30 it takes 30, while a node with an icon takes 0.
        m_icon->set(m_node.icon, t.nodeIconSize, selected ? t.onPrimary : t.nodeIconColor,
                    t.nodeIconSize + (m_node.icon ? 0 : t.indentWidth));
    }

    // Estimates the room for a wrapping label: 68 % of the window's width less what the row's
    // other parts need. For a window of 1000, level 2, an indent of 30 and a checkbox this is 680
    // - 60 - 20 = 600. It is kept from going below zero for deep nodes in narrow windows; a label
    // that is elided ignores it.
    int taken = int(level) * t.indentWidth;
    if (o.selectedRowActions)
        taken += 30;
    if (m_node.suffixIcon)
        taken += t.suffixWidth;
    if (o.showCheckboxes)
        taken += 20;
    const int width = std::max(0, int(m_view.screenWidth() * 0.68) - taken);
    QString label = m_node.label;
    // Translated on each refresh from the node's own text, so the node keeps its original label.
    if (const TranslationService *tr = currentTranslations())
        label = tr->tr(label);
    const TreeLabelStyle &style = parent ? t.branchLabelStyle : t.leafLabelStyle;
    // A style without an overflow mode wraps; the parent and leaf settings are separate.
    const bool wrap = !(parent ? t.branchLabelOverflow : t.leafLabelOverflow).has_value();
    m_text->set(label, style, labelColour(selected), wrap, width);

    if (m_node.suffixIcon) {
        const QColor colour
                = highlighted ? t.onPrimary : m_node.suffixIconColor.value_or(t.nodeIconColor);
        m_suffix->set(m_node.suffixIcon, t.suffixIconSize, colour, t.suffixWidth);
    } else {
        // A size and width of 0 make the suffix vanish without hiding the widget.
        m_suffix->set(std::nullopt, 0, t.nodeIconColor, 0);
    }

    const bool wantActions = selected && o.selectedRowActions;
    // The actions are made once when the node becomes selected and kept over later refreshes. The
    // layout hands the widgets to m_actions, which deletes them with itself.
    if (wantActions && !m_actions) {
        m_actions = new QWidget(m_row);
        m_actions->setObjectName(QStringLiteral("treeRowActions"));
        auto *h = new QHBoxLayout(m_actions);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : o.selectedRowActions())
            h->addWidget(w);
        m_rowLayout->addWidget(m_actions);
    } else if (!wantActions && m_actions) {
        m_rowLayout->removeWidget(m_actions);
        m_actions->hide();
        // Deleted later, because a tap on one of these very actions may have caused the refresh.
        m_actions->deleteLater();
        m_actions = nullptr;
    }
}

// Shows the owner's content while the node is both selected and open, and drops it as soon as
// either ends. It is built once and then kept, so the builder is not asked on each refresh.
void TreeNodeWidget::refreshExtra()
{
    const TreeView::Options &o = m_view.options();
    const bool want = m_isExpanded && m_view.isSelected(m_node) && o.selectedContentBuilder;
    if (want && !m_extra) {
        m_extra = o.selectedContentBuilder(m_node);
        // An empty widget stands in when the builder gives none, so m_extra is set and the builder
        // is not called again.
        if (!m_extra)
            m_extra = new QWidget;
        m_extra->setParent(this);
        // Position 1 is right after the row, which puts the content above the subtree. Giving a
        // widget a new parent hides it, so it has to be shown again.
        m_column->insertWidget(1, m_extra);
        m_extra->show();
    } else if (!want && m_extra) {
        m_column->removeWidget(m_extra);
        m_extra->hide();
        m_extra->deleteLater();
        m_extra = nullptr;
    }
}

// Keeps widgets for the children only while some of them can be seen: when the node is open, or
// while the animation is away from its closed end. A closed branch therefore costs no widgets, and
// a reopened one is built anew from the open states held in its nodes.
void TreeNodeWidget::refreshSubtree()
{
    const bool atRestClosed
            = m_anim->state() != QAbstractAnimation::Running && m_anim->currentValue() == 0.0;
    // Right after a tap `m_node.expanded` is still false; the running animation is what makes the
    // subtree appear before the owner has answered.
    const bool shown = m_node.isParent() && ((m_isExpanded && m_node.expanded) || !atRestClosed);
    if (!shown) {
        if (m_subtree) {
            m_column->removeWidget(m_subtree);
            m_subtree->hide();
            m_subtree->deleteLater();
            m_subtree = nullptr;
            m_subtreeLayout = nullptr;
            m_children.clear();
        }
        return;
    }
    if (!m_subtree) {
        m_subtree = new QWidget(this);
        m_subtree->setObjectName(QStringLiteral("treeSubtree"));
        m_subtreeLayout = new QVBoxLayout(m_subtree);
        m_subtreeLayout->setContentsMargins(0, 0, 0, 0);
        m_subtreeLayout->setSpacing(0);
        m_column->addWidget(m_subtree);
    }
    reconcile(m_view, m_children, *m_subtreeLayout, m_node.children, m_subtree);
    m_subtree->show();
}

// Unfolds the subtree by limiting its height to a share of what it asks for. The curve is cubic,
// so halfway through the time the share is 0.125, and a subtree of 200 shows 25. Fully open and at
// rest the limit is lifted, so that branches opened further down can grow freely.
void TreeNodeWidget::clipSubtree()
{
    if (!m_subtree)
        return;
    const double factor = m_anim->currentValue().toDouble();
    if (m_anim->state() != QAbstractAnimation::Running && factor >= 1.0)
        m_subtree->setMaximumHeight(QWIDGETSIZE_MAX);
    else
        m_subtree->setMaximumHeight(int(m_subtree->sizeHint().height() * factor));
}

// A running animation just changes direction and goes back from where it is. One that has stopped
// would start over from the beginning, so it is left alone when its value is already at the wanted
// end.
void TreeNodeWidget::animate(bool open)
{
    m_anim->setDirection(open ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (m_anim->state() != QAbstractAnimation::Running) {
        const bool atEnd = open ? m_anim->currentValue().toDouble() >= 1.0
                                : m_anim->currentValue().toDouble() <= 0.0;
        if (atEnd)
            return;
        m_anim->start();
    }
}

// Selects first, then opens a closed node if there is content to show for it. The callback may
// have deleted this widget or opened it already, so both are checked afterwards.
void TreeNodeWidget::handleTap()
{
    QPointer<TreeNodeWidget> self(this);
    const QString key = m_node.key;
    if (m_view.options().onSelectNode)
        m_view.options().onSelectNode(key);
    if (self && !m_isExpanded && m_view.options().selectedContentBuilder)
        handleExpand();
}

// Starts the movement before telling the owner, so the subtree reacts at once. The caret follows
// `m_node.expanded` and turns when the new node arrives. The callback comes last, with key and
// state copied beforehand, because it can change this widget.
void TreeNodeWidget::handleExpand()
{
    m_isExpanded = !m_isExpanded;
    animate(m_isExpanded);
    refresh();
    const QString key = m_node.key;
    const bool expanded = m_isExpanded;
    if (m_view.options().onToggleNode)
        m_view.options().onToggleNode(key, expanded);
}

TreeView::TreeView(TreeViewController controller, TreeViewTheme theme, Options options,
                   QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller)), m_theme(std::move(theme)),
      m_options(std::move(options))
{
    setObjectName(QStringLiteral("treeView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("treeContent"));
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(m_options.listInsets);
    m_rows->setSpacing(0);
    // Keeps a few rows together at the top instead of spreading them over the height.
    m_rows->setAlignment(Qt::AlignTop);
    // With shrinkWrap the view is as tall as its rows and leaves scrolling to whatever holds it;
    // otherwise it scrolls the rows itself, vertically only.
    if (m_options.shrinkWrap) {
        m_content->setParent(this);
        outer->addWidget(m_content);
    } else {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("treeScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setWidget(m_content);
        outer->addWidget(m_scroll);
    }
    refreshRows();
}

TreeView::~TreeView() = default;

// Refreshes without comparing, as the owner calls this after changes; setTheme does compare and
// skips an equal theme.
void TreeView::setController(TreeViewController controller)
{
    m_controller = std::move(controller);
    refreshRows();
}

void TreeView::setTheme(TreeViewTheme theme)
{
    if (theme == m_theme)
        return;
    m_theme = std::move(theme);
    refreshRows();
}

// Without a selected key no node is selected. Ticks of a multiple choice are not seen here.
bool TreeView::isSelected(const Node &node) const
{
    return m_controller.selectedKey() && *m_controller.selectedKey() == node.key;
}

int TreeView::screenWidth() const
{
    const QWidget *w = window();
    return w ? w->width() : width();
}

void TreeView::refreshRows()
{
    reconcile(*this, m_roots, *m_rows, m_controller.children(), m_content);
}

void TreeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The view may have been moved to another window since it was last shown, so the filter moves
    // along with it.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // The labels take their width from the window, known only now.
    for (TreeNodeWidget *row : std::as_const(m_roots))
        row->refresh();
}

// Watches the window and not the view itself, because the label widths are a share of the window's
// width. The event is passed on, so the window still handles its own resize.
bool TreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        for (TreeNodeWidget *row : std::as_const(m_roots))
            row->refresh();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvik
