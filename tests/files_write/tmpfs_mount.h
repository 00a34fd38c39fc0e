// A small tmpfs in a mount namespace of this process's own, so that nothing
// outlives the test, even a crash. Where the system does not let the
// process mount, the tests that need one are skipped with the reason: the
// call that failed and why.
#pragma once

#include <string>

// The steps towards a tmpfs of our own, in the order they are taken.
enum class MountStep {
    UNSHARE_NAMESPACE,  // unshare(CLONE_NEWNS)
    MAKE_ROOT_PRIVATE,  // mount("/", MS_REC | MS_PRIVATE)
    MAKE_FOLDER,        // mkdir of the mount point
    MOUNT_TMPFS,        // mount("tmpfs")
};

// The skip reason for step failing with the errno value error, in English
// whatever the locale: "cannot make / a private mount here: Invalid
// argument (the root is not a mount point)".
std::string mount_failure_reason(MountStep step, int error);

class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& where);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return failure_.empty(); }
    // Why there is no tmpfs; empty when mounted.
    const std::string& failure() const { return failure_; }
    bool make_read_only();

private:
    std::string where_;
    std::string failure_;
};
