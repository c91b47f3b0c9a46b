#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

namespace tarvik {

// The picture of an empty search result: a magnifying glass, 30 % of the window wide, centred.
class NoneItem : public QWidget
{
    Q_OBJECT
    // Set by the style sheet.
    Q_PROPERTY(QColor tint READ tint WRITE setTint)

public:
    explicit NoneItem(QWidget *parent = nullptr);

    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    // The side of the picture: its share of the window's width.
    int pictureSide() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QColor m_tint;
    QWidget *m_watched = nullptr;
};

// "Aucune donnée disponible" in the current language, grey and centred.
class NoneItemText : public QLabel
{
    Q_OBJECT

public:
    explicit NoneItemText(QWidget *parent = nullptr);
};

// "Données non disponibles" in the current language, centred.
class DataNotAvailable : public QLabel
{
    Q_OBJECT

public:
    explicit DataNotAvailable(QWidget *parent = nullptr);
};

// Stands in for a screen this version does not have yet, saying it comes later: an empty data
// message would read as a fault of the server.
class ScreenComingLater : public QLabel
{
    Q_OBJECT

public:
    explicit ScreenComingLater(QWidget *parent = nullptr);
};

} // namespace tarvik
