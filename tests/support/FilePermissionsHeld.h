// A file's permission bits for a test that runs as root: while the guard
// lives, the calling thread has no power to read or write past a file's
// mode, so a read-only or unreadable file behaves as it does for any user.
// Only the calling thread's effective set changes (capabilities are per
// thread), and the guard puts it back; for any other user it does nothing.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

class FilePermissionsHeld {
public:
    FilePermissionsHeld() {
        if (::geteuid() != 0) return;
        header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            ADD_FAILURE() << "the thread's capabilities cannot be read";
            return;
        }
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        held_ = ::syscall(SYS_capset, &header_, reduced) == 0;
        if (!held_) ADD_FAILURE() << "the thread's capabilities cannot be reduced";
    }
    ~FilePermissionsHeld() {
        if (held_) ::syscall(SYS_capset, &header_, saved_);
    }
    FilePermissionsHeld(const FilePermissionsHeld&) = delete;
    FilePermissionsHeld& operator=(const FilePermissionsHeld&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool held_ = false;
};
