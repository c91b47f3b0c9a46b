#pragma once

#include <QChar>
#include <QColor>
#include <QMargins>
#include <QPushButton>
#include <QRect>

#include <functional>
#include <optional>

class QFont;

namespace tarvik {

// Where a button's label and glyph go inside its content box.
struct ButtonContent
{
    QRect icon; // empty when no glyph is shown
    QRect label;
    QString text{}; // the label, cut with an ellipsis when it does not fit
};

// Lays out one centred row: the glyph before the label for "left", after it for "right", none
// for any other position; "before" follows the reading direction.
ButtonContent layoutButtonContent(const QRect &box, const QString &label, const QFont &font,
                                  bool hasIcon, const QString &iconPosition, int iconSize, int gap,
                                  Qt::LayoutDirection direction);

// The raised button every action button is built on. Its press goes to `onPressed`; without one,
// or when disabled, it ignores presses and looks disabled.
class BaseButton : public QPushButton
{
    Q_OBJECT

public:
    // A width that fills the row.
    static constexpr int kFill = -1;

    struct Params
    {
        QString label{};
        QChar icon{}; // a glyph of the TarvikIcons font; null for none
        int width = kFill;
        int height = 48;
        std::optional<int> fontSize{}; // 13
        bool disabled = false;
        std::optional<QColor> background{}; // the theme's primary
        std::optional<QColor> foreground{}; // white
        std::optional<int> elevation{};
        std::optional<int> fontWeight{}; // 100 to 900
        std::optional<QMargins> insets{}; // 16 at the sides
        std::function<void()> onPressed{};
        QString iconPosition = QStringLiteral("right");
        // The look of a preset: "neutral" is grey; empty is the primary colour.
        QString kind{};
    };

    explicit BaseButton(Params params, QWidget *parent = nullptr);

    const Params &params() const { return m_params; }
    ButtonContent content() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateShadow();
    QFont labelFont() const;

    Params m_params;
};

// The primary-coloured button that validates.
class ValidateButton : public BaseButton
{
    Q_OBJECT

public:
    struct Params
    {
        QString label{};
        int width = kFill;
        int height = 48;
        bool disabled = false;
        std::optional<int> elevation{};
        std::optional<QMargins> insets{};
        std::function<void()> onPressed{};
    };
    explicit ValidateButton(Params params, QWidget *parent = nullptr);
};

// The grey button that cancels, 40 high, always enabled.
class CancelButton : public BaseButton
{
    Q_OBJECT

public:
    struct Params
    {
        QString label{};
        int width = kFill;
        QChar icon{}; // "icon-annuler" when null
        std::optional<int> elevation{};
        std::function<void()> onPressed{};
    };
    explicit CancelButton(Params params, QWidget *parent = nullptr);
};

// The button that goes back, grey unless the caller colours it.
class ReturnButton : public BaseButton
{
    Q_OBJECT

public:
    struct Params
    {
        QString label{};
        int width = kFill;
        int height = 48;
        bool disabled = false;
        std::optional<QMargins> insets{};
        std::function<void()> onPressed{};
        std::optional<QColor> textColour{};
        std::optional<QColor> background{};
        std::optional<int> fontWeight{};
        bool hideIcon = false;
    };
    explicit ReturnButton(Params params, QWidget *parent = nullptr);
};

// The grey save button, 150 by 40.
class SaveButton : public BaseButton
{
    Q_OBJECT

public:
    struct Params
    {
        QString label{};
        bool disabled = false;
        std::function<void()> onPressed{};
    };
    explicit SaveButton(Params params, QWidget *parent = nullptr);
};

// The grey button that reports an incident, 40 high, always enabled.
class IncidentButton : public BaseButton
{
    Q_OBJECT

public:
    struct Params
    {
        QString label{};
        int width = kFill;
        std::function<void()> onPressed{};
    };
    explicit IncidentButton(Params params, QWidget *parent = nullptr);
};

// A flat, bordered button: the label and, after it, the glyph, both in the caller's colour.
class OutlineButton : public QPushButton
{
    Q_OBJECT
    // A style sheet may set it, for the colour of its theme.
    Q_PROPERTY(QColor colour READ colour WRITE setColour)

public:
    OutlineButton(const QString &label, QChar icon, const QColor &colour,
                  std::function<void()> onPressed, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    ButtonContent content() const;
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;

    QChar m_icon;
    QColor m_colour;
};

} // namespace tarvik
