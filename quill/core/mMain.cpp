#include "mMain.h"

#include "CreateSelector.h"
#include "DialogService.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "IADC.h"
#include "ProgramSettings.h"
#include "mADC.h"
#include "mSysInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <functional>

#include <dlfcn.h>

QString AppTitle;
QString HelpFile;

namespace {

QString RunFolder;  // the folder the program runs from

// The running instance's window and the socket a second start knocks at.
QPointer<QWidget> MainWindow;
QPointer<QLocalServer> InstanceServer;

void BringForward(QWidget* window) {
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

// True when another instance answered (it then comes to the front).
bool KnockAtRunningInstance(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000)) return false;
    socket.write("raise\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

void ListenForSecondStarts(const QString& name, QWidget* window) {
    MainWindow = window;
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // A socket file left behind by an instance that ended abnormally.
        QLocalServer::removeServer(name);
        if (!server->listen(name)) {
            delete server;
            return;
        }
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            BringForward(MainWindow);
        }
    });
    InstanceServer = server;
}

// Shows what a start-up step found, if it did not pass.
void Tell(const StartNotice& notice) {
    if (!notice && notice.Style != 0) MsgBox(notice.Text, notice.Style, notice.Caption);
}

StartNotice Refusal(const QString& text, const QString& caption) {
    return {false, text, MB_OK | MB_ICONEXCLAMATION, caption};
}

// The converter the user kept as the default is opened and probed at start-up,
// so recording can begin without the selection dialog; one that no longer
// loads or answers is forgotten, so the next start does not stumble over it.
// Passed unless it could not be loaded or was not detected.
StartNotice RestoreStoredADC(const std::function<void(const QString&)>& status) {
    const StartNotice passed{true, {}, 0, {}};
    if (!Selector) {
        ProgramSettings.ADCName.clear();
        ProgramSettings.DefaultADC = 0;
        return passed;
    }
    if (ProgramSettings.ADCName.isEmpty() || ProgramSettings.DefaultADC == 0) return passed;

    status(QStringLiteral("Search for ") + ProgramSettings.ADCName + QStringLiteral("..."));
    QApplication::processEvents();
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = BstrFromQString(ProgramSettings.ADCName);
    IADC* driver = nullptr;
    if (FAILED(Selector->Item(&index, &driver))) driver = nullptr;
    VariantClear(&index);

    if (!driver) {
        BSTR error = nullptr;
        QString reason;
        if (SUCCEEDED(Selector->get_LastError(&error))) reason = QStringFromBstr(error);
        SysFreeString(error);
        const QString name = ProgramSettings.ADCName;
        ProgramSettings.ADCName.clear();
        ProgramSettings.DefaultADC = 0;
        return Refusal(QStringLiteral("Unable load driver \"") + name + QStringLiteral("\"!\r\n") + reason,
                       QStringLiteral("ADC driver!"));
    }

    SetDriver(driver);
    VARIANT_BOOL detected = VARIANT_FALSE;
    Driver->get_Detected(&detected);
    if (detected == VARIANT_FALSE) Driver->Test(&detected);
    if (detected == VARIANT_FALSE) {
        BSTR error = nullptr;
        QString reason;
        if (SUCCEEDED(Driver->get_LastError(&error))) reason = QStringFromBstr(error);
        SysFreeString(error);
        const StartNotice notice =
            Refusal(QStringLiteral("Device not detected!\r\n") + reason, DriverADCName() + QStringLiteral(" driver"));
        SetDriver(nullptr);
        ProgramSettings.ADCName.clear();
        ProgramSettings.DefaultADC = 0;
        return notice;
    }
    return passed;
}

}  // namespace

QString ProgramFolder() { return RunFolder; }

QWidget* Main(const StartOptions& options) {
    AppTitle = QStringLiteral("Quillmeter");
    RunFolder = options.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options.ProgramFolder;

    const StartNotice components = CheckComponents();
    if (!components) {
        Tell(components);
        return nullptr;
    }

    // Single instance per user.
    const QString instance =
        options.InstanceName.isEmpty() ? AppTitle + QLatin1Char('-') + UserNameText() : options.InstanceName;
    if (KnockAtRunningInstance(instance)) return nullptr;

    InitRegistry();
    InitFormats(AppTitle);
    InitGDI();
    InitDocumentDefaults();
    InitHelpFile(RunFolder);

    // The splash closes itself on a key press, so it is reached
    // through a guard.
    QWidget* splash = options.CreateSplash ? options.CreateSplash() : nullptr;
    QPointer<QWidget> guard(splash);
    auto status = [&options, &guard](const QString& text) {
        if (guard && options.SplashStatus) options.SplashStatus(guard, text);
    };
    if (splash) {
        splash->setAttribute(Qt::WA_DeleteOnClose);
        splash->show();
    }
    status(QStringLiteral("Loading Convsel..."));
    QApplication::processEvents();
    CreateSelector(RunFolder);

    Tell(RestoreStoredADC(status));

    // Without a driver the user chooses one. A converter stored without
    // the default mark stays selected in the dialog; it is forgotten only
    // when no converter is chosen.
    if (!Driver) {
        status(QStringLiteral("Select Analog-Digital Converter..."));
        ProgramSettings.DefaultADC = 0;
        SelectADC();
        if (!Driver) ProgramSettings.ADCName.clear();
    } else {
        ReadADCInfo();
    }

    QApplication::processEvents();
    if (AnalysisMode) {
        status(QStringLiteral("Turn Analysis mode ..."));
    } else if (!Driver) {
        status(QStringLiteral("Unloading..."));
        delete guard.data();
        return nullptr;
    } else {
        status(QStringLiteral("Updating ") + DriverADCName() + QStringLiteral("..."));
    }

    status(QStringLiteral("Configuring ") + AppTitle);
    QWidget* window = options.CreateMainWindow ? options.CreateMainWindow() : nullptr;
    if (window) {
        window->show();
        ListenForSecondStarts(instance, window);
    }
    delete guard.data();
    return window;
}

QString WidgetsLibraryFile() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&QWidget::staticMetaObject), &info) == 0 || !info.dli_fname) return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

StartNotice CheckComponents(const QString& widgetsLibrary) {
    GetOSVersion();
    // The widgets library the program runs with, and a display to show it on.
    const bool present = !widgetsLibrary.isEmpty() && QFileInfo::exists(widgetsLibrary) &&
                         qobject_cast<QApplication*>(QCoreApplication::instance()) &&
                         QGuiApplication::primaryScreen() != nullptr;
    if (present) return {true, {}, 0, {}};
    return Refusal(QStringLiteral("Please, reinstal program!"), AppTitle);
}

StartNotice CheckComponents() { return CheckComponents(WidgetsLibraryFile()); }

void InitHelpFile(const QString& folder) {
    const QStringList found =
        QDir(folder).entryList({QStringLiteral("quill*.chm")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    if (!found.isEmpty()) HelpFile = QDir(folder).filePath(found.first());
}

void AppExit() {
    SaveSettings();
    FreeGDI();
}
