#pragma once

// The sign-in screen: user name and password, the "stay signed in" choice on trusted devices,
// the sign-in button, badge sign-in through a keyboard-wedge reader, and the version line. The
// outcome of a sign-in reaches the screens through the authentication status; this screen
// only tells a failed attempt.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

inline constexpr const char *kLoginEmailName = "loginEmail";
inline constexpr const char *kLoginPasswordName = "loginPassword";
inline constexpr const char *kLoginSubmitName = "loginSubmit";
inline constexpr const char *kLoginRememberBoxName = "loginRememberBox";

class BaseButton;
class BusyIndicator;
class EmailSuggestionBloc;
class InputBox;
class KeyboardWedgeReader;
class LoginBloc;
enum class DeviceTrust;
enum class LoginFailure;
class MenuBloc;
class Notify;
class Registry;

// What the screen is built with; all must outlive it.
struct LoginViewServices
{
    LoginBloc &login;
    EmailSuggestionBloc &suggestions;
    // Its loading status shows on the button.
    const MenuBloc &menu;
    Notify &notify;
    // "<version>+<build>" as the program reports it (QCoreApplication::applicationVersion()
    // when left empty); the version line stays empty without it.
    QString version = {};

    // From the root view's registry, which must serve the sign-in side.
    static LoginViewServices from(Registry &registry, Notify &notify);
};

// The one-line field of the form: a leading glyph, the text, an optional eye button that
// shows or hides the text, and an error line under the field.
class LoginInput final : public QWidget
{
    Q_OBJECT
public:
    LoginInput(QChar leading, const QString &hint, bool hidden, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    InputBox *box() const { return m_box; }
    // Null unless the text was hidden at first.
    QToolButton *eyeButton() const { return m_eye; }
    bool textHidden() const;
    // Empty: no error.
    void setErrorText(const QString &text);
    QString errorText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleHiding();

    InputBox *m_box;
    QLineEdit *m_edit;
    QToolButton *m_eye = nullptr;
    QLabel *m_error;
};

// The notice of a failed attempt.
QString loginFailureText(LoginFailure failure);

class LoginView final : public QWidget
{
    Q_OBJECT
public:
    explicit LoginView(LoginViewServices services, QWidget *parent = nullptr);
    ~LoginView() override;

    LoginInput *usernameInput() const { return m_username; }
    LoginInput *passwordInput() const { return m_password; }
    BaseButton *loginButton() const { return m_button; }
    bool buttonShowsLoading() const;
    QPushButton *rfidButton() const { return m_rfid; }
    QWidget *badgeListener() const { return m_badge; }
    // What to do while the reader listens, with its cancel button; hidden otherwise.
    QWidget *badgeRow() const { return m_badgeRow; }
    QPushButton *badgeCancelButton() const { return m_badgeCancel; }
    // The "stay signed in" row: "Loading..." during the check, the check box for a trusted
    // device, nothing otherwise.
    QWidget *rememberRow() const { return m_remember; }
    QLabel *versionLabel() const { return m_version; }
    QWidget *form() const { return m_form; }
    // Null while no suggestion shows.
    QListWidget *suggestionList() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onLoginChanged();
    void showFormState();
    void applyLayout();
    void showLogo();
    void updateButton();
    void submit();
    void showRemember(DeviceTrust trust);

    // Suggestions.
    void refreshSuggestions();
    void showSuggestions(const QStringList &names);
    void hideSuggestions();
    void placeSuggestions();
    void chooseSuggestion(const QString &name);

    LoginViewServices m_services;
    QWidget *m_form;
    QLabel *m_logo;
    LoginInput *m_username;
    LoginInput *m_password;
    QWidget *m_remember;
    QVBoxLayout *m_rememberLayout;
    BaseButton *m_button;
    BusyIndicator *m_busy;
    QPushButton *m_rfid;
    QWidget *m_badge;
    QWidget *m_badgeRow;
    QLabel *m_badgeHint;
    QPushButton *m_badgeCancel;
    KeyboardWedgeReader *m_reader;
    QLabel *m_version;
    QListWidget *m_list;
    QTimer *m_pressHold;
    QListWidgetItem *m_heldItem = nullptr;
    bool m_holdFired = false;
    bool m_everFocused = false;
    bool m_lastPressOnList = false;
    // After the press that moved the focus has been seen, once per turn of the event loop.
    std::function<void()> m_scheduleSuggestions;
};

} // namespace tarvik
