// The converter manager a case bound goes with the case: the next one binds
// its own, and the plug-ins it loaded can be unloaded once their objects are
// gone (the test main does that as each case ends).
#pragma once

#include "CreateSelector.h"

namespace quilltest {

inline void ReleaseSelector() {
    if (Selector) Selector->Release();
    Selector = nullptr;
}

}  // namespace quilltest
