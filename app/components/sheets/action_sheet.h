#pragma once

// The picker field every picker of the application is built from: a read-only field that shows
// the current choice and opens a bottom sheet with the picker's content on a tap. With a
// multiple choice and at least one chosen item, the field shows one item per choice instead.

#include "components/inputs/base_input.h"
#include "components/sheets/bottom_sheet.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QScrollArea;

namespace tarvik {

class TextController;

// A chosen item: its label is shown, its key reported.
struct ChosenItem
{
    QString key;
    QString label;

    friend bool operator==(const ChosenItem &, const ChosenItem &) = default;
};

// Makes a view, a child of `parent`; called each time the view is needed.
using ViewFactory = std::function<QWidget *(QWidget *parent)>;

// The multiple form: a bordered box with a sideways scrolling row of the chosen items.
class MultipleInput final : public QWidget
{
    Q_OBJECT
public:
    explicit MultipleInput(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setValid(bool valid);
    // Shown before each item; a tap on it reports the item's key instead of opening.
    void setPrefix(ViewFactory prefix);
    void setSelectedNodes(const QList<ChosenItem> &items);
    // Takes ownership.
    void setLabelTrailing(QWidget *view);

    InputBox *box() const { return m_box; }
    // The prefix view of each item, in order.
    QList<QWidget *> prefixes() const;

Q_SIGNALS:
    void tapped();
    void itemTapped(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    LabelRow *m_labelRow;
    InputBox *m_box;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    ViewFactory m_prefix;
    QList<ChosenItem> m_items;
    QList<QPointer<QWidget>> m_prefixes;
    bool m_pressed = false;
};

class ActionSheet final : public QWidget
{
    Q_OBJECT
public:
    using Validator = std::function<QString(const QString &)>;

    // `controller` holds the field's text and stays the caller's, who writes the chosen item's
    // text into it; without one the field makes its own.
    explicit ActionSheet(TextController *controller = nullptr, QWidget *parent = nullptr);
    // An open sheet goes with the field: its content calls back into the field's owner.
    ~ActionSheet() override;

    // What the sheet shows, made afresh each time it opens.
    void setContent(ViewFactory content);
    void setLabel(const QString &label);
    void setValidator(Validator validator);
    void setValid(bool valid);
    // A tap does not open the sheet.
    void setReadOnly(bool readOnly);
    void setPrefix(ViewFactory prefix);
    void setMultiple(bool multiple);
    void setSelectedNodes(const QList<ChosenItem> &items);
    void setLabelTrailing(ViewFactory trailing);
    void setTextColor(const QColor &color);

    TextController *controller() const { return m_controller; }
    // The field shown now: one of these is null.
    BaseInput *input() const { return m_input; }
    MultipleInput *multipleInput() const { return m_multiple; }
    // The open sheet, null when closed.
    BottomSheet *sheet() const { return m_sheet && !m_sheet->isClosing() ? m_sheet : nullptr; }

    // The tap handler of both forms.
    void open();

Q_SIGNALS:
    // After the sheet has closed, however it closed.
    void closed();
    // A tap on the prefix of an item of the multiple form.
    void itemTapped(const QString &key);

private:
    void rebuild();

    TextController *m_controller;
    QPointer<BaseInput> m_input;
    QPointer<MultipleInput> m_multiple;
    QPointer<BottomSheet> m_sheet;
    ViewFactory m_content;
    ViewFactory m_prefix;
    ViewFactory m_labelTrailing;
    Validator m_validator;
    QString m_label;
    QColor m_textColor;
    QList<ChosenItem> m_items;
    bool m_valid = true;
    bool m_readOnly = false;
    bool m_multipleChoice = false;
};

} // namespace tarvik
