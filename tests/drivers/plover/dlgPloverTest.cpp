// The chemiluminometer's dialog on its own: texts in both languages, the
// port label, a stored filter that is not in the list, Cancel.
#include "WindowTitle.h"
#include "dlgPlover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Builds dlgPlover directly from a settings object, a port number and an optional save callback.
// The tests check its texts in Russian and English, that its width fits the title, and how Ok and
// Cancel treat the settings, and they save screenshots of both versions next to the plugin path.
TEST(dlgPlover, SpeaksEnglishOrRussian) {
    PloverSettings settings;
    // Built with both flags true, the dialog's port label names COM3; the English one below, with
    // both false and the same port, shows no port.
    dlgPlover russian("Plover Setup (v1.0.0)", settings, true, 3, nullptr, true);
    EXPECT_EQ(russian.lblPort->text(), QStringLiteral("Порт: COM3"));
    EXPECT_EQ(russian.chkThermo->text(), QStringLiteral("&Термостат (37 °C)"));
    EXPECT_EQ(russian.cboBlender->itemText(0), QStringLiteral("Выкл."));
    EXPECT_EQ(russian.cboBlender->itemText(1), QStringLiteral("Медленно"));
    EXPECT_EQ(russian.cboBlender->itemText(2), QStringLiteral("Быстро"));
    EXPECT_EQ(russian.cmdCancel->text(), QStringLiteral("Отмена"));
    dlgPlover english("Plover Setup (v1.0.0)", settings, false, 3, nullptr, false);
    EXPECT_EQ(english.lblPort->text(), "Port:");
    EXPECT_EQ(english.lblBlender->text(), "&Blender:");
    EXPECT_EQ(english.lblFilter->text(), "&Filter:");
    EXPECT_EQ(english.cmdOk->text(), "Ok");
    // Wide enough in either language for the caption in the title bar.
    for (dlgPlover* dialog : {&russian, &english}) {
        // Activating the layout sizes the dialog before its width is compared with the caption's
        // title-bar width.
        dialog->layout()->activate();
        EXPECT_GE(dialog->width(), TitleBarWidth(dialog->windowTitle()));
    }
    // For review, in the build's "screenshots" folder.
    const QString folder = QFileInfo(QStringLiteral(PLUGIN_PATH)).absolutePath() + QStringLiteral("/../../screenshots");
    QDir().mkpath(folder);
    russian.show();
    EXPECT_TRUE(russian.grab().save(folder + QStringLiteral("/plover-setup-russian.png")));
    english.show();
    EXPECT_TRUE(english.grab().save(folder + QStringLiteral("/plover-setup.png")));
}

TEST(dlgPlover, OkAppliesAndSavesCancelKeeps) {
    PloverSettings settings;
    settings.Filter = 4;  // not in the list
    settings.Blender = 2;
    int saved = 0;
    {
        dlgPlover dialog("x", settings, false, 0, [&] { ++saved; }, false);
        // A Filter of 4 matches no list entry, so nothing is selected, while Blender 2 selects
        // index 2.
        EXPECT_EQ(dialog.cboFilter->currentIndex(), -1);
        EXPECT_EQ(dialog.cboBlender->currentIndex(), 2);
        dialog.chkThermo->click();
        // Cancel leaves the settings untouched and does not call the save callback, although
        // Thermo was ticked.
        dialog.cmdCancel->click();
        EXPECT_EQ(saved, 0);
        EXPECT_FALSE(settings.Thermo);
    }
    dlgPlover dialog("x", settings, false, 0, [&] { ++saved; }, false);
    dialog.chkThermo->click();
    // Ok copies the dialog's values into settings and calls the callback once; with no filter
    // selected, Filter becomes 0.
    dialog.cmdOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "no filter selected reads as 0 and closes";
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(settings.Thermo);
    EXPECT_EQ(settings.Filter, 0);
    EXPECT_EQ(settings.Blender, 2);
}

}  // namespace
