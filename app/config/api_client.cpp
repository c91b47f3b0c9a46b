/*
 * Builds HTTP requests, sends them and follows their redirects, then turns the last answer into
 * decoded data or an ApiError. The verb methods all go through send, which takes a snapshot of the
 * client's settings, runs the request hooks and hands over to transfer. That encodes the body once
 * and then loops, one hop per address, with hooks before and after each exchange with the
 * transport. finalAnswer judges the status and decodes the body, and send ends with either the
 * response hooks or the error hooks. Setters therefore touch only requests sent later, and hooks
 * run in the order in which they were added.
 */
#include "config/api_client.h"

#include "config/environment.h"
#include "config/http_transport.h"
#include "core/async.h"
#include "core/json.h"
#include "core/log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>

namespace tarvik {

namespace {

constexpr int kDefaultTimeoutMs = 50000;
constexpr int kMaxRedirects = 5;

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Every header of that name gives way, so that none of an earlier value escapes the change.
void setHeaderIn(HttpHeaders &headers, const QByteArray &name, const QByteArray &value)
{
    // The first match keeps its place and its spelling of the name, and later matches are removed.
    // Setting "a" to 9 in [A:1, b:2, a:3] gives [A:9, b:2]. The index moves on only when nothing
    // was removed, since removeAt shifts the next header into the current slot.
    qsizetype at = -1;
    for (qsizetype i = 0; i < headers.size();) {
        if (!sameName(headers[i].first, name)) {
            ++i;
        } else if (at < 0) {
            headers[i].second = value;
            at = i++;
        } else {
            headers.removeAt(i);
        }
    }
    if (at < 0)
        headers.append({name, value});
}

// The one conversion to text shared by query values and form fields: null becomes empty text, and
// maps and lists become JSON.
QString fieldText(const Value &value)
{
    if (value.isNull())
        return QString();
    if (value.isMap() || value.isList())
        return QString::fromUtf8(toJson(value));
    return value.textForm();
}

// A null value gives the bare key with no equals sign, which the server can tell from an empty
// value ("key" against "key=").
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

// A list repeats its key: a list of "x" and "y" under "a" gives "a=x&a=y". An empty list adds
// nothing at all, and a list inside a list is written as JSON by fieldText.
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

// Goes by the extension alone, so the file is not opened and need not exist under this name. A
// name without a dot, or with an extension the database does not know, gets the general binary
// type.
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
    // With no separator both searches give -1, so the cut starts at 0 and the whole text is the
    // name. A path that ends in a separator gives an empty name.
    return path.mid(cut + 1);
}

QByteArray newBoundary()
{
    // Twelve bytes, filled as three 32-bit numbers, become 24 hex digits after the fixed prefix.
    // The buffer size and the count of 3 must change together, or the fill leaves bytes unset or
    // runs past the end.
    QByteArray random(12, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()), 3);
    return "----TarvikFormBoundary" + random.toHex();
}

// The whole form in memory; the files are read here, when the request goes out.
QByteArray encodeMultipart(const MultipartForm &form, const QByteArray &boundary,
                           const ApiRequest &request)
{
    // Fields come first and then files, each in list order, and the closing delimiter is written
    // even for an empty form. A file that cannot be read throws, and as this runs before the first
    // hop, nothing has been sent by then.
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
        // A name or type given by the caller wins. The guessed type follows the name that is sent,
        // not the path on disk, so a renamed upload is typed by its new extension.
        const QString fileName = file.fileName.isEmpty() ? baseName(file.path) : file.fileName;
        const QString type
                = file.contentType.isEmpty() ? contentTypeFor(fileName) : file.contentType;
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + dispositionText(file.field)
                + "\"; filename=\"" + dispositionText(fileName) + "\"\r\n";
        out += "Content-Type: " + type.toUtf8() + "\r\n";
        out += "\r\n";
        const QByteArray data = f.readAll();
        // readAll returns whatever it got before a failure, so only the error state tells a
        // cut-off file from a complete one.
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
    case ApiErrorKind::Certificate:
        return "certificate error";
    // Kinds are listed without a default label, so that a compiler can warn when a new one is not
    // handled; Other takes the general text below.
    case ApiErrorKind::Other:
        break;
    }
    return "error";
}

bool declaresJson(const QByteArray &contentType)
{
    // A missing content type counts as JSON, so a broken body without one is reported as a
    // decoding failure and not passed on as text. The substring test also takes in types such as
    // "application/problem+json".
    return contentType.isEmpty() || contentType.toLower().contains("json");
}

bool isRedirect(int status)
{
    // Other 3xx codes, such as 304, are not followed and go to finalAnswer like any other status.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Why a redirect is not followed: only HTTP and HTTPS, and never from HTTPS down to HTTP.
std::optional<QString> refusedRedirect(const QUrl &from, const QUrl &to)
{
    // An empty result means the redirect may be followed. Going from HTTP up to HTTPS passes; the
    // reverse is refused.
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || to.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("Redirect to an unsupported address refused");
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && scheme == QLatin1String("http"))
        return QStringLiteral("Redirect to a less safe address refused");
    return std::nullopt;
}

// Scheme, host and port, as the web counts an origin.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
            && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// Headers that prove who the caller is: never sent to another origin than the request's own.
bool isCredentialHeader(const QByteArray &name)
{
    for (const char *credential : {"authorization", "proxy-authorization", "cookie", "x-api-key"}) {
        if (sameName(name, credential))
            return true;
    }
    return false;
}

// An address as error texts show it: no query (tokens, phone numbers), no fragment, no user.
QString addressForErrors(const QUrl &url)
{
    QString text = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                           .toString();
    // What Qt could not read keeps its text whole: cut it by hand.
    const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        text.truncate(cut);
    return text;
}

} // namespace

// ---- small types ----

void MultipartForm::addField(const QString &name, const Value &value)
{
    // The value is turned into text here, not at sending. Unlike in a query, a list becomes one
    // field holding JSON, not a repeated field.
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
        // A path may already carry a query; the map is then added to it: "/v1?x=1" with "a=2"
        // becomes "/v1?x=1&a=2".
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
    // The last match wins, and the hooks' headers are searched after the caller's, so a hook's
    // value hides the caller's, as it does in hopHeaders. The result is null when the name is not
    // there.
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

QList<QByteArray> ApiRequest::headerValues(const QByteArray &name) const
{
    // One hook value replaces all the caller's values of that name. Only when no hook set the
    // header does the caller's full list come back, repeats included.
    QList<QByteArray> byHook;
    for (const auto &h : headers) {
        if (sameName(h.first, name))
            byHook = {h.second};
    }
    if (!byHook.isEmpty())
        return byHook;
    QList<QByteArray> out;
    for (const auto &h : options.headers) {
        if (sameName(h.first, name))
            out.append(h.second);
    }
    return out;
}

QList<QByteArray> ApiResponse::headerValues(const QByteArray &lowerName) const
{
    // Names are compared exactly, so the argument must be in the case in which the answer's
    // headers are stored, which the lookups in this code take to be lower case.
    QList<QByteArray> out;
    for (const auto &h : headers) {
        if (h.first == lowerName)
            out.append(h.second);
    }
    return out;
}

// Applies to this hop alone and wins over the caller's and the request hooks' values. A null value
// makes hopHeaders leave the header out; an empty value that is not null is still sent.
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
    // Repeated calls do nothing, so the signal goes out once at most. The flag is set before the
    // signal, so that a slot reading it already sees the cancelled state.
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
    // Built from the members, because the parameters have been moved from by now. An unaccepted
    // 404 reads "bad response (status 404): Status 404 is not accepted".
    m_what = QByteArray(kindName(m_kind));
    if (m_response)
        m_what += " (status " + QByteArray::number(m_response->status) + ")";
    if (!m_payload.isEmpty())
        m_what += ": " + m_payload.toUtf8();
}

QString encodeQueryValue(const Value &value)
{
    // Percent-encoded text is plain ASCII, so reading it as Latin-1 loses nothing. Null gives
    // empty text.
    return QString::fromLatin1(QUrl::toPercentEncoding(fieldText(value)));
}

// ---- client ----

constexpr qint64 kDefaultMaxAnswerBytes = 64 * 1024 * 1024;
constexpr int kDefaultDeadlineMs = 180 * 1000;

// The settings for requests still to come. send copies them out, and a running request does not
// look here again.
struct ApiClient::Impl
{
    QUrl baseUrl;
    // Held by the running requests too: one replaced meanwhile stays until they end.
    std::shared_ptr<HttpTransport> transport;
    QList<std::shared_ptr<RequestHook>> hooks;
    int connectMs = kDefaultTimeoutMs;
    int receiveMs = kDefaultTimeoutMs;
    qint64 maxAnswerBytes = kDefaultMaxAnswerBytes;
    int deadlineMs = kDefaultDeadlineMs;
    // Grows with each addTrustedCertificates call; a new transport is always built from the whole
    // list.
    QList<QSslCertificate> extraCas;
};

namespace {

// What one request holds while it runs: later changes to the client, or its end, leave it alone.
struct Exchange
{
    // Copies of the shared pointers, so hooks and transport live on until the last request using
    // them ends, even after clearHooks or a change of trust.
    QList<std::shared_ptr<RequestHook>> hooks;
    std::shared_ptr<HttpTransport> transport;
    HttpWireSettings settings;
};

// A hop step's rejection: it ends the request as it is, without the error steps.
struct HopRejected
{
    // Wrapped, and not thrown as a bare ApiError, so that the handler in send that leads to the
    // error hooks does not take it.
    ApiError error;
};

// Runs one hook step; anything but an ApiError becomes one of kind Other.
template<class F>
std::optional<ApiError> runStep(F &&step, const ApiRequest &request)
{
    // Hands the failure back instead of throwing it, since the caller decides how it travels: hop
    // steps wrap it in HopRejected, the others throw it as it is. An ApiError keeps its own kind,
    // payload and response; an empty result means the step went through.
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

// The headers of one hop. On a hop to another origin than the request's own, and on every hop
// after one, none of the caller's headers go: only those the hooks add to every request (the
// platform, the content type) and those a hook gave this very hop (its own cookies). A hook's
// credential header does not go there either.
HttpHeaders hopHeaders(const ApiRequest &request, const ApiHop &hop, bool bodyDropped)
{
    // Layers are merged from weakest to strongest: the caller's, then the request hooks', then
    // this hop's. The caller's list is copied whole, so its repeated headers survive unless a
    // later layer sets the same name.
    HttpHeaders headers;
    if (!hop.crossedOrigin)
        headers = request.options.headers;
    for (const auto &h : request.headers) {
        if (!hop.crossedOrigin || !isCredentialHeader(h.first))
            setHeaderIn(headers, h.first, h.second);
    }
    for (const auto &h : hop.headers)
        setHeaderIn(headers, h.first, h.second);
    // Nulls are filtered only after the merge, since a null in a stronger layer must first
    // displace the weaker value. If the caller gives "Accept: x" and a hook sets "accept" to null,
    // no such header goes out. The content type goes too once a redirect has dropped the body it
    // described.
    HttpHeaders out;
    for (const auto &h : std::as_const(headers)) {
        if (h.second.isNull() || (bodyDropped && sameName(h.first, "content-type")))
            continue;
        out.append(h);
    }
    return out;
}

ApiErrorKind kindOf(HttpWireFailure failure)
{
    switch (failure) {
    case HttpWireFailure::Unreachable:
        return ApiErrorKind::Connection;
    // The company server was not reached: the offline paths keep the work and the sign-in.
    case HttpWireFailure::ProxyAuthentication:
        return ApiErrorKind::Connection;
    case HttpWireFailure::Timeout:
        return ApiErrorKind::Timeout;
    case HttpWireFailure::Cancelled:
        return ApiErrorKind::Cancelled;
    case HttpWireFailure::Malformed:
    case HttpWireFailure::TooLarge:
        return ApiErrorKind::BadResponse;
    case HttpWireFailure::Tls:
        return ApiErrorKind::Certificate;
    // The transport could not use the request itself, which none of the more specific kinds
    // describes.
    case HttpWireFailure::BadRequest:
        break;
    }
    return ApiErrorKind::Other;
}

// Sends one hop and waits for its answer; throws ApiError when no answer came.
QCoro::Task<HttpWireAnswer> sendHop(Exchange exchange, HttpWireRequest wire, ApiRequest request)
{
    // All three parameters are taken by value because the coroutine outlives the call: a reference
    // could dangle while the answer is awaited.
    const auto token = request.cancelToken;
    // Checked before each hop, so a token cancelled between two redirects, or by a hop hook, stops
    // the next request from starting.
    if (token && token->isCancelled())
        throw cancelledError(request);
    try {
        // Awaited inside the try, so that a failure which arrives after the suspension is still
        // translated into an ApiError.
        co_return co_await exchange.transport->exchange(std::move(wire), exchange.settings, token);
    } catch (const HttpWireError &e) {
        if (e.kind() == HttpWireFailure::Cancelled)
            throw cancelledError(request);
        throw ApiError(kindOf(e.kind()), QString::fromUtf8(e.what()), request);
    }
}

QByteArray firstValue(const HttpHeaders &headers, const char *lowerName)
{
    for (const auto &h : headers) {
        if (h.first == lowerName)
            return h.second;
    }
    return {};
}

// The last hop's answer as the caller gets it, or the failure it makes.
ApiResponse finalAnswer(HttpWireAnswer answer, ApiHop hop, QString finalUrl, ApiRequest request)
{
    // Decoding comes before the status check, so that an error answer also carries its decoded
    // body. The request is copied into the response, because the errors below need it as well.
    ApiResponse response;
    response.status = hop.status;
    response.rawBody = std::move(answer.body);
    response.headers = std::move(hop.answerHeaders);
    response.finalUrl = std::move(finalUrl);
    response.request = request;

    // The caller's test replaces the 2xx rule completely: if it accepts 404, a 404 is returned as
    // a normal response.
    const bool accepted = request.options.acceptStatus
            ? request.options.acceptStatus(response.status)
            : (response.status >= 200 && response.status <= 299);

    // Kept and not thrown at once, because an unaccepted status is the more telling failure and is
    // reported first.
    std::optional<QString> decodeError;
    switch (request.options.responseType) {
    case ResponseType::Bytes:
        response.data = response.rawBody;
        break;
    case ResponseType::PlainText:
        response.data = QString::fromUtf8(response.rawBody);
        break;
    case ResponseType::Json:
        // An empty body, as with a 204, is no decoding error: the data keeps its default value.
        if (response.rawBody.isEmpty())
            break;
        try {
            response.data = parseJson(response.rawBody);
        } catch (const JsonParseError &e) {
            // A page that does not claim to be JSON (a maintenance page, an error page) is
            // handed over as text.
            if (declaresJson(firstValue(response.headers, "content-type")))
                decodeError = e.reason();
            else
                response.data = QString::fromUtf8(response.rawBody);
        }
        break;
    }

    if (!accepted) {
        // Malformed JSON in an error answer is attached as text, so the one handling the error can
        // still read what the server said.
        if (decodeError)
            response.data = QString::fromUtf8(response.rawBody);
        // Read before the call, since the order in which arguments are evaluated is not fixed and
        // one of them moves the response away.
        const int status = response.status;
        throw ApiError(ApiErrorKind::BadResponse,
                       QStringLiteral("Status %1 is not accepted").arg(status), request,
                       std::move(response));
    }
    if (decodeError) {
        const QString why = QStringLiteral("Answer is not valid JSON: %1").arg(*decodeError);
        // No half-usable data goes with the error; the bytes received remain in rawBody.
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

    // Encoded once, before the first hop. A redirect that keeps the body sends these same bytes
    // again, so files are not read twice.
    QByteArray body;
    // A form takes precedence: if a body is set as well, it is not sent.
    if (request.multipart) {
        const QByteArray boundary = newBoundary();
        body = encodeMultipart(*request.multipart, boundary, request);
        // The header must name the very boundary used in the body, or the server cannot split the
        // parts. Being set on the request, it replaces any content type the caller or a request
        // hook gave.
        request.setHeader("content-type", "multipart/form-data; boundary=" + boundary);
    } else if (!request.body.isNull()) {
        try {
            body = toJson(request.body);
        } catch (const std::exception &e) {
            throw ApiError(ApiErrorKind::Other, QString::fromUtf8(e.what()), request);
        }
    }

    // The address first asked for stays fixed for the whole loop: crossing and body checks compare
    // with it, not with the previous hop. It must be absolute, with a host and an HTTP or HTTPS
    // scheme, or the request fails before anything is sent.
    const QUrl origin = request.url();
    if (!origin.isValid() || origin.isRelative() || origin.host().isEmpty()
        || (origin.scheme() != QLatin1String("http")
            && origin.scheme() != QLatin1String("https"))) {
        throw ApiError(ApiErrorKind::Other,
                       QStringLiteral("Invalid request address: %1").arg(addressForErrors(origin)),
                       request);
    }

    QUrl url = origin;
    QByteArray method = request.method;
    // POST and PUT always carry a body, if only an empty one, so a length goes out.
    bool withBody
            = request.multipart || !request.body.isNull() || method == "POST" || method == "PUT";
    bool bodyDropped = false;
    bool crossed = false;
    // The location of the last redirect followed, as the server gave it.
    QString lastLocation;

    // Ends by returning the final answer or by throwing. Index 0 is the request itself and
    // redirects are refused from index 5 on, so at most five are followed and six requests sent.
    for (int index = 0;; ++index) {
        ApiHop hop;
        hop.index = index;
        hop.method = method;
        hop.url = url;
        // Once set it stays set: after going from A to B and back to A, the caller's headers are
        // still withheld.
        crossed = crossed || !sameOrigin(url, origin);
        hop.crossedOrigin = crossed;
        for (const auto &hook : exchange.hooks) {
            if (auto rejected = runStep([&] { hook->onHopRequest(request, hop); }, request))
                throw HopRejected{std::move(*rejected)};
        }

        HttpWireRequest wire;
        wire.method = method;
        wire.url = hop.url;
        wire.headers = hopHeaders(request, hop, bodyDropped);
        // Copied, not moved, as a 307 or 308 may need the same body for the next hop.
        if (withBody)
            wire.body = body;
        HttpWireAnswer answer = co_await sendHop(exchange, std::move(wire), request);

        hop.status = answer.status;
        hop.answerHeaders = answer.headers;
        std::optional<QString> refused;
        QByteArray location;
        // With following turned off, or without a usable Location, the 3xx answer is final;
        // finalAnswer then rejects it unless the caller's acceptStatus takes it.
        if (request.options.followRedirects && isRedirect(hop.status)) {
            const QList<QByteArray> locations = hop.answerValues("location");
            if (!locations.isEmpty() && !locations.first().isEmpty()) {
                location = locations.first();
                const QUrl target = url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
                const bool keepsBody = hop.status == 307 || hop.status == 308;
                if (index >= kMaxRedirects)
                    refused = QStringLiteral("Too many redirects");
                else
                    refused = refusedRedirect(url, target);
                // The body was meant for the server asked, not for whoever it sends us to.
                if (!refused && keepsBody && withBody && !sameOrigin(target, origin))
                    refused = QStringLiteral(
                            "Redirect of the request body to another server refused");
                if (!refused)
                    hop.next = target;
            }
        }

        // Runs before a refusal is thrown, so the hooks see each answer received, even one whose
        // redirect is not followed; hop.next is empty then. A hook's rejection takes the place of
        // the refusal.
        for (const auto &hook : exchange.hooks) {
            if (auto rejected = runStep([&] { hook->onHopAnswer(request, hop); }, request))
                throw HopRejected{std::move(*rejected)};
        }
        if (refused)
            throw ApiError(ApiErrorKind::Other, *refused, request);

        if (hop.next.isEmpty()) {
            // After redirects this is the Location text exactly as the server sent it, which may
            // be relative; without any, it is the address asked.
            QString finalUrl = lastLocation.isEmpty() ? url.toString() : lastLocation;
            co_return finalAnswer(std::move(answer), std::move(hop), std::move(finalUrl), request);
        }

        lastLocation = QString::fromUtf8(location);
        url = hop.next;
        // After 301, 302 or 303 the request goes on as a GET, whatever its method was. The body is
        // gone for good: a POST answered by 302 and then 307 sends its third request as a GET
        // without a body.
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

ApiClient::ApiClient(QUrl baseUrl) : d(std::make_unique<Impl>())
{
    d->baseUrl = std::move(baseUrl);
    d->transport = std::make_shared<HttpTransport>();
}

// Defined here, where Impl is a complete type, as the unique_ptr needs to delete it.
ApiClient::~ApiClient() = default;

ApiClient &ApiClient::shared()
{
    // Never destroyed: requests may still be finishing while the process exits, after the
    // application object is gone. The base address is the environment's, which must be set by
    // then (Environment::config() throws otherwise, and the client is not made).
    static ApiClient *client = [] {
        // Runs once, on first use. If it throws, the static stays uninitialized and the next call
        // tries again.
        auto *made = new ApiClient(QUrl(Environment::instance().apiHost()));
        const EnvironmentConfig &config = Environment::instance().config();
        made->setMaxAnswerBytes(config.maxAnswerBytes);
        made->setRequestDeadline(config.requestDeadlineS * 1000);
        if (!config.trustedAuthoritiesFile.isEmpty())
            made->addTrustedCertificates(readTrustedAuthorities(config.trustedAuthoritiesFile));
        return made;
    }();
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
    // A null hook is dropped here, because the loops call each entry without checking it.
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

void ApiClient::setRequestDeadline(int ms)
{
    // In milliseconds, for the whole request with its redirects. Zero or less means no deadline,
    // since send then creates none.
    d->deadlineMs = ms;
}

void ApiClient::setMaxAnswerBytes(qint64 bytes)
{
    d->maxAnswerBytes = bytes;
}

void ApiClient::addTrustedCertificates(const QList<QSslCertificate> &certificates)
{
    // Returning early keeps the current transport, and with it the connections it holds open.
    if (certificates.isEmpty())
        return;
    d->extraCas.append(certificates);
    // Connections are kept by address: later requests get a fresh transport, so that none uses
    // a connection made with the old trust, and the old one goes once its last request ends.
    d->transport = std::make_shared<HttpTransport>(d->extraCas);
}

const QList<QSslCertificate> &ApiClient::trustedCertificates() const
{
    return d->extraCas;
}

QList<QSslCertificate> readTrustedAuthorities(const QString &path)
{
    // Far more than any bundle of authorities.
    constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    // Every refusal logs its reason and gives an empty list instead of throwing;
    // addTrustedCertificates ignores such a list, so a bad file does not keep the client from
    // being made.
    const auto refused = [&path](const QString &why) {
        qCWarning(lcHttp).noquote() << QStringLiteral("The trusted authorities file %1 %2: only "
                                                      "the system's authorities are trusted")
                                               .arg(path, why);
        return QList<QSslCertificate>();
    };
    QFile file(path);
    if (!file.exists())
        return refused(QStringLiteral("does not exist"));
    if (file.size() > kMaxBytes)
        return refused(QStringLiteral("is larger than 4 MB"));
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    const QByteArray pem = file.read(kMaxBytes);
    QList<QSslCertificate> found = QSslCertificate::fromData(pem, QSsl::Pem);
    // Counting the opening markers shows how many certificates the file meant to hold. With three
    // markers and two usable certificates, the warning speaks of 1 of 3. Null entries are removed
    // first, so that they count as unreadable.
    const qsizetype blocks = pem.count("-----BEGIN CERTIFICATE-----");
    found.removeIf([](const QSslCertificate &c) { return c.isNull(); });
    if (found.isEmpty())
        return refused(QStringLiteral("holds no PEM certificate"));
    if (found.size() < blocks)
        qCWarning(lcHttp).noquote() << QStringLiteral("The trusted authorities file %1: %2 of its "
                                                      "%3 certificates cannot be read and are left "
                                                      "out")
                                               .arg(path)
                                               .arg(blocks - found.size())
                                               .arg(blocks);
    QStringList names;
    for (const QSslCertificate &c : std::as_const(found)) {
        const QStringList cn = c.subjectInfo(QSslCertificate::CommonName);
        names.append(cn.isEmpty() ? c.subjectDisplayName() : cn.join(u' '));
        // Only a warning: an expired authority stays in the returned list.
        if (c.expiryDate() < QDateTime::currentDateTimeUtc())
            qCWarning(lcHttp).noquote()
                    << "A trusted authority of" << path << "has expired:" << names.last();
    }
    qCInfo(lcHttp).noquote() << "Trusted beside the system's authorities, from" << path << ":"
                             << names.join(QLatin1String(", "));
    return found;
}

namespace {

ApiRequest makeRequest(QByteArray method, QString path, RequestOptions options)
{
    // The base address is left out on purpose: send fills it in, so the one in force at sending
    // counts.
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
    // The JSON body stays null, so transfer takes the form branch.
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
    // Everything is copied before the first suspension; after that the coroutine no longer touches
    // the client.
    exchange.hooks = d->hooks;
    exchange.transport = d->transport;
    exchange.settings.connectMs = d->connectMs;
    exchange.settings.receiveMs = d->receiveMs;
    exchange.settings.maxAnswerBytes = d->maxAnswerBytes;
    // Shared, because each hop gets its own copy of the exchange: all copies point to this one
    // deadline, so redirects do not start a new one.
    if (d->deadlineMs > 0)
        exchange.settings.deadline = std::make_shared<HttpDeadline>(d->deadlineMs);
    request.baseUrl = d->baseUrl;
    // A separate copy, as the exchange is moved into transfer while the closing hooks still need
    // the list.
    const auto hooks = exchange.hooks;

    // The first rejection ends the request before anything is sent. Later hooks do not see it, and
    // the error hooks do not run.
    for (const auto &hook : hooks) {
        if (auto rejected = runStep([&] { hook->onRequest(request); }, request))
            throw std::move(*rejected);
    }

    // The outcome is stored and the closing hooks run after the try, so that what they throw
    // reaches the caller and is not caught by the handlers here.
    std::optional<ApiError> failure;
    std::optional<ApiResponse> response;
    try {
        // Passed as a copy, because the last handler still needs the request to build its error.
        response = co_await transfer(std::move(exchange), request);
    } catch (HopRejected &rejected) {
        throw std::move(rejected.error);
    } catch (const ApiError &e) {
        failure = e;
    } catch (const std::exception &e) {
        failure = ApiError(ApiErrorKind::Other, QString::fromUtf8(e.what()), request);
    }

    // A hook that rejects turns a good answer into a failure at once: the remaining hooks are
    // skipped and onError is not called for it.
    if (response) {
        for (const auto &hook : hooks) {
            if (auto rejected = runStep([&] { hook->onResponse(*response); }, response->request))
                throw std::move(*rejected);
        }
        co_return std::move(*response);
    }

    // An error thrown by a hook replaces the original one and stops the rest. If none throws, the
    // stored failure goes to the caller.
    for (const auto &hook : hooks) {
        if (auto rejected = runStep([&] { hook->onError(*failure); }, failure->request()))
            throw std::move(*rejected);
    }
    throw std::move(*failure);
}

} // namespace tarvik
