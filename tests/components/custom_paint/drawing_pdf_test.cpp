/*
 * Checks that drawn marks are laid over PDF pages while the rest of the document stays as it was.
 * A three-page PDF is made in memory, annotated, and read back in two ways: rendered to images to
 * see the marks, and through qpdf to compare the content of the pages. Further tests cover marks
 * outside the page count, repeated exports and a damaged source.
 */
#include "components/shared/custom_paint/drawing_pdf.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtPdf/QPdfDocument>

#ifndef POINTERHOLDER_TRANSITION
// The qpdf headers read this macro for their PointerHolder type, so it must be set before they are
// included. The second macro notes that it was set here, so the end of the file removes only what
// it added.
#define POINTERHOLDER_TRANSITION 4
#define TARVIK_DRAWING_PDF_TEST_TRANSITION
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

using namespace tarvik;

namespace {

const char *const kPdfPageTexts[] = {"Page une", "Page deux", "Page trois"};

// Three pages of 200 × 300 points, each with its own line of text.
QByteArray threePagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so text positions and sizes are in
        // points of the 200 × 300 page.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(200, 300), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        for (int i = 0; i < 3; ++i) {
            // The writer starts with a page open, so three texts need just two new pages.
            if (i > 0)
                writer.newPage();
            QFont font;
            font.setPixelSize(18);
            painter.setFont(font);
            painter.drawText(QPointF(20, 40), QString::fromLatin1(kPdfPageTexts[i]));
        }
    }
    return bytes;
}

QString writtenPdf(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The file closes as the function returns, which writes out what is left before the caller
    // opens the path.
    return file.fileName();
}

// The decoded content streams of every page, as qpdf reads them.
std::vector<std::string> pdfPageContents(const QByteArray &bytes)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // QPDF goes on reading from this memory, so the bytes must outlive it.
    pdf.processMemoryFile("check", bytes.constData(), size_t(bytes.size()));
    std::vector<std::string> contents;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        Pl_Buffer out("contents");
        page.pipeContents(&out);
        // getBuffer hands over ownership, hence the unique_ptr. The string is built with its size,
        // as the content may hold zero bytes.
        std::unique_ptr<Buffer> buffer(out.getBuffer());
        contents.emplace_back(reinterpret_cast<const char *>(buffer->getBuffer()),
                              buffer->getSize());
    }
    return contents;
}

DrawingObject pdfTestLine()
{
    // The object starts with one point; the second makes a line across the middle of the page,
    // through the (100, 150) that the first test samples.
    DrawingObject line = *createDrawingObject({20, 150}, 0, "line", DrawingPalette::red, 12);
    line.points.append({180, 150});
    return line;
}

} // namespace

TEST(DrawingPdf, AnnotatedPageGetsItsMarksAndTheOthersStayAsTheyWere)
{
    const QByteArray original = threePagePdf();
    // Page 0 is listed without marks and page 2 is not listed at all; both must come back
    // unchanged.
    const DrawingPages pages{{1, {pdfTestLine()}, {}}, {0, {}, {}}};
    const QByteArray annotated = annotatePdf(original, pages, 3, 200, 300);

    QTemporaryDir dir;
    QPdfDocument before, after;
    ASSERT_EQ(before.load(writtenPdf(dir, "before.pdf", original)), QPdfDocument::Error::None);
    ASSERT_EQ(after.load(writtenPdf(dir, "after.pdf", annotated)), QPdfDocument::Error::None);
    ASSERT_EQ(after.pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after.getAllText(i).text().trimmed(), QString::fromLatin1(kPdfPageTexts[i]));
        EXPECT_EQ(after.pagePointSize(i), before.pagePointSize(i));
    }
    const QImage marked = after.render(1, QSize(200, 300));
    const QColor mark = marked.pixelColor(100, 150);
    EXPECT_GT(mark.red(), 200);
    EXPECT_LT(mark.green(), 120);
    // Away from the line the page shows through the overlay.
    EXPECT_EQ(marked.pixelColor(100, 250), before.render(1, QSize(200, 300)).pixelColor(100, 250));
    EXPECT_EQ(after.render(0, QSize(200, 300)), before.render(0, QSize(200, 300)));
    EXPECT_EQ(after.render(2, QSize(200, 300)), before.render(2, QSize(200, 300)));

    const std::vector<std::string> was = pdfPageContents(original);
    const std::vector<std::string> now = pdfPageContents(annotated);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0], was[0]);
    EXPECT_EQ(now[2], was[2]);
    // The marks go in as one named object drawn with Do, and the old content is still there whole,
    // so the page's text stays text.
    EXPECT_NE(now[1].find("/TarvikDrawing Do"), std::string::npos);
    EXPECT_NE(now[1].find(was[1]), std::string::npos);
}

TEST(DrawingPdf, MarksOfPagesBeyondTheDocumentAreDrawnNowhere)
{
    const QByteArray original = threePagePdf();
    // The count given is 2 although the file has three pages: index 5 is outside both, and index 2
    // exists in the file but is outside the count.
    const QByteArray annotated = annotatePdf(
            original, {{5, {pdfTestLine()}, {}}, {2, {pdfTestLine()}, {}}}, 2, 200, 300);
    const std::vector<std::string> was = pdfPageContents(original);
    const std::vector<std::string> now = pdfPageContents(annotated);
    // Page 3 lies beyond the page count the board read.
    EXPECT_EQ(now, was);
}

TEST(DrawingPdf, EverySaveWritesAFileOfItsOwn)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("plan.pdf");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(threePagePdf());
    // Closed by hand, because the export reads this file while the object is still alive.
    file.close();
    const DrawingPages pages{{0, {pdfTestLine()}, {}}};
    // The height comes before the page count and the width after the source, while annotatePdf
    // takes count, width, height; plain numbers make them easy to swap.
    const QString first = exportPdf(pages, 300, 3, source, 200, dir.path());
    const QString second = exportPdf(pages, 300, 3, source, 200, dir.path());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(first.startsWith(dir.path() + u'/'));
}

TEST(DrawingPdf, DamagedPdfIsAnError)
{
    // The text opens like a PDF but has no objects behind it, and the failure must reach the
    // caller as an exception, not as an empty result.
    EXPECT_THROW(annotatePdf("%PDF-1.4 not really", {{0, {pdfTestLine()}, {}}}, 1, 10, 10),
                 std::runtime_error);
}

#ifdef TARVIK_DRAWING_PDF_TEST_TRANSITION
#undef POINTERHOLDER_TRANSITION
#undef TARVIK_DRAWING_PDF_TEST_TRANSITION
#endif
