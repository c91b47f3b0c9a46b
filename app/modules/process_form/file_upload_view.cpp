/*
 * Shows the files attached through one element of a process form, with buttons that add pictures,
 * recordings and documents and rows that open, edit or remove a file. setInputs is the way in: it
 * registers the form field, then rebuilds the buttons and rows when what they depend on has
 * changed. Taps do not alter the list directly; they send events to the process engine, and the
 * rows follow from its state at the next setInputs. Slow work runs in coroutines, and those that
 * need the view after a wait hold it in a QPointer and test it again.
 */
#include "modules/process_form/file_upload_view.h"

#include "blocs/document/document_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "blocs/setting/setting_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/form/document_source.h"
#include "components/shared/audio/audio_player_window.h"
#include "components/shared/audio/recorder_window.h"
#include "components/shared/camera/camera_window.h"
#include "components/shared/custom_paint/drawing_board.h"
#include "components/shared/file_viewer/file_viewer_page.h"
#include "components/shared/gallery/gallery.h"
#include "components/shared/image/image_utils.h"
#include "components/shared/media/media_buttons.h"
#include "components/shared/media/media_look.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "modules/process/process_log.h"
#include "modules/process_form/file_upload_rules.h"
#include "modules/process_form/pdf_element_views.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_names.h"
#include "modules/process_form/process_form_view.h"
#include "platform/pdf_support.h"
#include "platform/url_launcher.h"

#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kGap = 10;
constexpr QStringView kFileNotShownText
        = uiKey(u"Le fichier n'a pas pu être affiché. Vérifiez la connexion et rouvrez-le.");
// The signatures looksExecutable compares are at most four bytes long, so sixteen bytes cover
// them.
constexpr int kHeadBytes = 16;

QVBoxLayout *fileColumn(QWidget *view)
{
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Style sheet rules that select on a dynamic property are evaluated when the widget is polished.
// Without this, a label whose "red" property changes would keep its old colour.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// An entry can come without its file record, or the record without a name; both give an empty
// string, so callers need no test of their own.
QString fileName(const ProcessFile &file)
{
    return file.file ? file.file->nom.value_or(QString()) : QString();
}

QString filePath(const ProcessFile &file)
{
    return file.file ? file.file->path.value_or(QString()) : QString();
}

// An entry without a file record counts as not queued, and openFile then treats its path as an
// address.
bool isQueuedOnly(const ProcessFile &file)
{
    return file.file && file.file->isLocal;
}

QString mimeOf(const QString &path)
{
    static const QMimeDatabase db;
    // Goes by the name alone and does not open the file, so it also works for a server path that
    // has no copy here. The database answers an unknown extension with its default type, which the
    // next line turns into an empty string; callers can then compare prefixes without meeting a
    // made-up type.
    const QMimeType type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QString();
}

// An add button with its caption under it: a round glyph alone does not say what it adds.
QWidget *captioned(QWidget *action, const QString &caption, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    cell->setObjectName(QStringLiteral("fileAction"));
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The cell takes over the button and owns the caption too, so rebuildActions gets rid of both
    // by deleting the cell.
    action->setParent(cell);
    column->addWidget(action, 0, Qt::AlignHCenter);
    auto *label = new QLabel(caption, cell);
    label->setObjectName(QString::fromLatin1(kFileActionCaptionName));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    cell->setMinimumWidth(processFormLook().touchTarget);
    return cell;
}

QToolButton *uploadGlyphButton(const char *name, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("kind", QStringLiteral("fileRowIcon"));
    button->setText(QString(TarvikIcons::getIconData(icon)));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    const int target = processFormLook().touchTarget;
    button->setFixedSize(target, target);
    return button;
}

// A file's name on one line, cut with an ellipsis to the room it gets.
class ElidedNameButton final : public QPushButton
{
public:
    ElidedNameButton(QString name, QWidget *parent) : QPushButton(parent), m_name(std::move(name))
    {
        setText(m_name);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The text is cut from m_name and not from text(), which already holds the shortened form:
        // a button that grew again could otherwise never show more of the name. A width of 200
        // leaves 200 - 2 * 10 = 180 pixels for the text, and a width under 20 counts as no room at
        // all.
        QPushButton::resizeEvent(event);
        const int room = qMax(0, width() - 2 * kGap);
        setText(fontMetrics().elidedText(m_name, Qt::ElideRight, room));
    }
    // A push button normally asks for room for its whole text. A minimum width of zero lets the
    // row shrink below a long name, which resizeEvent then cuts; the height stays the usual one.
    QSize minimumSizeHint() const override { return {0, QPushButton::minimumSizeHint().height()}; }

private:
    QString m_name;
};

QString fileUploadStyle(const ThemeData &theme)
{
    const MediaLook &media = mediaLook(theme);
    QString s;
    s += QStringLiteral("QFrame#fileCard { background: %1; border: 1px solid %2; "
                        "border-radius: 4px; }\n")
                 .arg(cssColour(theme.surface), cssColour(theme.line));
    s += QStringLiteral("QPushButton[kind=\"fileName\"] { color: %1; background: transparent; "
                        "border: none; text-align: left; padding: 0 4px; }\n")
                 .arg(cssColour(theme.textStrong));
    // The row icons are characters of the icon font set as button text, so the rule has to name
    // that font family; in an ordinary font they would not show as icons.
    s += QStringLiteral("QToolButton[kind=\"fileRowIcon\"] { color: %1; font-family: '%2'; "
                        "font-size: 22px; border: none; background: transparent; }\n")
                 .arg(cssColour(theme.iconMuted), TarvikIcons::fontFamily());
    s += QStringLiteral("QWidget#filePageBar { background: %1; }\n"
                        "QToolButton#filePageClose { color: %2; font-family: '%3'; "
                        "font-size: 28px; border: none; background: transparent; }\n")
                 .arg(cssColour(theme.surface), cssColour(theme.onSurface),
                      TarvikIcons::fontFamily());
    s += QStringLiteral("QLabel#fileViewerError { color: %1; }\n").arg(cssColour(media.error));
    s += QStringLiteral("QLabel#%1 { color: %2; font-size: 12px; }\n")
                 .arg(QString::fromLatin1(kFileActionCaptionName), cssColour(theme.textStrong));
    // The pages paint the theme's surface, so their texts keep their contrast in both themes.
    s += QStringLiteral("QWidget#filePage, QWidget#fileViewerPage { background: %1; }\n")
                 .arg(cssColour(theme.surface));
    return s;
}

// What the engine answers to one fetch of a process file, noted as it publishes it: the one slot
// of its state may hold another fetch's answer by the time the waiter resumes.
struct FetchWait
{
    // Filled by the observer in fetchedByEngine and read by its waiting loop, so the answer is
    // kept even when the engine's state has moved on.
    std::optional<FileFetch> outcome;
    bool processLeft = false;
    // The process showed none for a while (a reload): an answer that came meanwhile was dropped.
    bool reloading = false;
    // Set once the same process is shown again after a reload; the waiting loop clears it before
    // it sends the event a second time.
    bool askAgain = false;
};

// The form's engine; none outside a process form.
ProcessFormulaBloc *engineOf(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    return services ? &services->engine : nullptr;
}

// The process file's copy on this machine, fetched by the engine; throws what went wrong. The
// engine outlives the views (it lives as long as the program), not the process it shows: once
// another process is shown, no answer comes. A reload of the same process is no leaving, but the
// engine drops an answer that comes while it shows none: the fetch is asked again once it is back.
QCoro::Task<QString> fetchedByEngine(ProcessFormulaBloc &engine, ProcessFileFetchEvent event)
{
    const quint64 request = event.request;
    // Taken before the event is sent, as the process against which later states are compared.
    const std::optional<qint64> asked = selectProcessId(engine.state());
    // Shared between the coroutine and the observer. If the coroutine is destroyed while it waits,
    // the disconnect at the end is not reached, and the observer still writes to memory it holds a
    // share of.
    auto wait = std::make_shared<FetchWait>();
    ProcessFormulaBloc *source = &engine;
    // Connected before the event is added, because the engine may publish its answer during that
    // very call. With the engine as context object, the connection ends with the engine.
    const QMetaObject::Connection noting = QObject::connect(
            source, &StateHolderBase::changed, source, [wait, source, request, asked] {
                const ProcessFormulaState &s = source->state();
                const bool done = s.fetched.status == FileFetchStatus::fetched
                        || s.fetched.status == FileFetchStatus::failed;
                const std::optional<qint64> shown = selectProcessId(s);
                // The answer is looked for first, so one that arrives together with a change of
                // process still counts. With process 12 asked: 12, none, 12 ends in askAgain; 12,
                // none, 15 ends in processLeft, since the comparison with the asked process comes
                // before the reload test. A state that still shows 12 and no matching answer
                // changes nothing.
                if (s.fetched.request == request && done) {
                    wait->outcome = s.fetched;
                } else if (!shown) {
                    wait->reloading = true;
                } else if (shown != asked) {
                    wait->processLeft = true;
                } else if (wait->reloading) {
                    wait->reloading = false;
                    wait->askAgain = true;
                }
            });
    source->add(event);
    // The flags are tested before the first wait, as adding the event may already have brought the
    // answer; waiting first could then miss the one signal that matters.
    while (!wait->outcome && !wait->processLeft) {
        if (wait->askAgain) {
            wait->askAgain = false;
            // The same event goes out with the same request number, so the observer recognises its
            // answer like the first one's. The loop then starts over, because this call too may
            // have been answered at once.
            source->add(event);
            continue;
        }
        if (!co_await nextSignal(source, &StateHolderBase::changed))
            break;
    }
    QObject::disconnect(noting);
    // Also reached when nextSignal ended the wait without a signal. Callers get an exception, not
    // an empty path, so they can tell a failure from a file.
    if (!wait->outcome)
        throw std::runtime_error("another process was opened before its file came");
    if (wait->outcome->status == FileFetchStatus::failed)
        throw std::runtime_error(wait->outcome->error.toStdString());
    co_return wait->outcome->path;
}

} // namespace

// ---- services

QCoro::Task<bool> NoUrlLauncher::canLaunch(QUrl)
{
    // Stands in where there is no launcher: it reports the absent part and answers false, so
    // openThroughLauncher takes its ordinary failure path and needs no special case.
    reportAbsentPart("url launcher");
    co_return false;
}

QCoro::Task<bool> NoUrlLauncher::launch(QUrl)
{
    reportAbsentPart("url launcher");
    co_return false;
}

std::shared_ptr<FileElementServices> FileElementServices::from(Registry &registry,
                                                               const MediaPlatform &media,
                                                               Navigator &navigator, Notify &notify,
                                                               QUrl serverBase)
{
    auto s = std::make_shared<FileElementServices>(
            FileElementServices{navigator, notify, media, nullptr, std::move(serverBase)});
    // rebuildActions tests this pointer and leaves the picture resizing off when it is null.
    s->settings = registry.peek<SettingBloc>();
    // The library loads when a document button first shows.
    try {
        // A registry without a document library is no reason to fail: the error is logged, the
        // services still come out, and rebuildActions tests the pointer before it offers the
        // library button.
        s->documents = &registry.get<DocumentBloc>();
    } catch (const RegistryError &e) {
        qCInfo(lcUiProcess) << "No document library:" << e.what();
    }
    // Copied out so that the download function below captures a string and not the services
    // themselves. Capturing the shared pointer would make the object own itself, and it would
    // never be freed.
    const QString host = s->apiHost();
    s->download = [host](QString url) -> QCoro::Task<QString> {
        // A server path is the company server's.
        if (QUrl(url).scheme().isEmpty())
            url = host + (url.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + url;
        co_return co_await downloadFile(std::move(url), host, drawingCacheFolder());
    };
    return s;
}

QString FileElementServices::apiHost() const
{
    QString host = serverBase.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

std::function<void(QWidget *, std::function<void(const QString &)>)>
cameraPhotoSource(CameraService *camera, Navigator &navigator)
{
    // The returned function keeps the bare addresses of the navigator and the camera service, so
    // both have to outlive it.
    Navigator *nav = &navigator;
    return [camera, nav](QWidget *parent, std::function<void(const QString &)> done) {
        // The dialog lies over the window: it steps aside while the camera page is shown.
        const QPointer<QWidget> dialog(parent);
        if (dialog)
            dialog->hide();
        // The first callback hands the photo's path to the caller; the second brings the dialog
        // back. The dialog is held in a QPointer because it may be destroyed while the camera page
        // is up, and then there is nothing to show again.
        nav->pushScreen(QStringLiteral("camera_window"),
                        new CameraWindow(camera, *nav,
                                         [done](const QString &path) {
                                             if (done)
                                                 done(path);
                                         }),
                        [dialog](const Value &) {
                            if (dialog) {
                                dialog->show();
                                dialog->raise();
                            }
                        });
    };
}

namespace file_upload {

// ---- ClosablePage

ClosablePage::ClosablePage(Navigator &navigator, QWidget *body, QWidget *parent)
    : QWidget(parent), m_close(new QToolButton), m_body(body)
{
    setObjectName(QStringLiteral("filePage"));
    setLookStyle(*this, &fileUploadStyle);
    // A widget class derived from QWidget paints the background of its style sheet only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = fileColumn(this);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("filePageBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(kGap, 0, kGap, 0);
    row->addStretch(1);
    m_close->setParent(bar);
    m_close->setObjectName(QString::fromLatin1(kFilePageCloseName));
    m_close->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-fermer"))));
    m_close->setAccessibleName(uiText(u"Fermer"));
    m_close->setToolTip(uiText(u"Fermer"));
    const int target = processFormLook().touchTarget;
    m_close->setFixedSize(target, target);
    row->addWidget(m_close);
    bar->setFixedHeight(target + kGap);
    column->addWidget(bar);
    // The page takes ownership of the body, so callers create it without a parent and destroying
    // the page destroys both.
    body->setParent(this);
    column->addWidget(body, 1);
    Navigator *nav = &navigator;
    // Goes through the navigator that pushed the page; hiding the widget alone would leave its
    // screen on the stack.
    connect(m_close, &QToolButton::clicked, this, [nav] { nav->pop(); });
}

// ---- FileViewerPage

FileViewerPage::FileViewerPage(Obtain obtain, QString extension, PdfSupport *pdf, QWidget *parent)
    : QWidget(parent), m_extension(std::move(extension)), m_pdf(pdf),
      m_busy(new BusyIndicator(processFormLook().touchTarget, this)), m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("fileViewerPage"));
    setLookStyle(*this, &fileUploadStyle);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = fileColumn(this);
    column->addStretch(1);
    column->addWidget(m_busy, 0, Qt::AlignCenter);
    m_error->setObjectName(QString::fromLatin1(kFileViewerErrorName));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);
    // Has to stay the last step: a QCoro coroutine runs at once up to its first wait, so produce
    // may already touch the layout, the ring and the error label while this constructor is still
    // running.
    startDetached(produce(QPointer<FileViewerPage>(this), std::move(obtain)), "file viewer");
}

QString FileViewerPage::errorText() const
{
    // isVisible is false as long as the page itself is not on screen, so the phase is asked as
    // well; a failure can then be read from a page that was never shown.
    return m_error->isVisible() || m_phase == Phase::failed ? m_error->text() : QString();
}

QCoro::Task<void> FileViewerPage::produce(QPointer<FileViewerPage> self, Obtain obtain)
{
    QString file;
    QString failure;
    try {
        // With no function to call, the file stays empty and the page ends with the message for a
        // missing file.
        if (obtain)
            file = co_await obtain();
    } catch (const std::exception &e) {
        // The reason is the program's: the log keeps it, the page says what failed.
        qCWarning(lcUiProcess) << "Viewed file not obtained:" << e.what();
        failure = uiText(kFileNotShownText);
    }
    // The page may have been closed during the wait. Up to here the coroutine has used nothing but
    // its own variables, and from here on there is no further wait, so one test is enough.
    if (!self)
        co_return;
    // No file (the element that asked for it is gone): the page says so rather than spin.
    if (failure.isEmpty() && file.isEmpty())
        failure = uiText(u"Aucun fichier à afficher.");
    if (!failure.isEmpty()) {
        self->m_phase = Phase::failed;
        self->m_busy->hide();
        self->m_error->setText(failure);
        self->m_error->show();
        // Emitted on success and on failure alike, after phase and texts are set, so a listener
        // finds the final state.
        Q_EMIT self->settled();
        co_return;
    }
    self->present(file);
    Q_EMIT self->settled();
}

void FileViewerPage::present(const QString &file)
{
    m_file = file;
    // The extension comes from the constructor, that is from the stored path; the fetched copy may
    // bear another name.
    if (m_extension == QLatin1String(".pdf")) {
        if (!m_pdf) {
            m_phase = Phase::failed;
            m_busy->hide();
            m_error->setText(uiText(u"L'affichage des PDF n'est pas disponible sur ce poste"));
            m_error->show();
            return;
        }
        m_viewer = m_pdf->createViewer(this);
        m_viewer->widget()->setObjectName(QString::fromLatin1(kFileViewerPdfName));
        if (!m_viewer->open(file)) {
            m_phase = Phase::failed;
            m_busy->hide();
            const QString why = m_viewer->errorText();
            // The viewer's own reason is preferred; the general sentence is for a viewer that
            // gives none.
            m_error->setText(why.isEmpty() ? uiText(u"Le document ne peut pas être ouvert") : why);
            m_error->show();
            return;
        }
        m_phase = Phase::pdf;
        m_busy->hide();
        auto *column = static_cast<QVBoxLayout *>(layout());
        // Takes out the stretches, the ring and the error label so that the viewer gets the whole
        // page. Deleting a layout item does not delete its widget: the ring and the label remain
        // children of the page, hidden. The cast relies on fileColumn having installed a vertical
        // layout.
        while (QLayoutItem *item = column->takeAt(0))
            delete item;
        column->addWidget(m_viewer->widget(), 1);
        m_viewer->widget()->show();
        return;
    }
    m_image = QImage(file);
    m_busy->hide();
    if (m_image.isNull()) {
        qCWarning(lcUiProcess) << "Viewed file is no picture:" << file;
        m_phase = Phase::failed;
        m_error->setText(uiText(u"Ce fichier n'est pas une image lisible."));
        m_error->show();
        return;
    }
    m_phase = Phase::image;
    // The picture has no widget of its own: paintEvent draws it, so a repaint has to be asked for
    // once the phase says image.
    update();
}

void FileViewerPage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_phase != Phase::image || m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400 x 200 picture on a 300 x 300 page is scaled to 300 x 150 and drawn from (0, 75). A
    // picture smaller than the page is enlarged in the same way. The size is worked out at each
    // paint, so a resized page needs no extra handling.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    painter.drawImage(target, m_image);
}

// ---- FileListItem

FileListItem::FileListItem(FileUploadView &owner, ProcessFile file, bool disabled, QWidget *parent)
    : QWidget(parent), m_owner(owner), m_file(std::move(file))
{
    setObjectName(QString::fromLatin1(kFileRowName));
    // This is the id of the file record, not of the process-file entry, which is the id that
    // removal and fetching use.
    setProperty("fileId", m_file.file ? QString::number(m_file.file->id) : QString());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kGap, 0, 0, 0);
    row->setSpacing(0);
    const QString text = fileName(m_file);
    auto *name = new ElidedNameButton(text, this);
    name->setObjectName(QString::fromLatin1(kFileNameName));
    name->setProperty("kind", QString::fromLatin1(kFileNameName));
    name->setFlat(true);
    name->setCursor(Qt::PointingHandCursor);
    name->setMinimumHeight(processFormLook().touchTarget);
    // The layout ignores the name's own width and gives it what the two icon buttons leave, so a
    // long name does not push them out of the card.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    name->setToolTip(text);
    name->setAccessibleName(text);
    m_name = name;
    row->addWidget(name, 1);
    const int target = processFormLook().touchTarget;
    if (disabled) {
        // Their room stays, and a tap there does nothing.
        row->addSpacing(2 * target);
    } else {
        m_edit = uploadGlyphButton("fileEdit", QStringLiteral("icon-modifier"), this);
        m_edit->setAccessibleName(uiText(u"Modifier"));
        m_edit->setToolTip(uiText(u"Modifier"));
        m_delete = uploadGlyphButton(kFileDeleteName, QStringLiteral("icon-poubelle"), this);
        m_delete->setAccessibleName(uiText(u"Supprimer"));
        m_delete->setToolTip(uiText(u"Supprimer"));
        row->addWidget(m_edit);
        row->addWidget(m_delete);
        // The row hands its own copy of the entry to the view. It keeps a plain reference to the
        // view, which holds because the view creates its rows inside its own card and so outlives
        // them.
        connect(m_edit, &QToolButton::clicked, this, [this] { m_owner.editFile(m_file); });
        connect(m_delete, &QToolButton::clicked, this, [this] { m_owner.removeFile(m_file); });
    }
    connect(name, &QPushButton::clicked, this, [this] { m_owner.openFile(m_file); });
}

} // namespace file_upload

// ---- FileUploadView

using file_upload::FileListItem;

FileUploadView::FileUploadView(StepForm &form, QWidget *parent)
    : ElementView(kFileUploadView, form, parent), m_label(new QLabel(this)),
      m_actions(new QWidget(this)), m_card(new QFrame(this)), m_list(fileColumn(m_card)),
      m_required(new RequiredMessage(this))
{
    setObjectName(QStringLiteral("fileUpload"));
    setLookStyle(*this, &fileUploadStyle);
    auto *column = fileColumn(this);
    m_label->setProperty("kind", QStringLiteral("formLabel"));
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    column->addWidget(m_label);
    column->addSpacing(kGap);
    m_actions->setObjectName(QStringLiteral("fileActions"));
    // A layout made with the widget as parent installs itself there; rebuildActions fetches it
    // back from the widget and relies on its being horizontal.
    new QHBoxLayout(m_actions);
    m_actions->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_actions);
    column->addSpacing(kGap);
    m_card->setObjectName(QStringLiteral("fileCard"));
    m_card->hide();
    column->addWidget(m_card);
    column->addSpacing(kGap);
    column->addWidget(m_required);
    m_required->hide();
}

FileUploadView::~FileUploadView() = default;

bool FileUploadView::isMandatory() const
{
    // An element without a configuration, or whose configuration does not say, is optional.
    return m_inputs.metric.config && m_inputs.metric.config->required.value_or(false);
}

Value FileUploadView::fieldValue() const
{
    // Before the first setInputs there is no field name yet; that and a name the form does not
    // know both give an empty value.
    if (!m_fieldName)
        return Value();
    StepForm &form = m_form;
    auto *field = static_cast<StepForm::Field *>(form.field(*m_fieldName));
    return field ? field->value : Value();
}

qint64 FileUploadView::processId() const
{
    const ProcessFormServices *services = formServices(m_inputs);
    // Zero means that no process is shown or that the view is outside a process form.
    if (!services || !services->engine.state().process)
        return 0;
    return services->engine.state().process->id;
}

void FileUploadView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    m_inputs = inputs;
    // The stored copy lives on after this call, while the form's elements and values behind these
    // two pointers may not. They are cleared so that no later handler reads through them.
    m_inputs.formElements = nullptr;
    m_inputs.values = nullptr;
    // Borrowed from the form's services and null outside a process form, which is why the handlers
    // test it before use.
    m_files = services ? services->files.get() : nullptr;
    const QList<ProcessFile> processFiles
            = services ? selectProcessFiles(services->engine.state()) : QList<ProcessFile>();

    // The field holds true once a file of this element is there.
    if (m_fieldName && *m_fieldName != inputs.key)
        m_form.unregisterField(*m_fieldName);
    // A view that is handed another element drops the old key just above; otherwise the form would
    // go on validating a field that nothing shows.
    m_fieldName = inputs.key;
    // The value is a mere flag, true or empty, and not the files themselves. The validator is
    // given again at each call, so a change of the mandatory setting is passed on.
    m_form.registerField(inputs.key,
                         fileUploadStartsFilled(processFiles, inputs.metric.id) ? Value(true)
                                                                                : Value(),
                         requiredValidator(isMandatory()));
    // A mandatory field left without a file of its own is emptied when the files change; the
    // files first shown are no change.
    const bool seenBefore = m_lastProcessFiles.last().has_value();
    // Whether a list was seen before is read ahead of changed(), the call that takes in the new
    // list, and changed() stands first so that it runs at each setInputs. A first list without own
    // files therefore tells nothing, while going from one own file to none empties a mandatory
    // field.
    if (m_lastProcessFiles.changed(processFiles) && seenBefore && isMandatory()
        && elementFiles(processFiles, inputs.metric.id).isEmpty())
        tellField(Value());

    m_label->setText(inputs.label);
    const bool red = isMandatory() && !inputs.valid;
    // setInputs can come often, so the label is polished again only when its colour really
    // changes.
    if (m_label->property("red").toBool() != red) {
        m_label->setProperty("red", red);
        repolish(m_label);
    }
    m_required->setVisible(red);
    // These last two steps read m_inputs and m_files and so have to follow their assignment above.
    rebuildActions();
    showFiles(processFiles);
}

void FileUploadView::rebuildActions()
{
    const bool disabled = m_inputs.disabled;
    const bool documents = m_files && m_files->documents;
    const bool equipmentDocuments = m_files && m_inputs.metric.config
            && m_inputs.metric.config->documentEquipement.value_or(false);
    // The buttons stay as they are while these three flags do, so an ordinary setInputs does not
    // replace a button that is being pressed. A further condition that adds or removes a button
    // has to join the tuple.
    if (m_actionsShown == std::tuple{disabled, documents, equipmentDocuments})
        return;
    m_actionsShown = std::tuple{disabled, documents, equipmentDocuments};
    auto *row = static_cast<QHBoxLayout *>(m_actions->layout());
    // Taking an item out of the layout leaves its widget alive, so the cell is removed separately.
    // deleteLater is used because the rebuild may be set off from within one of these buttons' own
    // handlers, and destroying the button at once would pull it from under that handler.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    row->setSpacing(kGap);
    // Outside a process form the gallery and audio buttons are still built, on an empty platform;
    // the camera button needs the navigator and is left out.
    const MediaPlatform media = m_files ? m_files->media : MediaPlatform{};
    const bool resize
            = m_files && m_files->settings && selectCheckImageSizeLimitEnabled(*m_files->settings);
    // resizeImage returns its result directly; the coroutine merely gives it the form that the
    // camera and the gallery expect.
    const PictureResize resizer = [](QString path) -> QCoro::Task<QString> {
        co_return resizeImage(path);
    };
    // The callbacks below are kept by buttons and by what they open, and may answer after the view
    // is gone.
    const QPointer<FileUploadView> self(this);
    const auto onPicture = [self](const QString &path) {
        if (self)
            self->addPicture(path);
    };
    if (m_files) {
        const MediaLook &look = mediaLook();
        auto *icon = new RoundButton({.glyph = MediaGlyph::camera,
                                      .diameter = look.smallButton,
                                      .glyphSize = look.smallGlyph,
                                      .fill = disabled ? look.disabled : look.primary,
                                      .ink = look.onControl,
                                      .disabledFill = look.disabled});
        icon->setEnabled(!disabled);
        auto *camera = new CameraCus(
                {media.camera, m_files->navigator, resizer},
                {.iconView = icon, .disabled = disabled, .resize = resize, .onPicture = onPicture},
                m_actions);
        camera->pressable()->setEnabled(!disabled);
        camera->pressable()->setAccessibleName(uiText(u"Prendre une photo"));
        row->addWidget(captioned(camera, uiText(u"Photo"), m_actions));
    }
    // m_files is read when the failure happens, not when the button is made, so it is tested again
    // along with the view.
    const auto onFailure = [self](const QString &text) {
        if (self && self->m_files)
            self->m_files->notify.showSnackBar(text, NoticeKind::Error);
    };
    auto *gallery = new Gallery(media.files, resizer,
                                {.disabled = disabled,
                                 .resize = resize,
                                 .onPicture = onPicture,
                                 .onFailure = onFailure},
                                m_actions);
    gallery->setObjectName(QStringLiteral("fileGallery"));
    gallery->button()->setAccessibleName(uiText(u"Choisir une image"));
    row->addWidget(captioned(gallery, uiText(u"Galerie"), m_actions));
    auto *audio = new Audio(media, disabled, [self](const QString &path) {
        if (self)
            self->addRecording(path);
    });
    audio->setParent(m_actions);
    audio->button()->setAccessibleName(uiText(u"Enregistrer un message vocal"));
    row->addWidget(captioned(audio, uiText(u"Vocal"), m_actions));
    // The flag is true only when m_files is set, so the pointer is used here without another test;
    // the same holds for equipmentDocuments below.
    if (documents) {
        auto *pdf = new Pdf({.disabled = disabled,
                             .fromDevice = false,
                             .onDocument =
                                     [self](qint64 fileId) {
                                         if (self)
                                             self->linkDocument(fileId);
                                     }},
                            m_files->documents, m_files->media.files, m_actions);
        row->addWidget(captioned(pdf, uiText(u"Bibliothèque"), m_actions));
    }
    if (equipmentDocuments && m_files->equipmentDocuments) {
        QWidget *installation = m_files->equipmentDocuments->makePicker(
                disabled,
                [self](qint64 fileId) {
                    if (self)
                        self->linkEquipmentDocument(fileId);
                },
                m_actions);
        row->addWidget(captioned(installation, uiText(u"Équipement"), m_actions));
    }
    // Takes up the spare width, so the buttons keep together at the start of the row.
    row->addStretch(1);
}

void FileUploadView::showFiles(const QList<ProcessFile> &processFiles)
{
    const QList<ProcessFile> own = elementFiles(processFiles, m_inputs.metric.id);
    // The disabled state belongs to the comparison because it is built into the rows: the same
    // files with another state need new rows.
    const std::pair shown{own, m_inputs.disabled};
    if (m_listShown == shown)
        return;
    m_listShown = shown;
    // A click on a row may lead back here through the engine, so the rows are deleted later, after
    // their handler has returned.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (const ProcessFile &file : own)
        m_list->addWidget(new FileListItem(*this, file, m_inputs.disabled, m_card));
    m_card->setVisible(!own.isEmpty());
}

QList<FileListItem *> FileUploadView::items() const
{
    // Read from the layout and not from the card's children, among which old rows awaiting
    // deletion may still be found.
    QList<FileListItem *> out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto *item = qobject_cast<FileListItem *>(m_list->itemAt(i)->widget()))
            out.append(item);
    }
    return out;
}

void FileUploadView::addPicture(const QString &path)
{
    if (!m_files)
        return;
    const QPointer<FileUploadView> self(this);
    try {
        // The last callback opens the board once the size check lets the picture through. It may
        // run later, so it tests the view and its services again; the catch below covers what is
        // thrown while the check itself is being called.
        checkLimitSize(
                m_files->notify, path, [] {},
                [self, path] {
                    if (!self || !self->m_files)
                        return;
                    DrawingBoardInputs board;
                    board.file = path;
                    board.type = QStringLiteral("image");
                    board.trackKindKey = QStringLiteral("type");
                    board.onSaveWithFile = [self](DrawingSaved saved) -> QCoro::Task<void> {
                        // Captures belong to the lambda object and not to the coroutine, so the
                        // pointer is copied into the coroutine and handed on by value before any
                        // wait.
                        const QPointer<FileUploadView> view = self;
                        QCoro::Task<void> sending = uploadDrawing(view, std::move(saved));
                        co_await std::move(sending);
                    };
                    openDrawingBoard(self->m_files->navigator, self->m_files->notify,
                                     std::move(board), self->m_files->apiHost());
                });
    } catch (const std::exception &e) {
        qCWarning(lcUiProcess) << "Picture not read:" << e.what();
        m_files->notify.showSnackBar(uiText(u"L'image choisie ne peut pas être lue."),
                                     NoticeKind::Error);
    }
}

QCoro::Task<void> FileUploadView::uploadDrawing(QPointer<FileUploadView> self, DrawingSaved saved)
{
    // Looked up when the drawing is saved, not when the board opens, as the form may have been
    // closed in between. The refusal is thrown because that is how the board learns that nothing
    // was sent.
    ProcessFormulaBloc *engine = self ? engineOf(self->m_inputs) : nullptr;
    if (!engine)
        throw DrawingSaveRefused(
                uiText(u"Le formulaire est fermé : la photo n'a pas été envoyée."));
    ValueMap data;
    // Passes on these three entries of the drawing's document; one that is missing is left out,
    // not sent as an empty value.
    for (const char *key : {"titre", "tracks", "description"}) {
        if (saved.document.contains(key))
            data.insert(key, saved.document.value(key));
    }
    // The board stays open with the drawing until the engine took it.
    QCoro::Task<FileChangeOutcome> sending = engine->uploadFichier(
            ProcessFichierUploadEvent{saved.workingFile, saved.mergedFile.value_or(QString()),
                                      self->m_inputs.metric.id, data, file_upload::kPhotoUpload});
    const FileChangeOutcome outcome = co_await std::move(sending);
    if (!outcome.done)
        throw DrawingSaveRefused(outcome.error);
    // The field counts as filled only after the engine reported success, so a refused upload does
    // not satisfy a mandatory element. The view may have gone during the wait although the upload
    // went through.
    if (self)
        self->tellField(Value(true));
}

void FileUploadView::addRecording(const QString &path)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services || path.isEmpty())
        return;
    // Unlike for a drawing, the field is marked filled at once and the result of the upload is not
    // awaited here.
    tellField(Value(true));
    // The first argument, which holds the working file for a drawing, is empty: a recording is a
    // single file and goes in the place of the merged one.
    services->engine.add(ProcessFichierUploadEvent{std::nullopt, path, m_inputs.metric.id,
                                                   ValueMap{{"titre", "audio_mobile"}},
                                                   file_upload::kRecordingUpload});
}

void FileUploadView::linkDocument(qint64 fileId)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services)
        return;
    tellField(Value(true));
    // The library's current list travels with the id, since the event carries no file contents;
    // without a library the list is empty.
    const QList<Document> documents = m_files && m_files->documents
            ? selectDocuments(*m_files->documents)
            : QList<Document>();
    services->engine.add(ProcessFileUploadEvent{fileId, m_inputs.metric.id, documents});
}

void FileUploadView::linkEquipmentDocument(qint64 fileId)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services)
        return;
    tellField(Value(true));
    // The list the pick was made in: offline, the element lists the document from it.
    const QList<Document> documents = m_files && m_files->equipmentDocuments
            ? m_files->equipmentDocuments->listed()
            : QList<Document>();
    // The same event as for a library document, so the engine treats both kinds of link alike;
    // they differ in the list sent along.
    services->engine.add(ProcessFileUploadEvent{fileId, m_inputs.metric.id, documents});
}

void FileUploadView::removeFile(const ProcessFile &file)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services || m_inputs.disabled)
        return;
    // The entry is named by its process-file id. The row and the field are left alone here: both
    // follow in setInputs once the engine's list no longer has the file.
    services->engine.add(ProcessFileRemoveEvent{file.id, m_inputs.metric.id});
}

void FileUploadView::openFile(const ProcessFile &file)
{
    if (!m_files)
        return;
    const QString path = filePath(file);
    FileOpenInput input{path, isQueuedOnly(file), {}};
    // Only a queued file's path is on this machine, so only then is there something to read. If it
    // cannot be opened, the head stays empty.
    if (input.isLocal) {
        QFile local(path);
        if (local.open(QIODevice::ReadOnly))
            input.head = local.read(kHeadBytes);
    }
    const FileOpenDecision decision = fileOpenDecision(input, m_files->serverBase);
    // The two in-app kinds get the whole entry and fetch their own copy, while the outside kinds
    // get the address that the decision built. A refusal leaves the switch and ends in the message
    // below.
    switch (decision.kind) {
    case FileOpenKind::ViewPage:
        showViewPage(file);
        return;
    case FileOpenKind::AudioPlayer:
        startDetached(playFile(QPointer<FileUploadView>(this), file), "play a recording");
        return;
    case FileOpenKind::Browser:
    case FileOpenKind::SystemLauncher:
        startDetached(openThroughLauncher(decision.url), "open a file outside the app");
        return;
    case FileOpenKind::Refused:
        break;
    }
    m_files->notify.showSnackBar(fileOpenRefusalText(decision.refusal), NoticeKind::Error);
}

QCoro::Task<QString> FileUploadView::localCopy(ProcessFile file)
{
    const QString path = filePath(file);
    const ProcessFormServices *services = formServices(m_inputs);
    // Without an engine there is nothing to fetch with, and the stored path is returned as it is.
    if (!services)
        co_return path;
    // The view's members are read here, before the wait, as the view may be gone afterwards. The
    // element comes from the entry itself and falls back to this view's. The fresh request number
    // is what fetchedByEngine matches the answer against.
    ProcessFileFetchEvent event{file.id, file.metriqueId.value_or(m_inputs.metric.id), path,
                                nextProcessRequest()};
    QCoro::Task<QString> fetch = fetchedByEngine(services->engine, std::move(event));
    co_return co_await fetch;
}

QCoro::Task<void> FileUploadView::playFile(QPointer<FileUploadView> self, ProcessFile file)
{
    // The player reads a file of this machine: the server's copy is fetched first.
    QString local;
    try {
        // The pointer needs no test yet: the coroutine runs up to this wait within the call from
        // openFile, while the view exists.
        local = co_await self->localCopy(file);
    } catch (const std::exception &e) {
        qCWarning(lcUiProcess) << "Recording not fetched:" << e.what();
        if (self)
            self->m_files->notify.showSnackBar(
                    uiText(u"L'enregistrement n'a pas pu être téléchargé. Vérifiez la connexion "
                           u"et réessayez."),
                    NoticeKind::Error);
        co_return;
    }
    if (!self)
        co_return;
    // A popup closes at a tap outside it, and the attribute set below then deletes it together
    // with the player. show() returns at once, so nothing waits for playback to end.
    auto *dialog = new QDialog(self->window(), Qt::Popup);
    dialog->setObjectName(QString::fromLatin1(kFilePlayerName));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    setLookStyle(*dialog, &mediaStyle);
    auto *column = fileColumn(dialog);
    column->addWidget(new AudioPlayerWindow(self->m_files->media.players, local, dialog));
    dialog->show();
}

QCoro::Task<void> FileUploadView::openThroughLauncher(QUrl url)
{
    if (!m_files) {
        qCWarning(lcUiProcess) << "No launcher on this machine: the file stays closed";
        co_return;
    }
    // After the wait only the coroutine's own copy of the address is used, so it does not matter
    // whether the view still exists. A failed launch is written to the log and not shown to the
    // user.
    if (!co_await m_files->launcher.get().launch(url))
        qCWarning(lcUiProcess).noquote() << "Could not launch " + url.toString();
}

void FileUploadView::showViewPage(const ProcessFile &file)
{
    const QPointer<FileUploadView> self(this);
    // An empty path is the answer when the view has gone; the page then says that there is no file
    // to show.
    file_upload::FileViewerPage::Obtain obtain = [self, file]() -> QCoro::Task<QString> {
        if (!self)
            co_return QString();
        co_return co_await self->localCopy(file);
    };
    // The page starts to fetch in its constructor, before it is on screen, and takes its extension
    // from the stored path. It is made without a parent because ClosablePage adopts it.
    auto *body = new file_upload::FileViewerPage(std::move(obtain), fileExtension(filePath(file)),
                                                 m_files->media.pdf);
    m_files->navigator.pushScreen(QStringLiteral("file_viewer"),
                                  new file_upload::ClosablePage(m_files->navigator, body));
}

QString FileUploadView::typeOf(const QString &path) const
{
    // Whatever is not a PDF by its name counts as an image, a path without a known extension
    // included.
    return mimeOf(path) == u"application/pdf" ? QStringLiteral("pdf") : QStringLiteral("image");
}

void FileUploadView::editFile(const ProcessFile &file)
{
    if (!m_files || !formServices(m_inputs) || m_inputs.disabled)
        return;
    const QString path = filePath(file);
    const QString mime = mimeOf(path);
    // A queued PDF gets the same message as when it is tapped to be opened; a queued picture goes
    // on to the drawing board.
    if (isQueuedOnly(file) && mime == u"application/pdf") {
        m_files->notify.showSnackBar(uiText(kQueuedDocumentText), NoticeKind::Error);
        return;
    }
    if (mime.startsWith(u"audio/") || mime.startsWith(u"video/")) {
        // A dialog a tap outside does not close; a finished recording replaces the file.
        auto *dialog = new QDialog(window());
        dialog->setObjectName(QStringLiteral("fileRecorder"));
        dialog->setModal(true);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        setLookStyle(*dialog, &mediaStyle);
        auto *column = fileColumn(dialog);
        // The dialog deletes itself when it closes, so the recorder's callbacks reach it through
        // this pointer and not through the bare one.
        const QPointer<QDialog> pane(dialog);
        const QPointer<FileUploadView> self(this);
        column->addWidget(new RecorderWindow(
                m_files->media,
                [self, pane, file](const QString &recording) {
                    // The view may have lost its form while the recording was made, so the
                    // services are looked up again. An empty path sends nothing, but the dialog
                    // closes all the same.
                    if (self && formServices(self->m_inputs) && !recording.isEmpty())
                        formServices(self->m_inputs)
                                ->engine.add(ProcessFichierUpdateRecorderEvent{file, recording});
                    if (pane)
                        pane->close();
                },
                [pane] {
                    if (pane)
                        pane->close();
                },
                dialog));
        dialog->show();
        return;
    }
    startDetached(editDrawing(QPointer<FileUploadView>(this), file), "draw on a file again");
}

QCoro::Task<void> FileUploadView::editDrawing(QPointer<FileUploadView> self, ProcessFile file)
{
    // Taken before the wait, because the loading page has to be popped even when the view has gone
    // by then.
    Navigator &navigator = self->m_files->navigator;
    // A white page with a progress ring while the stored drawing is looked up.
    auto *waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("fileLoading"));
    auto *column = fileColumn(waiting);
    column->addWidget(new BusyIndicator(processFormLook().touchTarget, waiting), 0,
                      Qt::AlignCenter);
    auto *closable = new file_upload::ClosablePage(navigator, waiting);
    const QPointer<QWidget> page(closable);
    navigator.pushScreen(QStringLiteral("file_loading"), closable);
    const qint64 elementId = file.metriqueId.value_or(self->m_inputs.metric.id);
    const std::optional<QList<Fichier>> records
            = co_await formServices(self->m_inputs)->engine.getProcessFichiers(elementId, file.id);
    // The loading page has a close button. If it was used, the page is gone and the edit is given
    // up; popping now would take away whatever screen lies on top instead.
    if (!page)
        co_return;
    navigator.pop();
    if (!self)
        co_return;
    // Stored drawings are matched by the id of the file record, not of the process-file entry;
    // zero stands for an entry without one.
    const qint64 fileId = file.file ? file.file->id : 0;
    std::optional<Fichier> record;
    // A lookup that brought no result is treated like an empty list, so the edit goes on with the
    // file itself as background.
    for (const Fichier &f : records.value_or(QList<Fichier>())) {
        if (f.fileId == fileId) {
            record = f;
            break;
        }
    }
    if (record && !record->tracks.isEmpty()) {
        // Stored tracks whose first entry has no path are not opened on the board; the file is
        // shown in the view page instead.
        if (record->tracks.first().value("path").isNull()) {
            self->showViewPage(file);
            co_return;
        }
        ValueList tracks;
        for (const ValueMap &t : record->tracks)
            tracks.append(Value(t));
        // The stored tracks go to the board without a background file; in the other case below,
        // the fetched file goes without tracks or name.
        self->openBoard(file, std::move(tracks), record->nom, std::nullopt);
        co_return;
    }
    // No stored drawing: the file itself is the background.
    QString local;
    try {
        local = co_await self->localCopy(file);
    } catch (const std::exception &e) {
        qCWarning(lcUiProcess) << "File to draw on not fetched:" << e.what();
        if (self)
            self->m_files->notify.showSnackBar(
                    uiText(u"Le fichier n'a pas pu être téléchargé : le dessin ne peut pas "
                           u"s'ouvrir. Vérifiez la connexion et réessayez."),
                    NoticeKind::Error);
        co_return;
    }
    if (self)
        self->openBoard(file, std::nullopt, std::nullopt, local);
}

void FileUploadView::openBoard(const ProcessFile &file, std::optional<ValueList> tracks,
                               std::optional<QString> name, std::optional<QString> background)
{
    const QPointer<FileUploadView> self(this);
    // The entry is copied into the callback, as the row it came from may be rebuilt while the
    // board is open. The engine is found through the view at the moment of saving.
    DrawingSaveCallback save = [self, file](DrawingSaved saved) -> QCoro::Task<void> {
        ProcessFormulaBloc *engine = self ? engineOf(self->m_inputs) : nullptr;
        if (!engine)
            throw DrawingSaveRefused(
                    uiText(u"Le formulaire est fermé : le dessin n'a pas été enregistré."));
        // The board stays open with the drawing until the engine took it.
        QCoro::Task<FileChangeOutcome> sending = engine->updateFichier(ProcessFichierUpdateEvent{
                file, saved.workingFile, saved.mergedFile.value_or(QString()), saved.document});
        const FileChangeOutcome outcome = co_await std::move(sending);
        // The engine's reason goes back to the board as the refusal's text; returning normally is
        // what tells the board that the drawing was taken.
        if (!outcome.done)
            throw DrawingSaveRefused(outcome.error);
    };
    // The background is given both as the file to draw on and as the fallback; with stored tracks
    // both are empty. The type is judged from the entry's stored path, not from the fetched copy.
    DrawingBoardInputs board{.tracks = std::move(tracks),
                             .file = background,
                             .type = typeOf(filePath(file)),
                             .name = std::move(name),
                             .fallbackFile = background,
                             .onSave = {},
                             .onSaveWithFile = std::move(save),
                             .trackKindKey = QStringLiteral("type")};
    openDrawingBoard(m_files->navigator, m_files->notify, std::move(board), m_files->apiHost());
}

} // namespace tarvik
