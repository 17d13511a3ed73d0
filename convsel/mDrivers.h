// Driver discovery of the converter manager: the plug-ins in the Drivers
// folder beside convsel.so, found once per process by their type libraries.
#pragma once

#include "Guid.h"

#include <QString>

#include <vector>

class ITypeLib;

// One accepted driver class.
struct DriverEntry {
    QString Name;       // display name: ClassName with "_" replaced by "-"
    QString ClassName;  // class name in the plug-in's type library
    QString LibName;    // name of that type library
    QString Path;       // full path of the plug-in file
    CLSID Clsid;        // from the component registry, else from the type library
    QString ProgId;     // LibName + "." + ClassName
};

// Convsel's version, also written to the manager's registry key.
inline constexpr std::int16_t ConvselMajor = 2;
inline constexpr std::int16_t ConvselMinor = 0;
inline constexpr std::int16_t ConvselRevision = 9;

// HKEY_CURRENT_USER key of the manager and, below it, of the drivers.
inline constexpr char ManagerKey[] = "Software\\Tesk\\ADC";

// Module state, one per loaded library.
extern QString ManagerFolder;  // folder of convsel.so, without a trailing "/"
extern QString DriversFolder;  // ManagerFolder + "/Drivers"
extern std::vector<DriverEntry> DriverList;  // in discovery order; its size is DriverCount

std::int32_t DriverCount();

void InitPaths();
// Writes the marker and the manager's values unless the marker is already "Convsel".
void WriteManagerKey();
void EnumDrivers();
void ClearDrivers();
void ScanTypeLib(ITypeLib* library, const QString& path);
void AddDriverClass(ITypeLib* library, UINT index, const QString& path);
