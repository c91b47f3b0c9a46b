#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

// A label on one line, cut with an ellipsis when the room is short.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A label of up to `maxLines` lines, the last one cut with an ellipsis when the text is longer.
class LinesLabel : public QLabel
{
    Q_OBJECT

public:
    LinesLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines shown at `width`.
    QStringList linesAt(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maxLines;
};

// The box or the disc of a tile. It never changes its own state; a click only reports.
class TileMark : public QAbstractButton
{
    Q_OBJECT
    // Set by the style sheet.
    Q_PROPERTY(QColor activeColour READ activeColour WRITE setActiveColour)
    Q_PROPERTY(QColor markColour READ markColour WRITE setMarkColour)
    Q_PROPERTY(QColor disabledColour READ disabledColour WRITE setDisabledColour)
    Q_PROPERTY(QColor tickColour READ tickColour WRITE setTickColour)

public:
    enum class Shape { Box, Disc };
    TileMark(Shape shape, QWidget *parent = nullptr);

    void setOn(bool on);
    bool on() const { return m_on; }
    // The caller's colour for the ticked state; it wins over the style sheet's.
    void setCallerColour(const std::optional<QColor> &colour);

    QColor activeColour() const { return m_active; }
    void setActiveColour(const QColor &c)
    {
        m_active = c;
        update();
    }
    QColor markColour() const { return m_mark; }
    void setMarkColour(const QColor &c)
    {
        m_mark = c;
        update();
    }
    QColor disabledColour() const { return m_disabled; }
    void setDisabledColour(const QColor &c)
    {
        m_disabled = c;
        update();
    }
    QColor tickColour() const { return m_tick; }
    void setTickColour(const QColor &c)
    {
        m_tick = c;
        update();
    }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
    bool m_on = false;
    std::optional<QColor> m_caller;
    QColor m_active;
    QColor m_mark;
    QColor m_disabled;
    QColor m_tick;
};

// A check box with its label. Both report through `onChanged` only: the box with its new
// value, the rest of the row with the negation of the value. The caller rebuilds the tile with
// the new value.
class CheckboxTile : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        QString label{};
        bool value = false;
        bool disabled = false;
        std::function<void(bool)> onChanged{};
        std::optional<QColor> activeColour{};
    };
    explicit CheckboxTile(Params params, QWidget *parent = nullptr);

    TileMark *box() const { return m_box; }
    ElidedLabel *label() const { return m_label; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void report(bool value);

    Params m_params;
    TileMark *m_box;
    ElidedLabel *m_label;
};

// The untyped part of a radio tile: the row, its disc, its label of up to 3 lines, and the ink
// of a press.
class RadioTileBase : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor inkColour READ inkColour WRITE setInkColour)

public:
    TileMark *radio() const { return m_radio; }
    LinesLabel *label() const { return m_label; }
    QColor inkColour() const { return m_ink; }
    void setInkColour(const QColor &c)
    {
        m_ink = c;
        update();
    }

protected:
    RadioTileBase(const QString &label, bool active, QWidget *parent);
    // A tap on the row.
    virtual void chooseRow() = 0;
    // The disc was tapped; it reports its value only when it was not already selected.
    virtual void chooseRadio() = 0;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TileMark *m_radio;
    LinesLabel *m_label;
    QColor m_ink;
    bool m_pressed = false;
};

// A radio button with its label, for one value of T among a group.
template<typename T>
class RadioTile final : public RadioTileBase
{
public:
    struct Params
    {
        T value{};
        QString label{};
        std::optional<T> groupValue = std::nullopt;
        bool disabled = false;
        std::function<void(const T &)> onChanged{};
    };

    explicit RadioTile(Params params, QWidget *parent = nullptr)
        : RadioTileBase(params.label, !params.disabled && params.onChanged, parent),
          m_params(std::move(params))
    {
        radio()->setOn(selected());
    }

protected:
    void chooseRow() override { report(); }
    void chooseRadio() override
    {
        if (!selected())
            report();
    }

private:
    bool selected() const
    {
        return m_params.groupValue.has_value() && m_params.groupValue.value() == m_params.value;
    }
    void report()
    {
        if (m_params.disabled || !m_params.onChanged)
            return;
        // A copy: the callback may delete this tile.
        const std::function<void(const T &)> run = m_params.onChanged;
        const T value = m_params.value;
        run(value);
    }

    Params m_params;
};

} // namespace tarvik
