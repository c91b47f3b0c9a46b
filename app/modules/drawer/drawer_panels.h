#pragma once

// What the drawer opens over the window: the panels of the user options, which slide in from
// the start edge and close only by their own back arrow, and the language dialog.

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVariantAnimation;

namespace tarvik {

inline constexpr const char *kLanguagePickerName = "languagePicker";
inline constexpr const char *kLanguageValidateName = "languageValidate";

class AuthenticationBloc;
class LanguageBloc;
class ValidateButton;

// Lays itself over the whole top-level window of its anchor and follows its size.
class WindowOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit WindowOverlay(QWidget &anchor);

    // Goes at once; the overlay is deleted later.
    void close();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The window's size or the layout direction changed.
    virtual void relayout() { }
};

// The frame of a panel: the drawer's band with a back arrow, then the content.
class ItemView final : public QFrame
{
    Q_OBJECT
public:
    // Takes `content`.
    ItemView(const AuthenticationBloc &authentication, QWidget *content,
             std::function<void()> onBack, QWidget *parent = nullptr);
};

// A panel against the start edge, 75 % of the window wide and as high, over a barrier that a tap
// does not close.
class LeftPanel final : public WindowOverlay
{
    Q_OBJECT
public:
    // `makeContent` builds the panel's page with the action that closes the panel.
    LeftPanel(QWidget &anchor,
              const std::function<QWidget *(std::function<void()> close)> &makeContent);

    QWidget *panel() const { return m_panel; }
    // The panel's resting rectangle in a window of `size`, for the layout direction.
    static QRect restingRect(const QSize &size, Qt::LayoutDirection direction);

protected:
    void relayout() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_panel;
    QVariantAnimation *m_slide;
};

// The language picker: one tile per language the company offers, the chosen one marked, and a
// validate button that hands the chosen code on.
class LanguagePicker final : public QWidget
{
    Q_OBJECT

public:
    LanguagePicker(const LanguageBloc &languages, const QString &current,
                   std::function<void(const QString &code)> onChosen, QWidget *parent = nullptr);

    QString chosen() const { return m_chosen; }
    QList<QWidget *> tiles() const { return m_tiles; }
    ValidateButton *validateButton() const { return m_validate; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(const QString &code);
    // The tiles of the languages the company offers now; kept when they have not changed.
    void fillTiles(const LanguageBloc &languages);

    QString m_chosen;
    QWidget *m_list;
    QScrollArea *m_scroll;
    QList<QWidget *> m_tiles;
    ValidateButton *m_validate;
};

// A white dialog around the language picker; a tap beside it closes it without a choice.
class LanguageDialog final : public WindowOverlay
{
    Q_OBJECT
public:
    LanguageDialog(QWidget &anchor, const LanguageBloc &languages, const QString &current,
                   std::function<void(const QString &code)> onChosen);

    LanguagePicker *picker() const { return m_picker; }

protected:
    void relayout() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QFrame *m_card;
    LanguagePicker *m_picker;
};

} // namespace tarvik
