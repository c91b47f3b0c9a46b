/*
 * Builds three survey inputs, each a column of title and controls inside a CapTureBox: radio rows
 * for one option, checkbox rows for several, and a box that opens a sheet of equipment states. The
 * two option views redraw by dropping their rows and making new ones from the survey and m_chosen.
 * A single choice is reported at once, while ticks wait on a timer and go out as one list through
 * flush, which the destructor calls too. The state view keeps a status id and looks it up again
 * when the watched status list changes, so the id may be known before its status is.
 */
#include "components/survey/choice_inputs.h"

#include "blocs/status/status_cubit.h"
#include "components/core/tarvik_icons.h"
#include "components/inputs/base_input.h"
#include "components/shared/tiles.h"
#include "components/sheets/bottom_sheet.h"
#include "components/survey/capture_box.h"
#include "components/survey/pick_look.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "theme/survey_colours.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The glyph of a chosen state, and of a state box's current one.
constexpr char16_t kChosenGlyph = 0xE99E;

// Gives the content its column with no margins of its own, so the space around it is left to the
// frame.
QVBoxLayout *pickColumn(QWidget *content)
{
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(pickLook().rowGap);
    return column;
}

// The frame of a view: the view holds only it, the frame holds the content.
CapTureBox *pickFrame(QWidget *view, QWidget *content, const QColor &tone)
{
    setLookStyle(*view, &pickStyle);
    auto *outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new CapTureBox(content, tone, view);
    outer->addWidget(frame);
    return frame;
}

// Deleted at the next turn: the row may be the one being tapped.
void dropPickRows(QVBoxLayout *rows)
{
    // takeAt hands the layout item over to the caller, so it is deleted here. That does not delete
    // the widget in it, which is still a child of the content.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the layout but still a child of the content, the old row would stay painted
            // among the new ones until its deferred deletion.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// Rows dropped by dropPickRows have already left the layout, so the result holds the current rows
// even while the old ones wait for deletion. Items without a widget are passed over.
QList<QWidget *> pickRowsOf(const QVBoxLayout *rows)
{
    QList<QWidget *> out;
    for (int i = 0; i < rows->count(); ++i) {
        if (QWidget *w = rows->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}

// The elements that read as T; a malformed one from the server is left out, not thrown.
template<class T>
QList<T> pickReadableItems(const std::optional<TypedList<T>> &list)
{
    // An absent list gives an empty result, the same as a list with no readable element, so
    // callers need no separate case.
    QList<T> out;
    if (!list)
        return out;
    // The try stands inside the loop so that a bad element costs itself alone: of three elements
    // with the second malformed, the first and third are returned in their order.
    for (qsizetype i = 0; i < list->size(); ++i) {
        try {
            out.append(list->at(i));
        } catch (const std::exception &) { }
    }
    return out;
}

QList<Option> pickOptions(const Survey &survey)
{
    return pickReadableItems(survey.choices);
}

QFont stateGlyphFont(int pixels)
{
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(pixels);
    return font;
}

// An absent colour and a text that QColor cannot parse both give an invalid colour, which the
// painting code tests with isValid() to fall back to its neutral look. Spaces around the text are
// cut first, so " #ff0000 " reads as red.
QColor pickStateColour(const Status &status)
{
    if (!status.color)
        return {};
    const QColor c = QColor::fromString(status.color->trimmed());
    if (!c.isValid())
        return {};
    return c;
}

// One state of the sheet, painted: the window's style sheet would override a label's colours.
class StateSheetRow final : public QWidget
{
public:
    // onTap must hold a function: a left release inside the row calls it, and calling an empty
    // std::function throws.
    StateSheetRow(Status status, bool chosen, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_status(std::move(status)), m_chosen(chosen), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("stateRow"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_status.libelle);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const Status &status() const { return m_status; }
    bool chosen() const { return m_chosen; }
    QSize sizeHint() const override
    {
        // The height is the taller of the icon and one line of label text, plus padding: a 24 px
        // icon, a 19 px line and 12 px above and below give 48. The width asks for little, because
        // the expanding policy lets the row grow with the sheet.
        const PickLook &l = pickLook();
        const int line = std::max(l.sheetIcon, QFontMetrics(labelFont()).height());
        return {2 * l.sheetRowPaddingH + 2 * l.sheetIcon + l.sheetIconGap,
                line + 2 * l.sheetRowPaddingV};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PickLook &l = pickLook();
        QPainter p(this);
        const QColor colour = pickStateColour(m_status);
        // The state's own colour fills the row only when the row is chosen and the colour is
        // valid. A chosen state without one gets the theme's selected fill and keeps the normal
        // text colour.
        const bool filled = m_chosen && colour.isValid();
        if (filled)
            p.fillRect(rect(), colour);
        else if (m_chosen)
            p.fillRect(rect(), currentTheme().selectedFill);
        const QColor ink = filled ? l.onState : l.sheetText;
        const QRect inner = rect().adjusted(l.sheetRowPaddingH, 0, -l.sheetRowPaddingH, 0);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Places a slot by its distance from the leading edge and mirrors it for right-to-left.
        // The + 1 is there because QRect::right() is left + width - 1: with inner from 10 to 109,
        // a 20 px slot at distance 0 starts at 109 - 0 - 20 + 1 = 90 and ends on 109.
        const auto place = [&](int from, int width) {
            return rtl ? QRect(inner.right() - from - width + 1, inner.top(), width, inner.height())
                       : QRect(inner.left() + from, inner.top(), width, inner.height());
        };
        int from = 0;
        if (m_status.icon && !m_status.icon->isEmpty()) {
            // On a coloured row the glyph takes that row's text colour; elsewhere it carries the
            // state's colour itself, so states that are not chosen show theirs too.
            p.setPen(filled ? l.onState : (colour.isValid() ? colour : l.sheetText));
            p.setFont(stateGlyphFont(l.sheetIcon));
            p.drawText(place(0, l.sheetIcon), Qt::AlignCenter,
                       QString(TarvikIcons::getIconData(*m_status.icon)));
            from = l.sheetIcon + l.sheetIconGap;
        }
        // Room for the tick is taken from the label before eliding, so a long name is cut short
        // instead of running under the tick. With 300 px inside, a 24 px icon, 12 px gaps and a 20
        // px tick, the label gets 300 - 36 - 32 = 232 px.
        const int tickRoom = m_chosen ? l.stateGlyph + l.sheetIconGap : 0;
        const int labelWidth = std::max(0, inner.width() - from - tickRoom);
        p.setPen(ink);
        p.setFont(labelFont());
        p.drawText(
                place(from, labelWidth), Qt::AlignVCenter | Qt::AlignLeading,
                QFontMetrics(labelFont()).elidedText(m_status.libelle, Qt::ElideRight, labelWidth));
        if (m_chosen) {
            p.setFont(stateGlyphFont(l.stateGlyph));
            p.drawText(place(inner.width() - l.stateGlyph, l.stateGlyph), Qt::AlignCenter,
                       QString(QChar(kChosenGlyph)));
        }
    }
    // Accepting the press stops Qt from offering it to the parent widgets as well.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The release counts as a tap only inside the row, so sliding off before letting go
        // cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // A copy: the tap closes the sheet that holds this row.
            const std::function<void()> run = m_onTap;
            run();
        }
    }

private:
    // Measuring, eliding and drawing the label share this font, so the row's height and the cut
    // text agree with what is painted.
    QFont labelFont() const
    {
        QFont f = font();
        f.setPixelSize(pickLook().sheetLabelSize);
        return f;
    }

    Status m_status;
    bool m_chosen;
    std::function<void()> m_onTap;
};

} // namespace

// The line takes over history by becoming its parent; null leaves the title alone on the line. The
// title has the stretch, which pushes history to the trailing end, level with the first line of a
// title that wraps.
QWidget *surveyTitleLine(const QString &title, QWidget *history, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("surveyTitleLine"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pickLook().titleGap);
    auto *label = new LeadingLabel(title, line);
    label->setObjectName(QStringLiteral("surveyTitle"));
    label->setProperty("kind", QStringLiteral("surveyTitle"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    if (history) {
        history->setParent(line);
        row->addWidget(history, 0, Qt::AlignTop);
    }
    return line;
}

// One chosen option with nc set is enough to tint the frame, whatever the others are. A chosen
// label that no option carries has no effect.
QColor choiceTone(const Survey &survey, const QStringList &chosen)
{
    for (const Option &o : pickOptions(survey)) {
        if (o.nc && chosen.contains(o.choi))
            return surveyNonConformTone();
    }
    return surveyPlainTone();
}

// ---- single choice ----

SurveySingleChoiceView::SurveySingleChoiceView(Params params, QWidget *parent)
    : QWidget(parent), m_survey(std::move(params.survey)), m_readOnly(params.readOnly),
      m_onChanged(std::move(params.onChanged)), m_chosen(std::move(params.value))
{
    setObjectName(QStringLiteral("singleChoiceView"));
    auto *content = new QWidget;
    QVBoxLayout *column = pickColumn(content);
    column->addWidget(
            surveyTitleLine(surveyTitle(m_survey.name, m_survey.obligatoire.value_or(false)),
                            params.history, content));
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    m_frame = pickFrame(this, content, surveyPlainTone());
    // Comes last: rebuildRows sets the tone on m_frame and makes the new rows children of its
    // content, so m_rows and m_frame must both be set by now.
    rebuildRows();
}

QList<QWidget *> SurveySingleChoiceView::rows() const
{
    return pickRowsOf(m_rows);
}

// Makes the rows anew instead of updating them. Each tile gets m_chosen as its groupValue, so a
// change of choice needs no bookkeeping on the old rows.
void SurveySingleChoiceView::rebuildRows()
{
    dropPickRows(m_rows);
    // Held in a local for the whole method, since the chosen pointer below points into it.
    const QList<Option> options = pickOptions(m_survey);
    // The first option of the chosen label is the chosen one.
    const Option *chosen = nullptr;
    for (const Option &o : options) {
        if (m_chosen && o.choi == *m_chosen) {
            chosen = &o;
            break;
        }
    }
    // No value, or a value whose label matches no option, gives the plain tone.
    m_frame->setColor(chosen && chosen->nc ? surveyNonConformTone() : surveyPlainTone());
    QWidget *content = m_frame->child();
    for (const Option &o : options) {
        auto *row = new RadioTile<QString>({.value = o.choi,
                                            .label = o.choi,
                                            .groupValue = m_chosen,
                                            .disabled = m_readOnly,
                                            .onChanged =
                                                    [this](const QString &label) {
                                                        choose(label);
                                                    }},
                                           content);
        m_rows->addWidget(row);
    }
}

// Reports first, then stores the label and redraws, so chosen() still gives the earlier label
// while the callback runs. There is no test for an unchanged label: choosing the current option
// again reports it again.
void SurveySingleChoiceView::choose(const QString &label)
{
    if (m_readOnly)
        return;
    if (m_onChanged)
        m_onChanged(label);
    m_chosen = label;
    rebuildRows();
}

// ---- multiple choice ----

SurveyMultipleChoiceView::SurveyMultipleChoiceView(Params params, QWidget *parent)
    : QWidget(parent), m_survey(std::move(params.survey)), m_readOnly(params.readOnly),
      m_onChanged(std::move(params.onChanged)), m_chosen(std::move(params.value))
{
    setObjectName(QStringLiteral("multipleChoiceView"));
    // Single shot, and restarted by tick: with the default of 3000 ms, ticks at 0 s and 2 s give
    // one report, at 5 s.
    m_report.setSingleShot(true);
    m_report.setInterval(params.reportDelayMs);
    connect(&m_report, &QTimer::timeout, this, [this] { flush(); });
    auto *content = new QWidget;
    QVBoxLayout *column = pickColumn(content);
    column->addWidget(
            surveyTitleLine(surveyTitle(m_survey.name, m_survey.obligatoire.value_or(false)),
                            params.history, content));
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    m_frame = pickFrame(this, content, surveyPlainTone());
    rebuildRows();
}

// The members are still alive in the destructor's body, so the callback gets the final list.
// Whatever the callback captures must therefore still be valid when the view is destroyed.
SurveyMultipleChoiceView::~SurveyMultipleChoiceView()
{
    flush();
}

QList<QWidget *> SurveyMultipleChoiceView::rows() const
{
    return pickRowsOf(m_rows);
}

void SurveyMultipleChoiceView::flush()
{
    m_report.stop();
    // The flag is cleared before the callback runs, so a flush made from inside the callback finds
    // nothing to report, and so does a second call in a row.
    if (!std::exchange(m_pending, false))
        return;
    if (m_onChanged)
        m_onChanged(m_chosen.value_or(QStringList()));
}

void SurveyMultipleChoiceView::rebuildRows()
{
    dropPickRows(m_rows);
    const QStringList chosen = m_chosen.value_or(QStringList());
    m_frame->setColor(choiceTone(m_survey, chosen));
    QWidget *content = m_frame->child();
    for (const Option &o : pickOptions(m_survey)) {
        // Copied for the callback, which runs after this loop's option list is gone.
        const QString label = o.choi;
        auto *row = new CheckboxTile({.label = label,
                                      .value = chosen.contains(label),
                                      .disabled = m_readOnly,
                                      .onChanged =
                                              [this, label](bool ticked) {
                                                  tick(label, ticked);
                                              }},
                                     content);
        // Leaves the option's choix on the row as text, a key that does not depend on the label.
        row->setProperty("choiceKey", QString::number(o.choix));
        m_rows->addWidget(row);
    }
}

// Edits a copy of the chosen labels, which stand in the order they were ticked: from [A], ticking
// C and then B gives [A, C, B], and unticking C leaves [A, B].
void SurveyMultipleChoiceView::tick(const QString &label, bool ticked)
{
    if (m_readOnly)
        return;
    QStringList next = m_chosen.value_or(QStringList());
    if (ticked)
        next.append(label);
    else
        next.removeOne(label);
    m_chosen = next;
    rebuildRows();
    // The rows and the tone have changed already; only the report waits. Starting a running timer
    // begins the delay again, so the report follows the last of a run of ticks.
    m_pending = true;
    m_report.start();
}

// ---- equipment state ----

QList<Status> offeredStates(const QList<Status> &statuses, const Survey &survey)
{
    // The survey gives ids and the status list gives the states: ids [3, 1] against statuses 1, 2,
    // 3 offer 1 and then 3. An id with no status is skipped, and a survey without a selection
    // offers nothing.
    const QList<qint64> ids = pickReadableItems(survey.statusSelections);
    QList<Status> out;
    for (const Status &s : statuses) {
        if (ids.contains(s.id))
            out.append(s);
    }
    return out;
}

std::optional<qint64> statusIdOf(const Value &value)
{
    if (value.isInt())
        return value.toInt();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A double counts only when it is whole: 7.0 gives 7, while 7.5 is cast to 7, differs from
        // the original and gives no id.
        if (d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    if (value.isText()) {
        bool ok = false;
        // After trimming, the whole text must be a number: " 12 " gives 12, while "12a" gives no
        // id.
        const qint64 id = value.toText().trimmed().toLongLong(&ok);
        if (ok)
            return id;
    }
    return std::nullopt;
}

StateBox::StateBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stateBox"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void StateBox::setState(const std::optional<Status> &state)
{
    m_state = state;
    setAccessibleName(state ? state->libelle : QString());
    update();
}

QSize StateBox::sizeHint() const
{
    const PickLook &l = pickLook();
    QFont f = font();
    f.setPixelSize(l.stateLabelSize);
    // Measured over both fonts whether or not a state is set, so the box keeps its height when the
    // glyph appears.
    const int line = std::max(QFontMetrics(f).height(),
                              QFontMetrics(stateGlyphFont(l.stateGlyph)).height());
    return {l.stateBoxPadding * 4 + l.stateGlyph * 2, line + 2 * l.stateBoxPadding};
}

// Narrower than the preferred width, as the label can be elided; the height is the same in both.
QSize StateBox::minimumSizeHint() const
{
    return {pickLook().stateBoxPadding * 2 + pickLook().stateGlyph * 2, sizeHint().height()};
}

// The owner enables or disables the box after building it, so the cursor set in the constructor
// has to follow the change.
void StateBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Qt sends no mouse events to a disabled widget, so the box of an activity or of a read-only view
// does not emit tapped() from here.
void StateBox::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void StateBox::paintEvent(QPaintEvent *)
{
    const PickLook &l = pickLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour;
    if (m_state)
        colour = pickStateColour(*m_state);
    const bool filled = colour.isValid();
    // Half a pixel inward, so that the 1 px border falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(filled ? Qt::NoPen : QPen(l.stateEmptyBorder, 1));
    p.setBrush(filled ? colour : l.stateEmptyFill);
    p.drawRoundedRect(box, l.stateBoxRadius, l.stateBoxRadius);

    // A state without a colour of its own has no fill to be white on.
    const QColor ink = filled ? l.onState : l.onEmptyState;
    const QRect inner = rect().adjusted(l.stateBoxPadding, 0, -l.stateBoxPadding, 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const auto place = [&](int from, int width) {
        return rtl ? QRect(inner.right() - from - width + 1, inner.top(), width, inner.height())
                   : QRect(inner.left() + from, inner.top(), width, inner.height());
    };
    p.setPen(ink);
    p.setFont(stateGlyphFont(l.stateGlyph));
    if (m_state)
        p.drawText(place(0, l.stateGlyph + 4), Qt::AlignCenter, QString(QChar(kChosenGlyph)));
    const int arrow = l.stateGlyph / 2;
    // The glyph's room is kept even when no state is drawn, so the label starts at the same place
    // either way. With 300 px inside, a 20 px glyph, a state gap of 8 and an arrow gap of 6, the
    // label starts at 32 and gets 300 - 32 - 6 - 10 = 252 px, and the arrow begins at 290.
    const int labelFrom = l.stateGlyph + 4 + l.stateGap;
    const int labelWidth = std::max(0, inner.width() - labelFrom - l.arrowGap - arrow);
    QFont f = font();
    f.setPixelSize(l.stateLabelSize);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    // Without a state the box says what a tap does.
    const QString label = m_state ? m_state->libelle : uiText(u"Sélectionner l'état");
    if (!m_state)
        p.setPen(l.statePlaceholder);
    p.drawText(place(labelFrom, labelWidth), Qt::AlignVCenter | Qt::AlignLeading,
               QFontMetrics(f).elidedText(label, Qt::ElideRight, labelWidth));
    p.setPen(ink);
    // The downward arrow at the end of the line.
    const QRect a = place(labelFrom + labelWidth + l.arrowGap, arrow);
    const QPointF c = QRectF(a).center();
    QPainterPath path;
    // A triangle as wide as its slot and half as high: for a 10 px slot it runs from 2.5 px above
    // the centre to 2.5 px below.
    path.moveTo(c.x() - arrow / 2.0, c.y() - arrow / 4.0);
    path.lineTo(c.x() + arrow / 2.0, c.y() - arrow / 4.0);
    path.lineTo(c.x(), c.y() + arrow / 4.0);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(path);
}

EtatEquipmentView::EtatEquipmentView(const StateHolder<StatusState> &statuses, Params params,
                                     QWidget *parent)
    : QWidget(parent), m_statuses(statuses), m_survey(std::move(params.survey)),
      m_readOnly(params.readOnly), m_onChanged(std::move(params.onChanged)),
      m_chosen(statusIdOf(params.value))
{
    setObjectName(QStringLiteral("etatEquipmentView"));
    // Without an equipment, or with one that has no type code, this is false and the box stays
    // usable unless the view is read-only.
    m_activity = params.equipment && params.equipment->typeCode.value_or(QString()) == u"ACTIVITY";
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(surveyTitleLine(m_survey.name, params.history, content));
    m_hint = new QLabel(uiText(u"Select an equipment to set the state."), content);
    m_hint->setObjectName(QStringLiteral("stateActivityHint"));
    m_hint->setProperty("kind", QStringLiteral("surveyHint"));
    m_hint->setWordWrap(true);
    m_hint->setVisible(m_activity);
    column->addWidget(m_hint);
    column->addSpacing(pickLook().stateTop);
    m_box = new StateBox(content);
    m_box->setEnabled(!m_activity && !m_readOnly);
    column->addWidget(m_box);
    m_frame = pickFrame(this, content, surveyPlainTone());
    connect(m_box, &StateBox::tapped, this, [this] { openSheet(); });
    // The selector narrows the watch to the list. The callback ignores the lists it is handed,
    // because redraw reads the current state itself.
    m_watches.watch(
            m_statuses, [](const StatusState &s) { return s.data; },
            [this](const QList<Status> &, const QList<Status> &) { redraw(); });
    redraw();
}

EtatEquipmentView::~EtatEquipmentView()
{
    if (auto *open = qobject_cast<BottomSheet *>(m_sheet.data()))
        open->close();
}

// An id that is not among the offered states leaves the box in its empty look, but m_chosen is
// kept: a view made with id 5 before the list has loaded shows that state once the list brings it.
void EtatEquipmentView::redraw()
{
    std::optional<Status> current;
    for (const Status &s : offeredStates(m_statuses.state().data, m_survey)) {
        if (m_chosen && s.id == *m_chosen) {
            current = s;
            break;
        }
    }
    m_box->setState(current);
}

QWidget *EtatEquipmentView::openSheet()
{
    // A sheet that is still there blocks a second one. The QPointer empties itself when the sheet
    // is deleted, and the box can then open a new one.
    if (m_activity || m_readOnly || m_sheet)
        return nullptr;
    const PickLook &l = pickLook();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("pickSheet"));
    sheet->setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*sheet, &pickStyle);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(l.sheetRowPaddingH, l.sheetRowPaddingV, l.sheetRowPaddingH / 2,
                               l.sheetRowPaddingV / 2);
    auto *title = new QLabel(uiText(u"Sélectionner l'état"), sheet);
    title->setProperty("kind", QStringLiteral("sheetTitle"));
    header->addWidget(title, 1);
    auto *close = new QToolButton(sheet);
    close->setObjectName(QStringLiteral("stateSheetClose"));
    close->setAccessibleName(uiText(u"Fermer"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setFont(stateGlyphFont(l.sheetCloseSize));
    close->setMinimumSize(l.touchTarget, l.touchTarget);
    close->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-fermer"))));
    QPalette cp = close->palette();
    cp.setColor(QPalette::ButtonText, l.sheetClose);
    close->setPalette(cp);
    header->addWidget(close);
    column->addLayout(header);
    auto *divider = new QFrame(sheet);
    divider->setObjectName(QStringLiteral("pickDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    // The rows are made from the list as it stands at opening; a later redraw changes the box, not
    // an open sheet.
    for (const Status &s : offeredStates(m_statuses.state().data, m_survey)) {
        const qint64 id = s.id;
        // The sheet lies over the window, not in the view: it may outlive the view.
        const QPointer<EtatEquipmentView> self(this);
        column->addWidget(new StateSheetRow(
                s, m_chosen && *m_chosen == id,
                [self, id] {
                    if (self)
                        self->pick(id);
                },
                sheet));
    }
    column->addSpacing(l.sheetRowPaddingV / 2 + 2);
    BottomSheet *opened = BottomSheet::open(this, sheet);
    // The BottomSheet is what gets closed later, so it is kept here, while the caller receives the
    // content inside it.
    m_sheet = opened;
    connect(close, &QToolButton::clicked, opened, [opened] { opened->close(); });
    return sheet;
}

// Closing comes first, so a tap on the state already chosen also dismisses the sheet, though it
// reports nothing. For a new state the id is stored and the box redrawn before the callback runs.
void EtatEquipmentView::pick(qint64 id)
{
    if (BottomSheet *open = qobject_cast<BottomSheet *>(m_sheet.data()))
        open->close();
    if (m_chosen && *m_chosen == id)
        return;
    m_chosen = id;
    redraw();
    if (m_onChanged)
        m_onChanged(id);
}

} // namespace tarvik
