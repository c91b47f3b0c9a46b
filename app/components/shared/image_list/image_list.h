/*
 * Declares the tile, the dot row and the list that joins them. The list owns the page number; the
 * dot row keeps a copy for painting, which goTo updates. A tap on a tile reports its picture to
 * the caller, while a tap on a dot reports an index to the list.
 */
#pragma once

// The pictures of a reading's observation: one picture as a single tile, several as a carousel
// that wraps around, with one dot per picture.

#include "components/shared/media/zoomable_image.h"
#include "models/activity/observation.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace tarvik {

using PictureTap = std::function<void(const Picture &)>;

class ImageListItem : public QWidget
{
    Q_OBJECT

public:
    ImageListItem(Picture picture, PictureTap onTap, const ImageLoader &loader,
                  QWidget *parent = nullptr);
    const Picture &picture() const { return m_picture; }
    ZoomableImage *image() const { return m_image; }

private:
    // The tap callback gets a reference to this copy, valid while the tile lives.
    Picture m_picture;
    ZoomableImage *m_image;
};

class ImageIndicator : public QWidget
{
    Q_OBJECT

public:
    ImageIndicator(qsizetype count, int currentIndex, std::function<void(int)> onTap,
                   QWidget *parent = nullptr);
    // Expects 0 to count - 1; with another value no dot is highlighted.
    void setCurrent(int index);
    int current() const { return m_current; }
    qsizetype count() const { return m_count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect dotBox(int index) const;

    qsizetype m_count;
    int m_current;
    std::function<void(int)> m_onTap;
};

class ImageList : public QWidget
{
    Q_OBJECT

public:
    ImageList(QList<Picture> pictures, PictureTap onTap, ImageLoader loader,
              QWidget *parent = nullptr);

    // Stays within the list's bounds, as goTo wraps it; 0 for an empty list.
    int currentIndex() const { return m_index; }
    // The carousel's page; wraps around at both ends.
    void goTo(int page);
    void next() { goTo(m_index + 1); }
    void previous() { goTo(m_index - 1); }
    // Null when the list has a single picture.
    ImageIndicator *indicator() const { return m_indicator; }
    QList<ImageListItem *> items() const { return m_items; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void swiped(int dx);

    QList<Picture> m_pictures;
    // In the same order as m_pictures, so a page number is also an index here.
    QList<ImageListItem *> m_items;
    // The area the carousel's tiles are placed in and clipped to; null for a single picture.
    QWidget *m_track = nullptr;
    ImageIndicator *m_indicator = nullptr;
    int m_index = 0;
};

} // namespace tarvik
