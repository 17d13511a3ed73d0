/*
 * Binds the mouse-position module to the ADC driver interface: each override forwards to the free
 * functions of mCursor_XY on the shared CursorState, and the identity below registers the class
 * with the driver server.
 */
#include "Cursor_XY.h"

#include "DriverServer.h"
#include "dlgCursor_XY.h"
#include "mCursor_XY.h"

#include <cmath>

namespace {

constexpr DriverIdentity CursorIdentity{
    "Cursor_XY",
    "_Cursor_XY",
    MakeGuid("{B2720BB4-3314-11D7-B688-BC9357456D32}"),
    MakeGuid("{E89FFB30-0D00-11D9-B68B-EA29C8090C21}"),
    "ZurozuZUZ",
    MakeGuid("{B2720BB2-3314-11D7-B688-BC9357456D32}"),
    1,
    1,
    "Zevize DOD Driver",
    "\\ZurozuZUZ",
    3,
    2,
    0,
    true,
};

}  // namespace

QUILL_DRIVER_SERVER(CursorIdentity, Cursor_XY)

Cursor_XY::Cursor_XY() : ADCDriver(CursorIdentity, CursorState()) {}

void Cursor_XY::InitChannelTable() { ::InitChannelTable(state_); }

// Rounds the base class's unit scale to a whole number, halves to even under the default rounding
// mode.
float Cursor_XY::GetUnitScale(std::int16_t Index) { return std::nearbyint(ADCDriver::GetUnitScale(Index)); }

std::int16_t Cursor_XY::ReadChannel(std::int16_t Index) { return ::ReadChannel(Index); }

std::vector<std::int16_t> Cursor_XY::ReadFrame() { return ::ReadFrame(state_); }

void Cursor_XY::AcquireFrame(std::int64_t, const std::int16_t* list, std::int32_t count, std::int16_t* frame) {
    ::AcquireFrame(list, count, frame);
}

bool Cursor_XY::ShowSettingsDialog() {
    dlgCursor_XY dialog(SetupCaption());
    dialog.exec();
    // The dialog only shows information, so false is returned whichever way it was closed.
    return false;
}
