/*
 * Gives the analysis dialogs their common behaviour. The constructor applies the style's minimum
 * size, optional size grip and Escape shortcut. ReadPlacement restores a stored rectangle at the
 * end of set-up, and done writes it back once when the window closes. resizeEvent keeps the grip
 * in the corner and then hands layout to the subclass's LayoutControls, while CopyPicture puts the
 * subclass's GraphPicture on the clipboard. An empty Subkey turns reading and writing the
 * placement off.
 */
#include "AnalysisFrame.h"

#include "ProgramSettings.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSizeGrip>

#include <algorithm>

AnalysisFrame::AnalysisFrame(FrameStyle style, QWidget* parent) : QDialog(parent), style_(std::move(style)) {
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setMinimumSize(style_.MinWidth, style_.MinHeight);
    if (style_.Grip) {
        imgGrip = new QSizeGrip(this);
        imgGrip->setObjectName(QStringLiteral("imgGrip"));
    }
    if (style_.EscapeCloses) {
        // Seen before any control of the window gets the key.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WindowShortcut);
        connect(escape, &QShortcut::activated, this, &QDialog::reject);
    }
}

QAction* AnalysisFrame::AddCloseItem(QMenu* menu) {
    QAction* close = menu->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("mnuClose"));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    return close;
}

// A stored rectangle is used only if it meets the style's minimum size and overlaps the geometry
// of at least one screen.
bool AnalysisFrame::Usable(const QRect& pixels) const {
    if (pixels.width() < style_.MinWidth || pixels.height() < style_.MinHeight) return false;
    // On some screen, so that a screen to the left (negative edges) counts too.
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&pixels](const QScreen* screen) { return screen->geometry().intersects(pixels); });
}

void AnalysisFrame::ReadPlacement() {
    if (style_.Subkey.isEmpty()) return;
    // The stored rectangle is turned into pixels for this window by PlacementPixels before it is
    // checked.
    const StoredPlacement stored = ::ReadPlacement(RegKey + style_.Subkey, style_.Marker);
    // Without the marker the key holds nothing this window set up, so the window is centred at its
    // current size.
    if (!stored.Marked) {
        CentreOnScreen(this);
        return;
    }
    const QRect pixels = PlacementPixels(this, stored.Twips);
    if (!Usable(pixels)) {
        CentreOnScreen(this);
        return;
    }
    // Size and position are set before maximizing, so the normal geometry is already in place
    // under the maximized state.
    resize(pixels.size());
    move(pixels.topLeft());
    if (stored.State != 0) setWindowState(windowState() | Qt::WindowMaximized);
}

void AnalysisFrame::WritePlacement() {
    if (style_.Subkey.isEmpty()) return;
    // The frame's outer size is unknown before the window is first shown, so
    // the size kept is the window's own: a round trip keeps it exactly.
    ::WritePlacement(RegKey + style_.Subkey, this, QRect(frameGeometry().topLeft(), size()));
}

void AnalysisFrame::CopyPicture() {
    QClipboard* clipboard = QApplication::clipboard();
    // Cleared first, so a null picture leaves the clipboard empty rather than holding an older
    // image.
    clipboard->clear();
    const QImage picture = GraphPicture();
    if (!picture.isNull()) clipboard->setImage(picture);
}

void AnalysisFrame::done(int result) {
    // done runs for Escape, the Close item and any other accept or reject alike; the flag keeps
    // the placement from being written twice.
    if (!placementWritten_) {
        placementWritten_ = true;
        WritePlacement();
    }
    QDialog::done(result);
}

void AnalysisFrame::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (imgGrip) {
        const QSize grip = imgGrip->sizeHint();
        // Pinned to the bottom-right corner at its preferred size and raised so the window's own
        // controls do not cover it.
        imgGrip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
        imgGrip->raise();
    }
    // The grip is placed even while Updating or minimized; only the subclass layout is skipped
    // then.
    if (Updating || (windowState() & Qt::WindowMinimized)) return;
    LayoutControls();
}
