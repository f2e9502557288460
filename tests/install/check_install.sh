#!/usr/bin/env bash
# Checks what a user's system receives: the installed file set, the program
# running from bin/, the desktop entry and AppStream file passing their
# validators and the icons at their sizes.
#   check_install.sh install <build dir> <version>   (cmake --install into a scratch prefix)
#   check_install.sh deb <package.deb> <version>      (the Debian package's contents)
set -euo pipefail
mode=$1 source=$2 version=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

if [ "$mode" = deb ]; then
    dpkg-deb -x "$source" "$root"
    prefix=$root/usr
    # Nothing outside /usr.
    others=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
    [ -z "$others" ] || { echo "package installs outside /usr: $others"; exit 1; }
else
    prefix=$root
    cmake --install "$source" --prefix "$prefix" > /dev/null
fi

desktop=$(cd "$prefix/share/applications" && ls -1 *.desktop)
app_id=${desktop%.desktop}
[[ "$app_id" =~ ^[a-z0-9]+(\.[a-z0-9_]+)+$ ]] || { echo "app id is not lower-case reverse DNS: $app_id"; exit 1; }

expected=$(printf '%s\n' \
    "bin/tressvane" \
    "share/applications/$app_id.desktop" \
    "share/icons/hicolor/128x128/apps/$app_id.png" \
    "share/icons/hicolor/256x256/apps/$app_id.png" \
    "share/icons/hicolor/48x48/apps/$app_id.png" \
    "share/metainfo/$app_id.metainfo.xml" | sort)
actual=$(cd "$prefix" && find . -type f | sed 's#^\./##' | sort)
if [ "$expected" != "$actual" ]; then
    echo "installed files differ from the expected set:"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi

out=$("$prefix/bin/tressvane" --version)
[ "$out" = "Tressvane $version" ] || { echo "unexpected --version output: $out"; exit 1; }

desktop-file-validate "$prefix/share/applications/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml"
grep -q "<id>$app_id</id>" "$prefix/share/metainfo/$app_id.metainfo.xml"
grep -q "^Icon=$app_id$" "$prefix/share/applications/$app_id.desktop"
for px in 48 128 256; do
    file -b "$prefix/share/icons/hicolor/${px}x${px}/apps/$app_id.png" | grep -q "$px x $px" ||
        { echo "icon ${px}x${px} has the wrong size"; exit 1; }
done
echo "$mode layout ok ($app_id $version)"
