/*
 * Shows a value's PDF documents as a column of rows and opens the tapped one on a page that
 * downloads it first. setInputs() turns the value into entries through stepPdfEntries() and
 * rebuilds the rows only when those entries differ from the shown ones. A row hands its entry back
 * to StepPdfView::open(), which pushes the page made by makeStepPdfPage(). The file services are
 * held as a plain pointer that setInputs() renews on each call; without them a tap does nothing.
 */
#include "modules/process_form/pdf_element_views.h"

#include "components/core/tarvik_icons.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "modules/process/process_log.h"
#include "modules/process_form/file_upload_view.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_names.h"
#include "modules/process_form/process_form_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// A row is at least 28 + 2 * 10 = 48 high, or as high as the touch target if that is larger.
constexpr int kRowHeight = 28;
constexpr int kRowPadding = 10;
constexpr int kGlyphGap = 8;

// The selectors match the "kind" property that StepPdfRow sets on its labels, so the two have to
// change together.
QString pdfStyle(const ThemeData &theme)
{
    return QStringLiteral("QLabel[kind=\"stepPdfGlyph\"] { color: %1; font-family: '%2'; "
                          "font-size: 20px; }\n"
                          "QLabel[kind=\"stepPdfName\"] { color: %3; }\n")
            .arg(cssColour(theme.negative), TarvikIcons::fontFamily(), cssColour(theme.textStrong));
}

// Gives an empty text for whatever cannot be read. A null under the key is silent, while an entry
// that is no map, or a name of 5 instead of a text, also leaves a warning in the log.
QString textAt(const Value &entry, const char *key)
{
    if (!entry.isMap()) {
        qCWarning(lcUiProcess) << "Error accessing" << key << ": the entry is no map";
        return QString();
    }
    const Value &v = entry.toMap().value(key);
    if (v.isNull())
        return QString();
    if (!v.isText()) {
        qCWarning(lcUiProcess) << "Error accessing" << key << ": it is no text";
        return QString();
    }
    return v.toText();
}

// A row a tap anywhere opens.
class StepPdfRow final : public QWidget
{
public:
    StepPdfRow(StepPdfEntry entry, std::function<void(const StepPdfEntry &)> onOpen,
               QWidget *parent)
        : QWidget(parent), m_entry(std::move(entry)), m_onOpen(std::move(onOpen))
    {
        setObjectName(QString::fromLatin1(kStepPdfRowName));
        setProperty("path", m_entry.path);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_entry.name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
        row->setSpacing(kGlyphGap);
        auto *glyph
                = new QLabel(QString(TarvikIcons::getIconData(QStringLiteral("icon-pdf"))), this);
        glyph->setProperty("kind", QStringLiteral("stepPdfGlyph"));
        row->addWidget(glyph);
        auto *name = new QLabel(m_entry.name, this);
        name->setObjectName(QStringLiteral("stepPdfName"));
        name->setProperty("kind", QStringLiteral("stepPdfName"));
        // Beside the glyph at the row's start, whatever the name's own direction.
        name->setAlignment(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)
                           | Qt::AlignAbsolute | Qt::AlignVCenter);
        row->addWidget(name, 1);
        // 28 high with 10 around it, and never below a finger's width.
        setMinimumHeight(qMax(kRowHeight + 2 * kRowPadding, processFormLook().touchTarget));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QWidget::mouseReleaseEvent(event);
        // Pressing on the row and releasing outside it opens nothing.
        if (rect().contains(event->position().toPoint()) && m_onOpen)
            m_onOpen(m_entry);
    }

private:
    StepPdfEntry m_entry;
    std::function<void(const StepPdfEntry &)> m_onOpen;
};

} // namespace

// ---- StepPdf

QList<StepPdfEntry> stepPdfEntries(const Value &value)
{
    QList<StepPdfEntry> out;
    if (!value.isList())
        return out;
    // Each list item gives one entry, even an unreadable one: a map with both texts followed by
    // the number 5 gives two entries, the second with empty texts but still a row of its own.
    for (const Value &entry : value.toList())
        out.append({textAt(entry, "name"), textAt(entry, "path")});
    return out;
}

StepPdfView::StepPdfView(StepForm &form, QWidget *parent)
    : ElementView(kStepPdfView, form, parent), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("stepPdf"));
    setLookStyle(*this, &pdfStyle);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->setAlignment(Qt::AlignTop);
}

void StepPdfView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    // Renewed before the early return below, since rows that stay on screen reach the services
    // through this pointer when tapped.
    m_files = services ? services->files.get() : nullptr;
    const QList<StepPdfEntry> entries = stepPdfEntries(inputs.value);
    if (!m_shown.changed(entries))
        return;
    // takeAt() hands over the layout item, which is deleted here, but leaves its widget alive. The
    // rows go through deleteLater(), so one that is still handling an event is not destroyed under
    // it.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QPointer<StepPdfView> self(this);
    for (const StepPdfEntry &entry : entries)
        m_column->addWidget(new StepPdfRow(
                entry,
                [self](const StepPdfEntry &e) {
                    if (self)
                        self->open(e);
                },
                this));
}

QList<QWidget *> StepPdfView::rows() const
{
    QList<QWidget *> out;
    // Replaced rows that still wait for their deletion have already left the layout, so they are
    // not listed.
    for (int i = 0; i < m_column->count(); ++i) {
        if (QWidget *w = m_column->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}

void StepPdfView::open(const StepPdfEntry &entry)
{
    if (!m_files)
        return;
    m_files->navigator.pushScreen(QStringLiteral("step_pdf_viewer"),
                                  makeStepPdfPage(*m_files, entry.path));
}

QWidget *makeStepPdfPage(const FileElementServices &files, const QString &address)
{
    auto download = files.download;
    // The function holds its own copies of the downloader and the address, so it can run after
    // makeStepPdfPage() has returned. Without a downloader it yields an empty text.
    file_upload::FileViewerPage::Obtain obtain = [download, address]() -> QCoro::Task<QString> {
        if (!download)
            co_return QString();
        co_return co_await download(address);
    };
    auto *body = new file_upload::FileViewerPage(std::move(obtain), QStringLiteral(".pdf"),
                                                 files.media.pdf);
    return new file_upload::ClosablePage(files.navigator, body);
}

} // namespace tarvik
