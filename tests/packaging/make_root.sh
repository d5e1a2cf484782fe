#!/usr/bin/env bash
# Makes a throwaway root that dpkg --root can install the packages into and run their
# maintainer scripts in (chrooted, as on a real machine): the host's own shell, core tools,
# Perl, adduser with the shadow tools and PAM, and deb-systemd-helper/-invoke, with their
# libraries; systemctl is a stub (no systemd runs here) and /run/systemd/system says it runs.
# Usage: make_root.sh ROOT
set -euo pipefail
root="$1"
here="$(cd "$(dirname "$0")" && pwd)"

copy_program() {
    local program="$1" library
    mkdir -p "$root$(dirname "$program")"
    cp -L "$program" "$root$program"
    for library in $(ldd "$program" 2>/dev/null | grep -o '/[^ ]*'); do
        if [ ! -e "$root$library" ]; then
            mkdir -p "$root$(dirname "$library")"
            cp -L "$library" "$root$library"
        fi
    done
}

mkdir -p "$root"/{usr/bin,usr/sbin,usr/lib,usr/lib64,etc,tmp,run/systemd/system,dev}
mkdir -p "$root"/var/{lib/dpkg/{info,updates,triggers},log}
for dir in bin sbin lib lib64; do
    ln -s "usr/$dir" "$root/$dir"
done
mknod -m 666 "$root/dev/null" c 1 3 2>/dev/null || : >"$root/dev/null"
chmod 1777 "$root/tmp"
for program in /usr/bin/sh /usr/bin/dash /usr/bin/getent /usr/bin/install /usr/bin/find \
    /usr/bin/chown /usr/bin/chmod /usr/bin/rm /usr/bin/rmdir /usr/bin/cut /usr/bin/mkdir \
    /usr/bin/cat /usr/bin/ln /usr/bin/ls /usr/bin/stat /usr/bin/sed /usr/bin/readlink /usr/bin/id /usr/bin/chfn \
    /usr/bin/perl /usr/sbin/useradd /usr/sbin/groupadd /usr/sbin/userdel /usr/sbin/groupdel \
    /usr/sbin/nologin; do
    copy_program "$program"
done
# The modules of perl-base, which adduser and deb-systemd-helper use.
perl_base="$(perl -e 'print grep { m{/perl-base$} } @INC')"
mkdir -p "$root$(dirname "$perl_base")"
cp -a "$perl_base" "$root$perl_base"
mkdir -p "$root/usr/share/perl5/Debian"
cp /usr/share/perl5/Debian/AdduserCommon.pm "$root/usr/share/perl5/Debian/"
cp /usr/sbin/adduser /usr/sbin/deluser "$root/usr/sbin/"
ln -s deluser "$root/usr/sbin/delgroup"
cp /usr/bin/deb-systemd-helper /usr/bin/deb-systemd-invoke "$root/usr/bin/"
cp "$here/systemctl-stub" "$root/usr/bin/systemctl"
cp /etc/adduser.conf /etc/deluser.conf /etc/login.defs "$root/etc/"
# chfn, which adduser runs for the account's description, goes through PAM.
cp -a /etc/pam.d /etc/security "$root/etc/"
pam_modules="$(dirname "$(readlink -f "$(dpkg -L libpam-modules | grep -m1 '/pam_unix\.so$')")")"
for module in "$pam_modules"/*.so; do
    copy_program "$module"
done
printf 'root:x:0:0:root:/root:/bin/sh\n' >"$root/etc/passwd"
printf 'root:x:0:\n' >"$root/etc/group"
printf 'root:*:19000:0:99999:7:::\n' >"$root/etc/shadow"
printf 'root:*::\n' >"$root/etc/gshadow"
chmod 640 "$root/etc/shadow" "$root/etc/gshadow"
: >"$root/var/lib/dpkg/status"
