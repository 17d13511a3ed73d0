// A case that starts Quill or loads a driver holds one, first made and last
// undone, so that it runs as in a process of its own and leaves the process
// to the next case as a new one would be. Its settings store and folders are
// already the case's own (the test main makes them afresh for each case).
#pragma once

#include "QuillProcess.h"

namespace quilltest {

class FreshProcess {
public:
    FreshProcess() { ResetQuillProcess(); }
    ~FreshProcess() { ResetQuillProcess(); }
    FreshProcess(const FreshProcess&) = delete;
    FreshProcess& operator=(const FreshProcess&) = delete;
};

}  // namespace quilltest
