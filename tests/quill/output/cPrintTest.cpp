// The printer set-up: the default printer before any dialog, the PDF printer
// always on offer, a confirmed choice in force, a cancelled one changing nothing.
#include "cPrint.h"
#include "dlgPrintSetup.h"

#include <QComboBox>
#include <QPageSize>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class cPrintTest : public ::testing::Test {
protected:
    void TearDown() override { cPrint::SetAnswer(nullptr); }
};

TEST_F(cPrintTest, TheDefaultPrinterIsInForceBeforeAnyDialogAndPdfIsAlwaysOffered) {
    const QStringList names = cPrint::PrinterNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.back(), QStringLiteral("Print to PDF file"));
    const QString preferred = QPrinterInfo::defaultPrinterName();
    cPrint setup;
    EXPECT_EQ(setup.DeviceName(), preferred.isEmpty() ? cPrint::PdfPrinterName : preferred);
    EXPECT_GT(setup.PaperSize(), -1);
    EXPECT_TRUE(setup.Orientation() == DMORIENT_PORTRAIT || setup.Orientation() == DMORIENT_LANDSCAPE);
}

TEST_F(cPrintTest, ConfirmedChoiceIsKeptAndCancelChangesNothing) {
    cPrint setup;
    const QString printer = cPrint::PdfPrinterName;
    cPrint::SetAnswer([&](dlgPrintSetup& dialog) {
        dialog.cboPrinter->setCurrentIndex(dialog.cboPrinter->findText(printer));
        dialog.cboPaper->setCurrentIndex(dialog.cboPaper->findData(static_cast<int>(QPageSize::A5)));
        dialog.optLandscape->click();
        dialog.cmdOk->click();
        return dialog.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(setup.ShowPrint());
    EXPECT_EQ(setup.DeviceName(), printer);
    EXPECT_EQ(setup.PaperSize(), QPageSize::A5);
    EXPECT_EQ(setup.Orientation(), DMORIENT_LANDSCAPE);

    // The next dialog opens on that choice; Cancel leaves it.
    cPrint::SetAnswer([&](dlgPrintSetup& dialog) {
        EXPECT_EQ(dialog.ChosenPaperSize(), QPageSize::A5);
        EXPECT_TRUE(dialog.optLandscape->isChecked());
        dialog.cboPaper->setCurrentIndex(dialog.cboPaper->findData(static_cast<int>(QPageSize::Letter)));
        dialog.optPortrait->click();
        dialog.cmdCancel->click();
        return dialog.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(setup.ShowPrint());
    EXPECT_EQ(setup.DeviceName(), printer);
    EXPECT_EQ(setup.PaperSize(), QPageSize::A5);
    EXPECT_EQ(setup.Orientation(), DMORIENT_LANDSCAPE);
}

// The set-up is kept for the whole run while its owner window comes and goes:
// a closed owner must not be used as the parent of the next dialog.
TEST_F(cPrintTest, AClosedOwnerWindowIsNotUsedForTheNextDialog) {
    cPrint setup;
    QWidget* parent = reinterpret_cast<QWidget*>(1);
    cPrint::SetAnswer([&](dlgPrintSetup& dialog) {
        parent = dialog.parentWidget();
        return false;
    });
    {
        QWidget owner;
        setup.SethwndOwner(&owner);
        EXPECT_FALSE(setup.ShowPrint());
        EXPECT_EQ(parent, &owner);
    }
    EXPECT_FALSE(setup.ShowPrint());
    EXPECT_EQ(parent, nullptr);
}

}  // namespace
