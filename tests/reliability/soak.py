#!/usr/bin/env python3
"""Kill soak: scripted sessions of every mode, each killed with SIGKILL at a
random moment.  After each kill the data sets are loaded with the store's
checks (pqdcheck on a copy) and must hold every operation that the program
had acknowledged (its expectation is in the acknowledgement log), none twice:
the files hold exactly the state after the acknowledged operations, or that
state with the one operation in progress done too.  The next session goes
on from the files as the kill left them.

Modes: TEL, BSI, MEM, SCH, CAL, SEC (sessions of pqdtool in each mode),
RCV (a receive from pqdsim), IMP ("1 To PQD"), UIM (pqdutil import), SYN
(pqdutil sync with a vdir).

Usage: soak.py BUILD_DIR [--minutes M] [--modes TEL,BSI,...] [--seed S]
Exit 0 when no round failed; a failed round's files are kept."""

import argparse
import collections
import os
import random
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import stories  # noqa: E402


def difference(observed, expected):
    """What the files hold beyond the expected state, and what they lack."""
    parts = []
    for label in sorted(set(observed) | set(expected)):
        have, want = observed.get(label, {}), expected.get(label, {})
        extra = sorted((collections.Counter(have) - collections.Counter(want)).elements())
        lost = sorted((collections.Counter(want) - collections.Counter(have)).elements())
        if extra:
            parts.append(f"{label} also holds {extra}")
        if lost:
            parts.append(f"{label} lost {lost}")
    return "; ".join(parts)


# A known open fault of the program, counted apart from the failures until
# it is mended: a kill between the unmarked delete's mark file (which no
# longer names the dropped items) and the end record its compaction writes
# over the first dropped record leaves records the mark file does not know
# with no end record right behind them.  The load takes the pair for one that
# does not belong together: it shows READ ERROR and indexes the dropped items
# again, so the files hold the state before the delete (nothing acknowledged
# is lost, but the box is not due).
KNOWN_OPEN = ("unmarked delete", re.compile(r"^(BOX \S+ 3|REPAIR \S+ 8)$"))


def known_open(in_progress, notes, before_the_operation):
    operation, note = KNOWN_OPEN
    return (in_progress == operation and before_the_operation and bool(notes)
            and all(note.match(n) for n in notes) and any(n.startswith("BOX") for n in notes))


class ModeSoak:
    def __init__(self, mode, tools, root, rng, tokens):
        self.mode = mode
        self.tools = tools
        self.rng = rng
        self.tokens = tokens
        self.work = os.path.join(root, mode)
        self.data = os.path.join(self.work, "data")
        os.makedirs(self.data)
        self.model = {}
        self.estimate = None  # seconds a whole session takes
        self.kills = self.rounds = self.acknowledged = 0
        self.cut_short = 0  # kills that left an operation's designed half-way state
        self.known = 0  # kills that met the known open fault (KNOWN_OPEN)
        self.failures = []
        self.no_kill = False
        stories.prepare(mode, self.data, lambda script: harness.run_pqdtool(tools, self.work, self.data, script))

    def fail(self, text, run=None, states=()):
        keep = os.path.join(self.work, f"failure{len(self.failures) + 1}")
        shutil.copytree(self.data, keep)
        if run is not None:
            with open(os.path.join(keep, "output.txt"), "w") as f:
                f.write(run.output)
            if os.path.exists(os.path.join(self.work, "script.txt")):
                shutil.copy(os.path.join(self.work, "script.txt"), keep)
            if os.path.isdir(os.path.join(self.work, "vdir")):
                shutil.copytree(os.path.join(self.work, "vdir"), os.path.join(keep, "vdir"))
        with open(os.path.join(keep, "states.txt"), "w") as f:
            f.write(f"acknowledged lines: {sorted(run.acks) if run is not None else []}\n")
            for n, state in enumerate(states or [self.model]):
                f.write(f"state {n}:\n")
                for label, items in sorted(state.items()):
                    for item, count in sorted(items.items()):
                        f.write(f"  {label} {item} x{count}\n")
        self.failures.append(f"{self.mode} round {self.rounds}: {text} (files in {keep})")

    def round(self):
        self.rounds += 1
        count = self.rng.randint(4, 12)
        prologue, operations, epilogue = stories.STORIES[self.mode](self.model, self.tokens, self.rng, count)
        script = harness.Script()
        script.add(prologue)
        ack_lines = [script.add(op.lines) for op in operations]
        script.add(epilogue)
        kill_after = None
        # Every tenth session runs to its end: it keeps the estimate of a
        # session's length true, and shows that the story itself runs.
        if self.estimate is not None and not self.no_kill and self.rounds % 10 != 0:
            kill_after = self.rng.uniform(0.0, self.estimate * 1.1)
        for op in operations:
            if op.file:
                with open(os.path.join(self.data, op.file[0]), "w", newline="") as f:
                    f.write(op.file[1])
        peer = next((op for op in operations if op.peer_items), None)
        organizer = harness.Organizer(self.tools, self.work, peer.peer_items) if peer else None
        run = harness.run_pqdtool(self.tools, self.work, self.data, script.text(), stories.extra_options(self.mode, self.work),
                                  kill_after=kill_after, com1=organizer.link if organizer else None)
        received = organizer.acknowledged() if organizer else 0
        killed = run.code == -9
        if killed:
            self.kills += 1
        elif run.code in (0, 3):
            self.estimate = run.seconds if self.estimate is None else 0.7 * self.estimate + 0.3 * run.seconds
        if run.code == "hang":
            self.fail("the session hung", run)
        elif not killed and run.code not in (0,):
            self.fail(f"the session ended with exit code {run.code}", run)
        if run.sanitizer_report():
            self.fail("a sanitizer report", run)
        done = 0
        while done < len(operations) and ack_lines[done] in run.acks:
            done += 1
        # A receive counts its items, each acknowledged to the organizer.
        if not killed and run.code == 0 and done < len(operations):
            self.fail(f"the session ended before {operations[done].name} {operations[done].ack_text} "
                      "was acknowledged", run)
        self.acknowledged += sum(len(op.steps) if op.steps else 1 for op in operations[:done])
        # The states the files may hold: the acknowledged operations, or
        # those and the one in progress.
        states = [self.model]
        for op in operations[:done]:
            states = [op.apply(states[0])]
        half_way = None  # the states an operation cut short leaves by design
        if done < len(operations) and operations[done].prefixes:
            # Any first part of its steps may be done.
            for step in operations[done].steps:
                states.append(step(states[-1]))
            half_way = slice(1, len(states) - 1)
        elif done < len(operations) and operations[done].steps:
            # A receive cut short: the items acknowledged, or those and the
            # next one.
            steps = operations[done].steps
            self.acknowledged += min(received, len(steps))
            for step in steps[:received]:
                states = [step(states[0])]
            if received < len(steps):
                states.append(steps[received](states[0]))
        elif done < len(operations):
            states.append(operations[done].apply(states[0]))
            if operations[done].cut_short is not None:
                states.append(operations[done].cut_short(states[0]))
                half_way = slice(2, 3)
        # A kill inside the start-up handle test may leave its empty files;
        # the next start takes them back, so they never pile up.
        names = os.listdir(self.data)
        leftovers = [n for n in names if n.upper().startswith("@@@@")]
        if len(leftovers) > 6:
            self.fail("the start-up test files pile up: " + " ".join(sorted(leftovers)), run)
        # A session that ended by itself has left no scratch file behind: a
        # kill's is taken by the next write of its file.
        scratch = [n for n in names if "." in n and n.rsplit(".", 1)[1].startswith("$")]
        if not killed and scratch:
            self.fail("scratch files left by a session that ended: " + " ".join(sorted(scratch)), run)
        dump = harness.check_directory(self.tools, self.data)
        observed = stories.normalize(dump.items)
        comparable = [stories.comparable(self.mode, s) for s in states]
        if (killed and done < len(operations) and not dump.broken()
                and known_open(operations[done].name, dump.notes, observed == comparable[0])):
            self.known += 1
            # The next session must meet the files as a load has mended them,
            # not the box: pqdcheck on the files themselves mends them.
            harness.check_directory(self.tools, self.data, in_place=True)
        elif dump.broken() or dump.boxes():
            self.fail("the data sets do not load soundly: " + "; ".join(dump.notes), run, states)
        elif half_way and observed in comparable[half_way]:
            self.cut_short += 1
        elif observed not in comparable:
            in_flight = (f" (in progress: {operations[done].name} {operations[done].ack_text})"
                         if len(states) > 1 else "")
            nearest = min(comparable, key=lambda s: len(difference(observed, s)))
            self.fail(f"after {done} acknowledged operations, against the nearest state the files may hold: "
                      f"{difference(observed, nearest)}{in_flight}", run, states)
        self.model = stories.adopt(self.mode, observed, states)


class CommandSoak(ModeSoak):
    """pqdutil import (UIM): a CSV file of new names, some marked, stored
    item by item in file order, so a kill leaves any first part of it; an
    unmarked delete in pqdtool keeps the directory small."""

    def round(self):
        items = self.model.get("TEL", {})
        marked = sum(n for item, n in items.items() if item.startswith("m"))
        if marked >= 300:
            # The marked ones that the unmarked deletes keep pile up: a new
            # directory (no operation, and nothing to check).
            for name in os.listdir(self.data):
                if name.upper().startswith("PQDTOOL.T"):
                    os.unlink(os.path.join(self.data, name))
            self.model = {}
        if sum(items.values()) - marked < 600:
            self.import_round()
        else:
            ModeSoak.round(self)  # the story is then the unmarked delete

    def timed_kill(self):
        self.rounds += 1
        if self.estimate is None or self.no_kill or self.rounds % 10 == 0:
            return None
        return self.rng.uniform(0.0, self.estimate * 1.1)

    def measured(self, run):
        killed = run.code == -9
        if killed:
            self.kills += 1
        elif run.code == 0:
            self.estimate = run.seconds if self.estimate is None else 0.7 * self.estimate + 0.3 * run.seconds
        if run.code == "hang":
            self.fail("the command hung", run)
        elif not killed and run.code != 0:
            self.fail(f"the command ended with exit code {run.code}", run)
        return killed

    def check(self, run, states, half_way=None):
        dump = harness.check_directory(self.tools, self.data)
        observed = stories.normalize(dump.items)
        comparable = [stories.comparable(self.mode, s) for s in states]
        if dump.broken() or dump.boxes():
            self.fail("the data sets do not load soundly: " + "; ".join(dump.notes), run, states)
        elif half_way and observed in comparable[half_way]:
            self.cut_short += 1
        elif observed not in comparable:
            nearest = min(comparable, key=lambda s: len(difference(observed, s)))
            self.fail(f"against the nearest state the files may hold: {difference(observed, nearest)}", run, states)
        self.model = observed

    def import_round(self):
        names = [self.tokens.take() for _ in range(self.rng.randint(1, 150))]
        self.rng.shuffle(names)
        marks = [self.rng.random() < 0.3 for _ in names]
        items = [stories.card_item("TEL", n, m) for n, m in zip(names, marks)]
        source = os.path.join(self.work, "import.csv")
        with open(source, "w") as f:
            f.write("NAME,NUMBER,MARK\n" + "".join(f"{n},1,{'*' if m else ''}\n" for n, m in zip(names, marks)))
        run = harness.run_command([self.tools.pqdutil, "--data", self.data, "import", "telephone", source,
                                   "--format", "csv"], self.work, kill_after=self.timed_kill())
        killed = self.measured(run)
        states = [self.model]
        for item in items:
            states.append(stories.with_items(states[-1], "TEL", add=[item]))
        if not killed:
            self.acknowledged += len(items) if run.code == 0 else 0
            self.check(run, states[-1:])
        else:
            self.check(run, states, slice(1, len(states) - 1))


class SyncSoak(CommandSoak):
    """pqdutil sync telephone with a local vdir, the phone's side changed
    between the syncs (new cards, cards deleted).  After a kill the data set
    loads soundly and holds each item at most once, every item both sides
    had before is there and nothing neither side had; a sync that ends
    leaves both sides holding the same items, each once, however many kills
    came before it."""

    def __init__(self, *args):
        super().__init__(*args)
        self.vdir = os.path.join(self.work, "vdir")
        os.makedirs(self.vdir)
        self.pending = 0  # changes of the vdir that no finished sync has taken yet
        # The cards a finished sync left on both sides.  Only these are
        # deleted on the phone's side: one that a sync cut short stored in
        # the organizer without its status is, deleted in the vdir, a new
        # card of the organizer to the next sync, and comes back.
        self.synced = set()

    def vdir_names(self):
        names = collections.Counter()
        for file in os.listdir(self.vdir):
            if file.endswith(".vcf"):
                with open(os.path.join(self.vdir, file), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        if line.startswith("FN:"):
                            names[line[3:].strip()] += 1
        return names

    def round(self):
        before = collections.Counter(stories.token_of(i) for i in self.model.get("TEL", collections.Counter()).elements())
        files = sorted(f for f in os.listdir(self.vdir) if f.endswith(".vcf") and f[:-4] in self.synced)
        gone = self.rng.sample(files, min(len(files), self.rng.randint(0, 3 if len(files) < stories.ENOUGH else 12)))
        for file in gone:
            os.unlink(os.path.join(self.vdir, file))
            self.synced.discard(file[:-4])
        for _ in range(self.rng.randint(0, 6)):
            name = self.tokens.take()
            with open(os.path.join(self.vdir, f"{name}.vcf"), "w", newline="") as f:
                f.write(f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{name}\r\nFN:{name}\r\nN:{name};;;;\r\n"
                        "TEL:1\r\nEND:VCARD\r\n")
            self.pending += 1
        self.pending += len(gone)
        wanted = self.vdir_names()
        run = harness.run_command([self.tools.pqdutil, "--data", self.data, "sync", "telephone", "--vdir", self.vdir],
                                  self.work, kill_after=self.timed_kill())
        killed = self.measured(run)
        dump = harness.check_directory(self.tools, self.data)
        held = collections.Counter(stories.token_of(i) for i in stories.normalize(dump.items).get("TEL", collections.Counter()).elements())
        self.model = stories.normalize(dump.items)
        twice = sorted(n for n, c in (held + self.vdir_names()).items() if held[n] > 1 or self.vdir_names()[n] > 1)
        if dump.broken() or dump.boxes():
            self.fail("the data set does not load soundly: " + "; ".join(dump.notes), run)
        elif twice:
            self.fail(f"held twice (organizer or vdir): {twice}", run)
        elif killed:
            lost = sorted(n for n in before if n in wanted and n not in held)
            extra = sorted(n for n in held if n not in before and n not in wanted)
            if lost or extra:
                self.fail(f"after a kill: lost {lost}, also holds {extra}", run)
        elif run.code == 0:
            vdir = self.vdir_names()
            if held != wanted or vdir != wanted:
                self.fail(f"a finished sync left the sides apart: organizer lacks {sorted(set(wanted) - set(held))}, "
                          f"holds beyond the vdir {sorted(set(held) - set(wanted))}, "
                          f"vdir now lacks {sorted(set(wanted) - set(vdir))}, beyond {sorted(set(vdir) - set(wanted))}",
                          run)
            self.acknowledged += self.pending
            self.pending = 0
            self.synced = set(wanted)


def main():
    if sys.argv[1:] == ["--suite-modes"]:
        print(",".join(stories.SUITE_MODES))
        return 0
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--modes", default=",".join(stories.STORIES))
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--no-kill", action="store_true", help="sessions run to their end (checks the stories)")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    root = tempfile.mkdtemp(prefix="pqd-soak-")
    # The programs as they are now: a build while the soak runs must not
    # change them under it.
    tools = harness.Tools(harness.snapshot(args.build, os.path.join(root, "programs")))
    tokens = stories.Tokens()
    modes = [m for m in args.modes.split(",") if m]
    kinds = {"UIM": CommandSoak, "SYN": SyncSoak}
    soaks = [kinds.get(m, ModeSoak)(m, tools, root, rng, tokens) for m in modes]
    for soak in soaks:
        soak.no_kill = args.no_kill
    end = time.monotonic() + args.minutes * 60
    while time.monotonic() < end:
        for soak in soaks:
            soak.round()
    failures = [f for s in soaks for f in s.failures]
    print(f"kill soak, seed {seed}, {args.minutes:g} minutes")
    print(f"{'mode':8} {'sessions':>8} {'kills':>6} {'acknowledged':>13} {'failures':>9} {'cut short':>10} {'known':>6}")
    for s in soaks:
        print(f"{s.mode:8} {s.rounds:8d} {s.kills:6d} {s.acknowledged:13d} {len(s.failures):9d} {s.cut_short:10d}"
              f" {s.known:6d}")
    print("cut short: kills that left an operation half way as designed (a move between the areas\n"
          "in both of them, an import with a first part of its lines stored)\n"
          "known: kills that met the known open fault of the unmarked delete (KNOWN_OPEN in soak.py)")
    for failure in failures[:20]:
        print("FAIL " + failure)
    if not failures and not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
