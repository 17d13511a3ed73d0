// The system calls that put a written file's bytes on the disk and give the
// file its name. Every saved file and recording file is finished through
// them, in one copy per process (a plug-in's writers included), so that a test
// can make them fail the way a network file system or a full quota does: at
// sync or close, after every write went through.
#pragma once

#include "PlatformApi.h"

// As fsync(2), close(2) and rename(2): 0, or -1 with errno set. A failed close
// has released the descriptor all the same.
QUILL_PLATFORM_API int SyncFileDescriptor(int fd);
QUILL_PLATFORM_API int CloseFileDescriptor(int fd);
QUILL_PLATFORM_API int RenameFile(const char* from, const char* to);

// Test seam: while a call has an error number set, every such call fails with
// it (a close still releases its descriptor, a refused rename leaves both
// names as they were); 0 lets the call through again.
enum class FileCall { Sync, Close, Rename };
QUILL_PLATFORM_API void SetFileCallFailure(FileCall call, int code);
