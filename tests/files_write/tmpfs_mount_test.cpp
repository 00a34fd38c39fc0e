#include "tmpfs_mount.h"

#include <gtest/gtest.h>

#include <errno.h>

namespace {

// The reason names the call that failed and the cause its errno points
// to: EINVAL from the private remount of / comes from a root that is not a
// mount point (a chroot, some containers), not from a missing capability.
TEST(TmpfsMountReason, NamesTheFailingCallAndItsCause)
{
    struct Case {
        MountStep step;
        int error;
        const char* reason;
    };
    static const Case cases[] = {
        {MountStep::MAKE_ROOT_PRIVATE, EINVAL,
         "cannot make / a private mount here: Invalid argument (the root is not a mount point)"},
        {MountStep::MAKE_ROOT_PRIVATE, EPERM,
         "cannot make / a private mount here: Operation not permitted (needs CAP_SYS_ADMIN)"},
        {MountStep::UNSHARE_NAMESPACE, EPERM,
         "cannot have a mount namespace of its own here: Operation not permitted "
         "(needs CAP_SYS_ADMIN)"},
        {MountStep::UNSHARE_NAMESPACE, EINVAL,
         "cannot have a mount namespace of its own here: Invalid argument"},
        {MountStep::UNSHARE_NAMESPACE, ENOMEM,
         "cannot have a mount namespace of its own here: Cannot allocate memory"},
        {MountStep::MOUNT_TMPFS, EPERM,
         "cannot mount a tmpfs here: Operation not permitted (needs CAP_SYS_ADMIN)"},
        {MountStep::MOUNT_TMPFS, ENODEV, "cannot mount a tmpfs here: No such device"},
        {MountStep::MAKE_FOLDER, EACCES,
         "cannot make the folder to mount a tmpfs on: Permission denied"},
        {MountStep::MAKE_FOLDER, EPERM,
         "cannot make the folder to mount a tmpfs on: Operation not permitted"},
        {MountStep::MOUNT_TMPFS, 100000, "cannot mount a tmpfs here: error 100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(mount_failure_reason(c.step, c.error), c.reason);
    }
}

}  // namespace
