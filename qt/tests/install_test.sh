#!/usr/bin/env bash
# The README's install after what scripts/run builds: the program's target alone, then the install into a temporary
# prefix. Checks that the desktop finds the program, its menu entry and its icon where it looks for them.
set -eu
build=${1:?usage: install_test.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# What only a full build makes is not there after scripts/run, which builds the program's target alone.
rm -f "$build/packaging/changelog.gz" "$build/packaging/tarnwick.1.gz"
cmake --build "$build" --target tarnwick >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: the install stopped"; exit 1; }

test -x "$prefix/bin/tarnwick" || { echo "FAIL: no bin/tarnwick"; exit 1; }
entry=$prefix/share/applications/tarnwick.desktop
grep -qx 'Exec=tarnwick' "$entry" || { echo "FAIL: the menu entry does not start tarnwick"; exit 1; }
grep -qx 'Icon=tarnwick' "$entry" || { echo "FAIL: the menu entry names no icon"; exit 1; }
for size in 16 32 48 256; do
    test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/tarnwick.png" || { echo "FAIL: no ${size}px icon"; exit 1; }
done
test -s "$prefix/share/icons/hicolor/scalable/apps/tarnwick.svg" || { echo "FAIL: no scalable icon"; exit 1; }
test -s "$prefix/share/metainfo/example.quelvane.Tarnwick.metainfo.xml" || { echo "FAIL: no AppStream metainfo"; exit 1; }
test -s "$prefix/share/man/man1/tarnwick.1.gz" || { echo "FAIL: no manual page"; exit 1; }
gzip -t "$prefix/share/doc/tarnwick/changelog.gz" || { echo "FAIL: no changelog"; exit 1; }
test -s "$prefix/share/doc/tarnwick/copyright" || { echo "FAIL: no copyright"; exit 1; }
# nothing but the program's own files
extra=$(find "$prefix" -type f | grep -vE '/bin/tarnwick$|/applications/tarnwick\.desktop$|/apps/tarnwick\.(png|svg)$|/metainfo/example\.quelvane\.Tarnwick\.metainfo\.xml$|/doc/tarnwick/(copyright|changelog\.gz)$|/man1/tarnwick\.1\.gz$' || true)
[ -z "$extra" ] || { echo "FAIL: unexpected files installed: $extra"; exit 1; }
echo "installed: $(find "$prefix" -type f | wc -l) files"
