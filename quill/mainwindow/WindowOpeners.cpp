// The windows of other folders that the main window's commands open. Until a
// window's line is here its command stays disabled (see PostedCommands.h).
#include "Amplifier.h"
#include "PostedCommands.h"

void RegisterWindowOpeners(PostedCommands& openers) {
    // Live monitor (1, 1), channel calculator (2, 1), analysis windows
    // (3, 1..5), notes and printing register here once they exist.
    openers.RegisterPosted(1, 1, [](const OpenerCall& call) { Amplifier::Open(call.Owner, call.Channel); });
}
