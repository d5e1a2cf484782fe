#!/usr/bin/env bash
# The two packages of one build, as dpkg-deb and lintian see them: their fields and files, no
# file in both, the server's without any graphical library however deep its dependencies go,
# the guides where the unit's Documentation= points, and no lintian error.
# Usage: package_contents_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
failures=0
fail() {
    echo "package_contents_test: $*" >&2
    failures=$((failures + 1))
}

# Made by the test debian_packages (build_packages.sh), which CTest runs first.
pkg="$build/test-packages"
debs=("$pkg"/*.deb)
[ "${#debs[@]}" -eq 2 ] || fail "one build gives ${#debs[@]} packages: ${debs[*]##*/}"
server="$(ls "$pkg"/cdp31400-appserver_*_*.deb)"
desktop="$(ls "$pkg"/cdp31400-desktop_*_*.deb)"

# package  field  what it must hold
while read -r deb field needed; do
    value="$(dpkg-deb -f "${!deb}" "$field")"
    case ", $value," in
    *", $needed"[,\ ]*) ;;
    *) fail "$deb: $field lacks $needed: $value" ;;
    esac
done <<'TABLE'
server Depends libqt6core6
server Depends libqt6sql6
server Depends libqt6sql6-sqlite
server Depends libqt6sql6-psql
server Depends adduser
server Breaks cdp31400
server Replaces cdp31400
desktop Depends libqt6widgets6
desktop Depends libqt6gui6
desktop Depends libqt6printsupport6
desktop Depends libqt6sql6-sqlite
desktop Depends libqt6sql6-psql
desktop Depends qt6-qpa-plugins
desktop Depends libqt6svg6
desktop Depends fonts-dejavu-core
desktop Breaks cdp31400
desktop Replaces cdp31400
TABLE
for deb in server desktop; do
    for field in Maintainer Description Version Section Priority; do
        [ -n "$(dpkg-deb -f "${!deb}" "$field")" ] || fail "$deb: no $field"
    done
    [ "$(dpkg-deb -f "${!deb}" Description | wc -l)" -gt 2 ] || fail "$deb: no long description"
done

dpkg-deb -c "$server" | awk '{print $6}' | sort >"$work/server.files"
dpkg-deb -c "$desktop" | awk '{print $6}' | sort >"$work/desktop.files"
while read -r deb file; do
    grep -qx "$file" "$work/$deb.files" || fail "$deb lacks $file"
done <<'TABLE'
server ./usr/bin/appserver
server ./usr/lib/cdp31400/bin/appserver
server ./usr/lib/cdp31400/appserver/libhost_core.so
server ./usr/lib/systemd/system/cdp31400-appserver.service
server ./usr/lib/systemd/system/cdp31400-appserver@.service
server ./etc/logrotate.d/cdp31400-appserver
server ./usr/share/cdp31400/examples/appserver.ini
server ./usr/share/cdp31400/examples/nginx-appserver.conf
server ./usr/share/doc/cdp31400-appserver/admin-guide.md
server ./usr/share/doc/cdp31400-appserver/wire-protocol.md
server ./usr/share/doc/cdp31400-appserver/copyright
server ./usr/share/doc/cdp31400-appserver/changelog.gz
server ./usr/share/man/man1/appserver.1.gz
desktop ./usr/bin/hostapp
desktop ./usr/lib/cdp31400/bin/hostapp
desktop ./usr/lib/cdp31400/libhost.so
desktop ./usr/lib/cdp31400/libhost_core.so
desktop ./usr/lib/cdp31400/modules/PKG_CDP31400.so
desktop ./usr/share/cdp31400/reports/CDP31401.json
desktop ./usr/share/cdp31400/reports/CDP31402.json
desktop ./usr/share/cdp31400/reports/CDP31403.json
desktop ./usr/share/cdp31400/examples/hostapp.ini
desktop ./usr/share/applications/cdp31400.desktop
desktop ./usr/share/icons/hicolor/scalable/apps/cdp31400.svg
desktop ./usr/share/doc/cdp31400-desktop/planner-guide.md
desktop ./usr/share/doc/cdp31400-desktop/copyright
desktop ./usr/share/doc/cdp31400-desktop/changelog.gz
desktop ./usr/share/man/man1/hostapp.1.gz
TABLE
# dpkg refuses to install two packages that hold the same file; folders may be shared.
shared="$(comm -12 "$work/server.files" "$work/desktop.files" | grep -v '/$' || true)"
[ -z "$shared" ] || fail "files in both packages: $shared"
if grep -q 'hostapp\|PKG_CDP31400\|libhost\.so' "$work/server.files"; then
    fail "the server's package holds the shell: $(grep 'hostapp\|PKG_CDP31400\|libhost\.so' "$work/server.files")"
fi
if grep -q 'appserver' "$work/desktop.files"; then
    fail "the desktop's package holds the server: $(grep appserver "$work/desktop.files")"
fi

dpkg-deb -x "$server" "$work/server"
dpkg-deb -x "$desktop" "$work/desktop"
# The guides where the units' Documentation= points.
for unit in "$work"/server/usr/lib/systemd/system/*.service; do
    for url in $(sed -n 's/^Documentation=//p' "$unit"); do
        [ -f "$work/server${url#file://}" ] || fail "${unit##*/} points to $url, which is not there"
    done
done

# A graphical library is one of these, or depends on one of these.
gui='^(libqt6(gui|widgets|printsupport|opengl|svg|xcbqpa|waylandclient)6|qt6-qpa-plugins|libgl1|libegl1|libgles2|libglx0|libopengl0|libx11-6|libxcb1|libxkbcommon0|libwayland-client0|libgtk-3-0|libgdk-pixbuf-2.0-0|libfontconfig1|libfreetype6|libdrm2|libgbm1|libcairo2|libpango-1.0-0|mesa-.*|fonts-.*)$'
# The server's programs and libraries link no graphical library...
for elf in $(find "$work/server" -type f \( -name '*.so*' -o -perm -u+x \)); do
    readelf -h "$elf" >/dev/null 2>&1 || continue
    needed="$(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
    if grep -Eq 'Qt6(Gui|Widgets|PrintSupport|OpenGL|Svg)|libGL|libEGL|libX|libxcb|libxkb|libwayland|libgtk' <<<"$needed"; then
        fail "${elf#"$work"/server} links a graphical library: $(echo $needed)"
    fi
    [ -z "$(readelf -S "$elf" | grep -E '\.debug_|\.symtab')" ] ||
        fail "${elf#"$work"/server} is not stripped"
done
# ...and nothing its Depends pull in, recursively, is one: the packages a minimal Debian would
# have to install for it, from apt's view of Debian 12.
closure() {
    local depends
    depends="$(dpkg-deb -f "$1" Depends | sed 's/([^)]*)//g; s/|/,/g; s/,/ /g')"
    # shellcheck disable=SC2086
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances $depends | grep -v '^ ' | sort -u
}
closure "$server" >"$work/server.closure" || fail "apt-cache cannot resolve the server's Depends"
closure "$desktop" >"$work/desktop.closure" || fail "apt-cache cannot resolve the desktop's Depends"
pulled="$(grep -E "$gui" "$work/server.closure" || true)"
[ -z "$pulled" ] || fail "the server's package pulls graphical libraries: $(echo $pulled)"
# The same check finds them where they are.
for library in libqt6gui6 libqt6widgets6 libx11-6; do
    grep -qx "$library" "$work/desktop.closure" || fail "the desktop's closure lacks $library"
done
[ "$(wc -l <"$work/server.closure")" -gt 10 ] || fail "the server's closure is too small to be real"

# lintian: no error (warnings are listed).
lintian --tag-display-limit 0 "$server" "$desktop" >"$work/lintian.log" 2>&1 || true
if grep -q '^E: ' "$work/lintian.log"; then
    fail "lintian errors: $(grep '^E: ' "$work/lintian.log")"
fi
grep '^W: ' "$work/lintian.log" >&2 || true

if [ "$failures" -ne 0 ]; then
    echo "package_contents_test: $failures failed checks" >&2
    exit 1
fi
echo "package_contents_test: $(basename "$server") and $(basename "$desktop") are as they should be"
