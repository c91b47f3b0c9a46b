#include "components/shared/custom_paint/drawing_board.h"

#include "components/core/tarvik_icons.h"
#include "components/inputs/pickers.h"
#include "components/shared/custom_paint/crop_image_window.h"
#include "components/shared/custom_paint/drawing_render.h"
#include "components/shared/image/image_utils.h"
#include "components/shared/media/media_look.h"
#include "config/environment.h"
#include "core/async.h"
#include "core/exception_text.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/own_files.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QtPdf/QPdfDocument>

namespace tarvik {

namespace {

constexpr int kBarButton = 48;
constexpr int kDragSlop = 4;

QPushButton *glyphButton(const char *icon, const QString &tip, QWidget *parent)
{
    auto *button
            = new QPushButton(QString(TarvikIcons::getIconData(QString::fromLatin1(icon))), parent);
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(22);
    button->setFont(font);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(kBarButton, kBarButton);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// One item of the colour bar: a disc of a colour, or a glyph in a disc.
class DrawingSwatch : public QPushButton
{
public:
    DrawingSwatch(std::optional<Color> fill, QChar glyph, QWidget *parent)
        : QPushButton(parent), m_fill(fill), m_glyph(glyph)
    {
        setFixedSize(kBarButton, kBarButton);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }
    void setCurrent(bool current, std::optional<Color> ring)
    {
        m_current = current;
        m_ring = ring;
        update();
    }
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeData &t = currentTheme();
        const double d = m_current ? 30.0 : 25.0;
        const QRectF disc(QPointF((width() - d) / 2, (height() - d) / 2), QSizeF(d, d));
        p.setBrush(m_fill ? toQColor(*m_fill) : t.surface);
        if (m_ring) {
            p.setPen(QPen(toQColor(*m_ring), 3));
        } else if (m_current) {
            p.setPen(QPen(t.primary, 3));
        } else {
            p.setPen(QPen(t.line, 1));
        }
        p.drawEllipse(disc.adjusted(1.5, 1.5, -1.5, -1.5));
        if (!m_glyph.isNull()) {
            QFont font(TarvikIcons::fontFamily());
            font.setPixelSize(16);
            p.setFont(font);
            p.setPen(t.textStrong);
            p.drawText(disc, Qt::AlignCenter, QString(m_glyph));
        }
    }

private:
    std::optional<Color> m_fill;
    QChar m_glyph;
    bool m_current = false;
    std::optional<Color> m_ring;
};

QString swatchName(Color c)
{
    return QStringLiteral("colour %1").arg(c.argb() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

// ---------------------------------------------------------------- colour bar

DrawingColorBar::DrawingColorBar(std::optional<Color> color, QString drawingType, QWidget *parent)
    : QWidget(parent), m_color(color), m_type(std::move(drawingType))
{
    setObjectName(QStringLiteral("drawingColorBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QGridLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    auto add = [&](std::optional<Color> fill, const char *glyph, const QString &name,
                   std::function<void()> onTap) {
        auto *item = new DrawingSwatch(
                fill, glyph ? TarvikIcons::getIconData(QString::fromLatin1(glyph)) : QChar(), this);
        item->setAccessibleName(name);
        connect(item, &QPushButton::clicked, this, std::move(onTap));
        row->addWidget(item, 0, int(m_items.size()));
        m_items.append(item);
    };
    add(DrawingPalette::white, nullptr, QStringLiteral("circle"),
        [this] { choose(DrawingPalette::white, QString(drawing_kind::circle), true); });
    const Color colours[] = {DrawingPalette::black, DrawingPalette::red, DrawingPalette::yellow,
                             DrawingPalette::green, DrawingPalette::blue};
    for (const Color c : colours) {
        add(c, nullptr, swatchName(c), [this, c] { choose(c, QString(drawing_kind::line), true); });
    }
    add(std::nullopt, "icon-Eraser", QStringLiteral("eraser"),
        [this] { choose(std::nullopt, QString(drawing_kind::line), true); });
    add(std::nullopt, "icon-texte", QStringLiteral("text"), [this] {
        choose(std::nullopt, QString(drawing_kind::text), false);
        if (onAddText)
            onAddText();
    });
    add(std::nullopt, "icon-rogner", QStringLiteral("crop"), [this] {
        if (onCrop)
            onCrop();
    });
    restyle();
}

void DrawingColorBar::fitTo(int width)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    const int perRow = qMax(1, (width - 8) / kBarButton);
    const int rows = int((m_items.size() + perRow - 1) / perRow);
    const int columns = int((m_items.size() + rows - 1) / rows);
    for (QPushButton *item : m_items)
        grid->removeWidget(item);
    for (int i = 0; i < m_items.size(); ++i)
        grid->addWidget(m_items[i], i / columns, i % columns);
    adjustSize();
}

void DrawingColorBar::choose(std::optional<Color> color, const QString &type, bool repaint)
{
    m_color = color;
    m_type = type;
    if (repaint)
        restyle();
    if (onSelect)
        onSelect(color, type);
}

void DrawingColorBar::restyle()
{
    auto *circle = static_cast<DrawingSwatch *>(m_items[0]);
    circle->setCurrent(m_color == DrawingPalette::white, DrawingPalette::red);
    const Color colours[] = {DrawingPalette::black, DrawingPalette::red, DrawingPalette::yellow,
                             DrawingPalette::green, DrawingPalette::blue};
    for (int i = 0; i < 5; ++i)
        static_cast<DrawingSwatch *>(m_items[1 + i])
                ->setCurrent(m_color == colours[i], std::nullopt);
    const bool text = m_type == drawing_kind::text;
    static_cast<DrawingSwatch *>(m_items[6])->setCurrent(!m_color && !text, std::nullopt);
    static_cast<DrawingSwatch *>(m_items[7])->setCurrent(text, std::nullopt);
}

// ---------------------------------------------------------------- surface

DrawingSurface::DrawingSurface(DrawingBoard &board) : QWidget(&board), m_board(board)
{
    setObjectName(QString::fromLatin1(kDrawingSurfaceName));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QPointF DrawingSurface::toBackground(QPointF position) const
{
    return position / m_board.m_model.scale;
}

void DrawingSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double scale = m_board.m_model.scale;
    if (!m_board.m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paintDrawingPhoto(p, m_board.m_image, scale);
    } else if (m_board.m_pdfLoaded) {
        p.drawImage(QPointF(0, 0), m_board.pdfPageImage(size()));
    }
    const DrawingPage *page = findPage(m_board.m_model.pages, m_board.m_model.currentPage);
    if (page)
        paintDrawing(p, page->objects, scale, size());
    if (const std::optional<QRectF> box = m_board.m_model.bounding) {
        p.save();
        p.setClipRect(rect());
        p.scale(scale, scale);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(toQColor(DrawingPalette::black), 1.0 / scale));
        p.setBrush(Qt::NoBrush);
        p.drawRect(*box);
        const double side = 8.0 / scale;
        p.setBrush(toQColor(DrawingPalette::white));
        for (const QPointF corner :
             {box->topLeft(), box->topRight(), box->bottomLeft(), box->bottomRight()})
            p.drawRect(QRectF(corner - QPointF(side / 2, side / 2), QSizeF(side, side)));
        p.restore();
    }
}

void DrawingSurface::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_board.m_saving)
        return;
    m_pressed = true;
    m_dragging = false;
    m_pressedAt = event->position();
}

void DrawingSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    if (!m_dragging) {
        if ((event->position() - m_pressedAt).manhattanLength() < kDragSlop)
            return;
        m_dragging = true;
        m_board.m_model.dragStart(toBackground(m_pressedAt));
        m_board.refresh();
    }
    m_board.m_model.dragUpdate(toBackground(event->position()));
    m_board.refresh();
}

void DrawingSurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        m_board.m_model.dragEnd();
        m_board.refresh();
        return;
    }
    if (m_board.m_model.tap(toBackground(event->position())))
        m_board.showTextPanel();
    m_board.refresh();
}

// ---------------------------------------------------------------- board

DrawingBoard::DrawingBoard(DrawingBoardServices services, DrawingBoardInputs inputs,
                           QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("drawingBoard"));
    const ThemeData &t = currentTheme();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("drawingAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#drawingAppBar { background: %1; } "
                                      "#drawingAppBar QPushButton { color: %2; border: none; }")
                               .arg(cssColour(t.primary), cssColour(t.onPrimary)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(t.spaceXs, 0, t.spaceXs, 0);
    row->setSpacing(0);
    auto *back = glyphButton(backArrowIcon(), uiText(u"Retour"), bar);
    connect(back, &QPushButton::clicked, this, [this] { m_services.navigator.pop(); });
    row->addWidget(back);
    row->addStretch(1);
    m_slider = new QSlider(Qt::Horizontal, bar);
    m_slider->setRange(1, 40);
    m_slider->setValue(5);
    m_slider->setMinimumHeight(kBarButton);
    m_slider->setAccessibleName(uiText(u"Épaisseur du trait"));
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int value) { m_model.strokeWidth = value; });
    row->addWidget(m_slider, 2);
    auto *undoButton = glyphButton("icon-rotation-gauche", uiText(u"Annuler"), bar);
    connect(undoButton, &QPushButton::clicked, this, &DrawingBoard::undo);
    row->addWidget(undoButton);
    auto *redoButton = glyphButton("icon-rotation-droite", uiText(u"Rétablir"), bar);
    connect(redoButton, &QPushButton::clicked, this, &DrawingBoard::redo);
    row->addWidget(redoButton);
    auto *clearButton = glyphButton("icon-poubelle", uiText(u"Effacer"), bar);
    connect(clearButton, &QPushButton::clicked, this, &DrawingBoard::clearPage);
    row->addWidget(clearButton);
    m_lock = glyphButton("icon-cadenas", uiText(u"Verrouiller"), bar);
    m_lock->setCheckable(true);
    connect(m_lock, &QPushButton::clicked, this, &DrawingBoard::toggleLock);
    row->addWidget(m_lock);
    column->addWidget(bar);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("drawingBody"));
    column->addWidget(m_body, 1);

    m_surface = new DrawingSurface(*this);
    m_surface->setParent(m_body);
    m_surface->hide();

    m_delete = glyphButton("icon-fermer", uiText(u"Supprimer"), m_surface);
    // Over the picture: the kit's disc behind the mark reads on any photo.
    m_delete->setProperty("kind", QStringLiteral("onPicture"));
    m_delete->hide();
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_model.deleteSelected();
        refresh();
    });

    m_veil = new QWidget(m_body);
    m_veil->setObjectName(QStringLiteral("drawingVeil"));
    m_veil->setAttribute(Qt::WA_StyledBackground);
    QColor veil = t.busyVeil;
    veil.setAlphaF(0.5);
    m_veil->setStyleSheet(QStringLiteral("#drawingVeil { background: %1; }").arg(cssColour(veil)));
    m_veil->hide();

    m_validate = new QPushButton(uiText(u"Valider").toUpper() + QLatin1String("  ")
                                         + TarvikIcons::getIconData(QStringLiteral("icon-valider")),
                                 m_body);
    m_validate->setObjectName(QString::fromLatin1(kDrawingValidateName));
    m_validate->setMinimumHeight(kBarButton);
    m_validate->setStyleSheet(QStringLiteral("#drawingValidate { background: %1; color: %2; "
                                             "border-radius: %3px; padding: 0 %4px; "
                                             "font-weight: 600; font-family: '%5', '%6'; }")
                                      .arg(cssColour(t.primary), cssColour(t.onPrimary))
                                      .arg(t.radiusS)
                                      .arg(t.spaceM)
                                      .arg(t.fontFamily, TarvikIcons::fontFamily()));
    connect(m_validate, &QPushButton::clicked, this, &DrawingBoard::save);

    m_colorBar = new DrawingColorBar(m_model.color, m_model.drawingType, m_body);
    QColor barFill = t.surface;
    barFill.setAlphaF(0.5);
    m_colorBar->setStyleSheet(
            QStringLiteral("#drawingColorBar { background: %1; }").arg(cssColour(barFill)));
    m_colorBar->onSelect = [this](std::optional<Color> c, const QString &type) {
        m_model.select(c, type);
    };
    m_colorBar->onAddText = [this] {
        if (m_model.addNewText())
            showTextPanel();
        refresh();
    };
    m_colorBar->onCrop = [this] {
        crop();
    };

    m_pageBar = new QWidget(m_body);
    m_pageBar->setObjectName(QStringLiteral("drawingPageBar"));
    m_pageBar->setAttribute(Qt::WA_StyledBackground);
    m_pageBar->setStyleSheet(QStringLiteral("#drawingPageBar { background: %1; } "
                                            "#drawingPageBar QLabel, #drawingPageBar QPushButton "
                                            "{ color: %2; border: none; }")
                                     .arg(cssColour(barFill), cssColour(t.textStrong)));
    auto *pages = new QHBoxLayout(m_pageBar);
    pages->setContentsMargins(0, 0, t.spaceXs, 0);
    pages->setSpacing(0);
    auto *previous = glyphButton(backArrowIcon(), uiText(u"Page précédente"), m_pageBar);
    connect(previous, &QPushButton::clicked, this, [this] { goToPage(m_model.currentPage - 1); });
    pages->addWidget(previous);
    m_pageField = new QLineEdit(m_pageBar);
    m_pageField->setFixedWidth(40);
    m_pageField->setMinimumHeight(kBarButton);
    m_pageField->setAlignment(Qt::AlignCenter);
    m_pageField->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_pageField, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int n = m_pageField->text().toInt(&ok);
        m_pageField->clearFocus();
        if (ok && n >= 1 && n <= m_pageCount)
            goToPage(n - 1);
        else
            m_pageField->setText(QString::number(m_model.currentPage + 1));
    });
    pages->addWidget(m_pageField);
    m_pageOf = new QLabel(m_pageBar);
    pages->addWidget(m_pageOf);
    auto *next = glyphButton(forwardArrowIcon(), uiText(u"Page suivante"), m_pageBar);
    connect(next, &QPushButton::clicked, this, [this] { goToPage(m_model.currentPage + 1); });
    pages->addWidget(next);
    m_pageBar->hide();

    m_error = new QLabel(m_body);
    m_error->setObjectName(QStringLiteral("drawingError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setStyleSheet(QStringLiteral("#drawingError { background: %1; color: %2; "
                                          "padding: %3px; }")
                                   .arg(cssColour(t.negativeFill), cssColour(t.negative))
                                   .arg(t.spaceS));
    m_error->hide();

    startDetached(load(QPointer<DrawingBoard>(this)), "drawing board load");
}

DrawingBoard::~DrawingBoard() = default;

bool DrawingBoard::isLoaded() const
{
    return !m_image.isNull() || m_pdfLoaded;
}

QString DrawingBoard::errorText() const
{
    return m_saveError.isEmpty() ? m_loadError : m_saveError;
}

QCoro::Task<void> DrawingBoard::load(QPointer<DrawingBoard> self)
{
    const bool photo = self->m_inputs.type == QLatin1String("image");
    if (self->m_inputs.tracks)
        self->m_backgroundTrack
                = findBackgroundTrack(*self->m_inputs.tracks, self->m_inputs.trackKindKey);
    QString background;
    if (self->m_backgroundTrack) {
        const Value &path = (*self->m_backgroundTrack)["path"];
        const QString url = self->m_services.apiHost + QLatin1Char('/')
                + (path.isNull() ? QStringLiteral("null") : path.textForm());
        const QString apiHost = self->m_services.apiHost;
        const QString cache = self->m_services.cacheFolder;
        QCoro::Task<QString> download = downloadFile(url, apiHost, cache);
        background = co_await std::move(download);
        if (!self)
            co_return;
        if (background == QLatin1String("null") && self->m_inputs.fallbackFile)
            background = *self->m_inputs.fallbackFile;
    } else if (self->m_inputs.file) {
        background = *self->m_inputs.file;
    }
    if (background.isEmpty()) {
        self->showError(uiText(u"Le fond du dessin n'a pas pu être chargé."));
        Q_EMIT self->settled();
        co_return;
    }
    self->m_workingFile = background;
    if (photo) {
        try {
            QCoro::Task<QImage> decoding = getImgFromFile(background);
            QImage image = co_await std::move(decoding);
            if (!self)
                co_return;
            self->m_image = std::move(image);
            self->m_imageWidth = self->m_image.width();
            self->m_imageHeight = self->m_image.height();
        } catch (...) {
            if (!self)
                co_return;
            qCWarning(lcUi) << "Drawing background not decoded:"
                            << exceptionText(std::current_exception());
            self->showError(uiText(u"Le fond du dessin n'a pas pu être chargé."));
            Q_EMIT self->settled();
            co_return;
        }
    } else if (!self->openPdf(background)) {
        self->showError(uiText(u"Le fond du dessin n'a pas pu être chargé."));
        Q_EMIT self->settled();
        co_return;
    }
    self->restore();
    self->relayout();
    Q_EMIT self->settled();
}

bool DrawingBoard::openPdf(const QString &path)
{
    m_pdf = std::make_unique<QPdfDocument>();
    if (m_pdf->load(path) != QPdfDocument::Error::None || m_pdf->pageCount() < 1) {
        qCWarning(lcUi) << "Drawing PDF not opened:" << path;
        m_pdf.reset();
        return false;
    }
    m_pdfLoaded = true;
    m_pageCount = m_pdf->pageCount();
    const QSizeF first = m_pdf->pagePointSize(0);
    m_imageWidth = int(first.width());
    m_imageHeight = int(first.height());
    m_pdfPageShown = -1;
    updatePageBar();
    return true;
}

void DrawingBoard::restore()
{
    if (m_restored || !m_inputs.tracks)
        return;
    m_restored = true;
    const bool photo = m_inputs.type == QLatin1String("image");
    RestoredDrawing restored = restoreTracks(*m_inputs.tracks, photo, std::move(m_model.pages));
    m_model.pages = std::move(restored.pages);
    m_keptTracks = std::move(restored.keptTracks);
}

QImage DrawingBoard::pdfPageImage(QSize size)
{
    if (!m_pdf)
        return QImage();
    if (m_pdfPageShown != m_model.currentPage || m_pdfPage.size() != size) {
        // Pages without a background of their own are paper white, whatever the theme.
        m_pdfPage = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_pdfPage.fill(toQColor(DrawingPalette::white));
        QPainter paper(&m_pdfPage);
        paper.drawImage(0, 0, m_pdf->render(m_model.currentPage, size));
        m_pdfPageShown = m_model.currentPage;
    }
    return m_pdfPage;
}

void DrawingBoard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DrawingBoard::relayout()
{
    if (!m_body)
        return;
    const QSize body = m_body->size();
    const double viewWidth = body.width();
    const double viewHeight = body.height() * 0.8;
    const int w = m_imageWidth > 0 ? m_imageWidth : int(viewWidth);
    const int h = m_imageHeight > 0 ? m_imageHeight : int(viewHeight);
    const DrawingLayout l = drawingLayout(viewWidth, viewHeight, w, h);
    m_model.scale = l.scale;
    const QSize shown(qRound(l.shownWidth), qRound(l.shownHeight));
    const QPoint origin((body.width() - shown.width()) / 2, (body.height() - shown.height()) / 2);
    m_model.pageList();
    m_surface->setGeometry(QRect(origin, shown));
    m_surface->setVisible(isLoaded());
    m_veil->setGeometry(m_surface->geometry());
    m_veil->setVisible(m_saving);
    m_veil->raise();

    const QSize v = m_validate->sizeHint().expandedTo(QSize(0, kBarButton));
    m_validate->setGeometry(body.width() - v.width() - 10, 0, v.width(), v.height());
    m_colorBar->fitTo(body.width());
    const QSize c = m_colorBar->sizeHint();
    m_colorBar->setGeometry((body.width() - c.width()) / 2, body.height() - 50 - c.height(),
                            c.width(), c.height());
    const bool idle = !m_model.drawing && isLoaded();
    m_validate->setVisible(idle);
    m_colorBar->setVisible(idle);
    m_validate->raise();
    m_colorBar->raise();

    m_pageBar->setVisible(m_pageCount > 1);
    m_pageBar->adjustSize();
    m_pageBar->move(0, 0);
    m_pageBar->raise();

    const QString error = errorText();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    const int errorWidth = qMin(body.width(), 420);
    m_error->setFixedWidth(errorWidth);
    m_error->adjustSize();
    m_error->move((body.width() - errorWidth) / 2, kBarButton + 8);
    m_error->raise();

    if (m_model.bounding) {
        const QRectF box = *m_model.bounding;
        m_delete->move(int(box.right() * m_model.scale - 10), int(box.top() * m_model.scale - 30));
        m_delete->show();
        m_delete->raise();
    } else {
        m_delete->hide();
    }
}

void DrawingBoard::refresh()
{
    relayout();
    m_surface->update();
}

void DrawingBoard::updatePageBar()
{
    m_pageField->setText(QString::number(m_model.currentPage + 1));
    m_pageOf->setText(uiText(u"sur %1").arg(m_pageCount));
}

void DrawingBoard::showError(const QString &text)
{
    m_loadError = text;
    relayout();
}

void DrawingBoard::showTextPanel()
{
    QPointer<DrawingBoard> self(this);
    // Cancel keeps the text as it was; a text just added and left empty goes.
    showTextEntryDialog(this,
                        {.title = uiText(u"Texte sur le dessin"), .initial = m_model.editedText()},
                        [self](std::optional<QString> text) {
                            if (!self)
                                return;
                            self->m_model.applyText(text.value_or(self->m_model.editedText()));
                            self->refresh();
                        });
}

void DrawingBoard::save()
{
    if (m_saving || !isLoaded())
        return;
    m_saving = true;
    m_saveError.clear();
    refresh();
    startDetached(runSave(QPointer<DrawingBoard>(this)), "drawing board save");
}

QCoro::Task<void> DrawingBoard::runSave(QPointer<DrawingBoard> self)
{
    DrawingSaveInput input;
    input.type = self->m_inputs.type;
    input.pages = self->m_model.pages;
    input.backgroundTrack = self->m_backgroundTrack;
    input.keptTracks = self->m_keptTracks;
    input.workingFile = self->m_workingFile;
    input.imageWidth = self->m_imageWidth;
    input.imageHeight = self->m_imageHeight;
    input.pageCount = self->m_pageCount;
    input.title = drawingTitle(self->m_inputs.name, self->m_inputs.file);
    input.folder = self->m_services.temporaryFolder;
    DrawingSaveCallback onSave = self->m_inputs.onSave;
    DrawingSaveCallback onSaveWithFile = self->m_inputs.onSaveWithFile;
    QCoro::Task<DrawingSaveOutcome> saving
            = saveFichier(std::move(input), std::move(onSave), std::move(onSaveWithFile));
    const DrawingSaveOutcome outcome = co_await std::move(saving);
    if (!self)
        co_return;
    self->m_saving = false;
    switch (outcome.result) {
    case DrawingSaveResult::success:
        Q_EMIT self->settled();
        self->m_services.navigator.pop();
        co_return;
    case DrawingSaveResult::sizeLimited:
        self->m_services.notify.showMessageDialog(QString(),
                                                  uiText(u"Le document ne peut pas être importé "
                                                         u"car sa taille est supérieure à 13Mo"));
        break;
    case DrawingSaveResult::fail:
        // The drawing stays on the board: the user saves again or leaves.
        self->m_saveError = outcome.userText.isEmpty()
                ? uiText(u"Le dessin n'a pas pu être enregistré. Réessayez.")
                : outcome.userText;
        self->m_services.notify.showSnackBar(self->m_saveError, NoticeKind::Error);
        break;
    }
    self->refresh();
    Q_EMIT self->settled();
}

void DrawingBoard::undo()
{
    m_model.undo();
    refresh();
}

void DrawingBoard::redo()
{
    m_model.redo();
    refresh();
}

void DrawingBoard::clearPage()
{
    m_model.clear();
    refresh();
}

void DrawingBoard::toggleLock()
{
    m_model.toggleLock();
    m_lock->setChecked(m_model.isLocked);
    m_lock->setText(
            QString(TarvikIcons::getIconData(m_model.isLocked ? QStringLiteral("icon-verrouiller")
                                                              : QStringLiteral("icon-cadenas"))));
}

void DrawingBoard::goToPage(int page)
{
    if (page < 0 || page >= m_pageCount)
        return;
    m_model.showPage(page);
    updatePageBar();
    refresh();
}

void DrawingBoard::crop()
{
    if (m_workingFile.isEmpty() || m_inputs.type != QLatin1String("image"))
        return;
    QString folder = m_services.temporaryFolder;
    try {
        if (folder.isEmpty())
            folder = ownWorkFolder();
    } catch (const OwnFolderError &e) {
        qCWarning(lcUi) << "No folder for the cropped picture:" << e.what();
        m_services.notify.showSnackBar(uiText(u"L'image n'a pas pu être recadrée."),
                                       NoticeKind::Error);
        return;
    }
    QPointer<DrawingBoard> self(this);
    CropImageWindow::cropImage(
            m_services.navigator, m_workingFile, folder, [self](std::optional<QString> file) {
                if (self && file)
                    startDetached(decodeCropped(self, *file), "drawing board crop");
            });
}

QCoro::Task<void> DrawingBoard::decodeCropped(QPointer<DrawingBoard> self, QString file)
{
    try {
        QCoro::Task<QImage> decoding = getImgFromFile(file);
        QImage image = co_await std::move(decoding);
        if (!self)
            co_return;
        self->m_workingFile = file;
        self->m_image = std::move(image);
        self->m_imageWidth = self->m_image.width();
        self->m_imageHeight = self->m_image.height();
        self->refresh();
    } catch (...) {
        qCWarning(lcUi) << "Cropped picture not decoded:"
                        << exceptionText(std::current_exception());
    }
}

DrawingBoard *openDrawingBoard(Navigator &navigator, Notify &notify, DrawingBoardInputs inputs,
                               QString apiHost)
{
    if (apiHost.isEmpty())
        apiHost = Environment::instance().apiHost();
    auto *board
            = new DrawingBoard(DrawingBoardServices{navigator, notify, apiHost}, std::move(inputs));
    navigator.pushScreen(QStringLiteral("drawing_board"), board);
    return board;
}

} // namespace tarvik
