/*
 * Shows a date, time or text picker as a card on a layer covering the anchor's whole window, and
 * hands the answer to a callback. Each show function fills the card of a PickerLayer, adds the
 * buttons with a function that reads the current choice, opens the layer, then moves the focus to
 * its control and returns without waiting for the answer. The buttons, Escape, a tap beside the
 * card and Enter in the text field all end in finish, which closes the layer and calls back at
 * most once, with nullopt for a cancel.
 */
#include "components/inputs/pickers.h"

#include "components/core/tarvik_icons.h"
#include "components/core/window_notify.h"
#include "components/kit_look.h"
#include "components/shared/buttons.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The dimmed layer over the window with the picker's card in its centre. It answers once.
template<typename T>
class PickerLayer final : public QWidget
{
public:
    using Done = std::function<void(std::optional<T>)>;

    // `outside` is the answer of a tap beside the card: none (a cancel) unless given.
    PickerLayer(QWidget &window, Done done, std::function<std::optional<T>()> outside = {})
        : QWidget(&window), card(new QFrame(this)), m_done(std::move(done)),
          m_outside(std::move(outside))
    {
        setObjectName(QStringLiteral("dialogBarrier"));
        // A QWidget subclass does not paint its style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground);
        // The layer must be able to hold the focus itself, so that Escape works before a control
        // takes it.
        setFocusPolicy(Qt::StrongFocus);
        card->setObjectName(QStringLiteral("dialogCard"));
        card->setProperty("kind", QStringLiteral("picker"));
        // No layout manages the layer, so it follows the window's size by watching its events. Qt
        // drops the filter when the layer is destroyed.
        window.installEventFilter(this);
    }

    // The buttons under the picker; `value` reads the choice.
    void addButtons(QVBoxLayout *column, std::function<T()> value)
    {
        auto *row = new QHBoxLayout;
        row->setSpacing(kitLook().dialogButtonGap);
        // With the second stretch at the end, this keeps the two buttons centred as a pair.
        row->addStretch();
        auto *cancel = new ReturnButton({.label = uiText(u"Annuler").toUpper(),
                                         .width = kitLook().dialogButtonWidth,
                                         .height = kitLook().dialogButtonHeight,
                                         .onPressed =
                                                 [this] {
                                                     finish(std::nullopt);
                                                 }},
                                        card);
        cancel->setObjectName(QStringLiteral("returnButton"));
        auto *ok = new ValidateButton({.label = uiText(u"Valider").toUpper(),
                                       .width = kitLook().dialogButtonWidth,
                                       .height = kitLook().dialogButtonHeight,
                                       .onPressed =
                                               [this, value] {
                                                   // Read at the moment of the press, not when the
                                                   // buttons are built. The button is a descendant of
                                                   // the layer, so `this` and the controls behind
                                                   // `value` are still there.
                                                   finish(value());
                                               }},
                                      card);
        ok->setObjectName(QString::fromLatin1(kValidateButtonName));
        row->addWidget(cancel);
        row->addWidget(ok);
        row->addStretch();
        column->addLayout(row);
    }

    // Call it once the card is filled, because place reads the card's size hint. The layer is
    // sized before it shows, raised above the window's other children, and takes the focus; a
    // caller that wants the focus in a control must set it afterwards.
    void open()
    {
        place();
        show();
        raise();
        setFocus();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        // The event is only observed: the base returns false, so the window still handles its own
        // resize.
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press on a bare part of the card also arrives here, because the frame leaves it
        // unhandled, so the position decides. Card geometry and event position are both in the
        // layer's coordinates.
        if (!card->geometry().contains(event->position().toPoint()))
            finish(m_outside ? m_outside() : std::nullopt);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys the focused control leaves unhandled climb to the layer, so Escape cancels from
        // inside a control too.
        if (event->key() == Qt::Key_Escape)
            finish(std::nullopt);
        else
            QWidget::keyPressEvent(event);
    }

private:
    void place()
    {
        setGeometry(parentWidget()->rect());
        const int margin = kitLook().dialogMargin;
        // The card takes its preferred size unless the window is too small. With a margin of 16, a
        // window 400 wide limits the card to 368.
        QSize size = card->sizeHint().boundedTo(rect().size() - QSize(2 * margin, 2 * margin));
        QRect box(QPoint(), size);
        box.moveCenter(rect().center());
        card->setGeometry(box);
    }

public:
    void finish(std::optional<T> answer)
    {
        // The layer lives on until the event loop deletes it, so a second press or key could still
        // arrive; the first answer stands.
        if (m_finished)
            return;
        m_finished = true;
        hide();
        // Deletion is deferred because finish usually runs inside a handler of one of the layer's
        // own children. The callback comes last, when the layer is already hidden, so it can open
        // another dialog.
        deleteLater();
        if (m_done)
            m_done(answer);
    }

public:
    // Owned by the layer. The show functions give it a layout and their controls before open.
    QFrame *card;

private:
    Done m_done;
    std::function<std::optional<T>()> m_outside;
    bool m_finished = false;
};

// The time field of the dialog. Digits fill the hours, then the minutes: two digits, or one that
// no second digit could follow ("7"), complete a part and move on, so that "0745" reads 07:45.
class TimeTypingEdit final : public QTimeEdit
{
public:
    using QTimeEdit::QTimeEdit;

    // One step of a part, wrapping around (23 → 00).
    void stepSection(Section section, int steps)
    {
        // Stepping drops a half typed part, so the next digit starts a new number.
        m_digits.clear();
        const QTime t = time();
        // Adding the full range keeps the sum from going negative before the remainder: one step
        // down from 00 gives (0 - 1 + 24) % 24 = 23. This holds for steps down to -24 hours or -60
        // minutes. Nothing carries over between parts, so 07:59 plus one minute reads 07:00.
        if (section == HourSection)
            setTime(QTime((t.hour() + steps + 24) % 24, t.minute()));
        else
            setTime(QTime(t.hour(), (t.minute() + steps + 60) % 60));
        // Selecting the stepped part again makes the next typed digit go there.
        setCurrentSection(section);
        setSelectedSection(section);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString typed = event->text();
        // Arrows, Tab, Backspace and the like keep the behaviour of QTimeEdit, and end a half
        // typed part.
        if (typed.size() != 1 || !typed.front().isDigit()) {
            m_digits.clear();
            QTimeEdit::keyPressEvent(event);
            return;
        }
        const bool hours = currentSection() != MinuteSection;
        const int most = hours ? 23 : 59;
        m_digits += typed;
        // A pair that goes over the limit restarts with the new digit. In the hours, "2" then "7"
        // would be 27, so the 7 stands alone, reads 07 and completes the part.
        if (m_digits.toInt() > most)
            m_digits = typed;
        const int value = m_digits.toInt();
        const QTime t = time();
        // Applied at every digit, so the time is valid even if the user stops halfway: a single
        // "2" already reads 02.
        setTime(hours ? QTime(value, t.minute()) : QTime(t.hour(), value));
        // A single digit completes the part when ten times its value is over the limit. In the
        // hours "2" waits, since 20 fits, and "3" does not, since 30 is over 23; in the minutes
        // "5" waits and "6" completes.
        const bool complete = m_digits.size() == 2 || value * 10 > most;
        if (complete)
            m_digits.clear();
        // Complete hours lead on to the minutes. Complete minutes stay selected, and the next
        // digit starts them anew.
        const Section shown = hours && !complete ? HourSection : MinuteSection;
        setCurrentSection(shown);
        setSelectedSection(shown);
        event->accept();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // Digits left from an earlier visit must not join the first one typed now.
        m_digits.clear();
        QTimeEdit::focusInEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_digits.clear();
        QTimeEdit::mousePressEvent(event);
    }

private:
    // The pending digits of the current part. Between key presses it is empty or holds the one
    // digit that waits for a second.
    QString m_digits;
};

// Installs the layout on the card, which owns it. One margin serves both the edges and the gaps
// between rows.
QVBoxLayout *cardColumn(QFrame *card)
{
    const int margin = kitLook().dialogMargin;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(margin);
    return column;
}

} // namespace

void showDatePickerDialog(QWidget *anchor, const DatePickRequest &request,
                          std::function<void(std::optional<QDate>)> done)
{
    // Parented to the window rather than the anchor, so it covers everything and outlives the
    // anchor if need be. It deletes itself in finish.
    auto *layer = new PickerLayer<QDate>(*anchor->window(), std::move(done));
    layer->setObjectName(QStringLiteral("dialogBarrier"));
    QVBoxLayout *column = cardColumn(layer->card);
    auto *calendar = new QCalendarWidget(layer->card);
    calendar->setObjectName(QString::fromLatin1(kDatePickerCalendarName));
    const QLocale locale(request.language);
    calendar->setLocale(locale);
    calendar->setFirstDayOfWeek(locale.firstDayOfWeek());
    // The bounds go in before the selection, so that the day is checked against the final range.
    calendar->setDateRange(request.first, request.last);
    calendar->setSelectedDate(request.initial);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setLayoutDirection(locale.textDirection());
    // Seven columns of day cells, and the month bar, a row of day names and six weeks, each a
    // full target (the bar with room for its margins).
    calendar->setMinimumSize(7 * theme().touchTarget, 9 * theme().touchTarget);
    column->addWidget(calendar);
    // The names of the days in the colours of the days themselves.
    if (auto *days = calendar->findChild<QAbstractItemView *>()) {
        // Polishing now puts the style sheet's colours into the palette read below; otherwise that
        // would wait until the view is shown.
        days->ensurePolished();
        QTextCharFormat header = calendar->headerTextFormat();
        header.setForeground(days->palette().text());
        header.setBackground(days->palette().base());
        calendar->setHeaderTextFormat(header);
    }
    // Days out of reach are struck through in a faint ink, so that none of them looks pickable.
    const auto markOutOfReach = [calendar](int year, int month) {
        // A null date clears the formats of all dates, so marks from earlier pages do not pile up.
        calendar->setDateTextFormat(QDate(), QTextCharFormat());
        QTextCharFormat unreachable;
        unreachable.setForeground(currentTheme().textFaint);
        unreachable.setFontStrikeOut(true);
        // The loop runs from 7 days before the 1st to 49 days after it. That covers the 42 cells
        // whatever weekday the month starts on, as the grid begins at most a week before the 1st.
        const QDate shown(year, month, 1);
        // The grid shows six weeks around the month.
        for (QDate d = shown.addDays(-7); d <= shown.addDays(6 * 7 + 7); d = d.addDays(1)) {
            // Both bounds are themselves pickable, so they stay unmarked.
            if (d < calendar->minimumDate() || d > calendar->maximumDate())
                calendar->setDateTextFormat(d, unreachable);
        }
    };
    // The signal comes only with a later change of page, so the first page is marked by hand.
    markOutOfReach(calendar->yearShown(), calendar->monthShown());
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar, markOutOfReach);
    layer->addButtons(column, [calendar] { return calendar->selectedDate(); });
    layer->open();
    // After open, which gives the focus to the layer; the arrow keys then move through the days.
    calendar->setFocus();
}

void showTimePickerDialog(QWidget *anchor, const TimePickRequest &request,
                          std::function<void(std::optional<TimeOfDay>)> done)
{
    auto *layer = new PickerLayer<TimeOfDay>(*anchor->window(), std::move(done));
    QVBoxLayout *column = cardColumn(layer->card);
    auto *edit = new TimeTypingEdit(layer->card);
    edit->setObjectName(QString::fromLatin1(kTimePickerEditName));
    // The field's own form, hours then minutes, read left to right in every language.
    edit->setLocale(QLocale::c());
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setTime(QTime(request.initial.hour, request.initial.minute));
    edit->setAlignment(Qt::AlignCenter);
    // The arrow keys go round from 23 to 00 as the steppers do.
    edit->setWrapping(true);
    // The spin box's own arrows are too small to touch: the steppers above and below do it.
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    const int target = theme().touchTarget;
    QFont digits = edit->font();
    // With a touch target of 48 the digits are 32 pixels high and the field is 144 by 64.
    digits.setPixelSize(target * 2 / 3);
    edit->setFont(digits);
    edit->setFixedSize(3 * target, target + target / 3);
    // A stepper over and under each half of the time, in the time's own left-to-right order.
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    // The references captured here hold because stepper is called only within this function. The
    // lambda connected to clicked lives longer, so it copies what it needs.
    const auto stepper = [&](int row, int col, const char *name, const QString &label, bool up,
                             QTimeEdit::Section section) {
        auto *button = new QToolButton(layer->card);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("kind", QStringLiteral("timeStepper"));
        button->setText(QString(TarvikIcons::getIconData(up ? QStringLiteral("icon-plus")
                                                            : QStringLiteral("icon-moins"))));
        // The colours are written into the sheet once, so an open dialog keeps those of the theme
        // it was opened with.
        button->setStyleSheet(QStringLiteral("QToolButton { font-family: '%1'; font-size: 22px; "
                                             "color: %2; background: transparent; border: 1px "
                                             "solid %3; border-radius: %4px; }")
                                      .arg(TarvikIcons::fontFamily(),
                                           cssColour(currentTheme().accentText),
                                           cssColour(currentTheme().inputBorder))
                                      .arg(kitLook().inputRadius));
        button->setAccessibleName(label);
        button->setToolTip(label);
        button->setFixedSize(target, target);
        // Holding the button down repeats clicked, and each repeat is one more step.
        button->setAutoRepeat(true);
        // The focus stays in the time field, so digits can be typed straight after a step.
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QToolButton::clicked, edit,
                         [edit, section, up] { edit->stepSection(section, up ? 1 : -1); });
        grid->addWidget(button, row, col, Qt::AlignCenter);
    };
    stepper(0, 0, kTimePickerHourUpName, uiText(u"Une heure de plus"), true,
            QTimeEdit::HourSection);
    stepper(0, 2, kTimePickerMinuteUpName, uiText(u"Une minute de plus"), true,
            QTimeEdit::MinuteSection);
    // Spans all three columns, so the steppers in columns 0 and 2 stand over and under the hours
    // and the minutes.
    grid->addWidget(edit, 1, 0, 1, 3, Qt::AlignCenter);
    stepper(2, 0, kTimePickerHourDownName, uiText(u"Une heure de moins"), false,
            QTimeEdit::HourSection);
    stepper(2, 2, kTimePickerMinuteDownName, uiText(u"Une minute de moins"), false,
            QTimeEdit::MinuteSection);
    auto *holder = new QWidget(layer->card);
    // In a right-to-left language the grid would be mirrored, with the hour steppers at the
    // minutes' side.
    holder->setLayoutDirection(Qt::LeftToRight);
    holder->setLayout(grid);
    column->addWidget(holder, 0, Qt::AlignHCenter);
    layer->addButtons(column, [edit] {
        const QTime time = edit->time();
        return TimeOfDay{time.hour(), time.minute()};
    });
    layer->open();
    edit->setFocus();
    // Chosen after the focus is set, since taking the focus can select a part by itself. The first
    // digit typed then fills the hours.
    edit->setCurrentSection(QTimeEdit::HourSection);
    edit->setSelectedSection(QTimeEdit::HourSection);
}

void showTextEntryDialog(QWidget *anchor, const TextEntryRequest &request,
                         std::function<void(std::optional<QString>)> done)
{
    // Created before the layer because the outside answer needs it. It has no owner until it is
    // given to the card below.
    auto *field = new QLineEdit;
    // The lambdas hold this guarded pointer, which turns null if the field is destroyed first.
    const QPointer<QLineEdit> typed(field);
    // A tap beside the card keeps what was typed, as a tap outside a field does.
    auto *layer = new PickerLayer<QString>(*anchor->window(), std::move(done), [typed] {
        return typed ? std::optional<QString>(typed->text()) : std::nullopt;
    });
    QVBoxLayout *column = cardColumn(layer->card);
    auto *title = new QLabel(request.title, layer->card);
    title->setObjectName(QStringLiteral("titledDialogTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    field->setParent(layer->card);
    field->setObjectName(QString::fromLatin1(kTextEntryFieldName));
    field->setText(request.initial);
    field->setMinimumHeight(theme().touchTarget);
    const ThemeData &t = currentTheme();
    field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid "
                           "%3; border-radius: %4px; padding: 0 %5px; }")
                    .arg(cssColour(t.inputFill), cssColour(t.inputText), cssColour(t.inputBorder))
                    .arg(kitLook().inputRadius)
                    .arg(kitLook().inputPadding));
    // At least as wide as the two buttons and the gap between them.
    field->setMinimumWidth(kitLook().dialogButtonWidth * 2 + kitLook().dialogButtonGap);
    column->addWidget(field);
    // Enter confirms just as the Valider button does, an empty text included.
    QObject::connect(field, &QLineEdit::returnPressed, layer,
                     [layer, typed] { layer->finish(typed ? typed->text() : QString()); });
    layer->addButtons(column, [typed] { return typed ? typed->text() : QString(); });
    layer->open();
    field->setFocus();
    // The first key typed replaces the initial text.
    field->selectAll();
}

} // namespace tarvik
