#pragma once

#include "core/utils/text_span.h"

namespace tarvik {

// The style of a highlighted occurrence: bold (700), black.
TextStyle highlightStyle();

// The text as spans in which every case-insensitive occurrence of the query is bold and black,
// found left to right without overlap. An empty query, or one that does not occur, gives a single
// plain span. The spans keep the text's own case.
TextSpans highlightOccurrences(const QString &text, const QString &query);

} // namespace tarvik
