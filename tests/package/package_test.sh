#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION PROGRAM...
#
# Builds the Debian package from BUILD_DIR, unpacks it into a temporary
# directory and checks what a user gets: every program runs from the package
# (--version, --help, a headless script, --desktop's data directory, the
# window host), its man page renders without warnings and names every option
# and variable of its --help, and lintian, desktop-file-validate and
# appstreamcli accept the package, the desktop entry and the metainfo.
set -uo pipefail
unset PQD_DATA PQD_HEADLESS PQD_SCRIPT PQD_CLOCK PQD_SHOTS PQD_FAULTS PQD_DRIVES

build=$1
version=$2
shift 2
programs=("$@")

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d /tmp/pqd-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A validator that is missing is skipped with a note; scripts/setup.sh
# installs them all, so CI runs every one.
have() {
  if command -v "$1" >/dev/null; then
    return 0
  fi
  echo "NOTE: $1 is not installed; its check is skipped (scripts/setup.sh installs it)"
  return 1
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
debs=("$work"/out/pqdtool_"$version"_*.deb)
deb=${debs[0]}
if [ ! -f "$deb" ]; then
  ls "$work/out"
  echo "FAIL: no package pqdtool_${version}_*.deb"
  exit 1
fi
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's Version is not $version"
dpkg-deb -f "$deb" Depends | grep -q libsodium || fail "Depends lacks the libraries: $(dpkg-deb -f "$deb" Depends)"

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
bin=$root/usr/bin
share=$root/usr/share

for file in applications/pqdtool.desktop metainfo/org.pqdtool.pqdtool.metainfo.xml \
            icons/hicolor/scalable/apps/pqdtool.svg \
            doc/pqdtool/README.md doc/pqdtool/FIDELITY.md doc/pqdtool/copyright doc/pqdtool/changelog.gz; do
  [ -s "$share/$file" ] || fail "the package lacks /usr/share/$file"
done
# A PNG's width and height: the big-endian words after its signature and the
# IHDR chunk's head.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in 48 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/pqdtool.png
  [ "$(head -c 4 "$png" | od -An -c | tr -d ' ')" = '211PNG' ] || fail "$png is not a PNG"
  [ "$(png_size "$png")" = "${size}x${size}" ] || fail "$png is $(png_size "$png"), not ${size}x${size}"
done

# The options and variables a text names: --word and PQD_WORD.
options_of() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
variables_of() { grep -oE 'PQD_[A-Z0-9_]+' | sort -u; }

for program in "${programs[@]}"; do
  [ -x "$bin/$program" ] || { fail "the package lacks /usr/bin/$program"; continue; }
  got=$("$bin/$program" --version)
  [ "$got" = "$program $version" ] || fail "$program --version says '$got', not '$program $version'"
  help=$("$bin/$program" --help) || fail "$program --help failed"

  page=$share/man/man1/$program.1.gz
  [ -s "$page" ] || { fail "the package lacks the man page $program(1)"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $program warns: $warnings"
  # The rendered page, unhyphenated and with typographic hyphens made plain.
  text=$(MANROFFOPT=-rHY=0 MANWIDTH=200 man -l "$page" 2>/dev/null | sed 's/‐/-/g; s/−/-/g')
  section() { sed -n "/^$1\$/,/^[A-Z]/p" <<<"$text" | sed '1d;$d'; }
  # A program with commands (its --help lists "Subcommands:") has a COMMANDS
  # section with an entry for each; their options count as its own.
  commands=$(sed -n '/^Subcommands:/,/^$/p' <<<"$help" | sed '1d' | awk 'NF { print $1 }')
  listed_commands=$(section COMMANDS | awk '/^       [a-z]/ { print $1 }')
  for command in $commands; do
    grep -qx "$command" <<<"$listed_commands" || fail "$program(1) has no entry for the command $command"
    help+=$'\n'$("$bin/$program" "$command" --help) || fail "$program $command --help failed"
  done
  # Its OPTIONS (and COMMANDS) and --help list the same options (the rest of
  # the page may name another program's).
  listed=$( (section OPTIONS; section COMMANDS) | options_of)
  missing=$(comm -23 <(options_of <<<"$help") <(cat <<<"$listed"))
  [ -z "$missing" ] || fail "$program(1) lacks options of --help: $missing"
  extra=$(comm -13 <(options_of <<<"$help") <(cat <<<"$listed"))
  [ -z "$extra" ] || fail "$program(1) lists options that --help does not: $extra"
  missing=$(comm -23 <(variables_of <<<"$help") <(variables_of <<<"$text"))
  [ -z "$missing" ] || fail "$program(1) lacks variables of --help: $missing"
  grep -q "^pqdtool $version  " <<<"$text" || fail "$program(1) does not carry the version $version"
  for section in OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" <<<"$text" || fail "$program(1) has no $section section"
  done
  grep -q "<binary>$program</binary>" "$share/metainfo/org.pqdtool.pqdtool.metainfo.xml" ||
    fail "the metainfo does not provide $program"
done

# The packaged pqdtool runs scripts headless. Started as the menu starts it,
# in a directory of no meaning, it keeps the data in the XDG data directory,
# which it makes on its first start, and finds it there the next time.
store=$work/store.txt
printf '%s\n' 'key F1' 'key F2' 'type "SMITH JOHN"' 'key F3' 'type "0123 456789"' 'key F4' \
  'expect 4 2 "SMITH JOHN"' 'key Esc Esc Esc Esc' >"$store"
find=$work/find.txt
printf '%s\n' 'key F1' 'expect 7 4 "DATA ITEMS          1"' 'key Esc Esc' >"$find"
run_pqdtool() {  # DIRECTORY ARGUMENT...: runs there, prints the output when it fails
  local directory=$1
  shift
  (cd "$directory" && "$bin/pqdtool" --headless "$@" >"$work/run.log" 2>&1) ||
    { cat "$work/run.log"; return 1; }
}
mkdir -p "$work/elsewhere" "$work/other"
XDG_DATA_HOME=$work/xdg/data run_pqdtool "$work/elsewhere" --desktop --script "$store" ||
  fail "pqdtool --desktop could not store an item"
XDG_DATA_HOME=$work/xdg/data run_pqdtool "$work/other" --desktop --script "$find" ||
  fail "pqdtool --desktop started elsewhere did not find the item"
[ -f "$work/xdg/data/pqdtool/PQDTOOL.TEL" ] || fail "--desktop left no PQDTOOL.TEL in \$XDG_DATA_HOME/pqdtool"
[ "$(stat -c %a "$work/xdg/data/pqdtool")" = 700 ] || fail "the desktop data directory is not open to its owner only"
[ -z "$(find "$work/elsewhere" "$work/other" -mindepth 1)" ] || fail "--desktop wrote into the current directory"
# --data names the directory even with --desktop; HOME stands in for an unset
# XDG_DATA_HOME.
mkdir -p "$work/chosen" "$work/home"
(unset XDG_DATA_HOME; HOME=$work/home run_pqdtool "$work/elsewhere" --desktop --data "$work/chosen" --script "$store") ||
  fail "pqdtool --desktop --data failed"
[ -f "$work/chosen/PQDTOOL.TEL" ] || fail "--data did not win over --desktop"
[ ! -e "$work/home/.local" ] || fail "--desktop made its directory although --data was given"
(cd "$work/elsewhere" && unset XDG_DATA_HOME && HOME=$work/home "$bin/pqdinst" --desktop </dev/null >/dev/null 2>&1)
[ -d "$work/home/.local/share/pqdtool" ] || fail "pqdinst --desktop did not make \$HOME/.local/share/pqdtool"

# The window host is a module the packaged pqdtool must find in the package's
# own library directory: with SDL's dummy display it opens its window and
# runs until it is stopped, where a missing module ends it at once.
mkdir -p "$work/window"
(cd "$work/window" && timeout 1 env SDL_VIDEODRIVER=dummy "$bin/pqdtool" --data "$work/window" >"$work/window.log" 2>&1)
status=$?
[ $status -eq 124 ] || fail "the packaged pqdtool did not keep its window open (exit $status): $(cat "$work/window.log")"

# ICU is loaded only by the character conversion's module, the first time a
# text beyond ASCII is converted: pqdtool does not load it at start, and
# pqdutil finds the module in the package's library directory for a term to
# convert.
! ldd "$bin/pqdtool" | grep -q 'libicu' || fail "pqdtool loads ICU at start"
mkdir -p "$work/charset"
out=$("$bin/pqdutil" --data "$work/charset" list --search 'Łódź' 2>&1)
case $out in
  *"cannot load the character conversion"*) fail "the packaged pqdutil did not find its character conversion: $out" ;;
  *"holds a character the organizer does not have"*) ;;
  *) fail "the packaged pqdutil took a term beyond the organizer's set: $out" ;;
esac

desktop=$share/applications/pqdtool.desktop
grep -qx 'Exec=pqdtool --desktop' "$desktop" || fail "the desktop entry does not run pqdtool --desktop"
if have desktop-file-validate; then
  out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
if have appstreamcli; then
  out=$(appstreamcli validate --no-net "$share/metainfo/org.pqdtool.pqdtool.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
fi
if have lintian; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v '^running with root privileges' "$work/lintian.log")"
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "The package ${deb##*/} passed"
