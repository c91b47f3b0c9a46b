#include "pdf/pdf_plugin.h"

#include "platform/platform_error.h"

#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>

namespace tarvik::plugins {

namespace {

class PdfViewerWidget final : public QPdfView, public PdfViewer
{
public:
    explicit PdfViewerWidget(QWidget *parent) : QPdfView(parent), m_document(new QPdfDocument(this))
    {
        setPageMode(QPdfView::PageMode::MultiPage);
        setZoomMode(QPdfView::ZoomMode::FitToWidth);
        setDocument(m_document);
    }

    QWidget *widget() override { return this; }
    bool open(const QString &path) override
    {
        return m_document->load(path) == QPdfDocument::Error::None;
    }
    int pageCount() const override { return m_document->pageCount(); }
    int currentPage() const override { return pageNavigator()->currentPage(); }
    void goToPage(int page) override
    {
        if (page >= 0 && page < m_document->pageCount())
            pageNavigator()->jump(page, {}, 0);
    }
    void setZoom(double factor) override
    {
        setZoomMode(QPdfView::ZoomMode::Custom);
        setZoomFactor(factor);
    }

private:
    QPdfDocument *m_document; // a child: it goes after the view
};

} // namespace

PdfViewer *PdfPlugin::createViewer(QWidget *parent)
{
    return new PdfViewerWidget(parent);
}

QList<QSizeF> PdfPlugin::pageSizes(const QString &path)
{
    QPdfDocument document;
    if (const auto error = document.load(path); error != QPdfDocument::Error::None)
        throw PlatformError(QStringLiteral("unreadable"),
                            QStringLiteral("%1 cannot be read as a PDF document").arg(path));
    QList<QSizeF> sizes;
    for (int page = 0; page < document.pageCount(); ++page)
        sizes.append(document.pagePointSize(page));
    return sizes;
}

} // namespace tarvik::plugins
