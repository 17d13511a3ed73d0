/*
 * Records once per process, through call_once on DriverMain, that the system answers as NT.
 */
#include "mUtils.h"

#include <mutex>

namespace {
std::once_flag started;
bool winNT = false;
}  // namespace

void DriverMain() { std::call_once(started, CheckOsVersion); }

void CheckOsVersion() { winNT = true; }

bool IsWinNT() { return winNT; }
