#include "pdf/pdf_plugin.h"

#include "platform/platform_error.h"

#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QWheelEvent>

#include <cmath>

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
        QObject::connect(pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
                         [this](int page) { m_pageChanged.notify(page); });
    }

    // The document goes first, while the view it tells of its closing is still whole.
    ~PdfViewerWidget() override
    {
        setDocument(nullptr);
        delete m_document;
    }

    QWidget *widget() override { return this; }
    bool open(const QString &path) override
    {
        const QPdfDocument::Error error = m_document->load(path);
        m_error = describe(error);
        return error == QPdfDocument::Error::None;
    }
    QString errorText() const override { return m_error; }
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
        setZoomFactor(qBound(kMinZoom, factor, kMaxZoom));
    }
    double zoom() const override { return zoomFactor(); }
    Subscription onPageChanged(std::function<void(int)> listener) override
    {
        return m_pageChanged.add(std::move(listener));
    }

protected:
    // Ctrl and the wheel zoom, as in the usual document readers; the wheel alone scrolls.
    void wheelEvent(QWheelEvent *event) override
    {
        if (!(event->modifiers() & Qt::ControlModifier)) {
            QPdfView::wheelEvent(event);
            return;
        }
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            setZoom(zoomFactor() * std::pow(kZoomStep, steps));
        event->accept();
    }

private:
    static constexpr double kZoomStep = 1.25;

    static QString describe(QPdfDocument::Error error)
    {
        switch (error) {
        case QPdfDocument::Error::None:
            return {};
        case QPdfDocument::Error::FileNotFound:
            return QStringLiteral("File not found");
        case QPdfDocument::Error::InvalidFileFormat:
            return QStringLiteral("Invalid file format");
        case QPdfDocument::Error::IncorrectPassword:
            return QStringLiteral("Incorrect password");
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            return QStringLiteral("Unsupported security scheme");
        case QPdfDocument::Error::DataNotYetAvailable:
            return QStringLiteral("Data not yet available");
        case QPdfDocument::Error::Unknown:
            break;
        }
        return QStringLiteral("Unknown error");
    }

    QPdfDocument *m_document; // a child, deleted by the destructor before the view goes
    QString m_error;
    Listeners<int> m_pageChanged;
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
