// The live monitor on the real signal generator: channel 1's sine, read as
// single values, fills the sweep between its extremes. A picture of the
// window is saved for review in the build's "screenshots" folder.
#include "Amplifier.h"

#include "../../drivers/DriverHarness.h"

#include "DialogScript.h"
#include "Document.h"
#include "EventWait.h"
#include "FreshProcess.h"
#include "Formats.h"
#include "GDIutils.h"
#include "PictureBox.h"
#include "cRegistry.h"
#include "mADC.h"
#include "mMain.h"

#include <QDir>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

TEST(AmplifierOscill, TheMonitorShowsTheGeneratorsSine) {
    const QString bin = QStringLiteral(QUILL_BUILD_BIN_DIR);
    const QStringList missing = quilltest::MissingFiles(bin, {"Drivers/oscill.adc"});
    if (!missing.isEmpty()) GTEST_SKIP() << "not built: " << missing.join(", ").toStdString();
    quilltest::FreshProcess process;
    // Five periods a second on channel 1, so that a sweep shows a few of them.
    cRegistry settings;
    const QString key = QStringLiteral("Software\\Tesk\\ADC\\VezuzovEVU\\Oscillator");
    settings.CreateKey(HKEY_CURRENT_USER, key);
    const float rate = 5;
    qint32 bits = 0;
    std::memcpy(&bits, &rate, 4);
    settings.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Rate1"), bits);

    QLocale::setDefault(QLocale::c());
    AppTitle = QStringLiteral("Quillmeter");
    InitFormats(AppTitle);
    InitGDI();
    InitDocumentDefaults();
    harness::Driver oscill(bin + "/Drivers/oscill.adc");
    ASSERT_TRUE(oscill);
    oscill.adc->AddRef();
    SetDriver(oscill.adc);
    ReadADCInfo();
    DialogScript dialogs;
    {
        Amplifier window;
        std::int16_t channel = 0;
        window.ShowChannel(channel);
        window.show();
        const SweepPage& previous = window.State.Sweep.Pages[1];
        // Full scale of the 12-bit generator is 2047: the extremes since the
        // start come near both ends once a period has been read.
        ASSERT_TRUE(quilltest::WaitUntil(
            [&] {
                return previous.Count == AmplifierState::SweepLength && window.State.MaxCode > 1800 &&
                       window.State.MinCode < -1800;
            },
            30000))
            << window.State.MinCode << " .. " << window.State.MaxCode;
        std::set<int> rows;
        const QRgb colour = ColorFromRGB(ChannelColors[0]).rgb();
        const QImage& graph = window.pbGraph->Image;
        for (int y = 0; y < graph.height(); ++y)
            for (int x = 0; x < graph.width(); ++x)
                if (graph.pixel(x, y) == colour) rows.insert(y);
        EXPECT_GT(rows.size(), 40u) << "the trace spans the graph's height";
        EXPECT_TRUE(dialogs.Dialogs().empty());

        const QString folder = QDir(bin + "/../screenshots").absolutePath();
        QDir().mkpath(folder);
        EXPECT_TRUE(window.grab().save(folder + "/amplifier-oscill.png"));
        window.cmdCancel->click();
    }
    SetDriver(nullptr);
}
