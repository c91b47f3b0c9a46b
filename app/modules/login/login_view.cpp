/*
 * Builds the sign-in screen and keeps it in step with its blocs. What the user types or ticks, and
 * what the badge reader reads, goes out as events; watches on the blocs' states bring errors, the
 * busy indicator, notices and the remember row back to the widgets. Typing, focus changes and new
 * names all lead to one scheduled refresh of the suggestions, which decides from the field, the
 * list and the last mouse press. An application-wide event filter records that press and turns
 * taps and long presses on the list into choosing or deleting a name; it uses the child widgets,
 * so it is installed after they exist.
 */
#include "modules/login/login_view.h"

#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/inputs/base_input.h"
#include "components/kit_look.h"
#include "components/layout/keyboard_wedge.h"
#include "components/shared/buttons.h"
#include "components/shared/splash_view.h"
#include "components/shared/tiles.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/login/login_layout.h"
#include "modules/login/login_look.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace tarvik {

namespace {

QString glyph(const char *name)
{
    return QString(TarvikIcons::getIconData(QString::fromLatin1(name)));
}

// Starts from the widget's own font, so only the family and the pixel size differ from it.
QFont glyphFont(const QWidget &w)
{
    QFont f = w.font();
    f.setFamily(TarvikIcons::fontFamily());
    f.setPixelSize(loginLook().glyphSize);
    return f;
}

// Repeated key presses of a held key are not part of a badge; Escape ends the reading.
class BadgeKeyFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Returning true ends the key's way here, before the reader's filter can count it as
            // another character.
            if (key->isAutoRepeat())
                return true;
            if (key->key() == Qt::Key_Escape) {
                // Giving up the focus is what ends the reading: LoginView::eventFilter sees the
                // FocusOut and hides the badge row, just as after the cancel button.
                if (auto *w = qobject_cast<QWidget *>(watched))
                    w->clearFocus();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

LoginViewServices LoginViewServices::from(Registry &registry, Notify &notify)
{
    // No version is passed; when it is empty, the constructor takes the application's own.
    return LoginViewServices{registry.get<LoginBloc>(), registry.get<EmailSuggestionBloc>(),
                             registry.get<MenuBloc>(), notify};
}

// ---- the field ----

LoginInput::LoginInput(QChar leading, const QString &hint, bool hidden, QWidget *parent)
    : QWidget(parent), m_box(new InputBox(this)), m_edit(new QLineEdit(m_box)),
      m_error(new QLabel(this))
{
    const LoginLook &look = loginLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_box);
    column->addWidget(m_error);
    // The minimum height is set on the box alone, so an error message adds its height below
    // instead of squeezing the field.
    m_box->setMinimumHeight(look.fieldHeight);

    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(look.fieldPadding, 0, look.fieldPadding, 0);
    row->setSpacing(look.fieldPadding);
    auto *lead = new QLabel(QString(leading), m_box);
    lead->setProperty("kind", QStringLiteral("loginGlyph"));
    lead->setFont(glyphFont(*lead));
    row->addWidget(lead, 0, Qt::AlignVCenter);

    m_edit->setProperty("kind", QStringLiteral("loginInput"));
    m_edit->setPlaceholderText(hint);
    m_edit->setFrame(false);
    // The line edit has no frame of its own; the filter passes its focus changes on to the box,
    // which shows them.
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1, Qt::AlignVCenter);

    // Only a hidden field gets an eye button, so `m_eye` must not be used for the others;
    // toggleHiding is connected to that button's click.
    if (hidden) {
        m_edit->setEchoMode(QLineEdit::Password);
        m_eye = new QToolButton(m_box);
        m_eye->setProperty("kind", QStringLiteral("loginGlyph"));
        m_eye->setFont(glyphFont(*m_eye));
        m_eye->setCursor(Qt::PointingHandCursor);
        // Without this a click on the eye would take the focus, and the caret, out of the field.
        m_eye->setFocusPolicy(Qt::NoFocus);
        m_eye->setText(glyph("icon-eye-closed"));
        connect(m_eye, &QToolButton::clicked, this, &LoginInput::toggleHiding);
        row->addWidget(m_eye, 0, Qt::AlignVCenter);
    }

    m_error->setProperty("kind", QStringLiteral("loginError"));
    m_error->setWordWrap(true);
    m_error->hide();
}

bool LoginInput::textHidden() const
{
    // The echo mode is the single record of whether the text is hidden, so no separate flag can
    // disagree with it.
    return m_edit->echoMode() == QLineEdit::Password;
}

void LoginInput::toggleHiding()
{
    const bool hide = !textHidden();
    m_edit->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
    // The icon shows the present state, not what a click would do: closed while the text is
    // masked, as at construction.
    m_eye->setText(glyph(hide ? "icon-eye-closed" : "icon-eye-open"));
}

// An empty text means the input is valid: it hides the message and clears the box's error state in
// one go.
void LoginInput::setErrorText(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    m_box->setValid(text.isEmpty());
}

QString LoginInput::errorText() const
{
    return m_error->text();
}

bool LoginInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_box->setFocused(event->type() == QEvent::FocusIn);
    // The focus events are only observed; the line edit still receives them.
    return QWidget::eventFilter(watched, event);
}

// ---- the screen ----

LoginView::LoginView(LoginViewServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_pressHold(new QTimer(this)),
      m_scheduleSuggestions(oncePerTurn(this, [this] { refreshSuggestions(); }))
{
    // loginStyle's selectors begin with this name, so the screen's labels lose their look without
    // it.
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("login"));
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &loginStyle);
    const LoginLook &look = loginLook();

    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("loginForm"));
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.rowGap);

    m_logo = new QLabel(m_form);
    m_logo->setObjectName(QStringLiteral("loginLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    column->addWidget(m_logo);
    // The column already puts rowGap between the logo and the first field, so only the difference
    // is added to reach logoGap.
    column->addSpacing(look.logoGap - look.rowGap);

    m_username = new LoginInput(TarvikIcons::getIconData(QStringLiteral("icon-mail")),
                                uiText(u"Mail"), false, m_form);
    m_username->setObjectName(QStringLiteral("loginEmailField"));
    m_username->lineEdit()->setObjectName(QString::fromLatin1(kLoginEmailName));
    m_username->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase
                                                | Qt::ImhNoPredictiveText);
    // The name of an attempt that failed stays for the next one.
    m_username->lineEdit()->setText(m_services.login.state().username.value);
    column->addWidget(m_username);

    // One list for the screen's life, shown under the field when there are suggestions. It
    // takes its own room in the form, so that it never hides the password field.
    m_list = new QListWidget(m_form);
    m_list->setObjectName(QStringLiteral("loginSuggestions"));
    // Taps on the list leave the focus in the field.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    m_list->hide();
    column->addWidget(m_list);

    m_password = new LoginInput(TarvikIcons::getIconData(QStringLiteral("icon-cadenas")),
                                uiText(u"Mot de passe"), true, m_form);
    m_password->setObjectName(QStringLiteral("loginPasswordField"));
    m_password->lineEdit()->setObjectName(QString::fromLatin1(kLoginPasswordName));
    column->addWidget(m_password);

    // An empty holder that keeps the row's place in the form while showRemember empties and
    // refills its layout.
    m_remember = new QWidget(m_form);
    m_remember->setObjectName(QStringLiteral("loginRemember"));
    m_rememberLayout = new QVBoxLayout(m_remember);
    m_rememberLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_remember);

    m_button = new BaseButton({.label = uiText(u"Connexion").toUpper(),
                               .height = look.buttonHeight,
                               .fontSize = look.buttonFontSize,
                               .onPressed =
                                       [this] {
                                           submit();
                                       }},
                              m_form);
    m_button->setObjectName(QString::fromLatin1(kLoginSubmitName));
    // A child of the button but in no layout: updateButton places it by hand.
    m_busy = new BusyIndicator(look.busySize, m_button);
    m_busy->hide();
    column->addWidget(m_button);

    m_rfid = new QPushButton(uiText(u"Connexion avec code RFID"), m_form);
    m_rfid->setObjectName(QStringLiteral("loginRfid"));
    m_rfid->setCursor(Qt::PointingHandCursor);
    m_rfid->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_rfid, 0, Qt::AlignHCenter);

    // While the reader listens: what to do, and a way out.
    m_badgeRow = new QWidget(m_form);
    m_badgeRow->setObjectName(QStringLiteral("loginBadgeRow"));
    auto *badgeColumn = new QVBoxLayout(m_badgeRow);
    badgeColumn->setContentsMargins(0, 0, 0, 0);
    m_badgeHint = new QLabel(uiText(u"Passez votre badge devant le lecteur."), m_badgeRow);
    m_badgeHint->setObjectName(QStringLiteral("loginBadgeHint"));
    m_badgeHint->setAlignment(Qt::AlignCenter);
    m_badgeHint->setWordWrap(true);
    badgeColumn->addWidget(m_badgeHint);
    m_badgeCancel = new QPushButton(uiText(u"Annuler"), m_badgeRow);
    m_badgeCancel->setObjectName(QStringLiteral("loginBadgeCancel"));
    m_badgeCancel->setProperty("kind", QStringLiteral("loginLink"));
    m_badgeCancel->setCursor(Qt::PointingHandCursor);
    // If pressing this button took the focus, the badge field would lose it, the row would be
    // hidden and the click would never complete.
    m_badgeCancel->setFocusPolicy(Qt::NoFocus);
    m_badgeCancel->setMinimumHeight(look.fieldHeight);
    badgeColumn->addWidget(m_badgeCancel, 0, Qt::AlignHCenter);
    m_badgeRow->hide();
    column->addWidget(m_badgeRow);

    // The badge reader types into this field, which takes the focus and shows nothing.
    m_badge = new QWidget(m_form);
    m_badge->setObjectName(QStringLiteral("loginBadgeListener"));
    // Reachable by click or from code but not by Tab, so moving through the form does not start a
    // reading.
    m_badge->setFocusPolicy(Qt::ClickFocus);
    // One pixel rather than hidden, since Qt gives the keyboard focus only to a visible widget.
    m_badge->setFixedSize(1, 1);
    m_reader = new KeyboardWedgeReader(*m_badge, [this](const QString &code) {
        m_services.login.add(LoginWithRfidEvent{code});
    });
    // Filters run newest first: this one sees the keys before the reader.
    m_badge->installEventFilter(new BadgeKeyFilter(m_badge));
    // Installed last, so this filter runs before the key filter; it only watches the badge field's
    // focus and lets keys through. The application-wide installation below shows it the same
    // events again, which is harmless as setting the row's visibility twice changes nothing.
    m_badge->installEventFilter(this);
    connect(m_badgeCancel, &QPushButton::clicked, m_badge, [this] { m_badge->clearFocus(); });
    connect(m_rfid, &QPushButton::clicked, this,
            [this] { listenForNFCEvents(*m_badge, m_services.notify); });

    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("loginVersion"));
    m_version->setAlignment(Qt::AlignCenter);
    // The version and the build number are split at the first "+": "1.4.2+37" gives "1.4.2" and
    // "37". Without a "+" the build part is empty.
    const QString reported = m_services.version.isEmpty() ? QCoreApplication::applicationVersion()
                                                          : m_services.version;
    m_version->setText(loginVersionText(reported.section(QLatin1Char('+'), 0, 0),
                                        reported.section(QLatin1Char('+'), 1)));

    // The equal stretches above and below keep the form centred in the height left over by the
    // version line.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, look.versionMargin);
    page->addStretch();
    page->addWidget(m_form, 0, Qt::AlignHCenter);
    page->addStretch();
    page->addWidget(m_version);

    // textEdited reports the user's typing only, not setText() or clear(). Texts the screen sets
    // itself therefore raise no event, and chooseSuggestion has to send its own.
    connect(m_username->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        m_services.login.add(LoginEventUsernameChanged{text});
        m_scheduleSuggestions();
    });
    connect(m_password->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { m_services.login.add(LoginEventPasswordChanged{text}); });
    // Enter signs in; in the name field it first moves on to a password not typed yet.
    connect(m_username->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Done first, so that neither the move to the password nor the attempt leaves the list
        // open.
        hideSuggestions();
        if (m_password->lineEdit()->text().isEmpty())
            m_password->lineEdit()->setFocus(Qt::TabFocusReason);
        else
            submit();
    });
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, this, &LoginView::submit);

    const LoginBloc &login = m_services.login;
    // What the form shows: the fields, their errors and the button.
    watch(
            login, this,
            [](const LoginState &s) { return std::tuple(s.username, s.password, s.status); },
            [this](const auto &, const auto &) { showFormState(); });
    // The menu's loading keeps the indicator turning too, even when the sign-in itself is no
    // longer in progress.
    watch(
            m_services.menu, this, [](const MenuState &s) { return s.status; },
            [this](StatusEnum, StatusEnum) { updateButton(); });
    // Each change of the form while an attempt has failed tells it again; not the failure the
    // screen starts with. The device's trust and the records are not the form.
    watch(
            login, this,
            [](const LoginState &s) {
                // The handler below reads this tuple by position, 0 for the status and 5 for the
                // failure, so new members belong at the end.
                return std::tuple(s.status, s.username, s.password, s.isNavigated, s.isRemember,
                                  s.failure);
            },
            [this](const auto &, const auto &now) {
                if (std::get<0>(now) == FormSubmissionStatus::failure)
                    m_services.notify.showSnackBar(loginFailureText(std::get<5>(now)),
                                                   NoticeKind::Error, Notify::DefaultDurationMs);
            });
    // A changed choice asks for the device's trust again; if the answer differs, the watch below
    // rebuilds the row.
    watch(
            login, this, [](const LoginState &s) { return s.isRemember; },
            [this](bool, bool) { m_services.login.add(LoginCheckTrustedDeviceEvent{}); });
    watch(
            login, this, [](const LoginState &s) { return s.deviceTrust; },
            [this](DeviceTrust, DeviceTrust now) { showRemember(now); });
    // Compared as a number, so each change of it gives a notice, whatever the form is doing at the
    // time.
    watch(
            login, this, [](const LoginState &s) { return s.recordFailures; },
            [this](int, int) {
                m_services.notify.showGlobalSnackBar(uiText(u"Update error"), NoticeKind::Error);
            });
    watch(
            m_services.suggestions, this, [](const EmailSuggestionState &s) { return s.emails; },
            [this](const QStringList &, const QStringList &) { m_scheduleSuggestions(); });

    m_pressHold->setSingleShot(true);
    // The platform's own press-and-hold time, so deleting a name needs the hold the user knows
    // from elsewhere.
    m_pressHold->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_pressHold, &QTimer::timeout, this, [this] {
        if (!m_heldItem)
            return;
        // Tells the release that follows that this press is used up; otherwise letting go would
        // choose the name that was just deleted.
        m_holdFired = true;
        const QString name = m_heldItem->text();
        m_heldItem = nullptr;
        m_services.suggestions.add(EmailSuggestionDeleteEvent{name});
    });
    // Installed on the application because a press anywhere decides whether the suggestions stay,
    // and because the list's viewport, the name field and the button have no filter of this class
    // of their own.
    qApp->installEventFilter(this);
    // Sent after the watch on the suggestions is in place, so the names it brings reach the list.
    m_services.suggestions.add(EmailSuggestionGetEvent{});

    // The watches report changes only, so the starting state has to be drawn once by hand.
    showLogo();
    showFormState();
    showRemember(m_services.login.state().deviceTrust);
    m_services.login.add(LoginCheckTrustedDeviceEvent{});
    applyLayout();
}

LoginView::~LoginView()
{
    // Before the children go: the field may still lose the focus meanwhile.
    qApp->removeEventFilter(this);
}

QListWidget *LoginView::suggestionList() const
{
    // isHidden() tells whether the list itself was hidden, whereas isVisible() would also be false
    // while the window is not on screen yet.
    return m_list->isHidden() ? nullptr : m_list;
}

bool LoginView::buttonShowsLoading() const
{
    return !m_busy->isHidden();
}

// Copies errors and emptied fields from the state to the widgets. Other text is not written back,
// so the caret does not jump while the user types; clear() emits no textEdited, so emptying a
// field sends no event in return.
void LoginView::showFormState()
{
    const LoginState &s = m_services.login.state();
    // Inputs the state emptied (a failed attempt clears the password, a refresh both).
    if (s.username.pure && s.username.value.isEmpty() && !m_username->lineEdit()->text().isEmpty())
        m_username->lineEdit()->clear();
    if (s.password.pure && s.password.value.isEmpty() && !m_password->lineEdit()->text().isEmpty())
        m_password->lineEdit()->clear();
    m_username->setErrorText(s.username.showsError() ? uiText(u"E-mail invalide") : QString());
    m_password->setErrorText(s.password.showsError() ? uiText(u"Mot de passe invalide")
                                                     : QString());
    // The status is part of what the form's watch compares, so the button has to follow here as
    // well.
    updateButton();
}

// Shows or hides the indicator and works out its place each time from the label's present
// rectangle. It must therefore run again whenever the button's size changes; applyLayout and
// eventFilter see to that.
void LoginView::updateButton()
{
    const bool loading = m_services.login.state().status == FormSubmissionStatus::inProgress
            || m_services.menu.state().status == StatusEnum::loading;
    if (!loading) {
        m_busy->hide();
        return;
    }
    // Before the label, on the side the reading starts from.
    const LoginLook &look = loginLook();
    const QRect label = m_button->content().label;
    // Centred in the height: a button 48 high with an indicator of 18 gives 15. From left to
    // right, a label starting at 100 with a gap of 8 gives x = 100 - 8 - 18 = 74.
    const int y = (m_button->height() - look.busySize) / 2;
    const int x = layoutDirection() == Qt::RightToLeft
            ? label.right() + kitLook().buttonGlyphGap
            : label.left() - kitLook().buttonGlyphGap - look.busySize;
    m_busy->move(x, y);
    m_busy->show();
}

// Sends no name or password along, since each edit has already told the bloc. The button and the
// Enter key both end up here.
void LoginView::submit()
{
    // Stops a second Enter or click from starting another attempt while one is running.
    if (m_services.login.state().status == FormSubmissionStatus::inProgress)
        return;
    // The "stay signed in" choice goes with the attempt: the sign-in records it once the
    // server has accepted it.
    m_services.login.add(LoginEventSubmitted{});
}

QString loginFailureText(LoginFailure failure)
{
    // There is no default case, so a compiler can warn when a new failure is added without a text.
    // `none` and `refused` share the message about wrong credentials.
    switch (failure) {
    case LoginFailure::unreachable:
        return uiText(u"Le serveur ne peut pas être joint. Vérifiez la connexion et réessayez.");
    case LoginFailure::certificate:
        return uiText(u"Le certificat du serveur n'est pas reconnu : un portail d'accès ou un "
                      u"filtrage du réseau intercepte peut-être la connexion. Ouvrez la page du "
                      u"portail ou changez de réseau, puis réessayez.");
    case LoginFailure::none:
    case LoginFailure::refused:
        break;
    }
    return uiText(u"Identifiant ou mot de passe incorrect.");
}

// Rebuilds the row from nothing for each trust value: a loading text while checking, the check box
// when trusted, otherwise an empty row.
void LoginView::showRemember(DeviceTrust trust)
{
    // The row may be replaced from inside its own check box's click.
    while (QLayoutItem *item = m_rememberLayout->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so each is disposed of
        // separately. Hiding comes at once because deleteLater() waits for the event loop, and the
        // old row would otherwise show beside the new one.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (trust == DeviceTrust::checking) {
        auto *loading = new QLabel(uiText(u"Chargement..."), m_remember);
        loading->setObjectName(QStringLiteral("loginRememberLoading"));
        m_rememberLayout->addWidget(loading);
        return;
    }
    // An unreadable record offers the choice no more than an untrusted device does.
    if (trust != DeviceTrust::trusted)
        return;
    // The value comes from the state, so a rebuilt box keeps the choice the user made in the
    // earlier one.
    auto *box = new CheckboxTile({.label = uiText(u"Rester connecté"),
                                  .value = m_services.login.state().isRemember,
                                  .onChanged =
                                          [this](bool value) {
                                              m_services.login.add(LoginEventRememberChange{value});
                                          }},
                                 m_remember);
    box->setObjectName(QString::fromLatin1(kLoginRememberBoxName));
    // Centred at the width of its label, which would otherwise shrink to nothing.
    const LoginLook &look = loginLook();
    // The margin beyond the text leaves room for the box itself: a label 100 wide with a rowGap of
    // 12 gives at least 136.
    box->setMinimumWidth(box->label()->fontMetrics().horizontalAdvance(box->label()->text())
                         + 3 * look.rowGap);
    m_rememberLayout->addWidget(box, 0, Qt::AlignHCenter);
}

void LoginView::showLogo()
{
    // Lightness runs from 0 to 255, so a window colour in the darker half selects the logo for
    // dark backgrounds.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QString path = SplashView::logoPath(dark);
    const QPixmap logo(path);
    if (logo.isNull()) {
        qCWarning(lcUi).noquote() << "The logo cannot be shown:"
                                  << (path.isEmpty() ? QStringLiteral("no assets folder") : path);
        m_logo->clear();
        return;
    }
    // As high as the layout says, but never wider than the form.
    const WindowMetrics m = Responsive::metricsOf(*this);
    // The space the logo may fill. A logo of 400 by 200 in a room of 300 by 100 is shown at 200 by
    // 100; in a room of 150 by 100, at 150 by 75.
    const QSize room(int(loginFormWidth(m)), loginLogoHeight(m));
    const QSize shown = logo.size().scaled(room, Qt::KeepAspectRatio);
    // Scaled in device pixels to stay sharp: at a ratio of 2, a logo shown at 200 by 100 gets 400
    // by 200 pixels. Setting the ratio on the pixmap afterwards brings it back to the intended
    // size.
    QPixmap scaled = logo.scaled(shown * devicePixelRatioF(), Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatioF());
    m_logo->setPixmap(scaled);
    // Takes the room's height, not the picture's, so the fields below stay put when the width is
    // what limits the logo.
    m_logo->setFixedHeight(room.height());
}

// Refits what depends on the window's size: the form's width, the logo and the two things whose
// geometry is set by hand, the indicator and the list. It may run any number of times, as each
// step starts afresh from the current metrics.
void LoginView::applyLayout()
{
    const WindowMetrics m = Responsive::metricsOf(*this);
    m_form->setFixedWidth(int(loginFormWidth(m)));
    showLogo();
    updateButton();
    placeSuggestions();
}

void LoginView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The size a widget has before it is shown need not be its final one, so the layout is worked
    // out again here.
    applyLayout();
}

void LoginView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A switch between light and dark changes which logo file fits the background.
    if (event->type() == QEvent::PaletteChange)
        showLogo();
}

// ---- suggestions ----

bool LoginView::eventFilter(QObject *watched, QEvent *event)
{
    // Events come from the whole application as well as from the badge field, so the branches
    // first check `watched` or the kind of event. Only those for the list's viewport swallow
    // events; the others observe and let them go on.
    QLineEdit *field = m_username->lineEdit();
    // The row follows the focus itself, so however the badge field loses it (Escape, cancel, a
    // click in another field) the hint goes away.
    if (watched == m_badge
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_badgeRow->setVisible(event->type() == QEvent::FocusIn);
    // A filter runs before the button has handled its own resize, when the label's rectangle is
    // still the old one; the zero timer waits for the next turn of the event loop.
    if (watched == m_button && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &LoginView::updateButton);
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // Compared in global coordinates, so it does not matter which widget received the press. A
        // list that is not visible counts as not pressed.
        m_lastPressOnList = m_list->isVisible()
                && m_list->rect().contains(
                        m_list->mapFromGlobal(press->globalPosition().toPoint()));
    }
    if (watched == field
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Stays true for the screen's life; suggestionAction uses it to keep the list closed until
        // the field has first been entered.
        if (event->type() == QEvent::FocusIn)
            m_everFocused = true;
        // After the press that moved the focus has been seen.
        m_scheduleSuggestions();
    }
    // A scroll area's mouse events arrive at its viewport, not at the list. They are handled here
    // in full and swallowed, so the list's own selection does not take part.
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *press = static_cast<QMouseEvent *>(event);
            m_heldItem = m_list->itemAt(press->position().toPoint());
            // Each press starts anew, so a hold that fired earlier does not spoil the next tap.
            m_holdFired = false;
            if (m_heldItem)
                m_pressHold->start();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_pressHold->stop();
            const auto *release = static_cast<QMouseEvent *>(event);
            QListWidgetItem *item = m_list->itemAt(release->position().toPoint());
            // A tap needs press and release on the same row with no hold in between; sliding to
            // another row or off the rows chooses nothing.
            const bool tap = !m_holdFired && item && item == m_heldItem;
            m_heldItem = nullptr;
            // text() returns a copy, which outlives the items that chooseSuggestion removes by
            // clearing the list.
            if (tap)
                chooseSuggestion(item->text());
            return true;
        }
        // The second press of a double click arrives as this event. It holds no item, so the
        // release after it chooses nothing.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LoginView::refreshSuggestions()
{
    // A name equal to the typed text is left out: with "ab" and "abc" remembered and "ab" typed,
    // only "abc" is offered, and with "abc" typed the list closes.
    const QStringList names = usernameSuggestions(m_services.suggestions.state().emails,
                                                  m_username->lineEdit()->text());
    // Takes the state as it is when the scheduled refresh runs, not when it was asked for, so
    // several causes in one turn are judged by their common outcome.
    SuggestionContext c;
    c.hasSuggestions = !names.isEmpty();
    c.hasFocus = m_username->lineEdit()->hasFocus();
    c.everFocused = m_everFocused;
    c.listShown = m_list->isVisible();
    c.lastPressOnList = m_lastPressOnList;
    if (suggestionAction(c) == SuggestionAction::Show)
        showSuggestions(names);
    else
        hideSuggestions();
}

void LoginView::showSuggestions(const QStringList &names)
{
    // The rows are replaced as a whole, and the height is set before show(), so the form does not
    // open at the height of the previous rows.
    m_list->clear();
    m_list->addItems(names);
    placeSuggestions();
    m_list->show();
    m_list->raise();
}

void LoginView::hideSuggestions()
{
    // The timer and the held item go before clear(), which deletes the items that `m_heldItem` may
    // point to.
    m_pressHold->stop();
    m_heldItem = nullptr;
    m_list->hide();
    m_list->clear();
}

void LoginView::placeSuggestions()
{
    const LoginLook &look = loginLook();
    const int rows = m_list->count();
    // The 2 covers the one-pixel border at top and bottom that loginStyle draws. With rows of 48
    // and a limit of 150, three rows need 146 and fit; four would need 194, so the list stays at
    // 150 and scrolls.
    m_list->setFixedHeight(std::min(look.suggestionMaxHeight, rows * look.suggestionRowHeight + 2));
}

void LoginView::chooseSuggestion(const QString &name)
{
    QLineEdit *field = m_username->lineEdit();
    field->setText(name);
    field->setCursorPosition(int(name.size()));
    // setText() raises no textEdited, so without this event the bloc would still hold the part the
    // user typed and sign in with that.
    m_services.login.add(LoginEventUsernameChanged{name});
    hideSuggestions();
}

} // namespace tarvik
