/*
 * Puts a QTimeEdit in a margin-free layout and converts its time to and from a fraction of a day.
 * ValueTime divides the seconds since midnight by 86400. SetValueTime splits the seconds that
 * SecondsOfDay returns back into hours, minutes and seconds.
 */
#include "ucDTPicker.h"

#include "Trigger.h"

#include <QHBoxLayout>
#include <QTimeEdit>

ucDTPicker::ucDTPicker(QWidget* parent) : QWidget(parent) {
    picker_ = new QTimeEdit(this);
    picker_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    picker_->setTime(QTime(0, 0, 0));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picker_);
    // Focus given to this widget goes on to the editor.
    setFocusProxy(picker_);
}

Date ucDTPicker::ValueTime() const {
    const QTime time = picker_->time();
    // Example: 01:30:00 gives 5400 / 86400 = 0.0625.
    return (time.hour() * 3600 + time.minute() * 60 + time.second()) / 86400.0;
}

void ucDTPicker::SetValueTime(Date value) {
    const std::int32_t seconds = SecondsOfDay(value);
    picker_->setTime(QTime(seconds / 3600, seconds / 60 % 60, seconds % 60));
}

void ucDTPicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    picker_->setFocus();
}
