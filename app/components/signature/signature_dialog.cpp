/*
 * Shows a card over the window in which the user draws a signature, and hands the result to the
 * caller as PNG data URLs. SignatureDialogFrame supplies the card, pad, photo thumbnail, toast and
 * closing; SignatureDialog fills its lower part with the commitment tile and the button bar.
 * Strokes reach the dialog through the controller's changed signal, and together with the tick
 * they decide whether Validate is enabled. validate() checks the photo and the strokes, builds the
 * result, and submit() passes it on before finish() hides the layer and schedules its deletion.
 */
#include "components/signature/signature_dialog.h"

#include "components/core/tarvik_icons.h"
#include "components/layout/responsive.h"
#include "components/shared/tiles.h"
#include "components/signature/signature_look.h"
#include "components/signature/signature_pad.h"
#include "core/translation_service.h"
#include "theme/signature_colours.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

namespace tarvik {

namespace {

const QString kDataUrlPrefix = QStringLiteral("data:image/png;base64,");

QLabel *glyphLabel(const QString &icon, int size, QWidget *parent)
{
    auto *label = new QLabel(QString(TarvikIcons::getIconData(icon)), parent);
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(size);
    label->setFont(font);
    // The label lies on top of a button, so clicks have to pass through it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// Base64 turns each group of 3 bytes into 4 characters, so the text is about a third longer than
// the image. Empty input gives the prefix alone.
QString pngDataUrl(const QByteArray &bytes)
{
    return kDataUrlPrefix + QString::fromLatin1(bytes.toBase64());
}

QString fileDataUrl(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same text as an empty one: the prefix with nothing
    // after it.
    if (!file.open(QIODevice::ReadOnly))
        return kDataUrlPrefix;
    return pngDataUrl(file.readAll());
}

// ---- SignatureActionButton

SignatureActionButton::SignatureActionButton(const QString &icon, const QString &label,
                                             std::function<void()> action, const QString &colour,
                                             bool disabled, QWidget *parent)
    : QWidget(parent), m_button(new QToolButton(this)), m_colour(colour), m_disabled(disabled)
{
    const SignatureLook &look = signatureLook();
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);
    m_button->setProperty("kind", QStringLiteral("signatureAction"));
    m_button->setAccessibleName(label);
    // Text and icon are labels in a layout inside the tool button, since they use different fonts
    // and the text comes before the icon.
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    if (!label.isEmpty()) {
        auto *text = new QLabel(label, m_button);
        text->setObjectName(QStringLiteral("signatureActionLabel"));
        QFont font = text->font();
        font.setPixelSize(look.actionFontSize);
        text->setFont(font);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text);
        row->addSpacing(look.actionGap);
    }
    // A button without a text shows its icon in the camera size; label() then finds no text child
    // and returns an empty string.
    QLabel *glyph = glyphLabel(icon, label.isEmpty() ? look.cameraIconSize : look.actionIconSize,
                               m_button);
    glyph->setObjectName(QStringLiteral("signatureActionIcon"));
    row->addWidget(glyph);
    const QSize hint = row->sizeHint();
    // A tool button works out its size from its own text and icon, which are unset here, so the
    // layout's size is passed on by hand. Each side is raised to the touch target: with a target
    // of 48, content of 90 by 20 gives 90 by 48.
    m_button->setMinimumSize(std::max(hint.width(), look.touchTarget),
                             std::max(hint.height(), look.touchTarget));
    connect(m_button, &QToolButton::clicked, this, [this, action = std::move(action)] {
        // The tool button itself stays enabled and still emits clicked, so the disabled state has
        // to be checked here, at the time of the click.
        if (!m_disabled && action)
            action();
    });
    restyle();
}

QString SignatureActionButton::label() const
{
    auto *text = m_button->findChild<QLabel *>(QStringLiteral("signatureActionLabel"));
    return text ? text->text() : QString();
}

// This hides QWidget::setDisabled(), which is not virtual, so a call through a QWidget pointer
// does not reach it. It changes only m_disabled and the look.
void SignatureActionButton::setDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    restyle();
}

void SignatureActionButton::restyle()
{
    const SignatureLook &look = signatureLook();
    // Being disabled wins over the caller's colour, and an empty colour name means the default
    // one.
    const QColor ink = m_disabled ? look.actionDisabled
            : m_colour.isEmpty()  ? look.actionDefault
                                  : namedColour(m_colour);
    const QString css = QStringLiteral("color: %1; background: transparent;").arg(cssColour(ink));
    // The colour is set on the labels because they draw the text and the icon, not the button.
    for (QLabel *label : m_button->findChildren<QLabel *>())
        label->setStyleSheet(css);
    m_button->setCursor(m_disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_button->setProperty("disabledLook", m_disabled);
}

// ---- BottomSignatureView

BottomSignatureView::BottomSignatureView(SignaturePadController &controller,
                                         SignatureActionButton *clear,
                                         SignatureActionButton *validate, QWidget *chooser,
                                         QWidget *camera, std::function<void(bool)> onChange,
                                         QWidget *parent)
    : QWidget(parent), m_chooser(chooser), m_buttons(new QWidget(this))
{
    setObjectName(QStringLiteral("bottomSignatureView"));
    const SignatureLook &look = signatureLook();
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch comes first and pushes the buttons to the end of the row, in the order camera,
    // clear, validate.
    row->addStretch(1);
    if (camera) {
        row->addSpacing(look.barGap);
        camera->setParent(m_buttons);
        row->addWidget(camera);
    }
    row->addSpacing(look.barGap);
    clear->setParent(m_buttons);
    row->addWidget(clear);
    row->addSpacing(look.barGap);
    validate->setParent(m_buttons);
    row->addWidget(validate);
    if (m_chooser)
        m_chooser->setParent(this);
    new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout()->setContentsMargins(0, 0, 0, 0);
    arrange(Responsive::isLandscape(Responsive::metricsOf(*this)));
    // The view is the context of the connection, so it ends with the view. The controller is
    // captured by reference and asked at each change whether any strokes are left, so clearing the
    // pad reports false.
    connect(&controller, &SignaturePadController::changed, this,
            [&controller, onChange = std::move(onChange)] {
                if (onChange)
                    onChange(controller.isNotEmpty());
            });
}

void BottomSignatureView::arrange(bool landscape)
{
    // Keeps resizes within one orientation cheap. The constructor relies on its own call to fill
    // the box, so m_landscape must not yet equal the orientation passed then.
    if (m_landscape == landscape)
        return;
    m_landscape = landscape;
    auto *box = static_cast<QBoxLayout *>(layout());
    // takeAt() hands over the layout item, which has to be deleted; the widgets it held stay alive
    // and are added again below in the new direction.
    while (box->count() > 0)
        delete box->takeAt(0);
    box->setDirection(landscape ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    box->setSpacing(signatureLook().barGap / 2);
    if (m_chooser)
        box->addWidget(m_chooser, 1);
    box->addWidget(m_buttons, 1);
}

void BottomSignatureView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(Responsive::isLandscape(Responsive::metricsOf(*this)));
}

// ---- CommitmentTile

CommitmentTile::CommitmentTile(const QString &text, std::function<void(bool)> onChanged,
                               QWidget *parent)
    : QWidget(parent), m_box(new TileMark(TileMark::Shape::Box, this)),
      m_text(new LinesLabel(text, 3, this)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("signatureCommitment"));
    m_box->setCallerColour(signatureLook().commitmentCheck);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_box, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setCursor(Qt::PointingHandCursor);
    // The button takes clicks on the box itself, so the tile's release handler does not see them
    // and one click toggles once.
    connect(m_box, &QAbstractButton::clicked, this, [this] { setTicked(!m_ticked); });
}

// Clicks on the box and on the rest of the tile both come through here. The callback runs only on
// a real change, and after m_ticked is set, because the dialog's callback reads isTicked().
void CommitmentTile::setTicked(bool ticked)
{
    if (m_ticked == ticked)
        return;
    m_ticked = ticked;
    m_box->setOn(ticked);
    if (m_onChanged)
        m_onChanged(ticked);
}

void CommitmentTile::mousePressEvent(QMouseEvent *event)
{
    // An ignored press would go on to the parent widget; accepting it keeps the whole click with
    // the tile.
    event->accept();
}

void CommitmentTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setTicked(!m_ticked);
    event->accept();
}

// ---- SignatureDialogFrame

SignatureDialogFrame::SignatureDialogFrame(QWidget &window, SignaturePadController &controller,
                                           PhotoSource takePhoto)
    : QWidget(&window), m_window(window), m_controller(controller),
      m_takePhoto(std::move(takePhoto)), m_card(new QFrame(this))
{
    setObjectName(QStringLiteral("signatureLayer"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &signatureStyle);
    setFocusPolicy(Qt::StrongFocus);
    const SignatureLook &look = signatureLook();
    m_card->setObjectName(QStringLiteral("signatureCard"));
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(4);

    auto *header = new QHBoxLayout();
    // Not translated: the same word in every language.
    auto *title = new QLabel(uiText(u"SIGNATURE"), m_card);
    title->setObjectName(QStringLiteral("signatureTitle"));
    m_close = new QToolButton(m_card);
    m_close->setObjectName(QStringLiteral("signatureClose"));
    m_close->setText(QStringLiteral("✕"));
    m_close->setAccessibleName(uiText(u"Fermer"));
    m_close->setCursor(Qt::PointingHandCursor);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_close);
    column->addLayout(header);
    connect(m_close, &QToolButton::clicked, this, [this] { finish(); });

    auto *padFrame = new QFrame(m_card);
    padFrame->setObjectName(QStringLiteral("signaturePadFrame"));
    auto *padBox = new QVBoxLayout(padFrame);
    padBox->setContentsMargins(1, 1, 1, 1);
    m_pad = new SignaturePad(controller, padFrame);
    padBox->addWidget(m_pad);
    column->addWidget(padFrame, 1);
    // The thumbnail is in no layout: it floats over the pad, and eventFilter() places it. It must
    // exist before the filter is installed, because the filter asks for its parent on each event.
    m_thumbnail = new QLabel(padFrame);
    m_thumbnail->setObjectName(QStringLiteral("signatureThumbnail"));
    m_thumbnail->setFixedSize(look.thumbnailSize, look.thumbnailSize);
    m_thumbnail->setScaledContents(true);
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_thumbnail->hide();
    padFrame->installEventFilter(this);

    // Left empty here for a derived dialog to fill through lower().
    m_lower = new QVBoxLayout();
    m_lower->setContentsMargins(0, 0, 0, 0);
    m_lower->setSpacing(0);
    column->addLayout(m_lower);

    m_toast = new QLabel(m_card);
    m_toast->setObjectName(QStringLiteral("signatureToast"));
    m_toast->setWordWrap(true);
    m_toast->hide();

    window.installEventFilter(this);
    // Comes after the thumbnail and the toast are made, since place() uses the toast, and before
    // show(), so that the layer first appears at its full size. A derived constructor adds its
    // widgets to a layer that is already shown.
    place();
    show();
    raise();
    setFocus();
}

SignatureDialogFrame *SignatureDialogFrame::openOver(const QWidget *window)
{
    if (!window)
        return nullptr;
    const QList<SignatureDialogFrame *> open
            = window->findChildren<SignatureDialogFrame *>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        // A finished dialog stays a child of the window until its deferred deletion, so it has to
        // be skipped.
        if (!(*it)->isFinished())
            return *it;
    }
    return nullptr;
}

void SignatureDialogFrame::place()
{
    const SignatureLook &look = signatureLook();
    setGeometry(m_window.rect());
    const bool landscape = Responsive::isLandscape(Responsive::metricsOf(m_window));
    // sideEdge is the room for both sides together: a window 400 wide with an edge of 40 gives a
    // card 360 wide at x 20. The lower bound of 0 covers windows smaller than the edges.
    const int w = std::max(0, m_window.width() - look.sideEdge);
    const int h
            = std::max(0, m_window.height() - (landscape ? look.edgeLandscape : look.edgePortrait));
    m_card->setGeometry((m_window.width() - w) / 2, (m_window.height() - h) / 2, w, h);
    // A hidden toast is skipped, so showToast() has to show it before calling this. The 24 matches
    // the card's side margins of 12 each.
    if (m_toast->isVisible()) {
        m_toast->setMaximumWidth(std::max(120, w - 24));
        m_toast->adjustSize();
        // Over the top of the pad, clear of the header's title and close button.
        const int top = m_thumbnail->parentWidget()->y() + 8;
        m_toast->move((w - m_toast->width()) / 2, top);
        m_toast->raise();
    }
}

bool SignatureDialogFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Resize) {
        place();
    } else if (watched == m_thumbnail->parent()
               && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        auto *frame = static_cast<QWidget *>(watched);
        const SignatureLook &look = signatureLook();
        const bool landscape = Responsive::isLandscape(Responsive::metricsOf(m_window));
        // The thumbnail sits at the end side of the pad, inside the frame's margin of 1: in a
        // frame 300 wide, a thumbnail of 60 goes to x 239, or to x 1 when the layout runs right to
        // left.
        const int x = layoutDirection() == Qt::RightToLeft
                ? 1
                : frame->width() - m_thumbnail->width() - 1;
        m_thumbnail->move(x, landscape ? 0 : look.thumbnailTopPortrait);
    }
    return QWidget::eventFilter(watched, event);
}

void SignatureDialogFrame::keyPressEvent(QKeyEvent *event)
{
    // Only the close button closes; keys do not fall through to the screen underneath.
    event->accept();
}

void SignatureDialogFrame::setPhoto(const QString &path)
{
    m_photo = path;
    QPixmap picture(path);
    m_thumbnail->setPixmap(picture);
    m_thumbnail->setVisible(true);
    m_thumbnail->raise();
    // The frame may not have changed size since the photo was taken, so the placing step is run
    // directly with a made-up event; the frame itself does not receive it.
    QEvent resize(QEvent::Resize);
    eventFilter(m_thumbnail->parent(), &resize);
}

SignatureActionButton *SignatureDialogFrame::makeCameraButton()
{
    // Taking a photo may outlast the dialog, so both callbacks check that it still exists before
    // using it.
    QPointer<SignatureDialogFrame> self(this);
    return new SignatureActionButton(QStringLiteral("icon-photo"), QString(), [self] {
        if (!self || !self->m_takePhoto)
            return;
        self->m_takePhoto(self, [self](const QString &path) {
            // An empty path means that no photo came back, and an earlier one is kept.
            if (self && !path.isEmpty())
                self->setPhoto(path);
        });
    });
}

std::optional<QString> SignatureDialogFrame::exportedSignature() const
{
    // Without strokes, or when no PNG bytes come out, there is no value, so a caller cannot
    // mistake a bare prefix for a signature.
    if (m_controller.isEmpty())
        return std::nullopt;
    const QByteArray png = m_controller.toPngBytes();
    if (png.isEmpty())
        return std::nullopt;
    return pngDataUrl(png);
}

// The caller is told while the dialog is still open, and the dialog closes afterwards. The
// callback may delete the dialog, hence the check before finish().
void SignatureDialogFrame::submit(const std::function<void(const ValueMap &)> &onSubmit,
                                  const ValueMap &result)
{
    QPointer<SignatureDialogFrame> self(this);
    if (onSubmit)
        onSubmit(result);
    if (self)
        self->finish();
}

void SignatureDialogFrame::showToast(const QString &text)
{
    m_toast->setText(text);
    m_toast->show();
    // Comes after the new text and show(), because place() measures the text and handles a visible
    // toast only.
    place();
    QPointer<QLabel> toast(m_toast);
    QTimer::singleShot(signatureLook().toastMs, m_toast, [toast, text] {
        // The timer of an earlier message must not hide a later one, so it acts only while its own
        // text is still showing.
        if (toast && toast->text() == text)
            toast->hide();
    });
}

void SignatureDialogFrame::finish()
{
    if (m_finished)
        return;
    // Marks the dialog as done before the deletion, which is deferred because finish() can run
    // inside a click of one of its own buttons. Until then openOver() and validate() go by this
    // flag.
    m_finished = true;
    // Stops a resize of the window from laying out a layer that is already hidden.
    m_window.removeEventFilter(this);
    hide();
    deleteLater();
}

// ---- SignatureDialog

SignatureDialog::SignatureDialog(QWidget &window, SignaturePadController &controller,
                                 Options options, PhotoSource takePhoto,
                                 std::function<void(const ValueMap &)> onSubmit)
    : SignatureDialogFrame(window, controller, std::move(takePhoto)), m_options(std::move(options)),
      m_onSubmit(std::move(onSubmit))
{
    if (m_options.commitmentEnabled) {
        lower()->addSpacing(signatureLook().commitmentTop);
        // The callback reaches m_validate, which is made further down; that works because the tile
        // calls it only when the tick changes, not while it is built.
        m_commitment = new CommitmentTile(
                m_options.commitmentText.value_or(QString()), [this](bool) { refreshValidate(); },
                this);
        lower()->addWidget(m_commitment);
    }
    if (m_options.signatureCamera)
        m_camera = makeCameraButton();
    QPointer<SignatureDialog> self(this);
    m_clear = new SignatureActionButton(QStringLiteral("icon-Eraser"), uiText(u"Effacer").toUpper(),
                                        [self] {
                                            if (self)
                                                self->pad()->controller().clear();
                                        });
    m_validate
            = new SignatureActionButton(QStringLiteral("icon-valider"), uiText(u"Valider"), [self] {
                  if (self)
                      self->validate();
              });
    m_clear->button()->setObjectName(QStringLiteral("signatureClear"));
    m_validate->button()->setObjectName(QString::fromLatin1(kSignatureValidateName));
    auto *bar = new BottomSignatureView(
            controller, m_clear, m_validate, nullptr, m_camera,
            [this](bool hasStrokes) {
                // Drawing or clearing changes only this flag; refreshValidate() combines it with
                // the tick.
                m_blocked = !hasStrokes;
                refreshValidate();
            },
            this);
    lower()->addWidget(bar);
    refreshValidate();
}

void SignatureDialog::refreshValidate()
{
    // A commitment that is shown but not ticked blocks Validate whatever is drawn; without a
    // commitment tile the strokes alone decide. A missing photo does not disable the button,
    // because validate() answers that with a toast.
    if (m_commitment && !m_commitment->isTicked()) {
        m_validate->setDisabled(true);
        return;
    }
    m_validate->setDisabled(m_blocked);
}

void SignatureDialog::validate()
{
    // Deletion is deferred, so a second click could still arrive after a submit; it must not
    // report the signature twice.
    if (isFinished())
        return;
    // The photo requirement counts only when the camera is offered, since otherwise the user would
    // have no way to meet it. It is checked before the signature, so its message comes first.
    if (m_options.signatureCamera && m_options.isRequiredPhoto && !photoPath()) {
        showToast(uiText(kPhotoRequired));
        return;
    }
    const std::optional<QString> signature = exportedSignature();
    // Nothing was drawn or exported: the dialog stays open and the caller is not told.
    if (!signature)
        return;
    ValueMap result;
    result.insert("signature", *signature);
    // The "photo" key is present only when a photo was taken, while "signature" is in every
    // result. The tick is not passed on.
    if (m_options.signatureCamera && photoPath())
        result.insert("photo", fileDataUrl(*photoPath()));
    submit(m_onSubmit, result);
}

// The dialog is already shown when this returns, and it deletes itself after finishing, so a
// caller that keeps the pointer must watch for that. The controller is used by reference and has
// to outlive the dialog.
SignatureDialog *signatureDialog(const SignatureDialogContext &context,
                                 SignaturePadController &controller, bool signatureCamera,
                                 bool commitmentEnabled,
                                 std::function<void(const ValueMap &)> onSubmit,
                                 const std::optional<QString> &commitmentText, bool isRequiredPhoto)
{
    if (!context.parent)
        return nullptr;
    // The options are filled by position, so the order here must follow the fields of Options;
    // swapping two of the flags would still compile.
    return new SignatureDialog(
            *context.parent->window(), controller,
            {signatureCamera, commitmentEnabled, commitmentText, isRequiredPhoto},
            context.takePhoto, std::move(onSubmit));
}

} // namespace tarvik
