/*
 * Builds the navigation drawer and turns taps on it into events for the state holders and calls to
 * the navigator. Changes in the watched holders, the interface language or the unsent work queue
 * one rebuild, which throws the list's rows away and makes new ones from the current state, so a
 * row's label and selection are fixed once it is made. The header band and the footer with its
 * log-out button live as long as the drawer, and the band refreshes itself. The language dialog
 * and the log-out question may outlast the drawer, so their callbacks hold pointers to the holders
 * instead of to the drawer.
 */
#include "modules/drawer/drawer_view.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/language/language_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/shell/logout.h"
#include "components/core/tarvik_icons.h"
#include "components/layout/responsive.h"
#include "components/shared/placeholders.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/drawer/drawer_look.h"
#include "modules/drawer/drawer_names.h"
#include "modules/drawer/drawer_panels.h"
#include "modules/drawer/logout_warning.h"
#include "services/offline/offline_replay.h"
#include "theme/assets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// A null glyph gives an empty label of the same fixed width, so the text of a row without an icon
// still lines up with that of its neighbours.
QLabel *glyphLabel(QChar glyph, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(glyph.isNull() ? QString() : QString(glyph), parent);
    label->setObjectName(name);
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(drawerLook().iconSize);
    label->setFont(font);
    label->setFixedWidth(drawerLook().iconSize);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The absolute flag stops Qt from mirroring the edge again by the text's own direction. The edge
// is worked out once, so a widget that outlives a direction change has to call this again.
void alignToStart(QLabel *label)
{
    const Qt::Alignment edge
            = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(edge | Qt::AlignAbsolute | Qt::AlignVCenter);
}

// ---- header band ----

DrawerBar::DrawerBar(const AuthenticationBloc &authentication, std::function<void()> onBack,
                     QWidget *parent)
    : QFrame(parent), m_authentication(authentication)
{
    setObjectName(QStringLiteral("drawerBar"));
    setAttribute(Qt::WA_StyledBackground);
    const DrawerLook &look = drawerLook();
    setFixedHeight(look.barHeight);

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("drawerLogo"));
    logo->setFixedSize(look.logoSize, look.logoSize);
    logo->setScaledContents(true);
    const QString path = assetPath(u"images/logo/tarvik_logo_no_text.png");
    const QPixmap picture(path);
    if (picture.isNull())
        qCWarning(lcUi).noquote() << "The drawer's logo cannot be shown:"
                                  << (path.isEmpty() ? QStringLiteral("no assets folder") : path);
    else
        logo->setPixmap(picture);

    m_name = new QLabel(this);
    m_name->setObjectName(QString::fromLatin1(kDrawerUserName));
    m_company = new QLabel(this);
    m_company->setObjectName(QStringLiteral("drawerCompany"));
    for (QLabel *label : {m_name, m_company}) {
        alignToStart(label);
        label->setWordWrap(true);
        // With no width demanded, long names wrap inside the band instead of stretching the
        // drawer.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addStretch();
    texts->addWidget(m_name);
    texts->addWidget(m_company);
    texts->addStretch();

    auto *row = new QHBoxLayout(this);
    row->setSpacing(look.barGap);
    row->addWidget(logo, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // Without a back action m_back stays null, which fitMargins and pointBackArrow both test; the
    // drawer's own band is built that way.
    if (onBack) {
        m_back = new QPushButton(this);
        m_back->setObjectName(QStringLiteral("drawerBack"));
        m_back->setCursor(Qt::PointingHandCursor);
        QFont font(TarvikIcons::fontFamily());
        font.setPixelSize(look.backSize);
        m_back->setFont(font);
        pointBackArrow();
        m_back->setFixedSize(look.backSize + look.backMargin, look.backSize);
        // The action runs from a local copy because it may close the view holding this button, and
        // the connected function, with what it captured, would be destroyed in mid-call.
        connect(m_back, &QPushButton::clicked, this, [run = std::move(onBack)] {
            if (const std::function<void()> call = run)
                call();
        });
        row->addWidget(m_back, 0, Qt::AlignVCenter);
    }
    // Comes after the row layout and the back button are made, since the margins are set on the
    // one and depend on the other.
    fitMargins();
    watch(authentication, this, &readAuthentication,
          [this](const std::optional<Authentication> &, const std::optional<Authentication> &) {
              refresh();
          });
    refresh();
}

void DrawerBar::refresh()
{
    // A missing session or a missing field gives an empty text, which also wipes the previous
    // user's name when the session ends.
    const std::optional<Authentication> &session = readAuthentication(m_authentication);
    m_name->setText(session ? session->fullName.value_or(QString()) : QString());
    m_company->setText(session ? session->companyName.value_or(QString()) : QString());
}

// Recomputed on resize, on show and on a direction change, because the window's metrics may not be
// settled when the band is built. A layout's margins are not mirrored by Qt, so the sides are
// swapped by hand: were the bar margin 16 and the back margin 8, a band with a back button would
// get 16 left and 8 right, and in a right-to-left interface 8 left and 16 right.
void DrawerBar::fitMargins()
{
    const DrawerLook &look = drawerLook();
    const WindowMetrics metrics = Responsive::metricsOf(*this);
    const int top = Responsive::isTablet(metrics) ? 0 : int(metrics.safeArea.top());
    const int bottom = Responsive::isMobilePortrait(metrics) ? look.barMargin : 0;
    const int end = m_back ? look.backMargin : look.barMargin;
    if (layoutDirection() == Qt::RightToLeft)
        layout()->setContentsMargins(end, top, look.barMargin, bottom);
    else
        layout()->setContentsMargins(look.barMargin, top, end, bottom);
}

void DrawerBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitMargins();
}

void DrawerBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    fitMargins();
}

void DrawerBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A language chosen with the drawer open: its band follows the new start edge.
    if (event->type() == QEvent::LayoutDirectionChange) {
        alignToStart(m_name);
        alignToStart(m_company);
        pointBackArrow();
        fitMargins();
    }
}

// The arrow is a font glyph, which Qt does not mirror for the button, so a direction change has to
// pick the other one.
void DrawerBar::pointBackArrow()
{
    if (!m_back)
        return;
    // The arrow points back, towards the start edge.
    m_back->setText(QString(TarvikIcons::getIconData(
            layoutDirection() == Qt::RightToLeft ? QStringLiteral("icon-fleche-droite")
                                                 : QStringLiteral("icon-fleche-gauche"))));
}

// ---- rows ----

DrawerRow::DrawerRow(QChar glyph, const QString &label, bool selected, bool bold,
                     std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_selected(selected),
      m_fill(drawerLook(theme()).selected), m_onTap(std::move(onTap))
{
    setObjectName(QString::fromLatin1(kDrawerRowName));
    // Set for the row's whole life: another selection reaches the screen through new rows from
    // DrawerView::rebuild.
    setProperty("selected", selected);
    setCursor(Qt::PointingHandCursor);
    const DrawerLook &look = drawerLook();
    // A minimum and not a fixed height, so a label that wraps can make the row taller.
    setMinimumHeight(look.rowHeight);
    m_label->setObjectName(bold ? QStringLiteral("drawerRowBold")
                                : QString::fromLatin1(kDrawerRowLabelName));
    m_label->setWordWrap(true);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    alignToStart(m_label);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(look.iconMargin, 0, look.iconMargin, 0);
    row->setSpacing(look.rowGap);
    row->addWidget(glyphLabel(glyph, QStringLiteral("drawerRowIcon"), this));
    row->addWidget(m_label, 1);
}

QString DrawerRow::text() const
{
    return m_label->text();
}

void DrawerRow::setSelectedFill(const QColor &c)
{
    m_fill = c;
    update();
}

void DrawerRow::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = drawerLook().rowRadius;
    const QRectF box = rect();
    // Square at the start edge, rounded at the end.
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    // In a box 200 wide with a radius of 8, this strip covers 0 to 8, or 192 to 200 from right to
    // left, and so fills both rounded corners on that side.
    const QRectF start = layoutDirection() == Qt::RightToLeft
            ? QRectF(box.right() - r, box.top(), r, box.height())
            : QRectF(box.left(), box.top(), r, box.height());
    QPainterPath square;
    square.addRect(start);
    // One united path, since filling the two shapes in turn would lay a translucent colour twice
    // where they overlap.
    painter.fillPath(path.united(square), m_fill);
}

void DrawerRow::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void DrawerRow::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the position test lets a user cancel by dragging off the row.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // A copy: the tap may end this row.
    if (const std::function<void()> run = m_onTap)
        run();
}

// ---- drawer ----

DrawerContext DrawerContext::from(Registry &registry, Navigator &navigator, Notify &notify,
                                  TranslationService *translations, const TranslationService *texts)
{
    // The values fill the struct by position, so their order must follow the order of its fields.
    return DrawerContext{registry.get<MenuBloc>(),
                         registry.get<DrawerBloc>(),
                         registry.get<AuthenticationBloc>(),
                         registry.get<PermissionBloc>(),
                         registry.get<LoginBloc>(),
                         registry.get<LanguageBloc>(),
                         navigator,
                         notify,
                         registry.get<offline::OfflineReplay>(),
                         translations,
                         texts};
}

QString DrawerContext::text(QStringView french) const
{
    const TranslationService *service = textService();
    // The string given is both the lookup key and the fallback: without a service it comes back
    // unchanged.
    return service ? service->tr(french.toString()) : french.toString();
}

QString DrawerContext::language() const
{
    const TranslationService *service = textService();
    return service ? service->language() : TranslationService::fallbackLocale();
}

DrawerView::DrawerView(DrawerContext context, QWidget *parent) : QFrame(parent), m_context(context)
{
    setObjectName(QString::fromLatin1(kNavigationDrawerName));
    setAttribute(Qt::WA_StyledBackground);
    const DrawerLook &look = drawerLook();
    m_bar = new DrawerBar(m_context.authentication, {}, this);

    // Made without a parent because the scroll area takes ownership in setWidget.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("drawerList"));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("drawerScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_list);
    new QVBoxLayout(m_list);

    m_logout = new QPushButton(m_context.text(uiKey(u"Déconnexion")), this);
    m_logout->setObjectName(QString::fromLatin1(kDrawerLogoutName));
    m_logout->setCursor(Qt::PointingHandCursor);
    m_logout->setFixedWidth(look.logoutWidth);
    connect(m_logout, &QPushButton::clicked, this, &DrawerView::logout);

    // The language row and log-out stay at the bottom however short the window; the rows
    // above them scroll.
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("drawerFooter"));
    auto *footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, look.logoutMargin);
    footer->setSpacing(look.dividerGap);
    auto *logoutBox = new QHBoxLayout;
    logoutBox->setContentsMargins(look.logoutMargin, 0, look.logoutMargin, 0);
    logoutBox->addWidget(m_logout, 0, Qt::AlignHCenter);
    footer->addLayout(logoutBox);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(scroll, 1);
    column->addWidget(m_footer);

    // Rebuilt once per turn of the event loop, however many holders changed: a row's own tap
    // changes them.
    const std::function<void()> queue = oncePerTurn(this, [this] { rebuild(); });
    // The watchers drop the values they are given: the rebuild reads the holders itself, so it
    // shows their state at that moment even when several changed.
    watch(
            m_context.menu, this, [](const MenuBloc &menu) { return selectMenuItems(menu); },
            [queue](const QList<DrawerItem> &, const QList<DrawerItem> &) { queue(); });
    watch(
            m_context.drawer, this, [](const DrawerState &s) { return s.selectedId; },
            [queue](const QString &, const QString &) { queue(); });
    watch(m_context.authentication, this, &readAuthentication,
          [queue](const std::optional<Authentication> &, const std::optional<Authentication> &) {
              queue();
          });
    watch(m_context.permissions, this, &getPermission,
          [queue](const PermissionMap &, const PermissionMap &) { queue(); });
    if (const TranslationService *service = m_context.textService())
        connect(service, &TranslationService::languageChanged, this, queue);
    connect(&m_context.replay, &offline::OfflineReplay::changed, this, queue);
    // The server was not told a language chosen here; the session keeps it all the same.
    watch(
            m_context.languages, this, [](const LanguageState &s) { return s.choicesNotSent; },
            [this](int before, int now) {
                // Only a rise is a new failure: 0 to 1 shows the notice, a fall back to 0 shows
                // none.
                if (now > before)
                    m_context.notify.showSnackBar(m_context.text(uiKey(u"Update error")),
                                                  NoticeKind::Error);
            });
    // Called directly and not through the queue, so the drawer is complete as soon as it is
    // constructed.
    rebuild();
}

QList<DrawerRow *> DrawerView::rows(const QString &kind) const
{
    QList<DrawerRow *> out;
    // Searches the whole drawer and not just the list, because the language row sits in the
    // footer. Rows of one kind share a parent and are made from top to bottom, which gives the
    // result that order.
    for (DrawerRow *row : findChildren<DrawerRow *>()) {
        if (row->property("rowKind").toString() == kind)
            out.append(row);
    }
    return out;
}

bool DrawerView::showsAccounts() const
{
    // addAccountRows makes this holder only when there are accounts, so its presence answers the
    // question as of the last rebuild.
    return m_list->findChild<QWidget *>(QStringLiteral("accountDivider")) != nullptr;
}

void DrawerView::rebuild()
{
    auto *column = qobject_cast<QVBoxLayout *>(m_list->layout());
    // Runs from the event loop (or the constructor), never inside a row's tap.
    while (QLayoutItem *item = column->takeAt(0)) {
        // takeAt has already detached the item, so deleting the widget does not make the layout
        // delete the item as well. Spacings and the final stretch carry no widget, and deleting
        // null does nothing.
        delete item->widget();
        delete item;
    }
    // The button is not rebuilt, so its text has to be translated again here.
    m_logout->setText(m_context.text(uiKey(u"Déconnexion")));
    const DrawerLook &look = drawerLook();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    column->setContentsMargins(rtl ? look.listEnd : 0, look.listTop, rtl ? 0 : look.listEnd, 0);
    column->setSpacing(0);
    addPendingRow(column);
    addMenuRows(column);
    addAccountRows(column);
    addOptionRows(column);
    column->addStretch();
    addLanguageRow();
}

void DrawerView::addMenuRows(QVBoxLayout *column)
{
    const QString selected = m_context.drawer.state().selectedId;
    const QString language = m_context.language();
    // Each row's tap holds its own copy of the item, because the list walked here may be gone by
    // the time of the tap. While the selected id matches no key, no row is marked.
    for (const DrawerItem &item : selectMenuItems(m_context.menu)) {
        const QChar glyph = TarvikIcons::getIconData(item.icon.value_or(QString()));
        auto *row = new DrawerRow(
                glyph, menuItemLabel(item, language, m_context.textService()), item.key == selected,
                false, [this, item] { openMenuItem(item); }, m_list);
        row->setProperty("rowKind", QStringLiteral("menu"));
        row->setProperty("key", item.key);
        column->addWidget(row);
    }
}

// The line starts as a child of the list; adding it to a holder's layout moves it to that holder,
// so it goes when rebuild deletes the holder.
QWidget *DrawerView::divider()
{
    auto *line = new QFrame(m_list);
    line->setObjectName(QStringLiteral("drawerDivider"));
    line->setFixedSize(drawerLook().dividerWidth, drawerLook().dividerThickness);
    return line;
}

void DrawerView::addAccountRows(QVBoxLayout *column)
{
    const QList<AccountRow> accounts = accountRows(readAuthentication(m_context.authentication));
    // An empty list leaves out the whole section, its spacing and divider included.
    if (accounts.isEmpty())
        return;
    column->addSpacing(drawerLook().listTop);
    QWidget *line = divider();
    line->setProperty("accounts", true);
    auto *holder = new QWidget(m_list);
    holder->setObjectName(QStringLiteral("accountDivider"));
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, drawerLook().dividerGap, 0, drawerLook().dividerGap);
    centre->addWidget(line, 0, Qt::AlignHCenter);
    column->addWidget(holder);
    for (const AccountRow &account : accounts) {
        auto *row = new DrawerRow(
                QChar(), m_context.text(account.label), false, true,
                [this, id = account.id] { switchAccount(id); }, m_list);
        row->setProperty("rowKind", QStringLiteral("account"));
        column->addWidget(row);
    }
}

void DrawerView::addOptionRows(QVBoxLayout *column)
{
    // What is shown depends on both the session's menu items and the permissions, which is why the
    // constructor watches both holders.
    const QList<MenuItem> menuItems = selectMenuItems(m_context.authentication);
    const PermissionMap &permissions = getPermission(m_context.permissions);
    auto *holder = new QWidget(m_list);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, drawerLook().dividerGap, 0, drawerLook().dividerGap);
    centre->addWidget(divider(), 0, Qt::AlignHCenter);
    column->addWidget(holder);
    for (const UserOption &option : visibleUserOptions(menuItems, permissions)) {
        auto *row = new DrawerRow(
                TarvikIcons::getIconData(option.icon), m_context.text(option.label), false, false,
                [this, option] { openPanel(option); }, m_list);
        row->setProperty("rowKind", QStringLiteral("option"));
        row->setProperty("option", option.name);
        column->addWidget(row);
    }
}

// The row sits in the footer, which the loop in rebuild does not empty, so the old one is deleted
// here; on the first call the pointer is null and the delete does nothing. Deleting the row also
// takes it out of the footer's layout, and index 0 puts the new one above the log-out button.
void DrawerView::addLanguageRow()
{
    auto *footer = qobject_cast<QVBoxLayout *>(m_footer->layout());
    delete m_language;
    m_language = new DrawerRow(
            TarvikIcons::getIconData(QStringLiteral("icon-globe")),
            languageText(m_context.language()), false, false, [this] { chooseLanguage(); },
            m_footer);
    m_language->setProperty("rowKind", QStringLiteral("language"));
    const DrawerLook &look = drawerLook();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The same end gap as the rows of the list above.
    m_language->setContentsMargins(rtl ? look.listEnd : 0, 0, rtl ? 0 : look.listEnd, 0);
    footer->insertWidget(0, m_language);
}

void DrawerView::addPendingRow(QVBoxLayout *column)
{
    const QString label = pendingWorkLabel(m_context.replay.unsentCount(), m_context.textService());
    if (label.isEmpty())
        return;
    // First, where the drawer opens, and set apart from the menu.
    Navigator *navigator = &m_context.navigator;
    // The tap captures the navigator and not the drawer. Unlike openMenuItem it uses push, and it
    // leaves the selected entry as it is.
    auto *row = new DrawerRow(
            TarvikIcons::getIconData(QStringLiteral("icon-horloge")), label, false, false,
            [navigator] { navigator->push(QStringLiteral("/processSyncing")); }, m_list);
    row->setProperty("rowKind", QStringLiteral("pending"));
    column->addWidget(row);
    auto *holder = new QWidget(m_list);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, drawerLook().dividerGap, 0, drawerLook().dividerGap);
    centre->addWidget(divider(), 0, Qt::AlignHCenter);
    column->addWidget(holder);
}

void DrawerView::openMenuItem(const DrawerItem &item)
{
    // The selection is sent before the navigation, which may end this drawer along with its
    // screen; an entry without a route opens "/". The item stays valid meanwhile, since it belongs
    // to the copy of the callback that mouseReleaseEvent is running.
    m_context.drawer.add(DrawerChangeEvent{item.key});
    m_context.navigator.pushAndRemoveAll(item.route.value_or(QStringLiteral("/")),
                                         Value(item.arguments));
}

void DrawerView::switchAccount(std::optional<qint64> id)
{
    if (!id) {
        qCWarning(lcUi) << "An account without id cannot be switched to";
        return;
    }
    // The screens follow the new authentication status.
    m_context.authentication.add(AuthenticationSwitchAccountEvent{*id});
    m_context.login.add(LoginNavigatedEvent{false});
}

void DrawerView::openPanel(const UserOption &option)
{
    // Once this frame is drawn, and only while the row is still there.
    QPointer<DrawerView> self(this);
    // The option is captured by value, since the row holding the original may be rebuilt before
    // the timer fires.
    QTimer::singleShot(0, this, [self, option] {
        if (!self)
            return;
        const AuthenticationBloc *authentication = &self->m_context.authentication;
        // The panel hands its close action to the function that makes its content, which passes it
        // on to ItemView. That function captures the authentication holder and not the drawer.
        auto *panel
                = new LeftPanel(*self, [authentication](std::function<void()> close) -> QWidget * {
                      // The panels' own screens come with their features.
                      return new ItemView(*authentication, new ScreenComingLater, std::move(close));
                  });
        panel->setProperty("option", option.name);
    });
}

void DrawerView::chooseLanguage()
{
    // The selection moves to a key of its own, so the current screen's entry loses its mark while
    // a language is being chosen.
    m_context.drawer.add(DrawerChangeEvent{kChooseLanguageKey});
    // The holders outlive the dialog.
    DrawerBloc *drawer = &m_context.drawer;
    AuthenticationBloc *authentication = &m_context.authentication;
    LanguageBloc *languages = &m_context.languages;
    TranslationService *translations = m_context.translations;
    // Filled once the dialog exists, so that the choice can close it.
    auto dialog = std::make_shared<QPointer<LanguageDialog>>();
    *dialog = new LanguageDialog(
            *this, m_context.languages, m_context.language(),
            [dialog, drawer, authentication, languages, translations](const QString &code) {
                // The interface switches before the server is told; a choice that could not be
                // sent shows up in choicesNotSent, which the constructor watches.
                if (translations)
                    translations->setLanguage(code);
                else
                    qCWarning(lcUi) << "No translation service: the interface keeps its language";
                // The tracked pointer is null if the dialog has already gone, and then there is
                // nothing to close.
                if (*dialog)
                    (*dialog)->close();
                drawer->add(DrawerChangeEvent{QString()});
                languages->add(LanguageChosenEvent{code});
                // The session carries the choice, so the next menu or sign-in keeps it.
                authentication->add(AuthenticationLanguageChangedEvent{code});
            });
}

void DrawerView::logout()
{
    // The holders outlive the question.
    offline::OfflineReplay *replay = &m_context.replay;
    AuthenticationBloc *authentication = &m_context.authentication;
    LoginBloc *login = &m_context.login;
    Navigator *navigator = &m_context.navigator;
    logoutAfterWarning(m_context.notify, m_context.replay,
                       [replay, authentication, login, navigator] {
                           // The replay's session is ended first, then both holders are told, and
                           // the navigation comes last because it removes the signed-in screens,
                           // this drawer's among them.
                           endReplaySession(*replay);
                           authentication->add(AuthenticationLogoutEvent{});
                           // The desktop has no push-notification device id, so the server has
                           // nothing to forget.
                           login->add(LoginSignedOutEvent{QString()});
                           navigator->pushAndRemoveAll(QStringLiteral("login"));
                       });
}

} // namespace tarvik
