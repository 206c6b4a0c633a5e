// What a UUCP lock file says about its owner. Peers write the pid as
// ASCII (HDB: "%10d\n"; some without the padding or the newline) or, the
// older habit, as a 4-byte binary int in the machine's byte order.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace locks {

// No pid on any Linux system is above this (the kernel's PID_MAX_LIMIT).
const long PID_LIMIT = 4194304;
// The length of an HDB lock: ten characters and a newline.
const size_t HDB_LOCK_SIZE = 11;

enum class LockText {
    PID,     // a pid from 1 to PID_LIMIT
    EMPTY,   // nothing written yet
    GARBAGE, // anything else, including a number that is no pid
};

struct LockOwner {
    LockText text;
    pid_t pid; // 0 unless text is PID
};

// Reads the first `size` bytes of a lock file.
LockOwner parse_lock_text(const char* bytes, size_t size);

} // namespace locks
