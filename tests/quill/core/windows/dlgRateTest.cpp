// The custom-rate dialog: how it opens, what OK accepts and refuses, and
// what the caller gets back.
#include "DialogScript.h"
#include "Formats.h"
#include "dlgRate.h"
#include "mADC.h"
#include "mMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fixes the C locale so '.' is the decimal point and ',' the thousands separator, sets the title
// that message boxes carry and caps the converter rate at 1000, which the range message gives as 1
// kHz; the DialogScript member collects the boxes shown, so tests can read their text, style and
// title.
class dlgRateTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        ADCInfo.RateMax = 1000;
    }

    // OK on the given entry; the dialog's rate afterwards and the messages shown.
    float Enter(dlgRate& dialog, const QString& text, bool perMinute) {
        // The option pair picks the unit: index 0 per second, index 1 per minute, as the cases
        // bear out (30 per minute opens from 0.5).
        dialog.txtRate->setText(text);
        dialog.optTime[perMinute ? 1 : 0]->setChecked(true);
        // The click runs the OK handler at once, so Rate is read afterwards whether the entry was
        // accepted or refused.
        dialog.cmdOk->click();
        return dialog.Rate;
    }

    DialogScript script;
};

}  // namespace

TEST_F(dlgRateTest, OpensInTheUnitOfTheStartingRate) {
    struct Case {
        float rate;
        int option;
        const char* text;
    } cases[] = {{0.5f, 1, "30"}, {1.0f, 0, "1"}, {12.5f, 0, "12.5"}, {0.0f, 1, "0"}};
    for (const Case& c : cases) {
        dlgRate dialog;
        dialog.ShowRate(c.rate);
        EXPECT_TRUE(dialog.optTime[c.option]->isChecked()) << c.rate;
        EXPECT_EQ(dialog.txtRate->text(), QString::fromLatin1(c.text)) << c.rate;
    }
}

TEST_F(dlgRateTest, OkReadsTheEntryInItsUnit) {
    struct Case {
        const char* text;
        bool perMinute;
        bool adcMax;
        float expected;
    } cases[] = {
        {"6", true, true, 0.1f},      // 6 per minute
        {"0.01", true, true, 0.01f / 60.0f},  // the lower limit the range message names
        {"1000", false, true, 1000},  // the maximum itself
        {"0", false, false, 0},       // any number without the converter's limit
        {"5000", false, false, 5000},
        {"1,000", false, false, 1000},  // thousands separator of the locale
    };
    // Each case opens a fresh dialog at rate 10, so a refusal would leave Rate at 10 rather than
    // the expected value.
    for (const Case& c : cases) {
        dlgRate dialog;
        dialog.ShowRate(10);
        // ADCMax turns on the check against the converter's limit; without it 0 and 5000 are
        // accepted as well.
        dialog.ADCMax = c.adcMax;
        // 6 per minute is 6 / 60 = 0.1 per second, and "1,000" is read as 1000 because the C
        // locale takes ',' as the thousands separator.
        EXPECT_FLOAT_EQ(Enter(dialog, QString::fromLatin1(c.text), c.perMinute), c.expected) << c.text;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.text;
    }
    // Accepted entries raise no message box at all.
    EXPECT_TRUE(script.Dialogs().empty());
}

TEST_F(dlgRateTest, RefusedEntriesKeepTheDialogOpen) {
    struct Case {
        const char* text;
        bool adcMax;
        QString message;
        int style;
    } cases[] = {
        {"", true, QStringLiteral("Incorrect Sampling Rate Value!"), MB_OK | MB_ICONEXCLAMATION},
        {"abc", false, QStringLiteral("Incorrect Sampling Rate Value!"), MB_OK | MB_ICONEXCLAMATION},
        {"inf", false, QStringLiteral("Incorrect Sampling Rate Value!"), MB_OK | MB_ICONEXCLAMATION},
        {"0", true, QStringLiteral("\"Sampling Rate\" must be in range from 0,01 /min to 1 kHz!"), MB_OK},
        {"1001", true, QStringLiteral("\"Sampling Rate\" must be in range from 0,01 /min to 1 kHz!"), MB_OK},
    };
    for (const Case& c : cases) {
        // Each case reads its boxes from a DialogScript made for it and expects exactly one.
        DialogScript local;
        dlgRate dialog;
        dialog.ShowRate(10);
        dialog.ADCMax = c.adcMax;
        Enter(dialog, QString::fromLatin1(c.text), false);
        // A refusal leaves Rate at the starting 10 and the dialog not accepted.
        EXPECT_FLOAT_EQ(dialog.Rate, 10) << c.text;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.text;
        ASSERT_EQ(local.Dialogs().size(), 1u) << c.text;
        EXPECT_EQ(local.Dialogs()[0].Text, c.message);
        // Text that is no number gets an exclamation icon; a number outside the range gets a plain
        // OK box.
        EXPECT_EQ(local.Dialogs()[0].Style, c.style);
        EXPECT_EQ(local.Dialogs()[0].Title, QStringLiteral("Quillmeter"));
        // After a refusal the whole entry is selected, so the next typing replaces it.
        EXPECT_EQ(dialog.txtRate->selectedText(), dialog.txtRate->text());
    }
}

TEST_F(dlgRateTest, KeyFilterRefusesWhatIsNoPositiveNumber) {
    dlgRate dialog;
    dialog.txtRate->clear();
    dialog.txtRate->setFocus();
    // Keys are sent one by one: the digits and the single decimal point pass, the letter and the
    // minus sign are dropped, which leaves "1.5".
    for (const char* keys : {"1", "a", ".", "-", "5"}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(keys));
        QApplication::sendEvent(dialog.txtRate, &press);
    }
    EXPECT_EQ(dialog.txtRate->text(), QStringLiteral("1.5"));

    // Delete types no character (X11 sends it as the text 127): it must edit, not be refused.
    dialog.txtRate->setCursorPosition(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QApplication::sendEvent(dialog.txtRate, &del);
    // With the cursor at the start, Delete removes the "1" and leaves ".5".
    EXPECT_EQ(dialog.txtRate->text(), QStringLiteral(".5"));
}

TEST_F(dlgRateTest, GetCustomRateGivesTheStartingValueAfterCancel) {
    float rate = 2.5f;
    // The timer fires once GetCustomRate's modal dialog is running, so the lambda drives that
    // dialog; a refused entry followed by Cancel must leave the caller's value as it was.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<dlgRate*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->txtRate->setText(QStringLiteral("x"));
        dialog->cmdOk->click();  // refused
        dialog->cmdCancel->click();
    });
    dlgRate::GetCustomRate(rate, true);
    EXPECT_FLOAT_EQ(rate, 2.5f);

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<dlgRate*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->txtRate->setText(QStringLiteral("30"));
        dialog->optTime[1]->setChecked(true);
        dialog->cmdOk->click();
    });
    dlgRate::GetCustomRate(rate, true);
    // 30 per minute comes back as 30 / 60 = 0.5.
    EXPECT_FLOAT_EQ(rate, 0.5f);
}
