"""What the reliability drivers share: running pqdtool headless on a script
with an acknowledgement log, reading the log, and reading a data directory
through pqdcheck (the store's own loader and checks) on a copy of it."""

import collections
import os
import shutil
import signal
import subprocess
import tempfile
import time

CLOCK = "2026-12-22 09:30"
SANITIZER_MARKS = ("runtime error", "Sanitizer", "AddressSanitizer", "LeakSanitizer")


class Tools:
    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.pqdtool = os.path.join(self.build, "pqdtool")
        self.pqdinst = os.path.join(self.build, "pqdinst")
        self.pqdcheck = os.path.join(self.build, "pqdcheck")
        self.pqdsim = os.path.join(self.build, "pqdsim")
        self.pqdutil = os.path.join(self.build, "pqdutil")
        for path in (self.pqdtool, self.pqdcheck):
            if not os.access(path, os.X_OK):
                raise SystemExit(f"{path} is missing: build first")


def snapshot(build, target):
    """A copy of the programs and modules of a build, for a long run."""
    os.makedirs(target)
    for name in os.listdir(build):
        path = os.path.join(build, name)
        if os.path.isfile(path) and (name in ("pqdtool", "pqdinst", "pqdcheck", "pqdsim", "pqdutil") or
                                     name.endswith(".so")):
            shutil.copy2(path, target)
    return target


class Run:
    """One headless run: exit code (negative: killed by that signal), what
    it printed, and the script lines whose expectations passed."""

    def __init__(self, code, output, acks, faults_fired, seconds):
        self.code = code
        self.output = output
        self.acks = acks
        self.faults_fired = faults_fired
        self.seconds = seconds

    def sanitizer_report(self):
        return any(mark in self.output for mark in SANITIZER_MARKS)


def read_ack_log(path):
    acks, faults = set(), None
    try:
        with open(path) as log:
            for line in log:
                words = line.split()
                if len(words) == 2 and words[0] == "expect":
                    acks.add(int(words[1]))
                elif len(words) == 2 and words[0] == "faults":
                    faults = int(words[1])
    except FileNotFoundError:
        pass
    return acks, faults


class Organizer:
    """pqdsim sending items on a pseudo-terminal whose link is `link`; each
    item pqdtool acknowledges is a line of its log."""

    def __init__(self, tools, work, lines):
        self.link = os.path.join(work, "organizer")
        self.log = os.path.join(work, "organizer-acked.txt")
        items = os.path.join(work, "organizer-items.txt")
        with open(items, "w") as f:
            f.write("".join(line + "\n" for line in lines))
        for path in (self.link, self.log):
            if os.path.lexists(path):
                os.unlink(path)
        self.process = subprocess.Popen([tools.pqdsim, "--link", self.link, "--send", items, "--acked", self.log,
                                         "--timeout", "60"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while not os.path.lexists(self.link) and time.monotonic() < deadline:
            time.sleep(0.002)

    def acknowledged(self):
        """The items acknowledged, once pqdtool has ended: what is still on
        the line is read first."""
        time.sleep(0.05)
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        try:
            with open(self.log) as f:
                return sum(1 for line in f if line.startswith("item "))
        except FileNotFoundError:
            return 0


def run_pqdtool(tools, work, data, script, extra=(), kill_after=None, timeout=120, wrapper=(), com1=None):
    """Runs the script on `data`; with kill_after (seconds) the process gets
    SIGKILL then, if it is still running.  A run past `timeout` is killed
    too and reported as code 'hang'.  `wrapper` goes before the command (a
    run as another user)."""
    script_path = os.path.join(work, "script.txt")
    ack_path = os.path.join(work, "ack.log")
    with open(script_path, "w") as f:
        f.write(script)
    if os.path.exists(ack_path):
        os.unlink(ack_path)
    command = list(wrapper) + [tools.pqdtool, "--headless", "--script", script_path, "--data", data, "--shots", work,
               "--clock", CLOCK, "--ack-log", ack_path,
               "--com1", com1 or os.path.join(work, "no-com1"), "--com2", os.path.join(work, "no-com2")]
    command += list(extra)
    code, output, seconds = _run_until(command, work, kill_after, timeout, stdin=None)
    acks, faults = read_ack_log(ack_path)
    return Run(code, output, acks, faults, seconds)


def _run_until(command, work, kill_after, timeout, stdin):
    """Runs command in work with its output in output.txt, SIGKILLed after
    kill_after seconds if it still runs: (exit code or "hang", output,
    seconds)."""
    out_path = os.path.join(work, "output.txt")
    start = time.monotonic()
    with open(out_path, "wb") as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, stdin=stdin, cwd=work)
        if kill_after is not None:
            try:
                process.wait(timeout=kill_after)
            except subprocess.TimeoutExpired:
                process.send_signal(signal.SIGKILL)
        try:
            code = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            code = "hang"
    seconds = time.monotonic() - start
    with open(out_path, "rb") as f:
        output = f.read().decode("utf-8", "replace")
    return code, output, seconds


def run_command(command, work, kill_after=None, timeout=120):
    """Another program of the system (pqdutil) on the data, as run_pqdtool
    runs pqdtool: SIGKILL after kill_after seconds if it still runs."""
    code, output, seconds = _run_until(command, work, kill_after, timeout, stdin=subprocess.DEVNULL)
    return Run(code, output, set(), None, seconds)


class Dump:
    """What pqdcheck read: items per data set label, and its notes."""

    def __init__(self, code, lines):
        self.code = code
        self.lines = lines
        self.items = collections.defaultdict(collections.Counter)
        self.notes = []
        for line in lines:
            label, _, rest = line.partition(" ")
            if label in ("REPAIR", "BOX", "BROKEN"):
                self.notes.append(line)
            elif label == "CAL":
                month, _, days = rest.partition(" ")
                for day in days.split(","):
                    self.items["CAL"][f"{month}-{int(day):02d}"] += 1
            else:
                self.items[label][rest] += 1

    def boxes(self):
        """Messages the load showed: a kill must not look like damage."""
        return [n for n in self.notes if n.startswith("BOX")]

    def broken(self):
        return self.code != 0 or any(n.startswith("BROKEN") for n in self.notes)


def check_directory(tools, data, in_place=False):
    """pqdcheck on a copy: loading mends, and the next run must meet the
    files as the kill left them (in_place: mend them)."""
    if in_place:
        result = subprocess.run([tools.pqdcheck, data], capture_output=True, timeout=120)
        return Dump(result.returncode, result.stdout.decode("latin-1").splitlines())
    with tempfile.TemporaryDirectory(prefix="pqd-check-") as scratch:
        copy = os.path.join(scratch, "data")
        shutil.copytree(data, copy)
        result = subprocess.run([tools.pqdcheck, copy], capture_output=True, timeout=120)
    lines = result.stdout.decode("latin-1").splitlines()
    return Dump(result.returncode, lines)


class Script:
    """A script being written, with the line number of each line, so that an
    operation knows which expectation acknowledges it."""

    def __init__(self):
        self.lines = []

    def add(self, text):
        for line in text.strip("\n").split("\n"):
            self.lines.append(line)
        return len(self.lines)  # the number of the last line added

    def text(self):
        return "\n".join(self.lines) + "\n"
