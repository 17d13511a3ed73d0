// The main window's keys and mouse: the key table, the graph markers and
// number labels, the arrow popups and the time-scale button, the right
// panel's splitter, the selection dragged over the time strip or the graphs,
// and the mouse wheel over the graphs.
#include "Record.h"

#include "BlockStore.h"
#include "ChannelPoints.h"
#include "CursorReadout.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "GDIutils.h"
#include "MenuButton.h"
#include "PictureBox.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Windows key codes the key table names.
constexpr int KeyPageUp = 33, KeyPageDown = 34, KeyUp = 38, KeyDown = 40, KeyZ = 90, KeyPadPlus = 107,
              KeyPadMinus = 109, KeyEquals = 187, KeyMinus = 189;

// The key state as bits: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftBits(Qt::KeyboardModifiers m) {
    // Ctrl+Shift gives 3, Ctrl+Alt 6; the keypad flag is not counted.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

// Turns a Qt key into the Windows code the key table uses, with the modifier bits; a key the table
// does not name gives 0, which both callers treat as not handled. Where Shift+= arrives as
// Key_Plus, Ctrl+Shift on it gives KeyEquals with shift 3, read as zoom all in.
std::pair<int, int> Record::KeyOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers m = event.modifiers();
    const int shift = ShiftBits(m);
    const bool keypad = m & Qt::KeypadModifier;
    int key = 0;
    switch (event.key()) {
        case Qt::Key_Up: key = KeyUp; break;
        case Qt::Key_Down: key = KeyDown; break;
        case Qt::Key_PageUp: key = KeyPageUp; break;
        case Qt::Key_PageDown: key = KeyPageDown; break;
        case Qt::Key_Z: key = KeyZ; break;
        // The "=" key types "+" with Shift; the "-" key "_".
        case Qt::Key_Plus: key = keypad ? KeyPadPlus : KeyEquals; break;
        case Qt::Key_Equal: key = KeyEquals; break;
        case Qt::Key_Minus: key = keypad ? KeyPadMinus : KeyMinus; break;
        case Qt::Key_Underscore: key = KeyMinus; break;
        default: break;
    }
    return {key, shift};
}

// True when key and modifiers name a table entry; shift is compared exactly, so Ctrl+Alt (6) or
// Alt alone matches nothing. Ctrl with the arrows moves the baseline by 1 pixel, with Page Up or
// Down by 40, up being negative; the other commands trigger their menu actions, so the menus'
// handlers run.
bool Record::FormKeyDown(int key, int shift) {
    const bool plus = key == KeyPadPlus || key == KeyEquals;
    const bool minus = key == KeyPadMinus || key == KeyMinus;
    auto moveBaseline = [this](float delta) {
        Panel.MoveBaseline(delta);
        ScaleDraw();
        Draw(false);
    };
    switch (shift) {
        case 2:  // Ctrl
            if (key == KeyUp) moveBaseline(-1);
            else if (key == KeyDown) moveBaseline(1);
            else if (key == KeyPageUp) moveBaseline(-40);
            else if (key == KeyPageDown) moveBaseline(40);
            else if (plus) mnuZoom[0]->trigger();
            else if (minus) mnuZoom[1]->trigger();
            else if (key == KeyZ) mnuSetZero->trigger();
            else return false;
            return true;
        case 1:  // Shift
            if (key == KeyUp) mnuGraphSel[0]->trigger();
            else if (key == KeyDown) mnuGraphSel[1]->trigger();
            else return false;
            return true;
        case 3:  // Ctrl+Shift
            if (plus) mnuZoomAll[0]->trigger();
            else if (minus) mnuZoomAll[1]->trigger();
            else return false;
            return true;
        default: return false;
    }
}

void Record::keyPressEvent(QKeyEvent* event) {
    const auto [key, shift] = KeyOf(*event);
    // A key the table does not take goes on to the main window's default handling.
    if (key != 0 && FormKeyDown(key, shift)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// The events of the window's controls that the key table, the markers, the
// popups, the splitter and the selection take; true when handled.
bool Record::InputEvent(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress;
    if (press || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        for (int g = 0; g < 16; ++g) {
            if (press && watched == imgGraph[g]) {
                imgGraph_MouseDown(g, mouse->button(), mouse->modifiers());
                return true;
            }
            if (press && watched == lblGraph[g]) {
                SelectGraph(static_cast<std::int16_t>(g));
                Draw(false);
                return true;
            }
        }
        if (press && watched == imgAllGraph) {
            PopupUnder(imgAllGraph, mnuAllGraphs);
            return true;
        }
        if (press && watched == imgRate) {
            // The press is consumed even when the popup cannot open, while recording or with the
            // arrow disabled.
            if (!Recording && imgRate->isEnabled()) PopupUnder(imgRate, mnuShowRate);
            return true;
        }
        if (watched == lblRecord) {
            // Press and release carry the changing button in button(), a move the held ones in
            // buttons(), so only left-button events reach the splitter; every mouse event on the
            // label is consumed.
            if ((press || type == QEvent::MouseButtonRelease) ? mouse->button() == Qt::LeftButton
                                                               : (mouse->buttons() & Qt::LeftButton)) {
                lblRecord_Mouse(type, qRound(mouse->position().y()));
            }
            return true;
        }
        if (watched == pbScale) {
            pbScale_Mouse(type, press || type == QEvent::MouseButtonRelease ? Qt::MouseButtons(mouse->button())
                                                                            : mouse->buttons(),
                          mouse->modifiers(), mouse->position().x(), mouse->position().y());
            return true;
        }
        if (watched == pbGraph) {
            const int keys = ShiftBits(mouse->modifiers());
            const QPointF at = mouse->position();
            // Ctrl with the left button shows the readout with the key bits, a move with no button
            // held shows it with 0, and a right release with nothing else held opens the edit menu
            // at the pointer.
            if (press && mouse->button() == Qt::LeftButton && (keys & 2)) {
                ShowCursorValues(keys, at.x(), at.y());
                return true;
            }
            if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
                ShowCursorValues(0, at.x(), at.y());
                return true;
            }
            if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton &&
                mouse->buttons() == Qt::NoButton) {
                mnuEdit->exec(pbGraph->mapToGlobal(at.toPoint()));
                return true;
            }
            // The release of a Ctrl click ends no selection.
            if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && (keys & 2)) return true;
        }
        if (watched == pbTime || watched == pbGraph) {
            const double x = mouse->position().x();
            // Ctrl is excluded here too, so a Ctrl click on the time strip starts no selection; a
            // move drags only while the left button alone is held.
            if (press && mouse->button() == Qt::LeftButton && !(mouse->modifiers() & Qt::ControlModifier)) {
                SelectionStart(mouse->modifiers(), x);
                return true;
            }
            if (type == QEvent::MouseMove && mouse->buttons() == Qt::LeftButton) {
                SelectionDrag(x);
                return true;
            }
            if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
                // The graph box's own coordinates decide whether the release left it.
                const QPointF inGraph =
                    pbGraph->mapFromGlobal(static_cast<QWidget*>(watched)->mapToGlobal(mouse->position()));
                SelectionEnd(x, inGraph.y());
                return true;
            }
        }
    }
    if (type == QEvent::Leave && watched == pbGraph) {
        // The mouse left the graph box: the readout goes.
        if (CursorMarks.Captured || CursorMarks.Shown) HideCursorValues();
        // Returning false lets the graph box get the Leave too.
        return false;
    }
    if (type == QEvent::Wheel && (watched == pbGraph || watched == scTime || watched == pbScale || watched == scScale)) {
        // Over the graphs one notch moves time by a tenth of the window at
        // every scale (a step of the time bar spans many screens on a long
        // chart); over the time bar, the scales and their bar it is one
        // small step of the bar.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint turn = wheel->angleDelta();
        // Whole notches of 120: a delta of 240 gives 2, a high-resolution delta of 60 gives 0 and
        // moves nothing, though the event is still consumed. The horizontal delta counts only with
        // no vertical one.
        const int notches = (turn.y() != 0 ? turn.y() : turn.x()) / 120;
        if (watched == pbGraph) {
            if (notches != 0 && scTime->isEnabled()) {
                // Example: 2 notches over an 800-pixel graph width scroll by -2 * 80 = -160
                // pixels; a notch moves at least 1 pixel.
                View.ScrollByPixels(-notches * std::max(1, View.GraphWidth / 10));
                ScrollRedraw();
            }
            return true;
        }
        QScrollBar* bar = watched == scTime ? scTime : scScale;
        // Forward turns give positive notches and lower the bar's value.
        if (notches != 0 && bar->isEnabled()) bar->setValue(bar->value() - notches * bar->singleStep());
        return true;
    }
    if (type == QEvent::KeyPress && watched == scTime) {
        // The window's key table comes first; then Left goes back in time and
        // Right forward (the toolkit's bar turns them round), the other keys
        // as the bar takes them.
        auto* press = static_cast<QKeyEvent*>(event);
        const auto [key, shift] = KeyOf(*press);
        if (key != 0 && FormKeyDown(key, shift)) return true;
        // With any modifier other than the keypad flag, the bar handles the key itself.
        if (press->modifiers() & ~Qt::KeypadModifier) return false;
        if (press->key() == Qt::Key_Left || press->key() == Qt::Key_Right) {
            scTime->triggerAction(press->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                               : QAbstractSlider::SliderSingleStepAdd);
            return true;
        }
    }
    return false;
}

// For a graph with a channel the marker takes ChannelMarkers row 1 for the channel's colour,
// clamped to 0..11, and events are processed so it paints before a menu opens; GraphSetImage at
// the end sets the marker from the graph's channel again.
void Record::imgGraph_MouseDown(int Index, Qt::MouseButton button, Qt::KeyboardModifiers shift) {
    DocHeader& header = Document.Header;
    if (Index < 0 || Index >= header.GraphCount || Index >= static_cast<int>(Document.Graphs.size())) return;
    const auto g = static_cast<std::int16_t>(Index);
    // MenuGraph tells mnuCh_Click which graph a channel chosen from either menu goes to.
    MenuGraph = g;
    for (QAction* item : mnuCh) item->setChecked(false);
    const std::int16_t channel = Document.Graphs[g].Channel;
    if (channel >= -1 && channel <= 15) mnuCh[channel + 1]->setChecked(true);
    const QPoint corner = imgGraph[g]->mapToGlobal(QPoint(imgGraph[g]->width(), imgGraph[g]->height()));
    if (channel >= 0) {
        for (QAction* item : mnuDiv) item->setChecked(false);
        const std::int16_t division = Document.Channels[channel].DivIndex;
        if (division >= 0 && division <= 18) mnuDiv[division]->setChecked(true);
        SelectGraph(g);
        imgGraph[g]->setPixmap(ChannelMarkers[1][std::clamp<int>(Document.Channels[channel].Color, 0, 11)]);
        QApplication::processEvents();
        const Qt::KeyboardModifiers keys = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (button == Qt::LeftButton) {
            // Ctrl and Alt work in opposite directions: Ctrl scrolls the view to the graph's
            // stored Zero, Alt stores the view's offset as the graph's Zero.
            if (keys == Qt::ControlModifier) {
                // The view scrolls so that this graph's baseline lies on its band centre.
                View.SetViewOffset(Document.Graphs[g].Zero);
                Panel.UpdateScaleScroll();
            } else if (keys == Qt::AltModifier) {
                Document.Graphs[g].Zero = header.ViewOffset;
                Panel.UpdateScaleScroll();
            }
            ScaleDraw();
            // Shift, Ctrl or Alt alone only redraws; a plain click or a key combination opens the
            // graph menu at the marker's lower right corner, one pixel up.
            if (keys == Qt::ShiftModifier || keys == Qt::ControlModifier || keys == Qt::AltModifier)
                Draw(false);
            else
                mnuGraph->exec(corner - QPoint(0, 1));
        } else if (button == Qt::RightButton) {
            ScaleDraw();
        }
    } else {
        // While recording a graph without a channel offers nothing and its marker is left as it
        // is.
        if (Recording) return;
        imgGraph[g]->setPixmap(ArrowPictures[ArrowDownPushed]);
        // Every channel is offered except those a graph within the count already shows, so one
        // channel appears in one graph; entry 0, no channel, is the default.
        for (int i = 1; i <= 16; ++i) mnuCh[i]->setEnabled(true);
        for (int k = 0; k < header.GraphCount && k < static_cast<int>(Document.Graphs.size()); ++k) {
            const std::int16_t shown = Document.Graphs[k].Channel;
            if (shown >= 0 && shown <= 15) mnuCh[shown + 1]->setEnabled(false);
        }
        mnuShowADC->setDefaultAction(mnuCh[0]);
        mnuShowADC->exec(corner);
    }
    // The marker shows the graph's channel as it is now.
    GraphSetImage(g);
}

void Record::PopupUnder(QLabel* arrow, QMenu* menu) {
    // exec blocks until the menu closes, so the arrow shows pressed while its menu is open.
    arrow->setPixmap(ArrowPictures[ArrowDownPushed]);
    menu->exec(arrow->mapToGlobal(QPoint(0, arrow->height())));
    arrow->setPixmap(ArrowPictures[ArrowDown]);
}

void Record::btnTZoom_MouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    // Only the left button opens the time-scale menu, at the button's top left corner.
    mnuTime->exec(btnTZoom->mapToGlobal(QPoint(0, 0)));
}

// Dragging the splitter shows a band across the panel; the release keeps the
// split as a share of the graph box's height.
void Record::lblRecord_Mouse(QEvent::Type type, int y) {
    // limit holds a row to 50..height - 80: with a height of 600, 30 becomes 50 and 560 becomes
    // 520. The max is taken first, so under a height of 130 the result is height - 80 whatever the
    // row.
    const std::int32_t height = View.GraphHeight;
    auto limit = [height](std::int32_t row) {
        row = std::max(row, 50);
        return std::min(row, height - 80);
    };
    if (!SplitterBand) {
        // Made once, on first use, as a child of the right panel; it lets the mouse through so the
        // label keeps the drag.
        SplitterBand = new QWidget(pbRight);
        SplitterBand->setObjectName(QStringLiteral("SplitterBand"));
        SplitterBand->setAutoFillBackground(true);
        QPalette dark = SplitterBand->palette();
        dark.setColor(QPalette::Window, Qt::black);
        SplitterBand->setPalette(dark);
        SplitterBand->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto showBand = [this] {
        SplitterBand->setGeometry(0, SplitterY - 2, Layout.PanelWidth, 4);
        SplitterBand->raise();
        SplitterBand->show();
        SplitterDrag = true;
    };
    if (type == QEvent::MouseButtonPress) {
        SplitterY = lblRecord->y() + 3;
        showBand();
    } else if (type == QEvent::MouseMove) {
        // y is relative to the label; adding the label's top gives panel rows.
        SplitterY = limit(y + lblRecord->y());
        showBand();
    } else if (type == QEvent::MouseButtonRelease) {
        SplitterBand->hide();
        SplitterDrag = false;
        // A graph box with no height gives no share to keep; the split stays as it was.
        if (height <= 0) return;
        SplitterY = std::max(0, limit(y + lblRecord->y() - 2));
        // A band at row 300 of a 600-pixel height gives a share of 0.5, from which
        // LayoutRightPanel lays the panel out again.
        Layout.ListShare = static_cast<float>(SplitterY) / static_cast<float>(height);
        LayoutRightPanel();
    }
}


void Record::SelectionStart(Qt::KeyboardModifiers shift, double x) {
    DocHeader& header = Document.Header;
    // With no blocks a press does nothing; while recording it only clears any selection.
    if (header.BlockCount < 1) return;
    if (Recording) {
        View.ClearSelection();
        UpdateSelectionCommands();
        return;
    }
    // Shift with a selection present extends it instead of starting anew.
    if (Selection.Present && (shift & Qt::ShiftModifier)) {
        SelectionDrag(x);
        return;
    }
    // A press outside every block starts a selection with block -1 and stops there; inside one,
    // that block becomes current and the selection starts on a single sample, numbered from 1 and
    // held within the block.
    const std::int16_t b = BlockUnder(View, x);
    View.StartSelection(b);
    DrawSelectionMarks(false);
    if (b < 0) {
        UpdateSelectionCommands();
        return;
    }
    header.CurBlock = b;
    SelectBlockEntry(b);
    const std::int32_t sample = std::clamp(SampleAt(View, b, x), 1, Document.Caches[b].Samples);
    View.SetSelection(b, sample, sample);
    UpdateSelectionCommands();
}

void Record::SelectionDrag(double x) {
    if (!Selection.Present) return;
    const std::int16_t b = Selection.Block;
    // The upper bound is at least 1, so the clamp keeps a valid range when the block holds no
    // samples.
    View.SetSelectionEnd(std::clamp(SampleAt(View, b, x), 1, std::max(Document.Caches[b].Samples, 1)));
    // The new range's difference first: the band then finds it current.
    ShowSelectionDifference();
    DrawSelectionMarks(false);

    // Samples count from 1, so times come from sample - 1. Example: A 101 and B 51 give start 51,
    // end 101, 51 points, times at 50 and 100 samples and a duration of 50.
    const std::int32_t lo = std::min(Selection.SampleA, Selection.SampleB);
    const std::int32_t hi = std::max(Selection.SampleA, Selection.SampleB);
    const QString crlf = QStringLiteral("\r\n");
    ShowValues(QStringLiteral("Selection in Block %1").arg(b + 1) + crlf + QStringLiteral("Start Point: %1").arg(lo) +
               crlf + QStringLiteral("End Point: %1").arg(hi) + crlf +
               QStringLiteral("N of Points: %1").arg(hi - lo + 1) + crlf + QStringLiteral("Start Time: ") +
               FormatDuration(lo - 1, b) + crlf + QStringLiteral("End Time: ") + FormatDuration(hi - 1, b) + crlf +
               QStringLiteral("Duration: ") + FormatDuration(hi - lo, b) + crlf);
}

void Record::ShowSelectionDifference() {
    const std::int16_t b = Selection.Block;
    ShowTimeReadout(DifferenceSign() + QLatin1Char(' ') +
                    FormatDuration(std::abs(Selection.SampleB - Selection.SampleA), b));
    // Each graph's value change over the range, beside its marker.
    std::vector<PictureBox::TextBox> boxes;
    const int graphs = std::min<int>(Document.Header.GraphCount, static_cast<int>(Document.Graphs.size()));
    for (int g = 0; g < graphs && g < 16; ++g) {
        // A graph without a channel among the document's channels gets no box.
        const std::int16_t ch = Document.Graphs[g].Channel;
        if (ch < 0 || ch >= DocumentChannels) continue;
        const ChannelPoints points(b, ch);
        QString text = QStringLiteral("...");
        // Both ends are held to the channel's own sample count; while the points are not loaded or
        // the scale is 0 the box shows three dots.
        if (points.Loaded() && points.Scale() != 0) {
            const std::int32_t a = points.Y(std::min(Selection.SampleA, points.Samples()));
            const std::int32_t z = points.Y(std::min(Selection.SampleB, points.Samples()));
            text = DifferenceSign() + QLatin1Char(' ') + FormatVolts(static_cast<float>((z - a) / points.Scale()));
        }
        boxes.push_back(ValueBox(g, text, -1));
    }
    pbScale->SetBoxes(std::move(boxes));
    // It holds wherever the view goes, until the range changes.
    CursorMarks.Reading = false;
    CursorMarks.Difference = true;
    // DifferenceOf records which selection the shown difference belongs to.
    CursorMarks.DifferenceOf = View.SelectionSerial();
}

void Record::SelectionEnd(double x, double y) {
    if (!Selection.Present) return;
    const std::int16_t b = Selection.Block;
    View.SetSelectionEnd(std::clamp(SampleAt(View, b, x), 1, std::max(Document.Caches[b].Samples, 1)));
    // A press without movement leaves no range: a range has two samples at least.
    if (Selection.SampleB == Selection.SampleA) View.ClearSelection();
    DrawSelectionMarks(false);
    UpdateSelectionCommands();
    // A release outside the graph box redraws the scale, which also clears the value boxes the
    // drag left.
    if (x < 0 || x > pbGraph->width() || y < 0 || y > pbGraph->height()) ScaleDraw();
    ShowBlockInfo(b);
}

// A press on the scale box picks the graph under it (left part only); a drag
// then moves the current graph's baseline, on the grid by whole divisions.
void Record::pbScale_Mouse(QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x,
                           double y) {
    if (type == QEvent::MouseButtonPress) {
        // Only a press within 40 pixels of the left edge picks a graph, the first with a channel
        // whose Position lies strictly within 10 pixels of y; a drag starts from any press.
        if (x <= 40) {
            const int graphs = std::min<int>(Document.Header.GraphCount, static_cast<int>(Document.Graphs.size()));
            for (int g = 0; g < graphs; ++g) {
                const GraphRec& graph = Document.Graphs[g];
                if (graph.Channel > -1 && graph.Position - 10 < y && y < graph.Position + 10) {
                    SelectGraph(static_cast<std::int16_t>(g));
                    break;
                }
            }
        }
        ScaleDragActive = true;
        ScaleDragY = static_cast<std::int32_t>(std::nearbyint(y));
    } else if (type == QEvent::MouseMove) {
        const bool plain = !(shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        // Moves count only with a button held, a drag begun and no Shift, Ctrl or Alt.
        if (!plain || buttons == Qt::NoButton || !ScaleDragActive) return;
        const float d = static_cast<float>(y - ScaleDragY);
        // Outside align mode 2 the baseline follows each pixel and the anchor moves with it. In
        // mode 2 it moves in whole 40-pixel steps once past 20 pixels, the anchor advancing by the
        // steps taken: 55 moves 40, keeping 15 pending; -65 rounds -1.625 to -2 and moves -80.
        if (Panel.GraphAlign != 2) {
            Panel.MoveBaseline(d);
            ScaleDragY = static_cast<std::int32_t>(std::nearbyint(y));
        } else if (std::fabs(d) > 20) {
            const auto n = static_cast<std::int32_t>(std::nearbyint(d / 40.0f));
            Panel.MoveBaseline(static_cast<float>(n * 40));
            ScaleDragY += n * 40;
        } else {
            return;
        }
        ScaleDraw();
    } else if (type == QEvent::MouseButtonRelease) {
        if (buttons == Qt::NoButton || !ScaleDragActive) return;
        // The graphs are redrawn only on release; during the drag only the scale is.
        Draw(false);
        ScaleDragActive = false;
    }
}

// The thumb dragged: the scales follow live, the graphs on the release.
void Record::scScale_Scroll() {
    // The same mapping as scScale_Change, without the graph redraw.
    if (View.ScrollGuard) return;
    const double share = 2.0 * scScale->value() / GraphPanel::ScaleMax - 1.0;
    View.SetViewOffset(NearestInt32(Panel.VerticalExtent * share));
    ScaleDraw();
}
