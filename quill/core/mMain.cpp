#include "mMain.h"

#include "CreateSelector.h"
#include "DialogService.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "IADC.h"
#include "ProgramSettings.h"
#include "frmSplash.h"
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

QString Folder;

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

// The converter the user kept as the default is opened and probed at start-up,
// so recording can begin without the selection dialog; one that no longer
// loads or answers is forgotten, so the next start does not stumble over it.
void RestoreStoredADC(const std::function<void(const QString&)>& status) {
    if (!Selector) {
        ProgramSettings.ADCName.clear();
        ProgramSettings.DefaultADC = 0;
        return;
    }
    if (ProgramSettings.ADCName.isEmpty() || ProgramSettings.DefaultADC == 0) return;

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
        MsgBox(QStringLiteral("Unable load driver \"") + ProgramSettings.ADCName + QStringLiteral("\"!\r\n") + reason,
               MB_OK | MB_ICONEXCLAMATION, QStringLiteral("ADC driver!"));
        ProgramSettings.ADCName.clear();
        ProgramSettings.DefaultADC = 0;
        return;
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
        MsgBox(QStringLiteral("Device not detected!\r\n") + reason, MB_OK | MB_ICONEXCLAMATION,
               DriverADCName() + QStringLiteral(" driver"));
        SetDriver(nullptr);
        ProgramSettings.ADCName.clear();
        ProgramSettings.DefaultADC = 0;
    }
}

}  // namespace

QString ProgramFolder() { return Folder; }

QWidget* Main(const StartOptions& options) {
    AppTitle = QStringLiteral("Quillmeter");
    Folder = options.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options.ProgramFolder;

    if (!CheckComponents()) return nullptr;

    // Single instance per user.
    const QString instance =
        options.InstanceName.isEmpty() ? AppTitle + QLatin1Char('-') + UserNameText() : options.InstanceName;
    if (KnockAtRunningInstance(instance)) return nullptr;

    InitRegistry();
    InitFormats(AppTitle);
    InitGDI();
    InitDocumentDefaults();
    InitHelpFile(Folder);

    // The splash closes itself on a key press, so it is reached
    // through a guard.
    auto* splash = new frmSplash;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmSplash> guard(splash);
    auto status = [&guard](const QString& text) {
        if (guard) guard->SetStatus(text);
    };
    splash->show();
    status(QStringLiteral("Loading Convsel..."));
    QApplication::processEvents();
    CreateSelector(Folder);

    RestoreStoredADC(status);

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

bool CheckComponents(const QString& widgetsLibrary) {
    GetOSVersion();
    // The widgets library the program runs with, and a display to show it on.
    const bool present = !widgetsLibrary.isEmpty() && QFileInfo::exists(widgetsLibrary) &&
                         qobject_cast<QApplication*>(QCoreApplication::instance()) &&
                         QGuiApplication::primaryScreen() != nullptr;
    if (present) return true;
    MsgBox(QStringLiteral("Please, reinstal program!"), MB_OK | MB_ICONEXCLAMATION, AppTitle);
    return false;
}

bool CheckComponents() { return CheckComponents(WidgetsLibraryFile()); }

void InitHelpFile(const QString& folder) {
    const QStringList found =
        QDir(folder).entryList({QStringLiteral("quill*.chm")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    if (!found.isEmpty()) HelpFile = QDir(folder).filePath(found.first());
}

void AppExit() {
    SaveSettings();
    FreeGDI();
}
