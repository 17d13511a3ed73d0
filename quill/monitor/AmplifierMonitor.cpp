// The live monitor's channel choice, its loop of single readings and how it
// ends, and the keyboard.
#include "Amplifier.h"

#include "DialogService.h"
#include "GDIutils.h"
#include "IADC.h"
#include "PictureBox.h"
#include "mADC.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>

// Without a driver, the answer is range 0.
std::int16_t Amplifier::DriverRange(std::int16_t ch) {
    std::int16_t range = 0;
    if (Driver) Driver->get_ChannelRange(&ch, &range);
    return range;
}

void Amplifier::Open(QWidget* owner, std::int16_t ch) {
    // The window lives on the stack. exec blocks until EndMonitor calls done.
    Amplifier window(owner);
    window.ShowChannel(ch);
    window.exec();
}

void Amplifier::ShowChannel(std::int16_t& ch) {
    // The controls must exist before SelectChannel sets them. The loop starts later, when tmrStart
    // fires.
    Construct();
    SelectChannel(ch, true);
    Running = true;
    tmrStart->start();
}

void Amplifier::StopRecord() { Running = false; }

void Amplifier::SelectChannel(std::int16_t ch, bool forced) {
    // A channel outside the local records falls back to channel 0. Choosing the channel already
    // shown does nothing unless forced.
    if (ch < 0 || ch >= std::int16_t(State.LocalChannels.size())) ch = 0;
    if (ch == State.Channel && !forced) return;
    for (QAction* item : mnuCh) item->setChecked(false);
    if (std::size_t(ch) < mnuCh.size()) {
        mnuCh[std::size_t(ch)]->setChecked(true);
        lblChannel->setText(mnuCh[std::size_t(ch)]->text());
    }
    State.Channel = ch;
    imgScale->setPixmap(ChannelMarkers[0][std::size_t(std::clamp<int>(State.Local().Color, 0, 11))]);

    // The guard keeps the handlers of the combo box, the check boxes and the slider from reacting
    // while they are loaded.
    EventGuard = true;
    std::int16_t range = State.Local().RangeIndex;
    // The stored range is pushed to the driver and then read back, because the driver may change
    // it.
    if (Driver) Driver->put_ChannelRange(&ch, &range);
    cboRange->setCurrentIndex(DriverRange(ch));
    std::int32_t scale = 0;
    // The unit scale depends on the range. A failed query leaves 0, which makes HasScale false and
    // the readouts show "-".
    if (Driver) Driver->get_ChannelUnitScale(&ch, &scale);
    State.Sweep.Scale = float(scale);
    State.Sign = State.Local().Gain >= 0 ? 1 : -1;
    chkInvert->setChecked(State.Sign == -1);
    const float offset = State.Local().Offset;
    OffsetOn = offset != 0;
    chkOffset->setChecked(OffsetOn);
    slOffset->setEnabled(OffsetOn);
    // The record holds the offset as a code and the slider holds its negation. For example, an
    // offset of 250 puts the slider at -250.
    slOffset->setValue(OffsetOn ? int(std::lround(-offset)) : 0);
    txtOffset->setEnabled(OffsetOn);
    txtOffset->setText(State.OffsetText(slOffset->value(), true));
    EventGuard = false;

    State.ClearSweep();
    ChangeScale(0);
    DrawScale();
    UpdateReadings();
    Redraw();
}

// ---- the loop ---------------------------------------------------------------

void Amplifier::StartMonitor() {
    tmrStart->stop();
    // If the window has already ended before the start timer fires, nothing starts.
    if (ended_) return;
    Running = true;
    if (!Paused) tmrPass->start();
    DrawTrace();
}

void Amplifier::MonitorPass() {
    // Clearing Running is how other code asks the loop to stop. The next tick unloads the window.
    if (!Running) {
        EndMonitor();
        return;
    }
    if (!Paused) {
        std::int16_t ch = State.Channel;
        std::int16_t code = 0;
        const HRESULT read = Driver ? Driver->GetChannel(&ch, &code) : E_FAIL;
        if (FAILED(read)) {
            // A reading the driver refuses: say why once and wait for the user.
            SetPaused(true);
            // The failure is reported once per pause. SetPaused(false) clears the flag, so
            // resuming allows one new report.
            if (!reportedFailure_) {
                reportedFailure_ = true;
                BSTR text = nullptr;
                if (Driver) Driver->get_LastError(&text);
                QString reason = QStringFromBstr(text);
                // The text is converted to a QString before the BSTR is freed.
                SysFreeString(text);
                if (reason.isEmpty()) reason = QStringLiteral("The converter gives no reading.");
                MsgBox(reason, MB_OK | MB_ICONEXCLAMATION, ADCInfo.Name + QStringLiteral(" driver"), this);
            }
        } else {
            // AddReading says how much of the readout changed: every label (and a refit under
            // auto-scale), only the voltage, or nothing.
            switch (State.AddReading(code)) {
                case AmplifierState::Refresh::AllReadouts:
                    UpdateReadings();
                    if (State.AutoScale) FitScaleToSweep();
                    break;
                case AmplifierState::Refresh::Voltage: lblAmp->setText(State.VoltageText()); break;
                case AmplifierState::Refresh::Nothing: break;
            }
        }
    }
    DrawTrace();
}

// Ends the loop and unloads the window, once, whatever asked for it.
void Amplifier::EndMonitor() {
    Running = false;
    // The timers stop before the ended_ check, so a repeated call still stops them. done runs only
    // once.
    tmrPass->stop();
    tmrStart->stop();
    if (ended_) return;
    ended_ = true;
    QDialog::done(QDialog::Rejected);
}

void Amplifier::Redraw() {
    if (constructed_) DrawTrace();
}

void Amplifier::SetPaused(bool paused) {
    Paused = paused;
    // Buttons 11 and 12 work as a pair, and exactly one of them is checked.
    tbButtons[11]->setChecked(!paused);
    tbButtons[12]->setChecked(paused);
    if (paused) {
        tmrPass->stop();
    } else {
        reportedFailure_ = false;
        // While tmrStart is still pending, StartMonitor will start the pass timer itself. An ended
        // window is never restarted.
        if (Running && !ended_ && !tmrStart->isActive()) tmrPass->start();
    }
}

void Amplifier::SetFixedChart(bool fixed) {
    FixedChart = fixed;
    tbButtons[5]->setChecked(fixed);
    // Toolbar image 6 is shown for the fixed chart and image 5 otherwise.
    tbButtons[5]->setIcon(toolImages_.value(fixed ? 6 : 5));
    Redraw();
}

void Amplifier::Close() {
    Running = false;
    EndMonitor();
}

// Esc and the dialog's reject path go through Close, so the loop ends before the window does.
void Amplifier::reject() { Close(); }

void Amplifier::closeEvent(QCloseEvent* event) {
    Running = false;
    EndMonitor();
    event->accept();
}

// ---- keyboard ---------------------------------------------------------------

void Amplifier::keyPressEvent(QKeyEvent* event) {
    if (HandleKey(event->key(), event->modifiers())) return;
    QDialog::keyPressEvent(event);
}

bool Amplifier::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    // Only Shift, Ctrl and Alt count, and a Ctrl shortcut needs Ctrl alone. For example,
    // Ctrl+Shift+Z is not taken as Ctrl+Z.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = held == Qt::ControlModifier;
    if (key == Qt::Key_Pause) {
        SetPaused(!Paused);
        Redraw();
        return true;
    }
    if (ctrl && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
        ChangeScale(+1);
        DrawScale();
        return true;
    }
    if (ctrl && key == Qt::Key_Minus) {
        ChangeScale(-1);
        DrawScale();
        return true;
    }
    if (ctrl && key == Qt::Key_Z) {
        State.Shift() = 0;
        DrawScale();
        return true;
    }
    if (ctrl && key == Qt::Key_F) {
        SetFixedChart(!FixedChart);
        return true;
    }
    if (ctrl && key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        const int n = key - Qt::Key_F1;
        // Ctrl+F1 selects channel 0. Keys beyond the channel count, or beyond F16, are still
        // consumed but do nothing.
        if (n < std::min<int>(int(State.LocalChannels.size()), 16)) SelectChannel(std::int16_t(n), false);
        return true;
    }

    QWidget* focus = QApplication::focusWidget();
    if (focus == txtOffset) {
        switch (key) {
            case Qt::Key_Return:
            // Moving the focus to the slider triggers the FocusOut that commits the text.
            case Qt::Key_Enter: slOffset->setFocus(); return true;
            case Qt::Key_Escape:
                // The text is reset to the slider's value before the focus moves, so the commit
                // parses the unchanged value.
                txtOffset->setText(State.OffsetText(slOffset->value(), false));
                slOffset->setFocus();
                return true;
            case Qt::Key_Up: OffsetStep(+1); return true;
            case Qt::Key_Down: OffsetStep(-1); return true;
            case Qt::Key_PageUp: OffsetStep(+10); return true;
            case Qt::Key_PageDown: OffsetStep(-10); return true;
            default: return false;
        }
    }
    // With the slider focused, the arrow keys are left to the slider.
    if (focus == slOffset) return false;
    switch (key) {
        case Qt::Key_Up: ShiftOffset(+22); return true;
        case Qt::Key_Down: ShiftOffset(-22); return true;
        case Qt::Key_PageUp: ShiftOffset(AmplifierState::GraphHeight / 2.0); return true;
        case Qt::Key_PageDown: ShiftOffset(-AmplifierState::GraphHeight / 2.0); return true;
        default: return false;
    }
}

// Keys reach HandleKey before the watched child sees them. Focus changes of the offset text start
// and end editing. Mouse presses and moves on the two pictures and the two arrow images are
// handled here and consumed; those on other widgets pass on.
bool Amplifier::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (HandleKey(key->key(), key->modifiers())) return true;
            break;
        }
        case QEvent::FocusIn:
            if (watched == txtOffset) OffsetEditStarts();
            break;
        case QEvent::FocusOut:
            if (watched == txtOffset) OffsetCommit();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool move = event->type() == QEvent::MouseMove;
            if (watched == pbGraph) GraphMouse(mouse, move);
            else if (watched == pbScale) ScaleMouse(mouse, move);
            else if (watched == imgChDn && !move) ChannelMenu();
            else if (watched == imgScale && !move) ScaleMenu();
            else break;
            return true;
        }
        default: break;
    }
    return QDialog::eventFilter(watched, event);
}
