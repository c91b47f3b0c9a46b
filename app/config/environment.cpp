/*
 * Lays environment variables and an INI file over the built-in test values to build the process's
 * configuration, and refuses a setting it cannot use with a message naming where it came from.
 * readEnvironmentConfig fetches settings as text through lookUp, passes addresses through
 * checkedAddress or checkedRedirect, and checks the kind and the numbers itself. Environment then
 * holds the one result: initConfig has to run once, before config() and whatever reads through it.
 * getSiteFromBaseUrl compares an address with the configured one, in the form checkedAddress gave
 * it.
 */
#include "config/environment.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QUrl>

namespace tarvik {

namespace {

using Names = EnvironmentSettingNames;

// One setting's text and where it was found, for the messages.
struct Found
{
    // Trimmed and never empty: both places that build a Found treat blank text as no setting at
    // all.
    QString text;
    QString source;
};

// A missing file or an empty path leaves m_settings empty, and value() then finds nothing for any
// key. A file that exists but cannot be read or parsed throws from the constructor.
class SettingsFile
{
public:
    explicit SettingsFile(const QString &path) : m_path(path)
    {
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        m_settings.emplace(path, QSettings::IniFormat);
        // Reads the file now, so that a damaged one is met before any value is taken.
        (void)m_settings->allKeys();
        switch (m_settings->status()) {
        case QSettings::NoError:
            break;
        case QSettings::AccessError:
            throw EnvironmentError(QStringLiteral("%1 cannot be read").arg(path).toStdString());
        case QSettings::FormatError:
            throw EnvironmentError(
                    QStringLiteral("%1 is not a valid settings file").arg(path).toStdString());
        }
    }

    // Gives nothing for an absent or blank key, so the caller keeps its default. A value that
    // QSettings split at a comma throws instead: an unquoted a,b arrives as a list of two texts.
    std::optional<Found> value(const char *key) const
    {
        if (!m_settings)
            return std::nullopt;
        const QString name = QString::fromLatin1(key);
        if (!m_settings->contains(name))
            return std::nullopt;
        const QVariant v = m_settings->value(name);
        const QString source = QStringLiteral("%1 in %2").arg(name, m_path);
        // An unquoted comma makes a list of the value.
        if (v.typeId() != QMetaType::QString)
            throw EnvironmentError(
                    QStringLiteral("%1 must be a single text (quote it when it holds a comma)")
                            .arg(source)
                            .toStdString());
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return Found{text, source};
    }

private:
    QString m_path;
    std::optional<QSettings> m_settings;
};

// The variable wins, and the file is then not asked at all, so an unusable entry there goes
// unnoticed while the variable overrides it. A variable holding only blanks counts as unset.
std::optional<Found> lookUp(const QProcessEnvironment &variables, const char *variable,
                            const SettingsFile &file, const char *key)
{
    const QString name = QString::fromLatin1(variable);
    const QString fromVariable = variables.value(name).trimmed();
    if (!fromVariable.isEmpty())
        return Found{fromVariable, name};
    return file.value(key);
}

// Never returns, which lets callers use the checked value right after the test, without an else
// branch.
[[noreturn]] void refuse(const Found &setting, const QString &why)
{
    throw EnvironmentError(QStringLiteral("%1: %2").arg(setting.source, why).toStdString());
}

// The address as the program uses it. `bareHost`: no path at all (a trailing "/" is dropped).
QString checkedAddress(const Found &setting, bool bareHost)
{
    const QUrl url(setting.text, QUrl::StrictMode);
    // Text without a scheme, such as "localhost", parses as a bare path with no host and ends
    // here.
    if (!url.isValid() || url.host().isEmpty())
        refuse(setting, QStringLiteral("not a server address"));
    // The quoted form drops any user name and password, so the refusals below, one of which is
    // about exactly these, do not print them.
    const QString shown = QStringLiteral("\"%1\"").arg(url.toDisplayString(QUrl::RemoveUserInfo));
    const QString scheme = url.scheme();
    if (scheme == u"http") {
        if (!isLoopbackHost(url.host()))
            refuse(setting,
                   QStringLiteral("%1 uses plain http, which is accepted only for this machine "
                                  "(127.0.0.0/8, ::1, localhost); use https")
                           .arg(shown));
    } else if (scheme != u"https") {
        refuse(setting, QStringLiteral("%1 must use https").arg(shown));
    }
    // Names and passwords in an address end up in logs.
    if (!url.userInfo().isEmpty())
        refuse(setting, QStringLiteral("%1 must not hold a user name or password").arg(shown));
    if (url.hasQuery() || url.hasFragment())
        refuse(setting, QStringLiteral("%1 must not hold a query or a fragment").arg(shown));
    QUrl out = url;
    if (bareHost) {
        if (!url.path().isEmpty() && url.path() != u"/")
            refuse(setting,
                   QStringLiteral("%1 must be the server alone, without a path").arg(shown));
        out.setPath(QString());
    }
    return out.toString(QUrl::FullyEncoded);
}

// The browser's way back is served by the program itself, in the clear: this machine only.
QString checkedRedirect(const Found &setting)
{
    const QUrl url(setting.text, QUrl::StrictMode);
    const QString shown = QStringLiteral("\"%1\"").arg(
            url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo) : setting.text);
    // Unlike in checkedAddress, https is refused here even for a loopback host. The port is not
    // checked, so an address without one passes.
    if (!url.isValid() || url.scheme() != u"http" || !isLoopbackHost(url.host()))
        refuse(setting,
               QStringLiteral("%1 must be a plain http address on this machine, such as "
                              "http://127.0.0.1/ or http://localhost:4000/")
                       .arg(shown));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        refuse(setting,
               QStringLiteral("%1 must not hold a user name, a query or a fragment").arg(shown));
    QUrl out = url;
    if (out.path().isEmpty())
        out.setPath(QStringLiteral("/"));
    return out.toString(QUrl::FullyEncoded);
}

} // namespace

EnvironmentConfig testConfig()
{
    // The values are positional and follow the order of the members in EnvironmentConfig, so a
    // member added in the middle there needs its value at the same place here.
    return {QStringLiteral("http://localhost:8000"),
            QStringLiteral("http://localhost:8000/.well-known/mercure"),
            ConfigKind::Test,
            QStringLiteral("https://login.microsoftonline.com/common/v2.0"),
            QString(),
            QString(),
            64 * 1024 * 1024,
            QStringLiteral("http://localhost:4000/"),
            180,
            QString()};
}

// kindFromName compares against these spellings, so changing one also changes what the settings
// accept.
QString kindName(ConfigKind kind)
{
    switch (kind) {
    case ConfigKind::TestOob:
        return QStringLiteral("test-oob");
    case ConfigKind::Preprod:
        return QStringLiteral("preprod");
    case ConfigKind::Test:
        return QStringLiteral("test");
    case ConfigKind::Dev:
        return QStringLiteral("dev");
    case ConfigKind::Other:
        break;
    }
    return QStringLiteral("other");
}

std::optional<ConfigKind> kindFromName(const QString &name)
{
    // A new kind has to join this list, or its name is refused although kindName can write it.
    // Case is ignored: "PreProd" gives Preprod.
    for (ConfigKind kind : {ConfigKind::TestOob, ConfigKind::Preprod, ConfigKind::Test,
                            ConfigKind::Dev, ConfigKind::Other}) {
        if (name.compare(kindName(kind), Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

EnvironmentConfig readEnvironmentConfig(const QProcessEnvironment &variables,
                                        const QString &settingsFile)
{
    const SettingsFile file(settingsFile);
    // Each setting found replaces one default. A refusal throws out of the function, so the caller
    // gets a complete configuration or none.
    EnvironmentConfig config = testConfig();
    if (auto api = lookUp(variables, Names::apiHostVariable, file, Names::apiHostKey))
        config.apiHost = checkedAddress(*api, true);
    if (auto hub = lookUp(variables, Names::mercureHostVariable, file, Names::mercureHostKey))
        config.mercureHost = checkedAddress(*hub, false);
    if (auto kind = lookUp(variables, Names::kindVariable, file, Names::kindKey)) {
        const std::optional<ConfigKind> known = kindFromName(kind->text);
        if (!known)
            refuse(*kind,
                   QStringLiteral("\"%1\" is not one of test-oob, preprod, test, dev, other")
                           .arg(kind->text));
        config.kind = *known;
    }
    if (auto authority
        = lookUp(variables, Names::openIdAuthorityVariable, file, Names::openIdAuthorityKey))
        config.openIdAuthority = checkedAddress(*authority, false);
    if (auto id = lookUp(variables, Names::openIdClientIdVariable, file, Names::openIdClientIdKey))
        config.openIdClientId = id->text;
    if (auto tenant
        = lookUp(variables, Names::openIdTenantIdVariable, file, Names::openIdTenantIdKey))
        config.openIdTenantId = tenant->text;
    if (auto limit = lookUp(variables, Names::maxAnswerVariable, file, Names::maxAnswerKey)) {
        bool ok = false;
        const int megabytes = limit->text.toInt(&ok);
        // toInt leaves ok false for "64MB", for "1.5" and for a number too large for an int, so
        // these are refused just as 0 or 4096 is.
        if (!ok || megabytes < 1 || megabytes > 2048)
            refuse(*limit,
                   QStringLiteral("\"%1\" is not a size in megabytes from 1 to 2048")
                           .arg(limit->text));
        // The product needs 64 bits: 2048 megabytes are 2147483648 bytes, one more than a 32-bit
        // int holds.
        config.maxAnswerBytes = qint64(megabytes) * 1024 * 1024;
    }
    if (auto redirect
        = lookUp(variables, Names::openIdRedirectVariable, file, Names::openIdRedirectKey))
        config.openIdRedirect = checkedRedirect(*redirect);
    if (auto deadline
        = lookUp(variables, Names::requestDeadlineVariable, file, Names::requestDeadlineKey)) {
        bool ok = false;
        const int seconds = deadline->text.toInt(&ok);
        if (!ok || seconds < 10 || seconds > 3600)
            refuse(*deadline,
                   QStringLiteral("\"%1\" is not a number of seconds from 10 to 3600")
                           .arg(deadline->text));
        config.requestDeadlineS = seconds;
    }
    // Not fetched through lookUp, because the two sources treat a relative path differently: the
    // variable's path is kept as written, the file's is resolved against the folder of the
    // settings file. An absolute path stays as it is in both.
    if (auto variable
        = variables.value(QString::fromLatin1(Names::trustedAuthoritiesVariable)).trimmed();
        !variable.isEmpty()) {
        config.trustedAuthoritiesFile = variable;
    } else if (auto inFile = file.value(Names::trustedAuthoritiesKey)) {
        config.trustedAuthoritiesFile
                = QFileInfo(settingsFile).dir().absoluteFilePath(inFile->text);
    }
    return config;
}

Environment &Environment::instance()
{
    static Environment environment;
    return environment;
}

void Environment::initConfig(EnvironmentConfig config)
{
    if (m_config)
        throw std::logic_error("the environment configuration is already set");
    m_config = std::move(config);
}

const EnvironmentConfig &Environment::config() const
{
    // Falling back to the test values here would send a reader that runs too early to the local
    // server without a word.
    if (!m_config)
        throw std::logic_error("the environment configuration is read before it is set");
    return *m_config;
}

void Environment::resetForTesting()
{
    instance().m_config.reset();
}

std::optional<QString> getSiteFromBaseUrl(const QString &baseUrl)
{
    QString address = baseUrl.trimmed();
    if (address.endsWith(u'/'))
        address.chop(1);
    const QString dev = QStringLiteral("tarvik_dev");
    // Answered before the Environment is consulted, so these two addresses work even before
    // initConfig.
    if (address == u"http://localhost:8000" || address == u"http://127.0.0.1:8000")
        return dev;
    const Environment &environment = Environment::instance();
    // isConfigured() has to be tested first, since apiHost() throws while nothing is set.
    if (!environment.isConfigured() || address != environment.apiHost())
        return std::nullopt;
    switch (environment.kind()) {
    case ConfigKind::TestOob:
        return QStringLiteral("tarvik_oob");
    case ConfigKind::Preprod:
        return QStringLiteral("tarvik_preprod");
    case ConfigKind::Test:
        return QStringLiteral("tarvik_test");
    case ConfigKind::Dev:
        return dev;
    case ConfigKind::Other:
        break;
    }
    return std::nullopt;
}

} // namespace tarvik
