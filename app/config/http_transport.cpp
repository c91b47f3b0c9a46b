/*
 * Carries out HTTP/1.1 exchanges over plain or TLS sockets, directly or through a proxy, and keeps
 * idle connections for reuse. HttpTransport::exchange picks a route, takes a pooled socket or
 * makes one, hands it to an HttpExchange, and goes round again after a proxy login or a stale
 * connection. HttpExchange is a state machine driven by socket signals: it connects, writes the
 * request, parses head and body as bytes arrive, and ends in finish() with an answer or a failure
 * set. The deadline is shared by all rounds and paused during uploads and login questions.
 */
#include "config/http_transport.h"

#include "config/api_client.h"
#include "config/certificate_names.h"
#include "config/proxy_credentials.h"
#include "config/proxy_route.h"
#include "core/async.h"
#include "core/log.h"

#include <QHash>
#include <QLocale>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace tarvik {

namespace {

// An answer's head, and each chunk-size or trailer line, are never longer than these.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kMaxLineBytes = 8 * 1024;
// The buffer drops what it has read once that much is behind it.
constexpr qsizetype kCompactFrom = 64 * 1024;
// Idle connections: how long one is kept, and how many for one origin.
constexpr int kIdleMs = 30000;
constexpr int kMaxIdlePerOrigin = 6;

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int portOf(const QUrl &url)
{
    return url.port(isHttps(url) ? 443 : 80);
}

// Part of the key under which connections are pooled. The port is spelled out even when it is the
// default, so an https address with and without ":443" shares its connections.
QString originKey(const QUrl &url)
{
    return url.scheme().toLower() + QLatin1String("://") + url.host(QUrl::FullyEncoded).toLower()
            + u':' + QString::number(portOf(url));
}

bool sameName(const QByteArray &a, const char *b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The characters allowed in a method or a header name. Blanks, colons and control characters are
// not among them, so a name that passes cannot end its own field or line early.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// A value that would end the header line, or the head, early.
bool isSafeValue(const QByteArray &value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// Compares whole list items and ignores case: "Keep-Alive, Close" holds "close", while an item
// "closed" does not match it.
bool hasToken(const QByteArray &list, const char *token)
{
    for (const QByteArray &part : list.split(',')) {
        if (sameName(part.trimmed(), token))
            return true;
    }
    return false;
}

// Qt's own default, which the servers have always seen.
QByteArray acceptLanguage()
{
    // A system locale of fr_FR gives "fr-FR,en,*", en_US gives "en-US" alone, and the C locale
    // gives "en,*".
    QString locale = QLocale::system().name().replace(u'_', u'-');
    if (locale == u"C")
        locale = QStringLiteral("en,*");
    else if (!locale.startsWith(QLatin1String("en-")))
        locale += QLatin1String(",en,*");
    return locale.toLatin1();
}

QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl hands out an IPv6 host without its brackets. They are put back, or the port could not
    // be told from the address: "::1" on port 8080 becomes "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port();
    if (port >= 0 && port != (isHttps(url) ? 443 : 80))
        host += ':' + QByteArray::number(port);
    return host;
}

// The size of a chunk: hex digits, then an extension after ";" that is ignored.
std::optional<qint64> chunkSize(QByteArray line)
{
    const qsizetype semicolon = line.indexOf(';');
    if (semicolon >= 0)
        line.truncate(semicolon);
    while (!line.isEmpty() && (line.endsWith(' ') || line.endsWith('\t')))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;
    qsizetype first = 0;
    // Stops before the last digit, so "000" is still a zero. Leading zeros do not use up the 15
    // digits allowed: "0000001A;x=1" gives 26.
    while (first < line.size() - 1 && line.at(first) == '0')
        ++first;
    // 15 digits stay below the largest qint64.
    if (line.size() - first > 15)
        return std::nullopt;
    qint64 size = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        size = size * 16 + digit;
    }
    return size;
}

// Takes digits alone: a sign, a blank, a letter or an empty text gives nothing. 18 digits always
// fit a qint64, so longer text is refused before it is added up.
std::optional<qint64> decimal(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Shows one decimal only when the size is not a whole number of megabytes: 67108864 gives "64",
// 1572864 gives "1.5".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', bytes % (1024 * 1024) ? 1 : 0);
}

QString tooLarge(qint64 limit)
{
    return QStringLiteral("The answer is larger than the limit of %1 MB").arg(megabytes(limit));
}

// A server applies these once however often they come, so they alone may go again on their own.
bool isIdempotent(const QByteArray &method)
{
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE"
            || method == "OPTIONS";
}

QString deadlinePassed(const HttpDeadline &deadline)
{
    return QStringLiteral("No complete answer within the request's deadline of %1 s")
            .arg(deadline.totalMs() / 1000.0, 0, 'g', 3);
}

} // namespace

// Freezes the time left; m_until is out of date until resume() sets it anew. Pauses are not
// counted: a second pause() changes nothing, and the first resume() ends them all.
void HttpDeadline::pause()
{
    if (m_paused)
        return;
    m_leftMs = m_until.remainingTime();
    m_paused = true;
}

void HttpDeadline::resume()
{
    if (!m_paused)
        return;
    // A deadline that had already passed when it was paused has 0 ms left and is not revived by
    // this.
    m_until.setRemainingTime(m_leftMs);
    m_paused = false;
}

// Adds to whichever of the two values is in force. While paused, time added to m_until would be
// lost, as resume() overwrites it.
void HttpDeadline::extend(qint64 ms)
{
    if (m_paused)
        m_leftMs += ms;
    else
        m_until += ms;
}

// ---- one exchange ----

HttpExchange::HttpExchange(QAbstractSocket *socket, bool reused, HttpWireRequest request,
                           HttpWireSettings settings)
    : m_socket(socket), m_reused(reused), m_request(std::move(request)),
      m_settings(std::move(settings))
{
    // m_timer limits the connecting and then the silence, and is restarted as bytes move.
    // m_deadlineTimer limits the request as a whole and is armed from the time left on the shared
    // deadline. Either one ends the exchange as a Timeout.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        fail(HttpWireFailure::Timeout,
             m_stage == Stage::Connecting ? QStringLiteral("No connection within the time-out")
                                          : QStringLiteral("No answer within the time-out"));
    });
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this,
            [this] { fail(HttpWireFailure::Timeout, deadlinePassed(*m_settings.deadline)); });
    connect(m_socket, &QIODevice::readyRead, this, &HttpExchange::readSome);
    connect(m_socket, &QIODevice::bytesWritten, this, &HttpExchange::wrote);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::socketError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpExchange::closed);
    // A TLS socket emits connected() before its handshake, so the exchange waits for encrypted()
    // instead and goes on through secured().
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket)) {
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &HttpExchange::wrote);
        connect(tls, &QSslSocket::encrypted, this, &HttpExchange::secured);
        // The errors are only collected for the message. Nothing here tells the socket to ignore
        // them, so the handshake fails and socketError() reports them.
        connect(tls, &QSslSocket::sslErrors, this,
                [this](const QList<QSslError> &errors) { m_sslErrors = errors; });
    } else {
        connect(m_socket, &QAbstractSocket::connected, this, &HttpExchange::connected);
    }
}

HttpExchange::~HttpExchange()
{
    // Null after takeSocket(); otherwise the exchange still owns the socket and it ends here. The
    // signals are cut first, as deleting an open socket can emit some into a half-destroyed
    // exchange.
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        delete m_socket;
    }
}

void HttpExchange::start()
{
    armDeadline();
    // armDeadline() ends the exchange itself when no time is left, and has then aborted the
    // socket.
    if (m_done)
        return;
    // A pooled connection is already open and goes straight to the request.
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        connected();
        return;
    }
    // One limit covers name lookup, connection and TLS handshake: wrote() ignores bytes while the
    // stage is Connecting, so the handshake's own traffic does not stretch it.
    restartTimer(m_settings.connectMs);
    const QString host = m_request.url.host(QUrl::FullyEncoded);
    const quint16 port = quint16(portOf(m_request.url));
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket))
        tls->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

// Has to be called before start(), since send() builds the request head from these two members.
void HttpExchange::forwardThroughProxy(QByteArray authorization)
{
    m_absoluteTarget = true;
    m_proxyAuthorization = std::move(authorization);
}

void HttpExchange::cancel()
{
    fail(HttpWireFailure::Cancelled, QStringLiteral("Request cancelled"));
}

// Ownership passes to the caller. m_socket is null from then on, so the destructor leaves the
// connection alone.
QAbstractSocket *HttpExchange::takeSocket()
{
    if (m_socket)
        QObject::disconnect(m_socket, nullptr, this, nullptr);
    return std::exchange(m_socket, nullptr);
}

void HttpExchange::restartTimer(int ms)
{
    if (!m_done)
        m_timer.start(ms);
}

void HttpExchange::armDeadline()
{
    if (!m_settings.deadline || m_done)
        return;
    const qint64 left = m_settings.deadline->remainingMs();
    if (left <= 0) {
        fail(HttpWireFailure::Timeout, deadlinePassed(*m_settings.deadline));
        return;
    }
    // QTimer takes an int, which is about 24.8 days in milliseconds; a longer time left is cut to
    // that.
    m_deadlineTimer.start(int(std::min<qint64>(left, std::numeric_limits<int>::max())));
}

// On a TLS socket the plain bytes wait in one buffer and their encrypted form in another. The
// request has left only when both are empty.
qint64 HttpExchange::unsentBytes() const
{
    qint64 n = m_socket->bytesToWrite();
    if (const auto *tls = qobject_cast<const QSslSocket *>(m_socket))
        n += tls->encryptedBytesToWrite();
    return n;
}

// Bytes going out count as progress, so a long upload does not run into the receive time-out. Once
// the last byte of a paused upload has left, the deadline runs again.
void HttpExchange::wrote()
{
    if (m_done || m_stage == Stage::Connecting)
        return;
    restartTimer(m_settings.receiveMs);
    if (m_sendingRequest && unsentBytes() == 0)
        requestSent();
}

void HttpExchange::requestSent()
{
    m_sendingRequest = false;
    // m_sendingRequest is set only when there is a deadline, which is why the pointer is used
    // without a check here and in finish().
    m_settings.deadline->resume();
    armDeadline();
}

// Body bytes buy time, so a large answer that keeps arriving fast enough outlives the original
// deadline, while a trickle gains little and still ends.
void HttpExchange::creditBody()
{
    if (!m_settings.deadline || m_done)
        return;
    const qint64 seconds = (m_wireBytes - m_creditedBytes) / HttpDeadline::kBodyBytesPerSecond;
    if (seconds == 0)
        return;
    // Only whole seconds are paid out, and the rest stays on account. With 2.5 seconds' worth of
    // bytes received, 2 seconds are added now and the half counts toward the next one.
    m_creditedBytes += seconds * HttpDeadline::kBodyBytesPerSecond;
    m_settings.deadline->extend(seconds * 1000);
    if (!m_sendingRequest)
        armDeadline();
}

void HttpExchange::noteHeld(qint64 extra)
{
    // Capacity rather than size is counted, as that is the memory really taken. `extra` stands for
    // memory outside the two buffers, such as the unpacked copy in complete().
    m_peakHeld = std::max(m_peakHeld, m_in.capacity() + m_answer.body.capacity() + extra);
}

void HttpExchange::secured()
{
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
    // The handshake is over, but a reason returned here still ends the exchange before a byte of
    // the request is written.
    if (const auto why = unnamedHost(tls->peerCertificate(), m_request.url.host())) {
        fail(HttpWireFailure::Tls, QStringLiteral("No secure connection: %1").arg(*why));
        return;
    }
    connected();
}

void HttpExchange::connected()
{
    // The stage leaves Connecting only once, so the request cannot be written twice.
    if (m_done || m_stage != Stage::Connecting)
        return;
    m_stage = Stage::Sending;
    send();
}

void HttpExchange::send()
{
    const QUrl &url = m_request.url;
    QByteArray target
            = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    // An address without a path leaves an empty target or only its query, and the request line
    // needs a leading slash: "?q=1" becomes "/?q=1".
    if (!target.startsWith('/'))
        target.prepend('/');
    // Method and target share one line that is split at blanks. A blank or a line end inside
    // either would shift its parts or begin another header.
    if (!isToken(m_request.method) || !isSafeValue(target) || target.contains(' ')) {
        fail(HttpWireFailure::BadRequest, QStringLiteral("The request line cannot be written"));
        return;
    }

    if (m_absoluteTarget)
        target.prepend("http://" + hostHeader(url));

    QByteArray out
            = m_request.method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    if (!m_proxyAuthorization.isEmpty())
        out += "Proxy-Authorization: " + m_proxyAuthorization + "\r\n";
    bool userAgent = false;
    bool language = false;
    bool encoding = false;
    for (const auto &[name, value] : std::as_const(m_request.headers)) {
        // These four describe the connection and the framing, which are decided here, so a
        // caller's versions are dropped silently. A Content-Length of the caller's could
        // contradict the one written below.
        if (sameName(name, "host") || sameName(name, "content-length")
            || sameName(name, "transfer-encoding") || sameName(name, "connection"))
            continue;
        // One bad header stops the request before anything has gone out, as `out` is written only
        // when it is complete.
        if (!isToken(name) || !isSafeValue(value)) {
            fail(HttpWireFailure::BadRequest,
                 QStringLiteral("The header %1 cannot be sent: it is not one header line")
                         .arg(QString::fromLatin1(name.left(40))));
            return;
        }
        userAgent = userAgent || sameName(name, "user-agent");
        language = language || sameName(name, "accept-language");
        encoding = encoding || sameName(name, "accept-encoding");
        out += name + ": " + value + "\r\n";
    }
    if (!userAgent)
        out += "User-Agent: Mozilla/5.0\r\n";
    if (!language)
        out += "Accept-Language: " + acceptLanguage() + "\r\n";
    // A caller that asks for a coding itself gets the body as it came.
    if (!encoding) {
        out += "Accept-Encoding: gzip\r\n";
        m_gzip = true;
    }
    // An empty body still sends "Content-Length: 0"; a request without a body sends no length at
    // all.
    if (m_request.body)
        out += "Content-Length: " + QByteArray::number(m_request.body->size()) + "\r\n";
    out += "\r\n";

    m_stage = Stage::Head;
    restartTimer(m_settings.receiveMs);
    // The body on its own: a large upload is not copied once more behind the head.
    const bool written = m_socket->write(out) == out.size()
            && (!m_request.body || m_request.body->isEmpty()
                || m_socket->write(*m_request.body) == m_request.body->size());
    if (!written) {
        fail(HttpWireFailure::Unreachable, m_socket->errorString());
        return;
    }
    // Upload bytes still in the buffers are not charged to the deadline. m_timer keeps running and
    // wrote() restarts it with each piece, so a stalled upload still times out.
    if (m_settings.deadline && unsentBytes() > 0) {
        m_sendingRequest = true;
        m_settings.deadline->pause();
        m_deadlineTimer.stop();
    }
}

namespace {

// Room for `size` bytes, growing by doubling so that many small appends copy little.
void growTo(QByteArray &bytes, qsizetype size)
{
    if (bytes.capacity() < size)
        bytes.reserve(std::max(size, bytes.capacity() * 2));
    bytes.resize(size);
}

} // namespace

bool HttpExchange::readsStraightIntoTheBody() const
{
    // The buffer has to be used up first: its bytes came before those still in the socket and
    // belong earlier in the body. Of a chunked body only the data qualifies, as the lines between
    // need parsing.
    return m_stage == Stage::Body && m_pos == m_in.size()
            && (m_framing == Framing::Length || m_framing == Framing::UntilClose
                || (m_framing == Framing::Chunked && m_chunkStage == ChunkStage::Data));
}

void HttpExchange::readSome()
{
    bool any = false;
    // A server that answers before it has read the whole request is no longer waiting for it.
    if (m_sendingRequest && m_socket->bytesAvailable() > 0)
        requestSent();
    while (!m_done && m_socket->bytesAvailable() > 0) {
        any = true;
        m_received = true;
        const qint64 available = m_socket->bytesAvailable();
        if (readsStraightIntoTheBody()) {
            // The bulk of a body is copied once, from the socket into the answer.
            const qint64 want = m_framing == Framing::UntilClose ? available
                                                                 : std::min(available, m_remaining);
            // Tested before the read, so that room beyond the limit is never made. Bytes are
            // counted as they come over the wire, still packed; gunzip() limits the unpacked size
            // on its own.
            if (m_wireBytes + want > m_settings.maxAnswerBytes) {
                fail(HttpWireFailure::TooLarge, tooLarge(m_settings.maxAnswerBytes));
                return;
            }
            qsizetype room = 0;
            char *at = bodyRoom(want, room);
            const qint64 got = std::max<qint64>(0, m_socket->read(at, room));
            bodyWritten(room, got);
            // Bytes were reported but none could be read; leaving the loop keeps it from spinning.
            if (got == 0)
                break;
            m_wireBytes += got;
            if (m_framing == Framing::UntilClose)
                continue;
            // With 100 bytes waiting and 40 left in a chunk, 40 land straight in the body here.
            // The other 60 go through the buffer below, as the chunk's end and the next size line.
            m_remaining -= got;
            if (m_remaining > 0)
                continue;
            if (m_framing == Framing::Length)
                complete();
            else
                m_chunkStage = ChunkStage::DataEnd;
            continue;
        }
        // Heads and chunk lines go through the buffer, a piece at a time, so that the body
        // after them can go straight to its place again.
        const qint64 want = std::min<qint64>(available, 16 * 1024);
        const qsizetype old = m_in.size();
        // The buffer is enlarged first and cut back to what really arrived two lines on. Without
        // the cut, unset bytes would be parsed as part of the answer.
        growTo(m_in, old + want);
        const qint64 got = std::max<qint64>(0, m_socket->read(m_in.data() + old, want));
        m_in.resize(old + got);
        noteHeld();
        if (got == 0)
            break;
        if (m_stage == Stage::Head || m_stage == Stage::Body)
            parse();
    }
    // closed() calls this too, perhaps with nothing left to read. The time-out and the credit move
    // only when bytes came.
    if (any) {
        restartTimer(m_settings.receiveMs);
        creditBody();
    }
}

// Runs the head and body parsers over the buffer until one returns false, which means that it
// needs more bytes or that the exchange has ended. A single read may hold an interim head, the
// real head and the start of the body.
void HttpExchange::parse()
{
    while (!m_done) {
        if (m_stage == Stage::Head) {
            if (!parseHead())
                break;
        } else if (m_stage == Stage::Body) {
            if (!parseBody())
                break;
        } else {
            break;
        }
    }
    if (m_done)
        return;
    if (m_pos == m_in.size()) {
        m_in.resize(0);
        m_pos = 0;
    } else if (m_pos >= kCompactFrom) {
        m_in.remove(0, m_pos);
        m_pos = 0;
    }
}

bool HttpExchange::takeLine(QByteArray &line, qsizetype limit, const char *what)
{
    const qsizetype end = m_in.indexOf('\n', m_pos);
    // An unfinished line is measured as well, so a server that never sends a line end cannot make
    // the buffer grow without bound. False without a failure means the rest has yet to come, and
    // m_pos has not moved.
    if (end < 0 || end - m_pos > limit) {
        if (end >= 0 || m_in.size() - m_pos > limit)
            fail(HttpWireFailure::Malformed,
                 QStringLiteral("The answer has a %1 line that is too long")
                         .arg(QLatin1String(what)));
        return false;
    }
    line = m_in.mid(m_pos, end - m_pos);
    if (line.endsWith('\r'))
        line.chop(1);
    m_pos = end + 1;
    return true;
}

bool HttpExchange::parseHead()
{
    // Line ends left over before the status line are no part of it.
    while (m_pos < m_in.size() && (m_in.at(m_pos) == '\r' || m_in.at(m_pos) == '\n'))
        ++m_pos;
    // In "HTTP/1.1 200 OK\r\nA: b\r\n\r\nxy", `end` is the line feed after "A: b\r" and `after`
    // points at "x". Bare line feeds are accepted as well.
    qsizetype end = -1;
    qsizetype after = 0;
    for (qsizetype i = m_in.indexOf('\n', m_pos); i >= 0; i = m_in.indexOf('\n', i + 1)) {
        if (i + 1 < m_in.size() && m_in.at(i + 1) == '\n') {
            end = i;
            after = i + 2;
            break;
        }
        if (i + 2 < m_in.size() && m_in.at(i + 1) == '\r' && m_in.at(i + 2) == '\n') {
            end = i;
            after = i + 3;
            break;
        }
        if (i - m_pos > kMaxHeadBytes)
            break;
    }
    // An unfinished head within the limit is no failure: m_pos stays behind the skipped line ends,
    // and the search starts over when more bytes arrive.
    if (end < 0 || end - m_pos > kMaxHeadBytes) {
        if (end >= 0 || m_in.size() - m_pos > kMaxHeadBytes)
            fail(HttpWireFailure::Malformed, QStringLiteral("The answer's head is too large"));
        return false;
    }
    const QList<QByteArray> lines = m_in.mid(m_pos, end - m_pos).split('\n');
    m_pos = after;

    auto line = [&](qsizetype i) {
        QByteArray l = lines.at(i);
        if (l.endsWith('\r'))
            l.chop(1);
        return l;
    };
    const QByteArray statusLine = line(0);
    const QList<QByteArray> words = statusLine.split(' ');
    qint64 status = 0;
    // Anything but three digits leaves 0, which the next test refuses: "HTTP/1.1 2000 OK" is
    // malformed. A missing reason text is accepted.
    if (words.size() >= 2 && words.at(1).size() == 3)
        status = decimal(words.at(1)).value_or(0);
    if (!words.at(0).startsWith("HTTP/1.") || words.at(0).size() != 8 || status < 100) {
        fail(HttpWireFailure::Malformed,
             QStringLiteral("The answer does not start with an HTTP status line"));
        return false;
    }
    QList<QPair<QByteArray, QByteArray>> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray l = line(i);
        if ((l.startsWith(' ') || l.startsWith('\t')) && !headers.isEmpty()) {
            // An old-style continuation of the previous value.
            headers.last().second += ' ' + l.trimmed();
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        const QByteArray name = colon > 0 ? l.left(colon) : QByteArray();
        // Catches a line without a colon, a blank before the colon as in "Length : 5", and a
        // continuation line that has no header before it.
        if (!isToken(name)) {
            fail(HttpWireFailure::Malformed,
                 QStringLiteral("The answer has a header line that is not one"));
            return false;
        }
        // The names are lowered so that the code below and complete() can compare them with ==.
        // Repeated headers stay separate, in the order they came.
        headers.append({name.toLower(), l.mid(colon + 1).trimmed()});
    }

    if (status < 200) {
        // After a switch the bytes that follow are no longer HTTP, so no answer could be read from
        // them.
        if (status == 101) {
            fail(HttpWireFailure::Malformed, QStringLiteral("The server switched protocols"));
            return false;
        }
        // An interim answer: the real one follows.
        return true;
    }

    m_answer.status = int(status);
    m_answer.headers = std::move(headers);
    QByteArray connection;
    QByteArray transferEncoding;
    QList<QByteArray> lengths;
    for (const auto &[name, value] : std::as_const(m_answer.headers)) {
        // Repeated headers are joined into one list. The empty item in front does no harm:
        // hasToken() never matches it, and the loop over the codings skips it.
        if (name == "connection")
            connection += ',' + value;
        else if (name == "transfer-encoding")
            transferEncoding += ',' + value;
        else if (name == "content-length")
            lengths += value.split(',');
    }
    // HTTP/1.1 keeps a connection open unless told to close it; an answer of any other 1.x version
    // has to offer keep-alive itself.
    m_keepAlive = words.at(0) == "HTTP/1.1" ? !hasToken(connection, "close")
                                            : hasToken(connection, "keep-alive");

    // The order of these tests decides the framing. HEAD, 204 and 304 come first because their
    // headers may name a length although no body follows, and waiting for one would end in a
    // time-out.
    if (m_request.method == "HEAD" || m_answer.status == 204 || m_answer.status == 304) {
        m_framing = Framing::None;
    } else if (!transferEncoding.isEmpty()) {
        QList<QByteArray> codings;
        for (const QByteArray &c : transferEncoding.split(',')) {
            if (!c.trimmed().isEmpty())
                codings.append(c.trimmed().toLower());
        }
        // Only the chunks can be undone here, so "gzip, chunked" is refused just like an unknown
        // coding.
        if (codings != QList<QByteArray>{"chunked"}) {
            fail(HttpWireFailure::Malformed,
                 QStringLiteral("The answer uses a transfer coding other than chunked"));
            return false;
        }
        m_framing = Framing::Chunked;
        // A length beside the chunks is ignored, and the connection not trusted again.
        if (!lengths.isEmpty())
            m_keepAlive = false;
    } else if (!lengths.isEmpty()) {
        std::optional<qint64> length;
        for (const QByteArray &text : std::as_const(lengths)) {
            const std::optional<qint64> one = decimal(text.trimmed());
            // The same length given twice, in two headers or as "5, 5", passes. "5, 6" fails,
            // since the end of the body would be ambiguous.
            if (!one || (length && *length != *one)) {
                fail(HttpWireFailure::Malformed,
                     QStringLiteral("The answer's length is not one number"));
                return false;
            }
            length = one;
        }
        // Refused before the room is reserved, so an announced length cannot claim memory beyond
        // the limit.
        if (*length > m_settings.maxAnswerBytes) {
            fail(HttpWireFailure::TooLarge, tooLarge(m_settings.maxAnswerBytes));
            return false;
        }
        m_framing = Framing::Length;
        m_remaining = *length;
        m_answer.body.reserve(*length);
    } else {
        // With neither a length nor chunks, only the close of the connection marks the end of the
        // body, so there is nothing left to use again.
        m_framing = Framing::UntilClose;
        m_keepAlive = false;
    }

    m_stage = Stage::Body;
    // No further byte is due, so nothing later would trigger the end; the answer is completed now.
    if (m_framing == Framing::None || (m_framing == Framing::Length && m_remaining == 0)) {
        complete();
        return false;
    }
    return true;
}

char *HttpExchange::bodyRoom(qint64 want, qsizetype &room)
{
    QByteArray &body = m_answer.body;
    const qsizetype old = body.size();
    room = qsizetype(want);
    // A body of a known length has all its room from the head on. Others grow in one block by
    // half again (a large block grows in place on the usual allocators): pieces kept until the
    // end and joined there would hold the body twice over.
    if (m_framing != Framing::Length && body.capacity() - old < room) {
        constexpr qsizetype kFirst = 64 * 1024;
        // A full block of 65536 bytes that needs 16384 more grows to 98304 bytes, not just to
        // 81920, which leaves room for the next pieces.
        body.reserve(std::max({old + room, old + old / 2, kFirst}));
    }
    // The body is made longer before its bytes are there. The caller has to fill the room and, if
    // fewer bytes came, cut the rest off with bodyWritten().
    body.resize(old + room);
    noteHeld();
    return body.data() + old;
}

void HttpExchange::bodyWritten(qsizetype room, qint64 written)
{
    // With room for 100 bytes and 60 written, the last 40 are dropped; otherwise they would stay
    // in the body as unset bytes.
    m_answer.body.resize(m_answer.body.size() - room + qsizetype(written));
}

void HttpExchange::appendBody(const char *data, qsizetype n)
{
    // Can end the exchange, so the callers look at m_done before they treat the body as complete
    // or parse on.
    m_wireBytes += n;
    if (m_wireBytes > m_settings.maxAnswerBytes) {
        fail(HttpWireFailure::TooLarge, tooLarge(m_settings.maxAnswerBytes));
        return;
    }
    if (n == 0)
        return;
    qsizetype room = 0;
    char *at = bodyRoom(n, room);
    std::memcpy(at, data, size_t(room));
}

bool HttpExchange::parseBody()
{
    const qsizetype available = m_in.size() - m_pos;
    switch (m_framing) {
    case Framing::Length: {
        // Bytes beyond the announced length stay unread in the buffer, and complete() then does
        // not offer the connection for reuse.
        const qsizetype n = qsizetype(std::min<qint64>(available, m_remaining));
        appendBody(m_in.constData() + m_pos, n);
        m_pos += n;
        m_remaining -= n;
        if (!m_done && m_remaining == 0)
            complete();
        return false;
    }
    case Framing::UntilClose:
        // The end cannot be seen from the bytes here; closed() completes such an answer.
        appendBody(m_in.constData() + m_pos, available);
        m_pos = m_in.size();
        return false;
    case Framing::Chunked:
        return parseChunks();
    case Framing::None:
        break;
    }
    return false;
}

// "5\r\nhello\r\n0\r\n\r\n" passes through Size (5), Data, DataEnd, Size (0) and Trailers, whose
// empty line completes the answer. The step is kept in m_chunkStage, so the bytes may stop
// anywhere and parsing picks up there with the next read.
bool HttpExchange::parseChunks()
{
    while (!m_done) {
        switch (m_chunkStage) {
        case ChunkStage::Size: {
            QByteArray line;
            if (!takeLine(line, kMaxLineBytes, "chunk size"))
                return false;
            const std::optional<qint64> size = chunkSize(line);
            if (!size) {
                fail(HttpWireFailure::Malformed,
                     QStringLiteral("The answer has a malformed chunk size"));
                return false;
            }
            if (*size == 0) {
                m_chunkStage = ChunkStage::Trailers;
                // From here on m_remaining is a budget instead of a chunk's rest: all trailer
                // lines together may take as much as a head.
                m_remaining = kMaxHeadBytes;
                break;
            }
            // The announced size is tested before its data comes, so an oversized chunk fails at
            // its first line.
            if (m_wireBytes + *size > m_settings.maxAnswerBytes) {
                fail(HttpWireFailure::TooLarge, tooLarge(m_settings.maxAnswerBytes));
                return false;
            }
            m_remaining = *size;
            m_chunkStage = ChunkStage::Data;
            break;
        }
        case ChunkStage::Data: {
            const qsizetype n = qsizetype(std::min<qint64>(m_in.size() - m_pos, m_remaining));
            appendBody(m_in.constData() + m_pos, n);
            m_pos += n;
            m_remaining -= n;
            // The buffer is used up at this point, which lets readSome() take the rest of the
            // chunk straight from the socket.
            if (m_remaining > 0)
                return false;
            m_chunkStage = ChunkStage::DataEnd;
            break;
        }
        case ChunkStage::DataEnd: {
            const qsizetype available = m_in.size() - m_pos;
            if (available >= 1 && m_in.at(m_pos) == '\n') {
                m_pos += 1;
            } else if (available >= 2 && m_in.at(m_pos) == '\r' && m_in.at(m_pos + 1) == '\n') {
                m_pos += 2;
            } else if (available == 0 || (available == 1 && m_in.at(m_pos) == '\r')) {
                // A lone carriage return may be the first half of a line end whose line feed is
                // still on its way, so it is not an error yet.
                return false;
            } else {
                fail(HttpWireFailure::Malformed,
                     QStringLiteral("A chunk of the answer is longer than its size"));
                return false;
            }
            m_chunkStage = ChunkStage::Size;
            break;
        }
        case ChunkStage::Trailers: {
            const qsizetype before = m_pos;
            QByteArray line;
            if (!takeLine(line, kMaxLineBytes, "trailer"))
                return false;
            // The line ends are counted too, so a long run of short trailers also reaches the
            // limit.
            m_remaining -= m_pos - before;
            if (m_remaining < 0) {
                fail(HttpWireFailure::Malformed,
                     QStringLiteral("The answer's trailers are too large"));
                return false;
            }
            // The empty line ends the answer. Trailers before it are read and dropped, and do not
            // join the answer's headers.
            if (line.isEmpty()) {
                complete();
                return false;
            }
            break;
        }
        }
    }
    return false;
}

namespace {

// Every gzip member of `in`, or why not.
std::optional<QByteArray> gunzip(const QByteArray &in, qint64 limit, bool &overLimit)
{
    overLimit = false;
    z_stream z{};
    // The 16 added to the window bits makes zlib expect the gzip wrapper, so a bare deflate stream
    // is refused.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out;
    // Four times the packed size is only a first guess, capped by the limit; append() grows the
    // text beyond it when needed.
    out.reserve(std::min<qint64>(limit, in.size() * 4));
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    const auto *next = reinterpret_cast<const Bytef *>(in.constData());
    qint64 left = in.size();
    bool ok = true;
    int r = Z_OK;
    while (ok) {
        // zlib counts its input in an unsigned int, so a larger input is handed over in portions.
        if (z.avail_in == 0 && left > 0) {
            const uInt n = uInt(std::min<qint64>(left, std::numeric_limits<uInt>::max()));
            z.next_in = const_cast<Bytef *>(next);
            z.avail_in = n;
            next += n;
            left -= n;
        }
        z.next_out = reinterpret_cast<Bytef *>(piece.data());
        z.avail_out = uInt(piece.size());
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) {
            ok = false;
            break;
        }
        out.append(piece.constData(), piece.size() - qsizetype(z.avail_out));
        // Tested after every piece of 64 KB, so a small body that unpacks to a huge one is stopped
        // at most one piece above the limit.
        if (out.size() > limit) {
            overLimit = true;
            ok = false;
            break;
        }
        // Bytes after a finished member have to start another one, or the next inflate() fails and
        // the whole body is refused. When the input is used up but the piece is full, the loop
        // goes on, since zlib may still hold output.
        if (r == Z_STREAM_END) {
            if (z.avail_in == 0 && left == 0)
                break;
            // Another member follows.
            if (inflateReset(&z) != Z_OK)
                ok = false;
        } else if (z.avail_in == 0 && left == 0 && z.avail_out != 0) {
            // Cut off before the end of the stream.
            ok = false;
        }
    }
    inflateEnd(&z);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace

void HttpExchange::complete()
{
    // After a failure there is no answer to hand out, and m_done keeps the outcome from being set
    // twice.
    if (m_done)
        return;
    // The room grown ahead is given back: the answer may be kept a long while.
    if (m_answer.body.capacity() - m_answer.body.size() > m_answer.body.size() / 8)
        m_answer.body.squeeze();
    if (m_gzip && !m_answer.body.isEmpty()) {
        QByteArray coding;
        for (const auto &[name, value] : std::as_const(m_answer.headers)) {
            if (name == "content-encoding")
                coding = value.trimmed().toLower();
        }
        // Any other coding leaves the body as it came, without an error.
        if (coding == "gzip" || coding == "x-gzip") {
            bool overLimit = false;
            std::optional<QByteArray> plain
                    = gunzip(m_answer.body, m_settings.maxAnswerBytes, overLimit);
            // The packed and the unpacked body are both in memory at this moment, so this can be
            // the peak.
            noteHeld(plain ? plain->capacity() : 0);
            if (!plain) {
                fail(overLimit ? HttpWireFailure::TooLarge : HttpWireFailure::Malformed,
                     overLimit ? tooLarge(m_settings.maxAnswerBytes)
                               : QStringLiteral("The answer's gzip body is damaged"));
                return;
            }
            // The headers stay as received: content-encoding and content-length still describe the
            // packed body, not this one.
            m_answer.body = std::move(*plain);
        }
    }
    // Bytes after the answer were asked by nobody: such a connection is not trusted again.
    m_reusable = m_keepAlive && m_framing != Framing::UntilClose && m_pos == m_in.size()
            && m_socket->bytesAvailable() == 0
            && m_socket->state() == QAbstractSocket::ConnectedState;
    m_stage = Stage::Finished;
    answer = std::move(m_answer);
    finish();
}

void HttpExchange::socketError()
{
    if (m_done)
        return;
    switch (m_socket->error()) {
    // A close by the server is not a failure yet: it may be the regular end of the body, which
    // closed() decides.
    case QAbstractSocket::RemoteHostClosedError:
        closed();
        return;
    case QAbstractSocket::SocketTimeoutError:
        fail(HttpWireFailure::Timeout, QStringLiteral("No answer within the time-out"));
        return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: {
        QStringList why;
        // The collected certificate errors say what is wrong; the socket's own text is used only
        // when there are none.
        for (const QSslError &e : std::as_const(m_sslErrors))
            why.append(e.errorString());
        fail(HttpWireFailure::Tls,
             QStringLiteral("No secure connection: %1")
                     .arg(why.isEmpty() ? m_socket->errorString() : why.join(QLatin1String("; "))));
        return;
    }
    default:
        fail(HttpWireFailure::Unreachable, m_socket->errorString());
        return;
    }
}

void HttpExchange::closed()
{
    if (m_done)
        return;
    // What came with the end of the connection is still the answer's.
    readSome();
    if (m_done)
        return;
    // The close is a regular end for this framing alone. A body by length or in chunks that is
    // still unfinished here is cut short and fails.
    if (m_stage == Stage::Body && m_framing == Framing::UntilClose) {
        complete();
        return;
    }
    fail(HttpWireFailure::Unreachable,
         m_received ? QStringLiteral("The server closed the connection in the middle of its answer")
                    : QStringLiteral("The server closed the connection before it answered"));
}

void HttpExchange::fail(HttpWireFailure kind, const QString &message)
{
    if (m_done)
        return;
    // Stale means a pooled connection that broke before a single byte of the answer. A time-out
    // does not count. exchange() reads this to decide whether the request may go out a second
    // time.
    m_stale = kind == HttpWireFailure::Unreachable && m_reused && !m_received;
    failure.emplace(kind, message);
    m_reusable = false;
    m_stage = Stage::Finished;
    // Cut before abort(), whose disconnected() would otherwise run closed() in the middle of this
    // failure.
    QObject::disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
    finish();
}

void HttpExchange::finish()
{
    m_done = true;
    m_timer.stop();
    m_deadlineTimer.stop();
    // What is left is for the next hop or attempt.
    if (m_sendingRequest)
        m_settings.deadline->resume();
    m_sendingRequest = false;
    if (m_socket)
        QObject::disconnect(m_socket, nullptr, this, nullptr);
    // The signal comes last, when the outcome and m_done are in place, so that a listener can read
    // them or take the socket at once.
    Q_EMIT done();
}

// ---- the transport ----

struct HttpTransport::Pool
{
    explicit Pool(QList<QSslCertificate> cas) : extraAuthorities(std::move(cas)) { }
    ~Pool()
    {
        // Nothing of theirs is running: deleting them at once is safe, and leaves nothing
        // behind for an event loop that may not run again.
        for (const auto &list : std::as_const(idle))
            qDeleteAll(list);
    }

    QAbstractSocket *make(const QUrl &url, const ProxyRoute &route) const
    {
        QAbstractSocket *made = isHttps(url) ? new QSslSocket : new QTcpSocket;
        // The route is chosen already: Qt's socket must not choose another.
        made->setProxy(route.way == ProxyRoute::Way::Socks ? route.proxy
                                                           : QNetworkProxy(QNetworkProxy::NoProxy));
        if (!isHttps(url))
            return made;
        auto *socket = static_cast<QSslSocket *>(made);
        // The extra authorities are added to the default ones and do not replace them.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!extraAuthorities.isEmpty())
            tls.addCaCertificates(extraAuthorities);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // The parser reads HTTP/1.x only, so the handshake must not offer anything newer.
        tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
        socket->setSslConfiguration(tls);
        return socket;
    }

    // Tries the newest connection first, as it has had the least time to be closed by the server.
    // One that has closed or holds unread bytes is deleted and the next is tried. The caller owns
    // what it gets; null means it has to make a connection.
    QAbstractSocket *take(const QString &key)
    {
        auto it = idle.find(key);
        while (it != idle.end() && !it->isEmpty()) {
            QAbstractSocket *socket = it->takeLast();
            // Deleting the watch takes its timer along and ends the signal connections that have
            // it as context, so `drop` can no longer delete a socket that is in use.
            delete socket->findChild<QObject *>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly);
            socket->setParent(nullptr);
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
                return socket;
            delete socket;
        }
        return nullptr;
    }

    void giveBack(const QString &key, QAbstractSocket *socket)
    {
        // Takes over the socket in either case: with six idle ones under the key already, the
        // seventh is discarded.
        QList<QAbstractSocket *> &list = idle[key];
        if (list.size() >= kMaxIdlePerOrigin) {
            socket->deleteLater();
            return;
        }
        socket->setParent(&owner);
        // The watch ends with the idle time: taking the connection deletes it.
        auto *watch = new QObject(socket);
        watch->setObjectName(QStringLiteral("idle"));
        auto *timer = new QTimer(watch);
        timer->setSingleShot(true);
        // The entry leaves the list first, so take() cannot hand out a socket that awaits
        // deletion. disconnect() keeps a second signal, such as disconnected() after an error,
        // from running this twice. The deletion is deferred because this may run inside one of the
        // socket's own signals.
        const auto drop = [this, key, socket] {
            idle[key].removeOne(socket);
            socket->disconnect();
            socket->deleteLater();
        };
        QObject::connect(timer, &QTimer::timeout, watch, drop);
        QObject::connect(socket, &QAbstractSocket::disconnected, watch, drop);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, watch, drop);
        // Nothing is asked on an idle connection: whatever comes is not to be trusted.
        QObject::connect(socket, &QIODevice::readyRead, watch, drop);
        timer->start(kIdleMs);
        list.append(socket);
    }

    QList<QSslCertificate> extraAuthorities;
    qint64 peakHeld = 0;
    QObject owner;
    QHash<QString, QList<QAbstractSocket *>> idle;
};

HttpTransport::HttpTransport(QList<QSslCertificate> extraAuthorities)
    : d(std::make_unique<Pool>(std::move(extraAuthorities)))
{ }

HttpTransport::~HttpTransport() = default;

qint64 HttpTransport::peakHeldBytes() const
{
    return d->peakHeld;
}

int HttpTransport::idleConnections() const
{
    int n = 0;
    for (const auto &list : std::as_const(d->idle))
        n += int(list.size());
    return n;
}

namespace {

// The time the user spends answering the proxy's question is not the server's.
class DeadlineHeld
{
public:
    explicit DeadlineHeld(HttpDeadline *deadline) : m_deadline(deadline)
    {
        if (m_deadline)
            m_deadline->pause();
    }
    // Runs as well when an exception or a cancelled login leaves the scope, so the deadline cannot
    // stay frozen.
    ~DeadlineHeld()
    {
        if (m_deadline)
            m_deadline->resume();
    }
    // A copy would resume the deadline when it ends, while the original still means to hold it.
    DeadlineHeld(const DeadlineHeld &) = delete;
    DeadlineHeld &operator=(const DeadlineHeld &) = delete;

private:
    HttpDeadline *m_deadline;
};

// A fresh connection to the proxy of a Forward or Tunnel route, and the tunnel through it;
// none when the proxy asked for credentials that are now to be tried on another.
QCoro::Task<QAbstractSocket *> openThroughProxy(QAbstractSocket *socket, ProxyRoute route, QUrl url,
                                                int timeoutMs, ProxyLogin *login,
                                                std::shared_ptr<HttpDeadline> deadline,
                                                std::shared_ptr<CancelToken> cancel)
{
    // `login` is a bare pointer and has to outlive this coroutine; exchange() keeps the object in
    // its own frame while it waits.
    ProxyConnector opening(socket, route, url, login->authorization(), timeoutMs);
    if (cancel) {
        // `opening` is the context object, so the connection ends with it and a later cancel does
        // not reach a destroyed connector.
        QObject::connect(cancel.get(), &CancelToken::cancelled, &opening,
                         [&opening] { opening.cancel(); });
    }
    opening.start();
    if (!opening.isDone())
        co_await nextSignal(&opening, &ProxyConnector::done);
    if (opening.failure)
        throw *opening.failure;
    if (opening.challenge) {
        QList<QPair<QByteArray, QByteArray>> headers = std::move(*opening.challenge);
        const DeadlineHeld held(deadline.get());
        const bool again = co_await login->answerChallenge(std::move(headers));
        if (!again)
            throw HttpWireError(HttpWireFailure::ProxyAuthentication, login->refusal());
        // Null sends exchange() round again with a new socket, for which login->authorization() is
        // asked afresh.
        co_return nullptr;
    }
    co_return opening.takeSocket();
}

ProxyLogin loginFor(const ProxyRoute &route)
{
    return ProxyLogin(route.key(), route.name(),
                      ProxyCredentials{route.proxy.user(), route.proxy.password()});
}

} // namespace

QCoro::Task<HttpWireAnswer> HttpTransport::exchange(HttpWireRequest request,
                                                    HttpWireSettings settings,
                                                    std::shared_ptr<CancelToken> cancel)
{
    // Chosen once, so that every retry goes the same way and `key` and `login` stay right for it.
    const ProxyRoute route = proxyRouteFor(request.url);
    const bool toProxy
            = route.way == ProxyRoute::Way::Forward || route.way == ProxyRoute::Way::Tunnel;
    // The route's key is part of the pool's key, so that connections to one origin over different
    // routes are kept apart.
    const QString key = originKey(request.url) + u' ' + route.key();
    ProxyLogin login = loginFor(route);
    for (int attempt = 0;; ++attempt) {
        // Tested in every round, as the token may have been cancelled while the login question was
        // open.
        if (cancel && cancel->isCancelled())
            throw HttpWireError(HttpWireFailure::Cancelled, QStringLiteral("Request cancelled"));
        // Only the first round looks into the pool. A retry after a stale connection thus runs on
        // a fresh one, which cannot be stale itself, so that retry happens at most once.
        QAbstractSocket *socket = attempt == 0 ? d->take(key) : nullptr;
        const bool reused = socket != nullptr;
        if (!socket) {
            socket = d->make(request.url, route);
            if (toProxy) {
                socket = co_await openThroughProxy(socket, route, request.url, settings.connectMs,
                                                   &login, settings.deadline, cancel);
                if (!socket)
                    continue;
            }
        }
        // Request and settings are copied, not moved, as another round may need them. The deadline
        // inside is shared, so time used by one round is gone for the next.
        HttpExchange one(socket, reused, request, settings);
        if (route.way == ProxyRoute::Way::Forward)
            one.forwardThroughProxy(login.authorization());
        if (cancel) {
            QObject::connect(cancel.get(), &CancelToken::cancelled, &one, [&one] { one.cancel(); });
        }
        one.start();
        // start() can end the exchange before it returns, for instance when no time is left. The
        // signal has then been emitted already, and waiting for it would never end.
        if (!one.isDone())
            co_await nextSignal(&one, &HttpExchange::done);
        d->peakHeld = std::max(d->peakHeld, one.peakHeldBytes());
        // A connection used again that ended before any answer: the server may have read and
        // applied the request. Only an idempotent one goes again, on a fresh connection; for
        // any other the caller's offline path decides.
        if (one.staleConnection()) {
            const QString method = QString::fromLatin1(request.method);
            if (isIdempotent(request.method)) {
                qCInfo(lcHttp).noquote()
                        << "A connection used again was closed before the answer:" << method
                        << request.url.path() << "is sent again on a fresh one";
                continue;
            }
            const QString why = QStringLiteral("The server closed a connection used again before "
                                               "it answered; the %1 request is not sent again, "
                                               "as the server may have received it")
                                        .arg(method);
            qCWarning(lcHttp).noquote() << why + QStringLiteral(": ") + request.url.path();
            throw HttpWireError(HttpWireFailure::Unreachable, why);
        }
        if (one.failure)
            throw *one.failure;
        HttpWireAnswer answer = std::move(*one.answer);
        // Comes before the test for 407, so a connection that carried the proxy's question can be
        // kept too. A socket that is not reusable is deleted along with `one`.
        if (one.reusable())
            d->giveBack(key, one.takeSocket());
        // Only a proxy the request went to speaks for itself with 407; through a tunnel it is
        // the origin's.
        if (route.way == ProxyRoute::Way::Forward && answer.status == 407) {
            bool again = false;
            {
                const DeadlineHeld held(settings.deadline.get());
                // The answer's headers carry the proxy's question. When the login is to be tried
                // again, the next round passes its new authorization to forwardThroughProxy().
                again = co_await login.answerChallenge(answer.headers);
            }
            if (again)
                continue;
            throw HttpWireError(HttpWireFailure::ProxyAuthentication, login.refusal());
        }
        co_return answer;
    }
}

} // namespace tarvik
