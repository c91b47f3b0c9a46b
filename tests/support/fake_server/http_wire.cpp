/*
 * Turns raw HTTP/1.x request bytes into a RecordedRequest and turns answers and server-sent events
 * back into bytes, with no socket or stored state of its own. Reading is restartable: readRequest
 * scans the buffer from its start on each call and reports bad input, a finished request, or
 * neither when more bytes are needed. The head is read first, then a chunked or counted body, and
 * then the target is split and decoded and form-data bodies are divided into parts. A caller keeps
 * unread bytes in the buffer and, after a finished request, uses the consumed count to find the
 * next one.
 */
#include "support/fake_server/http_wire.h"

#include <QUrl>

namespace tarvik::testing::wire {

namespace {

// Letters and digits are compared by range, so the result does not depend on the locale; the
// remaining characters are the punctuation HTTP permits in a token.
bool isTokenChar(char c)
{
    static const QByteArray extra = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || extra.contains(c);
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// The next line starting at `from`, without its line end; -1 in `next` when no full line yet.
QByteArray takeLine(const QByteArray &buffer, qsizetype from, qsizetype &next)
{
    // A bare LF ends a line as well as CRLF. For "GET\r\n" read from 0, lf is 4, next becomes 5
    // and end drops to 3, giving "GET". The check against `from` keeps the CR test inside this
    // line.
    const qsizetype lf = buffer.indexOf('\n', from);
    if (lf < 0) {
        next = -1;
        return {};
    }
    next = lf + 1;
    qsizetype end = lf;
    if (end > from && buffer.at(end - 1) == '\r')
        --end;
    return buffer.mid(from, end - from);
}

// Digits alone are accepted: no sign, space or empty text. Eighteen digits stay below the qint64
// limit of about 9.2e18, so the multiplication cannot overflow. On failure `value` may hold a
// partial number, so it is meaningful only when this returns true.
bool parseDecimal(const QByteArray &text, qint64 &value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool parseHex(const QByteArray &text, qint64 &value)
{
    // Fifteen hex digits are 60 bits, which fits a positive qint64.
    if (text.isEmpty() || text.size() > 15)
        return false;
    bool ok = false;
    value = text.toLongLong(&ok, 16);
    // toLongLong takes a leading sign, and "-0" would pass the range test as 0, so signs are
    // refused by looking at the text.
    return ok && value >= 0 && !text.startsWith('+') && !text.startsWith('-');
}

ReadResult bad(QByteArray error, int status = 400)
{
    ReadResult r;
    r.status = ReadStatus::Bad;
    r.error = std::move(error);
    r.errorStatus = status;
    return r;
}

// Reads header lines from `pos` up to the empty line; `pos` ends after it.
// Returns false with `error` set on a malformed line; `complete` is false when more data is needed.
bool readHeaderLines(const QByteArray &buffer, qsizetype &pos, HeaderList &headers, bool &complete,
                     QByteArray &error)
{
    // Running out of data is not an error: the result is then true with `complete` false. `pos`
    // and `headers` have advanced past the lines read so far, so a caller has to discard them and
    // start over when more bytes arrive.
    complete = false;
    while (true) {
        qsizetype next = 0;
        const QByteArray line = takeLine(buffer, pos, next);
        if (next < 0)
            return true;
        pos = next;
        if (line.isEmpty()) {
            complete = true;
            return true;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            error = "folded header lines are not accepted";
            return false;
        }
        // A line without a colon yields an empty name, which isToken refuses. A space before the
        // colon, as in "Host : x", is refused too, because a space is not a token character.
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon < 0 ? QByteArray() : line.left(colon);
        if (!isToken(name)) {
            error = "malformed header line: " + line.left(80);
            return false;
        }
        // Names are stored in lower case because later lookups compare them exactly. Repeated
        // headers stay as separate entries in arrival order.
        headers.append({name.toLower(), line.mid(colon + 1).trimmed()});
    }
}

// An absent header and one with an empty value look the same to the caller.
QByteArray firstValue(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first == name)
            return h.second;
    }
    return {};
}

// `token` must be passed in lower case, since just the list items are lowered. For example,
// "Keep-Alive, Upgrade" contains "keep-alive".
bool hasToken(const QByteArray &listValue, const QByteArray &token)
{
    for (const QByteArray &item : listValue.split(',')) {
        if (item.trimmed().toLower() == token)
            return true;
    }
    return false;
}

QString decodeComponent(QByteArray text, bool plusIsSpace)
{
    // Plus signs are replaced before percent-decoding, so an encoded plus survives: "a+b%2Bc"
    // becomes "a b+c". In the other order both would end up as spaces.
    if (plusIsSpace)
        text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

} // namespace

QList<QPair<QString, QString>> decodeQuery(const QByteArray &rawQuery)
{
    QList<QPair<QString, QString>> items;
    if (rawQuery.isEmpty())
        return items;
    // Splitting comes before decoding, so an encoded "&" or "=" stays inside its key or value. The
    // first "=" divides a pair: "a=1&&b&a=2=3" gives a with "1", b with no value, and a again with
    // "2=3".
    for (const QByteArray &pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decodeComponent(pair, true), QString()});
        else
            items.append({decodeComponent(pair.left(eq), true),
                          decodeComponent(pair.mid(eq + 1), true)});
    }
    return items;
}

// `out` is left untouched until the whole request has been read, so it is meaningful only with a
// Ready result. Bytes after `consumed` belong to whatever follows, such as a pipelined request.
ReadResult readRequest(const QByteArray &buffer, RecordedRequest &out)
{
    ReadResult result;
    qsizetype pos = 0;
    // Empty lines before a request line are tolerated.
    QByteArray requestLine;
    while (true) {
        qsizetype next = 0;
        requestLine = takeLine(buffer, pos, next);
        if (next < 0) {
            // The limit also applies to a line that has not ended yet; otherwise a request line
            // without a line end could grow the buffer without bound.
            if (buffer.size() - pos > maxHeadBytes)
                return bad("request head too large", 431);
            return result;
        }
        pos = next;
        if (!requestLine.isEmpty())
            break;
    }
    // Exactly one space must separate the words: a doubled space produces an empty fourth word and
    // the line is refused.
    const QList<QByteArray> words = requestLine.split(' ');
    if (words.size() != 3 || !isToken(words[0]) || words[1].isEmpty()
        || !words[2].startsWith("HTTP/1."))
        return bad("malformed request line: " + requestLine.left(80));
    const bool http10 = words[2] == "HTTP/1.0";

    HeaderList headers;
    bool complete = false;
    QByteArray error;
    if (!readHeaderLines(buffer, pos, headers, complete, error))
        return bad(error);
    if (!complete) {
        if (buffer.size() > maxHeadBytes)
            return bad("request head too large", 431);
        return result;
    }
    // A head that arrives whole in one read skips the size check above, so its length is checked
    // again here, where `pos` is the end of the head.
    if (pos > maxHeadBytes)
        return bad("request head too large", 431);
    // These fields are set before the body is examined, so a result that still waits for body
    // bytes already carries them. That lets a caller answer "Expect: 100-continue" while the
    // client holds its body back.
    result.headComplete = true;
    result.expectsContinue = firstValue(headers, "expect").toLower() == "100-continue";

    const QByteArray connection = firstValue(headers, "connection");
    // The defaults differ by version: HTTP/1.0 closes unless "keep-alive" is given, other HTTP/1.x
    // versions stay open unless "close" is given.
    result.keepAlive = http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");

    QByteArray body;
    const QByteArray transferEncoding = firstValue(headers, "transfer-encoding");
    if (!transferEncoding.isEmpty()) {
        const QList<QByteArray> codings = transferEncoding.toLower().split(',');
        if (codings.size() != 1 || codings.front().trimmed() != "chunked")
            return bad("unsupported transfer encoding: " + transferEncoding, 501);
        // Chunks are located first and copied once the body is complete: a body arriving in
        // many reads is scanned again on each, and must not be copied again on each.
        QList<QPair<qsizetype, qsizetype>> chunks;
        // At the top of the loop `pos` stands at a chunk size line. For "5\r\nhello\r\n0\r\n\r\n"
        // counted from 0, the first pass has next 3 and size 5, records {3, 5} and moves `pos` to
        // 10; the zero chunk and the empty line then end the body at 15.
        qint64 total = 0;
        while (true) {
            qsizetype next = 0;
            const QByteArray sizeLine = takeLine(buffer, pos, next);
            if (next < 0)
                return result;
            // Chunk extensions after a semicolon are dropped, so "1A;x=y" means 26 bytes.
            const qsizetype semicolon = sizeLine.indexOf(';');
            qint64 size = 0;
            if (!parseHex((semicolon < 0 ? sizeLine : sizeLine.left(semicolon)).trimmed(), size))
                return bad("malformed chunk size: " + sizeLine.left(40));
            // The announced size is counted before its data is awaited, so an oversized body is
            // refused without being buffered first.
            total += size;
            if (total > maxBodyBytes)
                return bad("request body too large", 413);
            // The zero chunk ends the data, but the request lasts until the empty line after the
            // trailers. Trailer fields join the same list, after the headers of the head.
            if (size == 0) {
                pos = next;
                bool trailersDone = false;
                if (!readHeaderLines(buffer, pos, headers, trailersDone, error))
                    return bad(error);
                if (!trailersDone)
                    return result;
                break;
            }
            // The extra 2 covers the CRLF after the data, which must be present before the bytes
            // below can be read. Here a bare LF is not accepted.
            if (buffer.size() < next + size + 2)
                return result;
            if (buffer.at(next + size) != '\r' || buffer.at(next + size + 1) != '\n')
                return bad("chunk data is not followed by a line end");
            chunks.append({next, size});
            pos = next + size + 2;
        }
        body.reserve(total);
        for (const auto &chunk : chunks)
            body.append(buffer.constData() + chunk.first, chunk.second);
    } else {
        // Without a content-length header the length stays 0 and the request ends with its head.
        // Repeated headers are accepted when their values agree, since differing lengths would
        // leave the end of the body ambiguous.
        qint64 length = 0;
        bool seen = false;
        for (const auto &h : headers) {
            if (h.first != "content-length")
                continue;
            qint64 value = 0;
            if (!parseDecimal(h.second, value))
                return bad("malformed content-length: " + h.second.left(40));
            if (seen && value != length)
                return bad("conflicting content-length headers");
            seen = true;
            length = value;
        }
        if (length > maxBodyBytes)
            return bad("request body too large", 413);
        // `pos` is at the first body byte, so this compares what has arrived after the head with
        // the announced length.
        if (buffer.size() - pos < length)
            return result;
        body = buffer.mid(pos, length);
        pos += length;
    }

    out = RecordedRequest();
    out.method = words[0];
    out.rawTarget = words[1];
    QByteArray target = words[1];
    // An absolute-form target ("http://host/path") keeps only its path and query.
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    // The fragment is cut before the query is split off, because rawQuery runs to the end of the
    // target: "/x?a=1#f" leaves the query "a=1".
    const qsizetype hash = target.indexOf('#');
    if (hash >= 0)
        target.truncate(hash);
    // The path is separated while still encoded, so "%3F" ends up as a question mark within the
    // path and does not start a query. A plus in the path stays a plus.
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    out.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    out.path = decodeComponent(rawPath, false);
    out.queryItems = decodeQuery(out.rawQuery);
    out.headers = std::move(headers);
    out.body = std::move(body);
    // The lookup reads out.headers, so the headers have to be moved in first. A multipart failure
    // goes into partsError and the request is still reported Ready, with its raw body intact.
    const QByteArray contentType = out.header("content-type");
    if (contentType.toLower().startsWith("multipart/form-data"))
        out.partsError = parseMultipart(contentType, out.body, out.parts);

    result.status = ReadStatus::Ready;
    result.consumed = pos;
    return result;
}

// Text before the first semicolon is skipped, and semicolons inside quotes do not split:
// `form-data; name="a;b"; filename=x.txt` gives name "a;b" and filename "x.txt". A name without
// "=" is kept with an empty value.
HeaderList headerParameters(const QByteArray &value)
{
    HeaderList params;
    qsizetype i = value.indexOf(';');
    if (i < 0)
        return params;
    ++i;
    const qsizetype n = value.size();
    while (i < n) {
        while (i < n && (value[i] == ' ' || value[i] == '\t' || value[i] == ';'))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && value[i] != '=' && value[i] != ';')
            ++i;
        const QByteArray name = value.mid(nameStart, i - nameStart).trimmed().toLower();
        QByteArray paramValue;
        if (i < n && value[i] == '=') {
            ++i;
            while (i < n && (value[i] == ' ' || value[i] == '\t'))
                ++i;
            if (i < n && value[i] == '"') {
                ++i;
                while (i < n && value[i] != '"') {
                    // A backslash is dropped and the character after it is taken literally, so an
                    // escaped quote does not end the value.
                    if (value[i] == '\\' && i + 1 < n)
                        ++i;
                    paramValue.append(value[i]);
                    ++i;
                }
                // With no closing quote this moves `i` one past `n`; the `i < n` tests that follow
                // then end both loops.
                ++i; // closing quote
                while (i < n && value[i] != ';')
                    ++i;
            } else {
                const qsizetype start = i;
                while (i < n && value[i] != ';')
                    ++i;
                paramValue = value.mid(start, i - start).trimmed();
            }
        }
        if (!name.isEmpty())
            params.append({name, paramValue});
    }
    return params;
}

// Returns an empty string on success, otherwise the reason. Parts are appended as they are
// completed, so those before a faulty one remain in `parts` after an error.
QString parseMultipart(const QByteArray &contentType, const QByteArray &body,
                       QList<RecordedPart> &parts)
{
    QByteArray boundary;
    for (const auto &p : headerParameters(contentType)) {
        if (p.first == "boundary")
            boundary = p.second;
    }
    if (boundary.isEmpty())
        return QStringLiteral("multipart content type has no boundary");
    const QByteArray delimiter = "--" + boundary;
    // The CRLF before a boundary belongs to the delimiter, not to the part, so file data ends
    // exactly where it was written.
    const QByteArray innerDelimiter = "\r\n" + delimiter;

    qsizetype pos = 0;
    // Text before the first boundary is ignored. Adding 2 steps over the CRLF, so that `pos` is at
    // the dashes as the loop expects.
    if (!body.startsWith(delimiter)) {
        const qsizetype first = body.indexOf(innerDelimiter);
        if (first < 0)
            return QStringLiteral("multipart body has no boundary line");
        pos = first + 2;
    }
    // Each pass begins with `pos` at a delimiter. Two dashes right after it mark the closing one,
    // and what follows that is ignored.
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return {};
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.mid(pos, 2) != "\r\n")
            return QStringLiteral("multipart boundary line is not followed by a line end");
        pos += 2;
        const qsizetype end = body.indexOf(innerDelimiter, pos);
        if (end < 0)
            return QStringLiteral("multipart body has no closing boundary");
        const QByteArray content = body.mid(pos, end - pos);
        pos = end + 2;

        RecordedPart part;
        qsizetype headerEnd = 0;
        // An immediate empty line means the part has no headers; it is refused further down for
        // lacking a content-disposition.
        if (content.startsWith("\r\n")) {
            headerEnd = 2;
        } else {
            // For the content "A: b\r\n\r\nhi", blank is 4 and headerEnd is 8, so the data is
            // "hi". Taking the first empty line leaves later ones inside the data.
            const qsizetype blank = content.indexOf("\r\n\r\n");
            if (blank < 0)
                return QStringLiteral("multipart part %1 has no end of headers").arg(parts.size());
            headerEnd = blank + 4;
            for (const QByteArray &line : content.left(blank).split('\n')) {
                const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
                const qsizetype colon = trimmed.indexOf(':');
                if (colon <= 0)
                    return QStringLiteral("multipart part %1 has a malformed header line")
                            .arg(parts.size());
                part.headers.append(
                        {trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed()});
            }
        }
        part.data = content.mid(headerEnd);
        bool disposition = false;
        for (const auto &h : part.headers) {
            const QByteArray name = h.first.toLower();
            if (name == "content-type") {
                part.contentType = h.second;
            } else if (name == "content-disposition") {
                if (!h.second.trimmed().toLower().startsWith("form-data"))
                    return QStringLiteral("multipart part %1 is not form-data").arg(parts.size());
                disposition = true;
                QByteArray extendedName;
                for (const auto &p : headerParameters(h.second)) {
                    if (p.first == "name")
                        part.name = QString::fromUtf8(p.second);
                    else if (p.first == "filename")
                        part.fileName = QString::fromUtf8(p.second);
                    else if (p.first == "filename*")
                        extendedName = p.second;
                }
                // RFC 5987 form: charset'language'percent-encoded, preferred when present.
                const qsizetype quote = extendedName.indexOf('\'');
                // For "UTF-8'en'a%20b" the quotes are at 5 and 8, and the text from 9 decodes to
                // "a b". This runs after the parameter loop, so it replaces a plain filename
                // whichever came first. Without two quotes the plain one stands.
                const qsizetype quote2 = quote < 0 ? -1 : extendedName.indexOf('\'', quote + 1);
                if (quote2 > 0)
                    part.fileName = QUrl::fromPercentEncoding(extendedName.mid(quote2 + 1));
            }
        }
        if (!disposition)
            return QStringLiteral("multipart part %1 has no content-disposition").arg(parts.size());
        // Appending comes last, which is why parts.size() in the messages above is the zero-based
        // index of the part being read.
        parts.append(std::move(part));
    }
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // Any other status still gets a non-empty phrase, so a test can answer with an unlisted code.
    default:
        return "Status";
    }
}

QByteArray encodeAnswer(const FakeAnswer &answer, bool headRequest, bool closeAfter)
{
    // These statuses carry no body in HTTP, so both the automatic length and the body are left
    // out; a client would otherwise read stray bytes as the next answer.
    const bool bodyless = (answer.status >= 100 && answer.status < 200) || answer.status == 204
            || answer.status == 304;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
            + reasonPhrase(answer.status) + "\r\n";
    bool framed = false;
    bool hasConnection = false;
    for (const auto &h : answer.headers) {
        const QByteArray name = h.first.toLower();
        // A scripted length or transfer encoding suppresses the automatic Content-Length. The body
        // is then written as given, so a chunked answer must already contain its chunk framing.
        framed = framed || name == "content-length" || name == "transfer-encoding";
        hasConnection = hasConnection || name == "connection";
        out += h.first + ": " + h.second + "\r\n";
    }
    if (!framed && !bodyless)
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (closeAfter && !hasConnection)
        out += "Connection: close\r\n";
    out += "\r\n";
    // A HEAD answer keeps the Content-Length of the full body but sends none of it.
    if (!bodyless && !headRequest)
        out += answer.body;
    return out;
}

QByteArray encodeEvent(const QByteArray &data, const QByteArray &event, const QByteArray &id)
{
    QByteArray out;
    if (!id.isEmpty())
        out += "id: " + id + '\n';
    if (!event.isEmpty())
        out += "event: " + event + '\n';
    QByteArray normalized = data;
    // Line ends are unified before splitting so that no CR is left at the end of a data line:
    // "a\r\nb" becomes "data: a\ndata: b\n". Empty data still produces one data line.
    normalized.replace("\r\n", "\n");
    for (const QByteArray &line : normalized.split('\n'))
        out += "data: " + line + '\n';
    // The empty line ends the event; a client dispatches it only on reading that line.
    out += '\n';
    return out;
}

} // namespace tarvik::testing::wire
