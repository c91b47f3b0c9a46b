#include "kit_audit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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

bool hasReadableText(const QString &text)
{
    for (const QChar c : text) {
        if (c.isLetterOrNumber() && !isGlyph(c))
            return true;
    }
    return false;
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
};

std::optional<ShownText> shownText(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return ShownText{plain(label->text()), w->foregroundRole()};
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return ShownText{button->text(), w->foregroundRole()};
    if (const auto *line = qobject_cast<const QLineEdit *>(w)) {
        if (!line->text().isEmpty())
            return ShownText{line->text(), QPalette::Text};
        return ShownText{line->placeholderText(), QPalette::PlaceholderText};
    }
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w)) {
        if (!edit->toPlainText().isEmpty())
            return ShownText{edit->toPlainText(), QPalette::Text};
        return ShownText{edit->placeholderText(), QPalette::PlaceholderText};
    }
    return std::nullopt;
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
        for (QWidget *w : m_window.findChildren<QWidget *>()) {
            if (!w->isVisibleTo(&m_window) || !w->isEnabled())
                continue;
            const QRect shown = shownRect(w);
            if (shown.isEmpty() || covered(w, shown))
                continue;
            checkText(w, shown);
            checkTarget(w);
            if (const auto *view = qobject_cast<const QAbstractItemView *>(w))
                checkCells(view);
        }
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
        if (!text || !hasReadableText(text->text))
            return;
        const QColor bg = background(shown);
        const QColor fg = foreground(w->palette().color(QPalette::Active, text->role), bg, shown);
        // Scrolled nearly out of sight, with none of its text in the part still shown.
        if (fg == bg && shown.height() < w->height())
            return;
        const double ratio = contrastRatio(fg, bg);
        if (ratio + 1e-9 < kMinTextContrast)
            m_faults << QStringLiteral("%1: contrast %2:1 (%3 on %4)")
                                .arg(describe(w, text->text))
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

    void checkCells(const QAbstractItemView *view)
    {
        const QAbstractItemModel *model = view->model();
        if (!model)
            return;
        const QRect port = view->viewport()->rect();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            for (int col = 0; col < model->columnCount(view->rootIndex()); ++col) {
                const QModelIndex index = model->index(row, col, view->rootIndex());
                if (!(model->flags(index) & Qt::ItemIsEnabled))
                    continue;
                const QRect cell = view->visualRect(index);
                if (cell.isEmpty() || !port.intersects(cell))
                    continue;
                if (cell.width() < kMinTarget || cell.height() < kMinTarget)
                    m_faults << QStringLiteral("%1 cell %2,%3 \"%4\": target %5x%6 px")
                                        .arg(describe(view, QString()))
                                        .arg(row)
                                        .arg(col)
                                        .arg(index.data().toString().left(40))
                                        .arg(cell.width())
                                        .arg(cell.height());
            }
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
