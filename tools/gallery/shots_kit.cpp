// The stock widgets a screen may use beside the kit's own (a scroll bar, a choice list, a plain
// field, a number box, a plain button, tabs, a menu): each takes the theme, dark included.

#include "gallery.h"

#include "core/translation_service.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

namespace tarvik::gallery {

namespace shots_kit {
namespace {

// Builds one page of plain Qt widgets and captures it three times: as it stands, with a menu open
// under a button, and with the choice list open. No style is set on the widgets here, so the
// pictures show what they take from the theme. The popups need the page shown first, since the
// menu is placed from the button's position on the screen.
bool stockWidgets(Shot &shot)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    // A plain QWidget paints a style sheet background when this attribute is set.
    page->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *tabs = new QTabBar;
    tabs->addTab(uiText(u"Général"));
    tabs->addTab(uiText(u"Journal"));
    tabs->addTab(uiText(u"Documents"));
    tabs->setExpanding(true);
    column->addWidget(tabs);

    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Site de Lyon"), QStringLiteral("Site de Nantes")});
    column->addWidget(combo);
    auto *line = new QLineEdit;
    line->setPlaceholderText(uiText(u"Rechercher"));
    column->addWidget(line);
    auto *filled = new QLineEdit(QStringLiteral("Pompe P-101"));
    column->addWidget(filled);
    auto *number = new QSpinBox;
    number->setValue(12);
    column->addWidget(number);
    auto *button = new QPushButton(uiText(u"Dupliquer"));
    column->addWidget(button);
    auto *off = new QPushButton(uiText(u"Supprimer"));
    off->setEnabled(false);
    column->addWidget(off);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *lines = new QVBoxLayout(content);
    // Twenty labels, P-101 to P-120, give the scroll bar something to scroll.
    for (int i = 1; i <= 20; ++i)
        lines->addWidget(new QLabel(QStringLiteral("P-%1").arg(100 + i)));
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    shot.setPage(page);
    bool ok = shot.capture(QStringLiteral("kit-stock-widgets"));

    auto *menu = new QMenu(button);
    menu->addAction(uiText(u"Dupliquer"));
    menu->addAction(uiText(u"Supprimer"))->setEnabled(false);
    // popup() returns at once, where exec() would block until the menu closed and the capture
    // could not run.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    ok &= shot.capture(QStringLiteral("kit-stock-menu"));
    // Closed before the choice list opens, so that the last picture shows a single popup.
    menu->hide();
    combo->showPopup();
    ok &= shot.capture(QStringLiteral("kit-stock-choices"));
    combo->hidePopup();
    return ok;
}

const Registrar a("kit-1-stock-widgets", stockWidgets);

} // namespace
} // namespace shots_kit

} // namespace tarvik::gallery
