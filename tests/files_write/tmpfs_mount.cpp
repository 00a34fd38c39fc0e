#include "tmpfs_mount.h"

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

const char* step_words(MountStep step)
{
    switch (step) {
    case MountStep::UNSHARE_NAMESPACE:
        return "cannot have a mount namespace of its own here";
    case MountStep::MAKE_ROOT_PRIVATE:
        return "cannot make / a private mount here";
    case MountStep::MAKE_FOLDER:
        return "cannot make the folder to mount a tmpfs on";
    case MountStep::MOUNT_TMPFS:
        return "cannot mount a tmpfs here";
    }
    return "cannot mount a tmpfs here";
}

// What the errno value means for this step, when more can be said than
// its description.
const char* likely_cause(MountStep step, int error)
{
    if (error == EPERM && step != MountStep::MAKE_FOLDER)
        return "needs CAP_SYS_ADMIN";
    // A change of propagation is refused on anything but a mount point.
    if (error == EINVAL && step == MountStep::MAKE_ROOT_PRIVATE)
        return "the root is not a mount point";
    return nullptr;
}

// Its own mount namespace with / private, taken once for the process;
// empty when it has one, else the reason.
const std::string& private_mounts_failure()
{
    static const std::string failure = [] {
        if (unshare(CLONE_NEWNS) != 0)
            return mount_failure_reason(MountStep::UNSHARE_NAMESPACE, errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return mount_failure_reason(MountStep::MAKE_ROOT_PRIVATE, errno);
        return std::string();
    }();
    return failure;
}

}  // namespace

std::string mount_failure_reason(MountStep step, int error)
{
    // strerrordesc_np, unlike strerror, is never translated.
    const char* description = strerrordesc_np(error);
    std::string reason = std::string(step_words(step)) + ": " +
                         (description ? description : "error " + std::to_string(error));
    if (const char* cause = likely_cause(step, error))
        reason += std::string(" (") + cause + ")";
    return reason;
}

TmpfsMount::TmpfsMount(const std::string& where) : where_(where), failure_(private_mounts_failure())
{
    if (!failure_.empty())
        return;
    if (mkdir(where.c_str(), 0755) != 0)
        failure_ = mount_failure_reason(MountStep::MAKE_FOLDER, errno);
    else if (mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k") != 0)
        failure_ = mount_failure_reason(MountStep::MOUNT_TMPFS, errno);
}

TmpfsMount::~TmpfsMount()
{
    if (mounted())
        umount2(where_.c_str(), MNT_DETACH);
}

bool TmpfsMount::make_read_only()
{
    return mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
