/*
 * One meter made of a channel list ("Turn Off", then Ch1..ChN), a range list filled from the
 * driver's ranges, and a seven-segment read-out. A channel choice runs cboChannel_Click, which
 * passes on to cboRange_Click. That sets the range on the driver and fetches the counts per unit
 * into MeterScale. ShowValue then reads one code, first restoring the range if the driver reports
 * another, and shows code / MeterScale. UpdateADC must run after the driver changes so that the
 * lists match ADCProperties. It always leaves the meter off.
 */
#include "ucChannel.h"

#include "Display.h"
#include "IADC.h"
#include "OleColor.h"
#include "mADC.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace panelmeter {

ucChannel::ucChannel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ucChannel"));
    lblCh = new QLabel(QStringLiteral("&Channel:"), this);
    lblCh->setGeometry(4, 10, 52, 16);
    cboChannel = new QComboBox(this);
    cboChannel->setObjectName(QStringLiteral("cboChannel"));
    cboChannel->setToolTip(QStringLiteral("Selected Channel"));
    cboChannel->setGeometry(58, 6, 80, 24);
    lblCh->setBuddy(cboChannel);
    lblRange = new QLabel(QStringLiteral("&Range:"), this);
    lblRange->setGeometry(10, 34, 46, 16);
    cboRange = new QComboBox(this);
    cboRange->setObjectName(QStringLiteral("cboRange"));
    cboRange->setToolTip(QStringLiteral("Input Range of Channel"));
    cboRange->setGeometry(58, 30, 80, 24);
    lblRange->setBuddy(cboRange);
    ucDisplay = new Display(this);
    ucDisplay->move(124, 2);
    connect(cboChannel, &QComboBox::currentIndexChanged, this, [this] { cboChannel_Click(); });
    connect(cboRange, &QComboBox::currentIndexChanged, this, [this] { cboRange_Click(); });

    cboChannel->addItem(QStringLiteral("Turn Off"));
    cboChannel->setCurrentIndex(0);
    // Runs the "Turn Off" path, so the range list starts disabled and the read-out cleared before
    // UpdateADC fills the lists from the driver.
    cboChannel_Click();
    cboChannel->setEnabled(false);
    MeterChannel = -1;
    MeterRange = -1;
    UpdateADC();
}

void ucChannel::SetRangeColor(bool active) {
    QPalette pal = cboRange->palette();
    // An active range list gets the window colour and an inactive one the button face, both
    // resolved against this meter's palette.
    pal.setColor(QPalette::Button, ResolveOleColor(active ? SystemColorWindow : SystemColorButtonFace, palette()));
    cboRange->setPalette(pal);
}

void ucChannel::UpdateADC() {
    // Signals are blocked so that clearing and refilling do not fire cboChannel_Click for each
    // item. It is called once, explicitly, at the end.
    const QSignalBlocker quiet(cboChannel);
    cboChannel->clear();
    cboChannel->addItem(QStringLiteral("Turn Off"));
    if (!Driver) {
        cboChannel->setCurrentIndex(0);
        cboChannel_Click();
        ucDisplay->ClearDisplay();
        return;
    }
    // A ChannelsCount of zero or less leaves only "Turn Off".
    for (int k = 1; k <= ADCProperties.ChannelsCount; ++k) cboChannel->addItem(QStringLiteral("Ch%1").arg(k));
    cboChannel->setEnabled(true);
    {
        const QSignalBlocker quietRange(cboRange);
        cboRange->clear();
        cboRange->addItems(ADCProperties.Ranges);
    }
    // Every driver update returns the meter to off, so the user must pick a channel again.
    cboChannel->setCurrentIndex(0);
    cboChannel_Click();
}

void ucChannel::cboChannel_Click() {
    const int index = cboChannel->currentIndex();
    // Index 0 ("Turn Off") gives -1 and "Ch2" at index 2 gives 1, so MeterChannel is the driver's
    // channel number.
    MeterChannel = std::int16_t(index - 1);
    if (index < 1) {
        const QSignalBlocker quiet(cboRange);
        cboRange->setCurrentIndex(-1);
        MeterRange = -1;
        cboRange->setEnabled(false);
        SetRangeColor(false);
        ucDisplay->ClearDisplay();
        return;
    }
    // If no range is chosen yet, the first one is taken with signals blocked, because
    // cboRange_Click is called directly next.
    if (cboRange->currentIndex() < 0) {
        const QSignalBlocker quiet(cboRange);
        cboRange->setCurrentIndex(0);
    }
    cboRange_Click();
    cboRange->setEnabled(true);
    SetRangeColor(true);
}

// Digits of the full-scale value 2^bits / scale, taken from five. For 12 bits at 100 counts per
// unit: 4096/100 = 40.96, log10 1.61, two integer digits, 3 places. A span of 0.5 gives log10
// -0.30, no integer digit, 5 places. The caller clamps the result to -1..6.
int ucChannel::DecimalPlaces(std::uint8_t bits, float scale) {
    const auto span = float(std::pow(2.0, bits) / double(scale));
    const auto l = float(std::log10(double(span)));
    const auto digits = std::int16_t(l >= 0 ? std::trunc(l) + 1 : std::trunc(l));
    return 5 - digits;
}

void ucChannel::cboRange_Click() {
    // The index is -1 while the range list is empty, and then nothing reaches the driver.
    MeterRange = std::int16_t(cboRange->currentIndex());
    if (MeterRange < 0 || MeterChannel < 0 || !Driver) return;
    std::int16_t channel = MeterChannel;
    std::int16_t range = MeterRange;
    // The driver's methods take pointers, so local copies are passed, and MeterChannel and
    // MeterRange keep their values whatever is written back.
    Driver->put_ChannelRange(&channel, &range);
    std::int32_t scale = 0;
    // If the driver writes no scale, it stays 0, and ShowValue then reports every reading as
    // failed.
    Driver->get_ChannelUnitScale(&channel, &scale);
    MeterScale = float(scale);
    // A driver without a unit scale leaves the places as they were.
    if (MeterScale > 0) ucDisplay->SetDecimalDot(std::int16_t(std::clamp(DecimalPlaces(ADCProperties.Bits, MeterScale), -1, 6)));
}

bool ucChannel::ShowValue() {
    // A meter that is off, or has no driver, counts as a successful reading.
    if (MeterChannel == -1 || !Driver) return true;
    std::int16_t channel = MeterChannel;
    std::int16_t range = -1;
    // The range belongs to the driver's channel, and something other than this meter can change
    // it, such as the second meter on the same channel. So it is checked before every reading.
    if (MeterRange >= 0 && SUCCEEDED(Driver->get_ChannelRange(&channel, &range)) && range != MeterRange) {
        std::int16_t wanted = MeterRange;
        Driver->put_ChannelRange(&channel, &wanted);
    }
    std::int16_t code = 0;
    // A scale of zero or less gives nothing to divide by, so it is shown as a failed reading.
    if (FAILED(Driver->GetChannel(&channel, &code)) || MeterScale <= 0) {
        ucDisplay->ShowFailedReading();
        return false;
    }
    // A code of 2048 at 100 counts per unit shows 20.48.
    ucDisplay->SetValue(float(code) / MeterScale);
    return true;
}

void ucChannel::UpdateDisplay() { ucDisplay->ChangeDisplay(); }

void ucChannel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The two lists sit 2 pixels above and 2 below the middle line, and each label is centred on
    // its list.
    cboChannel->move(cboChannel->x(), h / 2 - 2 - cboChannel->height());
    cboRange->move(cboRange->x(), h / 2 + 2);
    lblCh->move(lblCh->x(), cboChannel->y() + (cboChannel->height() - lblCh->height()) / 2);
    lblRange->move(lblRange->x(), cboRange->y() + (cboRange->height() - lblRange->height()) / 2);
    const int free = w - (cboChannel->x() + cboChannel->width());
    // The read-out is centred horizontally in the space to the right of the channel list, and
    // centred vertically in the meter.
    ucDisplay->move((free - Display::Width) / 2 + (w - free), (h - Display::Height) / 2);
}

void ucChannel::paintEvent(QPaintEvent*) {
    // A raised edge one pixel wide around the whole meter.
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

}  // namespace panelmeter
