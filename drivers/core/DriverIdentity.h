// The fixed identity of one driver plug-in: its class, default interface,
// type library, settings group and file version.
#pragma once

#include "Guid.h"

#include <QString>

struct DriverIdentity {
    const char* ClassName;             // e.g. "Usage"; "_" shows as "-"
    const char* DefaultInterfaceName;  // "_" + ClassName
    CLSID ClassId;
    IID DefaultInterfaceId;
    const char* LibraryName;
    GUID LibraryId;
    WORD LibraryMajor;
    WORD LibraryMinor;
    const char* LibraryHelp;
    const char* Group;  // settings group below Software\Tesk\ADC, e.g. "\ZurozuZUZ"
    int Major;          // version of the library file
    int Minor;
    int Revision;
    bool HasIADC3;
};

// The display name: the class name with every "_" replaced by "-".
inline QString DisplayName(const DriverIdentity& identity) {
    return QString::fromUtf8(identity.ClassName).replace('_', '-');
}

inline QString ProgId(const DriverIdentity& identity) {
    return QString::fromUtf8(identity.LibraryName) + "." + QString::fromUtf8(identity.ClassName);
}
