// What the analysis windows share: a placement kept per user under the
// program's settings key, a minimum size, their own layout on every resize,
// Escape and Close, a size grip and the graph picture on the clipboard. Each
// window is a modal dialog created for one showing.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QMenu;
class QSizeGrip;

struct FrameStyle {
    QString Subkey;         // under RegKey, e.g. "\\Spectrum"; empty: no placement is kept
    QString Marker;         // the key's default value once the window has set it up
    int MinWidth = 300;     // pixels
    int MinHeight = 290;
    bool Grip = false;      // a size grip in the bottom-right corner
    bool EscapeCloses = true;
};

class AnalysisFrame : public QDialog {
    Q_OBJECT

public:
    explicit AnalysisFrame(FrameStyle style, QWidget* parent = nullptr);

    const FrameStyle& Style() const { return style_; }

    // True while the window sets itself up or changes its own controls: no layout then.
    bool Updating = false;

    QSizeGrip* imgGrip = nullptr;

    // End of the window's set-up: the stored rectangle (and maximized state)
    // when it lies on a screen and is not below the minimum size, else centred
    // at the current size. Writes the marker on the first opening.
    void ReadPlacement();
    // Also done on every close.
    void WritePlacement();

    // The graph picture on the clipboard as a bitmap.
    void CopyPicture();

    // A "Close" item that closes the window like Escape.
    QAction* AddCloseItem(QMenu* menu);

    void done(int result) override;

protected:
    // The window's own layout; not called while Updating or minimized.
    virtual void LayoutControls() {}
    // What Copy puts on the clipboard.
    virtual QImage GraphPicture() const { return {}; }

    void resizeEvent(QResizeEvent* event) override;

private:
    bool Usable(const QRect& pixels) const;

    FrameStyle style_;
    bool placementWritten_ = false;
};
