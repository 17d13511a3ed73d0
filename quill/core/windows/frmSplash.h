// The splash window: shown without blocking while Quill starts, and modally
// as the about box; title, version, user, computer, system and a status line.
#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
struct StartOptions;

class frmSplash : public QDialog {
    Q_OBJECT

public:
    explicit frmSplash(QWidget* parent = nullptr);

    // The status line; start-up writes it before each long step.
    void SetStatus(const QString& text);
    // Makes this the splash the start-up shows.
    static void ShowAtStart(StartOptions& options);

    // x of the grid bitmap that lands on the client area's left edge:
    // 100 - (w mod 100) / 2, halves to even.
    static int GridOrigin(int clientWidth);

    QLabel* Image1 = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblUserTitle = nullptr;
    QLabel* lblUser = nullptr;
    QLabel* lblComp = nullptr;
    QLabel* lblOSTitle = nullptr;
    QLabel* lblOs = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblStatus = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceStatus();
    void PaintBackground();

    QImage Background;  // the persistent image the window repaints from
};
