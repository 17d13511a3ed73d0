// The X-Y view's graph box: shows the plot's picture as it was last drawn
// (repaints never draw anew) and hands its mouse presses, moves and releases
// to the window.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class anlXYGraphBox : public QWidget {
public:
    explicit anlXYGraphBox(QWidget* parent = nullptr);

    // The picture shown; the caller keeps it alive and calls update() after drawing.
    void SetPicture(const QImage* picture) { picture_ = picture; }

    // (button that changed, buttons held, position in box pixels)
    using MouseHandler = std::function<void(Qt::MouseButton, Qt::MouseButtons, QPoint)>;
    MouseHandler MouseDown;
    MouseHandler MouseMove;
    MouseHandler MouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QImage* picture_ = nullptr;
};
