// The one way a written file's bytes are put on the disk and the file given
// its name. Every saved file and recording file is finished here, in one copy
// per process (a plug-in's writers included), so that a test can make the
// system calls fail the way a network file system or a full quota does: at
// sync or close, after every write went through.
#pragma once

#include "PlatformApi.h"

#include <string>

enum class FileCall { Sync, Close, Rename, Mode };

// Creates a new file beside target, in its folder so that the rename stays on
// one file system, made as any new file (the umask applies). Its name is short
// and of its own, whatever target's length, so every name the folder takes
// can be written this way. The descriptor, the name in *written; -1 with
// errno when the folder takes none.
QUILL_PLATFORM_API int CreateFileBeside(const char* target, std::string* written);

// Gives fd, a file being written, the permission bits mode: 0, or the error
// number of the refusal.
QUILL_PLATFORM_API int SetFileMode(int fd, unsigned mode);

// Syncs and closes fd, which is closed either way: 0, or the error number of
// the first refusal, the call it came from in *refusedAt.
QUILL_PLATFORM_API int SyncAndCloseFile(int fd, FileCall* refusedAt = nullptr);

// Syncs and closes fd, the file written, and only when both went through
// renames written over target: 0, or the error number of the first refusal
// (the call in *refusedAt). A refused file keeps its name and the target stays
// as it was.
QUILL_PLATFORM_API int FinishWrittenFile(int fd, const char* written, const char* target,
                                         FileCall* refusedAt = nullptr);

// Test seam: while a call has an error number set, every such call fails with
// it (a mode is left as it was, a close still releases its descriptor, a
// refused rename leaves both names as they were); 0 lets the call through
// again.
QUILL_PLATFORM_API void SetFileCallFailure(FileCall call, int code);
