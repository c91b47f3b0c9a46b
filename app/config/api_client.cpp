#include "config/api_client.h"

#include "config/environment.h"
#include "core/async.h"
#include "core/json.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTimer>

namespace tarvik {

namespace {

constexpr int kDefaultTimeoutMs = 50000;
constexpr int kMaxRedirects = 5;

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void setHeaderIn(HttpHeaders &headers, const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers) {
        if (sameName(h.first, name)) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QString fieldText(const Value &value)
{
    if (value.isNull())
        return QString();
    if (value.isMap() || value.isList())
        return QString::fromUtf8(toJson(value));
    return value.textForm();
}

void appendQueryPair(QByteArray &out, const QString &key, const Value &value)
{
    if (!out.isEmpty())
        out += '&';
    out += QUrl::toPercentEncoding(key);
    if (value.isNull())
        return;
    out += '=';
    out += QUrl::toPercentEncoding(fieldText(value));
}

QByteArray encodeQueryMap(const ValueMap &query)
{
    QByteArray out;
    for (const auto &[key, value] : query) {
        const QString name = key.toString();
        if (value.isList()) {
            for (const Value &element : value.toList())
                appendQueryPair(out, name, element);
        } else {
            appendQueryPair(out, name, value);
        }
    }
    return out;
}

// Quotes, CR and LF in names are escaped as browsers do in form-data headers.
QByteArray dispositionText(const QString &text)
{
    QByteArray out = text.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

QString contentTypeFor(const QString &fileName)
{
    static const QString fallback = QStringLiteral("application/octet-stream");
    if (!fileName.contains(u'.'))
        return fallback;
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return fallback;
    return type.name();
}

QString baseName(const QString &path)
{
    // Either separator, whatever the platform.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QByteArray newBoundary()
{
    QByteArray random(12, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()), 3);
    return "----TarvikFormBoundary" + random.toHex();
}

// The whole form in memory; the files are read here, when the request goes out.
QByteArray encodeMultipart(const MultipartForm &form, const QByteArray &boundary,
                           const ApiRequest &request)
{
    QByteArray out;
    for (const auto &field : form.fields) {
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + dispositionText(field.name) + "\"\r\n";
        out += "\r\n";
        out += field.value.toUtf8();
        out += "\r\n";
    }
    for (const auto &file : form.files) {
        QFile f(file.path);
        if (!f.open(QIODevice::ReadOnly)) {
            throw ApiError(
                    ApiErrorKind::Other,
                    QStringLiteral("Cannot read file %1: %2").arg(file.path, f.errorString()),
                    request);
        }
        const QString fileName = file.fileName.isEmpty() ? baseName(file.path) : file.fileName;
        const QString type
                = file.contentType.isEmpty() ? contentTypeFor(fileName) : file.contentType;
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + dispositionText(file.field)
                + "\"; filename=\"" + dispositionText(fileName) + "\"\r\n";
        out += "Content-Type: " + type.toUtf8() + "\r\n";
        out += "\r\n";
        const QByteArray data = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            throw ApiError(
                    ApiErrorKind::Other,
                    QStringLiteral("Cannot read file %1: %2").arg(file.path, f.errorString()),
                    request);
        }
        out += data;
        out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

const char *kindName(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::Cancelled:
        return "cancelled";
    case ApiErrorKind::BadResponse:
        return "bad response";
    case ApiErrorKind::Connection:
        return "connection error";
    case ApiErrorKind::Timeout:
        return "timeout";
    case ApiErrorKind::Other:
        break;
    }
    return "error";
}

bool isSocketLevel(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

// Errors Qt raises for an answer that did arrive (a 4xx or 5xx status): the status rule decides.
bool isAnswerError(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::NoError
            || (error >= QNetworkReply::ContentAccessDenied
                && error <= QNetworkReply::UnknownContentError)
            || error == QNetworkReply::ProtocolInvalidOperationError
            || (error >= QNetworkReply::InternalServerError
                && error <= QNetworkReply::UnknownServerError);
}

bool declaresJson(const QByteArray &contentType)
{
    return contentType.isEmpty() || contentType.toLower().contains("json");
}

// Shared by the reply's signal handlers and the awaiting coroutine.
struct Transfer
{
    bool cancelled = false;
    bool timedOut = false;
};

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Why a redirect is not followed: only HTTP and HTTPS, and never from HTTPS down to HTTP.
std::optional<QString> refusedRedirect(const QUrl &from, const QUrl &to)
{
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || to.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("Redirect to an unsupported address refused");
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && scheme == QLatin1String("http"))
        return QStringLiteral("Redirect to a less safe address refused");
    return std::nullopt;
}

HttpHeaders answerHeaders(const QNetworkReply &reply)
{
    HttpHeaders out;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        const QByteArray lower = name.toLower();
        // Qt joins repeated set-cookie headers with newlines.
        if (lower == "set-cookie") {
            for (const QByteArray &one : value.split('\n'))
                out.append({lower, one});
        } else {
            out.append({lower, value});
        }
    }
    return out;
}

} // namespace

// ---- small types ----

void MultipartForm::addField(const QString &name, const Value &value)
{
    fields.append({name, fieldText(value)});
}

QUrl ApiRequest::url(const QUrl &base) const
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(u'/') && path.startsWith(u'/'))
        text.chop(1);
    text += path;
    const QByteArray encoded = encodeQueryMap(query);
    if (!encoded.isEmpty()) {
        text += path.contains(u'?') ? u'&' : u'?';
        text += QString::fromLatin1(encoded);
    }
    return QUrl(text, QUrl::TolerantMode);
}

void ApiRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    setHeaderIn(headers, name, value);
}

QByteArray ApiRequest::header(const QByteArray &name) const
{
    QByteArray found;
    for (const auto &h : options.headers) {
        if (sameName(h.first, name))
            found = h.second;
    }
    for (const auto &h : headers) {
        if (sameName(h.first, name))
            found = h.second;
    }
    return found;
}

QList<QByteArray> ApiResponse::headerValues(const QByteArray &lowerName) const
{
    QList<QByteArray> out;
    for (const auto &h : headers) {
        if (h.first == lowerName)
            out.append(h.second);
    }
    return out;
}

void ApiHop::setHeader(const QByteArray &name, const QByteArray &value)
{
    setHeaderIn(headers, name, value);
}

QList<QByteArray> ApiHop::answerValues(const QByteArray &lowerName) const
{
    QList<QByteArray> out;
    for (const auto &h : answerHeaders) {
        if (h.first == lowerName)
            out.append(h.second);
    }
    return out;
}

void CancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

ApiError::ApiError(ApiErrorKind kind, QString payload, ApiRequest request,
                   std::optional<ApiResponse> response)
    : m_kind(kind), m_payload(std::move(payload)), m_request(std::move(request)),
      m_response(std::move(response))
{
    m_what = QByteArray(kindName(m_kind));
    if (m_response)
        m_what += " (status " + QByteArray::number(m_response->status) + ")";
    if (!m_payload.isEmpty())
        m_what += ": " + m_payload.toUtf8();
}

QString encodeQueryValue(const Value &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(fieldText(value)));
}

// ---- client ----

namespace {

std::shared_ptr<QNetworkAccessManager> ownManager()
{
    // A request may end inside one of the manager's signals: never delete it there.
    return std::shared_ptr<QNetworkAccessManager>(
            new QNetworkAccessManager(), [](QNetworkAccessManager *m) { m->deleteLater(); });
}

} // namespace

struct ApiClient::Impl
{
    QUrl baseUrl;
    // Held by the running requests too: one replaced meanwhile stays until they end.
    std::shared_ptr<QNetworkAccessManager> network;
    QList<std::shared_ptr<RequestHook>> hooks;
    int connectMs = kDefaultTimeoutMs;
    int receiveMs = kDefaultTimeoutMs;
    QList<QSslCertificate> extraCas;
};

namespace {

// What one request holds while it runs: later changes to the client, or its end, leave it alone.
struct Exchange
{
    QList<std::shared_ptr<RequestHook>> hooks;
    std::shared_ptr<QNetworkAccessManager> keep;
    // A borrowed manager may go away with its owner.
    QPointer<QNetworkAccessManager> network;
    int connectMs = kDefaultTimeoutMs;
    int receiveMs = kDefaultTimeoutMs;
    QList<QSslCertificate> extraCas;
};

// A hop step's rejection: it ends the request as it is, without the error steps.
struct HopRejected
{
    ApiError error;
};

// Runs one hook step; anything but an ApiError becomes one of kind Other.
template<class F>
std::optional<ApiError> runStep(F &&step, const ApiRequest &request)
{
    try {
        step();
    } catch (const ApiError &e) {
        return e;
    } catch (const std::exception &e) {
        return ApiError(ApiErrorKind::Other, QString::fromUtf8(e.what()), request);
    } catch (...) {
        return ApiError(ApiErrorKind::Other, QStringLiteral("Request hook failed"), request);
    }
    return std::nullopt;
}

ApiError cancelledError(const ApiRequest &request)
{
    return ApiError(ApiErrorKind::Cancelled, QStringLiteral("Request cancelled"), request);
}

QNetworkRequest buildRequest(const Exchange &exchange, const ApiRequest &request, const ApiHop &hop,
                             bool bodyDropped)
{
    QNetworkRequest out(hop.url);
    // The cookie hook owns cookies; the manager's own jar must add or keep none.
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Redirects are followed here, hop by hop, so that the hooks see each one.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    out.setTransferTimeout(exchange.receiveMs);

    HttpHeaders headers = request.options.headers;
    for (const auto &h : request.headers)
        setHeaderIn(headers, h.first, h.second);
    for (const auto &h : hop.headers)
        setHeaderIn(headers, h.first, h.second);
    for (const auto &h : headers) {
        if (h.second.isNull() || (bodyDropped && sameName(h.first, "content-type")))
            continue;
        out.setRawHeader(h.first, h.second);
    }

    if (!exchange.extraCas.isEmpty() && hop.url.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = out.sslConfiguration();
        tls.addCaCertificates(exchange.extraCas);
        out.setSslConfiguration(tls);
    }
    return out;
}

using ReplyHandle = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)>;

// Sends one hop and waits for its answer; throws ApiError when no answer came.
QCoro::Task<ReplyHandle> sendHop(Exchange exchange, QNetworkRequest netRequest, QByteArray method,
                                 std::optional<QByteArray> body, ApiRequest request)
{
    const auto token = request.cancelToken;
    if (token && token->isCancelled())
        throw cancelledError(request);
    if (!exchange.network)
        throw cancelledError(request);

    QNetworkReply *reply = body ? exchange.network->sendCustomRequest(netRequest, method, *body)
                                : exchange.network->sendCustomRequest(netRequest, method);
    // Deleted once the request is done with it, never inside its own signals.
    ReplyHandle owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    auto state = std::make_shared<Transfer>();
    if (token) {
        QObject::connect(token.get(), &CancelToken::cancelled, reply,
                         [state, reply = QPointer<QNetworkReply>(reply)] {
                             if (reply && !reply->isFinished()) {
                                 state->cancelled = true;
                                 reply->abort();
                             }
                         });
    }
    // Until the request is on the wire, the connect time-out applies.
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [state, reply] {
        if (!reply->isFinished()) {
            state->timedOut = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::encrypted, connectTimer, &QTimer::stop);
    connectTimer->start(exchange.connectMs);

    const QPointer<QNetworkReply> alive(reply);
    if (!reply->isFinished())
        co_await nextSignal(reply, &QNetworkReply::finished);
    if (!alive) {
        // The network manager went away with the reply.
        (void)owner.release();
        throw cancelledError(request);
    }
    connectTimer->stop();

    const QNetworkReply::NetworkError error = reply->error();
    if (state->cancelled)
        throw cancelledError(request);
    if (state->timedOut || error == QNetworkReply::TimeoutError
        || error == QNetworkReply::ProxyTimeoutError
        || error == QNetworkReply::OperationCanceledError) {
        // Nobody else aborts our replies: a cancel here is Qt's transfer time-out.
        throw ApiError(ApiErrorKind::Timeout, QStringLiteral("No answer within the time-out"),
                       request);
    }
    if (isSocketLevel(error))
        throw ApiError(ApiErrorKind::Connection, reply->errorString(), request);
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        || !isAnswerError(error))
        throw ApiError(ApiErrorKind::Other, reply->errorString(), request);
    co_return owner;
}

// The last hop's answer as the caller gets it, or the failure it makes.
ApiResponse finalAnswer(QNetworkReply &reply, ApiHop hop, QString finalUrl, ApiRequest request)
{
    ApiResponse response;
    response.status = hop.status;
    response.rawBody = reply.readAll();
    response.headers = std::move(hop.answerHeaders);
    response.finalUrl = std::move(finalUrl);
    response.request = request;

    const bool accepted = request.options.acceptStatus
            ? request.options.acceptStatus(response.status)
            : (response.status >= 200 && response.status <= 299);

    std::optional<QString> decodeError;
    switch (request.options.responseType) {
    case ResponseType::Bytes:
        response.data = response.rawBody;
        break;
    case ResponseType::PlainText:
        response.data = QString::fromUtf8(response.rawBody);
        break;
    case ResponseType::Json:
        if (response.rawBody.isEmpty())
            break;
        try {
            response.data = parseJson(response.rawBody);
        } catch (const JsonParseError &e) {
            // A page that does not claim to be JSON (a maintenance page, an error page) is
            // handed over as text.
            if (declaresJson(reply.header(QNetworkRequest::ContentTypeHeader).toByteArray()))
                decodeError = e.reason();
            else
                response.data = QString::fromUtf8(response.rawBody);
        }
        break;
    }

    if (!accepted) {
        if (decodeError)
            response.data = QString::fromUtf8(response.rawBody);
        const int status = response.status;
        throw ApiError(ApiErrorKind::BadResponse,
                       QStringLiteral("Status %1 is not accepted").arg(status), request,
                       std::move(response));
    }
    if (decodeError) {
        const QString why = QStringLiteral("Answer is not valid JSON: %1").arg(*decodeError);
        response.data = Value();
        throw ApiError(ApiErrorKind::BadResponse, why, request, std::move(response));
    }
    return response;
}

// Throws ApiError for a failure, HopRejected for a hop step's rejection.
QCoro::Task<ApiResponse> transfer(Exchange exchange, ApiRequest request)
{
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw cancelledError(request);

    QByteArray body;
    if (request.multipart) {
        const QByteArray boundary = newBoundary();
        body = encodeMultipart(*request.multipart, boundary, request);
        request.setHeader("content-type", "multipart/form-data; boundary=" + boundary);
    } else if (!request.body.isNull()) {
        try {
            body = toJson(request.body);
        } catch (const std::exception &e) {
            throw ApiError(ApiErrorKind::Other, QString::fromUtf8(e.what()), request);
        }
    }

    QUrl url = request.url();
    if (!url.isValid() || url.isRelative()) {
        throw ApiError(ApiErrorKind::Other,
                       QStringLiteral("Invalid request address: %1").arg(url.toString()), request);
    }

    QByteArray method = request.method;
    // POST and PUT always carry a body, if only an empty one, so a length goes out.
    bool withBody
            = request.multipart || !request.body.isNull() || method == "POST" || method == "PUT";
    bool bodyDropped = false;
    // The location of the last redirect followed, as the server gave it.
    QString lastLocation;

    for (int index = 0;; ++index) {
        ApiHop hop;
        hop.index = index;
        hop.method = method;
        hop.url = url;
        for (const auto &hook : exchange.hooks) {
            if (auto rejected = runStep([&] { hook->onHopRequest(request, hop); }, request))
                throw HopRejected{std::move(*rejected)};
        }

        const QNetworkRequest netRequest = buildRequest(exchange, request, hop, bodyDropped);
        std::optional<QByteArray> hopBody;
        if (withBody)
            hopBody = body;
        const ReplyHandle reply
                = co_await sendHop(exchange, netRequest, method, std::move(hopBody), request);

        hop.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        hop.answerHeaders = answerHeaders(*reply);
        std::optional<QString> refused;
        QByteArray location;
        if (request.options.followRedirects && isRedirect(hop.status)) {
            const QList<QByteArray> locations = hop.answerValues("location");
            if (!locations.isEmpty() && !locations.first().isEmpty()) {
                location = locations.first();
                const QUrl target = url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
                if (index >= kMaxRedirects)
                    refused = QStringLiteral("Too many redirects");
                else
                    refused = refusedRedirect(url, target);
                if (!refused)
                    hop.next = target;
            }
        }

        for (const auto &hook : exchange.hooks) {
            if (auto rejected = runStep([&] { hook->onHopAnswer(request, hop); }, request))
                throw HopRejected{std::move(*rejected)};
        }
        if (refused)
            throw ApiError(ApiErrorKind::Other, *refused, request);

        if (hop.next.isEmpty()) {
            QString finalUrl = lastLocation.isEmpty() ? url.toString() : lastLocation;
            co_return finalAnswer(*reply, std::move(hop), std::move(finalUrl), request);
        }

        lastLocation = QString::fromUtf8(location);
        url = hop.next;
        if (hop.status != 307 && hop.status != 308) {
            method = "GET";
            if (withBody) {
                withBody = false;
                bodyDropped = true;
                body.clear();
            }
        }
    }
}

} // namespace

ApiClient::ApiClient(QUrl baseUrl, QNetworkAccessManager *network) : d(std::make_unique<Impl>())
{
    d->baseUrl = std::move(baseUrl);
    if (network)
        d->network
                = std::shared_ptr<QNetworkAccessManager>(network, [](QNetworkAccessManager *) {});
    else
        d->network = ownManager();
}

ApiClient::~ApiClient() = default;

ApiClient &ApiClient::shared()
{
    // Never destroyed: requests may still be finishing while the process exits, after the
    // application object is gone. The base address is the environment's, which must be set by
    // then (Environment::config() throws otherwise, and the client is not made).
    static ApiClient *client = new ApiClient(QUrl(Environment::instance().apiHost()));
    return *client;
}

void ApiClient::setBaseUrl(QUrl baseUrl)
{
    d->baseUrl = std::move(baseUrl);
}

const QUrl &ApiClient::baseUrl() const
{
    return d->baseUrl;
}

void ApiClient::addHook(std::shared_ptr<RequestHook> hook)
{
    if (hook)
        d->hooks.append(std::move(hook));
}

void ApiClient::clearHooks()
{
    d->hooks.clear();
}

void ApiClient::setTimeouts(int connectMs, int receiveMs)
{
    d->connectMs = connectMs;
    d->receiveMs = receiveMs;
}

void ApiClient::addTrustedCertificates(const QList<QSslCertificate> &certificates)
{
    if (certificates.isEmpty())
        return;
    d->extraCas.append(certificates);
    // Qt reuses a connection by address alone, whatever trust it was made with, and clearing
    // its cache stalls the requests running on it: later requests get a fresh manager, and the
    // old one goes once its last request ends.
    d->network = ownManager();
}

namespace {

ApiRequest makeRequest(QByteArray method, QString path, RequestOptions options)
{
    ApiRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.options = std::move(options);
    return request;
}

} // namespace

QCoro::Task<ApiResponse> ApiClient::get(QString path, ValueMap query, RequestOptions options)
{
    ApiRequest request = makeRequest("GET", std::move(path), std::move(options));
    request.query = std::move(query);
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, Value body, RequestOptions options)
{
    ApiRequest request = makeRequest("POST", std::move(path), std::move(options));
    request.body = std::move(body);
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, MultipartForm form, RequestOptions options)
{
    ApiRequest request = makeRequest("POST", std::move(path), std::move(options));
    request.multipart = std::move(form);
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, Value body, RequestOptions options)
{
    ApiRequest request = makeRequest("PUT", std::move(path), std::move(options));
    request.body = std::move(body);
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::del(QString path, ValueMap query, RequestOptions options)
{
    ApiRequest request = makeRequest("DELETE", std::move(path), std::move(options));
    request.query = std::move(query);
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)
{
    // The request keeps what it started with: hooks, manager, time-outs and trust may change
    // while it is on its way, and the client may go.
    Exchange exchange;
    exchange.hooks = d->hooks;
    exchange.keep = d->network;
    exchange.network = d->network.get();
    exchange.connectMs = d->connectMs;
    exchange.receiveMs = d->receiveMs;
    exchange.extraCas = d->extraCas;
    request.baseUrl = d->baseUrl;
    const auto hooks = exchange.hooks;

    for (const auto &hook : hooks) {
        if (auto rejected = runStep([&] { hook->onRequest(request); }, request))
            throw std::move(*rejected);
    }

    std::optional<ApiError> failure;
    std::optional<ApiResponse> response;
    try {
        response = co_await transfer(std::move(exchange), request);
    } catch (HopRejected &rejected) {
        throw std::move(rejected.error);
    } catch (const ApiError &e) {
        failure = e;
    } catch (const std::exception &e) {
        failure = ApiError(ApiErrorKind::Other, QString::fromUtf8(e.what()), request);
    }

    if (response) {
        for (const auto &hook : hooks) {
            if (auto rejected = runStep([&] { hook->onResponse(*response); }, response->request))
                throw std::move(*rejected);
        }
        co_return std::move(*response);
    }

    for (const auto &hook : hooks) {
        if (auto rejected = runStep([&] { hook->onError(*failure); }, failure->request()))
            throw std::move(*rejected);
    }
    throw std::move(*failure);
}

} // namespace tarvik
