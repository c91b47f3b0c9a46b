/*
 * Shows the past values of one survey reading and lets an entry be deleted after a confirmation. A
 * tap on the history glyph opens a bottom sheet holding the list, which takes the reading's
 * current entries from its source and builds one card for each, or a line saying there is no data.
 * A card shows its value as a picture, a read-only recorder or text, with the author and the time
 * below. When the followed readings change, the list reads its source again and replaces its cards
 * only if the entries differ. Deleting goes through a confirmation sheet and then the caller's
 * callback, so the cards themselves change no data.
 */
#include "components/survey/history_views.h"

#include "blocs/activity/activity_capture_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/inputs/base_input.h"
#include "components/shared/audio/recorder_window.h"
#include "components/shared/image/image_utils.h"
#include "components/sheets/bottom_sheet.h"
#include "components/survey/survey_look.h"
#include "core/async.h"
#include "core/translation_service.h"
#include "core/watch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QString historyTextStyle(const QColor &colour, int size, int weight = 400)
{
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
            .arg(cssColour(colour))
            .arg(size)
            .arg(weight);
}

// Its lines start at the layout's start edge: a French name stays on the right of an Arabic
// sheet.
QLabel *historyLabel(const QString &text, const QColor &colour, int size, int weight = 400)
{
    auto *label = new LeadingLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(historyTextStyle(colour, size, weight));
    return label;
}

QFont historyGlyphFont(int size)
{
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(size);
    return font;
}

// The button is a square of at least the theme's touch target, so a small glyph is still easy to
// hit: with a glyph of 24 and a target of 48 the side is 48, while a glyph of 60 gives 60.
QPushButton *historyGlyphButton(const char *glyph, const QColor &colour, int size, const char *name)
{
    auto *button = new QPushButton(QString(TarvikIcons::getIconData(QString::fromLatin1(glyph))));
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(historyGlyphFont(size));
    button->setCursor(Qt::PointingHandCursor);
    const int side = std::max(size, currentTheme().touchTarget);
    button->setFixedSize(side, side);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; "
                                         "border: none; }")
                                  .arg(cssColour(colour)));
    return button;
}

// Joins with exactly one slash and trims neither side: host "h" and path "a/b.png" give
// "h/a/b.png". A slash already ending the host or starting the path would be doubled.
QString historyFileAddress(const QString &apiHost, const QString &path)
{
    return apiHost + u'/' + path;
}

} // namespace

// Both functions keep a reference to the bloc, not a copy of its state, so the bloc must outlive
// the source and whatever follows it. Each call of readings gives the surveys of that moment.
HistorySource captureHistorySource(const ActivityCaptureBloc &bloc)
{
    return {.readings = [&bloc] { return bloc.state().surveys; },
            .follow =
                    [&bloc](QObject *context, std::function<void()> changed) {
                        // The watch selects the surveys alone, and the old and new lists are
                        // dropped: the follower is only told that something changed and reads
                        // again through readings.
                        watch(
                                bloc, context,
                                [](const ActivityCaptureState &s) { return s.surveys; },
                                [changed](const QList<Survey> &, const QList<Survey> &) {
                                    changed();
                                });
                    }};
}

// ---- HistoryPicture

HistoryPicture::HistoryPicture(const HistoryParams &params, const QString &path, QWidget *parent)
    : QWidget(parent)
{
    const SurveyLook &look = surveyLook();
    setObjectName(QStringLiteral("historyPicture"));
    setFixedSize(look.pictureSize, look.pictureSize);
    m_busy = new BusyIndicator(look.pictureSize / 3, this);
    // No layout places the indicator, so it is centred by hand. This holds because the widget's
    // size is fixed: an indicator of 30 in a square of 90 sits at 30, 30.
    m_busy->move((look.pictureSize - m_busy->sizeHint().width()) / 2,
                 (look.pictureSize - m_busy->sizeHint().height()) / 2);
    // The caller's download is used when there is one, otherwise the plain one. Either is moved
    // into the coroutine, so it doesn't depend on params, which may be gone before the bytes
    // arrive.
    auto download = params.download ? params.download : [](QString url) {
        return plainDownload(std::move(url));
    };
    startDetached(load(QPointer<HistoryPicture>(this), std::move(download),
                       historyFileAddress(params.apiHost, path)),
                  "history picture");
}

// Three states are drawn over the same rounded fill: the picture once it is there, the image glyph
// after a failure, and nothing more while loading, when the busy indicator shows on top.
void HistoryPicture::paintEvent(QPaintEvent *)
{
    const SurveyLook &look = surveyLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), look.boxRadius, look.boxRadius);
    p.fillPath(clip, look.pictureFill);
    if (!m_image.isNull()) {
        p.setClipPath(clip);
        // The picture fills the square and its excess is cut evenly on both sides: 400 x 200 in a
        // square of 100 scales to 200 x 100 and is drawn at x = -50, so its middle shows. The clip
        // set above keeps the corners round.
        const QImage scaled
                = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                    scaled);
    } else if (m_failed) {
        p.setPen(look.time);
        p.setFont(historyGlyphFont(look.pictureSize / 2));
        p.drawText(rect(), Qt::AlignCenter,
                   QString(TarvikIcons::getIconData(QStringLiteral("icon-image"))));
    }
}

// Takes what it uses by value and checks the widget after the wait: the entry may go while the
// picture comes.
QCoro::Task<void> HistoryPicture::load(QPointer<HistoryPicture> self,
                                       std::function<QCoro::Task<QByteArray>(QString)> download,
                                       QString url)
{
    QImage image;
    try {
        // The call and the wait are both inside the try, so a download that throws at once ends
        // like one that fails later.
        auto fetch = download(url);
        const QByteArray bytes = co_await std::move(fetch);
        // Bytes that are no readable picture give a null image without throwing, so they end in
        // the same failed state as an exception.
        image = QImage::fromData(bytes);
    } catch (const std::exception &) {
        image = QImage();
    }
    // From here on the widget is touched only through the guarded pointer, which is null once the
    // card was deleted by a rebuild or with its sheet.
    if (!self)
        co_return;
    self->m_busy->hide();
    self->m_image = image;
    self->m_failed = image.isNull();
    self->update();
}

// ---- HistoryItem

HistoryItem::HistoryItem(const HistoryParams &params, SurveyHistory entry, QWidget *parent)
    : QWidget(parent), m_entry(std::move(entry)), m_onDelete(params.onDelete)
{
    const SurveyLook &look = surveyLook();
    setObjectName(QStringLiteral("historyItem"));
    auto *row = new QHBoxLayout(this);
    const int pad = look.cardPadding;
    // Room below for the card's shadow.
    row->setContentsMargins(pad, pad, pad, pad + look.cardShadowOffset + look.cardShadowBlur / 2);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // valueView reads m_entry, already set by the initialiser list; params is used only while
    // building, apart from the delete callback kept in m_onDelete.
    column->addWidget(valueView(params));
    column->addSpacing(look.cardGap);
    auto *author = historyLabel(m_entry.par.value_or(QString()), look.author, look.titleSize);
    author->setObjectName(QStringLiteral("historyAuthor"));
    column->addWidget(author);
    column->addSpacing(currentTheme().space2xs);
    // An entry without an author or a time keeps its label with empty text, so the card has the
    // same parts whatever the entry lacks.
    auto *time = historyLabel(m_entry.timestamp ? SurveyHistory::formatDateTime(*m_entry.timestamp)
                                                : QString(),
                              look.time, look.timeSize);
    time->setObjectName(QStringLiteral("historyTime"));
    column->addWidget(time);
    row->addLayout(column, 1);
    if (!params.hideDelete) {
        m_delete = historyGlyphButton("icon-poubelle", look.deleteGlyph, look.historyIconSize,
                                      "historyDelete");
        row->addWidget(m_delete, 0, Qt::AlignVCenter);
        connect(m_delete, &QPushButton::clicked, this, [this] { askDelete(); });
    }
}

// The reading's type picks the widget: 14 gives a picture, 13 a recorder. Both need a value, and
// the recorder also needs the media service; failing that, the entry falls through to a text
// label, which is empty for a null value.
QWidget *HistoryItem::valueView(const HistoryParams &params)
{
    const SurveyLook &look = surveyLook();
    const QString shown = m_entry.value.isNull() ? QString() : m_entry.value.textForm();
    if (params.type == 14 && !shown.isEmpty())
        return new HistoryPicture(params, shown);
    if (params.type == 13 && !shown.isEmpty() && params.media) {
        // The recorder only plays here: it is read-only, and its recording callback does nothing.
        return new SurveyRecorderWindow(*params.media,
                                        {.onRecorded = [](qint64, const QString &) {},
                                         .surveyId = params.survey.id,
                                         .audioPath = historyFileAddress(params.apiHost, shown),
                                         .readOnly = true});
    }
    auto *label = historyLabel(shown, look.value, look.valueSize, 500);
    label->setObjectName(QStringLiteral("historyValue"));
    return label;
}

void HistoryItem::paintEvent(QPaintEvent *)
{
    const SurveyLook &look = surveyLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Must stay the same sum as the extra bottom margin set in the constructor, or the content
    // would no longer sit centred in the painted card. With an offset of 2 and a blur of 8 it is 2
    // + 4 = 6.
    const int reach = look.cardShadowOffset + look.cardShadowBlur / 2;
    // The half pixel puts the one-pixel border on whole pixels, which keeps it sharp.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - reach);
    // The shadow: rings of falling strength under the card.
    p.setPen(Qt::NoPen);
    const QRectF shadow = card.translated(0, look.cardShadowOffset);
    const int rings = look.cardShadowBlur / 2;
    // The widest and faintest ring comes first, and the smaller ones add up over it. With a blur
    // of 8 there are 4 rings: the first grows by 4 at a quarter of the shadow's alpha, the last by
    // 1 at full alpha. At the bottom the widest ring ends just inside the widget, since the card
    // was raised by offset plus half the blur.
    for (int i = 0; i < rings; ++i) {
        const qreal grow = rings - i;
        QColor ring = look.cardShadow;
        ring.setAlphaF(ring.alphaF() * (i + 1) / rings);
        p.setBrush(ring);
        p.drawRoundedRect(shadow.adjusted(-grow, -grow / 2, grow, grow), look.cardRadius + grow,
                          look.cardRadius + grow);
    }
    // The card is painted last, so it covers the inner part of the rings and only their rim shows.
    // Its fill tells a conforming entry from another.
    p.setPen(QPen(look.cardBorder, 1));
    p.setBrush(conform() ? look.cardConform : look.cardNonConform);
    p.drawRoundedRect(card, look.cardRadius, look.cardRadius);
}

// Nothing is removed here: the card stays until a rebuild of the list finds other entries.
void HistoryItem::askDelete()
{
    // The list may rebuild (and delete this card) while the confirmation is open.
    askHistoryDeletion(this, [entry = m_entry, onDelete = m_onDelete](bool confirmed) {
        if (confirmed && onDelete)
            onDelete(entry);
    });
}

// Calls done once, when the sheet has closed: true only after the confirm button, false after
// cancel or any other way of closing.
void askHistoryDeletion(QWidget *from, std::function<void(bool)> done)
{
    const SurveyLook &look = surveyLook();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("historyDeleteSheet"));
    // At least 35 % of the window's height, in whole pixels: 280 for a window of 800.
    content->setMinimumHeight(from->window()->height() * 35 / 100);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(look.sheetPadding, look.sheetPadding, look.sheetPadding,
                               look.sheetPadding);
    column->setSpacing(look.cardGap);
    auto *glyph = new QLabel(QString(TarvikIcons::getIconData(QStringLiteral("icon-poubelle"))));
    glyph->setFont(historyGlyphFont(look.deleteGlyphSize));
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(look.deleteGlyph)));
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    auto *title = historyLabel(uiText(u"Supprimer cet élément ?"), look.heading,
                               look.confirmTitleSize, 700);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = historyLabel(uiText(u"Cette action est irréversible. L'élément sera "
                                     u"définitivement supprimé de l'historique."),
                              look.subheading, look.subheadingSize);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    // Each call also appends its button to the column, so the order of the calls is the order on
    // screen. The captures by reference are fine because it is used only within this function.
    const auto button = [&](const QString &label, const QColor &fill, const QColor &ink, int weight,
                            const char *name) {
        auto *b = new QPushButton(label);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedHeight(look.confirmButtonHeight);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                        "border-radius: %3px; font-size: %4px; font-weight: %5; }")
                                 .arg(cssColour(fill), cssColour(ink))
                                 .arg(look.boxRadius)
                                 .arg(look.confirmButtonFont)
                                 .arg(weight));
        column->addWidget(b);
        return b;
    };
    QPushButton *confirm = button(uiText(u"Supprimer"), look.deleteFill, look.onDelete, 700,
                                  "historyDeleteConfirm");
    QPushButton *cancel = button(uiText(u"Annuler"), look.cancelFill, look.onCancel, 400,
                                 "historyDeleteCancel");

    BottomSheet *sheet = BottomSheet::open(from, content);
    // One answer, whichever way the sheet goes.
    auto answer = std::make_shared<std::optional<bool>>();
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
    // The answer is stored before the sheet is asked to close, because the closed handler is what
    // reads it.
    QObject::connect(confirm, &QPushButton::clicked, sheet, [sheet, answer] {
        *answer = true;
        sheet->close();
    });
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet, answer] {
        *answer = false;
        sheet->close();
    });
    // An answer never set counts as a refusal. Clearing the function afterwards makes a second
    // closed signal do nothing and releases what the callback captured.
    QObject::connect(sheet, &BottomSheet::closed, [answer, shared] {
        if (*shared)
            (*shared)(answer->value_or(false));
        *shared = nullptr;
    });
}

// ---- HistoryList

HistoryList::HistoryList(HistoryParams params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params))
{
    const SurveyLook &look = surveyLook();
    setObjectName(QStringLiteral("historyList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(look.sheetPadding, look.sheetPadding, look.sheetPadding, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *heading = historyLabel(uiText(u"Historique"), look.heading, look.headingSize);
    heading->setObjectName(QStringLiteral("historyHeading"));
    titles->addWidget(heading);
    auto *name = historyLabel(m_params.survey.name, look.subheading, look.subheadingSize);
    name->setObjectName(QStringLiteral("historyName"));
    titles->addWidget(name);
    header->addLayout(titles, 1);
    m_close = historyGlyphButton("icon-fermer", look.heading, look.historyIconSize, "historyClose");
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColour(look.divider)));
    column->addWidget(divider);
    column->addSpacing(look.cardPadding);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("historyScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the body are made transparent too, so the sheet's own background shows
    // behind the cards.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                         "{ background: transparent; }"));
    auto *body = new QWidget;
    m_entries = new QVBoxLayout(body);
    m_entries->setContentsMargins(0, 0, 0, look.cardPadding);
    m_entries->setSpacing(look.cardGap);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // The list finds its sheet from its own place among the widgets; when it isn't inside one, the
    // button does nothing.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (BottomSheet *sheet = BottomSheet::around(this))
            sheet->close();
    });
    // Following and the first fill come last because rebuild works on m_entries, which must exist
    // by then. Without a follow function the list is filled just this once.
    if (m_params.source.follow)
        m_params.source.follow(this, [this] { rebuild(); });
    rebuild();
}

QList<HistoryItem *> HistoryList::items() const
{
    // The items have no meta-object of their own: findChildren would take any widget.
    QList<HistoryItem *> items;
    // The layout also holds a stretch, whose widget is null, and possibly the empty-list label;
    // the cast gives null for both, so only cards are returned, in the order shown.
    for (int i = 0; i < m_entries->count(); ++i) {
        if (auto *item = dynamic_cast<HistoryItem *>(m_entries->itemAt(i)->widget()))
            items.append(item);
    }
    return items;
}

// Looks up the reading by id among the source's current ones, then replaces the cards if its
// entries differ from those shown.
void HistoryList::rebuild()
{
    // The reading given at opening is the fallback, used when there is no source or when the
    // source no longer has that id.
    Survey shown = m_params.survey;
    if (m_params.source.readings) {
        for (const Survey &s : m_params.source.readings()) {
            if (s.id == m_params.survey.id) {
                shown = s;
                break;
            }
        }
    }
    QList<SurveyHistory> entries;
    try {
        entries = shown.histories ? shown.histories->toList() : QList<SurveyHistory>();
    } catch (const std::exception &) {
        // A stored entry of another kind: the readable ones are lost with it, and the list says
        // there is nothing rather than failing.
        entries.clear();
    }
    // The source reports changes of other readings as well. Stopping here on equal entries keeps
    // the cards, so their pictures aren't downloaded again.
    if (m_shown == entries)
        return;
    m_shown = entries;
    // takeAt hands over the layout item but deleting it leaves its widget alive, so both are
    // deleted. For the stretch the widget is null, and deleting null does nothing.
    while (QLayoutItem *item = m_entries->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The label was one of the widgets just deleted, so the pointer must not be kept.
    m_empty = nullptr;
    if (entries.isEmpty()) {
        const SurveyLook &look = surveyLook();
        m_empty = historyLabel(uiText(u"Aucune donnée disponible"), look.subheading,
                               look.subheadingSize);
        m_empty->setObjectName(QStringLiteral("historyEmpty"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_entries->addWidget(m_empty);
        m_entries->addStretch(1);
        return;
    }
    for (const SurveyHistory &entry : entries)
        m_entries->addWidget(new HistoryItem(m_params, entry));
    // The stretch takes the spare height, which keeps a few cards at the top instead of spread
    // over the sheet.
    m_entries->addStretch(1);
}

// ---- HistoryView

HistoryView::HistoryView(HistoryParams params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("historyView"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(uiText(u"Historique"));
}

QSize HistoryView::sizeHint() const
{
    // A finger's target around the glyph.
    const int side = surveyLook().historyTarget;
    return {side, side};
}

void HistoryView::paintEvent(QPaintEvent *)
{
    const SurveyLook &look = surveyLook();
    QPainter p(this);
    p.setPen(look.historyIcon);
    p.setFont(historyGlyphFont(look.historyIconSize));
    p.drawText(rect(), Qt::AlignCenter,
               QString(TarvikIcons::getIconData(QStringLiteral("icon-historique"))));
}

void HistoryView::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the glyph before release opens nothing, and neither does another mouse
    // button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void HistoryView::open()
{
    // While m_list is set, another tap doesn't put a second sheet over the first.
    if (m_list)
        return;
    auto *list = new HistoryList(m_params);
    // The list gets its own copy of the parameters and takes at least half the window's height, so
    // a short history still gives a sheet of usable size.
    list->setMinimumHeight(window()->height() / 2);
    m_list = list;
    BottomSheet::open(this, list);
}

} // namespace tarvik
