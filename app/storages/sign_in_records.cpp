/*
 * Reads and writes sign-in state as texts in the secure storage and caches none of it, so each
 * read goes to the storage again. The remembered user, pending second factor, trusted device and
 * trusted accounts are JSON; the token set, SAML token and sign-in kind are plain texts under keys
 * of their own. Getters ending in StorageValue decode what the matching raw getter returns, and
 * the helpers at the top throw on a wrong type. The remember-me getter and getInfoTrusted absorb
 * such errors, while the other decoding getters pass them on.
 */
#include "storages/sign_in_records.h"

#include "config/secure_storage.h"
#include "core/json.h"
#include "core/log.h"
#include "storages/auth_fields.h"

#include <stdexcept>

namespace tarvik {

namespace {

const QString kAuthUser = QStringLiteral("auth_user");
const QString kTrustedDevice = QStringLiteral("trusted_device");
const QString kTrustedAccount = QStringLiteral("trusted_account");
const QString kDeviceToken = QStringLiteral("device_token");
// Shared by both sign-on kinds: setToken writes "openid" here and setAuthType writes "saml", each
// replacing the other.
const QString kAuthType = QStringLiteral("authType");
const QString kSamlToken = QStringLiteral("samlToken");
// Each name serves both as key in the token map and as storage key. setToken and removeToken walk
// this same list, so a key added here is written and deleted alike; getToken has its own list and
// must be extended with it.
const char *const kTokenKeys[] = {"accessToken", "idToken", "refreshToken", "tokenType", "email"};

// The message names the field with the wrong type and not its content, which matters because
// what() goes to the log and the records include a password.
class RecordError : public std::runtime_error
{
public:
    explicit RecordError(const char *key)
        : std::runtime_error(std::string("stored sign-in record: wrong type for ") + key)
    { }
};

ValueMap decodeObject(const QString &text)
{
    const Value v = parseJson(text.toUtf8());
    if (!v.isMap())
        throw RecordError("the record");
    return v.toMap();
}

// Null becomes an absent value, while any other type than text throws: a number 12 is not turned
// into "12".
std::optional<QString> optionalText(const ValueMap &m, const char *key)
{
    const Value &v = m.value(key);
    if (v.isNull())
        return std::nullopt;
    if (!v.isText())
        throw RecordError(key);
    return v.toText();
}

bool flagOf(const ValueMap &m, const char *key)
{
    const Value &v = m.value(key);
    if (v.isNull())
        return false;
    if (!v.isBool())
        throw RecordError(key);
    return v.toBool();
}

std::optional<qint64> optionalInt(const ValueMap &m, const char *key)
{
    const Value &v = m.value(key);
    if (v.isNull())
        return std::nullopt;
    if (!v.isInt())
        throw RecordError(key);
    return v.toInt();
}

Value textOrNull(const std::optional<QString> &s)
{
    return s ? Value(*s) : Value();
}

Value intOrNull(const std::optional<qint64> &i)
{
    return i ? Value(*i) : Value();
}

TrustedAccount readAccount(const ValueMap &m)
{
    TrustedAccount a;
    a.username = optionalText(m, "username");
    a.trustedVersion = optionalInt(m, "trustedVersion");
    a.isTrusted = flagOf(m, "isTrusted");
    a.hasValue = true;
    return a;
}

ValueMap accountJson(const TrustedAccount &a)
{
    return auth_fields::object("username", textOrNull(a.username), "trustedVersion",
                               intOrNull(a.trustedVersion), "isTrusted", a.isTrusted);
}

QString jsonText(const Value &v)
{
    return QString::fromUtf8(toJson(v));
}

} // namespace

// The case of the name is ignored, so "PreProd" gives "_PREPROD". A name outside this list gives
// the empty suffix, and with it the plain "remember_me" key. Changing a suffix leaves records
// under the old key unread.
QString rememberKeySuffix(const QString &environmentName)
{
    const QString name = environmentName.toLower();
    if (name == u"test-oob" || name == u"testoob")
        return QStringLiteral("_TESTOOB");
    if (name == u"preprod")
        return QStringLiteral("_PREPROD");
    if (name == u"test")
        return QStringLiteral("_TEST");
    if (name == u"dev")
        return QStringLiteral("_DEV");
    return QString();
}

bool constantTimeEquals(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // The loop runs to the longer length without an early exit, so its number of rounds depends on
    // the lengths and not on the content.
    const qsizetype n = qMax(x.size(), y.size());
    // Missing bytes count as 0 below, so the lengths must be compared separately: without this,
    // "ab" and "ab" plus a NUL character would come out equal.
    unsigned diff = x.size() == y.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned cx = i < x.size() ? quint8(x[i]) : 0u;
        const unsigned cy = i < y.size() ? quint8(y[i]) : 0u;
        diff |= cx ^ cy;
    }
    return diff == 0;
}

// The storage is held by reference and must outlive this object. The object must in turn outlive
// its running tasks, since they use m_storage and the suffix after being suspended.
SignInRecords::SignInRecords(Storage &storage, QString rememberSuffix)
    : m_storage(storage), m_rememberSuffix(std::move(rememberSuffix))
{ }

// ---- remember-me ----

QString SignInRecords::getRememberKey() const
{
    return QStringLiteral("remember_me") + m_rememberSuffix;
}

QCoro::Task<std::optional<QString>> SignInRecords::getRememberMeStorage()
{
    co_return co_await m_storage.read(getRememberKey());
}

QCoro::Task<RememberMe> SignInRecords::getRememberMeStorageValue()
{
    const std::optional<QString> text = co_await getRememberMeStorage();
    if (!text)
        co_return RememberMe{};
    try {
        const ValueMap m = decodeObject(*text);
        RememberMe r;
        r.username = optionalText(m, "username").value_or(QString());
        r.password = optionalText(m, "password").value_or(QString());
        r.isDA = flagOf(m, "isDA");
        r.isDARemember = flagOf(m, "isDARemember");
        r.isRememberChecked = flagOf(m, "isRememberChecked");
        // Set last: a field that throws discards r with all it had read, and the caller gets the
        // default record with hasValue false.
        r.hasValue = true;
        co_return r;
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "Remembered sign-in record unreadable:" << e.what();
    }
    co_return RememberMe{};
}

QCoro::Task<void> SignInRecords::addRememberMeStorage(RememberMeChange change)
{
    RememberMe current = co_await getRememberMeStorageValue();
    // Another user starts a record of their own: nothing of the last user's choices carries over.
    if (change.username && *change.username != current.username)
        current = RememberMe{};
    // With user "a" and isDARemember stored, a change holding only a new password keeps both; a
    // change naming "b" stores false for each flag it does not give.
    const ValueMap m = auth_fields::object(
            "username", change.username.value_or(current.username), "password",
            change.password.value_or(current.password), "isDA", change.isDA.value_or(current.isDA),
            "isDARemember", change.isDARemember.value_or(current.isDARemember), "isRememberChecked",
            change.isRememberChecked.value_or(current.isRememberChecked));
    co_await m_storage.write(getRememberKey(), jsonText(m));
}

QCoro::Task<void> SignInRecords::deleteRememberMeStorage()
{
    co_await m_storage.remove(getRememberKey());
}

QCoro::Task<bool> SignInRecords::isDARememberMe(QString username)
{
    const RememberMe r = co_await getRememberMeStorageValue();
    co_return r.hasValue &&r.username == username &&r.isDARemember;
}

// ---- pending second factor ----

QCoro::Task<void> SignInRecords::addAuthUserStorage(PendingTwoFactor record)
{
    ValueList types;
    for (const QString &t : record.authTypes)
        types.append(Value(t));
    // record.hasValue is not consulted: the stored text says true whatever the caller passed, and
    // getAuthUserStorageValue sets the flag itself without reading it back.
    const ValueMap m = auth_fields::object(
            "authType", textOrNull(record.authType), "authTypes", Value(std::move(types)),
            "isLogin", record.isLogin, "username", textOrNull(record.username), "trustedVersion",
            intOrNull(record.trustedVersion), "hasValue", true);
    co_await m_storage.write(kAuthUser, jsonText(m));
}

QCoro::Task<std::optional<QString>> SignInRecords::getAuthUserStorage()
{
    co_return co_await m_storage.read(kAuthUser);
}

QCoro::Task<PendingTwoFactor> SignInRecords::getAuthUserStorageValue()
{
    const std::optional<QString> text = co_await getAuthUserStorage();
    PendingTwoFactor p;
    if (!text)
        co_return p;
    const ValueMap m = decodeObject(*text);
    p.authType = optionalText(m, "authType");
    const Value &types = m.value("authTypes");
    // Null is let through, but any other non-list, or a single entry that is not text, rejects the
    // whole record.
    if (!types.isNull() && !types.isList())
        throw RecordError("authTypes");
    for (const Value &t : types.toList()) {
        if (!t.isText())
            throw RecordError("authTypes");
        p.authTypes.append(t.toText());
    }
    p.isLogin = flagOf(m, "isLogin");
    p.username = optionalText(m, "username");
    p.trustedVersion = optionalInt(m, "trustedVersion");
    p.hasValue = true;
    co_return p;
}

QCoro::Task<void> SignInRecords::deleteAuthUserStorage()
{
    co_await m_storage.remove(kAuthUser);
}

// ---- trusted device and accounts ----

QCoro::Task<void> SignInRecords::addTrustedDeviceStorage(bool isTrusted, qint64 trustedVersion,
                                                         QString username)
{
    const TrustedAccount a{username, trustedVersion, isTrusted, true};
    co_await m_storage.write(kTrustedDevice, jsonText(accountJson(a)));
}

QCoro::Task<std::optional<QString>> SignInRecords::getTrustedDeviceStorage()
{
    co_return co_await m_storage.read(kTrustedDevice);
}

QCoro::Task<TrustedAccount> SignInRecords::getTrustedDeviceStorageValue()
{
    const std::optional<QString> text = co_await getTrustedDeviceStorage();
    if (!text)
        co_return TrustedAccount{};
    co_return readAccount(decodeObject(*text));
}

QCoro::Task<void> SignInRecords::deleteTrustedDeviceStorage()
{
    co_await m_storage.remove(kTrustedDevice);
}

QCoro::Task<std::optional<QString>> SignInRecords::getTrustedAccountsStorage()
{
    co_return co_await m_storage.read(kTrustedAccount);
}

// An absent key gives an empty list, whereas one malformed entry throws and gives up the whole
// list, including the entries already read.
QCoro::Task<QList<TrustedAccount>> SignInRecords::getTrustedAccountsStorageValue()
{
    const std::optional<QString> text = co_await getTrustedAccountsStorage();
    QList<TrustedAccount> list;
    if (!text)
        co_return list;
    const Value v = parseJson(text->toUtf8());
    if (!v.isList())
        throw RecordError("the trusted accounts");
    for (const Value &e : v.toList()) {
        if (!e.isMap())
            throw RecordError("a trusted account");
        list.append(readAccount(e.toMap()));
    }
    co_return list;
}

QCoro::Task<TrustedAccount> SignInRecords::getTrustedAccountByUsername(QString username)
{
    const QList<TrustedAccount> list = co_await getTrustedAccountsStorageValue();
    // The first match wins. An entry stored without a user name never matches, because an empty
    // optional is unequal to any text.
    for (const TrustedAccount &a : list) {
        if (a.username == username)
            co_return a;
    }
    co_return TrustedAccount{};
}

// Replaces the stored list as a whole, so callers must pass the entries they want to keep. An
// empty list is written as such and the key stays.
QCoro::Task<void> SignInRecords::writeTrustedAccounts(QList<TrustedAccount> accounts)
{
    ValueList list;
    for (const TrustedAccount &a : accounts)
        list.append(Value(accountJson(a)));
    co_await m_storage.write(kTrustedAccount, jsonText(Value(std::move(list))));
}

QCoro::Task<void> SignInRecords::addTrustedAccountStorage(bool isTrusted, qint64 trustedVersion,
                                                          QString username)
{
    QList<TrustedAccount> list = co_await getTrustedAccountsStorageValue();
    // A new version for a known user is therefore not taken over until the old entry is deleted,
    // as getInfoTrusted does on a mismatch.
    for (const TrustedAccount &a : list) {
        if (a.username == username)
            co_return;
    }
    list.append(TrustedAccount{username, trustedVersion, isTrusted, true});
    co_await writeTrustedAccounts(std::move(list));
}

QCoro::Task<void> SignInRecords::deleteTrustedAccountStorage(QString username)
{
    QList<TrustedAccount> list;
    // co_await is not allowed in a catch handler, so the failure is noted here and handled after
    // it.
    bool unreadable = false;
    try {
        list = co_await getTrustedAccountsStorageValue();
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "Trusted accounts unreadable, dropped:" << e.what();
        unreadable = true;
    }
    if (unreadable) {
        // An unreadable list cannot keep the entry apart from the others: it goes whole.
        co_await m_storage.remove(kTrustedAccount);
        co_return;
    }
    list.removeIf([&](const TrustedAccount &a) { return a.username == username; });
    co_await writeTrustedAccounts(std::move(list));
}

QCoro::Task<TrustedAccount> SignInRecords::getInfoTrusted(std::optional<qint64> trustedVersion,
                                                          QString username)
{
    TrustedAccount found;
    bool unreadable = false;
    try {
        found = co_await getTrustedAccountByUsername(username);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "Trusted account unreadable:" << e.what();
        unreadable = true;
    }
    if (unreadable) {
        co_await deleteTrustedAccountStorage(username);
        // The version is cleared explicitly because a default TrustedAccount holds version 0,
        // which would look like a stored one.
        co_return TrustedAccount{QString(), std::nullopt, false, false};
    }
    if (!found.hasValue)
        co_return TrustedAccount{QString(), std::nullopt, false, false};
    // Two absent versions count as equal. With 3 stored and 4 asked, the entry leaves the list
    // while the caller still gets version 3; a second call then finds nothing.
    if (found.trustedVersion != trustedVersion)
        co_await deleteTrustedAccountStorage(username);
    co_return found;
}

QCoro::Task<std::optional<QString>> SignInRecords::getDeviceTokenStorage()
{
    co_return co_await m_storage.read(kDeviceToken);
}

// ---- single sign-on ----

QCoro::Task<void> SignInRecords::setToken(ValueMap token)
{
    for (const char *key : kTokenKeys)
        co_await m_storage.write(QString::fromLatin1(key), token.value(key).toText());
    co_await m_storage.write(kAuthType, QStringLiteral("openid"));
}

QCoro::Task<std::optional<ValueMap>> SignInRecords::getToken()
{
    // The access token decides whether there is a set at all; the other keys, when missing, are
    // still in the map as null.
    const std::optional<QString> access = co_await m_storage.read(QStringLiteral("accessToken"));
    if (!access)
        co_return std::nullopt;
    ValueMap m;
    m.appendUnique("accessToken", *access);
    for (const char *key : {"idToken", "tokenType", "refreshToken", "email", "authType"}) {
        const std::optional<QString> v = co_await m_storage.read(QString::fromLatin1(key));
        m.appendUnique(key, v ? Value(*v) : Value());
    }
    co_return m;
}

QCoro::Task<void> SignInRecords::removeToken()
{
    for (const char *key : kTokenKeys)
        co_await m_storage.remove(QString::fromLatin1(key));
    // Goes whatever kind it names, so a "saml" mark is dropped too.
    co_await m_storage.remove(kAuthType);
}

QCoro::Task<void> SignInRecords::setSamlToken(QString token)
{
    co_await m_storage.write(kSamlToken, token);
}

QCoro::Task<std::optional<QString>> SignInRecords::getSamlToken()
{
    co_return co_await m_storage.read(kSamlToken);
}

QCoro::Task<void> SignInRecords::setAuthType()
{
    co_await m_storage.write(kAuthType, QStringLiteral("saml"));
}

QCoro::Task<std::optional<QString>> SignInRecords::getAuthType()
{
    co_return co_await m_storage.read(kAuthType);
}

QCoro::Task<void> SignInRecords::removeSamlData()
{
    co_await m_storage.remove(kSamlToken);
    co_await m_storage.remove(kAuthType);
}

QCoro::Task<void> SignInRecords::removeSamlToken()
{
    co_await m_storage.remove(kSamlToken);
    // Named: GCC 12 leaks the frame of a task awaited inside a condition.
    const std::optional<QString> kind = co_await getAuthType();
    // A missing kind compares unequal, so nothing is removed then.
    if (kind == QStringLiteral("saml"))
        co_await m_storage.remove(kAuthType);
}

} // namespace tarvik
