// A picture box of the main window: it repaints itself from a persistent
// image that the window draws into (graphs, scales, the time strip), so a
// repaint never needs the drawing routines again.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    // What the box shows; parts of the box it does not cover show the background.
    QImage Image;

    // Gives Image the box's size, filled with `fill` when the size changed or
    // `clear` is set; true when it was made anew or cleared.
    bool FitImage(const QColor& fill, bool clear = false);

protected:
    void paintEvent(QPaintEvent* event) override;
};
