#pragma once

// Small helpers shared by the tests of the HTTP client and of the repositories.

#include "config/api_client.h"
#include "core/async.h"
#include "core/json.h"
#include "support/record_test_helpers.h"

#include <QTcpServer>
#include <QUrl>

#include <gtest/gtest.h>

namespace tarvik::testing {

// An address on this machine where nothing listens: a port just given back by the system.
inline QUrl unreachableBaseUrl()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) {
        ADD_FAILURE() << "no loopback port to probe";
        return QUrl();
    }
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// The test's own client, hooks cleared, sends to `baseUrl` with time-outs tests can wait out.
inline void pointClientAt(ApiClient &client, const QUrl &baseUrl)
{
    client.clearHooks();
    client.setBaseUrl(baseUrl);
    client.setTimeouts(5000, 5000);
}

// The ApiError a request ends with; a request that succeeds fails the test.
inline ApiError failureOf(QCoro::Task<ApiResponse> task)
{
    try {
        runSync(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    ADD_FAILURE() << "request succeeded";
    return ApiError(ApiErrorKind::Other, QString(), ApiRequest());
}

} // namespace tarvik::testing
