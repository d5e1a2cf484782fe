#!/usr/bin/env bash
# Installs, upgrades, removes and purges the two packages with dpkg in a throwaway root, where
# dpkg runs their maintainer scripts chrooted as on a machine (make_root.sh), and checks what
# each step leaves: the server's user, folders, settings, units and logs.
# Usage: package_scripts_test.sh BUILD_DIR
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
    echo "package_scripts_test: skipped: dpkg --root runs the scripts chrooted, as root only"
    exit 77
fi
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C LANG=C
unset LANGUAGE
failures=0
fail() {
    echo "package_scripts_test: $*" >&2
    failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: a failed check is reported and the sequence goes on.
check() {
    local description="$1"
    shift
    "$@" || fail "$description"
}

# Made by the test debian_packages (build_packages.sh), which CTest runs first.
pkg="$build/test-packages"
server_deb="$(ls "$pkg"/cdp31400-appserver_*.deb)"
desktop_deb="$(ls "$pkg"/cdp31400-desktop_*.deb)"
version="$(dpkg-deb -f "$server_deb" Version)"
# The upgrade: the same package under a later version.
dpkg-deb -R "$server_deb" "$work/next"
sed -i "s/^Version: .*/Version: $version+next/" "$work/next/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/next" "$work/next.deb" >/dev/null

root="$work/root"
bash "$here/make_root.sh" "$root"
dpkg_root() {
    # The dependencies are the host's libraries, which the scripts do not use.
    dpkg --root="$root" --force-depends --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1 ||
        { tail -n 30 "$work/dpkg.log" >&2; fail "dpkg $* failed"; }
}
in_root() { chroot "$root" "$@"; }
calls() { cat "$root/var/log/systemctl.calls" 2>/dev/null; }
forget_calls() { rm -f "$root/var/log/systemctl.calls"; }
active() { [ -e "$root/run/stub-units/$1" ]; }
owner_mode() { in_root stat -c '%U:%G %a' "$1"; }
user_exists() { in_root getent passwd cdp31400 >/dev/null; }
group_exists() { in_root getent group cdp31400 >/dev/null; }
main_link=/etc/systemd/system/multi-user.target.wants/cdp31400-appserver.service
instance_link=/etc/systemd/system/multi-user.target.wants/cdp31400-appserver@b.service

# Installation: the user, the folders, the settings, the unit enabled and started.
dpkg_root -i "$server_deb"
check "no system user cdp31400" user_exists
check "the user is not a system account" \
    test "$(in_root getent passwd cdp31400 | cut -d: -f3)" -lt 1000
check "/var/lib/cdp31400: $(owner_mode /var/lib/cdp31400)" \
    test "$(owner_mode /var/lib/cdp31400)" = "cdp31400:cdp31400 750"
check "/var/log/cdp31400: $(owner_mode /var/log/cdp31400)" \
    test "$(owner_mode /var/log/cdp31400)" = "root:cdp31400 750"
check "appserver.ini: $(owner_mode /etc/cdp31400/appserver.ini)" \
    test "$(owner_mode /etc/cdp31400/appserver.ini)" = "root:cdp31400 640"
check "the unit was not enabled" test -L "$root$main_link"
check "the unit was not started" active cdp31400-appserver.service
check "the logrotate file is not installed" test -f "$root/etc/logrotate.d/cdp31400-appserver"

# The administrator's site: own settings, the database password, a TLS key, a second instance
# running, a database and a log.
mkdir -p "$root/etc/cdp31400"
echo "; the site's own" >>"$root/etc/cdp31400/appserver.ini"
echo "PGPASSWORD=secret" >"$root/etc/cdp31400/appserver.env"
echo "key" >"$root/etc/cdp31400/server.key"
cp "$root/etc/cdp31400/appserver.ini" "$root/etc/cdp31400/appserver-b.ini"
mkdir -p "$(dirname "$root$instance_link")"
ln -s /usr/lib/systemd/system/cdp31400-appserver@.service "$root$instance_link"
mkdir -p "$root/run/stub-units"
: >"$root/run/stub-units/cdp31400-appserver@b.service"
in_root install -o cdp31400 -g cdp31400 -m 0600 /dev/null /var/lib/cdp31400/cdp31400.db
echo "a line" >"$root/var/log/cdp31400/appserver.log"

# Upgrade: the running server and the running instance restarted, the settings untouched.
forget_calls
dpkg_root -i "$work/next.deb"
check "the upgrade did not restart the server: $(calls | tr '\n' ';')" \
    grep -qx "restart cdp31400-appserver.service" <(calls)
check "the upgrade did not restart the running instance: $(calls | tr '\n' ';')" \
    grep -qx "restart cdp31400-appserver@b.service" <(calls)
check "the upgrade stopped the server" active cdp31400-appserver.service
check "the upgrade changed the site's settings" \
    grep -q "the site's own" "$root/etc/cdp31400/appserver.ini"

# Removal: the server and its instance stopped; settings, user, database and logs stay.
forget_calls
dpkg_root -r cdp31400-appserver
check "the removal left the server running" eval '! active cdp31400-appserver.service'
check "the removal left the instance running" eval '! active cdp31400-appserver@b.service'
check "the removal left the program" test ! -e "$root/usr/lib/cdp31400/bin/appserver"
check "the removal took the settings" test -f "$root/etc/cdp31400/appserver.env"
check "the removal took the user" user_exists
check "the removal took the database" test -f "$root/var/lib/cdp31400/cdp31400.db"

# Purge: settings (password, key), logs, user, links and logrotate file gone; database kept.
dpkg_root -P cdp31400-appserver
check "the purge left /etc/cdp31400: $(ls -A "$root/etc/cdp31400" 2>/dev/null | tr '\n' ' ')" \
    test ! -e "$root/etc/cdp31400"
check "the purge left /var/log/cdp31400" test ! -e "$root/var/log/cdp31400"
check "the purge left the user" eval '! user_exists'
check "the purge left the group" eval '! group_exists'
check "the purge left the enable link" test ! -e "$root$main_link" -a ! -L "$root$main_link"
check "the purge left the instance's enable link" test ! -L "$root$instance_link"
check "the purge left the logrotate file" test ! -e "$root/etc/logrotate.d/cdp31400-appserver"
check "the purge left deb-systemd-helper's state: $(ls -R "$root/var/lib/systemd" 2>/dev/null | tr '\n' ' ')" \
    test -z "$(find "$root/var/lib/systemd" -name 'cdp31400*' 2>/dev/null)"
check "the purge took the database" test -f "$root/var/lib/cdp31400/cdp31400.db"

# A new installation takes the kept database over, though its owner's account is gone and the
# new user's number may differ; a file of an account that exists stays that account's.
chown 4242:4242 "$root/var/lib/cdp31400/cdp31400.db"
in_root install -m 0600 /dev/null /var/lib/cdp31400/root-file
dpkg_root -i "$server_deb"
check "the kept database is not the new user's: $(owner_mode /var/lib/cdp31400/cdp31400.db)" \
    test "$(owner_mode /var/lib/cdp31400/cdp31400.db)" = "cdp31400:cdp31400 600"
check "the installation took root's file: $(owner_mode /var/lib/cdp31400/root-file)" \
    test "$(owner_mode /var/lib/cdp31400/root-file)" = "root:root 600"

# With the desktop package beside it, the server's purge keeps the shell's settings; the
# desktop's purge takes them.
dpkg_root -i "$desktop_deb"
check "hostapp.ini: $(owner_mode /etc/cdp31400/hostapp.ini)" \
    test "$(owner_mode /etc/cdp31400/hostapp.ini)" = "root:root 644"
dpkg_root -P cdp31400-appserver
check "the server's purge took the shell's settings" test -f "$root/etc/cdp31400/hostapp.ini"
check "the server's purge left its settings" test ! -e "$root/etc/cdp31400/appserver.ini"
dpkg_root -P cdp31400-desktop
check "the desktop's purge left /etc/cdp31400" test ! -e "$root/etc/cdp31400"
check "the desktop's purge left its files" test ! -e "$root/usr/lib/cdp31400"

# A site with the earlier single package cdp31400 and its server running. apt removes that
# package before it installs the two that replace it; the new server is started in place of the
# one the removal left running, with the site's user and settings.
root="$work/old-root"
bash "$here/make_root.sh" "$root"
mkdir -p "$work/old/DEBIAN"
dpkg-deb -x "$server_deb" "$work/old"
dpkg-deb -x "$desktop_deb" "$work/old"
rm -rf "$work/old/etc" "$work/old/usr/share/doc"
cat >"$work/old/DEBIAN/control" <<CONTROL
Package: cdp31400
Version: 1.0
Architecture: $(dpkg-deb -f "$server_deb" Architecture)
Maintainer: $(dpkg-deb -f "$server_deb" Maintainer)
Description: the earlier package that held the server and the shell
CONTROL
cat >"$work/old/DEBIAN/postinst" <<'SCRIPT'
#!/bin/sh
set -e
if [ "$1" = configure ]; then
    getent passwd cdp31400 >/dev/null ||
        adduser --system --group --home /var/lib/cdp31400 --no-create-home cdp31400 >/dev/null
    install -d -o cdp31400 -g cdp31400 -m 0770 /var/lib/cdp31400
    install -d -o cdp31400 -g cdp31400 -m 0750 /var/log/cdp31400
    install -d -m 0755 /etc/cdp31400
    [ -e /etc/cdp31400/appserver.ini ] ||
        install -m 0640 -g cdp31400 /usr/share/cdp31400/examples/appserver.ini /etc/cdp31400/
fi
SCRIPT
chmod 0755 "$work/old/DEBIAN/postinst"
dpkg-deb --root-owner-group -b "$work/old" "$work/old.deb" >/dev/null
dpkg_root -i "$work/old.deb"
old_uid="$(in_root getent passwd cdp31400 | cut -d: -f3)"
echo "; the site's own" >>"$root/etc/cdp31400/appserver.ini"
mkdir -p "$(dirname "$root$main_link")" "$root/run/stub-units"
ln -s /usr/lib/systemd/system/cdp31400-appserver.service "$root$main_link"
: >"$root/run/stub-units/cdp31400-appserver.service"
dpkg_root -r cdp31400
forget_calls
dpkg_root -i "$server_deb" "$desktop_deb"
check "the server left running by the earlier package was not restarted: $(calls | tr '\n' ';')" \
    grep -qx "restart cdp31400-appserver.service" <(calls)
check "the replacement is not running" active cdp31400-appserver.service
check "the replacement made another user" \
    test "$(in_root getent passwd cdp31400 | cut -d: -f3)" = "$old_uid"
check "the replacement lost the site's settings" \
    grep -q "the site's own" "$root/etc/cdp31400/appserver.ini"
check "/var/log/cdp31400 after the replacement: $(owner_mode /var/log/cdp31400)" \
    test "$(owner_mode /var/log/cdp31400)" = "root:cdp31400 750"
# dpkg alone may hold both for a moment: the new packages take the old one's files over.
dpkg_root -P cdp31400-appserver cdp31400-desktop
dpkg_root -i "$work/old.deb"
# dpkg leaves the old one deconfigured, broken by the new ones, and says so, until it goes.
dpkg --root="$root" --force-depends --log=/dev/null --auto-deconfigure -i "$server_deb" \
    "$desktop_deb" >>"$work/dpkg.log" 2>&1 || true
dpkg_root -r cdp31400
for package in cdp31400-appserver cdp31400-desktop; do
    check "$package is not installed beside the earlier package" \
        test "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "$package")" = \
        "install ok installed"
done
for file in /usr/lib/cdp31400/bin/appserver /usr/lib/cdp31400/bin/hostapp \
    /usr/lib/cdp31400/modules/PKG_CDP31400.so /usr/lib/systemd/system/cdp31400-appserver.service; do
    check "removing the earlier package took $file" test -f "$root$file"
done

if [ "$failures" -ne 0 ]; then
    echo "package_scripts_test: $failures failed checks" >&2
    exit 1
fi
echo "package_scripts_test: install, upgrade, remove and purge behave"
