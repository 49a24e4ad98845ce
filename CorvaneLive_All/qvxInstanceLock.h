// One CorvaneLive per data folder keeps the rack and the devices: the
// instance that holds this lock. The lock is the kernel's on an open file,
// so it goes with the process however the process ends; a crash leaves
// nothing stale behind (an empty file at most, which the next holder takes
// over). The holder removes the file when it ends as it should.
#pragma once

#include <string>

class qvxInstanceLock {
public:
    // Tries to take the lock on the file (created when missing); empty path:
    // nothing to lock, and the lock counts as held.
    explicit qvxInstanceLock(const std::string& path);
    ~qvxInstanceLock();
    qvxInstanceLock(const qvxInstanceLock&) = delete;
    qvxInstanceLock& operator=(const qvxInstanceLock&) = delete;

    // False when another holder (another CorvaneLive) has it.
    bool held() const { return m_bHeld; }

private:
    int m_fd = -1;          // the locked file while this holds it; else -1
    bool m_bHeld = false;
    std::string m_path;     // the file this holds the lock on, removed at the end; empty while none
};
