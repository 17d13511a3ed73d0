// The library itself: its start procedure, its object count and its own type
// library ("Convsel" 2.1 with _ADCSelector, ADCSelector, ADCSelector___v0).
#pragma once

#include "ITypeLib.h"
#include "ServerLocks.h"

// Dispatch identifiers of the members of _ADCSelector.
inline constexpr DISPID DispidItem = 0;  // the default member
inline constexpr DISPID DispidMajor = 1;
inline constexpr DISPID DispidMinor = 2;
inline constexpr DISPID DispidRevision = 3;
inline constexpr DISPID DispidCount = 4;
inline constexpr DISPID DispidDevices = 5;
inline constexpr DISPID DispidLastError = 6;

// Objects, class factories and locks alive; DllCanUnloadNow says yes at 0.
extern ServerLocks ConvselLocks;

// Start of the library on first use: paths, the manager's registry key and
// the driver list. Runs once per load of the library.
void Main();

// A new reference to the library's own type library.
HRESULT LoadConvselTypeLib(ITypeLib** library);
