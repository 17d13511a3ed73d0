// The histogram's graph box: repaints itself from its persistent picture and
// shows the readout of the bin under the pointer on top of it, outside the
// picture, so that a copy or a saved bitmap never carries it.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class anlHistogramBox : public QWidget {
    Q_OBJECT

public:
    explicit anlHistogramBox(QWidget* parent = nullptr);

    QImage Picture;
    // Called with the pointer's position on every move over the box.
    std::function<void(int x, int y)> MouseMove;

    // Erases the readout strip and writes text (may be empty) at origin (left, baseline).
    void ShowReadout(const QRect& area, const QPoint& origin, const QString& text);
    // The picture changed: the readout goes.
    void Redrawn();
    const QString& ReadoutText() const { return readout_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect area_;
    QPoint origin_;
    QString readout_;
};
