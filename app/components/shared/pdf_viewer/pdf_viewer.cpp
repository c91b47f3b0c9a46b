/*
 * Shows a local PDF file in a page of its own and, for a PDF behind an address, downloads it
 * first. PdfOpener::open fetches the bytes, writes them into a temporary folder, builds the page
 * on that path, hands it the folder and pushes it on the navigator. The page's constructor builds
 * the bar and the body, then load() opens the file and showState() sets the widgets from m_error,
 * m_loaded and m_pageCount. Page numbers travel both ways: submitPage() sends a typed one to the
 * viewer, and pageChanged() writes the viewer's page back to the field. They count from zero
 * inside and from one in the field.
 */
#include "components/shared/pdf_viewer/pdf_viewer.h"

#include "components/shared/media/media_files.h"
#include "components/shared/media/media_look.h"
#include "components/shared/media/viewer_bar.h"
#include "components/shared/progress.h"
#include "config/api_client.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/own_files.h"
#include "core/translation_service.h"
#include "platform/pdf_support.h"

#include <QDateTime>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace tarvik {

namespace viewers {

PdfViewer::PdfViewer(std::optional<QString> title, QString path, PdfSupport *pdf,
                     Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_path(std::move(path)), m_navigator(navigator), m_body(new QWidget(this)),
      m_pageField(new QLineEdit(QStringLiteral("1"))), m_total(new QLabel),
      m_errorLabel(new QLabel(m_body)), m_progress(nullptr)
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("pdfViewer"));
    setLookStyle(*this, &mediaStyle);
    const MediaLook &look = mediaLook();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ViewerBar(
            title.value_or(QString()), [this] { popLater(*this, m_navigator); }, this);
    m_pageField->setObjectName(QStringLiteral("pdfPageField"));
    m_pageField->setFixedSize(look.pageFieldWidth, look.touchTarget - look.spacing);
    m_pageField->setAlignment(Qt::AlignCenter);
    bar->addTrailing(m_pageField);
    m_total->setObjectName(QStringLiteral("pdfPageTotal"));
    bar->addTrailing(m_total);
    column->addWidget(bar);

    m_body->setObjectName(QStringLiteral("viewerBody"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    auto *stack = new QStackedLayout(m_body);
    // StackAll lays the error label and the viewer over the same area; showState() decides by
    // visibility which of them is seen.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_errorLabel->setObjectName(QStringLiteral("pdfError"));
    m_errorLabel->setProperty("kind", QStringLiteral("mediaError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    stack->addWidget(m_errorLabel);
    // With a null `pdf`, m_viewer stays null and load() turns that into an error text.
    if (pdf) {
        m_viewer = pdf->createViewer(m_body);
        stack->addWidget(m_viewer->widget());
        // Subscribed before load() runs, so a page reported while the file opens already reaches
        // the field.
        m_pages = m_viewer->onPageChanged([this](int page) { pageChanged(page); });
    }
    column->addWidget(m_body, 1);
    // Not part of the stack: Progress takes m_body's rectangle by itself and raises itself above
    // the children already there.
    m_progress = new Progress(m_body);

    // Both an Enter and a tap outside the field end an edit.
    connect(m_pageField, &QLineEdit::editingFinished, this, [this] { submitPage(); });
    // Comes last because showState() uses m_progress and the other widgets made above.
    load();
}

// Defined here because the header only declares QTemporaryDir, and destroying the unique_ptr needs
// the full type.
PdfViewer::~PdfViewer() = default;

void PdfViewer::keepFolder(std::unique_ptr<QTemporaryDir> folder)
{
    m_folder = std::move(folder);
}

// Sets either m_loaded or m_error before showState() runs, so the busy layer is hidden again by
// the time the constructor ends.
void PdfViewer::load()
{
    if (!m_viewer) {
        m_error = uiText(u"L'affichage des PDF n'est pas disponible sur ce poste");
    } else if (m_viewer->open(m_path)) {
        m_pageCount = m_viewer->pageCount();
        m_loaded = true;
    } else {
        m_error = m_viewer->errorText();
        // showState() reads an empty m_error as "no error", so a failed open without a text of its
        // own would look like a page still loading.
        if (m_error.isEmpty())
            m_error = uiText(u"Le document ne peut pas être ouvert");
        qCWarning(lcUi).noquote() << "PDF not shown:" << m_error;
    }
    showState();
}

void PdfViewer::pageChanged(int page)
{
    // Index 4 shows as "5". setText() does not emit editingFinished, so this does not lead back
    // into submitPage().
    m_currentIndex = page;
    m_pageField->setText(QString::number(page + 1));
}

void PdfViewer::submitPage()
{
    m_pageField->clearFocus();
    bool number = false;
    const int page = m_pageField->text().trimmed().toInt(&number);
    // After a failed load m_pageCount is 0, so no number passes. With 12 pages, "3" goes to index
    // 2, while "0", "13" and "abc" fall through and the field gets the current page back.
    if (number && page >= 1 && page <= m_pageCount && m_viewer) {
        m_viewer->goToPage(page - 1);
        // The viewer reports the page it shows; until it does, the field keeps the typed one.
        return;
    }
    m_pageField->setText(QString::number(m_currentIndex + 1));
}

void PdfViewer::showState()
{
    m_total->setText(uiText(u"sur") + QLatin1Char(' ') + QString::number(m_pageCount));
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    if (m_viewer)
        m_viewer->widget()->setVisible(m_error.isEmpty());
    m_progress->setVisible(m_error.isEmpty() && !m_loaded);
    m_pageField->setReadOnly(!m_loaded);
    if (!m_error.isEmpty())
        m_errorLabel->raise();
}

} // namespace viewers

FetchBytes fetchWithApiClient()
{
    // The lambda captures nothing and takes `url` by value: parameters live in the coroutine's
    // frame, whereas captures would go with the lambda object.
    return [](QString url) -> QCoro::Task<QByteArray> {
        RequestOptions options;
        options.responseType = ResponseType::Bytes;
        const ApiResponse response = co_await ApiClient::shared().get(std::move(url), {}, options);
        co_return response.rawBody;
    };
}

QCoro::Task<QString> PdfOpener::open(QString url, std::optional<QString> title, QWidget *context,
                                     PdfOpenerServices services)
{
    if (url.isEmpty())
        co_return QString();
    // The widget may be deleted during the download, and the QPointer then turns null. A null
    // `context` ends the same way, after the fetch.
    const QPointer<QWidget> caller(context);
    try {
        const QByteArray bytes = co_await services.fetch(url);
        if (!caller)
            co_return QString();
        // Owned here until keepFolder(), so an exception in between destroys the folder object
        // instead of leaking it.
        std::unique_ptr<QTemporaryDir> folder
                = newOwnWorkDir(QStringLiteral("pdf_"), services.temporaryDir);
        const qint64 now = services.nowMs ? services.nowMs() : QDateTime::currentMSecsSinceEpoch();
        const QString path
                = stampedPath(folder->path(), QStringLiteral("pdf_"), now, QStringLiteral(".pdf"));
        // Written before the page is made, as the page's constructor opens the file at once.
        writeOwnFile(path, bytes);
        auto *page
                = new viewers::PdfViewer(std::move(title), path, services.pdf, services.navigator);
        page->keepFolder(std::move(folder));
        services.navigator.pushScreen(QStringLiteral("pdf_viewer"), page);
        co_return path;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "PDF not opened:" << e.what();
    }
    co_return QString();
}

} // namespace tarvik
