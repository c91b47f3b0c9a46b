/*
 * Stamps drawings onto a PDF held in memory and writes the result to a new file. exportPdf reads
 * the working file and hands its bytes to annotatePdf, which calls overlay for each page with
 * marks and serialises the document again. The overlay renders the marks to pixels, stores them as
 * a colour image with a separate transparency mask, registers the image in the page's resources
 * and appends the instructions that draw it. Failures leave as std::runtime_error.
 */
#include "components/shared/custom_paint/drawing_pdf.h"

#include "components/shared/custom_paint/drawing_render.h"

#include <QFile>
#include <QTemporaryFile>

// qpdf's own smart pointer is not used: std::shared_ptr throughout.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tarvik {

namespace {

// A dictionary of this page's own, so that a change never reaches the pages sharing it.
QPDFObjectHandle ownDictionary(QPDFObjectHandle holder, const char *key)
{
    // The copy is shallow: dictionaries nested in it are still shared and need the same treatment
    // before they are changed. A missing or mistyped entry becomes an empty dictionary.
    QPDFObjectHandle value = holder.getKey(key);
    if (!value.isDictionary())
        value = QPDFObjectHandle::newDictionary();
    else
        value = value.shallowCopy();
    holder.replaceKey(key, value);
    return value;
}

// The data must hold the rows from top to bottom without padding, one byte per component: a 2 × 2
// picture takes 12 bytes in /DeviceRGB and 4 in /DeviceGray.
QPDFObjectHandle imageStream(QPDF &pdf, const std::string &data, int width, int height,
                             const char *colourSpace)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, data);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colourSpace));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return stream;
}

void overlay(QPDF &pdf, QPDFPageObjectHelper &page, const DrawingObjects &objects, int width,
             int height)
{
    // RGBA8888 holds colours not multiplied by alpha. The mask applies alpha when the page is
    // shown, so premultiplied colours would darken soft edges: half-transparent red must go in as
    // 255, 0, 0 and not as 128, 0, 0.
    const QImage layer = drawingLayer(objects, 1.0, QSize(width, height))
                                 .convertToFormat(QImage::Format_RGBA8888);
    std::string rgb;
    std::string alpha;
    rgb.reserve(size_t(width) * size_t(height) * 3);
    alpha.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar *line = layer.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Each pixel is four bytes in the order red, green, blue, alpha; the first three go to
            // the image and the fourth to the mask.
            rgb.append(reinterpret_cast<const char *>(line + 4 * x), 3);
            alpha.push_back(char(line[4 * x + 3]));
        }
    }
    QPDFObjectHandle image = imageStream(pdf, rgb, width, height, "/DeviceRGB");
    // A PDF image of this kind has no alpha channel; without the mask the empty parts of the layer
    // would cover the page.
    image.getDict().replaceKey("/SMask", imageStream(pdf, alpha, width, height, "/DeviceGray"));

    QPDFObjectHandle pageObject = page.getObjectHandle();
    // Inherited resources are copied onto the page first.
    page.getAttribute("/Resources", true);
    // The order matters: /Resources becomes the page's own first, then /XObject inside that copy.
    QPDFObjectHandle resources = ownDictionary(pageObject, "/Resources");
    QPDFObjectHandle xobjects = ownDictionary(resources, "/XObject");
    std::string name = "/TarvikDrawing";
    // A PDF annotated before may already use the name: the second drawing becomes /TarvikDrawing1,
    // the third /TarvikDrawing2.
    for (int n = 1; xobjects.hasKey(name); ++n)
        name = "/TarvikDrawing" + std::to_string(n);
    xobjects.replaceKey(name, image);

    // An image is drawn in a unit square, so the matrix stretches it to the page box and shifts it
    // to the box's corner. A box from (0, 0) to (595, 842) gives "595.0000 0 0 842.0000 0.0000
    // 0.0000 cm".
    const QPDFObjectHandle::Rectangle box = page.getMediaBox(true).getArrayAsRectangle();
    char placement[256];
    std::snprintf(placement, sizeof placement, "\nQ\nq %.4f 0 0 %.4f %.4f %.4f cm %s Do Q\n",
                  box.urx - box.llx, box.ury - box.lly, box.llx, box.lly, name.c_str());
    // The page's own drawing is closed in q/Q, so whatever state it leaves cannot move the marks.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, std::string("q\n")), true);
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, std::string(placement)), false);
}

} // namespace

QByteArray annotatePdf(const QByteArray &bytes, const DrawingPages &pages, int pageCount,
                       int imageWidth, int imageHeight)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // qpdf reads from this buffer without copying it, so the bytes have to outlive the QPDF
        // object.
        pdf.processMemoryFile("drawing", bytes.constData(), size_t(bytes.size()));
        std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(pdf).getAllPages();
        for (const DrawingPage &page : pages) {
            if (page.objects.isEmpty() || page.index < 0 || page.index >= pageCount
                || size_t(page.index) >= all.size())
                continue;
            // Checked only once a page has marks, so a PDF without any is still written out when
            // the size is unknown.
            if (imageWidth <= 0 || imageHeight <= 0)
                throw std::runtime_error("The drawing has no size");
            overlay(pdf, all[size_t(page.index)], page.objects, imageWidth, imageHeight);
        }
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(out->getBuffer()),
                          qsizetype(out->getSize()));
    } catch (const std::runtime_error &) {
        // qpdf's own errors derive from std::runtime_error and pass unchanged; other exceptions
        // are rewrapped below with their text.
        throw;
    } catch (const std::exception &e) {
        throw std::runtime_error(e.what());
    }
}

QString exportPdf(const DrawingPages &pages, int imageHeight, int pageCount,
                  const QString &workingFile, int imageWidth, const QString &folder)
{
    QFile source(workingFile);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(
                QStringLiteral("%1: %2").arg(workingFile, source.errorString()).toStdString());
    // Done before the output file is created, so a PDF that cannot be annotated leaves no file
    // behind.
    const QByteArray annotated
            = annotatePdf(source.readAll(), pages, pageCount, imageWidth, imageHeight);
    // A name of its own for every save: an earlier file may still be waiting for its upload.
    QTemporaryFile out(folder + QStringLiteral("/tarvik_drawing_XXXXXX.pdf"));
    // The file has to survive this object, so removing it later falls to whoever receives the
    // path.
    out.setAutoRemove(false);
    // The flush pushes buffered bytes out here, so that a full disk is reported before the path is
    // returned.
    if (!out.open() || out.write(annotated) != annotated.size() || !out.flush())
        throw std::runtime_error(
                QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()).toStdString());
    return out.fileName();
}

} // namespace tarvik
