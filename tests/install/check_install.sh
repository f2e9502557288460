#!/usr/bin/env bash
# Checks what a user's system receives: the installed file set, the program
# running from bin/, the desktop entry and AppStream file passing their
# validators, the icons at their sizes, the licence, changelog and manual page
# in Debian's form and, in the package, a stripped binary built hardened.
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
    "share/doc/tressvane/changelog.gz" \
    "share/doc/tressvane/copyright" \
    "share/icons/hicolor/128x128/apps/$app_id.png" \
    "share/icons/hicolor/256x256/apps/$app_id.png" \
    "share/icons/hicolor/48x48/apps/$app_id.png" \
    "share/man/man1/tressvane.1.gz" \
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
# Categories: exactly one of the desktop menus' main categories, so menus list it once.
main_categories=" AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings System Utility "
mains=0
for category in $(sed -n 's/^Categories=//p' "$prefix/share/applications/$app_id.desktop" | tr ';' ' '); do
    [[ "$main_categories" == *" $category "* ]] && mains=$((mains + 1))
done
[ "$mains" = 1 ] || { echo "the desktop entry names $mains main categories"; exit 1; }

doc=$prefix/share/doc/tressvane
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    { echo "copyright is not in the machine-readable format"; exit 1; }
# gzip -9n: no flags (no file name), no time stamp, best compression (XFL 2).
for gz in "$doc/changelog.gz" "$prefix/share/man/man1/tressvane.1.gz"; do
    header=$(od -An -tx1 -N9 "$gz" | tr -d ' \n')
    [ "$header" = 1f8b08000000000002 ] || { echo "$gz is not compressed with gzip -9n: $header"; exit 1; }
done
newest=$(zcat "$doc/changelog.gz" | sed -n 1p)
[[ "$newest" == "tressvane ($version) "* ]] ||
    { echo "the changelog's newest entry is not $version"; exit 1; }
man_page=$(zcat "$prefix/share/man/man1/tressvane.1.gz")
grep -q '^\.TH TRESSVANE 1 .*"Tressvane '"$version"'"' <<< "$man_page" || { echo "manual page header lacks $version"; exit 1; }
for word in -help -version TVX_TEST_DB peptide_tressvane.db; do
    grep -q -- "$word" <<< "$man_page" || { echo "manual page does not mention $word"; exit 1; }
done
if command -v man > /dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/tressvane.1.gz" 2>&1 > /dev/null)
    [ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
fi

if [ "$mode" = deb ]; then
    program=$prefix/bin/tressvane
    # Read whole before matching: grep -q would stop the reader early and pipefail report it.
    kind=$(file -b "$program") headers=$(readelf -hlW "$program") dynamic=$(readelf -dW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q ', stripped' <<< "$kind" || { echo "bin/tressvane is not stripped: $kind"; exit 1; }
    grep -q GNU_RELRO <<< "$headers" || { echo "bin/tressvane is built without RELRO"; exit 1; }
    grep -q 'DYN (Position-Independent Executable' <<< "$headers" || { echo "bin/tressvane is not position independent"; exit 1; }
    grep -q BIND_NOW <<< "$dynamic" || { echo "bin/tressvane is built without BIND_NOW"; exit 1; }
    # Fortify leaves a mark only where it had a size to check at run time, so
    # the stack protector (from the same flags) stands in for both.
    grep -q '__stack_chk_fail@' <<< "$symbols" || { echo "bin/tressvane is built without the stack protector"; exit 1; }
fi
echo "$mode layout ok ($app_id $version)"
