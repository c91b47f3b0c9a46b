#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

class QWidget;

namespace tarvik {

// A view showing one PDF document, page after page.
class PdfViewer
{
public:
    virtual ~PdfViewer() = default;

    virtual QWidget *widget() = 0;
    // False when the file cannot be read as a PDF document.
    virtual bool open(const QString &path) = 0;
    virtual int pageCount() const = 0;
    virtual int currentPage() const = 0; // from 0
    virtual void goToPage(int page) = 0;
    virtual void setZoom(double factor) = 0; // 1: the page's own size
};

// PDF rendering for the PDF viewer.
class PdfSupport
{
public:
    static constexpr const char *serviceKey = "tarvik.pdf/1";
    virtual ~PdfSupport() = default;

    // A viewer whose widget is a child of `parent`, which owns it.
    virtual PdfViewer *createViewer(QWidget *parent) = 0;
    // The size of each page in points; throws PlatformError when the file cannot be read.
    virtual QList<QSizeF> pageSizes(const QString &path) = 0;
};

} // namespace tarvik
