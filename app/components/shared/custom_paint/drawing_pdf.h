#pragma once

// The annotated copy of a PDF: each page that holds marks gets their layer as an image drawn
// over the whole page; every other page, its text and its objects stay as they were.

#include "core/drawing/drawing_objects.h"

#include <QByteArray>
#include <QString>

namespace tarvik {

// The annotated PDF's bytes. Marks are rendered at imageWidth × imageHeight pixels (one per
// point of the first page) and stretched over the page they annotate; pages at or beyond
// `pageCount` get none. Throws std::runtime_error when the PDF cannot be read or written.
QByteArray annotatePdf(const QByteArray &pdf, const DrawingPages &pages, int pageCount,
                       int imageWidth, int imageHeight);

// annotatePdf of the working file, written to a new file of its own in `folder`; its path.
QString exportPdf(const DrawingPages &pages, int imageHeight, int pageCount,
                  const QString &workingFile, int imageWidth, const QString &folder);

} // namespace tarvik
