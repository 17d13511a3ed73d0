/*
 * The Panelmeter main window holds a seven-button toolbar, two channel meters and a status line.
 * Toolbar clicks select a driver through dlgADC, open the driver's settings, take one round of
 * readings, start or stop monitoring, or change the display style. Monitoring repeats rounds from
 * a single-shot timer. Unload releases the driver and selector and saves the display style once,
 * whether the window is closed or destroyed.
 */
#include "frmMain.h"

#include "AppSettings.h"
#include "CompanionSelection.h"
#include "CreateSelector.h"
#include "DialogService.h"
#include "IADC.h"
#include "PanelImages.h"
#include "FramePlacement.h"
#include "dlgADC.h"
#include "dlgDisplay.h"
#include "mADC.h"
#include "mDisplay.h"
#include "ucChannel.h"
#include "ucToolBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>

namespace panelmeter {

frmMain::frmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitle);
    // The height is the 27 px toolbar, plus two meters, plus 20 px for the status line.
    setFixedSize(ClientWidth, 27 + 2 * MeterHeight + 20);
    CentreWindowOnScreen(this);
    ToolBar = new ucToolBar(this, ucToolBar::Variant::Panelmeter);
    ToolBar->setGeometry(0, 0, ClientWidth, 27);
    ToolBar->SetButtonsCount(7);
    const QPixmap pictures[] = {ConverterPicture(), SettingsPicture(), QPixmap(), ReadPicture(),
                                StartPicture(),     QPixmap(),         StylePicture()};
    // Buttons are numbered from 1. Buttons 3 and 6 are gaps, so their empty pixmaps are never
    // used.
    for (std::int16_t i = 1; i <= 7; ++i) {
        ToolBar->SetButtonIndex(i);
        if (i == 3 || i == 6) ToolBar->SetButtonStyle(ucToolBar::Gap);
        else ToolBar->SetButtonImage(pictures[i - 1]);
    }
    // Index 0 is shown while stopped and index 1 while monitoring.
    imgStart = {StartPicture(), StopPicture()};
    for (int m = 0; m < 2; ++m) {
        Channels[m] = new ucChannel(this);
        Channels[m]->setObjectName(QStringLiteral("ucChannel%1").arg(m));
        Channels[m]->setGeometry(0, 27 + m * MeterHeight, ClientWidth, MeterHeight);
    }
    // A fixed size: the frame offers minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFixedHeight(16);
    tmrGet.setInterval(100);
    tmrGet.setSingleShot(true);  // restarted after each round of readings
    connect(&tmrGet, &QTimer::timeout, this, &frmMain::tmrGet_Timer);
    connect(ToolBar, &ucToolBar::ButtonClick, this, &frmMain::ucToolBar_ButtonClick);
    connect(ToolBar, &ucToolBar::ButtonMouseOver, this, &frmMain::ucToolBar_ButtonMouseOver);

    // Load.
    if (!Selector) {
        SetButtonEnabled(1, false);
        lblStatus->setText(QStringLiteral("No ADC drivers detected!!!"));
    } else {
        UpdateADC();
        lblStatus->setText(QStringLiteral("Please, select ADC driver!"));
    }
    // Settings, read and monitor (buttons 2, 4 and 5) all need a driver.
    if (!Driver) {
        for (std::int16_t b : {2, 4, 5}) SetButtonEnabled(b, false);
    }
}

frmMain::~frmMain() { Unload(); }

void frmMain::SetButtonEnabled(std::int16_t index, bool enabled) {
    // SetButtonIndex picks the button that the following toolbar calls act on.
    ToolBar->SetButtonIndex(index);
    ToolBar->SetButtonEnabled(enabled);
}

void frmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The first activation warns; the program's own dialogs call Activate
    // when they close.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        Activate();
    }
}

void frmMain::Activate() { WarnWithoutDrivers(this, AppTitle); }

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    lblStatus->setGeometry(1, height() - lblStatus->height() - 2, width() - 2, lblStatus->height());
}

void frmMain::UpdateADC() {
    if (!Driver) {
        setWindowTitle(AppTitle);
        for (std::int16_t b : {2, 4, 5}) SetButtonEnabled(b, false);
        return;
    }
    // The title and status use ADCProperties.ADCName, so the properties must be read before this
    // runs.
    setWindowTitle(AppTitle + QStringLiteral(" - ") + ADCProperties.ADCName);
    for (ucChannel* meter : Channels) meter->UpdateADC();
    lblStatus->setText(ADCProperties.ADCName + QStringLiteral(" - selected!"));
    for (std::int16_t b : {2, 4, 5}) SetButtonEnabled(b, true);
}

void frmMain::UpdateDisplay() {
    for (ucChannel* meter : Channels) meter->UpdateDisplay();
}

void frmMain::GetValues() {
    // The Reading flag also stops a round that is started from inside a meter's ShowValue.
    if (Reading) return;  // a reading in progress lets this one go
    Reading = true;
    ++Readings;
    for (ucChannel* meter : Channels) meter->ShowValue();
    Reading = false;
}

void frmMain::tmrGet_Timer() {
    // A timeout that arrives after monitoring was switched off does nothing.
    if (!Monitoring) return;
    GetValues();
    // The next round starts 100 ms after this one ended, so a slow driver
    // never has readings queue up behind each other.
    if (Monitoring) tmrGet.start();
}

void frmMain::ucToolBar_ButtonClick(std::int16_t ButtonIndex) {
    switch (ButtonIndex) {
    case 1: {
        if (!Selector) return;
        CompanionSelection host([] { return ADCProperties.ADCName; },
                                [this](IADC* driver) {
                                    SetDriver(driver);
                                    ReadADCProperties();
                                    UpdateADC();
                                });
        dlgADCOptions options;
        options.Caption = QStringLiteral("Select ADC driver");
        options.ProgramTitle = AppTitle;
        options.HideNames = false;
        options.AnalysisButton = false;
        options.DefaultBox = false;
        options.PressOnDoubleClick = true;
        dlgADC dialog(host, options, this);
        dialog.exec();
        Activate();
        return;
    }
    case 2:
        if (Driver) Driver->ShowSetting();
        return;
    case 4:
        GetValues();
        return;
    case 5:
        // Starting runs one round at once and then repeats every 100 ms. Buttons 1, 2 and 4 are
        // disabled so the driver cannot change under the timer.
        Monitoring = !Monitoring;
        // The clicked button is the addressed one.
        ToolBar->SetButtonImage(imgStart[Monitoring ? 1 : 0]);
        if (Monitoring) GetValues();
        for (std::int16_t b : {1, 2, 4}) SetButtonEnabled(b, !Monitoring);
        if (Monitoring) tmrGet.start();
        else tmrGet.stop();
        return;
    case 7: {
        dlgDisplay dialog(*this);
        dialog.exec();
        Activate();
        return;
    }
    default:
        return;
    }
}

void frmMain::ucToolBar_ButtonMouseOver(std::int16_t ButtonIndex) {
    // The hints are indexed by ButtonIndex - 1; the gaps have null entries and leave the status
    // text unchanged.
    static const char* const hints[] = {"Select ADC driver...",      "ADC Setup...", nullptr, "Get Values...",
                                        "Start/Stop monitoring...", nullptr,        "Change display style..."};
    if (ButtonIndex < 1 || ButtonIndex > 7 || !hints[ButtonIndex - 1]) return;
    lblStatus->setText(QLatin1String(hints[ButtonIndex - 1]));
}

void frmMain::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void frmMain::Unload() {
    // Both the destructor and closeEvent call Unload, so the guard makes it run only once.
    if (unloaded_) return;
    unloaded_ = true;
    // The timer is stopped before the driver is released, so no round can reach a released driver.
    tmrGet.stop();
    Monitoring = false;
    SetDriver(nullptr);
    if (Selector) Selector->Release();
    Selector = nullptr;
    // Said, not ignored: the style chosen will not be there next time.
    const SaveResult saved = SaveDisplayStyle();
    if (!saved) MsgBox(AppSettings(AppTitle).NotSavedText(saved), MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
}

}  // namespace panelmeter
