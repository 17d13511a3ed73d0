// One build of the DSP-board driver: NORVIK_BUILD 0 Kestrel, 1 Merlin, 2 Hobby.
#include "DriverServer.h"
#include "Kestrel.h"

namespace {

// One identity per build, in NORVIK_BUILD order (0 Kestrel, 1 Merlin, 2 Hobby); each row's first
// name must stay equal to a NorvikModels row name, since the model is chosen by display name.
constexpr DriverIdentity Identities[] = {
    {"Kestrel", "_Kestrel", MakeGuid("{8D2A4E10-3C55-4B7A-A1E2-6F0B9C3D7E01}"),
     MakeGuid("{8D2A4E10-3C55-4B7A-A1E2-6F0B9C3D7E02}"), "NorvikISA", MakeGuid("{8D2A4E10-3C55-4B7A-A1E2-6F0B9C3D7E03}"),
     1, 0, "DSP board driver", "\\Norvik", 1, 0, 0, false},
    {"Merlin", "_Merlin", MakeGuid("{8D2A4E10-3C55-4B7A-A1E2-6F0B9C3D7E11}"),
     MakeGuid("{8D2A4E10-3C55-4B7A-A1E2-6F0B9C3D7E12}"), "NorvikISA", MakeGuid("{8D2A4E10-3C55-4B7A-A1E2-6F0B9C3D7E13}"),
     1, 0, "DSP board driver", "\\Norvik", 1, 0, 0, false},
    {"Hobby", "_Hobby", MakeGuid("{8D2A4E10-3C55-4B7A-A1E2-6F0B9C3D7E21}"),
     MakeGuid("{8D2A4E10-3C55-4B7A-A1E2-6F0B9C3D7E22}"), "NorvikISA", MakeGuid("{8D2A4E10-3C55-4B7A-A1E2-6F0B9C3D7E23}"),
     1, 0, "DSP board driver", "\\Norvik", 1, 0, 0, false},
};

// A NORVIK_BUILD outside 0..2 indexes past the array, which this constant expression rejects when
// compiling.
constexpr const DriverIdentity& Identity = Identities[NORVIK_BUILD];

class BuildDriver final : public Kestrel {
public:
    // Fixes the build's identity and keeps the default library source.
    BuildDriver() : Kestrel(Identity) {}
};

}  // namespace

QUILL_DRIVER_SERVER(Identity, BuildDriver)
