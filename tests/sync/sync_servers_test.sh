#!/usr/bin/env bash
# sync_servers_test.sh PQDTOOL PQDUTIL
#
# The organizer's data kept in step with real servers and clients, on this
# machine's loopback only: Radicale serves an address book and a calendar
# from a temporary folder on 127.0.0.1, vdirsyncer syncs them with a vdir,
# and pqdutil syncs the vdir with a data set that pqdtool (headless) types
# into.  khal reads the calendar vdir.  Exits 77 (skipped) with the reason
# when a server or client is not installed; scripts/setup.sh installs them.
set -uo pipefail
unset PQD_DATA PQD_HEADLESS PQD_SCRIPT PQD_CLOCK PQD_SHOTS PQD_FAULTS PQD_DRIVES

pqdtool=$1
pqdutil=$2
python=/usr/bin/python3

for tool in radicale vdirsyncer khal curl "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d /tmp/pqd-sync-servers-XXXXXX)
radicale_pid=
cleanup() {
  if [ -n "$radicale_pid" ]; then
    kill "$radicale_pid" 2>/dev/null
    wait "$radicale_pid" 2>/dev/null
  fi
  if [ -z "${PQD_KEEP_SCENARIOS:-}" ]; then
    rm -rf "$work"
  else
    echo "kept: $work"
  fi
}
trap cleanup EXIT

data=$work/data
contacts=$work/vdir/contacts
calendar=$work/vdir/calendar
storage=$work/radicale
mkdir -p "$data" "$contacts" "$calendar" "$work/vdirsyncer-status" \
  "$storage/collection-root/user/contacts" "$storage/collection-root/user/calendar"
echo '{"tag": "VADDRESSBOOK"}' >"$storage/collection-root/user/contacts/.Radicale.props"
echo '{"tag": "VCALENDAR"}' >"$storage/collection-root/user/calendar/.Radicale.props"

# A free port on the loopback, then Radicale on it.
port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
server=http://127.0.0.1:$port
cat >"$work/radicale.conf" <<CONF
[server]
hosts = 127.0.0.1:$port
[auth]
type = none
[rights]
type = owner_only
[storage]
filesystem_folder = $storage
[logging]
level = warning
CONF
radicale --config "$work/radicale.conf" >"$work/radicale.log" 2>&1 &
radicale_pid=$!
for _ in $(seq 50); do
  curl -s -o /dev/null -u user:x "$server/user/" && break
  sleep 0.2
done
if ! curl -s -o /dev/null -u user:x "$server/user/"; then
  cat "$work/radicale.log"
  echo "FAIL: Radicale did not start on $server"
  exit 1
fi

cat >"$work/vdirsyncer.conf" <<CONF
[general]
status_path = "$work/vdirsyncer-status/"

[pair contacts]
a = "contacts_local"
b = "contacts_remote"
collections = null

[storage contacts_local]
type = "filesystem"
path = "$contacts/"
fileext = ".vcf"

[storage contacts_remote]
type = "carddav"
url = "$server/user/contacts/"
username = "user"
password = "x"

[pair calendar]
a = "calendar_local"
b = "calendar_remote"
collections = null

[storage calendar_local]
type = "filesystem"
path = "$calendar/"
fileext = ".ics"

[storage calendar_remote]
type = "caldav"
url = "$server/user/calendar/"
username = "user"
password = "x"
CONF
export VDIRSYNCER_CONFIG=$work/vdirsyncer.conf

cat >"$work/khal.conf" <<CONF
[calendars]
[[organizer]]
path = $calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
[default]
default_calendar = organizer
[sqlite]
path = $work/khal.db
CONF

vsync() {
  if ! timeout 60 vdirsyncer sync >"$work/vdirsyncer.log" 2>&1; then
    cat "$work/vdirsyncer.log"
    fail "vdirsyncer sync $*"
  fi
}
psync() {
  local mode=$1
  shift
  if ! timeout 60 "$pqdutil" sync "$mode" --vdir "$work/vdir/$1" --data "$data" >"$work/sync.out" 2>"$work/sync.err"; then
    cat "$work/sync.out" "$work/sync.err"
    fail "pqdutil sync $mode $*"
  fi
}
# Every item the server holds in a collection, one file after the other.
server_items() {
  curl -s -u user:x -X PROPFIND -H "Depth: 1" "$server/user/$1/" |
    grep -o "<href>/user/$1/[^<][^<]*</href>" | sed 's|<href>||; s|</href>||' |
    while read -r href; do curl -s -u user:x "$server$href"; done
}
# The server's name for an item: vdirsyncer chooses it, not the vdir's file name.
server_href_of() {  # COLLECTION TEXT
  local found
  found=$(curl -s -u user:x -X PROPFIND -H "Depth: 1" "$server/user/$1/" |
    grep -o "<href>/user/$1/[^<][^<]*</href>" | sed 's|<href>||; s|</href>||' |
    while read -r href; do
      body=$(curl -s -u user:x "$server$href")
      if grep -q "$2" <<<"$body"; then
        echo "$href"
        break
      fi
    done)
  # None: a name that makes a PUT or DELETE fail instead of hitting the collection.
  echo "${found:-/user/$1/no-item-holds-this}"
}
# pqdtool headless on a script, in a data directory.
typed() {
  local dir=$1 script=$2
  printf '%s' "$script" >"$work/script.txt"
  if ! timeout 120 "$pqdtool" --headless --script "$work/script.txt" --data "$dir" --clock "2027-01-02 09:00" \
      >"$work/pqdtool.log" 2>&1; then
    cat "$work/pqdtool.log"
    fail "pqdtool on its script"
  fi
}
leave=$'key Esc\nkey Esc\nkey Esc\n'
type_contact() {  # NAME NUMBER, typed from the mode's home view and back to it
  printf 'key F2\ntype "%s"\nkey F3\ntype "%s"\nkey F4\nkey F2 Esc\n' "$1" "$2"
}

timeout 60 vdirsyncer discover >"$work/vdirsyncer.log" 2>&1 || { cat "$work/vdirsyncer.log"; fail "vdirsyncer discover"; }

echo "--- contacts typed in pqdtool reach the server"
typed "$data" "key F1
$(type_contact "SMITH JOHN" "0123 456789")
$(type_contact "BROWN ANN" "0111 222333")
$(type_contact "GREEN TOM" "0444 555666")
$leave"
psync telephone contacts
grep -q "to the vdir 3 new" "$work/sync.out" || fail "three contacts to the vdir: $(cat "$work/sync.out")"
vsync "after the first pqdutil sync"
on_server=$(server_items contacts)
for name in "SMITH JOHN" "BROWN ANN" "GREEN TOM"; do
  grep -q "FN:$name" <<<"$on_server" || fail "$name is not on the server"
done

echo "--- a contact changed and one deleted on the server reach PQDTOOL.TEL"
brown=$(grep -l "FN:BROWN ANN" "$contacts"/*.vcf | head -1)
sed 's/0111 222333/0999 888777/' "$brown" >"$work/brown.vcf"
printf 'URL:https://example.org/ann\r\n' >"$work/url.line"
# The server's copy gets a property the organizer does not carry, too.
"$python" - "$work/brown.vcf" "$work/url.line" <<'PY'
import sys
text = open(sys.argv[1], newline="").read()
text = text.replace("END:VCARD", open(sys.argv[2], newline="").read() + "END:VCARD")
open(sys.argv[1], "w", newline="").write(text)
PY
curl -s -f -u user:x -X PUT -H "Content-Type: text/vcard" --data-binary @"$work/brown.vcf" \
  "$server$(server_href_of contacts "FN:BROWN ANN")" >/dev/null || fail "PUT of BROWN ANN"
curl -s -f -u user:x -X DELETE "$server$(server_href_of contacts "FN:GREEN TOM")" >/dev/null ||
  fail "DELETE of GREEN TOM"
vsync "after the server's changes"
psync telephone contacts
grep -q "to the organizer 0 new, 1 changed, 1 deleted" "$work/sync.out" || fail "one changed and one deleted: $(cat "$work/sync.out")"
# The same two contacts typed into a fresh data set give the same records.
mkdir -p "$work/typed"
typed "$work/typed" "key F1
$(type_contact "SMITH JOHN" "0123 456789")
$(type_contact "BROWN ANN" "0999 888777")
$leave"
"$pqdutil" list telephone --data "$data" >"$work/list.synced" 2>&1
"$pqdutil" list telephone --data "$work/typed" >"$work/list.typed" 2>&1
cmp -s "$work/list.synced" "$work/list.typed" || fail "PQDTOOL.TEL is not as if typed: $(diff "$work/list.typed" "$work/list.synced")"
cmp -s <(head -c 1152 "$data/PQDTOOL.TEL") <(head -c 1152 "$work/typed/PQDTOOL.TEL") ||
  fail "the records of PQDTOOL.TEL differ from typed ones"
# The mark file: its count and index words (only its front is ever rewritten).
cmp -s <(head -c 6 "$data/PQDTOOL.TMK") <(head -c 6 "$work/typed/PQDTOOL.TMK") || fail "PQDTOOL.TMK differs from a typed one"

echo "--- a change in the organizer keeps what the server's copy has beyond it"
"$python" - "$data/PQDTOOL.TEL" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.find(b"0999 888777")
data[at:at + 11] = b"0999 000000"
open(path, "wb").write(data)
PY
psync telephone contacts
grep -q "to the vdir 0 new, 1 changed" "$work/sync.out" || fail "one change to the vdir: $(cat "$work/sync.out")"
vsync "after the organizer's change"
brown_now=$(curl -s -u user:x "$server$(server_href_of contacts "FN:BROWN ANN")")
grep -q "0999 000000" <<<"$brown_now" || fail "the organizer's change is not on the server"
grep -q "URL:https://example.org/ann" <<<"$brown_now" || fail "the server's URL was lost"

echo "--- changed on both sides: both kept"
smith=$(grep -l "FN:SMITH JOHN" "$contacts"/*.vcf | head -1)
sed 's/0123 456789/0123 000001/' "$smith" >"$work/smith.vcf"
curl -s -f -u user:x -X PUT -H "Content-Type: text/vcard" --data-binary @"$work/smith.vcf" \
  "$server$(server_href_of contacts "FN:SMITH JOHN")" >/dev/null || fail "PUT of SMITH JOHN"
"$python" - "$data/PQDTOOL.TEL" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.find(b"0123 456789")
data[at:at + 11] = b"0123 000002"
open(path, "wb").write(data)
PY
vsync "before the conflict"
psync telephone contacts
grep -q "1 conflict" "$work/sync.out" || fail "a conflict: $(cat "$work/sync.out")"
grep -q "conflict: SMITH JOHN" "$work/sync.err" || fail "the conflict is not reported: $(cat "$work/sync.err")"
vsync "after the conflict"
"$pqdutil" list telephone --data "$data" >"$work/list.conflict" 2>&1
for number in "0123 000001" "0123 000002"; do
  grep -q "SMITH JOHN.*$number" "$work/list.conflict" || fail "the organizer lacks SMITH JOHN $number"
  grep -q "$number" <<<"$(server_items contacts)" || fail "the server lacks SMITH JOHN $number"
done

echo "--- an appointment with an alarm goes both ways, and khal shows it"
# DENTIST on 5 January 2027, 09:00 to 10:00, alarm 08:45, in the files as
# the Schedule writes them.
"$python" - "$data" <<'PY'
import sys
data = sys.argv[1]
record = b"DENTIST" + b"\xff" + bytes(384 - 8)
end = b"\xff" * 384
open(data + "/PQDTOOL.SCH", "wb").write(record + end)
key = bytes([127, 1, 5, 9, 0, 10, 0, 8, 45, 0, 1, 0])
mark = (1).to_bytes(2, "little") + key
open(data + "/PQDTOOL.SMK", "wb").write(mark + bytes(30002 - len(mark)))
PY
psync schedule calendar
grep -q "to the vdir 1 new" "$work/sync.out" || fail "the appointment to the vdir: $(cat "$work/sync.out")"
vsync "after the appointment"
on_server=$(server_items calendar)
grep -q "SUMMARY:DENTIST" <<<"$on_server" || fail "DENTIST is not on the server"
grep -q "BEGIN:VALARM" <<<"$on_server" || fail "the alarm is not on the server"
shown=$(timeout 60 khal -c "$work/khal.conf" list 2027-01-05 1d -f "{start-time}-{end-time} {title}{alarm-symbol}" 2>&1)
grep -q "09:00-10:00 DENTIST" <<<"$shown" || fail "khal does not show DENTIST: $shown"

cat >"$work/lunch.ics" <<'ICS'
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//phone//EN
BEGIN:VEVENT
UID:phone-lunch-1
DTSTAMP:20270102T080000Z
DTSTART:20270106T123000
DTEND:20270106T133000
SUMMARY:LUNCH WITH ANN
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:LUNCH WITH ANN
TRIGGER:-PT15M
END:VALARM
END:VEVENT
END:VCALENDAR
ICS
sed -i 's/$/\r/' "$work/lunch.ics"
curl -s -f -u user:x -X PUT -H "Content-Type: text/calendar" --data-binary @"$work/lunch.ics" \
  "$server/user/calendar/phone-lunch-1.ics" >/dev/null || fail "PUT of the lunch"
vsync "after the lunch"
psync schedule calendar
grep -q "to the organizer 1 new" "$work/sync.out" || fail "the lunch to the organizer: $(cat "$work/sync.out")"
"$pqdutil" list schedule --data "$data" >"$work/list.schedule" 2>&1
grep -q "LUNCH WITH ANN" "$work/list.schedule" || fail "the lunch is not in the Schedule: $(cat "$work/list.schedule")"
grep -q "12:15" "$work/list.schedule" || fail "the lunch's alarm is not 12:15: $(cat "$work/list.schedule")"
shown=$(timeout 60 khal -c "$work/khal.conf" list 2027-01-06 1d -f "{start-time}-{end-time} {title}" 2>&1)
grep -q "12:30-13:30 LUNCH WITH ANN" <<<"$shown" || fail "khal does not show the lunch: $shown"

echo "--- nothing changed: nothing moves"
psync telephone contacts
grep -q "to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 conflicts" \
  "$work/sync.out" || fail "a sync with nothing changed: $(cat "$work/sync.out")"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "Sync with Radicale, vdirsyncer and khal: all passed"
