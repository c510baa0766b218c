#!/usr/bin/env bash
# The Debian package: made from the build folder given, its file list and control fields checked,
# lintian without errors, the desktop entry and AppStream file valid; then unpacked into a temporary
# root, where the programs answer --help and --version, and the launcher starts the program on a
# freshly seeded data folder through to its login panel (on a virtual display) without writing below
# the unpacked /usr.
set -euo pipefail
build="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "package test: $*" >&2
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/korvane-ledger_*_amd64.deb)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(basename "$deb")" = "korvane-ledger_${version}_amd64.deb" ] || fail "file name $(basename "$deb")"

# Control fields: the libraries come from the programs themselves, the plugins are named.
[ "$(dpkg-deb -f "$deb" Package)" = korvane-ledger ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6core6 libqt6widgets6 libqt6charts6 libqt6sql6 libsodium23 libsqlite3-0 libpq5 \
    libxlsxwriter4 qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql; do
    grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# Exactly these files, nothing outside /usr.
expected="./usr/bin/korvane-ledger
./usr/bin/korvane-mkbook
./usr/bin/korvane-server-book
./usr/bin/korvane-web
./usr/lib/korvane-ledger/korvane-ledger
./usr/lib/korvane-ledger/seed-data-folder
./usr/lib/systemd/user/korvane-web@.service
./usr/share/applications/korvane-ledger.desktop
./usr/share/doc/korvane-ledger/changelog.gz
./usr/share/doc/korvane-ledger/copyright
./usr/share/icons/hicolor/128x128/apps/korvane-ledger.png
./usr/share/icons/hicolor/16x16/apps/korvane-ledger.png
./usr/share/icons/hicolor/24x24/apps/korvane-ledger.png
./usr/share/icons/hicolor/256x256/apps/korvane-ledger.png
./usr/share/icons/hicolor/32x32/apps/korvane-ledger.png
./usr/share/icons/hicolor/48x48/apps/korvane-ledger.png
./usr/share/icons/hicolor/64x64/apps/korvane-ledger.png
./usr/share/icons/hicolor/scalable/apps/korvane-ledger.svg
./usr/share/korvane-ledger/NewBook.newS
./usr/share/korvane-ledger/help/backup.html
./usr/share/korvane-ledger/help/books.html
./usr/share/korvane-ledger/help/charts.html
./usr/share/korvane-ledger/help/contacts.html
./usr/share/korvane-ledger/help/counter.html
./usr/share/korvane-ledger/help/export.html
./usr/share/korvane-ledger/help/import.html
./usr/share/korvane-ledger/help/login.html
./usr/share/korvane-ledger/help/profit.html
./usr/share/korvane-ledger/help/purchases.html
./usr/share/korvane-ledger/help/queries.html
./usr/share/korvane-ledger/help/sales.html
./usr/share/korvane-ledger/help/stock.html
./usr/share/korvane-ledger/help/users.html
./usr/share/korvane-ledger/help/web.html
./usr/share/man/man1/korvane-ledger.1.gz
./usr/share/man/man1/korvane-mkbook.1.gz
./usr/share/man/man1/korvane-server-book.1.gz
./usr/share/man/man1/korvane-web.1.gz
./usr/share/metainfo/com.korvane.ledger.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected" ] || fail "file list differs:
$(diff <(echo "$expected") <(echo "$files") || true)"

# lintian: warnings are allowed, errors are not.
lintian_output=$(lintian --allow-root "$deb" 2>&1 || true)
if grep -q '^E:' <<<"$lintian_output"; then
    fail "lintian errors:
$lintian_output"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/korvane-ledger.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.korvane.ledger.metainfo.xml" >/dev/null \
    || appstreamcli validate --no-net "$root/usr/share/metainfo/com.korvane.ledger.metainfo.xml"
grep -q '^Categories=Office;Finance;$' "$root/usr/share/applications/korvane-ledger.desktop" || fail "categories"

# Command-line answers, without a display and without writing anything.
cd "$work"
[ "$("$root/usr/bin/korvane-ledger" --version)" = "korvane-ledger $version" ] || fail "korvane-ledger --version"
[ "$("$root/usr/bin/korvane-mkbook" --version)" = "korvane-mkbook $version" ] || fail "korvane-mkbook --version"
"$root/usr/bin/korvane-ledger" --help | grep -q -- '--version' || fail "korvane-ledger --help"
# Installed, the help names the folder the launcher works in, not the current one.
XDG_DATA_HOME="$work/xdg-help" "$root/usr/bin/korvane-ledger" --help \
    | grep -qF "Works on the books in $work/xdg-help/korvane-ledger " || fail "korvane-ledger --help names the wrong folder"
"$root/usr/bin/korvane-mkbook" --help | grep -q -- '--demo' || fail "korvane-mkbook --help"
[ "$("$root/usr/bin/korvane-server-book" --version)" = "korvane-server-book $version" ] ||
    fail "korvane-server-book --version"
"$root/usr/bin/korvane-server-book" --help | grep -q -- '--guard DATABASE' || fail "korvane-server-book --help"
[ "$("$root/usr/bin/korvane-web" --version)" = "korvane-web $version" ] || fail "korvane-web --version"
"$root/usr/bin/korvane-web" --help | grep -q -- '--listen' || fail "korvane-web --help"
grep -q '^ExecStart=/usr/bin/korvane-web --book %i ' "$root/usr/lib/systemd/user/korvane-web@.service" \
    || fail "korvane-web@.service"
[ -z "$(ls -A "$work" | grep -v -e '^out$' -e '^root$')" ] || fail "--help or --version wrote files: $(ls -A "$work")"

# The program from its launcher, as the menu starts it: a new user's data folder is seeded and the
# window reaches its login panel.
home="$work/home"
mkdir -p "$home"
touch "$work/started"
cat >"$work/start.sh" <<SCRIPT
set -u
HOME="$home" XDG_DATA_HOME= QT_QPA_PLATFORM=xcb "$root/usr/bin/korvane-ledger" >"$work/program.log" 2>&1 &
program=\$!
found=1
for _ in \$(seq 1 60); do
    if xdotool search --name '帐本：mervalo' >/dev/null 2>&1; then
        found=0
        break
    fi
    sleep 0.5
done
kill \$program 2>/dev/null
wait \$program 2>/dev/null
exit \$found
SCRIPT
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/start.sh" \
    || fail "no login panel; the program said: $(cat "$work/program.log")"
folder="$home/.local/share/korvane-ledger"
for seeded in DatabaseSet.ini data/NewBook.newS data/mervalo.sto data/示例帐本.sto; do
    [ -f "$folder/$seeded" ] || fail "data folder lacks $seeded"
done
cmp -s "$folder/data/NewBook.newS" "$root/usr/share/korvane-ledger/NewBook.newS" || fail "template not copied"
changed=$(find "$root" -newer "$work/started" | head -5)
[ -z "$changed" ] || fail "the program wrote below /usr: $changed"
echo "package test: $(basename "$deb") passed"
