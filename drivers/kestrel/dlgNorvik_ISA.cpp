/*
 * Builds the synchronisation group beside the board form; SetADC then fills both from the driver
 * object and the shared NorvikState, and SaveForm writes the choices back into that state. The
 * synchronisation combo lists None, TTL Kadr and TTL Start, then one item per channel. Only the
 * channel items use a range, slope and level. FillSynchro reads adc_ without a check, so it runs
 * only from SetADC after a non-null object is kept.
 */
#include "dlgNorvik_ISA.h"

#include "IADC.h"
#include "SafeArray.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>

namespace {

// The slope pictures beside "Below" and "Above": a level line crossed by a falling or rising edge.
QPixmap SlopePicture(bool rising) {
    QPixmap picture(24, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    p.drawLine(0, 8, 23, 8);
    p.setPen(QPen(Qt::black, 2));
    // Screen y grows downward, so the rising edge runs from bottom left to top right and the
    // falling one from top left to bottom right.
    p.drawLine(4, rising ? 14 : 2, 20, rising ? 2 : 14);
    return picture;
}

}  // namespace

dlgNorvik_ISA::dlgNorvik_ISA(NorvikState& state, const DriverIdentity& identity)
    : cBoardSetupForm("dlgNorvik_ISA"), s_(state), identity_(identity) {
    frSynchro = Named(new QGroupBox("&Synchronization", this), "frSynchro");
    cboSynchro = Named(new QComboBox(frSynchro), "cboSynchro");
    lblSRange = Named(new QLabel("&Range:", frSynchro), "lblSRange");
    cboSRange = Named(new QComboBox(frSynchro), "cboSRange");
    lblSRange->setBuddy(cboSRange);
    for (int i = 0; i < 2; ++i) {
        optSType[i] = Named(new QRadioButton(i ? "Above" : "Below", frSynchro), QString("optSType%1").arg(i));
        imgSType[i] = Named(new QLabel(frSynchro), QString("imgSType%1").arg(i));
        imgSType[i]->setPixmap(SlopePicture(i == 1));
    }
    lblSLevel = Named(new QLabel("&Level:", frSynchro), "lblSLevel");
    scSynchro = Named(new QSlider(Qt::Vertical, frSynchro), "scSynchro");
    scSynchro->setRange(-2047, 2046);  // 2046 at the top
    lblSLevel->setBuddy(scSynchro);
    // Placeholder until UpdateLevelText runs during filling.
    txtSynchro = Named(new QLineEdit("0,0 V", frSynchro), "txtSynchro");
    txtSynchro->setReadOnly(true);
    auto* layout = new QGridLayout(frSynchro);
    layout->addWidget(cboSynchro, 0, 0, 1, 3);
    layout->addWidget(lblSRange, 1, 0);
    layout->addWidget(cboSRange, 1, 1, 1, 2);
    for (int i = 0; i < 2; ++i) {
        layout->addWidget(optSType[i], 2 + i, 0, 1, 2);
        layout->addWidget(imgSType[i], 2 + i, 2);
    }
    layout->addWidget(lblSLevel, 4, 0);
    layout->addWidget(txtSynchro, 4, 1, 1, 2);
    layout->addWidget(scSynchro, 0, 3, 5, 1);
    grid->addWidget(frSynchro, 1, 1, 2, 1);

    // Items from index 3 on are channels, and only they enable the level, slope and range
    // controls.
    connect(cboSynchro, &QComboBox::currentIndexChanged, this, [this](int index) { EnableLevelControls(index >= 3); });
    connect(cboSRange, &QComboBox::currentIndexChanged, this, [this] { UpdateLevelText(); });
    connect(scSynchro, &QSlider::valueChanged, this, [this] { UpdateLevelText(); });
}

dlgNorvik_ISA::~dlgNorvik_ISA() {
    // Drops the reference SetADC took.
    if (adc_) adc_->Release();
}

void dlgNorvik_ISA::SetADC(IADC* adc) {
    // AddRef before Release, so passing the object already held never lets its count reach zero in
    // between.
    if (adc) adc->AddRef();
    if (adc_) adc_->Release();
    adc_ = adc;
    if (!adc_) return;
    BoardFacts facts;
    BSTR name = nullptr;
    adc_->get_ADCName(&name);
    facts.name = QStringFromBstr(name);
    SysFreeString(name);
    facts.version = QStringLiteral("%1.%2.%3").arg(identity_.Major).arg(identity_.Minor).arg(identity_.Revision);
    facts.detected = s_.Detected;
    facts.basePort = s_.BasePort;
    facts.dac = s_.DacValue;
    facts.digitalOut = s_.DigitalOut;
    facts.mode = s_.Mode;
    std::int16_t count = 0;
    adc_->get_ChannelsCount(&count);
    // value() gives an empty title for a channel past the end of the stored list.
    for (int i = 0; i < count; ++i) facts.titles << s_.ChannelTitles.value(i);
    facts.helpFile = s_.HelpFile;
    FillBoardPart(facts);
    FillSynchro();
}

void dlgNorvik_ISA::FillSynchro() {
    cboSynchro->clear();
    cboSynchro->addItems({"None", "TTL Kadr", "TTL Start"});
    for (int n = 1; n <= 16; ++n) cboSynchro->addItem(QStringLiteral("Channel %1").arg(n));
    SynchroSettings& sy = s_.Synchro;
    // The level is pulled into -2047..2047: 3000 becomes 2047 and -2048 becomes -2047.
    if (sy.Level >= 2047) sy.Level = 2047;
    if (sy.Level <= -2048) sy.Level = -2047;
    // 2047 lies above the slider's range: the slider keeps its own value then.
    if (sy.Level >= scSynchro->minimum() && sy.Level <= scSynchro->maximum()) scSynchro->setValue(sy.Level);
    SAFEARRAY* ranges = nullptr;
    cboSRange->clear();
    if (SUCCEEDED(adc_->get_Ranges(&ranges)) && ranges) {
        std::int32_t low = 0, high = -1;
        SafeArrayGetLBound(ranges, 1, &low);
        SafeArrayGetUBound(ranges, 1, &high);
        // high starts at -1, so failed bound queries add no items; otherwise high - low + 1 names
        // are added in array order.
        for (std::int32_t i = 0; i <= high - low; ++i)
            cboSRange->addItem(QStringFromBstr(static_cast<BSTR*>(ranges->pvData)[i]));
        SafeArrayDestroy(ranges);
    }
    // Bits 8-9 of the channel code hold the range: 0x0205 selects range 2.
    cboSRange->setCurrentIndex((std::uint16_t(sy.ChannelCode) >> 8) & 3);
    // C++ % keeps the left operand's sign, so abs turns -1 into 1: Slope is 0 or 1 and indexes
    // optSType; Mode likewise lands in 0..3.
    sy.Slope = std::abs(sy.Slope % 2);
    optSType[sy.Slope]->setChecked(true);
    sy.Mode = std::abs(sy.Mode % 4);
    // Mode 0 gives None and Mode 2 or 3 give TTL Kadr or TTL Start (1 or 2); Mode 1 gives 3 plus
    // the channel bits, so code 0x0205 selects index 8, "Channel 6".
    const int index = sy.Mode == 0 ? 0 : sy.Mode == 1 ? (sy.ChannelCode & 15) + 3 : sy.Mode - 1;
    cboSynchro->setCurrentIndex(index);
    // Called directly, because setCurrentIndex emits no change signal when the index is already
    // current.
    EnableLevelControls(index >= 3);
    UpdateLevelText();
}

void dlgNorvik_ISA::EnableLevelControls(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{scSynchro, cboSRange, txtSynchro, optSType[0], optSType[1],
                                                      imgSType[0], imgSType[1], lblSRange, lblSLevel})
        w->setEnabled(on);
}

void dlgNorvik_ISA::UpdateLevelText() {
    const int index = cboSRange->currentIndex();
    // Nothing is shown while the range box is empty or on an index beyond the three ranges.
    if (index < 0 || index > 2) return;
    txtSynchro->setText(VoltText(double(scSynchro->value()) / UnitScale(std::int16_t(index))));
}

void dlgNorvik_ISA::SaveForm() {
    s_.Mode = ChosenMode();
    s_.Settings.SetDWORDValue(HKEY_CURRENT_USER, s_.DriverKey, "Mode", s_.Mode);
    for (int i = 0; i < titles_->Titles.size(); ++i) StoreChannelTitle(s_, i, titles_->Titles[i]);
    SynchroSettings& sy = s_.Synchro;
    const int k = cboSynchro->currentIndex();
    // None and TTL items carry no level: k 0, 1, 2 saves Mode 0, 2, 3, the inverse of
    // FillSynchro's mapping, with slope, code and level zeroed.
    if (k < 3) {
        sy.Mode = k + (k > 0 ? 1 : 0);
        sy.Slope = 0;
        sy.ChannelCode = 0;
        sy.Level = 0;
    } else {
        sy.Mode = 1;
        sy.Slope = optSType[0]->isChecked() ? 0 : 1;
        // Channel item k = 8 ("Channel 6") on range 2 saves 5 + 512 = 0x0205.
        sy.ChannelCode = std::int16_t((k - 3) + 256 * cboSRange->currentIndex());
        sy.Level = std::int16_t(scSynchro->value());
    }
}
