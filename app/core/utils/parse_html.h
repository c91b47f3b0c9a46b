#pragma once

// HTML fragments from the server (rich-text labels) read as text. A small tolerant reader, not a
// browser: elements, text, character references and comments; the contents of script and style
// are no text; head elements before the content go to the head; everything else is the body.

#include "core/utils/text_span.h"

namespace tarvik {

// One span per text node of the body, in document order, each trimmed; nodes that are blank add
// nothing. Text inside a "b" element takes boldStyle, any other text normalStyle. No separator is
// added between spans.
TextSpans parseHtmlToTextSpans(const QString &html, const TextStyle &boldStyle,
                               const TextStyle &normalStyle);

// The text content of the body, trimmed.
QString htmlToPlainText(const QString &html);

} // namespace tarvik
