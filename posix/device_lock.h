// Exclusive use of a serial device, the two ways other Linux programs on
// the line (getty, fax servers, dialers) look for:
//  - the UUCP lock file LCK..<device's base name> in the lock directory
//    ($TOLLSPOT_LOCK_DIR, else /var/lock), holding the owner's pid as ten
//    characters and a newline, created atomically (a temporary file, then
//    link). A lock whose process is gone is stale and is replaced. A lock
//    directory we may not write in is skipped silently: flock still
//    guards the device.
//  - flock(LOCK_EX | LOCK_NB) on the open device.
#pragma once

#include <string>

namespace posix_lock {

// The directory the UUCP locks live in.
std::string lock_directory();
// LCK..<base name of the device>.
std::string lock_path_for(const std::string& device);

struct UucpLock {
    std::string path; // empty while not held
};

// Returns an empty string when the lock is ours (or the directory cannot
// be used), else the reason: "locked by process 1234".
std::string take_uucp_lock(const std::string& device, UucpLock& lock);
// Removes the lock file if it is still ours.
void release_uucp_lock(UucpLock& lock);

// An empty string, or "locked by another process".
std::string take_flock(int fd);

} // namespace posix_lock
