#!/usr/bin/env bash
# The Debian packages as a user of Debian 12 gets them: installs
# build-packages/*.deb with apt-get into a minimal Debian 12 root, runs the
# tool on a shipped model, builds the examples against the installed -dev
# package with pkg-config and with CMake, checks the udev rule, then purges
# the packages and checks that nothing of them is left.
#
#   packages_test.sh PACKAGES_DIR ROOT SOURCE_DIR
#   packages_test.sh --make-root ROOT     only make ROOT (ahead of the test)
#
# ROOT is made once with debootstrap (with a compiler, cmake and pkg-config)
# and reused by later runs; a purge with --autoremove returns it to that
# state. Needs root (chroot, mount).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
    exec sudo bash "$0" "$@"
fi
make_root_only=
if [ "$1" = --make-root ]; then
    make_root_only=1 root=$2
else
    packages_dir=$(cd "$1" && pwd) root=$2 source=$3
    ls "$packages_dir"/*.deb > /dev/null
fi
our_packages=(libqzdev0 libqzdev-dev qzdev-tools zephalchk)

mkdir -p "$(dirname "$root")"
root=$(cd "$(dirname "$root")" && pwd)/$(basename "$root")

# One run at a time per root.
exec 8> "$root.lock"
flock 8

# Unmounts whatever is mounted in the root, deepest first, on every exit.
unmount_all() {
    local mounts
    mounts=$(awk -v r="$root/" 'index($2, r) == 1 {print $2}' /proc/self/mounts | sort -r)
    for m in $mounts; do
        umount "$m" 2> /dev/null || umount -l "$m"
    done
}
trap unmount_all EXIT
trap 'exit 130' INT TERM
unmount_all

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
# apt-get in the root, its output in ROOT.apt.log (shown when it fails).
apt_in_root() {
    echo "apt-get $*" >> "$root.apt.log"
    # DPkg::Path: the maintainer scripts find the stand-in udevadm below.
    in_root apt-get -q -y -o DPkg::Lock::Timeout=900 -o APT::Install-Recommends=false \
        -o DPkg::Path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" >> "$root.apt.log" 2>&1 ||
        { tail -30 "$root.apt.log"; return 1; }
}
# The root's own /proc and a private /dev/pts for dpkg's terminal log.
mount_in_root() {
    grep -qs " $root/proc " /proc/self/mounts || mount -t proc proc "$root/proc"
    grep -qs " $root/dev/pts " /proc/self/mounts ||
        mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
}

# The Debian mirror this machine's apt uses (QZDEV_DEBIAN_MIRROR overrides).
debian_mirror() {
    local uri
    uri=$(apt-get indextargets --format '$(REPO_URI) $(ORIGIN) $(RELEASE)' 2> /dev/null |
          awk '$2 == "Debian" && $3 == "bookworm" {print $1; exit}')
    echo "${uri:-http://deb.debian.org/debian/}"
}

if [ ! -e "$root/.qzdev-root-ready" ]; then
    start=$SECONDS
    if awk -v r="$root/" 'index($2, r) == 1 {found = 1} END {exit !found}' /proc/self/mounts; then
        echo "still mounted in $root: not removing it" >&2
        exit 1
    fi
    rm -rf "$root"
    mirror=${QZDEV_DEBIAN_MIRROR:-$(debian_mirror)}
    echo "Making a Debian 12 root in $root from $mirror"
    debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.debootstrap.log" 2>&1 ||
        { tail -20 "$root.debootstrap.log"; exit 1; }
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # Nothing installed here starts a service.
    printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    # A root for tests: dpkg need not sync every file it unpacks.
    echo force-unsafe-io > "$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
    mount_in_root
    apt_in_root update
    apt_in_root install g++ make cmake pkg-config
    # What the purge at the end must return the root to.
    in_root dpkg-query -W -f '${Package}\n' | sort > "$root/.qzdev-root-packages"
    touch "$root/.qzdev-root-ready"
    echo "Root made in $((SECONDS - start)) s"
fi
[ -z "$make_root_only" ] || exit 0
mount_in_root
: > "$root.apt.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"

failed=0
fail() { echo "FAILED: $*"; failed=1; }

# What an interrupted run left goes first, so that this run installs and
# removes the packages for itself.
in_root dpkg --configure -a >> "$root.apt.log" 2>&1
left=$(in_root dpkg-query -W -f '${db:Status-Status} ${Package}\n' "${our_packages[@]}" 2> /dev/null |
       awk '$1 != "not-installed" {print $2}' || true)
[ -z "$left" ] || apt_in_root purge $left
apt_in_root autoremove --purge

start=$SECONDS
rm -rf "$root/build-packages" "$root/tmp/examples"
mkdir "$root/build-packages"
cp "$packages_dir"/*.deb "$root/build-packages/"
cp -r "$source/examples" "$root/tmp/examples"
# udev "runs" in the root for the maintainer scripts: its control socket is
# there, and udevadm is a stand-in that notes how it was called.
udevadm_calls=$root/run/udev/udevadm-calls
mkdir -p "$root/run/udev" "$root/usr/local/sbin"
rm -f "$root/run/udev/control" "$udevadm_calls"
perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 1) or die "$!\n"' \
    "$root/run/udev/control"
printf '#!/bin/sh\necho "$*" >> /run/udev/udevadm-calls\n' > "$root/usr/local/sbin/udevadm"
chmod 755 "$root/usr/local/sbin/udevadm"
# The rules are reloaded and applied to the hidraw nodes present.
udev_reloaded() {
    grep -qx 'control --reload-rules' "$udevadm_calls" 2> /dev/null &&
        grep -qx 'trigger --subsystem-match=hidraw --action=change' "$udevadm_calls" ||
        fail "udev's rules not reloaded when $1; udevadm calls: $(cat "$udevadm_calls" 2> /dev/null)"
    rm -f "$udevadm_calls"
}

# Every path of the root but those that apt, dpkg and the test itself
# change; after the purge it must be as it was before the install.
root_paths() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp -o -path ./run \
        -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log \
        -o -path ./build-packages \) -prune -o -print | sort)
}
root_paths > "$root.paths-before"

# A root made a while ago may know only package versions the mirror has
# dropped since: read the mirror again when an install fails.
if ! (cd "$root" && apt_in_root install ./build-packages/*.deb); then
    apt_in_root update
    apt_in_root install ./build-packages/*.deb
fi
echo "Installed in $((SECONDS - start)) s"
udev_reloaded "installed"

# The tool, on a model shipped in the tools package.
version=$(in_root qzdev --version) || fail "qzdev --version"
echo "qzdev --version: $version"
out=$(in_root qzdev list --simulate /usr/share/qzdev/models/zephal-v1.rec) || fail "qzdev list --simulate"
grep -q '^unit 12 0 .* connected=1$' <<< "$out" || fail "qzdev list --simulate printed: $out"
# The panel check's shared libraries resolve from its dependencies.
in_root zephalchk --help > /dev/null || fail "zephalchk --help"

# The examples against the installed -dev package, both ways, run on a model.
in_root sh -c 'cd /tmp/examples && cmake -S . -B build > cmake.log && cmake --build build > build.log' ||
    fail "the examples with CMake"
in_root sh -c 'cd /tmp/examples && cc -std=c99 -Wall -Werror list_inputs.c $(pkg-config --cflags --libs qzdev) -o list_inputs_pc' ||
    fail "the C example with pkg-config"
for program in /tmp/examples/build/list_inputs_c /tmp/examples/build/list_inputs_cpp /tmp/examples/list_inputs_pc; do
    out=$(in_root env QZDEV_SIMULATE=/usr/share/qzdev/models/zephal-v1.rec "$program" 2) || true
    if grep -q '^unit 12 0 ' <<< "$out" && grep -q '^input 12 0 ' <<< "$out"; then
        echo "ok: $program"
    else
        fail "$program printed: $out"
    fi
done

# The udev rule where udev reads it, from the library package.
owner=$(in_root dpkg-query -S /usr/lib/udev/rules.d/70-qzdev.rules 2> /dev/null | cut -d: -f1) || true
[ "$owner" = libqzdev0 ] || fail "/usr/lib/udev/rules.d/70-qzdev.rules is not installed by libqzdev0"

# Purge, and check that nothing of the packages is left: each path they
# installed is gone unless another package still owns it (a shared
# directory), and the root has the packages it had before.
files=$(in_root dpkg-query -L "${our_packages[@]}" | sort -u)
apt_in_root purge --autoremove "${our_packages[@]}"
udev_reloaded "removed"
root_paths | diff "$root.paths-before" - > "$root.paths-diff" ||
    fail "the purge left the root changed (< gone, > new): $(head -20 "$root.paths-diff")"
rm -rf "$root/build-packages" "$root/tmp/examples" "$root/run/udev" "$root/usr/local/sbin/udevadm"
while IFS= read -r path; do
    [ -n "$path" ] && [ "$path" != /. ] || continue
    if [ -e "$root$path" ] || [ -L "$root$path" ]; then
        in_root dpkg-query -S "$path" > /dev/null 2>&1 || fail "left after the purge: $path"
    fi
done <<< "$files"
for p in "${our_packages[@]}"; do
    status=$(in_root dpkg-query -W -f '${db:Status-Status}' "$p" 2> /dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "$p is still $status after the purge"
done
in_root dpkg-query -W -f '${Package}\n' | sort | diff "$root/.qzdev-root-packages" - ||
    fail "the purge did not return the root to the packages it had"
echo "Packages tested in $((SECONDS - start)) s"
exit $failed
