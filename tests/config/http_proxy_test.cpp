#include "config/api_client.h"
#include "config/proxy_credentials.h"
#include "config/proxy_route.h"

#include "core/async.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/test_certificate.h"

#include <gtest/gtest.h>

#include <QHostInfo>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace tarvik;
using tarvik::testing::failureOf;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::makeTestCertificate;
using tarvik::testing::TestCertificate;

namespace {

// A name only the proxy knows, as in a plant where the company server is reached through it.
const QString kProxiedHost = QStringLiteral("tarvik-origin.test");

// A proxy on 127.0.0.1: plain requests in absolute form are relayed to 127.0.0.1 at the port
// they name, CONNECT opens a tunnel there. It can ask for Basic credentials and refuse.
class ProxyStandIn
{
public:
    ProxyStandIn()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                accept(client);
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QByteArray address() const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort());
    }

    // Empty: none asked.
    QByteArray required;
    bool refuses = false;
    // Takes connections and never answers.
    bool silent = false;
    QList<QByteArray> requestLines;
    // Proxy-Authorization of each request, empty when none came.
    QList<QByteArray> authorizations;
    int connections = 0;

private:
    struct Link
    {
        QTcpSocket *client = nullptr;
        QTcpSocket *upstream = nullptr;
        QByteArray in;
        bool tunnel = false;
    };

    void accept(QTcpSocket *client)
    {
        ++connections;
        auto link = std::make_shared<Link>();
        link->client = client;
        client->setParent(&m_server);
        QObject::connect(client, &QIODevice::readyRead, client, [this, link] { read(*link); });
        QObject::connect(client, &QAbstractSocket::disconnected, client, [link] {
            if (link->upstream)
                link->upstream->disconnectFromHost();
        });
    }

    void openUpstream(Link &link, quint16 port)
    {
        if (link.upstream)
            return;
        link.upstream = new QTcpSocket(link.client);
        QTcpSocket *client = link.client;
        QTcpSocket *upstream = link.upstream;
        QObject::connect(upstream, &QIODevice::readyRead, client,
                         [client, upstream] { client->write(upstream->readAll()); });
        QObject::connect(upstream, &QAbstractSocket::disconnected, client,
                         [client] { client->disconnectFromHost(); });
        upstream->connectToHost(QHostAddress::LocalHost, port);
    }

    void answer(Link &link, const QByteArray &statusLine, const QByteArray &extra = {})
    {
        link.client->write("HTTP/1.1 " + statusLine + "\r\n" + extra + "Content-Length: 0\r\n\r\n");
    }

    void read(Link &link)
    {
        link.in += link.client->readAll();
        if (silent)
            return;
        while (!link.in.isEmpty()) {
            if (link.tunnel) {
                link.upstream->write(link.in);
                link.in.clear();
                return;
            }
            const qsizetype end = link.in.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = link.in.left(end).split('\n');
            QByteArray authorization;
            qsizetype length = 0;
            QByteArray kept;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const QByteArray name = line.left(line.indexOf(':')).toLower();
                const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
                if (name == "proxy-authorization")
                    authorization = value;
                else
                    kept += line + "\r\n";
                if (name == "content-length")
                    length = value.toLongLong();
            }
            if (link.in.size() < end + 4 + length)
                return;
            const QByteArray body = link.in.mid(end + 4, length);
            link.in.remove(0, end + 4 + length);
            const QList<QByteArray> words = lines.first().trimmed().split(' ');
            requestLines.append(lines.first().trimmed());
            authorizations.append(authorization);
            if (!required.isEmpty() && authorization != required) {
                answer(link, "407 Proxy Authentication Required",
                       "Proxy-Authenticate: Negotiate\r\nProxy-Authenticate: Basic "
                       "realm=\"tarvik \\\"plant\\\"\"\r\n");
                continue;
            }
            if (refuses) {
                answer(link, "403 Forbidden");
                continue;
            }
            if (words.first() == "CONNECT") {
                const quint16 port
                        = quint16(words.at(1).mid(words.at(1).lastIndexOf(':') + 1).toInt());
                openUpstream(link, port);
                QTcpSocket *client = link.client;
                QObject::connect(link.upstream, &QAbstractSocket::connected, client, [client] {
                    client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                });
                link.tunnel = true;
                continue;
            }
            const QUrl target(QString::fromLatin1(words.at(1)));
            openUpstream(link, quint16(target.port(80)));
            link.upstream->write(words.first() + ' '
                                 + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
                                 + ' ' + words.at(2) + "\r\n" + kept + "\r\n" + body);
        }
    }

    QTcpServer m_server;
};

// A SOCKS5 proxy without authentication that connects every name to 127.0.0.1.
class SocksStandIn
{
public:
    SocksStandIn()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                client->setParent(&m_server);
                auto in = std::make_shared<QByteArray>();
                auto upstream = std::make_shared<QTcpSocket *>(nullptr);
                QObject::connect(client, &QIODevice::readyRead, client,
                                 [this, client, in, upstream] {
                                     *in += client->readAll();
                                     if (*upstream) {
                                         (*upstream)->write(*in);
                                         in->clear();
                                         return;
                                     }
                                     step(client, *in, *upstream);
                                 });
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QByteArray address() const
    {
        return "socks5://127.0.0.1:" + QByteArray::number(m_server.serverPort());
    }

    // The names asked for, as "host:port".
    QList<QByteArray> asked;

private:
    void step(QTcpSocket *client, QByteArray &in, QTcpSocket *&upstream)
    {
        if (!m_greeted.contains(client)) {
            if (in.size() < 2 || in.size() < 2 + quint8(in.at(1)))
                return;
            in.remove(0, 2 + quint8(in.at(1)));
            m_greeted.append(client);
            client->write(QByteArray("\x05\x00", 2));
        }
        // CONNECT to a name: 05 01 00 03 len name port.
        if (in.size() < 5 || in.at(3) != 3 || in.size() < 7 + quint8(in.at(4)))
            return;
        const int length = quint8(in.at(4));
        const QByteArray name = in.mid(5, length);
        const quint16 port = quint16((quint8(in.at(5 + length)) << 8) | quint8(in.at(6 + length)));
        in.remove(0, 7 + length);
        asked.append(name + ':' + QByteArray::number(port));
        upstream = new QTcpSocket(client);
        QTcpSocket *to = upstream;
        QObject::connect(to, &QAbstractSocket::connected, client, [client] {
            client->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        });
        QObject::connect(to, &QIODevice::readyRead, client,
                         [client, to] { client->write(to->readAll()); });
        QObject::connect(to, &QAbstractSocket::disconnected, client,
                         [client] { client->disconnectFromHost(); });
        to->connectToHost(QHostAddress::LocalHost, port);
    }

    QTcpServer m_server;
    QList<QTcpSocket *> m_greeted;
};

class AnsweringProvider final : public ProxyCredentialProvider
{
public:
    QCoro::Task<std::optional<ProxyCredentials>> ask(ProxyCredentialQuestion question) override
    {
        questions.append(question);
        // As a user takes time to type.
        if (thinkMs > 0)
            co_await delay(thinkMs);
        co_return answer;
    }

    std::optional<ProxyCredentials> answer;
    int thinkMs = 0;
    QList<ProxyCredentialQuestion> questions;
};

const char *const kProxyVariables[] = {"http_proxy", "https_proxy", "no_proxy", "all_proxy",
                                       "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY", "ALL_PROXY"};

class HttpProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : kProxyVariables) {
            saved.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        ASSERT_TRUE(proxy.listen());
        client.setTimeouts(5000, 5000);
    }

    void TearDown() override
    {
        for (const auto &[name, value] : std::as_const(saved)) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        setProxyCredentialProvider(nullptr);
        forgetProxyCredentials();
    }

    void startOrigin()
    {
        ASSERT_TRUE(origin.listen());
        origin.route("GET", "/ping", FakeAnswer::json(QByteArray(R"({"ok":true})")));
        client.setBaseUrl(
                QUrl(QStringLiteral("http://%1:%2").arg(kProxiedHost).arg(origin.port())));
    }

    // An https origin whose certificate names `altName`, trusted by the client.
    void startTlsOrigin(const QString &altName)
    {
        ASSERT_TRUE(dir.isValid());
        const TestCertificate made = makeTestCertificate(dir.path(), altName);
        if (!made.problem.isEmpty())
            TARVIK_SKIP_OR_FAIL_IN_CI(made.problem.toStdString());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(made.certificate);
        tls.setPrivateKey(made.key);
        ASSERT_TRUE(origin.listenTls(tls));
        origin.route("GET", "/ping", FakeAnswer::json(QByteArray(R"({"ok":true})")));
        client.addTrustedCertificates({made.certificate});
        client.setBaseUrl(
                QUrl(QStringLiteral("https://%1:%2").arg(kProxiedHost).arg(origin.port())));
    }

    QByteArray originAuthority() const
    {
        return kProxiedHost.toLatin1() + ':' + QByteArray::number(origin.port());
    }

    QList<QPair<const char *, QByteArray>> saved;
    QTemporaryDir dir;
    ProxyStandIn proxy;
    FakeServer origin;
    ApiClient client{QUrl()};
};

TEST_F(HttpProxyTest, PlainHttpGoesToTheProxyWithTheAbsoluteAddressOnOneConnection)
{
    startOrigin();
    qputenv("http_proxy", proxy.address());
    EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
    EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
    const QByteArray line = "GET http://" + originAuthority() + "/ping HTTP/1.1";
    EXPECT_EQ(proxy.requestLines, (QList<QByteArray>{line, line}));
    EXPECT_EQ(proxy.connections, 1);
    ASSERT_EQ(origin.requests().size(), 2);
    EXPECT_EQ(origin.requests().first().header("host"), originAuthority());
}

TEST_F(HttpProxyTest, ApplicationProxyIsHonoured)
{
    startOrigin();
    const QUrl at(QString::fromLatin1(proxy.address()));
    QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, at.host(), quint16(at.port())));
    EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
    EXPECT_EQ(proxy.requestLines.size(), 1);
}

TEST_F(HttpProxyTest, HttpsGoesThroughConnectAndChecksTheOriginsCertificate)
{
    struct Case
    {
        const char *name;
        QString altName;
        bool reached;
    };
    for (const Case &c : {Case{"origin named", "DNS:" + kProxiedHost, true},
                          Case{"proxy named", QStringLiteral("IP:127.0.0.1"), false}}) {
        SCOPED_TRACE(c.name);
        origin.close();
        startTlsOrigin(c.altName);
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv("https_proxy", proxy.address());
        proxy.requestLines.clear();
        if (c.reached) {
            EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
            EXPECT_EQ(origin.requests().size(), 1);
        } else {
            const ApiError e = failureOf(client.get(QStringLiteral("/ping")));
            EXPECT_FALSE(e.response());
            EXPECT_TRUE(e.payload().contains(QLatin1String("host name"))) << e.what();
            EXPECT_TRUE(origin.requests().isEmpty());
        }
        EXPECT_EQ(proxy.requestLines,
                  QList<QByteArray>{"CONNECT " + originAuthority() + " HTTP/1.1"});
        origin.clearRequests();
    }
}

TEST_F(HttpProxyTest, SocksProxyCarriesHttpAndHttps)
{
    SocksStandIn socks;
    ASSERT_TRUE(socks.listen());
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        origin.close();
        origin.clearRequests();
        if (https)
            startTlsOrigin("DNS:" + kProxiedHost);
        else
            startOrigin();
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv(https ? "https_proxy" : "http_proxy", socks.address());
        EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
        EXPECT_EQ(socks.asked.last(), originAuthority());
        EXPECT_EQ(origin.requests().size(), 1);
    }
    EXPECT_EQ(socks.asked.size(), 2);
}

TEST_F(HttpProxyTest, ProxyCredentialsAreAskedOnceAndKeptForTheSession)
{
    const QByteArray basic = "Basic " + QByteArray("ana:s\xc3\xa9same").toBase64();
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        forgetProxyCredentials();
        origin.close();
        origin.clearRequests();
        if (https)
            startTlsOrigin("DNS:" + kProxiedHost);
        else
            startOrigin();
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv(https ? "https_proxy" : "http_proxy", proxy.address());
        proxy.required = basic;
        proxy.authorizations.clear();
        auto provider = std::make_shared<AnsweringProvider>();
        provider->answer = ProxyCredentials{QStringLiteral("ana"), QStringLiteral("sésame")};
        setProxyCredentialProvider(provider);
        origin.route("POST", "/sign", FakeAnswer::json(QByteArray(R"({"ok":true})")));

        // A sign-in's body goes again with the credentials.
        const Value sign = ValueMap{{"user", "ana"}};
        EXPECT_EQ(runSync(client.post(QStringLiteral("/sign"), sign)).data["ok"], Value(true));
        EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
        ASSERT_EQ(provider->questions.size(), 1);
        EXPECT_EQ(provider->questions.first().proxy, proxy.address().mid(7));
        EXPECT_EQ(provider->questions.first().realm, QStringLiteral("tarvik \"plant\""));
        EXPECT_FALSE(provider->questions.first().refusedBefore);
        // A tunnel carries both requests; plain requests each bring the credentials.
        const QList<QByteArray> sent = https ? QList<QByteArray>{QByteArray(), basic}
                                             : QList<QByteArray>{QByteArray(), basic, basic};
        EXPECT_EQ(proxy.authorizations, sent);
        ASSERT_EQ(origin.requests().size(), 2);
        EXPECT_EQ(origin.requests().first().body, QByteArray(R"({"user":"ana"})"));
        for (const auto &request : origin.requests())
            EXPECT_TRUE(request.header("proxy-authorization").isEmpty());
    }
}

TEST_F(HttpProxyTest, TheTimeTakenToAnswerTheProxyDoesNotCountAgainstTheDeadline)
{
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        forgetProxyCredentials();
        origin.close();
        if (https)
            startTlsOrigin("DNS:" + kProxiedHost);
        else
            startOrigin();
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv(https ? "https_proxy" : "http_proxy", proxy.address());
        proxy.required = "Basic " + QByteArray("ana:pw").toBase64();
        auto provider = std::make_shared<AnsweringProvider>();
        provider->answer = ProxyCredentials{QStringLiteral("ana"), QStringLiteral("pw")};
        provider->thinkMs = 1500;
        setProxyCredentialProvider(provider);
        client.setRequestDeadline(1000);
        EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
    }
}

TEST_F(HttpProxyTest, CredentialsOfTheProxySettingGoFirst)
{
    startOrigin();
    proxy.required = "Basic " + QByteArray("ana:right").toBase64();
    for (const char *given : {"ana:right", "ana:old"}) {
        SCOPED_TRACE(given);
        forgetProxyCredentials();
        proxy.authorizations.clear();
        auto provider = std::make_shared<AnsweringProvider>();
        provider->answer = ProxyCredentials{QStringLiteral("ana"), QStringLiteral("right")};
        setProxyCredentialProvider(provider);
        qputenv("http_proxy", "http://" + QByteArray(given) + '@' + proxy.address().mid(7));

        EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
        const bool right = QByteArray(given) == "ana:right";
        EXPECT_EQ(proxy.authorizations.first(), "Basic " + QByteArray(given).toBase64());
        ASSERT_EQ(provider->questions.size(), right ? 0 : 1);
        if (!right) {
            EXPECT_TRUE(provider->questions.first().refusedBefore);
        }
    }
}

TEST_F(HttpProxyTest, RequestsMeetingTheDemandTogetherShareOneQuestion)
{
    startOrigin();
    qputenv("http_proxy", proxy.address());
    proxy.required = "Basic " + QByteArray("ana:right").toBase64();
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "answered" : "declined");
        forgetProxyCredentials();
        auto provider = std::make_shared<AnsweringProvider>();
        if (answers)
            provider->answer = ProxyCredentials{QStringLiteral("ana"), QStringLiteral("right")};
        provider->thinkMs = 100;
        setProxyCredentialProvider(provider);

        std::vector<QCoro::Task<ApiResponse>> running;
        for (int i = 0; i < 3; ++i)
            running.push_back(client.get(QStringLiteral("/ping")));
        for (QCoro::Task<ApiResponse> &task : running) {
            if (answers) {
                EXPECT_EQ(runSync(std::move(task)).data["ok"], Value(true));
            } else {
                EXPECT_TRUE(failureOf(std::move(task)).isSocketError());
            }
        }
        // A later request does not bring a declined question back at once.
        if (!answers) {
            EXPECT_TRUE(failureOf(client.get(QStringLiteral("/ping"))).isSocketError());
        }
        EXPECT_EQ(provider->questions.size(), 1);
    }
}

TEST_F(HttpProxyTest, ProxyThatWantsOtherCredentialsOrRefusesFailsAsUnreachable)
{
    struct Case
    {
        const char *name;
        bool https;
        bool provider;
        std::optional<ProxyCredentials> answer;
        bool refuses;
        qsizetype asked;
        const char *says;
    };
    const ProxyCredentials wrong{QStringLiteral("ana"), QStringLiteral("wrong")};
    const Case cases[] = {
            {"wrong credentials, http", false, true, wrong, false, 1, "refused the credentials"},
            {"wrong credentials, https", true, true, wrong, false, 1, "refused the credentials"},
            {"declined", false, true, std::nullopt, false, 1, "none were given"},
            {"nobody to ask", true, false, std::nullopt, false, 0, "none can be asked"},
            {"proxy refuses, http", false, false, std::nullopt, true, 0, "403"},
            {"proxy refuses, https", true, false, std::nullopt, true, 0, "refused the way"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forgetProxyCredentials();
        origin.close();
        origin.clearRequests();
        if (c.https)
            startTlsOrigin("DNS:" + kProxiedHost);
        else
            startOrigin();
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv(c.https ? "https_proxy" : "http_proxy", proxy.address());
        proxy.required = c.refuses ? QByteArray() : QByteArray("Basic YW5hOnJpZ2h0");
        proxy.refuses = c.refuses;
        auto provider = std::make_shared<AnsweringProvider>();
        provider->answer = c.answer;
        setProxyCredentialProvider(c.provider ? provider : nullptr);

        const ApiError e = failureOf(client.get(QStringLiteral("/ping")));
        if (c.refuses && !c.https) {
            // The proxy's own answer, as any server's.
            EXPECT_EQ(e.status(), 403);
        } else {
            EXPECT_EQ(e.kind(), ApiErrorKind::Connection);
            EXPECT_TRUE(e.isSocketError());
            EXPECT_TRUE(e.payload().contains(QLatin1String(c.says))) << e.what();
        }
        EXPECT_EQ(provider->questions.size(), c.asked);
        EXPECT_TRUE(origin.requests().isEmpty());
    }
}

TEST_F(HttpProxyTest, ProxyDownOrSilentFailsAsUnreachable)
{
    struct Case
    {
        const char *name;
        bool https;
        bool down;
        ApiErrorKind kind;
        // A plain request that went to the proxy waits for its answer as for any server's.
        bool namesProxy;
    };
    const Case cases[] = {
            {"down, http", false, true, ApiErrorKind::Connection, true},
            {"down, https", true, true, ApiErrorKind::Connection, true},
            {"silent, http", false, false, ApiErrorKind::Timeout, false},
            {"silent, https", true, false, ApiErrorKind::Timeout, true},
    };
    proxy.silent = true;
    const QByteArray nowhere = tarvik::testing::unreachableBaseUrl().toEncoded();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray at = c.down ? nowhere : proxy.address();
        qputenv(c.https ? "https_proxy" : "http_proxy", at);
        client.setBaseUrl(
                QUrl(QStringLiteral("%1://%2:9").arg(c.https ? "https" : "http", kProxiedHost)));
        client.setTimeouts(300, 300);
        const ApiError e = failureOf(client.get(QStringLiteral("/ping")));
        EXPECT_EQ(e.kind(), c.kind) << e.what();
        EXPECT_TRUE(e.isSocketError());
        // The message names the proxy, not the server that was never reached.
        if (c.namesProxy) {
            EXPECT_TRUE(e.payload().contains(QString::fromLatin1(at.mid(7)))) << e.what();
        }
    }
}

TEST_F(HttpProxyTest, NoProxyNamesAreReachedDirectly)
{
    // A name of this machine that is not "localhost", which Qt never sends to a proxy.
    const QString name = QHostInfo::localHostName();
    const QHostInfo found = QHostInfo::fromName(name);
    QHostAddress address;
    for (const QHostAddress &a : found.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            address = a;
    }
    if (name.isEmpty() || address.isNull() || name.compare(u"localhost", Qt::CaseInsensitive) == 0)
        GTEST_SKIP() << "this machine's name does not resolve";
    ASSERT_TRUE(origin.listen(0, address));
    origin.route("GET", "/ping", FakeAnswer::json(QByteArray(R"({"ok":true})")));
    client.setBaseUrl(QUrl(QStringLiteral("http://%1:%2").arg(name).arg(origin.port())));
    qputenv("http_proxy", proxy.address());

    qputenv("no_proxy", "example.org," + name.toLatin1());
    EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
    EXPECT_TRUE(proxy.requestLines.isEmpty());

    qputenv("no_proxy", "example.org");
    EXPECT_EQ(runSync(client.get(QStringLiteral("/ping"))).data["ok"], Value(true));
    EXPECT_EQ(proxy.requestLines.size(), 1);
}

TEST_F(HttpProxyTest, ConnectionsArePooledPerProxy)
{
    startOrigin();
    qputenv("http_proxy", proxy.address());
    runSync(client.get(QStringLiteral("/ping")));
    EXPECT_EQ(proxy.connections, 1);
    // Another proxy for the same origin gets a connection of its own.
    ProxyStandIn other;
    ASSERT_TRUE(other.listen());
    qputenv("http_proxy", other.address());
    runSync(client.get(QStringLiteral("/ping")));
    EXPECT_EQ(other.connections, 1);
    EXPECT_EQ(other.requestLines.size(), 1);
    EXPECT_EQ(proxy.requestLines.size(), 1);
}

TEST(ProxyChallenge, BasicRealmAmongChallenges)
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    struct Case
    {
        Headers headers;
        std::optional<QString> realm;
    };
    const Case cases[] = {
            {{{"proxy-authenticate", R"(Basic realm="corp")"}}, QStringLiteral("corp")},
            {{{"proxy-authenticate", "NTLM"}, {"proxy-authenticate", "basic realm=x"}},
             QStringLiteral("x")},
            {{{"proxy-authenticate", R"(Digest realm="a", nonce="b", Basic)"}}, QString()},
            {{{"proxy-authenticate", "Negotiate"}}, std::nullopt},
            {{{"www-authenticate", R"(Basic realm="origin")"}}, std::nullopt},
            {{{"proxy-authenticate", R"(Basicx realm="no")"}}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(basicChallengeRealm(c.headers), c.realm) << c.headers.first().second.constData();
}

} // namespace
