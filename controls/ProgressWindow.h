// The progress indicator itself: a range, a position that the range clamps,
// a step, two colours, drawn as blocks or as one smooth bar, across or
// upwards. ucProgressBar creates and destroys it and talks to it by messages.
#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>

class ProgressWindow : public QWidget {
    Q_OBJECT

public:
    ProgressWindow(bool vertical, bool smooth, QWidget* parent);

    // The indicator's messages; each returns what the indicator answers.
    void SetRange32(std::int32_t low, std::int32_t high);
    std::int32_t GetRange(bool low) const { return low ? low_ : high_; }
    std::int32_t GetPos() const { return pos_; }
    std::int32_t SetPos(std::int32_t pos);    // the previous position
    std::int32_t SetStep(std::int32_t step);  // the previous step
    std::int32_t StepIt();                    // the previous position; wraps past the high end
    void SetBkColor(const QColor& color);
    void SetBarColor(const QColor& color);

    bool Vertical() const { return vertical_; }
    bool Smooth() const { return smooth_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int32_t Clamp(std::int32_t pos) const;

    bool vertical_;
    bool smooth_;
    std::int32_t low_ = 0;
    std::int32_t high_ = 100;
    std::int32_t pos_ = 0;
    std::int32_t step_ = 10;
    QColor back_;
    QColor bar_;
};
