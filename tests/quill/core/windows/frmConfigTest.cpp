// The configuration window: the texts of its tabs, the copy to the
// clipboard and the web pages its pictures open.
#include "Document.h"
#include "ShellOpen.h"
#include "frmConfig.h"

#include <QCoreApplication>
#include <QFileInfo>
#include "mADC.h"
#include "mMain.h"
#include "mSysInfo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test starts outside analysis mode with a converter described by name, base port -1, 12
// bits, one range and two channels. It reads the OS version so the system report has its first
// line, and TearDown turns analysis mode back off for later tests.
class frmConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppTitle = QStringLiteral("Quillmeter");
        AnalysisMode = false;
        ADCInfo = ADCInfoRec{};
        ADCInfo.Name = QStringLiteral("Oscill");
        ADCInfo.BasePort = -1;
        ADCInfo.Bits = 12;
        ADCInfo.Ranges = {QStringLiteral("+/-10 V")};
        ADCInfo.ChannelCount = 2;
        ADCInfo.Channels = {{QStringLiteral("Sine"), 1}, {QStringLiteral("Saw"), 1}};
        GetOSVersion();
    }
    void TearDown() override { AnalysisMode = false; }
};

}  // namespace

TEST_F(frmConfigTest, ConverterTabDescribesTheConverter) {
    const QString text = frmConfig::ConverterText();
    // Base port -1 prints as FFFFh, and the channel lines are indented by two spaces and numbered
    // from 1.
    EXPECT_TRUE(text.startsWith(QStringLiteral("ADC Driver: Oscill\r\nBase Port: FFFFh\r\nResolution: 12 bits\r\n"
                                               "Input ranges: +/-10 V\r\nAnalog-Digital channels: 2\r\n"
                                               "  Ch1: Sine\r\n  Ch2: Saw\r\n\r\nConvsel, v")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nDetected ADC drivers:\r\n")));
    ADCInfo.Ranges << QStringLiteral("+/-5 V") << QStringLiteral("+/-1 V");
    // Several ranges are joined with "; " on a single line.
    EXPECT_TRUE(frmConfig::ConverterText().contains(QStringLiteral("Input ranges: +/-10 V; +/-5 V; +/-1 V\r\n")));
    AnalysisMode = true;
    // In analysis mode the tab holds only this text, with no converter fields.
    EXPECT_EQ(frmConfig::ConverterText(), QStringLiteral("Analysis mode"));
}

TEST_F(frmConfigTest, TabsShowTheirTextsAndCopyPutsItOnTheClipboard) {
    AnalysisMode = true;
    frmConfig window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Configuration Information"));
    EXPECT_EQ(window.lblTitle->text(),
              QStringLiteral("Quillmeter v%1.%2 (Analysis mode)").arg(VersionMajor).arg(VersionMinor));
    EXPECT_TRUE(window.Info.startsWith(QStringLiteral("Product name:\tQuillmeter v")));
    EXPECT_TRUE(window.Info.contains(QStringLiteral("Product version: \t%1.%2.%3\r\n")
                                         .arg(VersionMajor)
                                         .arg(VersionMinor)
                                         .arg(VersionRevision)));
    // The program file by its own name, as it lies in the folder.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(window.Info.contains(QStringLiteral("Original file name: \t") + program + QStringLiteral("\r\n\r\n")))
        << window.Info.toStdString();
    // Tab 1 holds the system report, and Info follows the current tab.
    window.tabInfo->setCurrentIndex(1);
    // The system report (its free-memory figures change from call to call).
    const QString report = SystemReport();
    // Only the first line and the number of CRLFs are compared, not the whole text.
    EXPECT_EQ(window.Info.left(window.Info.indexOf(QLatin1Char('\n'))), report.left(report.indexOf(QLatin1Char('\n'))));
    EXPECT_EQ(window.Info.count(QStringLiteral("\r\n")), report.count(QStringLiteral("\r\n")));
    window.cmdCopy->click();
    // Exactly the report shown, line ends included.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window.Info);
    // Tab 3 lists contacts, each as a name line followed by a WEB line.
    window.tabInfo->setCurrentIndex(3);
    EXPECT_TRUE(window.Info.startsWith(QStringLiteral(" \tTechnical support\r\nWEB:\t")));
    EXPECT_TRUE(window.Info.contains(QStringLiteral(" \tNorvik Ltd.\r\nWEB:\t")));
    // The text box shows Info with each CRLF turned into LF, while Info itself keeps CRLF.
    EXPECT_EQ(window.txtInfo->toPlainText(), QString(window.Info).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(frmConfigTest, PicturesOpenTheWebPages) {
    QStringList opened;
    // The new handler records each address instead of the usual shell open, and the previous one
    // is put back before the check, so later tests open pages as before.
    const ShellOpenHandler previous = SetShellOpenHandler([&opened](const QString& address) { opened << address; });
    frmConfig window;
    window.show();
    QTest::mouseClick(window.imgIcon, Qt::LeftButton);
    QTest::mouseClick(window.imgLogo, Qt::LeftButton);
    SetShellOpenHandler(previous);
    // The icon opens the product's web page and the logo the board maker's, in click order.
    EXPECT_EQ(opened, (QStringList{ProductContact().Web, BoardMakerContact().Web}));
}
