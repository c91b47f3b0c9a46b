#pragma once

// The lists of a picker's sheet that mark the chosen entries: the options of a configured select
// (one or several ticked) and the state definitions of the company (one chosen).

#include "core/value.h"
#include "models/process/status.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarvik {

// One row: a label and a check mark at its end. A tap reports; the owner redraws.
class CheckMarkRow final : public QWidget
{
    Q_OBJECT
public:
    CheckMarkRow(const QString &key, const QString &label, bool checked,
                 std::function<void()> onTapped, QWidget *parent = nullptr);
    QString key() const { return m_key; }
    bool checked() const { return m_checked; }
    QLabel *label() const { return m_label; }
    void setChecked(bool checked);
    // What a tap does.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_key;
    bool m_checked = false;
    QLabel *m_label;
    QLabel *m_mark;
    std::function<void()> m_onTapped;
};

// The options of a select in its sheet. The ticked list follows the select's current value (a
// text, or a list with `multiple`); a tap reports the tapped option (single) or the whole new
// list (multiple).
class DropdownOptionList final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QStringList options{};
        // Option -> its translation; none shows the options as they are.
        std::optional<ValueMap> translations{};
        Value current{};
        bool multiple = false;
        std::function<void(const Value &)> onSelected{};
    };
    explicit DropdownOptionList(Params params, QWidget *parent = nullptr);

    // The select's value changed: the ticks follow, an absent value leaves them.
    void setCurrent(const Value &current);
    QStringList ticked() const { return m_ticked; }
    QList<CheckMarkRow *> rows() const { return m_rows; }
    CheckMarkRow *rowFor(const QString &option) const;

    // The ticked list after a tap on `option`.
    static QStringList afterTap(const QStringList &ticked, const QString &option, bool multiple);

private:
    void tapped(const QString &option);
    void refresh();

    Params m_params;
    QStringList m_ticked;
    QList<CheckMarkRow *> m_rows;
};

// The company's state definitions, the chosen one marked; a tap reports the state's id.
class DropdownList final : public QWidget
{
    Q_OBJECT
public:
    DropdownList(QList<Status> statuses, std::optional<qint64> chosen,
                 std::function<void(qint64)> onSelected, QWidget *parent = nullptr);

    void setChosen(std::optional<qint64> chosen);
    std::optional<qint64> chosen() const { return m_chosen; }
    QList<CheckMarkRow *> rows() const { return m_rows; }
    CheckMarkRow *rowFor(qint64 id) const;

private:
    void refresh();

    std::optional<qint64> m_chosen;
    QList<CheckMarkRow *> m_rows;
};

// Gives `root` the look of the rows above, for a list of rows built by its owner.
void styleCheckRows(QWidget &root);

// The label of an option: its translation when the map has one, else the option itself.
QString optionLabel(const std::optional<ValueMap> &translations, const QString &option);

} // namespace tarvik
