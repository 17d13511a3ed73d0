// One meter: a converter channel and range picked by the user, read on
// demand and shown in physical units on a seven-segment read-out.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QLabel;

namespace panelmeter {

class Display;

class ucChannel : public QWidget {
    Q_OBJECT

public:
    explicit ucChannel(QWidget* parent = nullptr);

    void UpdateADC();
    // One reading; false when the driver failed it (the read-out then shows dashes).
    bool ShowValue();
    void UpdateDisplay();

    QLabel* lblCh = nullptr;
    QComboBox* cboChannel = nullptr;
    QLabel* lblRange = nullptr;
    QComboBox* cboRange = nullptr;
    Display* ucDisplay = nullptr;

    std::int16_t MeterChannel = -1;
    std::int16_t MeterRange = -1;
    float MeterScale = 0;

    // The decimal places for a converter of bits resolution at scale counts per unit.
    static int DecimalPlaces(std::uint8_t bits, float scale);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cboChannel_Click();
    void cboRange_Click();
    void SetRangeColor(bool active);
};

}  // namespace panelmeter
