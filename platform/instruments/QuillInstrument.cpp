// quill-instrument: starts a simulated serial instrument on a
// pseudo-terminal, so the serial drivers can be tried without the
// instrument. With a port name (COM1..COM8) the port is mapped to the
// pseudo-terminal in the user's settings while the command runs.
//   quill-instrument heron|egret|plover [COMn]
#include "ChemiluminometerSimulator.h"
#include "ComPortMap.h"
#include "PhotonHeadSimulator.h"
#include "PtyInstrument.h"
#include "TextLineSimulator.h"

#include <QString>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::unique_ptr<InstrumentSimulator> simulator;
    if (kind == "heron") simulator = std::make_unique<PhotonHeadSimulator>();
    else if (kind == "plover") simulator = std::make_unique<ChemiluminometerSimulator>();
    else if (kind == "egret") simulator = std::make_unique<TextLineSimulator>();
    if (!simulator || argc > 3) {
        std::fprintf(stderr, "usage: quill-instrument heron|egret|plover [COM1..COM8]\n");
        return 2;
    }
    int port = 0;
    if (argc == 3) {
        const QString name = QString::fromLocal8Bit(argv[2]).toUpper();
        bool ok = false;
        port = name.startsWith("COM") ? name.mid(3).toInt(&ok) : 0;
        if (!ok || port < 1 || port > kComPortCount) {
            std::fprintf(stderr, "quill-instrument: %s is not one of COM1..COM8\n", argv[2]);
            return 2;
        }
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before the simulator's thread starts

    PtyInstrument instrument(std::move(simulator));
    QString error;
    if (!instrument.Start(&error)) {
        std::fprintf(stderr, "quill-instrument: %s\n", qPrintable(error));
        return 1;
    }
    const QString previous = port ? ComPortDevice(port) : QString();
    if (port && !SetComPortDevice(port, instrument.SlavePath())) {
        std::fprintf(stderr, "quill-instrument: cannot write the port setting\n");
        return 1;
    }
    std::printf("%s on %s", qPrintable(kind), qPrintable(instrument.SlavePath()));
    if (port) std::printf(" (COM%d)", port);
    std::printf("; Ctrl+C ends it\n");
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    instrument.Close();
    if (port) SetComPortDevice(port, previous);
    return 0;
}
