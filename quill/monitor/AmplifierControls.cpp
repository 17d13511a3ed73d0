// The live monitor's controls: volts per division, the zero line's position,
// inversion, offset, input range, and Apply.
#include "Amplifier.h"

#include "Document.h"
#include "Formats.h"
#include "NumberPattern.h"
#include "GDIutils.h"
#include "IADC.h"
#include "PictureBox.h"
#include "mADC.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace {

// Rounds with RoundHalfEven (for example 2.5 gives 2 and 3.5 gives 4), then converts to 32 bits
// with no clamp.
std::int32_t NearestShift(double value) { return std::int32_t(RoundHalfEven(value)); }

}  // namespace

// The state clamps the division index and recomputes HalfRange. The menu then checks only the
// entry at DivIndex, and the scroll bar's page step is set to one graph height out of the full
// scroll travel.
void Amplifier::ChangeScale(std::int32_t delta) {
    State.ChangeScale(delta);
    for (QAction* item : mnuDiv) item->setChecked(false);
    const std::size_t index = std::size_t(State.Local().DivIndex);
    if (index < mnuDiv.size()) mnuDiv[index]->setChecked(true);
    if (!State.AutoScale && State.HalfRange > 0) {
        // The page is GraphHeight as a share of the shift range (2 × HalfRange), spread over
        // kScrollMax. For example, when HalfRange is twice GraphHeight, the page is a quarter of
        // kScrollMax. Auto-scale and HalfRange 0 leave the page step as it was; HalfRange 0 would
        // also divide by zero.
        const double page = RoundHalfEven(kScrollMax * (AmplifierState::GraphHeight / (2.0 * State.HalfRange)));
        // A page the scroll bar cannot take is left as it was.
        if (page >= 0 && page < 32767) scScale->setPageStep(int(page) + 1);
    }
}

void Amplifier::ShiftOffset(double delta) {
    // DrawScale clamps the new shift to ±HalfRange, moves the scroll bar and redraws the trace.
    State.ShiftOffset(delta);
    DrawScale();
}

void Amplifier::FitScaleToSweep() {
    State.FitScaleToSweep();
    // Called after the state has chosen a new division, so the menu check and the page step follow
    // it.
    ChangeScale(0);
    DrawScale();
}

// The focus goes to the graph first, so arrow keys that follow move the zero line instead of
// acting on a control.
void Amplifier::ToolbarButton(int index) {
    pbGraph->setFocus();
    switch (index) {
        case 1:
            // Button 1 puts the zero line back on the centre row.
            State.Shift() = 0;
            DrawScale();
            break;
        case 2:
            ChangeScale(+1);
            DrawScale();
            break;
        case 3:
            ChangeScale(-1);
            DrawScale();
            break;
        case 5: SetFixedChart(tbButtons[5]->isChecked()); break;
        case 7:
        case 8:
            // Buttons 7 and 8 work as a pair. Both are set here, so exactly one of them stays
            // checked whichever was pressed.
            FillMode = index == 8;
            tbButtons[7]->setChecked(!FillMode);
            tbButtons[8]->setChecked(FillMode);
            Redraw();
            break;
        case 11: SetPaused(false); break;
        case 12: SetPaused(true); break;
        default: break;
    }
}

void Amplifier::ChannelMenu() {
    pbGraph->setFocus();
    // The pushed arrow stays shown for as long as the menu runs. exec blocks until the menu
    // closes, and then the plain arrow comes back.
    imgChDn->setPixmap(ArrowPictures[ArrowDownPushed]);
    mnuShowChannel->exec(imgChDn->mapToGlobal(QPoint(0, imgChDn->height())));
    imgChDn->setPixmap(ArrowPictures[ArrowDown]);
}

void Amplifier::ScaleMenu() {
    pbScale->setFocus();
    // Under auto-scale the division belongs to FitScaleToSweep, so no menu opens.
    if (State.AutoScale) return;
    // The marker colour follows the channel number mod 12. Row 1 of ChannelMarkers is shown while
    // the menu is open, and row 0 after it closes.
    const std::size_t colour = std::size_t(State.Channel % 12);
    imgScale->setPixmap(ChannelMarkers[1][colour]);
    mnuChannel->exec(imgScale->mapToGlobal(QPoint(imgScale->width(), 0)));
    imgScale->setPixmap(ChannelMarkers[0][colour]);
}

void Amplifier::DivisionChosen(int i) {
    // A division picked under auto-scale would be overwritten at the next fit, so the pick is
    // ignored.
    if (State.AutoScale) return;
    State.Local().DivIndex = std::int16_t(i);
    ChangeScale(0);
    DrawScale();
}

void Amplifier::AutoScaleClicked() {
    State.AutoScale = chkAutoScale->isChecked();
    // While auto-scale is on, the zoom buttons 1 to 3, the scale marker and the scroll bar are
    // disabled. Turning it on fits the scale at once.
    for (int i : {1, 2, 3}) tbButtons[std::size_t(i)]->setEnabled(!State.AutoScale);
    imgScale->setEnabled(!State.AutoScale);
    scScale->setEnabled(!State.AutoScale);
    if (State.AutoScale) FitScaleToSweep();
}

void Amplifier::InvertClicked() {
    // EventGuard is set while SelectChannel loads the controls, so those programmatic changes do
    // not write back into the state.
    if (EventGuard) return;
    State.Sign = chkInvert->isChecked() ? -1 : 1;
    UpdateReadings();
    if (State.AutoScale) FitScaleToSweep();
    Redraw();
}

void Amplifier::OffsetClicked() {
    if (EventGuard) return;
    // OffsetOn remembers whether the offset is applied, so only a real change of the box acts.
    // Turning it on takes the slider's negated value as the offset in codes; turning it off sets
    // the offset to 0.
    if (chkOffset->isChecked() && !OffsetOn) {
        OffsetOn = true;
        State.Local().Offset = float(-slOffset->value());
        slOffset->setEnabled(true);
        txtOffset->setEnabled(true);
        slOffset->setFocus();
    } else if (!chkOffset->isChecked() && OffsetOn) {
        OffsetOn = false;
        State.Local().Offset = 0;
        slOffset->setEnabled(false);
        txtOffset->setEnabled(false);
    }
    UpdateReadings();
    if (State.AutoScale) FitScaleToSweep();
    DrawScale();
}

void Amplifier::SliderChanged() {
    if (EventGuard || !Running) return;
    // The text follows the slider unless the user is typing in it, so typed text is not
    // overwritten.
    if (!editingOffset_) txtOffset->setText(State.OffsetText(slOffset->value(), true));
    // With the offset off the slider is disabled and only its text moves. The state's offset stays
    // 0.
    if (slOffset->isEnabled()) {
        State.Local().Offset = float(-slOffset->value());
        UpdateReadings();
        if (State.AutoScale) FitScaleToSweep();
        DrawScale();
    }
}

// While the text is edited Enter and Esc belong to it, not to Apply and Close.
void Amplifier::OffsetEditStarts() {
    // While editing, the text has no unit and is left-aligned, so what is typed can be parsed
    // back.
    editingOffset_ = true;
    cmdApply->setDefault(false);
    cmdApply->setAutoDefault(false);
    txtOffset->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txtOffset->setText(State.OffsetText(slOffset->value(), false));
    // The select-all is deferred to the event loop, so it runs after the focus-in event has been
    // handled.
    QTimer::singleShot(0, txtOffset, [this] { txtOffset->selectAll(); });
}

void Amplifier::OffsetCommit() {
    // The flag makes a second focus-out, after the text has been committed, do nothing.
    if (!editingOffset_) return;
    editingOffset_ = false;
    cmdApply->setDefault(true);
    // The typed volts become a slider code, clamped to ±SliderMaximum. For example, with Scale
    // 1000 codes per volt, "0.5" gives -500.
    const std::int32_t value = State.SliderValueOfText(txtOffset->text());
    slOffset->setValue(value);  // its handler takes the offset when it is on
    txtOffset->setAlignment(Qt::AlignCenter);
    txtOffset->setText(State.OffsetText(slOffset->value(), true));
}

// Only the text changes. Each step adds codes ÷ Scale volts, so with Scale 1000, Up adds 0.001 V.
// The slider takes the value on commit.
void Amplifier::OffsetStep(double codes) {
    if (!State.HasScale()) return;
    const double volts = LeadingNumber(txtOffset->text()) + codes / double(State.Sweep.Scale);
    txtOffset->setText(PatternNumber(volts, 1, 4));
    txtOffset->end(false);
}

void Amplifier::RangeChanged() {
    if (EventGuard) return;
    std::int16_t ch = State.Channel;
    std::int16_t wanted = std::int16_t(cboRange->currentIndex());
    // The driver may refuse the requested range or substitute another one, so the range in force
    // is read back.
    if (Driver) Driver->put_ChannelRange(&ch, &wanted);
    const std::int16_t accepted = DriverRange(ch);
    // If the range in force is the one already stored, nothing has changed, and the combo box is
    // put back on it under the guard.
    if (accepted == State.Local().RangeIndex) {
        EventGuard = true;
        cboRange->setCurrentIndex(accepted);
        EventGuard = false;
        return;
    }
    State.Local().RangeIndex = DriverRange(ch);
    // A forced reselect pushes the range, rereads the unit scale and clears the sweep, because the
    // old codes belong to the previous range.
    SelectChannel(ch, true);
    if (std::size_t(ch) < mnuCh.size()) {
        // The menu entry and the label are rebuilt with the name the driver now gives the channel.
        mnuCh[std::size_t(ch)]->setText(QStringLiteral("Channel %1 - %2").arg(ch + 1).arg(DriverChannelName(ch)));
        lblChannel->setText(mnuCh[std::size_t(ch)]->text());
    }
}

void Amplifier::ScrollChanged() {
    if (EventGuard) return;
    pbGraph->setFocus();
    if (State.HalfRange == 0) return;
    // This is the inverse of the mapping in DrawScale: value 0 gives +HalfRange, the middle gives
    // 0 and kScrollMax gives -HalfRange. For example, with HalfRange 400, a quarter of kScrollMax
    // gives a shift of 200.
    State.Shift() = NearestShift(State.HalfRange * (1.0 - scScale->value() / (kScrollMax / 2.0)));
    DrawScale();
    Redraw();
}

// Range, sign and offset of the shown channel into its document record. The
// document is then modified: they are saved with the chart, and closing must
// not lose them without a question. Channels beyond the document's records
// have none to write.
void Amplifier::Apply() {
    const std::int16_t ch = State.Channel;
    if (ch < 0 || ch >= std::int16_t(Document.Channels.size())) return;
    ChannelRec& record = Document.Channels[std::size_t(ch)];
    // A combo box with no selection reports -1, which is stored as range 0.
    record.RangeIndex = std::int16_t(std::max(cboRange->currentIndex(), 0));
    // Only the sign of the gain is kept, as ±1.
    record.Gain = chkInvert->isChecked() ? -1.0f : 1.0f;
    // The document holds the offset in codes, which is the negated slider value, or 0 when the box
    // is unticked.
    record.Offset = chkOffset->isChecked() ? float(-slOffset->value()) : 0.0f;
    if (std::size_t(ch) < ADCInfo.Channels.size()) {
        ADCChannelInfo& info = ADCInfo.Channels[std::size_t(ch)];
        info.Name = DriverChannelName(ch);
        // The range may have changed, and with it the unit scale.
        std::int16_t index = ch;
        std::int32_t scale = 0;
        // A failed query leaves the stored unit scale as it was.
        if (Driver && SUCCEEDED(Driver->get_ChannelUnitScale(&index, &scale))) info.UnitScale = float(scale);
    }
    Modified = true;
}

void Amplifier::GraphMouse(QMouseEvent* event, bool move) {
    // Under auto-scale the zero line is not dragged.
    if (State.AutoScale) return;
    const int y = int(event->position().y());
    if (!move) {
        // Buttons are compared exactly, so a press with both buttons held does nothing. A left
        // press starts a drag, and a right press opens the scale menu.
        if (event->buttons() == Qt::LeftButton) {
            DragY = y;
        } else if (event->buttons() == Qt::RightButton) {
            mnuScale->exec(event->globalPosition().toPoint());
        }
        return;
    }
    if (event->buttons() != Qt::LeftButton) return;
    // The zero line moves one pixel for each pixel the mouse moves since the last event.
    ShiftOffset(y - DragY);
    DragY = y;
}

void Amplifier::ScaleMouse(QMouseEvent* event, bool move) {
    // Returns whenever the left button is held. Otherwise a press records y, and a move shifts the
    // zero line only while Shift, Ctrl or Alt is down.
    if (State.AutoScale || (event->buttons() & Qt::LeftButton)) return;
    const int y = int(event->position().y());
    if (!move) {
        DragY = y;
        return;
    }
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) return;
    ShiftOffset(y - DragY);
    DragY = y;
}
