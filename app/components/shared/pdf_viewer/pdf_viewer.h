#pragma once

// The application's PDF page: one local PDF file under a title, with a field that shows the
// page number and jumps to the page typed; and the opener that downloads a PDF first.

#include "platform/subscription.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QTemporaryDir;

namespace tarvik {

class Navigator;
class PdfSupport;
class Progress;
class PdfViewer;

namespace viewers {

class PdfViewer : public QWidget
{
    Q_OBJECT

public:
    // Without PDF support on the machine the page says so. `navigator` closes it.
    PdfViewer(std::optional<QString> title, QString path, PdfSupport *pdf, Navigator &navigator,
              QWidget *parent = nullptr);
    ~PdfViewer() override;

    // The folder of the file shown, removed with the page.
    void keepFolder(std::unique_ptr<QTemporaryDir> folder);

    int pageCount() const { return m_pageCount; }
    int currentIndex() const { return m_currentIndex; }
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_error; }
    QLineEdit *pageField() const { return m_pageField; }
    QLabel *pageTotal() const { return m_total; }
    tarvik::PdfViewer *viewer() const { return m_viewer; }

private:
    void load();
    void pageChanged(int page);
    void submitPage();
    void showState();

    QString m_path;
    Navigator &m_navigator;
    tarvik::PdfViewer *m_viewer = nullptr;
    QWidget *m_body;
    QLineEdit *m_pageField;
    QLabel *m_total;
    QLabel *m_errorLabel;
    Progress *m_progress;
    Subscription m_pages;
    int m_pageCount = 0;
    int m_currentIndex = 0;
    bool m_loaded = false;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace viewers

// Where PdfOpener gets a file's bytes: a GET of an address or a server path (the shared client
// in the program).
using FetchBytes = std::function<QCoro::Task<QByteArray>(QString url)>;
FetchBytes fetchWithApiClient();

struct PdfOpenerServices
{
    Navigator &navigator;
    PdfSupport *pdf = nullptr;
    FetchBytes fetch;
    QString temporaryDir; // the user's work folder when empty
    std::function<qint64()> nowMs = {}; // the system clock when empty
};

class PdfOpener
{
public:
    // Downloads `url` into "pdf_<ms>.pdf" of a new folder of its own in the temporary folder,
    // the user's only, then, while `context` is still there, opens the PDF page on it; the
    // folder goes with the page. A failure opens nothing and shows nothing. Gives the file
    // shown, empty when none is (a failure, or `context` gone meanwhile).
    static QCoro::Task<QString> open(QString url, std::optional<QString> title, QWidget *context,
                                     PdfOpenerServices services);
};

} // namespace tarvik
