// A picture box of the zoom view. It repaints itself from its persistent
// image; over the graph's image it inverts the transient marks (the point
// marker, the measurement line), which are never part of the image, so that
// painting a mark a second time removes it and a redraw of the image keeps
// the marks that are shown.
#pragma once

#include <QImage>
#include <QLine>
#include <QPoint>
#include <QWidget>

#include <vector>

class anlZoomBox : public QWidget {
    Q_OBJECT

public:
    explicit anlZoomBox(QWidget* parent = nullptr);

    QImage Image;
    // Gives Image the box's size, cleared to white.
    void ClearImage();

    // Inverts the 11 x 11 marker centred on centre, or the dotted line; the
    // same call again takes it away.
    void InvertMarker(QPoint centre);
    void InvertLine(QLine line);
    bool HasMarks() const { return !marks_.empty(); }
    // A redraw of the image wipes every mark, as it wipes the screen.
    void ClearMarks() { marks_.clear(); }
    // What the screen shows: the image with the marks inverted over it.
    QImage Shown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Mark {
        bool Line = false;
        QLine Where;
        bool operator==(const Mark&) const = default;
    };
    void Toggle(const Mark& mark);
    void PaintMarks(QImage& image) const;

    std::vector<Mark> marks_;
};
