#include "dlgNorvik_ISA.h"

#include "DialogService.h"
#include "IADC.h"
#include "SafeArray.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

namespace {

template <class T>
T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// The slope pictures beside "Below" and "Above": a level line crossed by a falling or rising edge.
QPixmap SlopePicture(bool rising) {
    QPixmap picture(24, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    p.drawLine(0, 8, 23, 8);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(4, rising ? 14 : 2, 20, rising ? 2 : 14);
    return picture;
}

}  // namespace

QString HexByteText(std::uint8_t value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper() + "h";
}

QString VoltText(double volts) { return QLocale().toString(volts, 'g', 6) + " V"; }

dlgNorvik_ISA::dlgNorvik_ISA(NorvikState& state, const DriverIdentity& identity) : s_(state), identity_(identity) {
    setObjectName("dlgNorvik_ISA");
    setModal(true);
    lblVersion = Named(new QLabel("Driver version:", this), "lblVersion");
    lblPort = Named(new QLabel("Base Port:", this), "lblPort");

    frCh = Named(new QGroupBox("AD &Channels setting", this), "frCh");
    optMode[0] = Named(new QRadioButton("1-16", frCh), "optMode0");
    optMode[1] = Named(new QRadioButton("17-32", frCh), "optMode1");
    lblCh = Named(new QLabel("Channel:", frCh), "lblCh");
    cboCh = Named(new QComboBox(frCh), "cboCh");
    Label1 = Named(new QLabel("Title:", frCh), "Label1");
    txtTitle = Named(new QLineEdit("Input1", frCh), "txtTitle");
    txtTitle->installEventFilter(this);
    auto* chLayout = new QGridLayout(frCh);
    chLayout->addWidget(optMode[0], 0, 0);
    chLayout->addWidget(optMode[1], 0, 1);
    chLayout->addWidget(lblCh, 1, 0);
    chLayout->addWidget(cboCh, 1, 1);
    chLayout->addWidget(Label1, 2, 0);
    chLayout->addWidget(txtTitle, 2, 1);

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
    scSynchro->setRange(-2047, 2046);
    lblSLevel->setBuddy(scSynchro);
    txtSynchro = Named(new QLineEdit("0,0 V", frSynchro), "txtSynchro");
    txtSynchro->setReadOnly(true);
    auto* syLayout = new QGridLayout(frSynchro);
    syLayout->addWidget(cboSynchro, 0, 0, 1, 3);
    syLayout->addWidget(lblSRange, 1, 0);
    syLayout->addWidget(cboSRange, 1, 1, 1, 2);
    for (int i = 0; i < 2; ++i) {
        syLayout->addWidget(optSType[i], 2 + i, 0, 1, 2);
        syLayout->addWidget(imgSType[i], 2 + i, 2);
    }
    syLayout->addWidget(lblSLevel, 4, 0);
    syLayout->addWidget(txtSynchro, 4, 1, 1, 2);
    syLayout->addWidget(scSynchro, 0, 3, 5, 1);

    frDAC = Named(new QGroupBox("&DAC", this), "frDAC");
    scDAC = Named(new QSlider(Qt::Vertical, frDAC), "scDAC");
    scDAC->setRange(-2048, 2047);
    txtDAC = Named(new QLineEdit("0,0 V", frDAC), "txtDAC");
    txtDAC->setReadOnly(true);
    lblVolt[0] = Named(new QLabel("5 V", frDAC), "lblVolt0");
    lblVolt[1] = Named(new QLabel("-5 V", frDAC), "lblVolt1");
    cmdDacOff = Named(new QPushButton("Off", frDAC), "cmdDacOff");
    auto* dacLayout = new QGridLayout(frDAC);
    dacLayout->addWidget(scDAC, 0, 0, 3, 1);
    dacLayout->addWidget(lblVolt[0], 0, 1, Qt::AlignTop);
    dacLayout->addWidget(lblVolt[1], 2, 1, Qt::AlignBottom);
    dacLayout->addWidget(txtDAC, 3, 0, 1, 2);
    dacLayout->addWidget(cmdDacOff, 4, 0, 1, 2);

    frDPort = Named(new QGroupBox("Digital &Port", this), "frDPort");
    auto* portLayout = new QGridLayout(frDPort);
    cmdPort[0] = Named(new QPushButton("&In", frDPort), "cmdPort0");
    cmdPort[1] = Named(new QPushButton("&Out", frDPort), "cmdPort1");
    for (int i = 0; i < 8; ++i) {
        // Bit 0 is the rightmost column.
        const int column = 8 - i;
        lblBit[i] = Named(new QLabel(QString::number(i + 1), frDPort), QString("lblBit%1").arg(i));
        chkIn[i] = Named(new QCheckBox(frDPort), QString("chkIn%1").arg(i));
        chkOut[i] = Named(new QCheckBox(frDPort), QString("chkOut%1").arg(i));
        chkIn[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        chkIn[i]->setFocusPolicy(Qt::NoFocus);
        portLayout->addWidget(lblBit[i], 0, column, Qt::AlignHCenter);
        portLayout->addWidget(chkIn[i], 1, column, Qt::AlignHCenter);
        portLayout->addWidget(chkOut[i], 2, column, Qt::AlignHCenter);
        connect(chkOut[i], &QCheckBox::clicked, this, [this] { txtPort[1]->setText(HexByteText(OutputByte())); });
    }
    for (int i = 0; i < 2; ++i) {
        txtPort[i] = Named(new QLineEdit("00h", frDPort), QString("txtPort%1").arg(i));
        txtPort[i]->setReadOnly(true);
        txtPort[i]->setMaximumWidth(48);
        portLayout->addWidget(cmdPort[i], 1 + i, 0);
        portLayout->addWidget(txtPort[i], 1 + i, 9);
        connect(cmdPort[i], &QPushButton::clicked, this, [this, i] { PortClick(i); });
    }

    cmdOk = Named(new QPushButton("Ok", this), "cmdOk");
    cmdCancel = Named(new QPushButton("Cancel", this), "cmdCancel");
    cmdHelp = Named(new QPushButton("Help", this), "cmdHelp");
    cmdOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblVersion, 0, 0);
    grid->addWidget(lblPort, 0, 1);
    grid->addWidget(frCh, 1, 0);
    grid->addWidget(frSynchro, 1, 1, 2, 1);
    grid->addWidget(frDPort, 2, 0);
    grid->addWidget(frDAC, 1, 2, 2, 1);
    grid->addLayout(buttons, 3, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cboSynchro, &QComboBox::currentIndexChanged, this, [this](int index) { EnableLevelControls(index >= 3); });
    connect(cboSRange, &QComboBox::currentIndexChanged, this, [this] { UpdateLevelText(); });
    connect(scSynchro, &QSlider::valueChanged, this, [this] { UpdateLevelText(); });
    connect(cboCh, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < Titles.size()) txtTitle->setText(Titles[index]);
    });
    connect(txtTitle, &QLineEdit::textChanged, this, [this](const QString& text) {
        const int index = cboCh->currentIndex();
        if (index >= 0 && index < Titles.size()) Titles[index] = text;
    });
    for (QRadioButton* option : optMode) connect(option, &QRadioButton::clicked, this, [this] { RenameChannelList(); });
    connect(scDAC, &QSlider::valueChanged, this, [this] { DacChanged(!scDAC->isSliderDown()); });
    connect(scDAC, &QSlider::sliderReleased, this, [this] { DacChanged(true); });
    connect(cmdDacOff, &QPushButton::clicked, this, [this] { scDAC->setValue(0); });
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        SaveForm();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(s_.HelpFile)); });
    Load();
}

dlgNorvik_ISA::~dlgNorvik_ISA() {
    if (adc_) adc_->Release();
}

void dlgNorvik_ISA::SetADC(IADC* adc) {
    if (adc) adc->AddRef();
    if (adc_) adc_->Release();
    adc_ = adc;
    if (!adc_) return;
    BSTR name = nullptr;
    adc_->get_ADCName(&name);
    setWindowTitle(QStringFromBstr(name) + " Setup");
    SysFreeString(name);
    FillForm();
}

void dlgNorvik_ISA::Load() {
    // The help context is the number in the name from its third character; none ships.
    cmdHelp->setEnabled(s_.HelpFile.size() > 4);
}

void dlgNorvik_ISA::FillForm() {
    lblVersion->setText(QStringLiteral("Driver version: %1.%2.%3").arg(identity_.Major).arg(identity_.Minor).arg(identity_.Revision));
    lblVolt[0]->setText(VoltText(5.12));
    lblVolt[1]->setText(VoltText(-5.12));
    if (s_.Detected) {
        lblPort->setText("Base Port: " + QString::number(std::uint16_t(s_.BasePort), 16).toUpper() + "h");
        dacShown_ = s_.DacValue;
        scDAC->setValue(s_.DacValue);
        txtDAC->setText(VoltText(s_.DacValue / 400.0));
        PortClick(0);
        ShowOutputBits();
    } else {
        lblPort->setText("Base Port: Not detected");
        for (QWidget* w : {static_cast<QWidget*>(frDAC), static_cast<QWidget*>(scDAC), static_cast<QWidget*>(frDPort),
                           static_cast<QWidget*>(cmdPort[0]), static_cast<QWidget*>(cmdPort[1])})
            w->setEnabled(false);
    }
    std::int16_t count = 0;
    adc_->get_ChannelsCount(&count);
    Titles.clear();
    for (int i = 0; i < count; ++i) Titles << s_.ChannelTitles.value(i);
    optMode[s_.Mode == 0 ? 0 : 1]->setChecked(true);
    FillChannelList();
    cboCh->setCurrentIndex(-1);
    cboCh->setCurrentIndex(0);

    cboSynchro->clear();
    cboSynchro->addItems({"None", "TTL Kadr", "TTL Start"});
    for (int n = 1; n <= 16; ++n) cboSynchro->addItem(QStringLiteral("Channel %1").arg(n));
    SynchroSettings& sy = s_.Synchro;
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
        for (std::int32_t i = 0; i <= high - low; ++i)
            cboSRange->addItem(QStringFromBstr(static_cast<BSTR*>(ranges->pvData)[i]));
        SafeArrayDestroy(ranges);
    }
    cboSRange->setCurrentIndex((std::uint16_t(sy.ChannelCode) >> 8) & 3);
    sy.Slope = std::abs(sy.Slope % 2);
    optSType[sy.Slope]->setChecked(true);
    sy.Mode = std::abs(sy.Mode % 4);
    const int index = sy.Mode == 0 ? 0 : sy.Mode == 1 ? (sy.ChannelCode & 15) + 3 : sy.Mode - 1;
    cboSynchro->setCurrentIndex(index);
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
    if (index < 0 || index > 2) return;
    txtSynchro->setText(VoltText(double(scSynchro->value()) / UnitScale(std::int16_t(index))));
}

void dlgNorvik_ISA::FillChannelList() {
    cboCh->clear();
    const int first = optMode[1]->isChecked() ? 16 : 0;
    for (int i = 0; i < Titles.size(); ++i) cboCh->addItem(QStringLiteral("Ch%1").arg(first + i + 1));
}

void dlgNorvik_ISA::RenameChannelList() {
    const int first = optMode[1]->isChecked() ? 16 : 0;
    for (int i = 0; i < cboCh->count(); ++i) cboCh->setItemText(i, QStringLiteral("Ch%1").arg(first + i + 1));
}

std::uint8_t dlgNorvik_ISA::OutputByte() const {
    std::uint8_t b = 0;
    for (int i = 0; i < 8; ++i)
        if (chkOut[i]->isChecked()) b |= std::uint8_t(1u << i);
    return b;
}

void dlgNorvik_ISA::ShowOutputBits() {
    for (int i = 0; i < 8; ++i) chkOut[i]->setChecked((s_.DigitalOut >> i) & 1);
    txtPort[1]->setText(HexByteText(s_.DigitalOut));
}

void dlgNorvik_ISA::PortClick(int index) {
    if (index == 0) {
        const std::uint8_t b = ReadDigitalInput(s_);
        for (int i = 0; i < 8; ++i) chkIn[i]->setChecked((b >> i) & 1);
        txtPort[0]->setText(HexByteText(b));
    } else {
        WriteDigitalOutput(s_, OutputByte());
    }
}

void dlgNorvik_ISA::DacChanged(bool settled) {
    const auto value = std::int16_t(scDAC->value());
    dacShown_ = value;
    txtDAC->setText(VoltText(value / 400.0));
    // While the slider is dragged only the text follows; the output follows when it settles.
    if (settled && value != s_.DacValue) WriteDac(s_, value);
}

void dlgNorvik_ISA::SaveForm() {
    s_.Mode = optMode[1]->isChecked() ? 1 : 0;
    s_.Settings.SetDWORDValue(HKEY_CURRENT_USER, s_.DriverKey, "Mode", s_.Mode);
    for (int i = 0; i < Titles.size() && i < s_.ChannelTitles.size(); ++i) {
        s_.ChannelTitles[i] = Titles[i];
        s_.Settings.SetStringValue(HKEY_CURRENT_USER, s_.DriverKey, QStringLiteral("Ch%1").arg(i), Titles[i]);
    }
    SynchroSettings& sy = s_.Synchro;
    const int k = cboSynchro->currentIndex();
    if (k < 3) {
        sy.Mode = k + (k > 0 ? 1 : 0);
        sy.Slope = 0;
        sy.ChannelCode = 0;
        sy.Level = 0;
    } else {
        sy.Mode = 1;
        sy.Slope = optSType[0]->isChecked() ? 0 : 1;
        sy.ChannelCode = std::int16_t((k - 3) + 256 * cboSRange->currentIndex());
        sy.Level = std::int16_t(scSynchro->value());
    }
}

bool dlgNorvik_ISA::eventFilter(QObject* watched, QEvent* event) {
    // An empty title cannot be left.
    if (watched == txtTitle && event->type() == QEvent::FocusOut && txtTitle->text().isEmpty() && !askingTitle_ &&
        isVisible()) {
        askingTitle_ = true;
        MsgBox("Set Title for the channel!", MB_OK, QString(), this);
        txtTitle->setFocus();
        askingTitle_ = false;
    }
    return QDialog::eventFilter(watched, event);
}
