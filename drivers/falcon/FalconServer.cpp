// The Falcon plug-in: its identity and entry points.
#include "DriverServer.h"
#include "Falcon.h"

constexpr DriverIdentity FalconIdentity{
    "Falcon", "_Falcon", MakeGuid("{9E3B5F21-4D66-4C8B-B2F3-7A1C0D4E8F01}"),
    MakeGuid("{9E3B5F21-4D66-4C8B-B2F3-7A1C0D4E8F02}"), "NORVIK", MakeGuid("{9E3B5F21-4D66-4C8B-B2F3-7A1C0D4E8F03}"),
    1, 0, "Falcon board driver", "\\Norvik", 1, 0, 0, false};

QUILL_DRIVER_SERVER(FalconIdentity, Falcon)
