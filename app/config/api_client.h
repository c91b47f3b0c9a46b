#pragma once

// The one HTTP client of the process. Every server call goes through it and through its hooks
// (maintenance, cookies, logging), so they all get the same treatment.

#include "core/value.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QSslCertificate;

namespace tarvik {

using HttpHeader = QPair<QByteArray, QByteArray>;
using HttpHeaders = QList<HttpHeader>;

// Shared by the requests it is attached to; cancelling it ends all of them as cancelled.
class CancelToken : public QObject
{
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    // Idempotent.
    void cancel();

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// A multipart form-data body: text fields and file parts, each list in its own order, fields
// first on the wire.
struct MultipartForm
{
    struct Field
    {
        QString name;
        QString value;
    };
    struct FilePart
    {
        QString field;
        // Read when the request is sent.
        QString path;
        // The path's last segment when empty.
        QString fileName;
        // Looked up from the file name's extension when empty; "application/octet-stream" when
        // the extension is unknown.
        QString contentType;
    };
    QList<Field> fields;
    QList<FilePart> files;

    // The text form of a value: integers in decimal, flags "true"/"false", null as "".
    void addField(const QString &name, const Value &value);
    void addFile(FilePart part) { files.append(std::move(part)); }
};

enum class ResponseType : quint8 {
    Json, // decoded JSON; an empty body is null
    PlainText, // the body as text
    Bytes, // the body as bytes
};

struct RequestOptions
{
    ResponseType responseType = ResponseType::Json;
    // Which statuses count as success; 200 to 299 when unset.
    std::function<bool(int)> acceptStatus;
    // At most 5 redirects, never from HTTPS to a less safe address. 301, 302 and 303 go on as a
    // GET without body; 307 and 308 keep the method and body, and fail the request when they
    // would take a body to another origin (scheme, host, port) than the request's.
    bool followRedirects = true;
    // Sent as they are (the hooks may overwrite some), to the request's own origin only: a hop
    // to another origin, and every hop after it, carries none of them.
    HttpHeaders headers;
};

struct ApiRequest
{
    QByteArray method; // "GET", "POST", "PUT", "DELETE"
    // Relative to the base URL; may already hold a "?query".
    QString path;
    // Appended after "?" (or "&"): text form of each value, null as the key alone, a list as one
    // pair per element under the same key; keys and values percent-encoded.
    ValueMap query;
    // A map or list sent as JSON; null for no body.
    Value body;
    std::optional<MultipartForm> multipart;
    RequestOptions options;
    // Header changes made by hooks (content type, platform, cookie). A change replaces every
    // earlier header of its name, the caller's included. On a hop to another origin they go
    // out too, but for credentials (Authorization, Proxy-Authorization, Cookie, X-Api-Key).
    HttpHeaders headers;
    // Attached by the maintenance hook.
    std::shared_ptr<CancelToken> cancelToken;
    // The client's base URL, filled in before the hooks run.
    QUrl baseUrl;
    // Which sign-in session the request was sent in, stamped by the logging hook; not sent.
    quint64 sessionEpoch = 0;

    // The full URL once the base URL is known.
    QUrl url(const QUrl &base) const;
    QUrl url() const { return url(baseUrl); }
    void setHeader(const QByteArray &name, const QByteArray &value);
    // The value that goes out: a hook's change, else the caller's; empty when absent.
    QByteArray header(const QByteArray &name) const;
    // Every value of that name that goes out: a hook's change, else all of the caller's.
    QList<QByteArray> headerValues(const QByteArray &name) const;
};

struct ApiResponse
{
    int status = 0;
    // Decoded as the request's response type asked.
    Value data;
    QByteArray rawBody;
    // Names lower-cased, repeated headers kept in order.
    HttpHeaders headers;
    // The request's URL, or the location of the last redirect followed as the server gave it
    // (possibly relative).
    QString finalUrl;
    // The request as sent.
    ApiRequest request;

    QList<QByteArray> headerValues(const QByteArray &lowerName) const;
};

enum class ApiErrorKind : quint8 {
    Cancelled, // cancelled, or refused in maintenance mode
    BadResponse, // an answer with a status outside the accepted ones, or a body that cannot be
                 // decoded
    Connection, // socket-level: the network or the server is unreachable
    Timeout, // no connection or no answer within the time-out
    Certificate, // no secure channel: a certificate not trusted or not naming the server (a
                 // captive portal, a gateway that inspects TLS)
    Other,
};

class ApiError : public std::exception
{
public:
    ApiError(ApiErrorKind kind, QString payload, ApiRequest request,
             std::optional<ApiResponse> response = std::nullopt);

    ApiErrorKind kind() const { return m_kind; }
    // What the hooks or the network layer said ("Maintenance mode active", ...).
    const QString &payload() const { return m_payload; }
    const ApiRequest &request() const { return m_request; }
    const std::optional<ApiResponse> &response() const { return m_response; }
    // The answer's status, 0 without an answer.
    int status() const { return m_response ? m_response->status : 0; }
    // The test the offline paths take: the request did not reach the server, or no answer came
    // back in time (a weak signal, a dead Wi-Fi, a hanging proxy), or whoever answered could not
    // prove to be the server (a captive portal). Either way the work is kept on the device, so a
    // time-out or a certificate counts as unreachable just as a refused connection does.
    bool isSocketError() const
    {
        return m_kind == ApiErrorKind::Connection || m_kind == ApiErrorKind::Timeout
                || m_kind == ApiErrorKind::Certificate;
    }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    ApiErrorKind m_kind;
    QString m_payload;
    ApiRequest m_request;
    std::optional<ApiResponse> m_response;
    QByteArray m_what;
};

// One exchange of a request with a server: first with the request's own address, then once for
// each redirect followed.
struct ApiHop
{
    // 0 for the request's own address.
    int index = 0;
    QByteArray method;
    QUrl url;
    // This hop, or one before it, goes to another origin than the request's: the caller's own
    // headers stay behind from here on.
    bool crossedOrigin = false;
    // Sent on this hop only, over the request's headers; a null value sends none of that name.
    HttpHeaders headers;

    // Once the answer is in: its status and headers (names lower-cased, repeats kept in order).
    int status = 0;
    HttpHeaders answerHeaders;
    // Where the request goes next, resolved against `url`; empty unless this answer is a
    // redirect that will be followed.
    QUrl next;

    void setHeader(const QByteArray &name, const QByteArray &value);
    QList<QByteArray> answerValues(const QByteArray &lowerName) const;
};

// A hook step passes by returning and rejects by throwing an ApiError (or anything else, which
// the client wraps as kind Other). Hooks run in the order they were added, each on every step.
// The request steps run once: onRequest before anything is sent, then onResponse or onError at
// the end. The hop steps run for every hop, so that each redirect gets the same checks; a
// rejection there ends the request without onError.
class RequestHook
{
public:
    virtual ~RequestHook() = default;
    virtual void onRequest(ApiRequest &request) { Q_UNUSED(request); }
    virtual void onResponse(ApiResponse &response) { Q_UNUSED(response); }
    virtual void onError(ApiError &error) { Q_UNUSED(error); }
    // Just before the hop goes out.
    virtual void onHopRequest(const ApiRequest &request, ApiHop &hop)
    {
        Q_UNUSED(request);
        Q_UNUSED(hop);
    }
    // As soon as the hop's answer is in, before the next hop or the end of the request.
    virtual void onHopAnswer(const ApiRequest &request, const ApiHop &hop)
    {
        Q_UNUSED(request);
        Q_UNUSED(hop);
    }
};

// The certificates of a PEM file, for addTrustedCertificates. A file that is missing, cannot be
// read or holds no certificate gives none and is said in the log: the system's authorities still
// hold.
QList<QSslCertificate> readTrustedAuthorities(const QString &path);

// For queries written into the path: the value's text form (integers in decimal, flags
// "true"/"false"), percent-encoded as one query value ("&", "#", "=", "+" and spaces included).
QString encodeQueryValue(const Value &value);

class ApiClient
{
public:
    explicit ApiClient(QUrl baseUrl = QUrl());
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    // `apiClient`: the process's client, created at first use with the environment's apiHost as
    // base address. Throws std::logic_error, and makes no client, before Environment::initConfig.
    static ApiClient &shared();

    // Tests point a client at their own server; the program keeps the environment's address.
    void setBaseUrl(QUrl baseUrl);
    const QUrl &baseUrl() const;
    void addHook(std::shared_ptr<RequestHook> hook);
    void clearHooks();
    // 50 s each unless changed (tests shorten them). The receive time-out is the longest silence
    // of the server once connected.
    void setTimeouts(int connectMs, int receiveMs);
    // The longest a request may take as a whole, redirects and a second attempt included (see
    // HttpDeadline for what a large upload or download adds): a server that drips its answer, or
    // keeps sending interim answers, fails it as a time-out. 180 s unless changed (0: none); the
    // shared client takes the environment's.
    void setRequestDeadline(int ms);
    // An answer larger than this, on the wire or once unpacked, fails as a bad response before
    // it is read whole. 64 MB unless changed; the shared client takes the environment's.
    void setMaxAnswerBytes(qint64 bytes);
    // Trusted for HTTPS on top of the system's authorities (a private company authority, a test
    // one). Certificate and host-name checks always stay on. Requests started later use it, on
    // new connections; running requests finish with the trust they started with.
    void addTrustedCertificates(const QList<QSslCertificate> &certificates);
    // What addTrustedCertificates added, for the other clients that reach the same authorities.
    const QList<QSslCertificate> &trustedCertificates() const;

    QCoro::Task<ApiResponse> get(QString path, ValueMap query = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> post(QString path, Value body, RequestOptions options = {});
    QCoro::Task<ApiResponse> post(QString path, MultipartForm form, RequestOptions options = {});
    QCoro::Task<ApiResponse> put(QString path, Value body, RequestOptions options = {});
    QCoro::Task<ApiResponse> del(QString path, ValueMap query = {}, RequestOptions options = {});
    // Throws ApiError.
    QCoro::Task<ApiResponse> send(ApiRequest request);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tarvik
