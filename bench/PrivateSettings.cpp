// Linked into every benchmark program: before main runs, the process gets a
// settings folder of its own for the settings store, the companion programs'
// settings files and anything else that keeps per-user configuration, so no
// benchmark reads or writes the user's own. The folder goes when the program
// ends.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

class PrivateSettings {
public:
    PrivateSettings() {
        if (!folder_.isValid()) {
            std::fputs("benchmark: no private settings folder can be made\n", stderr);
            std::exit(1);
        }
        const QByteArray config = QFile::encodeName(folder_.path() + QStringLiteral("/config"));
        QDir().mkpath(folder_.path() + QStringLiteral("/config"));
        setenv("XDG_CONFIG_HOME", config.constData(), 1);
        setenv("QUILLMETER_REGISTRY", (config + "/registry.db").constData(), 1);
    }

private:
    QTemporaryDir folder_;
};

const PrivateSettings settings;

}  // namespace
