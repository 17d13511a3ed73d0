// The main window's layout in pixels from its layout metrics; the graph box
// and the scale box follow their new sizes (picture, view, bands).
#include "Record.h"

#include "Document.h"
#include "MenuButton.h"
#include "PictureBox.h"

#include <QAction>
#include <QPainter>
#include <qdrawutil.h>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSizeGrip>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

// Integer nearest to v, halves to the even neighbour.
std::int32_t Nearest(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

}  // namespace

// Minimized is tested before maximized, so a minimized window that will restore to maximized gives
// 1, not 2; 0 stands for the normal state.
std::int32_t Record::StateCode(Qt::WindowStates state) {
    if (state & Qt::WindowMinimized) return 1;
    if (state & Qt::WindowMaximized) return 2;
    return 0;
}

// The base class runs first, then the state code is stored and the size grip is shown only in the
// normal state; while minimized no layout is done, and the resize that comes with restoring lays
// the window out.
void Record::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LastWindowState = StateCode(windowState());
    imgGrip->setVisible(LastWindowState == 0);
    if (LastWindowState != 1) LayoutWindow();
}

// A state change with no resize still updates the stored state and the grip; the layout itself is
// left to resizeEvent.
void Record::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        LastWindowState = StateCode(windowState());
        imgGrip->setVisible(LastWindowState == 0);
    }
}

// Returns early until both Client and tbMain exist. Widgets are placed from the top down in Client
// coordinates, and the order matters: the scroll bar, scale box and right panel all read pbGraph's
// geometry after it is set.
void Record::LayoutWindow() {
    if (!Client || !tbMain) return;
    const int W = Client->width();
    const int H = Client->height();

    // The toolbar starts at y = 2, below the two-pixel line PaintFrames draws across the top, and
    // it counts in ToolbarHeight only while its menu item is checked.
    tbMain->setGeometry(0, 2, W, tbMain->sizeHint().height());
    Layout.ToolbarHeight = mnuToolBar->isChecked() ? tbMain->height() : 0;
    tbMain->setVisible(mnuToolBar->isChecked());
    const int scaleBarHeight = tbScale->sizeHint().height();
    // With a 25-pixel scale bar and a 28-pixel toolbar the graphs start at 56; with H = 600 and a
    // 20-pixel status strip they end at 534.
    Layout.GraphTop = Nearest(scaleBarHeight + Layout.ToolbarHeight + 3);
    Layout.GraphBottom = Nearest(H - Layout.StatusHeight - 46);

    // Takes the width of the first non-separator button, or 22 when the bar has none.
    auto buttonWidth = [](QToolBar* bar) {
        for (QAction* action : bar->actions()) {
            if (QWidget* button = bar->widgetForAction(action); button && !action->isSeparator())
                return button->sizeHint().width();
        }
        return 22;
    };
    const int scaleButton = buttonWidth(tbScale);
    const int timeButton = buttonWidth(tbTime);

    imgGrip->move(W - imgGrip->width(), H - imgGrip->height());
    // The scale bar begins three buttons plus 4 pixels left of the graphs: GraphLeft 120 with
    // 22-pixel buttons gives T = 50.
    const int T = Nearest(Layout.GraphLeft - (3 * scaleButton + 4));
    tbScale->setGeometry(T, Layout.ToolbarHeight + 2, std::max(0, W - (Layout.PanelWidth + T + 4)), scaleBarHeight);
    imgAllGraph->move(Layout.ScaleLeft, tbScale->y() + (tbScale->height() - imgAllGraph->height()) / 2);
    lblGAll->move(1, imgAllGraph->y() + (imgAllGraph->height() - lblGAll->height() - 1) / 2);
    imgRate->move(W - Layout.PanelWidth, imgAllGraph->y());
    lblRate->adjustSize();
    lblRate->move(imgRate->x() + imgRate->width() + 4, imgRate->y() + (imgRate->height() - lblRate->height()) / 2);

    // The scroll bar beside the graphs is at least 16 pixels wide.
    const int arrowWidth = std::max(imgAllGraph->width(), 16);
    pbGraph->setGeometry(Layout.GraphLeft, Layout.GraphTop + 2,
                         std::max(0, W - (Layout.PanelWidth + Layout.GraphLeft + arrowWidth + 4)),
                         std::max(0, Layout.GraphBottom - Layout.GraphTop - 4));
    // pbGraph_Resize resizes the renderer and recomputes the time scroll, so it runs only when the
    // size differs from the one stored in GraphBoxSize.
    if (pbGraph->size() != GraphBoxSize) {
        GraphBoxSize = pbGraph->size();
        pbGraph_Resize();
    }
    scScale->setGeometry(pbGraph->x() + pbGraph->width(), pbGraph->y(), arrowWidth, pbGraph->height());
    // The scale box begins after the first marker picture and overhangs the graph box by one pixel
    // at the top and bottom.
    const int markerWidth = imgGraph[0]->width();
    pbScale->setGeometry(Layout.ScaleLeft + markerWidth, pbGraph->y() - 1,
                         std::max(0, Layout.GraphLeft - (Layout.ScaleLeft + markerWidth) - 1), pbGraph->height() + 2);
    if (pbScale->size() != ScaleBoxSize) {
        ScaleBoxSize = pbScale->size();
        pbScale_Resize();
    } else {
        // The box kept its size but moved with the graph box.
        PlaceGraphMarkers();
    }
    pbRight->setGeometry(W - Layout.PanelWidth, pbGraph->y() - 2, Layout.PanelWidth,
                         std::max(0, Layout.GraphBottom - Layout.GraphTop));
    // The Start button sits under the right panel at a fixed 75 pixels wide and fills the height
    // down to the status strip.
    cmdStart->setGeometry(W - Layout.PanelWidth + 2, Layout.GraphBottom + 2, 75,
                          std::max(0, H - Layout.GraphBottom - 4 - Layout.StatusHeight));
    pbTime->setGeometry(Layout.GraphLeft, Layout.GraphBottom + 2, pbGraph->width() + scScale->width(), 24);
    // Wide enough for its longest caption ("2k:1"), at least the designed 34.
    const int zoomWidth = std::max(34, btnTZoom->fontMetrics().horizontalAdvance(QStringLiteral("2k:1")) + 10);
    // The zoom button and the time scroll bar share a height of at least 18 pixels, or the font
    // height plus 4; the scroll bar takes the rest of pbTime's width.
    const int barHeight = std::max(18, btnTZoom->fontMetrics().height() + 4);
    btnTZoom->setGeometry(Layout.GraphLeft, pbTime->y() + pbTime->height(), zoomWidth, barHeight);
    scTime->setGeometry(btnTZoom->x() + btnTZoom->width(), btnTZoom->y(), std::max(0, pbTime->width() - zoomWidth),
                        barHeight);
    lblTime->adjustSize();
    lblTime->move(1, pbTime->y());
    const int timeBarHeight = tbTime->sizeHint().height();
    // Four buttons plus 2 pixels wide, so its right edge ends 2 pixels left of pbTime, with its
    // bottom just above the status strip.
    tbTime->setGeometry(pbTime->x() - 4 * timeButton - 4, H - Layout.StatusHeight - timeBarHeight - 1,
                        4 * timeButton + 2, timeBarHeight);

    // The status strip: two sunken boxes along the bottom, under the scales and the time strip.
    const int stripTop = H - Layout.StatusHeight + 2;
    // The left box runs under the scales and the right one under the time strip; both are hidden
    // when StatusHeight is 0.
    StatusBoxes[0]->setGeometry(0, stripTop, std::max(0, Layout.GraphLeft - 4), std::max(0, H - stripTop));
    StatusBoxes[1]->setGeometry(Layout.GraphLeft - 2, stripTop, pbTime->width() + 4,
                                std::max(0, H - stripTop));
    for (QWidget* box : StatusBoxes) box->setVisible(Layout.StatusHeight != 0);
    // Raised so the status boxes, which reach the bottom corner, do not cover the grip.
    imgGrip->raise();

    // The right panel is laid out from pbRight's new size, then everything is redrawn in full.
    LayoutRightPanel();
    Draw(true);
}

// The splitter is ListShare of View.GraphHeight, clamped to at least 50 and at most GraphHeight −
// 80, then to no less than 0: a share of 0.4 with a height of 400 gives 160, while a height of 100
// gives 40, raised to 50, then cut to 20.
void Record::LayoutRightPanel() {
    const int PW = pbRight->width();
    const int PH = pbRight->height();
    Layout.ListHeight = Nearest(Layout.ListShare * (Layout.GraphBottom - Layout.GraphTop));
    // A graph box not laid out yet gives no split to keep.
    if (View.GraphHeight <= 0) return;
    int splitter = Nearest(Layout.ListShare * View.GraphHeight);
    if (splitter < 50) splitter = 50;
    if (splitter > View.GraphHeight - 80) splitter = View.GraphHeight - 80;
    splitter = std::max(splitter, 0);
    SplitterY = splitter;
    // The values box sits above the splitter, then an 8-pixel label, the arrow picture at its own
    // size, and the block list fills the rest of the panel.
    pbValues->setGeometry(3, 1, Layout.PanelWidth - 4, std::max(0, splitter - 2));
    lblRecord->setGeometry(0, pbValues->y() + pbValues->height(), PW, 8);
    const QSize arrow = imgBlocks->pixmap(Qt::ReturnByValue).size();
    imgBlocks->setGeometry(0, lblRecord->y() + lblRecord->height(), arrow.width(), arrow.height());
    lblBlocks->setGeometry(imgBlocks->width() + 4, imgBlocks->y(), PW - imgBlocks->width(), imgBlocks->height());
    const int listTop = imgBlocks->y() + imgBlocks->height() + 1;
    lstBlocks->setGeometry(0, listTop, PW, std::max(0, PH - listTop));
}

// Fills the surface with the window colour. For pbRight it draws only a 1-pixel sunken frame one
// pixel outside the values box; any other surface gets the client-area lines and panels.
void Record::PaintFrames(QWidget* surface) {
    QPainter p(surface);
    const QPalette& palette = surface->palette();
    p.fillRect(surface->rect(), palette.color(QPalette::Window));
    const QColor shadow = palette.color(QPalette::Dark);
    const QColor light = palette.color(QPalette::Light);
    if (surface == pbRight) {
        qDrawShadeRect(&p, QRect(1, pbValues->y(), Layout.PanelWidth - 2, pbValues->height()).adjusted(-1, -1, 1, 1),
                       palette, true, 1);
        return;
    }
    // A line across the top of the client area under the menu bar.
    p.setPen(shadow);
    p.drawLine(0, 0, surface->width(), 0);
    p.setPen(light);
    p.drawLine(0, 1, surface->width(), 1);
    // Double sunken edges around the graphs with their scroll bar, and around the time strip.
    const QRect graphs(pbGraph->geometry().topLeft(), QPoint(scScale->geometry().right(), pbGraph->geometry().bottom()));
    qDrawShadePanel(&p, graphs.adjusted(-2, -2, 2, 2), palette, true, 2);
    const QRect time(pbTime->geometry().topLeft(), QPoint(pbTime->geometry().right(), scTime->geometry().bottom()));
    qDrawShadePanel(&p, time.adjusted(-2, -2, 2, 2), palette, true, 2);
    // The scale panel's edge on its left, top and bottom, from x = 0 to the graphs.
    const int top = graphs.top() - 2, bottom = graphs.bottom() + 2, right = graphs.left() - 2;
    p.setPen(shadow);
    p.drawLine(0, top, right, top);
    p.drawLine(0, top, 0, bottom);
    p.setPen(light);
    p.drawLine(0, bottom, right, bottom);
}
