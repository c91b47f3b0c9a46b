#pragma once

// HTTP/1.1 wire reading and writing for the fake server, kept apart from sockets so that it can
// be fed any byte sequence.

#include "support/fake_server/fake_server.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tarvik::testing::wire {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Larger requests are refused rather than buffered without end.
inline constexpr qsizetype maxHeadBytes = 64 * 1024;
inline constexpr qsizetype maxBodyBytes = 64 * 1024 * 1024;

enum class ReadStatus { NeedMore, Ready, Bad };

struct ReadResult
{
    ReadStatus status = ReadStatus::NeedMore;
    qsizetype consumed = 0; // bytes of the buffer that the request took (when Ready)
    bool headComplete = false; // the head has been read, the body may still be missing
    bool expectsContinue = false; // the head asked for "100-continue"
    bool keepAlive = true; // the connection may carry another request after this one
    int errorStatus = 400; // when Bad
    QByteArray error; // when Bad
};

// Reads one request from the start of `buffer`. Fills `out` when the result is Ready.
ReadResult readRequest(const QByteArray &buffer, RecordedRequest &out);

// The query after "?" as decoded pairs in order; "+" reads as a space, as in HTML forms.
QList<QPair<QString, QString>> decodeQuery(const QByteArray &rawQuery);

// Parameters of a header value such as `form-data; name="a"; filename="b"`, names lower-cased.
HeaderList headerParameters(const QByteArray &value);

// Parts of a multipart/form-data body; returns an error text when the body is malformed.
QString parseMultipart(const QByteArray &contentType, const QByteArray &body,
                       QList<RecordedPart> &parts);

QByteArray reasonPhrase(int status);

// Status line, headers and body of an answer. Content-Length is added unless the answer gives its
// own framing; statuses without a body never carry one.
QByteArray encodeAnswer(const FakeAnswer &answer, bool headRequest, bool closeAfter);

// One server-sent event in the stream format.
QByteArray encodeEvent(const QByteArray &data, const QByteArray &event, const QByteArray &id);

} // namespace tarvik::testing::wire
