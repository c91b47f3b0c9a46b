#pragma once

// The modal sheet that slides up from the bottom of the window over a dimmed barrier. It closes
// on a tap on the barrier, a drag of the panel downwards, Escape, or `close()`; however it
// closes, `closed` is emitted once and the sheet (with its content) is deleted afterwards.

#include <QPointer>
#include <QWidget>

class QFrame;
class QVariantAnimation;

namespace tarvik {

class BottomSheet final : public QWidget
{
    Q_OBJECT
public:
    // Shows `content` (taken over) in a sheet over `from`'s window.
    static BottomSheet *open(QWidget *from, QWidget *content);
    // The sheet holding `widget`, else the top one over its window; null when none is open.
    static BottomSheet *around(const QWidget *widget);

    QWidget *content() const { return m_content; }
    QFrame *panel() const { return m_panel; }
    bool isClosing() const { return m_closing; }
    void close();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    BottomSheet(QWidget &window, QWidget *content);
    void place();

    QFrame *m_panel;
    QPointer<QWidget> m_content;
    QVariantAnimation *m_slide;
    int m_offset = 0; // how far below its resting place the panel is drawn
    int m_dragStart = -1;
    bool m_closing = false;
};

// Closes the sheet `context` is in (or the top one) after a choice; a multiple choice keeps it
// open until the user closes it.
void cancelActionSheet(QWidget *context, bool isMultiple = false);

} // namespace tarvik
