#include "kit_audit.h"

#include "components/core/painted_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace tarvik::gallery {

namespace {

double channel(int value)
{
    // Looked up: the check weighs every pixel under every text of a thousand shots.
    static const auto linear = [] {
        std::array<double, 256> table{};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            table[v] = c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return linear[std::clamp(value, 0, 255)];
}

QColor over(const QColor &top, const QColor &under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

QColor mixed(const QColor &a, const QColor &b, double share)
{
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
}

bool near(QRgb a, const QColor &b)
{
    constexpr int slack = 24;
    return qAbs(qRed(a) - b.red()) <= slack && qAbs(qGreen(a) - b.green()) <= slack
            && qAbs(qBlue(a) - b.blue()) <= slack;
}

bool isGlyph(QChar c)
{
    // The icon font sits in the private use area; its glyphs are pictures, not text.
    return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
}

// What a text is to the eye: words (4.5:1), only icon glyphs (a mark: 3:1), or nothing to read.
enum class TextKind { None, Words, Mark };

TextKind kindOf(const QString &text)
{
    bool glyph = false;
    for (const QChar c : text) {
        if (isGlyph(c))
            glyph = true;
        else if (c.isLetterOrNumber())
            return TextKind::Words;
    }
    return glyph ? TextKind::Mark : TextKind::None;
}

double floorOf(TextKind kind)
{
    return kind == TextKind::Mark ? kMinMarkContrast : kMinTextContrast;
}

QString plain(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// What a widget shows as text, and the palette role it is drawn in; nothing for a widget
// without text.
struct ShownText
{
    QString text;
    QPalette::ColorRole role;
    QColor colour; // when the widget paints it in a colour of its own
};

std::optional<ShownText> shownText(const QWidget *w)
{
    const QVariant painted = w->property(kPaintedTextProperty);
    if (painted.isValid())
        return ShownText{painted.toString(), QPalette::WindowText,
                         w->property(kPaintedColourProperty).value<QColor>()};
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return ShownText{plain(label->text()), w->foregroundRole(), {}};
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return ShownText{button->text(), w->foregroundRole(), {}};
    if (const auto *line = qobject_cast<const QLineEdit *>(w)) {
        if (!line->text().isEmpty())
            return ShownText{line->text(), QPalette::Text, {}};
        return ShownText{line->placeholderText(), QPalette::PlaceholderText, {}};
    }
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w)) {
        if (!edit->toPlainText().isEmpty())
            return ShownText{edit->toPlainText(), QPalette::Text, {}};
        return ShownText{edit->placeholderText(), QPalette::PlaceholderText, {}};
    }
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return ShownText{spin->text(), QPalette::Text, {}};
    return std::nullopt;
}

// The palette group a widget paints in: a greyed widget must still be read.
QPalette::ColorGroup groupOf(const QWidget *w)
{
    return w->isEnabled() ? QPalette::Active : QPalette::Disabled;
}

QString describe(const QWidget *w, const QString &text)
{
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += u'#' + w->objectName();
    else if (const QWidget *parent = w->parentWidget())
        out += QStringLiteral(" in %1#%2")
                       .arg(QString::fromLatin1(parent->metaObject()->className()),
                            parent->objectName());
    if (!text.isEmpty())
        out += QStringLiteral(" \"%1\"").arg(text.left(40).simplified());
    return out;
}

bool isClickable(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w))
        return true;
    // Rows and tiles that take a tap show the pointing hand.
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

class Auditor
{
public:
    Auditor(QWidget &window, QImage painted) : m_window(window), m_image(std::move(painted)) { }

    QStringList run()
    {
        // Disabled and read-only widgets too: what is greyed must still be read, and a finger
        // still lands on it.
        for (QWidget *w : m_window.findChildren<QWidget *>()) {
            // A popup (a menu, a choice list) is a window of its own, checked on its own with
            // what it holds.
            if (w->window() != &m_window || !w->isVisibleTo(&m_window))
                continue;
            const QRect shown = shownRect(w);
            if (shown.isEmpty() || covered(w, shown))
                continue;
            checkText(w, shown);
            checkTarget(w);
            if (const auto *view = qobject_cast<const QAbstractItemView *>(w))
                checkCells(view);
            if (const auto *tabs = qobject_cast<const QTabBar *>(w))
                checkTabs(tabs, shown);
        }
        if (const auto *menu = qobject_cast<const QMenu *>(&m_window))
            checkMenu(menu, m_window.rect());
        return m_faults;
    }

private:
    // The part of `w` the window shows, in window coordinates.
    QRect shownRect(const QWidget *w) const
    {
        const QRect visible = w->visibleRegion().boundingRect();
        if (visible.isEmpty())
            return {};
        return QRect(w->mapTo(&m_window, visible.topLeft()), visible.size())
                .intersected(m_window.rect());
    }

    // Whether a layer that is not `w`'s own lies over it (a modal barrier, a sheet, a notice):
    // a visible sibling stacked above `w` or above one of its ancestors.
    bool covered(const QWidget *w, const QRect &shown) const
    {
        const QPoint centre = shown.center();
        for (const QWidget *a = w; a && a != &m_window; a = a->parentWidget()) {
            const QObjectList &siblings = a->parentWidget()->children();
            for (qsizetype i = siblings.indexOf(a) + 1; i < siblings.size(); ++i) {
                const auto *s = qobject_cast<const QWidget *>(siblings.at(i));
                if (!s || s->isWindow() || !s->isVisibleTo(&m_window))
                    continue;
                const QRect box(s->mapTo(&m_window, QPoint(0, 0)), s->size());
                if (box.contains(centre))
                    return true;
            }
        }
        return false;
    }

    QColor background(const QRect &box) const
    {
        QHash<QRgb, int> counts;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(m_image.constScanLine(y));
            for (int x = box.left(); x <= box.right(); ++x)
                ++counts[line[x] | 0xFF000000u];
        }
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        }
        return QColor::fromRgb(best);
    }

    // The colour the text is drawn in: the palette's when the widget really paints it, else
    // the painted colour that stands out most from the background.
    QColor foreground(const QColor &fromPalette, const QColor &bg, const QRect &box) const
    {
        const QColor wanted = over(fromPalette, bg);
        // A widget that hides its own text to paint it otherwise (digit cells) is judged by
        // what it paints.
        const bool painted = contrastRatio(wanted, bg) >= 1.2;
        const QColor mostly = mixed(wanted, bg, 0.7);
        QColor distinct = bg;
        double best = 1.0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(m_image.constScanLine(y));
            for (int x = box.left(); x <= box.right(); ++x) {
                // Thin strokes seldom cover a whole pixel: a pixel most of the way from the
                // background to the colour shows the colour is drawn.
                if (painted && (near(line[x], wanted) || near(line[x], mostly)))
                    return wanted;
                const QColor c = QColor::fromRgb(line[x] | 0xFF000000u);
                const double ratio = contrastRatio(c, bg);
                if (ratio > best) {
                    best = ratio;
                    distinct = c;
                }
            }
        }
        return distinct;
    }

    void checkText(const QWidget *w, const QRect &shown)
    {
        const std::optional<ShownText> text = shownText(w);
        if (!text)
            return;
        const QColor colour = text->colour.isValid() ? text->colour
                                                     : w->palette().color(groupOf(w), text->role);
        checkPainted(describe(w, text->text), text->text, colour, shown, shown.size() != w->size());
    }

    // `text` drawn in `colour` (or, where it is not found, in what stands out most) inside
    // `box`, a part of the window.
    void checkPainted(const QString &who, const QString &text, const QColor &colour,
                      const QRect &box, bool partlyShown = false)
    {
        const TextKind kind = kindOf(text);
        if (kind == TextKind::None || box.isEmpty())
            return;
        const QColor bg = background(box);
        const QColor fg = foreground(colour, bg, box);
        // Scrolled nearly out of sight, with none of its text in the part still shown.
        if (fg == bg && partlyShown)
            return;
        const double ratio = contrastRatio(fg, bg);
        if (ratio + 1e-9 < floorOf(kind))
            m_faults << QStringLiteral("%1: contrast %2:1 (%3 on %4)")
                                .arg(who)
                                .arg(ratio, 0, 'f', 2)
                                .arg(fg.name(), bg.name());
    }

    void checkTarget(const QWidget *w)
    {
        if (!isClickable(w))
            return;
        if (w->width() < kMinTarget || w->height() < kMinTarget)
            m_faults << QStringLiteral("%1: target %2x%3 px")
                                .arg(describe(w, shownText(w) ? shownText(w)->text : QString()))
                                .arg(w->width())
                                .arg(w->height());
    }

    // A view's cells, however its delegate paints them: each shown cell's text against its
    // painted background, and each cell as a target.
    void checkCells(const QAbstractItemView *view)
    {
        const QAbstractItemModel *model = view->model();
        if (!model)
            return;
        const QRect port = view->viewport()->rect();
        const QRect portInWindow
                = QRect(view->viewport()->mapTo(&m_window, QPoint(0, 0)), port.size())
                          .intersected(m_window.rect());
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            for (int col = 0; col < model->columnCount(view->rootIndex()); ++col) {
                const QModelIndex index = model->index(row, col, view->rootIndex());
                const QRect cell = view->visualRect(index);
                if (cell.isEmpty() || !port.intersects(cell))
                    continue;
                const bool enabled = model->flags(index) & Qt::ItemIsEnabled;
                const QString text = index.data().toString();
                const QString who = QStringLiteral("%1 cell %2,%3 \"%4\"")
                                            .arg(describe(view, QString()))
                                            .arg(row)
                                            .arg(col)
                                            .arg(text.left(40));
                if (enabled && (cell.width() < kMinTarget || cell.height() < kMinTarget))
                    m_faults << QStringLiteral("%1: target %2x%3 px")
                                        .arg(who)
                                        .arg(cell.width())
                                        .arg(cell.height());
                const QVariant brush = index.data(Qt::ForegroundRole);
                const QColor colour = brush.canConvert<QBrush>()
                        ? brush.value<QBrush>().color()
                        : view->palette().color(enabled && view->isEnabled() ? QPalette::Active
                                                                             : QPalette::Disabled,
                                                QPalette::Text);
                const QRect box
                        = QRect(view->viewport()->mapTo(&m_window, cell.topLeft()), cell.size())
                                  .intersected(portInWindow);
                checkPainted(who, text, colour, box, box.size() != cell.size());
            }
        }
    }

    // A tab bar's tabs are no widgets: each is read and tapped on its own.
    void checkTabs(const QTabBar *tabs, const QRect &shown)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            const QRect tab = tabs->tabRect(i);
            const QRect box
                    = QRect(tabs->mapTo(&m_window, tab.topLeft()), tab.size()).intersected(shown);
            if (box.isEmpty())
                continue;
            const QString who = describe(tabs, QString()) + QStringLiteral(" tab %1").arg(i);
            const QColor own = tabs->tabTextColor(i);
            const QPalette::ColorGroup group = tabs->isTabEnabled(i) && tabs->isEnabled()
                    ? QPalette::Active
                    : QPalette::Disabled;
            checkPainted(who + QStringLiteral(" \"%1\"").arg(tabs->tabText(i)), tabs->tabText(i),
                         own.isValid() ? own : tabs->palette().color(group, QPalette::WindowText),
                         box, box.size() != tab.size());
            if (tab.width() < kMinTarget || tab.height() < kMinTarget)
                m_faults << QStringLiteral("%1 \"%2\": target %3x%4 px")
                                    .arg(who, tabs->tabText(i))
                                    .arg(tab.width())
                                    .arg(tab.height());
        }
    }

    // A menu's rows are actions, not widgets.
    void checkMenu(const QMenu *menu, const QRect &shown)
    {
        for (QAction *action : menu->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            const QRect row = menu->actionGeometry(action);
            const QRect box
                    = QRect(menu->mapTo(&m_window, row.topLeft()), row.size()).intersected(shown);
            if (box.isEmpty())
                continue;
            const QString text = action->text().remove(u'&');
            const QString who
                    = describe(menu, QString()) + QStringLiteral(" item \"%1\"").arg(text);
            checkPainted(who, text,
                         menu->palette().color(action->isEnabled() ? QPalette::Active
                                                                   : QPalette::Disabled,
                                               QPalette::WindowText),
                         box);
            if (row.height() < kMinTarget)
                m_faults << QStringLiteral("%1: target %2x%3 px")
                                    .arg(who)
                                    .arg(row.width())
                                    .arg(row.height());
        }
    }

    QWidget &m_window;
    QImage m_image;
    QStringList m_faults;
};

} // namespace

double relativeLuminance(const QColor &c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QStringList auditWindow(QWidget &window)
{
    return auditWindow(window, window.grab().toImage());
}

QStringList auditWindow(QWidget &window, const QImage &painted)
{
    return Auditor(window, painted).run();
}

} // namespace tarvik::gallery
