#include "components/inputs/pickers.h"

#include "components/core/window_notify.h"
#include "components/kit_look.h"
#include "components/shared/buttons.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The dimmed layer over the window with the picker's card in its centre. It answers once.
template<typename T>
class PickerLayer final : public QWidget
{
public:
    using Done = std::function<void(std::optional<T>)>;

    PickerLayer(QWidget &window, Done done)
        : QWidget(&window), card(new QFrame(this)), m_done(std::move(done))
    {
        setObjectName(QStringLiteral("dialogBarrier"));
        setAttribute(Qt::WA_StyledBackground);
        setFocusPolicy(Qt::StrongFocus);
        card->setObjectName(QStringLiteral("dialogCard"));
        card->setProperty("kind", QStringLiteral("picker"));
        window.installEventFilter(this);
    }

    // The buttons under the picker; `value` reads the choice.
    void addButtons(QVBoxLayout *column, std::function<T()> value)
    {
        auto *row = new QHBoxLayout;
        row->setSpacing(kitLook().dialogButtonGap);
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
                                                   finish(value());
                                               }},
                                      card);
        ok->setObjectName(QString::fromLatin1(kValidateButtonName));
        row->addWidget(cancel);
        row->addWidget(ok);
        row->addStretch();
        column->addLayout(row);
    }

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
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!card->geometry().contains(event->position().toPoint()))
            finish(std::nullopt);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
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
        QSize size = card->sizeHint().boundedTo(rect().size() - QSize(2 * margin, 2 * margin));
        QRect box(QPoint(), size);
        box.moveCenter(rect().center());
        card->setGeometry(box);
    }
    void finish(std::optional<T> answer)
    {
        if (m_finished)
            return;
        m_finished = true;
        hide();
        deleteLater();
        if (m_done)
            m_done(answer);
    }

public:
    QFrame *card;

private:
    Done m_done;
    bool m_finished = false;
};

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
    auto *layer = new PickerLayer<QDate>(*anchor->window(), std::move(done));
    layer->setObjectName(QStringLiteral("dialogBarrier"));
    QVBoxLayout *column = cardColumn(layer->card);
    auto *calendar = new QCalendarWidget(layer->card);
    calendar->setObjectName(QString::fromLatin1(kDatePickerCalendarName));
    const QLocale locale(request.language);
    calendar->setLocale(locale);
    calendar->setFirstDayOfWeek(locale.firstDayOfWeek());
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
        days->ensurePolished();
        QTextCharFormat header = calendar->headerTextFormat();
        header.setForeground(days->palette().text());
        header.setBackground(days->palette().base());
        calendar->setHeaderTextFormat(header);
    }
    layer->addButtons(column, [calendar] { return calendar->selectedDate(); });
    layer->open();
    calendar->setFocus();
}

void showTimePickerDialog(QWidget *anchor, const TimePickRequest &request,
                          std::function<void(std::optional<TimeOfDay>)> done)
{
    auto *layer = new PickerLayer<TimeOfDay>(*anchor->window(), std::move(done));
    QVBoxLayout *column = cardColumn(layer->card);
    auto *edit = new QTimeEdit(layer->card);
    edit->setObjectName(QString::fromLatin1(kTimePickerEditName));
    // The field's own form, hours then minutes, read left to right in every language.
    edit->setLocale(QLocale::c());
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setTime(QTime(request.initial.hour, request.initial.minute));
    edit->setAlignment(Qt::AlignCenter);
    // Typed, or stepped with the wheel and the arrow keys; the small arrows are too small to touch.
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setMinimumWidth(kitLook().dialogButtonWidth * 2);
    column->addWidget(edit, 0, Qt::AlignHCenter);
    layer->addButtons(column, [edit] {
        const QTime time = edit->time();
        return TimeOfDay{time.hour(), time.minute()};
    });
    layer->open();
    edit->setFocus();
}

} // namespace tarvik
