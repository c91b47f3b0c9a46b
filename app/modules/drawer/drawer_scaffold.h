#pragma once

// The frame of the signed-in screens: a top bar whose menu button opens the navigation drawer
// over the screen, and the screen's body below it.

#include "modules/drawer/drawer_view.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QLabel;

namespace tarvik {

// The three-bar button that opens the drawer.
class DrawerToggle final : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QColor barColour READ barColour WRITE setBarColour)

public:
    explicit DrawerToggle(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QColor barColour() const { return m_colour; }
    void setBarColour(const QColor &c);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};

class DrawerScaffold final : public QWidget
{
    Q_OBJECT
public:
    // Takes `body`.
    DrawerScaffold(DrawerContext context, QWidget *body, QWidget *parent = nullptr);

    void openDrawer();
    void closeDrawer();
    bool isDrawerOpen() const;
    DrawerToggle *toggle() const { return m_toggle; }
    DrawerView *drawer() const { return m_drawer; }
    QLabel *title() const { return m_title; }
    // The drawer's width in a window of `width`.
    static int drawerWidth(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshTitle();
    void placeDrawer();

    DrawerContext m_context;
    DrawerToggle *m_toggle;
    QLabel *m_title;
    QWidget *m_barrier;
    DrawerView *m_drawer;
};

} // namespace tarvik
