#pragma once

// The dialog a proxy's demand for credentials is answered in, and the provider that shows it over
// the program's window.

#include "config/proxy_credentials.h"

#include <QDialog>
#include <QPointer>

namespace tarvik {

class BaseInput;
class ValidateButton;

inline constexpr const char *kProxyUserName = "proxyUser";
inline constexpr const char *kProxyPasswordName = "proxyPassword";

class ProxyCredentialDialog final : public QDialog
{
    Q_OBJECT

public:
    ProxyCredentialDialog(const ProxyCredentialQuestion &question, QWidget *window);
    ~ProxyCredentialDialog() override;

    // What was typed; the fields are emptied on the way out.
    ProxyCredentials takeCredentials();
    BaseInput *user() const { return m_user; }
    BaseInput *password() const { return m_password; }
    ValidateButton *validate() const { return m_validate; }

private:
    void clearFields();

    BaseInput *m_user;
    BaseInput *m_password;
    ValidateButton *m_validate;
};

class ProxyCredentialDialogs final : public ProxyCredentialProvider
{
public:
    explicit ProxyCredentialDialogs(QWidget *window) : m_window(window) { }
    QCoro::Task<std::optional<ProxyCredentials>> ask(ProxyCredentialQuestion question) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace tarvik
