/*
 * Wraps a ProgressWindow child that exists only while the control is shown. showEvent builds it
 * through CreateProgressWindow, hideEvent and the destructor delete it, and resizeEvent keeps it
 * covering the whole control. Setters store into the cached fields first and forward to the window
 * when there is one, so values given while hidden reach the next window when it is built.
 * ReadProperties and WriteProperties exchange those cached fields with the host's property map.
 */
#include "ucProgressBar.h"

#include "OleColor.h"
#include "ProgressWindow.h"

#include <QShowEvent>

ucProgressBar::ucProgressBar(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("ucProgressBar")); }

ucProgressBar::~ucProgressBar() { DestroyProgressWindow(); }

void ucProgressBar::SetVertical(bool vertical) {
    vertical_ = vertical;
    // Vertical and smooth go into the ProgressWindow constructor, so changing either one rebuilds
    // the window. While the control is hidden, this only drops any window.
    CreateProgressWindow();
    emit PropertyChanged(QStringLiteral("Vertical"));
}

void ucProgressBar::SetSmooth(bool smooth) {
    smooth_ = smooth;
    CreateProgressWindow();
    emit PropertyChanged(QStringLiteral("Smooth"));
}

std::int32_t ucProgressBar::Min() {
    min_ = window_ ? window_->GetRange(true) : 0;
    return min_;
}

void ucProgressBar::SetMin(std::int32_t value) {
    min_ = value;
    // SetRange32 takes both bounds, so the window's current upper bound is passed along with the
    // new lower one.
    const std::int32_t high = Max();
    if (window_) window_->SetRange32(value, high);
    emit PropertyChanged(QStringLiteral("Min"));
}

std::int32_t ucProgressBar::Max() {
    max_ = window_ ? window_->GetRange(false) : 0;
    return max_;
}

void ucProgressBar::SetMax(std::int32_t value) {
    max_ = value;
    const std::int32_t low = Min();
    if (window_) window_->SetRange32(low, value);
    emit PropertyChanged(QStringLiteral("Max"));
}

std::int32_t ucProgressBar::Value() {
    value_ = window_ ? window_->GetPos() : 0;
    return value_;
}

void ucProgressBar::SetValue(std::int32_t value) {
    value_ = value;
    if (window_) window_->SetPos(value);
    emit PropertyChanged(QStringLiteral("Value"));
}

void ucProgressBar::SetStepValue(std::int32_t step) {
    step_ = step;
    if (window_) window_->SetStep(step);
    emit PropertyChanged(QStringLiteral("StepValue"));
}

void ucProgressBar::StepIt() {
    if (window_) window_->StepIt();
    // Only the window's position moves here; value_ catches up the next time Value() is read.
    emit PropertyChanged(QStringLiteral("Value"));
}

void ucProgressBar::SetRange(std::int32_t lNewMin, std::int32_t lNewMax) {
    min_ = lNewMin;
    max_ = lNewMax;
    if (window_) window_->SetRange32(lNewMin, lNewMax);
}

void ucProgressBar::SetBackColor(std::uint32_t color) {
    back_ = color;
    if (window_) window_->SetBkColor(ResolveOleColor(color, palette()));
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void ucProgressBar::SetForeColor(std::uint32_t color) {
    fore_ = color;
    if (window_) window_->SetBarColor(ResolveOleColor(color, palette()));
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

// Only the cached fields change. An existing window keeps its old settings until
// CreateProgressWindow runs again.
void ucProgressBar::ReadProperties(const QVariantMap& bag) {
    vertical_ = bag.value(QStringLiteral("Vertical"), false).toBool();
    smooth_ = bag.value(QStringLiteral("Smooth"), false).toBool();
    min_ = bag.value(QStringLiteral("Min"), 0).toInt();
    max_ = bag.value(QStringLiteral("Max"), 100).toInt();
    value_ = bag.value(QStringLiteral("Value"), 50).toInt();
    step_ = bag.value(QStringLiteral("StepValue"), 10).toInt();
    back_ = bag.value(QStringLiteral("BackColor"), 0x8000000Fu).toUInt();
    fore_ = bag.value(QStringLiteral("ForeColor"), 0x8000000Du).toUInt();
}

void ucProgressBar::WriteProperties(QVariantMap& bag) const {
    const auto put = [&bag](const QString& name, const QVariant& value, const QVariant& byDefault) {
        // A value equal to its default is removed rather than stored. For example, max_ at 100
        // leaves no "Max" key, and ReadProperties then restores 100.
        if (value != byDefault) bag.insert(name, value);
        else bag.remove(name);
    };
    put(QStringLiteral("Vertical"), vertical_, false);
    put(QStringLiteral("Smooth"), smooth_, false);
    put(QStringLiteral("Min"), min_, 0);
    put(QStringLiteral("Max"), max_, 100);
    put(QStringLiteral("Value"), value_, 50);
    put(QStringLiteral("StepValue"), step_, 10);
    put(QStringLiteral("BackColor"), back_, 0x8000000Fu);
    put(QStringLiteral("ForeColor"), fore_, 0x8000000Du);
}

void ucProgressBar::CreateProgressWindow() {
    DestroyProgressWindow();
    if (!isVisible()) return;  // made on the next show
    window_ = new ProgressWindow(vertical_, smooth_, this);
    window_->setGeometry(0, 0, width(), height());
    window_->show();
    // These are copied before any setter runs because each setter emits PropertyChanged. A slot
    // that reads Min, Max or Value would overwrite min_, max_ and value_ with the fresh window's
    // own settings.
    const std::int32_t low = min_, high = max_, value = value_, step = step_;
    SetBackColor(back_);
    SetForeColor(fore_);
    // The range goes in before the position, so SetValue is applied against the final bounds.
    SetRange(low, high);
    SetValue(value);
    SetStepValue(step);
}

void ucProgressBar::DestroyProgressWindow() {
    delete window_;
    window_ = nullptr;
}

void ucProgressBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show from the window system reuses an existing window. An explicit show always
    // rebuilds it, and any show builds one when none exists.
    if (!event->spontaneous() || !window_) CreateProgressWindow();
}

void ucProgressBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only explicit hides destroy the window. A spontaneous hide keeps it, so the matching
    // spontaneous show can reuse it.
    if (!event->spontaneous()) DestroyProgressWindow();
}

void ucProgressBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (window_) window_->setGeometry(0, 0, width(), height());
}
