// A progress bar that keeps its settings as its own properties, creates its
// indicator window whenever it is shown and destroys it when hidden, passes
// every write on to that window, and stores the settings in the host's saved
// description. Spooler shows the driver's buffer fill with it.
#pragma once

#include <QVariantMap>
#include <QWidget>

#include <cstdint>

class ProgressWindow;

class ucProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit ucProgressBar(QWidget* parent = nullptr);
    ~ucProgressBar() override;

    bool Vertical() const { return vertical_; }
    void SetVertical(bool vertical);
    bool Smooth() const { return smooth_; }
    void SetSmooth(bool smooth);
    // Reads ask the window (0 without one) and keep the answer.
    std::int32_t Min();
    void SetMin(std::int32_t value);
    std::int32_t Max();
    void SetMax(std::int32_t value);
    std::int32_t Value();
    void SetValue(std::int32_t value);
    std::int32_t StepValue() const { return step_; }
    void SetStepValue(std::int32_t step);
    void StepIt();
    void SetRange(std::int32_t lNewMin, std::int32_t lNewMax);
    std::uint32_t BackColor() const { return back_; }
    void SetBackColor(std::uint32_t color);
    std::uint32_t ForeColor() const { return fore_; }
    void SetForeColor(std::uint32_t color);

    void ReadProperties(const QVariantMap& bag);
    void WriteProperties(QVariantMap& bag) const;

    // The indicator window while shown, else null.
    ProgressWindow* Window() const { return window_; }

signals:
    void PropertyChanged(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateProgressWindow();
    void DestroyProgressWindow();

    ProgressWindow* window_ = nullptr;
    bool vertical_ = false;
    bool smooth_ = false;
    std::int32_t value_ = 0;
    std::int32_t min_ = 0;
    std::int32_t max_ = 0;
    std::int32_t step_ = 10;
    std::uint32_t back_ = 0x8000000F;
    std::uint32_t fore_ = 0x8000000D;
};
