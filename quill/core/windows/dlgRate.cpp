/*
 * Builds and runs the modal dialog that asks for a sampling rate, typed either in hertz or per
 * minute. GetCustomRate seeds it through ShowRate, runs it and copies Rate back to the caller's
 * variable. Rate changes only on an accepted OK, so Cancel returns the value passed in. Keys typed
 * into the rate box are filtered, and cmdOk_Click converts and checks the entry, then either
 * stores it or selects the text so it can be corrected.
 */
#include "dlgRate.h"

#include "Formats.h"
#include "mADC.h"
#include "mMain.h"
#include "DialogService.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

dlgRate::dlgRate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgRate"));
    setWindowTitle(QStringLiteral("Sampling Rate"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    lblRate = new QLabel(QStringLiteral("Enter new samling rate:"), this);
    lblRate->setObjectName(QStringLiteral("lblRate"));
    txtRate = new QLineEdit(this);
    txtRate->setObjectName(QStringLiteral("txtRate"));
    // Key presses in the box go to eventFilter first.
    txtRate->installEventFilter(this);
    optTime[0] = new QRadioButton(QStringLiteral("Hz"), this);
    optTime[0]->setObjectName(QStringLiteral("optTime(0)"));
    optTime[1] = new QRadioButton(QStringLiteral("/min"), this);
    optTime[1]->setObjectName(QStringLiteral("optTime(1)"));
    optTime[0]->setChecked(true);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblRate, 0, 0, 1, 2);
    // The text box spans rows 1 and 2, beside both unit options.
    grid->addWidget(txtRate, 1, 0, 2, 1);
    grid->addWidget(optTime[0], 1, 1);
    grid->addWidget(optTime[1], 2, 1);
    grid->addWidget(cmdOk, 3, 0);
    grid->addWidget(cmdCancel, 3, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOk, &QPushButton::clicked, this, &dlgRate::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void dlgRate::ShowRate(float rate) {
    Rate = rate;
    // Rates under 1 Hz are shown per minute, so 0.5 Hz appears as 30 /min.
    if (rate < 1) {
        optTime[1]->setChecked(true);
        txtRate->setText(FormatNumber(rate * 60.0f));
    } else {
        optTime[0]->setChecked(true);
        txtRate->setText(FormatNumber(rate));
    }
}

void dlgRate::GetCustomRate(float& sNewRate, bool ADCMax, QWidget* owner) {
    dlgRate dialog(owner ? owner : QApplication::activeWindow());
    dialog.ShowRate(sNewRate);
    // Set after ShowRate and read only by cmdOk_Click, so it is in place before the user can press
    // OK.
    dialog.ADCMax = ADCMax;
    dialog.exec();
    // Copied back in every case; after Cancel this is the rate given to ShowRate.
    sNewRate = dialog.Rate;
}

bool dlgRate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtRate && event->type() == QEvent::KeyPress) {
        // Control keys and editing keys type no character and pass.
        if (char16_t code = TypedCharacter(static_cast<QKeyEvent*>(event)->text())) {
            // A zero from FilterPositiveKey drops the key; returning true stops the event before
            // the box sees it.
            if (FilterPositiveKey(code) == 0) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void dlgRate::cmdOk_Click() {
    bool ok = false;
    // The default locale decides the decimal separator, so "0,5" is read in a comma locale.
    float r = QLocale().toFloat(txtRate->text(), &ok);
    // A pasted "inf" or "nan" is no number either.
    if (!ok || !std::isfinite(r)) {
        MsgBox(QStringLiteral("Incorrect Sampling Rate Value!"), MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
        RefuseEntry();
        return;
    }
    // A per-minute entry is divided by 60, so 30 /min becomes 0.5 Hz.
    if (optTime[1]->isChecked()) r = r / 60.0f;
    // The lower bound in single precision, as r is, so the limit the message names is accepted.
    if (ADCMax && !(r >= 0.01f / 60.0f && r <= ADCInfo.RateMax)) {
        MsgBox(QStringLiteral("\"Sampling Rate\" must be in range from 0,01 /min to ") + FormatRate(ADCInfo.RateMax) +
                        QStringLiteral("!"), MB_OK, AppTitle, this);
        RefuseEntry();
        return;
    }
    // Rate is assigned only here, so a refused entry never reaches the caller.
    Rate = r;
    accept();
}

void dlgRate::RefuseEntry() {
    // Selecting the whole text lets the next keystroke replace the wrong entry.
    txtRate->setSelection(0, txtRate->text().size());
    txtRate->setFocus();
}
