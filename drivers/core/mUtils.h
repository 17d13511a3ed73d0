// The driver library's start procedure and the operating-system check. (The
// text of system error codes is the shared SystemErrorText of Formats.h.)
#pragma once

// Runs once per process and plug-in, before the first object is created.
void DriverMain();
void CheckOsVersion();
// Linux answers as the NT family.
bool IsWinNT();
