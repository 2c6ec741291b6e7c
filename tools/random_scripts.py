#!/usr/bin/env python3
"""Drives pqdtool --headless with random scripts and keeps what breaks it.

Each seed gives one script: a start (the main screen, one of the modes, or
the secret area behind a registered password), then random keys, typed text
(accented letters too), clicks and right clicks anywhere on the screen and a
few waits. The script runs with the clock pinned, in a fresh data directory,
with the serial ports pointed at paths that do not exist, under a time limit.

A finding is a sanitizer report, a death by signal, a fatal exit (code 1), any
other code but 0 and 3, or a hang: the script has run out and the program did
not end with code 3 within the limit. Each finding is reduced to a short script
that shows the same fault and written to the output directory as
NAME.script with a NAME.txt that says what happened.

Usage (from the top of the worktree, after a sanitizer build):

  tools/random_scripts.py --seeds 0-199
  tools/random_scripts.py --seeds 17 --keep      # one seed, keep its data directory
  tools/random_scripts.py --replay findings/seed17.script

The same seed always gives the same script.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLOCK = "2026-12-22 09:30"
PASSWORD = "Qa1"

KEYS = (["F%d" % n for n in range(1, 11)] + ["S-F%d" % n for n in range(1, 11)] +
        ["Up", "Down", "Left", "Right", "S-Up", "S-Down", "PgUp", "PgDn", "S-PgUp", "S-PgDn",
         "Home", "End", "Ins", "Del", "Enter", "Esc", "Tab", "S-Tab", "BS", "C-e", "C-d", "C-r", "C-f"])
# Esc on a mode's home view ends the run, so it comes seldom.
KEYS_BUT_ESC = [k for k in KEYS if k != "Esc"]
# Keys that move through menus and lists come more often than the rest.
FREQUENT = ["F2", "F4", "F6", "F9", "Enter", "Up", "Down", "S-Up", "S-Down", "PgDn", "Right", "Left"]
LETTERS = ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,-/:()@&'+*"
           "éèêëàâäáåæçñöôòóüûùúÿíìîïÄÖÜÉÅÆÇÑßœ£¥§°¿¡")

# The SECRET icon works on every page of the key bar.
SECRET_ICON = "click 550 330"

STARTS = {
    "main": [],
    "tel": ["key F1"],
    "card": ["key F2"],
    "memo": ["key F3"],
    "schedule": ["key F4"],
    "calendar": ["key F5"],
    # Registers the password, which opens the area on its Telephone directory.
    "secret": [SECRET_ICON, "key F2", 'type "%s"' % PASSWORD, SECRET_ICON],
}


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def random_event(rng):
    roll = rng.random()
    if roll < 0.30:
        return "key " + " ".join(rng.choice(FREQUENT if rng.random() < 0.5 else KEYS_BUT_ESC)
                                 for _ in range(rng.randint(1, 3)))
    if roll < 0.445:
        return "key " + rng.choice(KEYS_BUT_ESC)
    if roll < 0.45:
        return "key Esc"
    if roll < 0.60:
        return "type " + quote("".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 12))))
    if roll < 0.70:
        # Menu choices and digits of dates and times.
        return "type " + quote("".join(rng.choice("0123456789") for _ in range(rng.randint(1, 4))))
    if roll < 0.73:
        # IN, some text, SET: gives the modes items to show and move.
        return "key F2\ntype %s\nkey F4" % quote("".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 20))))
    if roll < 0.75:
        # FUNCTION and an entry, then what the entry asks for.
        then = rng.choice(["key " + k for k in FREQUENT] + ['type "Y"', 'type "N"', 'type "1"', 'type "2"'])
        return "key F6\ntype %s\n%s" % (quote(rng.choice("0123456789")), then)
    if roll < 0.755:
        # DATA COMMUNICATION: transmit, receive, line settings or print.
        return 'key F6\ntype "3"\ntype "%d"' % rng.randint(1, 4)
    if roll < 0.76:
        # A text as long as a record or longer.
        return "type " + quote("".join(rng.choice(LETTERS) for _ in range(rng.randint(100, 420))))
    if roll < 0.88:
        # The command column and the icon strip hold most of the targets.
        if rng.random() < 0.5:
            return "click %d %d" % (rng.randint(530, 639), rng.randint(0, 349))
        if rng.random() < 0.5:
            return "click %d %d" % (rng.randint(0, 639), rng.randint(290, 349))
        return "click %d %d" % (rng.randint(0, 639), rng.randint(0, 349))
    if roll < 0.93:
        return "rclick %d %d" % (rng.randint(0, 639), rng.randint(0, 349))
    if roll < 0.97:
        return "wait %d" % rng.choice([1, 5, 20, 200])
    # Long enough for alarms and time-outs.
    return "wait %d" % rng.choice([1100, 5000])


def make_case(seed, length, start=None, faults=False):
    rng = random.Random(seed)
    picked = rng.choice(sorted(STARTS))
    start = picked if start is None else start
    settings = [1, rng.randint(1, 2), rng.choice([1, 1, 1, 2]), rng.randint(1, 4), rng.randint(1, 5)]
    if rng.random() < 0.1:
        # A settings file pqdinst would not write: the program takes these as they are.
        settings[1], settings[3], settings[4] = rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255)
    events = [random_event(rng) for _ in range(rng.randint(length // 2, length))]
    if rng.random() < 0.4:
        # Enough items for more than a page of the index.
        fill = ["key F2"]
        for n in range(rng.randint(18, 40)):
            fill += ["type %s" % quote("%s %d" % (rng.choice(["Ann", "Bob", "Élise", "Zoë", "Max"]), n)), "key F4"]
        events = fill + ["key F2"] + events
    wanted = faults
    faults = ""
    if wanted and rng.random() < 0.8:
        op = rng.choice(["write", "read", "open", "create", "seek", "close", "rename", "delete", "any"])
        error = rng.choice(["full", "denied", "wp", "notready", "notfound", "handles"])
        faults = "*:%s:%d:%s%s" % (op, rng.randint(1, 60), error, ":persist" if rng.random() < 0.3 else "")
    return {"start": start, "settings": settings, "prelude": list(STARTS[start]), "events": events,
            "faults": faults}


def script_text(case, events=None):
    lines = ["# start %s, settings %s" % (case["start"], " ".join(map(str, case["settings"])))]
    if case.get("faults"):
        lines.append("# faults %s" % case["faults"])
    lines += case["prelude"]
    lines += case["events"] if events is None else events
    return "\n".join(lines) + "\n"


def parse_script(path):
    """Reads a written script back: the header comment gives the settings."""
    case = {"start": "main", "settings": [1, 2, 1, 1, 1], "prelude": [], "events": []}
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            m = re.match(r"# start (\w+), settings ([\d ]+)$", line)
            if m:
                case["start"] = m.group(1)
                case["settings"] = [int(v) for v in m.group(2).split()]
            elif line.startswith("# faults "):
                case["faults"] = line[len("# faults "):].strip()
            elif line.strip() and not line.startswith("#"):
                case["events"].append(line)
    return case


def settings_bytes(words):
    return b"".join(bytes([w & 0xFF, w >> 8]) for w in words)


SANITIZER = re.compile(r"(ERROR: (?:AddressSanitizer|LeakSanitizer): [\w-]+|runtime error: .*)")
LOCATION = re.compile(r"#\d+ 0x[0-9a-f]+ in (\S+) (\S+?):(\d+)")


def classify(rc, output, timed_out):
    """Gives a short signature of a fault, or None when the run was sound."""
    if timed_out:
        return "hang"
    m = SANITIZER.search(output)
    if m:
        kind = m.group(1)
        if kind.startswith("runtime error"):
            where = re.search(r"(\S+:\d+:\d+): runtime error", output)
            return "ubsan %s" % (where.group(1) if where else kind)
        frame = ""
        for fm in LOCATION.finditer(output[m.start():]):
            if "/platform/" in fm.group(2) and "asan" not in fm.group(2):
                continue
            if "sanitizer" in fm.group(2) or "libc" in fm.group(2):
                continue
            frame = "%s:%s" % (os.path.basename(fm.group(2)), fm.group(3))
            break
        return "%s at %s" % (kind.replace("ERROR: ", ""), frame)
    if rc < 0:
        return "signal %d" % -rc
    if rc == 1:
        last = [l for l in output.splitlines() if l.strip()]
        return "fatal exit: %s" % (last[-1][:60] if last else "")
    if rc not in (0, 3):
        return "exit code %d" % rc
    return None


def silent_organizer():
    """A pseudo-terminal whose far end reads everything and never answers."""
    master, slave = os.openpty()

    def drain():
        while True:
            try:
                if not os.read(master, 4096):
                    break
            except OSError:
                break

    threading.Thread(target=drain, daemon=True).start()
    return master, slave


def run_case(pqdtool, case, timeout, events=None, keep=False, port="none"):
    root = tempfile.mkdtemp(prefix="pqd-random-")
    link = None
    try:
        data = os.path.join(root, "data")
        os.mkdir(data)
        with open(os.path.join(data, "PQD@SYS"), "wb") as f:
            f.write(settings_bytes(case["settings"]))
        script = os.path.join(root, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write(script_text(case, events))
        if port == "pty":
            link = silent_organizer()
            com1 = com2 = os.ttyname(link[1])
        else:
            com1, com2 = os.path.join(root, "no-com1"), os.path.join(root, "no-com2")
        command = [pqdtool, "--headless", "--script", script, "--data", data, "--shots", root,
                   "--clock", CLOCK, "--com1", com1, "--com2", com2]
        if case.get("faults"):
            command += ["--faults", case["faults"]]
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0",
                   UBSAN_OPTIONS="print_stacktrace=1")
        try:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=timeout, env=env)
            rc, output, timed_out = done.returncode, done.stdout.decode("utf-8", "replace"), False
        except subprocess.TimeoutExpired as e:
            rc, output, timed_out = None, (e.stdout or b"").decode("utf-8", "replace"), True
        signature = classify(rc, output, timed_out)
        if signature and signature.startswith("fatal exit") and case.get("faults"):
            # A failing disk may end the program with its message, as designed.
            signature = None
        return signature, output, (root if keep else None)
    finally:
        if link is not None:
            os.close(link[1])
            os.close(link[0])
        if not keep:
            shutil.rmtree(root, ignore_errors=True)


def reduce_case(pqdtool, case, signature, timeout, port):
    """Delta debugging over the event lines: drops chunks while the same fault shows."""
    events = list(case["events"])
    chunk = max(1, len(events) // 2)
    while chunk >= 1:
        i = 0
        changed = False
        while i < len(events):
            trial = events[:i] + events[i + chunk:]
            if trial != events and run_case(pqdtool, case, timeout, trial, port=port)[0] == signature:
                events = trial
                changed = True
            else:
                i += chunk
        if not changed:
            chunk //= 2
    return events


# "0-199" or "3,17,40-45": the seeds one by one.
def seed_list(ranges):
    seeds = []
    for item in ranges.split(","):
        if "-" in item:
            a, b = item.split("-")
            seeds.extend(range(int(a), int(b) + 1))
        else:
            seeds.append(int(item))
    return seeds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pqdtool", default=os.path.join(TOP, "build-sanitize", "pqdtool"))
    parser.add_argument("--seeds", default="0-49", help="seeds, e.g. 0-199 or 3,17,40-45")
    parser.add_argument("--length", type=int, default=200, help="most events in a script")
    parser.add_argument("--timeout", type=float, default=60, help="seconds a run may take")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--out", default="findings", help="where reduced scripts go")
    parser.add_argument("--no-reduce", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the data directory of each run")
    parser.add_argument("--replay", help="run one written script and say what it shows")
    parser.add_argument("--start", choices=sorted(STARTS), help="start every script here")
    parser.add_argument("--faults", action="store_true", help="most runs get a random failing DOS file call")
    parser.add_argument("--emit", help="write the seeds' scripts to this directory instead of running them")
    parser.add_argument("--port", choices=["none", "pty"], default="none",
                        help="serial ports that do not exist, or a silent organizer on a pseudo-terminal "
                             "(an exchange then runs in real time: give --timeout 200)")
    args = parser.parse_args()

    if args.emit:
        # Scripts for the scenario test's fixed set: written, not run.
        os.makedirs(args.emit, exist_ok=True)
        for seed in seed_list(args.seeds):
            case = make_case(seed, args.length, args.start, args.faults)
            with open(os.path.join(args.emit, "seed%d.script" % seed), "w", encoding="utf-8") as f:
                f.write(script_text(case))
        return 0

    if args.replay:
        case = parse_script(args.replay)
        signature, output, root = run_case(args.pqdtool, case, args.timeout, keep=args.keep, port=args.port)
        print(output[-4000:])
        print("result:", signature or "sound", ("(kept in %s)" % root) if root else "")
        return 1 if signature else 0

    os.makedirs(args.out, exist_ok=True)
    seeds = seed_list(args.seeds)
    found = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run_case, args.pqdtool, make_case(s, args.length, args.start, args.faults), args.timeout, None,
                               args.keep, args.port): s
                   for s in seeds}
        for future in concurrent.futures.as_completed(futures):
            seed = futures[future]
            signature, output, root = future.result()
            if signature:
                print("seed %d: %s" % (seed, signature), flush=True)
                found.setdefault(signature, []).append((seed, output))
    print("%d seeds, %d distinct findings" % (len(seeds), len(found)))
    for signature, hits in sorted(found.items()):
        seed, output = hits[0]
        case = make_case(seed, args.length, args.start, args.faults)
        events = case["events"] if args.no_reduce else reduce_case(args.pqdtool, case, signature, args.timeout,
                                                                   args.port)
        name = "seed%d" % seed
        with open(os.path.join(args.out, name + ".script"), "w", encoding="utf-8") as f:
            f.write(script_text(case, events))
        with open(os.path.join(args.out, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("%s\nseeds: %s\n\n%s" % (signature, " ".join(str(s) for s, _ in hits), output[-6000:]))
        print("  %s: %s (%d of %d events) -> %s.script" % (signature, name, len(events), len(case["events"]), name))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
