#pragma once

// Small helpers shared by the tests of the HTTP client and of the repositories.

#include "config/api_client.h"
#include "core/async.h"
#include "core/json.h"

#include <gtest/gtest.h>

namespace tarvik::testing {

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

// A JSON object written in a test.
inline ValueMap jsonObject(const char *json)
{
    return parseJson(QByteArray(json)).toMap();
}

} // namespace tarvik::testing
