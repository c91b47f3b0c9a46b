/*
 * Shows the activities held by ActivityBloc and sends every change back to it as an event: load,
 * create, validate or unvalidate. The screen never edits its own copy; watches on the activities,
 * the status, the menu and the permissions lead to a rebuild, which discards the row list and
 * builds a new one from the current state and search text. Rows and their menus therefore hold a
 * snapshot of one activity and report choices upward through callbacks. The create dialog is a
 * child of the window rather than of the screen, so the two can end in either order and are linked
 * by guarded pointers.
 */
#include "modules/activity/activity_view.h"
#include "modules/activity/activity_planning_view.h"
#include "theme/equipment_colours.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "components/core/tarvik_icons.h"
#include "components/shared/buttons.h"
#include "components/shared/placeholders.h"
#include "components/shared/progress.h"
#include "components/shared/pull_refresh.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "models/access/permission_rules.h"
#include "modules/activity/activity_header_view.h"
#include "modules/activity/activity_look.h"
#include "modules/activity/activity_names.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvik::activity_setup {

namespace {

// The icon font has no padlock pair: an open one (the activity can be unvalidated) and the
// outline of a closed one, drawn in the menu's text colour.
QIcon padlockIcon(bool open, const QColor &colour, int side)
{
    // Twice the pixels at a device ratio of 2 keeps the lines sharp, while drawing still uses
    // coordinates from 0 to `side`: a side of 20 gives a 40 by 40 pixmap drawn on as 20 by 20.
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(clearBackground());
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, side / 10.0);
    p.setPen(pen);
    const qreal w = side;
    const QRectF body(w * 0.2, w * 0.45, w * 0.6, w * 0.45);
    // The open padlock has a filled body; the closed one keeps the painter's default empty brush
    // and shows an outline.
    if (open)
        p.setBrush(colour);
    p.drawRoundedRect(body, w * 0.06, w * 0.06);
    QPainterPath shackle;
    const qreal left = w * 0.32;
    const qreal right = w * 0.68;
    const qreal bottom = w * 0.45;
    // Opening lifts the shackle and shortens its legs. With a side of 20, the closed legs run from
    // y 9 up to y 6; open, the left leg runs from 6.6 to 3.6 and the right one ends at 3.6, clear
    // of the body.
    const qreal lift = open ? w * 0.12 : 0;
    shackle.moveTo(left, open ? bottom - w * 0.12 : bottom);
    shackle.lineTo(left, w * 0.3 - lift);
    // The arc's box is centred vertically on the height where the legs end, so the path joins
    // without a step. Starting at 180 degrees and sweeping -180 goes over the top from left to
    // right.
    shackle.arcTo(QRectF(left, w * 0.12 - lift, right - left, w * 0.36), 180, -180);
    shackle.lineTo(right, w * 0.3 - lift);
    if (!open)
        shackle.lineTo(right, bottom);
    // The body's fill must be dropped first, or the open shackle would be painted as a solid
    // shape.
    p.setBrush(Qt::NoBrush);
    p.drawPath(shackle);
    return QIcon(pixmap);
}

QWidget *activityDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("kind", QStringLiteral("activityDivider"));
    line->setFixedHeight(1);
    return line;
}

} // namespace

// The result holds references only, so the registry's blocs, the navigator and the notifier must
// outlive the screen. The values are positional and follow the field order of the struct.
ActivityViewServices ActivityViewServices::from(Registry &registry, Navigator &navigator,
                                                Notify &notify)
{
    return {registry.get<ActivityBloc>(), registry.get<MenuBloc>(), registry.get<PermissionBloc>(),
            navigator, notify};
}

// The menu entry supplies the key under which both rights are looked up in the permission map.
// Without the entry both stay false, whatever the map contains.
ActivityRights activityRights(const MenuBloc &menu, const PermissionBloc &permissions)
{
    const std::optional<DrawerItem> edition = selectMenuItemBySlug(menu);
    if (!edition)
        return {};
    const PermissionMap &map = getPermission(permissions);
    return {canCreate(map, edition->key), canValidation(map, edition->key)};
}

// ---- ActivityMenuView

ActivityMenuView::ActivityMenuView(const Activity &activity,
                                   std::function<void(bool valid)> onChosen, QWidget *parent)
    : QToolButton(parent)
{
    setProperty("kind", QStringLiteral("activityRowMenu"));
    setText(QStringLiteral("\u22EE"));
    setToolTip(uiText(u"Options"));
    setAccessibleName(toolTip());
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    // The state is read once: the entry does not flip after a choice, and a new menu is built with
    // the next list.
    const bool valid = activity.isValid;
    m_entry = menu->addAction(padlockIcon(valid, activityLook().text, activityLook().glyphSize),
                              valid ? uiText(u"Dévalider") : uiText(u"Valider"));
    // Reports the state wanted, not the current one: a valid activity offers "Dévalider" and calls
    // `onChosen(false)`. The callback is called without a check, so it must not be empty.
    connect(m_entry, &QAction::triggered, this,
            [valid, onChosen = std::move(onChosen)] { onChosen(!valid); });
    setMenu(menu);
}

// ---- ActivityListItemView

ActivityListItemView::ActivityListItemView(const Activity &activity, bool withMenu,
                                           std::function<void(const Activity &)> onTap,
                                           std::function<void(qint64, bool)> onValid,
                                           QWidget *parent)
    : QFrame(parent), m_activity(activity), m_onTap(std::move(onTap)), m_glyph(new QLabel(this)),
      m_name(new QLabel(this))
{
    const ActivityLook &look = activityLook();
    setProperty("kind", QStringLiteral("activityRow"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(look.rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(look.sideInset, 0, look.sideInset, 0);
    row->setSpacing(look.sideInset);
    m_glyph->setProperty("kind", QStringLiteral("activityGlyph"));
    m_glyph->setFont(QFont(TarvikIcons::fontFamily()));
    m_glyph->setText(
            QString(TarvikIcons::getIconData(activity.isValid ? QStringLiteral("icon-gamme-valide")
                                                              : QStringLiteral("icon-document"))));
    m_glyph->setProperty("valid", activity.isValid);
    row->addWidget(m_glyph);
    m_name->setProperty("kind", QString::fromLatin1(kActivityNameFieldName));
    // The name is user text; a label left to detect its format could render a name containing tags
    // as rich text.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    // An activity without a name shows an empty label and still keeps its row.
    m_name->setText(activity.name.value_or(QString()));
    alignToReading(*m_name);
    row->addWidget(m_name, 1);
    setAccessibleName(m_name->text());
    if (withMenu) {
        // The menu's callback carries only the id, and adds it to the choice: unvalidating
        // activity 7 ends as `onValid(7, false)`.
        const qint64 id = activity.id;
        m_menu = new ActivityMenuView(
                activity, [id, onValid = std::move(onValid)](bool valid) { onValid(id, valid); },
                this);
        row->addWidget(m_menu);
    }
}

// Hands over the row's own copy of the activity, as it was when the list was built.
void ActivityListItemView::tap()
{
    if (m_onTap)
        m_onTap(m_activity);
}

// The tap counts on release and only inside the row, so pressing and then sliding off cancels it.
// Other buttons do nothing.
void ActivityListItemView::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

// ---- ActivityListView

ActivityListView::ActivityListView(const QList<Activity> &activities, bool withMenus,
                                   std::function<void(const Activity &)> onTap,
                                   std::function<void(qint64, bool)> onValid, QWidget *parent)
    : QWidget(parent)
{
    setProperty("kind", QStringLiteral("activityList"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // No rows are made here, so rows() stays empty and the text is the sole content.
    if (activities.isEmpty()) {
        column->addWidget(new NoneItemText(this));
        return;
    }
    for (const Activity &activity : activities) {
        // The divider goes before each row except the first, so three rows get two dividers and
        // none trails at the end.
        if (!m_rows.isEmpty())
            column->addWidget(activityDivider(this));
        // The callbacks are copied, not moved, since each row of the loop needs its own.
        auto *row = new ActivityListItemView(activity, withMenus, onTap, onValid, this);
        row->setObjectName(QString::fromLatin1(kActivityRowPrefix) + QString::number(activity.id));
        m_rows.append(row);
        column->addWidget(row);
    }
    // Takes up the spare height so that a short list stays at the top instead of spreading its
    // rows.
    column->addStretch(1);
}

// ---- AddActivityView

AddActivityView::AddActivityView(std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent), m_onPressed(std::move(onPressed))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Starts without a button, holding the reserved width until setAllowed(true).
    setFixedWidth(activityLook().emptyAddWidth);
}

// Creates or removes the button to match the right. The button's presence is itself the stored
// state, so a repeated value returns early and rebuild() can call this each time.
void AddActivityView::setAllowed(bool allowed)
{
    if (allowed == bool(m_button))
        return;
    if (!allowed) {
        delete m_button;
        // Must follow the delete: both button() and the test at the top of this method read the
        // pointer.
        m_button = nullptr;
        setFixedWidth(activityLook().emptyAddWidth);
        return;
    }
    // setFixedWidth() had set both the minimum and the maximum, so both are released for the
    // button to take its natural width.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    m_button = new QToolButton(this);
    m_button->setObjectName(QString::fromLatin1(kActivityCreateName));
    m_button->setProperty("kind", QStringLiteral("activityBarButton"));
    m_button->setFont(QFont(TarvikIcons::fontFamily()));
    m_button->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-plus"))));
    m_button->setToolTip(uiText(u"Ajouter"));
    m_button->setAccessibleName(m_button->toolTip());
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    layout()->addWidget(m_button);
}

// ---- AddActivityDialog

AddActivityDialog::AddActivityDialog(QWidget &window, std::function<void(const QString &)> onCreate)
    : QWidget(&window), m_onCreate(std::move(onCreate)), m_card(new QFrame(this)),
      m_field(new QLineEdit(m_card)), m_error(new QLabel(m_card))
{
    setObjectName(QStringLiteral("dialogBarrier"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &activityStyle);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    const ActivityLook &look = activityLook();
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(look.sideInset * 2, look.sideInset * 2, look.sideInset * 2,
                               look.sideInset * 2);
    column->setSpacing(look.gap);
    auto *title = new QLabel(uiText(u"Nom de la gamme"), m_card);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    m_field->setObjectName(QString::fromLatin1(kActivityNameFieldName));
    m_field->setProperty("kind", QStringLiteral("activityDialogField"));
    m_field->setAccessibleName(title->text());
    column->addWidget(m_field);
    m_error->setProperty("kind", QStringLiteral("activityFieldError"));
    m_error->setText(uiText(u"Obligatoire"));
    m_error->hide();
    column->addWidget(m_error);
    // textEdited fires for the user's typing only; setting the field's text from code leaves the
    // message in place.
    connect(m_field, &QLineEdit::textEdited, this, [this] { m_error->hide(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { validate(); });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(look.gap);
    buttons->addWidget(new CancelButton({.label = uiText(u"ANNULER"),
                                         .onPressed =
                                                 [this] {
                                                     cancel();
                                                 }},
                                        m_card));
    buttons->addWidget(new ValidateButton({.label = uiText(u"VALIDER"),
                                           .onPressed =
                                                   [this] {
                                                       validate();
                                                   }},
                                          m_card));
    column->addLayout(buttons);
    // The dialog is not in any layout of the window, so it watches the window's resizes to keep
    // covering it.
    window.installEventFilter(this);
    place();
    show();
    // Puts the barrier above the window's other children, which it has to cover.
    raise();
    m_field->setFocus();
}

// Reached from Enter in the field and from the button. The name is trimmed before the test and
// before sending: "  Ronde " is created as "Ronde", while three spaces count as empty and leave
// the dialog open.
void AddActivityDialog::validate()
{
    if (m_done)
        return;
    const QString label = m_field->text().trimmed();
    if (label.isEmpty()) {
        m_error->show();
        // The message adds a line to the card, so its height has to be worked out again.
        place();
        return;
    }
    // A copy: the callback may end what holds the dialog.
    const std::function<void(const QString &)> create = m_onCreate;
    // Closing comes before the callback, so a second validation triggered by it would find the
    // dialog already done.
    finish();
    if (create)
        create(label);
}

void AddActivityDialog::cancel()
{
    finish();
}

// The common end of validating and cancelling; `m_done` makes it run once. Deletion is deferred
// because this runs inside a signal or callback of the dialog's own children, which a direct
// delete would destroy under their feet.
void AddActivityDialog::finish()
{
    if (m_done)
        return;
    m_done = true;
    hide();
    deleteLater();
}

void AddActivityDialog::place()
{
    const QWidget *window = parentWidget();
    setGeometry(window->rect());
    const ActivityLook &look = activityLook();
    // The card takes its preferred width unless the window is too narrow for it plus both margins,
    // and never goes below zero. For example, with a preferred width of 400 and insets of 16, a
    // 360-pixel window gives 328 and a 1000-pixel one gives 400.
    const int w = qMax(0, qMin(look.dialogWidth, width() - 2 * look.sideInset));
    m_card->setFixedWidth(w);
    // The height follows the content but stops at the window's, so the centred card cannot extend
    // past its top and bottom.
    const int h = qMin(m_card->sizeHint().height(), height());
    QRect box(0, 0, w, h);
    box.moveCenter(rect().center());
    m_card->setGeometry(box);
}

bool AddActivityDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only reacts and does not consume: the base class result lets the window handle its own
    // resize as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

// Accepting the press also stops it from travelling on to the parent window, as an ignored mouse
// event would.
void AddActivityDialog::mousePressEvent(QMouseEvent *event)
{
    // A tap beside the card keeps the dialog: the name typed so far stays.
    event->accept();
}

// ---- ActivityView

ActivityView::ActivityView(ActivityViewServices services, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_header(new ActivityHeaderView([this](const QString &text) { search(text); })),
      m_add(new AddActivityView([this] { openCreateDialog(); })), m_body(new QStackedWidget(this)),
      m_scroll(new QScrollArea(m_body)), m_progress(new Progress(m_scroll))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("activities"));
    setLookStyle(*this, &activityStyle);
    const ActivityLook &look = activityLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(look.barHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(look.sideInset, 0, look.sideInset, 0);
    barRow->setSpacing(look.gap);
    // The header and the add button were created without a parent in the initialiser list, before
    // the bar existed; they get their owner here.
    m_header->setParent(bar);
    barRow->addWidget(m_header, 1);
    m_add->setParent(bar);
    barRow->addWidget(m_add);
    column->addWidget(bar);

    auto *empty = new QWidget(m_body);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new NoneItemText(empty));
    emptyColumn->addStretch(1);
    // The order of the two pages matters: the empty text is index 0 and the scroll area index 1,
    // which showsEmpty() and rebuild() rely on.
    m_body->addWidget(empty);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->addWidget(m_scroll);
    new PullToRefresh(*m_scroll, [this] { refresh(); });
    m_progress->hide();
    column->addWidget(m_body, 1);

    // The four watches below share this one queued rebuild, whereas the constructor and search()
    // call rebuild() directly.
    m_queueRebuild = oncePerTurn(this, [this] { rebuild(); });
    m_watches.watch(
            m_services.activities, [](const ActivityBlocState &s) { return s.data; },
            [this](const QList<Activity> &, const QList<Activity> &) { m_queueRebuild(); });
    // Each change of the status is told once; the rebuild follows the loading veil.
    m_watches.watch(
            m_services.activities, [](const ActivityBlocState &s) { return s.status; },
            [this](StatusEnum before, StatusEnum now) {
                // The notice needs both the old and the new status, so it is given here at the
                // change; the rebuild reads only the current state.
                onStatus(before, now);
                m_queueRebuild();
            });
    m_watches.watch(
            m_services.menu, [](const MenuState &s) { return s.data; },
            [this](const QList<DrawerItem> &, const QList<DrawerItem> &) { m_queueRebuild(); });
    m_watches.watch(
            m_services.permissions, [](const PermissionState &s) { return s.permission; },
            [this](const PermissionMap &, const PermissionMap &) { m_queueRebuild(); });
    // The load is requested after the watches are in place, so its status and data changes are
    // seen. The rebuild that follows fills the screen from whatever the bloc already holds.
    m_services.activities.add(ActivityGetEvent{});
    rebuild();
}

bool ActivityView::showsEmpty() const
{
    return m_body->currentIndex() == 0;
}

bool ActivityView::showsProgress() const
{
    // isVisibleTo() asks whether the veil would show if the scroll area did, so the answer does
    // not depend on the screen itself being on display.
    return !showsEmpty() && m_progress->isVisibleTo(m_scroll);
}

// Filters the activities already held, without asking for a new load. An unchanged text returns
// early and keeps the present rows.
void ActivityView::search(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    rebuild();
}

void ActivityView::refresh()
{
    m_services.activities.add(ActivityGetEvent{});
}

void ActivityView::openCreateDialog()
{
    // One dialog at a time: the guarded pointer clears itself when the dialog is destroyed. The
    // right is read again because it may have changed since the button was built.
    if (m_dialog || !activityRights(m_services.menu, m_services.permissions).create)
        return;
    // The dialog belongs to the window and may outlast this screen; a name validated after that is
    // dropped.
    QPointer<ActivityView> self(this);
    m_dialog = new AddActivityDialog(*window(), [self](const QString &label) {
        if (self)
            self->m_services.activities.add(ActivityCreateEvent{label});
    });
}

void ActivityView::openActivity(const Activity &activity)
{
    // An activity without a name still sends "libelle", with an empty Value, so the three keys are
    // always present.
    m_services.navigator.push(
            QString::fromLatin1(kActivityEquipmentRoute),
            Value(ValueMap{{"id", activity.id},
                           {"libelle", activity.name ? Value(*activity.name) : Value()},
                           {"isValid", activity.isValid}}));
}

// Turns a status change into a notice. Success depends on the new status alone, but an error also
// needs the previous one, to tell a failed load from a failed save. Other statuses are silent.
void ActivityView::onStatus(StatusEnum before, StatusEnum now)
{
    // Another screen of the stack may drive the same holder: only the screen shown speaks.
    if (!isVisible())
        return;
    switch (now) {
    case StatusEnum::created:
        m_services.notify.showSnackBarCreated();
        break;
    case StatusEnum::updated:
        m_services.notify.showSnackBar(uiText(u"Enregistré avec succès."));
        break;
    case StatusEnum::error:
        // A load starts at `loading`; a creation and a validation at `unknown`.
        m_services.notify.showSnackBar(
                before == StatusEnum::loading
                        ? uiText(u"La liste n'a pas pu être chargée. Vérifiez la connexion puis "
                                 u"réessayez.")
                        : uiText(u"L'activité n'a pas pu être enregistrée. Vérifiez la connexion "
                                 u"puis réessayez."),
                NoticeKind::Error);
        break;
    default:
        break;
    }
}

// Rebuilds everything that depends on the state, the rights or the search. The add button is
// updated before the early return, so an empty screen still offers creation to those who have the
// right.
void ActivityView::rebuild()
{
    const ActivityBlocState &state = m_services.activities.state();
    const ActivityRights rights = activityRights(m_services.menu, m_services.permissions);
    m_add->setAllowed(rights.create);
    const QList<Activity> shown = activitiesMatching(state.data, m_search);
    // The old list goes first in both outcomes, and clearing the pointer keeps list() null while
    // the empty text shows. Row pointers obtained earlier are invalid from here on.
    delete m_list;
    m_list = nullptr;
    // Covers both having no activities and a search that matches none. The veil belongs to the
    // scroll area, so a load with nothing to list shows the empty text without it.
    if (shown.isEmpty()) {
        m_progress->hide();
        m_body->setCurrentIndex(0);
        return;
    }
    QPointer<ActivityView> self(this);
    // The right to validate decides here whether the rows get a menu at all.
    m_list = new ActivityListView(
            shown, rights.validation,
            [self](const Activity &a) {
                if (self)
                    self->openActivity(a);
            },
            [self](qint64 id, bool valid) {
                if (self)
                    self->m_services.activities.add(ActivityValidEvent{id, valid});
            });
    // The scroll area takes ownership of the new list.
    m_scroll->setWidget(m_list);
    m_body->setCurrentIndex(1);
    m_progress->setVisible(state.status == StatusEnum::loading);
    // Keeps the veil above the scroll area's other children, so it covers the rows during a
    // reload.
    m_progress->raise();
}

} // namespace tarvik::activity_setup
