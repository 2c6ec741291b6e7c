#!/usr/bin/env bash
# Installs what building, testing and packaging pqdtool needs on Debian 12
# (with --fuzz also clang's libFuzzer),
# only when something is missing; uses sudo when not run as root. Another
# installation that holds the package manager's lock (a fresh machine often
# runs its own updates at first boot) is waited for, not failed on.
set -euo pipefail

packages=(g++ cmake make pkg-config python3 libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev libsodium-dev libsqlite3-dev libicu-dev
          scdoc dpkg-dev file fakeroot lintian desktop-file-utils appstream man-db)
packages+=(libcli11-dev)  # pqdutil's command line
# vCard, iCalendar and JSON for pqdutil, and the readers its tests check them with.
packages+=(libical-dev nlohmann-json3-dev python3-vobject python3-icalendar khard khal)
packages+=(radicale vdirsyncer curl)  # the sync's test: a CardDAV/CalDAV server and a client on the loopback (and khal)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)  # libFuzzer, for scripts/fuzz.sh
fi
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
# apt waits this long for dpkg's lock itself; the lock of the package lists,
# which apt-get update takes, it does not wait for, so update is retried.
wait_seconds=900
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$wait_seconds)
echo "Installing: ${missing[*]}"
for ((waited = 0; ; waited += 10)); do
  if errors=$($sudo "${apt[@]}" update -qq 2>&1 >/dev/null); then
    break
  fi
  if ! grep -qiE "could not get lock|unable to lock" <<<"$errors" || [ $waited -ge $wait_seconds ]; then
    echo "$errors" >&2
    exit 1
  fi
  echo "setup.sh: another installation holds the package lists; trying again in 10 s" >&2
  sleep 10
done
$sudo "${apt[@]}" install -y -qq "${missing[@]}"
