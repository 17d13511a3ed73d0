// A read-out of six seven-segment digit cells with one decimal point, in the
// process-wide colour scheme it was last painted with. Unlit segments show
// faintly: their pattern is drawn once per scheme and kept as background.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace panelmeter {

class Display : public QWidget {
    Q_OBJECT

public:
    static constexpr int Width = 182;
    static constexpr int Height = 56;

    explicit Display(QWidget* parent = nullptr);

    void ChangeDisplay();
    float Value() const { return value_; }
    void SetValue(float v);
    std::int16_t DecimalDot() const { return std::int16_t(5 - dotCell_); }
    void SetDecimalDot(std::int16_t places);
    void ClearDisplay();
    // A reading that failed: every cell shows its middle segment, no dot.
    void ShowFailedReading();

    // The six cells' characters for value at places decimals.
    static QString FormatDisplayText(float value, int places);
    QString DisplayText() const { return text_; }
    const QImage& Face() const { return face_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawDisplay();

    float value_ = 0;
    std::int16_t dotCell_ = 2;
    QString text_;
    QColor lit_;
    QImage background_;  // the unlit pattern
    QImage face_;
    bool showing_ = false;  // lit segments are on show (not cleared since)
};

}  // namespace panelmeter
