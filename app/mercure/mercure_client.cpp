/*
 * Keeps one listener supplied with the events of a hub's stream, connecting again after passing
 * failures and giving up on lasting ones. listen() queues connectOnce(), whose reply goes through
 * checkAnswer(); its bytes then run through the framer to the data handler. A break, a silence or
 * a clean end leads to retryLater(), which waits as the backoff says and connects anew, while a
 * refusal or an unusable address leads to fail(), which ends the client. A new attempt, a wait and
 * an end all raise m_generation, so callbacks left from an earlier state see the mismatch and do
 * nothing.
 */
#include "mercure/mercure_client.h"

#include "core/log.h"
#include "core/timers.h"
#include "mercure/mercure_request.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>

#include <stdexcept>

namespace tarvik {

namespace {

// Local time with six decimals of seconds (the clock gives milliseconds).
QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
            + QStringLiteral("000");
}

// Statuses that lead to another try. A 503 goes to retryLater(), while a 403, or a 302 since
// redirects are not followed, ends the client through fail().
bool isPassingRefusal(int status)
{
    return status == 429 || (status >= 500 && status <= 599);
}

} // namespace

// The initialisers read m_options because the options parameter has been moved from by then. An
// EventLoopTimers is made only when the options bring no timers.
MercureClient::MercureClient(QString hub, QStringList topics, std::optional<QByteArray> cookie,
                             MercureClientOptions options, QObject *parent)
    : QObject(parent), m_hub(std::move(hub)), m_topics(std::move(topics)),
      m_cookie(std::move(cookie)), m_options(std::move(options)),
      m_ownTimers(m_options.timers ? nullptr : std::make_unique<EventLoopTimers>()),
      m_timers(m_options.timers ? m_options.timers : m_ownTimers.get()),
      m_backoff(m_options.backoff, m_options.random)
{ }

// Calls no handler. Timer callbacks still pending hold a QPointer, which is null once the client
// is gone, so they return at once.
MercureClient::~MercureClient()
{
    m_closed = true;
    closeConnection();
}

Subscription MercureClient::listen(DataHandler onData, ErrorHandler onError, DoneHandler onDone)
{
    // Neither cancel() nor fail() clears this flag, so listening again takes a new client.
    if (m_listened)
        throw std::logic_error("a hub client takes one listener in its life");
    m_listened = true;
    m_onData = std::move(onData);
    m_onError = std::move(onError);
    m_onDone = std::move(onDone);
    // From the event loop: an address that cannot be used reaches the error handler after
    // listen() has handed out the subscription.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
            this,
            [this, generation] {
                // A cancel() made before the event loop gets here has raised the generation, and
                // no connection is opened.
                if (!m_closed && m_generation == generation && m_phase == Phase::Idle)
                    connectOnce();
            },
            Qt::QueuedConnection);
    // The subscription may outlive the client; cancelling it then does nothing.
    QPointer<MercureClient> self(this);
    return Subscription([self] {
        if (self)
            self->cancel();
    });
}

// Ends the client for good without calling the error or done handler. A second call, or one after
// fail(), returns at once.
void MercureClient::cancel()
{
    if (m_closed)
        return;
    m_closed = true;
    ++m_generation;
    closeConnection();
    m_phase = Phase::Closed;
}

void MercureClient::pause()
{
    // Also holds with no connection open: connectOnce() gives the buffer limit to a reply made
    // during the pause.
    m_paused = true;
    // A bounded buffer makes the network hold the rest back.
    if (m_reply)
        m_reply->setReadBufferSize(64 * 1024);
}

void MercureClient::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    if (!m_reply)
        return;
    // Zero lifts the limit on the reply's buffer.
    m_reply->setReadBufferSize(0);
    if (m_answerChecked)
        readAvailable();
    // The finished signal is not sent twice: when it came during the pause, onFinished() left the
    // end to be handled from here.
    if (m_reply && m_reply->isFinished())
        onFinished();
}

void MercureClient::connectOnce()
{
    // Timers armed for this attempt carry its number. If it is 5, a retry raises it to 6 and the
    // next attempt to 7, so a timeout from attempt 5 no longer matches.
    const quint64 generation = ++m_generation;
    qCDebug(lcHub).noquote() << QStringLiteral("Mercure: Subscription opened at ") + stamp();
    m_answerChecked = false;
    m_gotBytes = false;
    m_framer.emplace(m_options.maxBlockBytes);
    try {
        m_url = MercureRequest::build(m_hub, m_topics);
    } catch (const MercureRequestException &e) {
        // With no reply or network object yet, closeConnection() returns before its own log line,
        // so the closing is logged here.
        qCDebug(lcHub).noquote() << QStringLiteral("Mercure: Subscription closed at ") + stamp();
        fail(e);
        return;
    }
    // The connect timeout acts only in this phase; an accepted answer moves on to Reading and so
    // disarms it.
    m_phase = Phase::Connecting;
    m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_url);
    // A redirect is a refusal: the grant's cookies go to the hub's own address only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Manual keeps the network manager's cookie jar out of both directions; the client's cookie is
    // handed to the header builder instead.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The silence of a connection is watched here, in the client's own time.
    request.setTransferTimeout(0);
    // The last event id outlives the connection it came from, so a new attempt can tell the hub
    // where to go on.
    for (const auto &header : MercureRequest::headers(m_cookie, m_lastEventId))
        request.setRawHeader(header.first, header.second);
    if (!m_options.trustedCertificates.isEmpty() && m_url.scheme() == u"https") {
        QSslConfiguration tls = request.sslConfiguration();
        // Adds to the authorities already in the configuration instead of replacing them.
        tls.addCaCertificates(m_options.trustedCertificates);
        request.setSslConfiguration(tls);
    }
    m_reply = m_network->get(request);
    if (m_paused)
        m_reply->setReadBufferSize(64 * 1024);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &MercureClient::onMetaData);
    connect(m_reply, &QIODevice::readyRead, this, &MercureClient::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &MercureClient::onFinished);

    QPointer<MercureClient> self(this);
    m_timers->singleShot(m_options.connectTimeoutMs, [self, generation] {
        if (!self || self->m_generation != generation || self->m_phase != Phase::Connecting)
            return;
        self->retryLater(QStringLiteral("no answer from the hub within %1 ms")
                                 .arg(self->m_options.connectTimeoutMs));
    });
}

void MercureClient::onMetaData()
{
    if (!m_answerChecked)
        checkAnswer();
}

// Judges status and content type once per connection. True with m_answerChecked still false means
// no HTTP status has come yet, so callers must look at both. False means that the connection was
// given up or the connected handler ended it, and the caller must stop.
bool MercureClient::checkAnswer()
{
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        return true;
    m_answerChecked = true;
    const int status = code.toInt();
    if (status != 200) {
        if (isPassingRefusal(status)) {
            retryLater(QStringLiteral("Connection failed with %1 status code for %2")
                               .arg(status)
                               .arg(QString::fromUtf8(m_url.toEncoded())));
        } else {
            const MercureResponseException error(status, m_url);
            fail(error);
        }
        return false;
    }
    const QString contentType = QString::fromLatin1(m_reply->rawHeader("content-type"));
    // Accepts "text/event-stream" alone or followed by parameters, as in
    // "text/event-stream;charset=utf-8", but not a longer name such as "text/event-streams".
    static const QRegularExpression kEventStream(QStringLiteral("^text/event-stream(;|$)"));
    if (!kEventStream.match(contentType).hasMatch()) {
        const MercureContentTypeException error(contentType, m_url);
        fail(error);
        return false;
    }
    m_phase = Phase::Reading;
    scheduleIdleCheck();
    if (m_onConnected) {
        // The handler may cancel or delete the client, so its state is compared again afterwards.
        const quint64 generation = m_generation;
        QPointer<MercureClient> self(this);
        m_onConnected();
        return self && self->m_generation == generation && !self->m_closed;
    }
    return true;
}

void MercureClient::onReadyRead()
{
    if (!m_answerChecked && !checkAnswer())
        return;
    // While paused the bytes stay in the reply until resume() reads them.
    if (!m_answerChecked || m_paused)
        return;
    readAvailable();
}

void MercureClient::readAvailable()
{
    if (!m_reply || !m_framer)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (bytes.isEmpty())
        return;
    m_gotBytes = true;
    // Tells the idle check that the hub is not silent; keep-alive comments count too, as any bytes
    // do.
    ++m_activity;
    const quint64 generation = m_generation;
    QPointer<MercureClient> self(this);
    const auto live = [&self, generation] {
        return self && self->m_generation == generation && !self->m_closed;
    };
    m_framer->feed(bytes, [&](const EventBlock &block) {
        // Taken before the drop checks, so the hub's retry time counts even when the block's event
        // is not delivered.
        if (block.retry)
            m_backoff.setStreamRetry(*block.retry);
        // Also past an event dropped below: the hub must not send it again.
        if (block.id)
            m_lastEventId = block.id;
        if (block.oversized) {
            qCWarning(lcHub).noquote()
                    << QStringLiteral("Mercure: Invalid event dropped: more than %1 bytes (event "
                                      "id \"%2\")")
                               .arg(QString::number(m_options.maxBlockBytes),
                                    block.id.value_or(QString()));
            return true;
        }
        if (!block.event)
            return true;
        if (block.damaged) {
            qCWarning(lcHub).noquote()
                    << QStringLiteral("Mercure: Invalid event dropped: its bytes are not "
                                      "UTF-8 (event id \"%1\")")
                               .arg(block.id.value_or(QString()));
            return true;
        }
        // Only a delivered event shows the hub is of use: acceptance alone, keep-alives or
        // dropped events leave the waits growing.
        m_backoff.reset();
        if (m_onData)
            m_onData(*block.event);
        // A handler that cancels destroys the framer through closeConnection(). False makes feed()
        // return without touching its members again.
        return live();
    });
}

void MercureClient::onFinished()
{
    if (!m_reply)
        return;
    if (!m_answerChecked) {
        if (!checkAnswer())
            return;
        // No HTTP answer ever came, as when the connection is refused, so the network error is the
        // reason to try again.
        if (!m_answerChecked) {
            retryLater(m_reply->errorString());
            return;
        }
    }
    if (m_paused)
        return; // resume() reads the rest and comes back here
    const quint64 generation = m_generation;
    // The last events may still be in the buffer, so they are delivered before the end is judged,
    // even when it is an error.
    readAvailable();
    if (m_generation != generation || m_closed || !m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        retryLater(m_reply->errorString());
        return;
    }
    // A clean end still waits: a hub that ends every stream at once must not be called again
    // in a loop.
    retryLater(m_gotBytes ? QStringLiteral("the hub ended the stream")
                          : QStringLiteral("the hub ended the stream without sending anything"),
               Wait::AfterEnd);
}

void MercureClient::closeConnection()
{
    if (!m_reply && !m_network)
        return;
    if (m_reply) {
        // Deleting the reply ends its connection; an abort from inside one of its own signals
        // would report its end twice.
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
    if (m_network)
        m_network->deleteLater();
    m_reply = nullptr;
    m_network = nullptr;
    // Drops a half-read block. Its id was not taken over, since the framer hands out an id only
    // when the block ends.
    m_framer.reset();
    if (m_phase != Phase::Closed)
        m_phase = Phase::Idle;
    qCDebug(lcHub).noquote() << QStringLiteral("Mercure: Subscription closed at ") + stamp();
}

void MercureClient::retryLater(const QString &why, Wait wait)
{
    qCDebug(lcHub).noquote() << QStringLiteral("Mercure: ") + why;
    closeConnection();
    if (m_closed)
        return;
    // A clean end and a failure take their waits from different backoff calls.
    const int delay
            = wait == Wait::AfterEnd ? m_backoff.nextDelayAfterEndMs() : m_backoff.nextDelayMs();
    const QString said = wait == Wait::AfterEnd
            ? QStringLiteral("Mercure: %1, next try in %2 ms")
            : QStringLiteral("Mercure: connection lost (%1), next try in %2 ms");
    qCInfo(lcHub).noquote() << said.arg(why, QString::number(delay));
    m_phase = Phase::Waiting;
    const quint64 generation = ++m_generation;
    QPointer<MercureClient> self(this);
    m_timers->singleShot(delay, [self, generation] {
        if (self && self->m_generation == generation && !self->m_closed)
            self->connectOnce();
    });
}

// Final, unlike retryLater(). The closed state is set before the handlers run, so a cancel() from
// the error handler does nothing and the done handler still follows, unless the client was deleted
// meanwhile.
void MercureClient::fail(const MercureException &error)
{
    closeConnection();
    m_closed = true;
    m_phase = Phase::Closed;
    ++m_generation;
    QPointer<MercureClient> self(this);
    if (m_onError)
        m_onError(error);
    else
        qCWarning(lcHub).noquote() << error.text();
    if (self && m_onDone)
        m_onDone();
}

// Compares the activity count one timeout later. With 1000 ms and the last bytes at 300, the check
// at 1000 sees a change and arms another, which gives up at 2000. Silence is thus noticed after
// one to two timeouts.
void MercureClient::scheduleIdleCheck()
{
    const quint64 generation = m_generation;
    const quint64 seen = m_activity;
    QPointer<MercureClient> self(this);
    m_timers->singleShot(m_options.idleTimeoutMs, [self, generation, seen] {
        if (!self || self->m_generation != generation || self->m_phase != Phase::Reading)
            return;
        // During a pause nothing is read and the count stands still, so that is not taken for the
        // hub's silence.
        if (self->m_paused || self->m_activity != seen) {
            self->scheduleIdleCheck();
            return;
        }
        self->retryLater(QStringLiteral("no data from the hub for %1 ms")
                                 .arg(self->m_options.idleTimeoutMs));
    });
}

} // namespace tarvik
