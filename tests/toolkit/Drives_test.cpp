/*
 * Runs a table of mount entries through qon::isUserVolume and compares each answer with the
 * entry's listed flag. The entries are chosen so that neither the mount point nor the file system
 * type settles the answer alone. A wrong answer does not stop the loop, so one run shows every
 * entry that fails.
 */
#include "toolkit/Drives.h"

#include <gtest/gtest.h>

namespace {

// Entries as mount tables give them, on desktops, servers, containers and with snaps.
TEST(Drives, TheDriveListOffersTheVolumesUsersKeepFilesOn)
{
    struct Case {
        const char* root;
        const char* type;
        const char* device;
        bool listed;
    };
    // Read the entries in pairs to see what they pin down. A tmpfs counts on /tmp but not on /run
    // or /dev/shm; an overlay counts as / but not on /mnt/layer; a vfat counts on a stick under
    // /media but not on /boot/efi. /media/me/snapimage is refused though it lies beside the stick,
    // and fuse.sshfs is accepted where other fuse types are not.
    for (const Case& c : {
             Case{"/", "ext4", "/dev/sda2", true},
             Case{"/", "overlay", "overlay", true}, // a container's root
             Case{"/home", "btrfs", "/dev/nvme0n1p3", true},
             Case{"/media/me/USB STICK", "vfat", "/dev/sdb1", true},
             Case{"/run/media/me/CAMERA", "exfat", "/dev/sdc1", true},
             Case{"/mnt/share", "nfs4", "nas:/export/share", true},
             Case{"/mnt/win", "cifs", "//server/images", true},
             Case{"/home/me/remote", "fuse.sshfs", "me@host:/data", true},
             Case{"/tmp", "tmpfs", "tmpfs", true},
             Case{"/data", "xfs", "/dev/mapper/vg-data", true},
             Case{"/proc", "proc", "proc", false},
             Case{"/sys/fs/cgroup", "tmpfs", "tmpfs", false},
             Case{"/sys/fs/cgroup/unified", "cgroup2", "cgroup2", false},
             Case{"/dev/shm", "tmpfs", "tmpfs", false},
             Case{"/run", "tmpfs", "tmpfs", false},
             Case{"/run/lock", "tmpfs", "tmpfs", false},
             Case{"/run/user/1000", "tmpfs", "tmpfs", false},
             Case{"/run/user/1000/doc", "fuse.portal", "portal", false},
             Case{"/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse", false},
             Case{"/snap/core22/1380", "squashfs", "/dev/loop3", false},
             Case{"/snap/firefox/4173", "fuse.squashfuse", "squashfuse", false},
             Case{"/media/me/snapimage", "fuse", "snapfuse", false},
             Case{"/var/lib/lxcfs", "fuse.lxcfs", "lxcfs", false},
             Case{"/var/lib/docker/overlay2/0a1b/merged", "overlay", "overlay", false},
             Case{"/mnt/layer", "overlay", "overlay", false},
             Case{"/boot/efi", "vfat", "/dev/sda1", false},
             Case{"/tmp/.mount_AppXyz", "fuse.App", "App.AppImage", false},
             Case{"/proc/sys/fs/binfmt_misc", "binfmt_misc", "binfmt_misc", false},
         }) {
        // The root and type in the message tell which entry failed, as all share this line.
        EXPECT_EQ(qon::isUserVolume(QString::fromUtf8(c.root), c.type, c.device), c.listed) << c.root << " " << c.type;
    }
}

} // namespace
