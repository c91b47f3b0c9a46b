#pragma once

// The look of the run and planning screens and of the readings screen of an activity
// equipment, computed from the theme's tokens.

#include "theme/theme.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

class QLabel;

namespace tarvik {

struct ActivityRunLook
{
    int instanceRowHeight = 0;
    int planningRowHeight = 0;
    int sideInset = 0;
    int gap = 0;
    int fontSize = 0;
    int smallFontSize = 0;
    int eyeSize = 0;
    int markSize = 0;

    QColor text;
    QColor muted;
    QColor divider;
    QColor synced;
    QColor unsynced;
    QColor eyeLive; // the eye that opens the placement editor
    QColor eyeIdle; // the eye of a valid activity, which opens nothing
    QColor failure;
};

ActivityRunLook makeActivityRunLook(const ThemeData &theme);
inline const ActivityRunLook &activityRunLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeActivityRunLook);
}
// Set on the root widget of each of these screens.
QString activityRunStyle(const ThemeData &theme);

// A 1-pixel line between two rows.
QWidget *activityRunDivider(QWidget *parent);
// What went wrong, in the failure tone, centred.
QLabel *activityRunFailureText(const QString &text, QWidget *parent);

// A date and time kept in its own order inside a right-to-left line.
QString isolatedDate(const QString &text);

// One line of a row that gives way to the others: elided at its end when narrow, and put at
// the start of the screen's reading direction whatever the language of its text.
class ActivityRunText final : public QLabel
{
    Q_OBJECT
public:
    explicit ActivityRunText(QString text, QWidget *parent = nullptr);
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_full;
};

// The synchronisation mark of a run: a cloud with a tick, or crossed out.
class ActivitySyncMark final : public QWidget
{
    Q_OBJECT
public:
    explicit ActivitySyncMark(bool synchronized, QWidget *parent = nullptr);
    bool synchronized() const { return m_synchronized; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_synchronized;
};

// A row of the run or planning lists: a tap, Return, Enter or Space opens it.
class ActivityRunRow : public QWidget
{
    Q_OBJECT
public:
    ActivityRunRow(std::function<void()> onTap, int height, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
};

// One `Row` per item of `items` in `column`, divided, each opening its item, then a stretch;
// what `empty` makes instead (centred) when there are none.
template<class Row, class Item, class MakeEmpty>
QList<Row *> fillActivityRunRows(QVBoxLayout *column, const QList<Item> &items,
                                 const std::function<void(const Item &)> &onTap, MakeEmpty empty,
                                 QWidget *parent)
{
    QList<Row *> rows;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (items.isEmpty()) {
        column->addStretch(1);
        column->addWidget(empty());
        column->addStretch(1);
        return rows;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            column->addWidget(activityRunDivider(parent));
        const Item item = items[i];
        auto *row = new Row(
                item, [onTap, item] { onTap(item); }, parent);
        rows.append(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    return rows;
}

} // namespace tarvik
