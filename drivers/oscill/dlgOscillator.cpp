/*
 * Builds the generator's settings window at fixed twip positions and copies the driver's
 * resolution and channel parameters into WorkBits and WorkParams. The user edits that copy through
 * the channel list, the function and decade lists, and three text boxes, each paired with a scroll
 * bar or a run-time slider, with a one-period preview. The Updating flag stops handlers from
 * writing back while code itself sets controls. Each text box's "Tag" property holds its last
 * accepted text, which Esc or a cancelled range message restores. Nothing reaches ChParams or the
 * device until OK checks pending edits and ApplyChParams copies the work set back.
 */
#include "dlgOscillator.h"

#include "Formats.h"

#include "DialogService.h"
#include "DriverState.h"
#include "TabStopDelegate.h"
#include "mFormats.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <cmath>

using namespace mFormats;

namespace {

// Design positions are in twips, 15 to a pixel.
QRect Twips(int left, int top, int width, int height) {
    // Integer division truncates: 1050 twips give 70 pixels and 795 give 53.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// 465 twips, 31 pixels: the height given to a run-time slider in place of its scroll bar.
constexpr int kSliderHeight = 465;

double RoundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // RoundTo(0.123456, 5) scales to 12345.6, rounds to 12346 and returns 0.12346.
    return std::nearbyint(value * scale) / scale;
}

// value with at least minDecimals and at most maxDecimals decimals (the
// "0.0#" kind of format), the user's decimal separator.
QString FormatDecimals(double value, int minDecimals, int maxDecimals) {
    // For 2.5 with 1 to 2 decimals: "2.50" loses one trailing zero and becomes "2.5". For 3 with 0
    // to 5 decimals: all zeros go, then the bare point, giving "3".
    QString text = QString::number(value, 'f', maxDecimals);
    const int point = text.indexOf('.');
    if (point >= 0) {
        int keep = text.size();
        while (keep > point + 1 + minDecimals && text.at(keep - 1) == '0') --keep;
        if (keep == point + 1) --keep;
        text.truncate(keep);
    }
    // A negative value that rounds to zero with no decimals kept would otherwise show a sign.
    if (text == "-0") text = "0";
    // Before the separators are set, the point is kept rather than removed.
    return text.replace('.', mFormats::DecimalSep.isEmpty() ? QString('.') : mFormats::DecimalSep);
}

// Shortest text of a number, as the range message shows min and max.
QString ShortNumber(double value) { return QString::number(value, 'g', 15).replace('.', mFormats::DecimalSep); }

// The number in a text box, read with the user's separators; false when it is none.
bool ReadNumber(const QString& text, double* number) {
    bool ok = false;
    QString plain = text.trimmed();
    *number = QLocale().toDouble(plain, &ok);
    if (!ok) *number = QLocale::c().toDouble(plain, &ok);
    return ok && std::isfinite(*number);
}

// Default factory; with it, sliders are always made and the scroll bars are hidden.
QSlider* MakeSlider(QWidget* parent) { return new QSlider(Qt::Horizontal, parent); }

}  // namespace

// Replacing CreateSlider, or setting it to null, before a dialog is built decides whether that
// dialog uses sliders or scroll bars.
dlgOscillator::SliderFactory dlgOscillator::CreateSlider = MakeSlider;

dlgOscillator::dlgOscillator(const QString& caption, DriverState& state) : cSetupDialog(caption), state_(state) {
    setObjectName("dlgOscillator");
    // 5805 by 5115 twips, 387 by 341 pixels.
    setFixedSize(5805 / 15, 5115 / 15);
    // FormatDecimals and ShortNumber below both read DecimalSep, so it must be set before any text
    // is shown.
    if (mFormats::DecimalSep.isEmpty()) InitSeparators();

    auto place = [](QWidget* widget, const char* name, QRect rect) {
        widget->setObjectName(name);
        widget->setGeometry(rect);
    };
    lblBits = new QLabel("&Resolution:", this);
    place(lblBits, "lblBits", Twips(180, 150, 795, 195));
    cboBits = new QComboBox(this);
    place(cboBits, "cboBits", Twips(1050, 90, 1125, 315));
    for (int bits = 4; bits <= 16; ++bits) cboBits->addItem(QString::number(bits) + " bit");
    lblBits->setBuddy(cboBits);
    lblCh = new QLabel("&Channels:", this);
    place(lblCh, "lblCh", Twips(180, 480, 705, 195));
    lstCh = new QListWidget(this);
    place(lstCh, "lstCh", Twips(150, 720, 2595, 1620));
    lblCh->setBuddy(lstCh);
    cboSet = new QComboBox(this);
    place(cboSet, "cboSet", Twips(150, 2460, 1785, 315));
    cmdSet = new QPushButton("Set", this);
    place(cmdSet, "cmdSet", Twips(2040, 2460, 705, 315));
    pbFunction = new QLabel(this);
    place(pbFunction, "pbFunction", Twips(150, 2940, 2595, 1995));
    pbFunction->setFrameShape(QFrame::Panel);
    pbFunction->setFrameShadow(QFrame::Sunken);

    frCh = new QGroupBox("Channel N", this);
    place(frCh, "frCh", Twips(2910, 60, 2745, 4425));
    lblFunction = new QLabel("&Function:", frCh);
    place(lblFunction, "lblFunction", Twips(210, 300, 660, 195));
    cboFunction = new QComboBox(frCh);
    place(cboFunction, "cboFunction", Twips(960, 240, 1635, 315));
    lblFunction->setBuddy(cboFunction);
    lblAmplitude = new QLabel("&Amplitude (bit):", frCh);
    place(lblAmplitude, "lblAmplitude", Twips(210, 750, 1035, 195));
    txtAmplitude = new QLineEdit(frCh);
    place(txtAmplitude, "txtAmplitude", Twips(180, 990, 1245, 285));
    lblAmplitude->setBuddy(txtAmplitude);
    lblAmpRange = new QLabel(frCh);
    place(lblAmpRange, "lblAmpRange", Twips(1530, 1020, 765, 195));
    scAmplitude = new QScrollBar(Qt::Horizontal, frCh);
    place(scAmplitude, "scAmplitude", Twips(180, 1350, 2385, 285));
    scAmplitude->setMinimum(0);
    lblRate = new QLabel("F&requency (Hz):", frCh);
    place(lblRate, "lblRate", Twips(210, 1980, 1125, 195));
    txtRate = new QLineEdit(frCh);
    place(txtRate, "txtRate", Twips(180, 2220, 1245, 315));
    lblRate->setBuddy(txtRate);
    lblX = new QLabel("X", frCh);
    place(lblX, "lblX", Twips(1500, 2280, 105, 195));
    cboRate = new QComboBox(frCh);
    place(cboRate, "cboRate", Twips(1710, 2220, 885, 315));
    // Index i stands for the decade 10^(i-2), from 0.01 at index 0 to 100 at index 4; GetRate and
    // ShowRate use this mapping.
    cboRate->addItems({"0,01", "0,1", "1", "10", "100"});
    scRate = new QScrollBar(Qt::Horizontal, frCh);
    place(scRate, "scRate", Twips(180, 2610, 2385, 285));
    // The frequency bar holds the mantissa 1 to 10 of the chosen decade.
    scRate->setRange(1, 10);
    lblPhase = new QLabel("&Phase of cycle:", frCh);
    place(lblPhase, "lblPhase", Twips(210, 3180, 1095, 195));
    txtPhase = new QLineEdit(frCh);
    place(txtPhase, "txtPhase", Twips(180, 3420, 1245, 285));
    lblPhase->setBuddy(txtPhase);
    lblPhaseRange = new QLabel(frCh);
    place(lblPhaseRange, "lblPhaseRange", Twips(1530, 3450, 855, 195));
    scPhase = new QScrollBar(Qt::Horizontal, frCh);
    place(scPhase, "scPhase", Twips(180, 3780, 2385, 285));
    // Phase position in hundredths of a period, 0 to 100.
    scPhase->setRange(0, 100);

    cmdOk = new QPushButton("Ok", this);
    place(cmdOk, "cmdOk", Twips(3300, 4620, 1125, 345));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    place(cmdCancel, "cmdCancel", Twips(4530, 4620, 1125, 345));
    cmdCancel->setAutoDefault(false);

    // The dialog filters these boxes' focus and key events; see eventFilter.
    for (QLineEdit* box : {txtAmplitude, txtRate, txtPhase}) box->installEventFilter(this);
    connect(cboBits, &QComboBox::activated, this, &dlgOscillator::cboBits_Click);
    connect(lstCh, &QListWidget::currentRowChanged, this, &dlgOscillator::lstCh_Click);
    connect(cboFunction, &QComboBox::activated, this, &dlgOscillator::cboFunction_Click);
    // When the decade list is the sender, Rate_Change keeps the typed mantissa and changes only
    // the decade.
    connect(cboRate, &QComboBox::activated, this, &dlgOscillator::Rate_Change);
    connect(cmdSet, &QPushButton::clicked, this, &dlgOscillator::cmdSet_Click);
    connect(cmdOk, &QPushButton::clicked, this, &dlgOscillator::cmdOk_Click);
    // Cancel only closes the window; WorkParams is dropped and nothing is written back.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Labels take the width their text needs in the font in use.
    for (QLabel* label : findChildren<QLabel*>())
        if (label != pbFunction) label->adjustSize();
    // A list beside its label gives way, keeping its right edge.
    for (auto [label, box] : {std::pair{lblBits, cboBits}, std::pair{lblFunction, cboFunction}}) {
        // A label ending at x = 71 and a list at x = 70 give an overlap of 5, so the list's left
        // edge moves to 75.
        const int overlap = label->geometry().right() + 4 - box->x();
        if (overlap > 0) box->setGeometry(box->geometry().adjusted(overlap, 0, 0, 0));
    }

    // Opening.
    SlidersOn = CreateSliders();
    // The scroll bars stay as objects; CreateSliders copied their ranges and tab places.
    scAmplitude->setVisible(!SlidersOn);
    scRate->setVisible(!SlidersOn);
    scPhase->setVisible(!SlidersOn);
    // This must follow CreateSliders, because the Control accessors choose by SlidersOn.
    ConnectControl(AmplitudeControl(), &dlgOscillator::Amplitude_Change, &dlgOscillator::Amplitude_Scroll);
    ConnectControl(RateControl(), &dlgOscillator::Rate_Change, &dlgOscillator::Rate_Scroll);
    ConnectControl(PhaseControl(), &dlgOscillator::Phase_Change, &dlgOscillator::Phase_Scroll);
    // Sets CenterX, CenterY and FunctionPoints, which every later DrawFunction relies on.
    DrawFunctionGrid();
    lblPhaseRange->setText("(" + FormatDecimals(0, 2, 2) + "..." + FormatDecimals(1, 2, 2) + ")");
    lblPhaseRange->adjustSize();
    FillSetList();
    // Tab stops at 10, 40 and 80 dialog units (a quarter of the mean character width each).
    const int unit = fontMetrics().averageCharWidth();
    // With an average width of 6 pixels, the stops fall at 15, 60 and 120 pixels.
    lstCh->setItemDelegate(new TabStopDelegate({10 * unit / 4, 40 * unit / 4, 80 * unit / 4}, lstCh));
    // Runs last because it fills the list, the controls and the preview built above.
    ReadDriverParams();
}

bool dlgOscillator::CreateSliders() {
    struct Replacement {
        QSlider** slider;
        QScrollBar* bar;
        const char* name;
        bool ticks;
    };
    const Replacement replacements[] = {{&ctlAmplitude, scAmplitude, "ctlAmplitude", false},
                                        {&ctlRate, scRate, "ctlRate", true},
                                        {&ctlPhase, scPhase, "ctlPhase", true}};
    for (const Replacement& r : replacements) {
        // The slider takes the scroll bar's parent, the channel frame, so it lies in the same
        // coordinates.
        QSlider* slider = CreateSlider ? CreateSlider(r.bar->parentWidget()) : nullptr;
        if (!slider) {
            // Without all three the scroll bars stay; a part-made set is dropped.
            delete ctlAmplitude;
            delete ctlRate;
            delete ctlPhase;
            ctlAmplitude = ctlRate = ctlPhase = nullptr;
            return false;
        }
        slider->setObjectName(r.name);
        slider->setParent(r.bar->parentWidget());
        slider->setOrientation(Qt::Horizontal);
        // Same position and width as its bar, but taller to leave room for the ticks.
        slider->setGeometry(r.bar->x(), r.bar->y(), r.bar->width(), kSliderHeight / 15);
        slider->setRange(r.bar->minimum(), r.bar->maximum());
        if (r.ticks) {
            slider->setTickPosition(QSlider::TicksBelow);
            // The rate gets a tick interval of 1 (10 / 10) and the phase 10 (100 / 10). The
            // amplitude tick interval is set by ShowAmpRange, since it depends on the resolution.
            slider->setTickInterval(r.bar->maximum() / 10);
        }
        // The slider takes the focus right after its hidden bar.
        QWidget::setTabOrder(r.bar, slider);
        slider->setVisible(true);
        *r.slider = slider;
    }
    return true;
}

QAbstractSlider* dlgOscillator::AmplitudeControl() const {
    return SlidersOn ? static_cast<QAbstractSlider*>(ctlAmplitude) : scAmplitude;
}
QAbstractSlider* dlgOscillator::RateControl() const {
    return SlidersOn ? static_cast<QAbstractSlider*>(ctlRate) : scRate;
}
QAbstractSlider* dlgOscillator::PhaseControl() const {
    return SlidersOn ? static_cast<QAbstractSlider*>(ctlPhase) : scPhase;
}

void dlgOscillator::ConnectControl(QAbstractSlider* control, void (dlgOscillator::*change)(),
                                   void (dlgOscillator::*scroll)()) {
    // Change when the position is set; Scroll while the thumb is dragged.
    control->setTracking(false);
    // Code calls to setValue also emit valueChanged, which is why the handlers check Updating.
    connect(control, &QAbstractSlider::valueChanged, this, change);
    connect(control, &QAbstractSlider::sliderMoved, this, scroll);
}

void dlgOscillator::ReadDriverParams() {
    // Keeps the control and list updates below from writing back into WorkParams.
    Updating = true;
    WorkBits = state_.Device.Bits;
    // A working copy; ChParams stays as it was until OK.
    WorkParams = ChParams;
    cboFunction->clear();
    for (const QString& name : FunctionNames) cboFunction->addItem(name);
    lstCh->clear();
    for (int ch = 0; ch < static_cast<int>(WorkParams.size()); ++ch) ShowChParam(ch, true);
    ShowAmpRange();
    // 12 bits select index 8.
    cboBits->setCurrentIndex(WorkBits - 4);
    lstCh->setCurrentRow(0);
    // Channel 1 is filled here directly as well; with no channels the row stays at -1 and nothing
    // is shown.
    if (lstCh->currentRow() == 0) ShowChannel();
    Updating = false;
}

void dlgOscillator::showEvent(QShowEvent* event) {
    cSetupDialog::showEvent(event);
    // Deferred to the next event loop turn, so the dialog closes right after it has been shown
    // when no device name is set.
    if (state_.Device.ADCName.isEmpty()) QTimer::singleShot(0, this, &QDialog::reject);
}

void dlgOscillator::lstCh_Click() {
    // The outer value is restored, so a call made under ReadDriverParams or cmdSet_Click leaves
    // Updating set for the caller.
    const bool was = Updating;
    Updating = true;
    ShowChannel();
    Updating = was;
}

void dlgOscillator::ShowChannel() {
    const int row = lstCh->currentRow();
    if (row < 0 || row >= static_cast<int>(WorkParams.size())) return;
    CurCh = static_cast<std::int16_t>(row);
    const ChParam& p = WorkParams[CurCh];
    frCh->setTitle("Cha&nnel " + QString::number(CurCh + 1));
    cboFunction->setCurrentIndex(p.Function);
    ShowAmplitude(p.Amplitude);
    ShowRate(p.Rate);
    // A phase of 0.25 becomes position 25.
    ShowPhase(static_cast<int>(std::nearbyint(p.Phase * 100.0)));
    DrawFunction();
}

void dlgOscillator::ShowChParam(int iShowCh, bool fAdd) {
    if (iShowCh < 0 || iShowCh >= static_cast<int>(WorkParams.size())) return;
    const ChParam& p = WorkParams[iShowCh];
    // A function index outside the table is listed under the first name.
    const int function = p.Function >= 0 && p.Function < kFunctionCount ? p.Function : 0;
    ChLine = QString::number(iShowCh + 1) + '\t' + FunctionNames[function] + '\t' +
             FormatDecimals(RoundTo(p.Rate, 5), 0, 5) + " Hz";
    // The phase column appears only when it rounds above zero at two decimals: 0.25 adds "+0.25",
    // while 0.004 adds nothing.
    if (RoundTo(p.Phase, 2) > 0) ChLine += "\t+" + FormatDecimals(p.Phase, 1, 2);
    if (fAdd) lstCh->insertItem(iShowCh, ChLine);
    else if (QListWidgetItem* item = lstCh->item(iShowCh)) item->setText(ChLine);
}

void dlgOscillator::cboFunction_Click() {
    if (Updating) return;
    WorkParams[CurCh].Function = static_cast<std::int16_t>(cboFunction->currentIndex());
    DrawFunction();
    ShowChParam(CurCh, false);
}

void dlgOscillator::cboBits_Click() {
    if (Updating) return;
    // Index 8 gives 12 bits.
    WorkBits = cboBits->currentIndex() + 4;
    const int full = FullScale(WorkBits);
    // Every channel's amplitude resets to the new full scale. The list lines carry no amplitude,
    // so none of them needs rebuilding.
    for (ChParam& p : WorkParams) p.Amplitude = static_cast<std::int16_t>(full);
    Updating = true;
    ShowAmpRange();
    ShowAmplitude(full);
    DrawFunction();
    Updating = false;
}

// Amplitude.

void dlgOscillator::ShowAmpRange() {
    const int full = FullScale(WorkBits);
    // The page step grows with resolution: 1 at 4 bits, 256 at 12 and 4096 at 16.
    const int step = 1 << (WorkBits - 4);
    QAbstractSlider* control = AmplitudeControl();
    control->setMaximum(full);
    control->setPageStep(step);
    if (SlidersOn) ctlAmplitude->setTickInterval(step);
    txtAmplitude->setText(QString::number(control->value()));
    lblAmpRange->setText("(0..." + QString::number(full) + ")");
    lblAmpRange->adjustSize();
}

void dlgOscillator::ShowAmplitude(int a) {
    AmplitudeControl()->setValue(a);
    txtAmplitude->setText(QString::number(a));
    // The Tag records the text as accepted, so Esc and a cancelled range message return to it.
    txtAmplitude->setProperty("Tag", txtAmplitude->text());
}

int dlgOscillator::GetAmplitudePos() const { return AmplitudeControl()->value(); }

void dlgOscillator::Amplitude_Change() {
    // While Updating is set, the stored amplitude wins and the text shows it, whatever the
    // position says.
    if (!Updating) WorkParams[CurCh].Amplitude = static_cast<std::int16_t>(GetAmplitudePos());
    txtAmplitude->setText(QString::number(WorkParams[CurCh].Amplitude));
    txtAmplitude->setProperty("Tag", txtAmplitude->text());
}

// Only the text follows the thumb; the Tag is not touched until the thumb is released.
void dlgOscillator::Amplitude_Scroll() { txtAmplitude->setText(QString::number(AmplitudeControl()->sliderPosition())); }

// Frequency: the decade in cboRate times the mantissa 1..10 in txtRate.

float dlgOscillator::GetRate() const {
    double mantissa = 0;
    ReadNumber(txtRate->text(), &mantissa);
    // Decade index 1 with mantissa 5 gives 0.1 × 5 = 0.5 Hz. Unreadable text counts as a mantissa
    // of 0.
    return static_cast<float>(std::pow(10.0, cboRate->currentIndex() - 2) * mantissa);
}

void dlgOscillator::ShowRate(float f) {
    const float rounded = static_cast<float>(RoundTo(f, 5));
    int e = DecimalExponent(rounded);
    float m = 10;
    int position = 10;
    if (e < 3) {
        // Below the lowest decade (stored frequencies under 0.01 Hz) the mantissa drops below 1.
        e = std::max(e, -2);
        m = std::min(static_cast<float>(rounded / std::pow(10.0, e)), 10.0f);
        // The whole part of m is the position, so 2.5 puts the thumb at 2. A position of 0 is
        // raised to the control's minimum of 1.
        position = static_cast<int>(m);
    } else {
        // From the 1000 decade up, the display shows the top decade, 100, with a mantissa of 10.
        e = 2;
    }
    const bool was = Updating;
    Updating = true;
    cboRate->setCurrentIndex(e + 2);
    // The float's shortest digits, so 0.3 Hz shows 3.0 and not 3.0000001.
    txtRate->setText(FormatDecimals(QString::number(m, 'g', 7).toDouble(), 1, 7));
    txtRate->setProperty("Tag", txtRate->text());
    // Done under Updating, so Rate_Change returns early and the rate is not recomputed from the
    // rounded position.
    SetRatePos(position);
    Updating = was;
}

int dlgOscillator::GetRatePos() const { return RateControl()->value(); }

void dlgOscillator::SetRatePos(int position) { RateControl()->setValue(position); }

void dlgOscillator::Rate_Scroll() {
    // Position 7 shows "7.0". The Tag follows, so a dragged value is not checked again when focus
    // leaves the box.
    txtRate->setText(FormatDecimals(RateControl()->sliderPosition(), 1, 1));
    txtRate->setProperty("Tag", txtRate->text());
}

void dlgOscillator::Rate_Change() {
    if (Updating) return;
    // A position set without dragging (arrows, page clicks, keys) brings its
    // mantissa along; a fractional mantissa typed by the user stays when the
    // position still shows its whole part.
    double mantissa = 0;
    if (sender() == RateControl() && (!ReadNumber(txtRate->text(), &mantissa) ||
                                      static_cast<int>(mantissa) != GetRatePos()))
        Rate_Scroll();
    // For example, text "2.5" at position 2 is kept and gives 2.5 times the decade; after a click
    // to position 3 the text becomes "3.0".
    WorkParams[CurCh].Rate = GetRate();
    ShowChParam(CurCh, false);
}

// Phase, in hundredths of a period on the control.

void dlgOscillator::ShowPhase(int position) {
    const bool was = Updating;
    Updating = true;
    // Under Updating, Phase_Change leaves the stored phase alone, so a finer value such as 0.257
    // is not replaced by the position's 0.26.
    PhaseControl()->setValue(position);
    Updating = was;
    // Shows the rounded position, so 0.257 appears as "0.26".
    txtPhase->setText(FormatDecimals(position / 100.0, 1, 2));
    txtPhase->setProperty("Tag", txtPhase->text());
}

int dlgOscillator::GetPhasePos() const { return PhaseControl()->value(); }

void dlgOscillator::Phase_Change() {
    if (!Updating) {
        // Position 37 stores 0.37.
        WorkParams[CurCh].Phase = static_cast<float>(GetPhasePos() / 100.0);
        DrawFunction();
        ShowChParam(CurCh, false);
    }
    txtPhase->setText(FormatDecimals(WorkParams[CurCh].Phase, 1, 2));
    txtPhase->setProperty("Tag", txtPhase->text());
}

void dlgOscillator::Phase_Scroll() { txtPhase->setText(FormatDecimals(PhaseControl()->sliderPosition() / 100.0, 1, 2)); }

// Text boxes.

bool dlgOscillator::CheckRange(QLineEdit* box, double min, double max) {
    double number = 0;
    if (ReadNumber(box->text(), &number)) {
        const float value = static_cast<float>(number);
        // The number is compared as a float.
        if (min <= value && value <= max) return true;
    }
    const bool was = Updating;
    Updating = true;
    // While the message is up, the focus loss it causes must not start another check in
    // eventFilter.
    validating_ = true;
    // For "12" in the frequency box, the message asks for a number from 1 to 10. Cancel restores
    // the last accepted text and lets the caller go on with it. OK returns the focus to the box
    // and rejects the edit.
    const bool passed = MsgBox("Please, set number in range from " + ShortNumber(min) + " to " + ShortNumber(max) + "!",
                               MB_OKCANCEL | MB_ICONINFORMATION, state_.Device.ADCName, this) == IDCANCEL;
    if (passed) box->setText(box->property("Tag").toString());
    else box->setFocus();
    validating_ = false;
    Updating = was;
    return passed;
}

bool dlgOscillator::Validate(QLineEdit* box) {
    double number = 0;
    if (box == txtAmplitude) {
        if (!CheckRange(box, 0, FullScale(WorkBits))) return false;
        ReadNumber(box->text(), &number);
        // "100.6" stores 101.
        WorkParams[CurCh].Amplitude = static_cast<std::int16_t>(std::nearbyint(number));
        ShowAmplitude(WorkParams[CurCh].Amplitude);
    } else if (box == txtRate) {
        if (!CheckRange(box, 1, 10)) return false;
        WorkParams[CurCh].Rate = GetRate();
        // Shows the rate again in its normalised decade and mantissa form.
        ShowRate(WorkParams[CurCh].Rate);
    } else {
        if (!CheckRange(box, 0, 1)) return false;
        ReadNumber(box->text(), &number);
        WorkParams[CurCh].Phase = static_cast<float>(number);
        // The preview is redrawn by the focus-out handling instead.
        ShowPhase(static_cast<int>(std::nearbyint(WorkParams[CurCh].Phase * 100.0)));
    }
    // Refreshes the list line; the amplitude is not part of it.
    ShowChParam(CurCh, false);
    return true;
}

bool dlgOscillator::ApplyText(QLineEdit* box) {
    if (!Validate(box)) return false;
    // The focus moves on only when the value was accepted; otherwise it stays in the box.
    LeaveText(box);
    return true;
}

void dlgOscillator::LeaveText(QLineEdit* box) {
    // When the focus leaves, the box's text already equals its Tag, so the focus-out handling does
    // not check it again.
    if (box == txtRate) cboRate->setFocus();
    else if (box == txtAmplitude) AmplitudeControl()->setFocus();
    else PhaseControl()->setFocus();
}

bool dlgOscillator::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            // Enter and Esc belong to the text box while it has the focus.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
            cmdOk->setDefault(false);
            break;
        case QEvent::FocusOut: {
            cmdOk->setDefault(true);
            // Leaving an edited box applies it, unless the window closes or
            // goes inactive, or Cancel is pressed; OK applies it itself.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The widget taking the focus; a click on OK or Cancel skips the check here.
            const QWidget* next = QApplication::focusWidget();
            if (!validating_ && box->isVisible() && reason != Qt::PopupFocusReason &&
                reason != Qt::ActiveWindowFocusReason && next != cmdOk && next != cmdCancel &&
                box->text() != box->property("Tag").toString())
                Validate(box);
            // The phase preview is redrawn on every focus loss of the phase box, edited or not.
            if (box == txtPhase) DrawFunction();
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ApplyText(box);
                // The key is consumed, so Enter does not also trigger the dialog's buttons.
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // The last accepted text comes back before the focus moves, so leaving finds
                // nothing to apply.
                box->setText(box->property("Tag").toString());
                LeaveText(box);
                return true;
            }
            if (const char16_t typed = TypedCharacter(key->text())) {
                // The flag marks the amplitude box. A null result drops the key, a different
                // character is inserted in its place, and an unchanged one goes on to the box.
                const QChar passed = FilterNumericKey(QChar(typed), box == txtAmplitude);
                if (passed.isNull()) return true;
                if (passed != QChar(typed)) {
                    box->insert(QString(passed));
                    return true;
                }
            }
            break;
        }
        default: break;
    }
    return QDialog::eventFilter(watched, event);
}

// Preview.

void dlgOscillator::DrawFunctionGrid() {
    const QSize size = pbFunction->contentsRect().size();
    CenterX = static_cast<int>(std::nearbyint(size.width() / 2.0));
    CenterY = static_cast<int>(std::nearbyint(size.height() / 2.0));
    grid_ = QPixmap(size);
    grid_.fill(Qt::white);
    QPainter painter(&grid_);
    const QColor darkBlue(0, 0, 128), red(128, 0, 0);
    painter.setPen(QPen(darkBlue, 1, Qt::DotLine));
    for (int dy : {-60, -20, 20, 60}) painter.drawLine(0, CenterY + dy, size.width(), CenterY + dy);
    for (int dx = -80; dx <= 80; dx += 20) painter.drawLine(CenterX + dx, 0, CenterX + dx, size.height());
    painter.setPen(QPen(red, 1, Qt::DotLine));
    for (int dy : {-40, 40}) painter.drawLine(0, CenterY + dy, size.width(), CenterY + dy);
    painter.drawLine(CenterX + 60, 0, CenterX + 60, size.height());
    painter.setPen(QPen(red, 1, Qt::SolidLine));
    painter.drawLine(0, CenterY, size.width(), CenterY);
    painter.drawLine(CenterX - 60, 0, CenterX - 60, size.height());
    painter.end();
    pbFunction->setPixmap(grid_);
    // Points run from x = 0 to width + 1, one per pixel column.
    FunctionPoints.resize(size.width() + 2);
    for (int i = 0; i < FunctionPoints.size(); ++i) FunctionPoints[i].setX(i);
}

void dlgOscillator::DrawFunction() {
    if (CurCh < 0 || CurCh >= static_cast<std::int16_t>(WorkParams.size())) return;
    const ChParam& p = WorkParams[CurCh];
    for (int i = 0; i < FunctionPoints.size(); ++i) {
        int y = CenterY;
        // A zero amplitude draws a flat line on the axis instead of dividing by zero.
        if (p.Amplitude != 0) {
            // Column CenterX - 60 maps to x = phase and CenterX + 60 to phase + 1, so a phase
            // shifts the wave to the left.
            const float x = static_cast<float>(p.Phase + (i - CenterX + 60) / 120.0);
            const double v = std::nearbyint(static_cast<float>(p.Amplitude) * WaveValue(p, x));
            y = static_cast<int>(std::nearbyint(CenterY - static_cast<float>(v / p.Amplitude) * 40.0));
        }
        FunctionPoints[i].setY(y);
    }
    // The curve is drawn on a copy, so grid_ stays clean for the next redraw.
    QPixmap picture = grid_;
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(0, 255, 0), 1));
    painter.drawPolyline(FunctionPoints.constData(), FunctionPoints.size());
    painter.end();
    pbFunction->setPixmap(picture);
}

// Presets, OK.

void dlgOscillator::FillSetList() {
    cboSet->clear();
    // The order of these entries is the case order of cmdSet_Click.
    cboSet->addItems({"[Restore Default]", "[Apply to All]", "All Sine", "All Pulse", "All Ramp", "All Triangle",
                      "[Clear Phases]"});
    cboSet->setCurrentIndex(0);
}

void dlgOscillator::cmdSet_Click() {
    const int count = static_cast<int>(WorkParams.size());
    switch (cboSet->currentIndex()) {
        case 0:
            // Resets every channel to its default for the current resolution.
            for (int n = 0; n < count; ++n) WorkParams[n] = DefaultChParam(n, WorkBits);
            break;
        case 1:
            for (int n = 0; n < count; ++n)
                if (n != CurCh) WorkParams[n] = WorkParams[CurCh];
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            // Entries 2 to 5 set function index 0 to 3 on all channels.
            for (ChParam& p : WorkParams) p.Function = static_cast<std::int16_t>(cboSet->currentIndex() - 2);
            break;
        case 6:
            for (ChParam& p : WorkParams) p.Phase = 0;
            break;
        default: return;
    }
    for (int ch = 0; ch < count; ++ch) ShowChParam(ch, false);
    // Refills the controls and preview for the current channel under Updating.
    lstCh_Click();
}

void dlgOscillator::cmdOk_Click() {
    // A text box that still holds an edit applies it first, as leaving it would.
    for (QLineEdit* box : {txtAmplitude, txtRate, txtPhase})
        if (box->text() != box->property("Tag").toString() && !Validate(box)) return;
    // Runs only when every pending edit passed or was cancelled back to its Tag.
    ApplyChParams();
    accept();
}

void dlgOscillator::ApplyChParams() {
    state_.Device.Bits = static_cast<std::uint8_t>(WorkBits);
    // Channel names are built afterwards from the state just written.
    ChParams = WorkParams;
    BuildChannelNames(state_);
}
