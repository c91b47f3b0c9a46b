#pragma once

#include "platform/subscription.h"

#include <QList>
#include <QSizeF>
#include <QString>

class QWidget;

namespace tarvik {

// A view showing one PDF document, page after page.
class PdfViewer
{
public:
    // The zoom factors a viewer keeps to: below, a page is a speck; above, one letter fills it.
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 4.0;

    virtual ~PdfViewer() = default;

    virtual QWidget *widget() = 0;
    // False when the file cannot be read as a PDF document; errorText() then says why.
    virtual bool open(const QString &path) = 0;
    virtual QString errorText() const = 0;
    virtual int pageCount() const = 0;
    virtual int currentPage() const = 0; // from 0
    virtual void goToPage(int page) = 0;
    // Kept within kMinZoom and kMaxZoom; 1: the page's own size.
    virtual void setZoom(double factor) = 0;
    virtual double zoom() const = 0;
    // The page (from 0) now shown, after a scroll or a jump.
    virtual Subscription onPageChanged(std::function<void(int page)> listener) = 0;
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
