#pragma once

// The sign-in records that outlive a restart, all in the secure store as JSON texts under fixed
// keys: the remembered user, the pending second factor, the trusted device and accounts, and the
// tokens of the last single sign-on. Never in a box file: the remembered password is among them.

#include "core/value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class Storage;

struct RememberMe
{
    QString username;
    QString password;
    bool isDA = false;
    bool isDARemember = false;
    bool isRememberChecked = false;
    bool hasValue = false;

    friend bool operator==(const RememberMe &, const RememberMe &) = default;
};

// What the user check said about the second factor, kept while the code is asked.
struct PendingTwoFactor
{
    std::optional<QString> authType;
    QStringList authTypes;
    bool isLogin = false;
    std::optional<QString> username;
    std::optional<qint64> trustedVersion = 0;
    bool hasValue = false;

    friend bool operator==(const PendingTwoFactor &, const PendingTwoFactor &) = default;
};

struct TrustedAccount
{
    std::optional<QString> username;
    std::optional<qint64> trustedVersion = 0;
    bool isTrusted = false;
    bool hasValue = false;

    friend bool operator==(const TrustedAccount &, const TrustedAccount &) = default;
};

// Each argument given replaces the stored value; an absent one keeps it.
struct RememberMeChange
{
    std::optional<QString> username = {};
    std::optional<QString> password = {};
    std::optional<bool> isDA = {};
    std::optional<bool> isDARemember = {};
    std::optional<bool> isRememberChecked = {};
};

// The remember-me key's suffix of each deployment, so each keeps its own remembered user.
QString rememberKeySuffix(const QString &environmentName);

// Equal texts, compared in a time that does not depend on where they differ.
bool constantTimeEquals(const QString &a, const QString &b);

class SignInRecords
{
public:
    // `rememberSuffix` is appended to "remember_me" as it is ("_TEST" gives "remember_me_TEST").
    SignInRecords(Storage &storage, QString rememberSuffix);

    // ---- remember-me ----
    QString getRememberKey() const;
    QCoro::Task<std::optional<QString>> getRememberMeStorage();
    // The empty record on any failure of reading or decoding.
    QCoro::Task<RememberMe> getRememberMeStorageValue();
    // Reads, merges and writes; completes once the write is done (callers may drop the task).
    // A user name other than the stored one starts from the empty record.
    QCoro::Task<void> addRememberMeStorage(RememberMeChange change);
    QCoro::Task<void> deleteRememberMeStorage();
    QCoro::Task<bool> isDARememberMe(QString username);

    // ---- pending second factor ----
    QCoro::Task<void> addAuthUserStorage(PendingTwoFactor record);
    QCoro::Task<std::optional<QString>> getAuthUserStorage();
    // Throws JsonParseError or JsonTypeError when the stored text is not a record.
    QCoro::Task<PendingTwoFactor> getAuthUserStorageValue();
    QCoro::Task<void> deleteAuthUserStorage();

    // ---- trusted device and accounts ----
    QCoro::Task<void> addTrustedDeviceStorage(bool isTrusted, qint64 trustedVersion,
                                              QString username);
    QCoro::Task<std::optional<QString>> getTrustedDeviceStorage();
    QCoro::Task<TrustedAccount> getTrustedDeviceStorageValue();
    QCoro::Task<void> deleteTrustedDeviceStorage();
    QCoro::Task<std::optional<QString>> getTrustedAccountsStorage();
    QCoro::Task<QList<TrustedAccount>> getTrustedAccountsStorageValue();
    QCoro::Task<TrustedAccount> getTrustedAccountByUsername(QString username);
    // An existing entry of the user name is left as it is.
    QCoro::Task<void> addTrustedAccountStorage(bool isTrusted, qint64 trustedVersion,
                                               QString username);
    QCoro::Task<void> deleteTrustedAccountStorage(QString username);
    // The user's entry; an entry of another version is dropped from the list but still given
    // back, so that the caller's version check refuses it.
    QCoro::Task<TrustedAccount> getInfoTrusted(std::optional<qint64> trustedVersion,
                                               QString username);

    QCoro::Task<std::optional<QString>> getDeviceTokenStorage();

    // ---- single sign-on ----
    // The Microsoft token set as Token::toJson gives it.
    QCoro::Task<void> setToken(ValueMap token);
    // {"accessToken", "idToken", "tokenType", "refreshToken", "email", "authType"}, or none
    // without an access token.
    QCoro::Task<std::optional<ValueMap>> getToken();
    QCoro::Task<void> removeToken();
    QCoro::Task<void> setSamlToken(QString token);
    QCoro::Task<std::optional<QString>> getSamlToken();
    QCoro::Task<void> setAuthType();
    QCoro::Task<std::optional<QString>> getAuthType();
    QCoro::Task<void> removeSamlData();
    // Deletes "samlToken", and "authType" while it names SAML (a Microsoft kind stays).
    QCoro::Task<void> removeSamlToken();

private:
    QCoro::Task<void> writeTrustedAccounts(QList<TrustedAccount> accounts);

    Storage &m_storage;
    QString m_rememberSuffix;
};

} // namespace tarvik
