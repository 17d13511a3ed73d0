// Shared main of every test program: headless Qt, and a private registry
// file per process so no test ever touches the user's settings; each case
// then starts from empty folders and settings of its own.
#include "ComModule.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Qt's own settings (the file dialog's QtProject.conf) are in the native
// format, whose folder is kept apart from the ini format's; in test mode both
// would otherwise be under the user's home.
void UseSettingsFolder(const QString& folder) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

// Each case (and each repeat of it) finds the process as a new one would be:
// what an earlier case wrote to disk or stored as settings is gone before its
// fixture is made, and a driver's state, which outlives the driver's objects,
// goes with the plug-in once they are all released.
class FreshCase : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        QDir(quilltest::CasesRoot()).removeRecursively();
        QDir(quilltest::CaseSettingsRoot()).removeRecursively();
        const QString settings = quilltest::CaseSettingsFolder();
        // The variable too, so that a program a case starts shares its store.
        setenv("QUILLMETER_REGISTRY", (settings + "/registry.db").toLocal8Bit().constData(), 1);
        RegUseStore({});
        // The companion programs' ini files, and the settings class the tests
        // read them with, in the case's folder.
        setenv("XDG_CONFIG_HOME", settings.toLocal8Bit().constData(), 1);
        UseSettingsFolder(settings);
    }
    // After the fixture is gone: the plug-ins whose objects were all released
    // are unloaded, so the next case loads them afresh.
    void OnTestEnd(const ::testing::TestInfo&) override { CoFreeUnusedLibraries(); }
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QUILL_BIN_DIR", QUILL_BUILD_BIN_DIR, 0);
    setenv("QUILL_SOURCE_DIR", QUILL_SOURCE_ROOT, 0);
    // Removed when the tests end. A test program run again by a case (a death
    // test's fresh child, a child that is killed) ends without its
    // destructors, so its folder lies in the starting program's and goes with
    // that one.
    const QString starter = qEnvironmentVariable("QUILL_TEST_TMP");
    QTemporaryDir home(!starter.isEmpty() && QFileInfo(starter).isDir() ? starter + "/child-XXXXXX"
                                                                         : QDir::tempPath() + "/qt_temp-XXXXXX");
    const QString config = home.path() + "/config";
    QDir().mkpath(config);
    setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    setenv("QUILLMETER_REGISTRY", (config + "/registry.db").toLocal8Bit().constData(), 1);
    setenv("QUILL_TEST_TMP", home.path().toLocal8Bit().constData(), 1);
    QStandardPaths::setTestModeEnabled(true);
    // Also for what runs outside a case's start and end: a death test's child
    // runs its case without them.
    UseSettingsFolder(config);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshCase);  // gtest owns it
    return RUN_ALL_TESTS();
}
