// A picture box of the main window: it repaints itself from a persistent
// image that the window draws into (graphs, scales, the time strip), so a
// repaint never needs the drawing routines again.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    // What the box shows; parts of the box it does not cover show the background.
    QImage Image;
    // Column of Image shown at the box's left edge: Image is a ring whose
    // columns from ImageOrigin to its right edge come first, then those from
    // its left edge. Only an RGB32 Image is shown turned.
    int ImageOrigin = 0;

    // Gives Image the box's size, filled with `fill` when the size changed or
    // `clear` is set; true when it was made anew or cleared. Image is
    // straight (ImageOrigin 0) afterwards.
    bool FitImage(const QColor& fill, bool clear = false);

    // Overlays over the image, never drawn into it. Marks inverted over the image (white bits of MarkPicture invert): a
    // mark put where one already is removes it, as drawing by inversion twice
    // would, and nothing is ever left behind in Image.
    QImage MarkPicture;
    std::vector<QPoint> Marks;  // top-left corners
    void ToggleMark(const QPoint& topLeft);
    // Boxes with a black outline, white fill and a line of text, over the image.
    struct TextBox {
        QRect Rect;
        QString Text;
        int TextTop = 0;  // the text line's top, in box coordinates
    };
    std::vector<TextBox> Boxes;
    void SetBoxes(std::vector<TextBox> boxes);
    // Columns [BandX1, BandX2) inverted from top to bottom; none while equal.
    int BandX1 = 0, BandX2 = 0;
    void SetBand(int x1, int x2);
    // Removes marks and boxes.
    void ClearOverlay();
    // The image as the box shows it, with marks and boxes.
    QImage Shown() const;
    // The image's part at `area` (box coordinates inside the image) in the
    // order the box shows it, as RGB32.
    QImage ShownPart(const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Image is shown turned (a ring not at origin 0).
    bool Turned() const;
    // Puts the overlay on `part`, a copy of Image's area at `origin`.
    void Compose(QImage& part, const QPoint& origin) const;
    QRect MarkRect(const QPoint& topLeft) const;
};
