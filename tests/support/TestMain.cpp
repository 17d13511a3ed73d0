// Shared main of every test program: headless Qt, and a private registry
// file per process so no test ever touches the user's settings.
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QUILL_BIN_DIR", QUILL_BUILD_BIN_DIR, 0);
    setenv("QUILL_SOURCE_DIR", QUILL_SOURCE_ROOT, 0);
    QTemporaryDir home;  // removed when the tests end
    const QString config = home.path() + "/config";
    QDir().mkpath(config);
    setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    setenv("QUILLMETER_REGISTRY", (config + "/registry.db").toLocal8Bit().constData(), 1);
    setenv("QUILL_TEST_TMP", home.path().toLocal8Bit().constData(), 1);
    QStandardPaths::setTestModeEnabled(true);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
