// Exclusive use of a serial device, the two ways other Linux programs on
// the line (getty, fax servers, dialers) look for:
//  - UUCP lock files in the lock directory ($TOLLSPOT_LOCK_DIR, else
//    /var/lock), each holding the owner's pid as ten characters and a
//    newline, mode 0644, made atomically (a temporary file, then link).
//    A lock whose process is gone is stale and is replaced. A lock we
//    cannot judge (not a regular file, unreadable) or a stale lock we
//    cannot remove refuses the device: we never run beside a peer's lock
//    or without our own, except when the lock directory does not exist
//    at all (then flock alone guards the device).
//  - flock(LOCK_EX | LOCK_NB) on the open device.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace locks {

// The directory the UUCP locks live in.
std::string lock_directory();

// The lock file names (LCK..ttyS1) that guard a device, given as the path
// the user named and as its real path (symlinks resolved):
//  - LCK..<base name of the real path>, the filesystem standard's rule;
//  - for a device in a subfolder of /dev also the other common habit,
//    the path below /dev with / turned into _ (/dev/pts/0: LCK..0 and
//    LCK..pts_0);
//  - the same for the path as given, when it is another one (peers that
//    do not resolve /dev/modem lock LCK..modem).
std::vector<std::string> lock_names_for(const std::string& given, const std::string& real);

struct UucpLock {
    std::vector<std::string> paths; // the lock files held
    // The file they all name, kept open: a lock path that leads to this
    // device and inode is ours, without reading it again.
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// Takes every named lock, or none. Returns an empty string when they are
// ours (or there is no lock directory), else the reason, such as
// "locked by process 1234".
std::string take_uucp_lock(const std::vector<std::string>& names, UucpLock& lock);
// Removes the lock files that are still ours and forgets them.
void release_uucp_lock(UucpLock& lock);
// Removes the lock files that are still ours, keeping the list (no
// memory is freed): for a signal handler's clean-up. Async-signal-safe.
void remove_uucp_lock_files(const UucpLock& lock);
// Closes the file and empties the list, removing nothing.
void forget_uucp_lock(UucpLock& lock);

// An empty string, or "locked by another process".
std::string take_flock(int fd);

} // namespace locks
