// Time picker of the start and stop conditions dialog: hours, minutes and
// seconds shown as "HH:mm:ss", exchanged as a date value of day 0.
#pragma once

#include "Document.h"

#include <QWidget>

class QTimeEdit;

class ucDTPicker : public QWidget {
    Q_OBJECT

public:
    explicit ucDTPicker(QWidget* parent = nullptr);

    // The time shown, as days (whole-day part 0).
    Date ValueTime() const;
    // Shows the hours, minutes and seconds of a date value.
    void SetValueTime(Date value);

    QTimeEdit* Picker() const { return picker_; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QTimeEdit* picker_ = nullptr;
};
