/*
 * Lays out the signed-in frame: a bar with the menu button and title over the screen's body and,
 * outside the layout, a barrier and the drawer that cover both. The button's click opens the
 * drawer; a mouse release on the barrier closes it. Size and direction changes go through one
 * placement step, since no layout moves those two overlays. The title is looked up again from the
 * menu and the selected id when either changes.
 */
#include "modules/drawer/drawer_scaffold.h"

#include "blocs/menu/menu_bloc.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/drawer/drawer_look.h"
#include "modules/drawer/drawer_names.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvik {

// ---- toggle ----

DrawerToggle::DrawerToggle(QWidget *parent)
    : QAbstractButton(parent), m_colour(drawerLook(theme()).onBar)
{
    setObjectName(QString::fromLatin1(kDrawerToggleName));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Menu"));
    setFocusPolicy(Qt::TabFocus);
}

QSize DrawerToggle::sizeHint() const
{
    const int side = drawerLook().appBarButtonSize;
    return {side, side};
}

void DrawerToggle::setBarColour(const QColor &c)
{
    m_colour = c;
    update();
}

void DrawerToggle::paintEvent(QPaintEvent *)
{
    const DrawerLook &look = drawerLook();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With an icon size of 24 the bars are 18 wide, 2 high and 6 apart from centre to centre, so
    // they sit at -6, 0 and +6 around the middle.
    const qreal w = look.appBarIconSize * 0.75;
    const qreal h = qMax(2.0, look.appBarIconSize / 12.0);
    const qreal gap = look.appBarIconSize / 4.0;
    const QPointF c = QRectF(rect()).center();
    for (int i = -1; i <= 1; ++i)
        painter.fillRect(QRectF(c.x() - w / 2, c.y() + i * gap - h / 2, w, h), m_colour);
}

// ---- frame ----

int DrawerScaffold::drawerWidth(int width)
{
    const DrawerLook &look = drawerLook();
    // If the look had a width of 300 and a gap of 50, a window of 1000 would give 300, one of 320
    // would give 270, and one of 40 would give 0 rather than -10.
    return qMax(0, qMin(look.width, width - look.minGap));
}

DrawerScaffold::DrawerScaffold(DrawerContext context, QWidget *body, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("signedIn"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &drawerStyle);
    const DrawerLook &look = drawerLook();

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(look.appBarHeight);
    m_toggle = new DrawerToggle(bar);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    // The ignored width hint keeps a long title from widening the frame's minimum size.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    alignToStart(m_title);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(look.appBarPadding, 0, look.appBarPadding, 0);
    row->setSpacing(look.appBarPadding);
    row->addWidget(m_toggle);
    row->addWidget(m_title, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(body, 1);

    m_barrier = new QWidget(this);
    m_barrier->setObjectName(QStringLiteral("drawerBarrier"));
    m_barrier->setAttribute(Qt::WA_StyledBackground);
    m_barrier->installEventFilter(this);
    m_barrier->hide();
    m_drawer = new DrawerView(m_context, this);
    m_drawer->hide();

    connect(m_toggle, &QAbstractButton::clicked, this, &DrawerScaffold::openDrawer);
    watch(
            m_context.menu, this, [](const MenuBloc &menu) { return selectMenuItems(menu); },
            [this](const QList<DrawerItem> &, const QList<DrawerItem> &) { refreshTitle(); });
    watch(
            m_context.drawer, this, [](const DrawerState &s) { return s.selectedId; },
            [this](const QString &, const QString &) { refreshTitle(); });
    refreshTitle();
}

void DrawerScaffold::refreshTitle()
{
    const QString selected = m_context.drawer.state().selectedId;
    const QString language = m_context.language();
    for (const DrawerItem &item : selectMenuItems(m_context.menu)) {
        if (item.key == selected) {
            m_title->setText(menuItemLabel(item, language, m_context.textService()));
            return;
        }
    }
    // The language entry and a menu not built yet name no screen: the title stays.
}

void DrawerScaffold::openDrawer()
{
    placeDrawer();
    m_barrier->show();
    // The drawer is raised after the barrier: the other way round the barrier would cover it, and
    // clicks meant for the rows would close it.
    m_barrier->raise();
    m_drawer->show();
    m_drawer->raise();
}

void DrawerScaffold::closeDrawer()
{
    m_drawer->hide();
    m_barrier->hide();
}

bool DrawerScaffold::isDrawerOpen() const
{
    // Also false while the frame itself is not shown, because a child is visible only with its
    // parents.
    return m_drawer->isVisible();
}

void DrawerScaffold::placeDrawer()
{
    m_barrier->setGeometry(rect());
    const int width = drawerWidth(this->width());
    // Widgets placed by hand are not mirrored by Qt: in a right-to-left window 1000 wide, a drawer
    // of 300 starts at 700.
    const int left = layoutDirection() == Qt::RightToLeft ? this->width() - width : 0;
    m_drawer->setGeometry(left, 0, width, height());
}

void DrawerScaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDrawer();
}

void DrawerScaffold::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A language chosen with the drawer open moves it to the new start edge.
    if (event->type() == QEvent::LayoutDirectionChange) {
        alignToStart(m_title);
        placeDrawer();
    }
}

bool DrawerScaffold::eventFilter(QObject *watched, QEvent *event)
{
    // Whichever button is released counts; returning true keeps the barrier from handling the
    // release itself.
    if (watched == m_barrier && event->type() == QEvent::MouseButtonRelease) {
        closeDrawer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvik
