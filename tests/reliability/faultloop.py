#!/usr/bin/env python3
"""Fault loop over whole stories: for each mode's stories, the n-th file call
(any call, any file) fails with each error kind, once and persistently, for
n = 1, 2, ... until no fault fires.  Every run must end by leaving the
program (or with a fatal start message), never crash or hang, leave data
sets that load soundly, and hold every operation it acknowledged; an
operation during which a message box showed must not have happened (but for
its designed half-way state), unless the fault persists: the files then
meet a disk that stopped at that call as they meet a kill.

Usage: faultloop.py BUILD_DIR [--modes TEL,...] [--kinds full,notready,...]
                    [--stories N] [--stride N] [--jobs N] [--short] [--keep]
--short runs the suite's selection (SHORT below) instead."""

import argparse
import collections
import concurrent.futures
import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import stories  # noqa: E402

KINDS = ["notfound", "pathnotfound", "handles", "denied", "full", "wp", "notready", "31"]
# The way out of whatever state a failure left: Esc closes a box, steps back,
# leaves the mode and ends the program.
LEAVE = "onfail\n" + "key Esc\n" * 12
MESSAGES = ("NOT READY ERROR", "WRITE PROTECT ERROR", "READ ERROR", "WRITE ERROR", "OPEN ERROR",
            "DISK FULL", "FILE NOT FOUND", "DATA FULL", "CALENDAR FULL", "Invalid drive")
FATAL_TEXTS = ("MEMORY ERROR", "Change BUFFERS", "OPEN ERROR !", "WRITE PROTECT ERROR !")


def build_story(mode, tools, work, seed):
    """A data set made without faults, and a story of three operations on it."""
    rng = random.Random(seed)
    tokens = stories.Tokens(90000)
    base = os.path.join(work, "base")
    os.makedirs(base)
    stories.prepare(mode, base, lambda script: harness.run_pqdtool(tools, work, base, script))
    prologue, setup, epilogue = stories.STORIES[mode]({}, tokens, rng, 3)
    script = harness.Script()
    script.add(prologue)
    for op in setup:
        script.add(op.lines)
    script.add(epilogue)
    run = harness.run_pqdtool(tools, work, base, script.text())
    model = stories.normalize(harness.check_directory(tools, base).items)
    if run.code != 0:
        raise SystemExit(f"{mode}: the story's data set could not be made (exit {run.code})\n{run.output}")
    prologue, operations, epilogue = stories.STORIES[mode](model, tokens, rng, 3)
    return base, model, prologue, operations, epilogue


def one_run(mode, tools, work, base, model, prologue, operations, epilogue, fault):
    persistent = fault.endswith(":persist")
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    shutil.copytree(base, data)
    script = harness.Script()
    script.add(prologue)
    acks = [script.add(op.lines) for op in operations]
    script.add(epilogue + LEAVE)
    run = harness.run_pqdtool(tools, work, data, script.text(), ["--faults", fault], timeout=60)
    problems = []
    if run.code == "hang":
        problems.append("hung")
    elif isinstance(run.code, int) and run.code < 0:
        problems.append(f"killed by signal {-run.code}")
    elif run.code == 1 and not any(t in run.output for t in FATAL_TEXTS):
        problems.append("fatal end without its message")
    elif run.code not in (0, 1):
        problems.append(f"could not be left (exit {run.code})")
    if run.sanitizer_report():
        problems.append("sanitizer report")
    done = 0
    while done < len(operations) and acks[done] in run.acks:
        done += 1
    boxed = boxes_per_operation(os.path.join(work, "ack.log"), acks)
    if done < len(operations) and any(m in run.output for m in MESSAGES):
        boxed[done] = True
    # A box shown while an operation ran says it failed: then it must not have
    # happened, though its expectation may pass (a multi-edit leaves the count
    # as it was); without one it went through.  A fault that persists is a
    # disk that stopped taking writes at that call, which the files meet as
    # they meet a kill there: the load may finish what the operation had
    # written.  Either way an operation may stop in its designed half-way
    # state (a move in both areas).
    states = [model]
    for index, operation in enumerate(operations[:done + 1]):
        in_progress = index == done
        after = []
        for state in states:
            if not boxed[index] or persistent:
                after.append(operation.apply(state))
            if boxed[index] or in_progress:
                after.append(state)
            if operation.cut_short is not None and (boxed[index] or in_progress):
                after.append(operation.cut_short(state))
        states = after
    dump = harness.check_directory(tools, data)
    observed = stories.normalize(dump.items)
    if dump.broken():
        problems.append("the data sets do not load soundly: " + "; ".join(dump.notes))
    elif not any(observed == stories.comparable(mode, s) for s in states):
        in_flight = f", {operations[done].name} {operations[done].ack_text} in progress" if done < len(operations) else ""
        expected = model
        for index, operation in enumerate(operations[:done]):
            expected = expected if boxed[index] else operation.apply(expected)
        told = [operations[i].name for i in range(done) if boxed[i]]
        told_text = f" ({', '.join(told)} told of a failure)" if told else ""
        problems.append(f"after {done} acknowledged operations{told_text}{in_flight}: " +
                        soak_difference(observed, stories.comparable(mode, expected)))
    known = [p for p in problems if waiting(mode, operations, done, boxed, p)]
    return run, [p for p in problems if p not in known], known


def boxes_per_operation(ack_log, acks):
    """For each operation (and the way out after the last), whether a message
    box showed while it ran: between the expectation of the one before and
    its own."""
    boxed = [False] * (len(acks) + 1)
    current = 0
    try:
        with open(ack_log) as log:
            for line in log:
                words = line.split()
                if len(words) != 2:
                    continue
                if words[0] == "expect" and current < len(acks) and int(words[1]) == acks[current]:
                    current += 1
                elif words[0] == "box":
                    boxed[current] = True
    except FileNotFoundError:
        pass
    return boxed


def soak_difference(observed, expected):
    import soak
    return soak.difference(observed, expected)


# The suite's short form: one story per mode, the seed chosen for the
# operations it holds, and two or three error kinds each, so that every kind
# is tried once and persistent somewhere and every run stays short.
SHORT = [
    ("TEL", 1000, ["full", "notready", "31"]),  # add, add, unmarked delete
    ("BSI", 1008, ["denied", "handles"]),       # delete, copy, multi-edit
    ("MEM", 1006, ["wp", "full"]),              # edit, copy, delete
    ("SCH", 1008, ["notfound", "full"]),        # copy, date change, delete
    ("CAL", 1003, ["pathnotfound", "denied"]),  # highlight, month clear, highlight
    ("SEC", 1003, ["notready", "full"]),        # to secret area, add, to open area
]


# Faults the loop finds that are still open, by mode and operation: a state
# that breaks the rules while one of these operations ran (or was told of a
# failure) is counted as known, not as a failure.  A crash, a hang, a
# sanitizer report or files that do not load are never known.  Each entry
# goes when its fault is mended.
WAITING = set()


def waiting(mode, operations, done, boxed, problem):
    if not problem.startswith("after "):
        return False
    names = {operations[i].name for i in range(min(done + 1, len(operations)))
             if boxed[i] or i == done}
    return any((mode, name) in WAITING for name in names)


def loop_one(task):
    """Every n for one story, error kind and persistence, in a work
    directory of its own: (mode, runs, runs with a fault fired, failures)."""
    tools, root, mode, story, seed, kind, persist, stride = task
    work = os.path.join(root, f"{mode}-{story}-{kind}{'-persist' if persist else ''}")
    os.makedirs(work)
    base, model, prologue, operations, epilogue = build_story(mode, tools, work, seed)
    runs = fired = 0
    failures, known = [], []
    n = 1
    while True:
        fault = f"*:any:{n}:{kind}" + (":persist" if persist else "")
        run, problems, waiting_ones = one_run(mode, tools, work, base, model, prologue, operations, epilogue, fault)
        runs += 1
        known += [f"{mode} story {story} --faults {fault}: {p}" for p in waiting_ones]
        if run.faults_fired == 0 and not problems:
            break
        fired += 1
        for problem in problems:
            keep = os.path.join(work, f"failure{len(failures) + 1}")
            shutil.copytree(os.path.join(work, "data"), keep)
            shutil.copy(os.path.join(work, "script.txt"), keep)
            with open(os.path.join(keep, "output.txt"), "w") as f:
                f.write(run.output)
            failures.append(f"{mode} story {story} --faults {fault}: {problem} (in {keep})")
        if run.faults_fired == 0 or n > 2000:
            break
        n += stride
    return mode, runs, fired, failures, known


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--modes", default="TEL,BSI,MEM,SCH,CAL,SEC")
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--stories", type=int, default=2, help="stories per mode")
    parser.add_argument("--stride", type=int, default=1, help="try every STRIDE-th n only")
    parser.add_argument("--short", action="store_true", help="the suite's selection of stories and kinds")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="loops run at once")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    tools = harness.Tools(args.build)
    root = tempfile.mkdtemp(prefix="pqd-faults-")
    if args.short:
        chosen = [(mode, 0, seed, kinds) for mode, seed, kinds in SHORT]
    else:
        chosen = [(mode, story, 1000 + story, args.kinds.split(","))
                  for mode in args.modes.split(",") if mode for story in range(args.stories)]
    tasks = [(tools, root, mode, story, seed, kind, persist, args.stride)
             for mode, story, seed, kinds in chosen for kind in kinds for persist in (False, True)]
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(loop_one, tasks))
    table = collections.OrderedDict()
    failures, known = [], []
    for (mode, story, _seed, _kinds) in chosen:
        table.setdefault(mode, [set(), 0, 0, 0, 0])[0].add(story)
    for mode, runs, fired, mode_failures, mode_known in results:
        row = table[mode]
        row[1] += runs
        row[2] += fired
        row[3] += len(mode_failures)
        row[4] += len(mode_known)
        failures += mode_failures
        known += mode_known
    with open(os.path.join(root, "failures.txt"), "w") as f:
        f.write("".join(failure + "\n" for failure in failures))
    with open(os.path.join(root, "known.txt"), "w") as f:
        f.write("".join(line + "\n" for line in known))
    print("fault loop")
    print(f"{'mode':8} {'stories':>7} {'runs':>6} {'faults fired':>13} {'failures':>9} {'known open':>11}")
    for mode, (stories_run, runs, fired, failed, waited) in table.items():
        print(f"{mode:8} {len(stories_run):7d} {runs:6d} {fired:13d} {failed:9d} {waited:11d}")
    for failure in failures[:30]:
        print("FAIL " + failure)
    if failures:
        print(f"all {len(failures)} failures in {os.path.join(root, 'failures.txt')}")
    if known:
        print(f"{len(known)} runs met a known open fault (WAITING in faultloop.py): "
              f"{os.path.join(root, 'known.txt')}")
    if not failures and not known and not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
