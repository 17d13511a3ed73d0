// A flat push button with a one-line centred caption that draws itself
// pressed while its MouseDown handlers run, so that a menu its container pops
// up under it keeps it pressed until the menu closes.
#pragma once

#include <QString>
#include <QWidget>

class MenuButton : public QWidget {
    Q_OBJECT

public:
    explicit MenuButton(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    // Redraws at once, in the normal state.
    void SetCaption(const QString& caption);
    bool Pushed() const { return pushed_; }

    QSize sizeHint() const override;

signals:
    // Any mouse button, passed on from the press.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_ = QStringLiteral("Button");
    bool pushed_ = false;
};
