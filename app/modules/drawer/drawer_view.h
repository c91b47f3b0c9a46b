#pragma once

// The navigation drawer of the signed-in screens: a header band with the user, the built menu
// with the current entry marked, the accounts the user may switch to, the user options, and the
// logout button. It holds no state of its own: it shows the menu, drawer and authentication state
// holders and rebuilds when they change.

#include "modules/drawer/drawer_logic.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

class AuthenticationBloc;
class LanguageBloc;
class LoginBloc;
class Navigator;
class Notify;
class PermissionBloc;
class Registry;
class TranslationService;

namespace offline {
class OfflineReplay;
}

// Aligns the label's text with the start edge of the interface, whatever the text's own
// direction (a Latin name in an Arabic interface starts on the right).
void alignToStart(QLabel *label);

// What the drawer and its frame are built with; all must outlive them.
struct DrawerContext
{
    MenuBloc &menu;
    DrawerBloc &drawer;
    AuthenticationBloc &authentication;
    const PermissionBloc &permissions;
    LoginBloc &login;
    LanguageBloc &languages;
    Navigator &navigator;
    Notify &notify;
    // The work kept on the device: its entry shows while the user has some, and the logout
    // warns of it.
    offline::OfflineReplay &replay;
    // Switched by the language entry; null: the entry only records the choice on the server.
    TranslationService *translations = nullptr;
    // The language of the drawer's texts; `translations` when null, French when both are.
    const TranslationService *texts = nullptr;

    // From the root view's registry, which must serve the sign-in side.
    static DrawerContext from(Registry &registry, Navigator &navigator, Notify &notify,
                              TranslationService *translations,
                              const TranslationService *texts = nullptr);

    // The service the texts come from; null for French.
    const TranslationService *textService() const { return texts ? texts : translations; }
    // `french` in the drawer's language.
    QString text(QStringView french) const;
    // The code of the drawer's language, "fr" without a service.
    QString language() const;
};

// The band in the primary colour with the logo, the user's name and company. With a back action
// it also shows a back arrow at its end.
class DrawerBar final : public QFrame
{
    Q_OBJECT
public:
    explicit DrawerBar(const AuthenticationBloc &authentication, std::function<void()> onBack = {},
                       QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QLabel *companyLabel() const { return m_company; }
    QPushButton *backButton() const { return m_back; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void fitMargins();
    void pointBackArrow();

    const AuthenticationBloc &m_authentication;
    QLabel *m_name;
    QLabel *m_company;
    QPushButton *m_back = nullptr;
};

// A dense row with its end corners rounded: a glyph (or a blank), a label, and a tap.
class DrawerRow final : public QWidget
{
    Q_OBJECT
    // Set by the style sheet.
    Q_PROPERTY(QColor selectedFill READ selectedFill WRITE setSelectedFill)

public:
    DrawerRow(QChar glyph, const QString &label, bool selected, bool bold,
              std::function<void()> onTap, QWidget *parent = nullptr);

    QString text() const;
    bool isSelected() const { return m_selected; }
    QColor selectedFill() const { return m_fill; }
    void setSelectedFill(const QColor &c);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_label;
    bool m_selected;
    QColor m_fill;
    std::function<void()> m_onTap;
};

class DrawerView final : public QFrame
{
    Q_OBJECT
public:
    explicit DrawerView(DrawerContext context, QWidget *parent = nullptr);

    DrawerBar *bar() const { return m_bar; }
    QPushButton *logoutButton() const { return m_logout; }
    // The rows of the list, top to bottom, by their kind: "menu", "account", "option",
    // "pending" (the work still on the device), "language".
    QList<DrawerRow *> rows(const QString &kind) const;
    // Whether the accounts' divider is shown.
    bool showsAccounts() const;

private:
    void rebuild();
    void addMenuRows(QVBoxLayout *column);
    void addAccountRows(QVBoxLayout *column);
    void addOptionRows(QVBoxLayout *column);
    void addLanguageRow();
    void addPendingRow(QVBoxLayout *column);
    QWidget *divider();
    void openMenuItem(const DrawerItem &item);
    void switchAccount(std::optional<qint64> id);
    void openPanel(const UserOption &option);
    void chooseLanguage();
    void logout();

    DrawerContext m_context;
    DrawerBar *m_bar;
    QWidget *m_list;
    QWidget *m_footer;
    DrawerRow *m_language = nullptr;
    QPushButton *m_logout;
};

} // namespace tarvik
