// The plug-in's object and lock count when no server defines one: a program
// that links a driver's classes directly (the tests do) counts them here. A
// plug-in's server (QUILL_DRIVER_SERVER) defines its own, which takes over.
#include "DriverComponent.h"

__attribute__((weak)) ServerLocks& DriverServerLocks() {
    static ServerLocks locks;
    return locks;
}
