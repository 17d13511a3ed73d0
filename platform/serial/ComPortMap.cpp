/*
 * Maps COM port numbers to device paths through one per-user registry string value per port, opens
 * a chosen device, and lists devices a user can pick. ComPortDevice and SetComPortDevice read and
 * write the same key, with value names made by PortName. OpenSerialDevice sends "sim:" names to
 * the simulated-port table and every other name to the terminal device opener.
 */
#include "ComPortMap.h"

#include "Ansi.h"
#include "Registry.h"
#include "SimulatedLine.h"
#include "TermiosLine.h"

#include <QDir>

namespace {

constexpr const char* kMapKey = "Software\\Tesk\\SerialPorts";

// Value name under the map key for a port: port 3 gives "COM3".
std::string PortName(int port) { return "COM" + std::to_string(port); }

}  // namespace

QString ComPortDevice(int port) {
    // COM1 falls back to /dev/ttyS0 and COM8 to /dev/ttyS7.
    const QString fallback = QStringLiteral("/dev/ttyS%1").arg(port - 1);
    if (port < 1 || port > kComPortCount) return {};
    HKEY key = 0;
    // A missing key means the user set nothing, so the default device is answered; only an
    // out-of-range port gives an empty string.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kMapKey, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return fallback;
    std::uint8_t data[512];
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG status = RegQueryValueEx(key, PortName(port), &type, data, &size);
    RegCloseKey(key);
    // A failing read, a non-string type or an empty value also falls back to the default device.
    if (status != ERROR_SUCCESS || type != REG_SZ || size == 0) return fallback;
    // size now holds the stored byte count, so only the stored bytes are converted; surrounding
    // whitespace is trimmed.
    return FromAnsi(reinterpret_cast<const char*>(data), size).trimmed();
}

bool SetComPortDevice(int port, const QString& device) {
    if (port < 1 || port > kComPortCount) return false;
    HKEY key = 0;
    // Creating the key when absent lets the first setting of any port succeed.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kMapKey, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    const QByteArray text = ToAnsi(device);
    const LONG status = RegSetValueEx(key, PortName(port), REG_SZ, reinterpret_cast<const std::uint8_t*>(text.constData()),
                                      DWORD(text.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

QStringList OfferedComDevices() {
    QStringList devices;
    for (int i = 0; i < kComPortCount; ++i) devices << QStringLiteral("/dev/ttyS%1").arg(i);
    const QDir dev("/dev");
    // QDir::System is needed because device nodes are not regular files; names come sorted.
    for (const QString& name : dev.entryList({"ttyUSB*", "ttyACM*"}, QDir::System, QDir::Name))
        devices << dev.filePath(name);
    return devices;
}

std::unique_ptr<SerialLine> OpenSerialDevice(const QString& device, QString* error) {
    // A "sim:" name is looked up only in the simulated-port table, and an open failure is prefixed
    // with the device name.
    if (device.startsWith("sim:")) {
        auto port = FindSimulatedPort(device);
        if (!port) {
            *error = device + ": no such simulated port";
            return nullptr;
        }
        auto line = port->OpenHost(error);
        if (!line) *error = device + ": " + *error;
        return line;
    }
    return TermiosLine::Open(device, error);
}
