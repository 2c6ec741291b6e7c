#!/usr/bin/env python3
"""Damaged files: every file pqdtool and pqdinst read, damaged in the ways
its format makes matter (cut at each boundary of its records, counts, keys,
flags and offsets changed, counts made huge, a directory, a FIFO, a dangling
link or a file that cannot be opened in its place, zero length), then opened
by sessions that move, search and store.  Each variant must end without a
crash, a sanitizer report or a hang, be left with Esc, show a message where
the damage can be seen (or stay silent where the bytes have no meaning),
lose no item its file did not hold damaged, and leave every file outside the
data set it works on byte for byte as it was.

Usage: damage.py BUILD_DIR [--short] [--files PQDTOOL.TEL,...] [--jobs N]
                 [--keep] [--list]
Exit 0 when no variant failed; the files of a failed one are kept."""

import argparse
import concurrent.futures
import dataclasses
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import stories  # noqa: E402

RECORD = 384
PAGE = 17  # records of one cache page with the key bar shown
MARK_FILE_SIZE = 30002
KEY = 12  # a schedule key entry
MONTH = 6  # a calendar month record
TITLES = 192  # one mode's record of the title file
MAX_MONTHS = 2400

# What the program says about a file it cannot use.
BOX_TEXTS = ("FILE NOT FOUND !!", "NOT READY ERROR !!", "WRITE PROTECT ERROR !!", "READ ERROR !!",
             "WRITE ERROR !!", "OPEN ERROR !!", "DATA FULL !!", "DISK FULL !!", "Invalid drive or file name.",
             "CALENDAR FULL !!", "MISMATCH !!", "NOT REGISTERED !!")
FATAL_TEXTS = ("OPEN ERROR !", "WRITE PROTECT ERROR !", "MEMORY ERROR !", "Change BUFFERS")
INSTALLER_TEXTS = ("NOT READY ERROR !!", "WRITE PROTECT ERROR !!", "WRITE ERROR !!", "DISK FULL !!",
                   "OPEN ERROR !!")
# Files a run makes beside the data and removes again; one left behind by a
# run that was left normally is a fault, but its name is not a data file.
SCRATCH = ("PQT.TMP", "PQDTOOL.$TM", "PQD@SEC.$TM", "PQDTOOL.$CA", "PQD@SYS.NEW", "AUTOEXEC.$$$")
NOBODY = 65534
LEAVE = ["key Esc"] * 12
AUTOEXEC = b"@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\WINDOWS\r\nSET TEMP=C:\\TEMP\r\n\x1a"

CARD_LABELS = ("TEL", "BSI", "MEM")
EXTENSIONS = {"TEL": ("TEL", "TMK"), "BSI": ("BSI", "BMK"), "MEM": ("MEM", "MMK"), "SCH": ("SCH", "SMK")}
# The items of the data set every variant starts from: per mode, open and
# secret area.  TEL spans three cache pages, so paging replaces a slot.
ITEM_COUNTS = {("open", "TEL"): 40, ("open", "BSI"): 15, ("open", "MEM"): 6, ("open", "SCH"): 24,
               ("secret", "TEL"): 20, ("secret", "BSI"): 4, ("secret", "MEM"): 3, ("secret", "SCH"): 6}
SCHEDULE_DAYS = [stories.datetime.date(2026, 12, 14) + stories.datetime.timedelta(days=2 * i) for i in range(12)]


def prefix(area):
    return "PQDTOOL" if area == "open" else "PQD@SEC"


def item_token(area, label, i):
    return f"{'O' if area == 'open' else 'S'}{label[0]}{i:03d}"


# --- the data set every variant starts from --------------------------------------

def enter(area, mode_key):
    """Into a mode, through the password when it is the secret area's."""
    lines = [f"key {mode_key}"]
    if area == "secret":
        # SECRET is F6 on the first page of the key bar, two pages on.
        lines += ["key F9 F9 F6", f"type {stories.quoted(stories.PASSWORD)}", "key F6"]
    return lines


def card_add(label, token, mark=False):
    lines = ["key F2"] + stories.typed_card(label, token).strip().split("\n")
    if label == "BSI":
        # The employer first: three cards share each, so groups and heads exist.
        employer = f"E{int(token[-3:]) // 3}{token[0]}"
        lines = ["key F2", f"type {stories.quoted(employer)}", "key F3", f"type {stories.quoted(token)}"]
    return lines + (["key F7"] if mark else []) + ["key F4", "key F2 Esc"]


def schedule_add(date, token, timed):
    lines = ["key F5"] + stories.date_entry(date).strip().split("\n") + ["key F2"]
    if timed:
        lines += ["key Left", 'type "0930"', "key Right", 'type "1030"', "key F8"]
    return lines + [f"type {stories.quoted(token)}", "key F4", "key F2"]


def base_scripts():
    scripts = [stories.REGISTRATION]
    for area in ("open", "secret"):
        for label, key in (("TEL", "F1"), ("BSI", "F2"), ("MEM", "F3")):
            lines = enter(area, key)
            for i in range(ITEM_COUNTS[(area, label)]):
                lines += card_add(label, item_token(area, label, i), mark=i % 5 == 0)
            if area == "open" and label != "MEM":
                lines += ['key F2 F6', 'type "1"', f'type "{label} ONE"', "key Down", f'type "{label} TWO"',
                          "key F4", "key F2 Esc"]
            scripts.append("\n".join(lines + LEAVE))
        lines = enter(area, "F4")
        for i in range(ITEM_COUNTS[(area, "SCH")]):
            lines += schedule_add(SCHEDULE_DAYS[i % len(SCHEDULE_DAYS)], item_token(area, "SCH", i), i % 4 == 1 and i < len(SCHEDULE_DAYS))
        scripts.append("\n".join(lines + LEAVE))
    # Highlights in December, January and March: three records and more.
    scripts.append("\n".join(["key F5", "key F2", 'type "4"', "key F4", 'type "2"', 'type "5"', "key F4",
                              "key Down Down Down Down Down", "key F4", "key PgDn", 'type "9"', "key F4",
                              "key PgUp", "key F2"] + LEAVE))
    return scripts


# --- the sessions that open each file -------------------------------------------

@dataclasses.dataclass
class Session:
    program: str  # "pqdtool", "pqdinst" or "pqdutil" (script: its arguments)
    script: str = ""
    stored: tuple = ()  # (label, token) of each item the session stores


class Tokens:
    def __init__(self, start=0):
        self.next = start

    def take(self):
        self.next += 1
        return f"Z{self.next:04d}"


MOVES = ["key Down Down Down PgDn PgDn PgDn Up PgUp PgDn Down", "key PgDn PgDn Down Up PgUp PgUp Up"]


def card_session(area, label, tokens, store=True, titles=False):
    lines = enter(area, stories.CARD_MODES[label][0]) + ["text", MOVES[0], "text"]
    search = item_token(area, label, 7 % ITEM_COUNTS[(area, label)])
    # CLEAR closes a "not found" box (a damaged item is not found) and the
    # search line alike, so the store after it starts from the mode's screen.
    lines += [f"type {stories.quoted(search)}", "key F8 S-Down", "text", "key F1"]
    stored = []
    if titles:
        lines += ["key F2 F6", 'type "1"', "text", 'type "Q"', "key Down Down", 'type "R"', "key F4", "text",
                  "key F2 Esc"]
    for moves in MOVES if store else MOVES[1:]:
        if store:
            token = tokens.take()
            stored.append((label, token))
            lines += card_add(label, token) + ["text"]
        lines += [moves, "text"]
    return Session("pqdtool", "\n".join(lines + LEAVE), tuple(stored))


def schedule_session(area, tokens):
    day = SCHEDULE_DAYS[3]
    lines = enter(area, "F4") + ["text", "key S-Down S-Down S-PgDn S-PgUp Down Up PgDn PgUp", "text"]
    lines += ["key F5"] + stories.date_entry(day).strip().split("\n") + ["text"]
    lines += [f"type {stories.quoted(item_token(area, 'SCH', 3))}", "key F8", "text", "key Down Up", "text"]
    stored = []
    for i, timed in ((0, False), (1, True)):
        token = tokens.take()
        stored.append(("SCH", token))
        lines += schedule_add(SCHEDULE_DAYS[5 + i], token, timed) + ["text", "key S-Down S-PgDn PgDn", "text"]
    return Session("pqdtool", "\n".join(lines + LEAVE), tuple(stored))


def calendar_session(highlight):
    # Within December and January the months shown already have records, so
    # only a session that highlights writes anything new.
    lines = ["key F5", "text", "key Right Right Down Down Up Left", "text"]
    if highlight:
        lines += ["key F2", 'type "1"', 'type "7"', "key F4", "text", "key Right", "key F4", "key F4", "text",
                  "key PgDn", "text", 'type "3"', "key F4", "key PgUp PgUp", "text",
                  # June and July 2027 have no records: a full calendar says so.
                  "key PgDn PgDn PgDn", 'type "5"', "key F4", "text", "key PgUp PgUp PgUp", "key F2"]
    return Session("pqdtool", "\n".join(lines + LEAVE))


def card_change_session(area, label, tokens):
    count = ITEM_COUNTS[(area, label)]
    lines = enter(area, stories.CARD_MODES[label][0]) + ["text"]
    # PRINT of every item of the mode with its titles, to PRINTOUT.TXT.
    lines += ["key F6", 'type "3"', 'type "4"', 'type "2"', 'type "1"', "key Enter", "wait 3000", "text"]
    edit_token, copy_token = tokens.take(), tokens.take()
    for i, operation in ((1 % count, "edit"), (2 % count, "delete"), (3 % count, "copy")):
        token = item_token(area, label, i)
        lines += stories.find_card(token).strip().split("\n") + ["text", "key F1"]
        lines += stories.find_card(token).strip().split("\n") + ["key F2 F6"]
        if operation == "edit":
            lines += ['type "4"', "key BS BS BS BS BS BS BS", f"type {stories.quoted(edit_token)}", "key F7 F4"]
        elif operation == "delete":
            lines += ['type "5"', "text", 'type "y"']
        else:
            lines += ['type "6"', "key BS BS BS BS BS BS BS", f"type {stories.quoted(copy_token)}", "key F4"]
        lines += ["text", "key F2 Esc", "text"]
    lines += ['type "1"', "key F7", "text", "key F1", "key Down PgDn"]
    lines += ["key F2 F6", 'type "0"', "text", 'type "y"', "text", "key F2 Esc", "text"]
    return Session("pqdtool", "\n".join(lines + LEAVE))


def schedule_change_session(area, tokens):
    lines = enter(area, "F4") + ["text"]
    for i, operation in ((3, "delete"), (4, "date change")):
        day = SCHEDULE_DAYS[i]
        lines += ["key F5"] + stories.date_entry(day).strip().split("\n") + ["text", "key F2 F6"]
        if operation == "delete":
            lines += ['type "5y"', "text", "key F2"]
        else:
            lines += ['type "8"'] + stories.date_entry(SCHEDULE_DAYS[11]).strip().split("\n") + ["key F4", "key F2"]
        lines += ["text"]
    return Session("pqdtool", "\n".join(lines + LEAVE))


def calendar_clear_session():
    day = stories.datetime.date(2026, 12, 17)
    lines = ["key F5", "key F2"] + stories.select_day(day).strip().split("\n")
    lines += ["key F6", 'type "5"', "text", 'type "y"', "text", "key F2"]
    return Session("pqdtool", "\n".join(lines + LEAVE))


def installer_session():
    return Session("pqdinst", "\x1b")


@dataclasses.dataclass
class Target:
    name: str
    kind: str  # data, mark, schdata, schmark, cal, nam, sys, autoexec
    area: str = "open"
    label: str = ""
    writable: tuple = ()  # files its sessions may change
    data_set: str = "small"  # or "big": fronts of the mark files past one page

    @property
    def key(self):
        return self.name if self.data_set == "small" else f"{self.name} big"

    def later_sessions(self):
        tokens = Tokens(100)
        if self.kind in ("autoexec", "scratch"):
            return []
        # pqdutil reads the same files through the same store, then repairs.
        secret = "--secret " if self.area == "secret" or self.kind == "sys" else ""
        utility = [Session("pqdutil", f"{secret}check"), Session("pqdutil", f"{secret}list all"),
                   Session("pqdutil", f"{secret}check --repair")]
        if self.kind in ("data", "mark"):
            return utility + [card_change_session(self.area, self.label, tokens)]
        if self.kind in ("schdata", "schmark"):
            return utility + [schedule_change_session(self.area, tokens)]
        if self.kind == "cal":
            return utility + [calendar_clear_session()]
        return utility

    def sessions(self):
        tokens = Tokens()
        if self.kind in ("data", "mark"):
            return [card_session(self.area, self.label, tokens)]
        if self.kind in ("schdata", "schmark"):
            return [schedule_session(self.area, tokens), calendar_session(False)]
        if self.kind == "cal":
            return [calendar_session(True), schedule_session("open", tokens)]
        if self.kind == "scratch":
            if self.name.endswith("$TM"):
                return [card_session("open", "TEL", tokens)]
            return [calendar_session(True) if self.name.endswith("$CA") else installer_session()]
        if self.kind == "nam":
            return [card_session("open", "TEL", tokens, store=False, titles=True),
                    card_session("open", "BSI", tokens, store=False, titles=True)]
        if self.kind == "sys":
            # Nothing stored: settings that hide the key bar or lose the
            # password record send typed keys elsewhere, by design.
            return [card_session("open", "MEM", tokens, store=False),
                    card_session("secret", "TEL", tokens, store=False), installer_session()]
        return [installer_session()]


def targets():
    found = []
    for area in ("open", "secret"):
        for label in ("TEL", "BSI", "MEM", "SCH"):
            data, mark = (f"{prefix(area)}.{ext}" for ext in EXTENSIONS[label])
            pair = (data, mark)
            kinds = ("schdata", "schmark") if label == "SCH" else ("data", "mark")
            found.append(Target(data, kinds[0], area, label, pair))
            found.append(Target(mark, kinds[1], area, label, pair))
    schedule = ("PQDTOOL.SCH", "PQDTOOL.SMK")
    found.append(Target("PQDTOOL.CAL", "cal", writable=("PQDTOOL.CAL",) + schedule))
    found.append(Target("PQDTOOL.NAM", "nam", writable=("PQDTOOL.NAM",)))
    found.append(Target("PQD@SYS", "sys", writable=("PQD@SYS", "AUTOEXEC.BAT")))
    found.append(Target("AUTOEXEC.BAT", "autoexec", writable=("AUTOEXEC.BAT", "PQD@SYS")))
    # The files written beside the calendar file and AUTOEXEC.BAT and renamed
    # over them, found in the way (a run killed before its rename leaves one).
    found.append(Target("PQDTOOL.$CA", "scratch", writable=("PQDTOOL.CAL",)))
    found.append(Target("AUTOEXEC.$$$", "scratch", writable=("AUTOEXEC.BAT", "PQD@SYS")))
    # Mark files whose front is longer than a page go through a scratch file
    # that swaps names with them.
    for label, kinds in (("TEL", ("data", "mark")), ("SCH", ("schdata", "schmark"))):
        pair = tuple(f"PQDTOOL.{ext}" for ext in EXTENSIONS[label])
        found += [Target(name, kind, "open", label, pair, "big") for name, kind in zip(pair, kinds)]
    found.append(Target("PQDTOOL.$TM", "scratch", "open", "TEL", ("PQDTOOL.TEL", "PQDTOOL.TMK"), "big"))
    return found


# --- the variants -----------------------------------------------------------------

@dataclasses.dataclass
class Variant:
    name: str
    kind: str  # truncate, flip, huge, zero, directory, fifo, link, unreadable, readonly, append
    content: bytes = None  # the file's new bytes, or None for a special kind
    expect: str = "either"  # "message", "silent" or "either"
    keeps_items: bool = True  # the items of the pair must all still be there


def cut(content, at, why, expect="either"):
    return Variant(f"cut at {at} ({why})", "truncate", content[:at], expect)


def put(content, offset, data, why, expect="either", kind="flip"):
    new = bytearray(content)
    new[offset:offset + len(data)] = data
    return Variant(f"{why} (offset {offset})", kind, bytes(new), expect)


def word(value):
    return struct.pack("<H", value & 0xFFFF)


def special_variants(name):
    # Nothing the program can read is there, so it must say so.  A link to
    # nothing is a missing file: pqdinst makes AUTOEXEC.BAT anew in its place
    # (a rename over the link, nothing written through it).
    dangling = "either" if name == "AUTOEXEC.BAT" else "message"
    return [Variant("a directory in its place", "directory", expect="message"),
            Variant("a FIFO in its place", "fifo", expect="message"),
            Variant("a link to nothing in its place", "link", expect=dangling),
            Variant("mode 000: cannot be opened", "unreadable", expect="message"),
            Variant("mode 444: cannot be opened for writing", "readonly", expect="message")]


def text_length(content, start, secret):
    """Where an item's text ends in its record.  Secret records are
    scrambled, so there it is where the short texts of the data set end."""
    if secret:
        return 7
    return content.index(0xFF, start) - start


def data_variants(content, count, secret):
    """A data file: records of 384 bytes, the end record after the last item."""
    end = count * RECORD
    last = end - RECORD
    text_end = text_length(content, last, secret)
    out = [Variant("zero length", "zero", b"", "message", keeps_items=False)]
    cuts = {1: "inside the first record", RECORD - 1: "first record short by a byte", RECORD: "one record",
            RECORD + RECORD // 2: "inside the second record", PAGE * RECORD: "the first cache page",
            PAGE * RECORD + 1: "a byte of the second page", 2 * PAGE * RECORD - 1: "second page short by a byte",
            last + text_end: "last item without its text end", last + text_end + 1: "last item's zeros cut",
            end - 1: "last item short by a byte", end: "no end record", end + 1: "a byte of the end record",
            end + RECORD - 1: "end record without its last byte"}
    for at, why in sorted(cuts.items()):
        if at < len(content):
            # What a cut loses is gone: only the items before it must stay.
            variant = cut(content, at, why)
            variant.keeps_items = False
            out.append(variant)
    for k, where in ((0, "first"), (count // 2, "middle"), (count - 1, "last")):
        base = k * RECORD
        stop = text_length(content, base, secret)
        changes = [(base + stop, b"A", "text end of the %s item overwritten"),
                   (base, b"\xff", "the %s item blank, like an end record"),
                   (base + RECORD - 1, b"\x55", "a byte after the %s item's text"),
                   (base + 1, b"\x00", "a NUL inside the %s item"),
                   (base + 1, b"\x0a", "a control character in the %s item"),
                   (base + 2, b"\x8e\x8e\x8f\x8f", "separators and line breaks in the %s item")]
        if not secret:
            changes.append((base, b"\x8e" * (RECORD - 1) + b"\xff", "the %s item all separators"))
        # No text end anywhere in the record: every reader of a text must
        # stop at the record's end.
        changes += [(base, b"A" * RECORD, "the %s item 384 letters, no text end"),
                    (base, b"\x8f" * RECORD, "the %s item 384 line breaks, no text end"),
                    (base, (b"W" * 40 + b"\x8e") * 9 + b"W" * 15, "the %s item nine long fields, no text end")]
        for offset, data, why in changes:
            variant = put(content, offset, data, why % where)
            variant.keeps_items = False
            out.append(variant)
    out.append(put(content, end, b"A", "the end record begins like an item"))
    out.append(put(content, end + RECORD - 1, b"\x00" if not secret else bytes([content[end + RECORD - 1] ^ 0x5A]),
                   "the end record's last byte (the secret area's key) changed"))
    leftover = bytes(content[:RECORD])
    out.append(Variant("an item left over behind the end record", "append", content + leftover, "silent"))
    out.append(Variant("half a record behind the end record", "append", content + leftover[:100], "silent"))
    # More records than the index can hold, all behind the end record.
    out.append(Variant("15100 records behind the end record", "huge", content + leftover * 15100, "silent"))
    return out


def mark_variants(content, count, schedule, data_records):
    """A mark file: the count, then 2-byte index words or 12-byte keys."""
    entry = KEY if schedule else 2
    front = 2 + entry * count
    limit = 2500 if schedule else 15000
    out = [Variant("zero length", "zero", b"")]
    cuts = {1: "half the count", 2: "the count alone", 2 + entry: "the first entry only",
            2 + entry * (count // 2): "half the entries", front - 1: "the last entry short by a byte",
            front: "no bytes behind the entries", front + 1: "one byte behind the entries",
            MARK_FILE_SIZE - 1: "short by a byte of its size"}
    for at, why in ((4095, "a byte short of the first page"), (4096, "the first page"),
                    (4097, "a byte of the second page")):
        if at < front:
            cuts[at] = why
    if schedule:
        cuts[2 + entry + 10] = "the first key without its record number"
        cuts[2 + entry + 1] = "the first key cut after its year"
    else:
        cuts[3] = "the first index word cut in half"
    for at, why in sorted(cuts.items()):
        # Cuts inside the entries must be seen; behind them they mean nothing.
        out.append(cut(content, at, why, "message" if at < front else "silent"))
    for value, why in ((0, "zero"), (count - 1, "one less"), (count + 1, "one more"),
                       (count + 2, "two more"), (limit, "the limit"), (limit + 1, "one above the limit"),
                       (0x7FFF, "32767"), (0x8000, "negative"), (0xFFFF, "65535"),
                       (count | 0x0100, "a high bit flipped"), (data_records + 5, "more than the data file holds")):
        expect = "message" if value not in (count, 0, count - 1) else "either"
        variant = put(content, 0, word(value), f"count {why} ({value})", expect, "huge" if value > limit else "flip")
        # One less, with every other entry in place, is what a delete of the
        # last item in the order leaves after its first write: the loader
        # finishes it, by design.
        variant.keeps_items = value != count - 1
        out.append(variant)
    positions = sorted({0, count // 2, count - 1})
    if schedule:
        fields = [(0, 0, "year 0"), (0, 200, "year 200"), (0, 0xFF, "year FFh"), (1, 0, "month 0"),
                  (1, 13, "month 13"), (2, 0, "day 0"), (2, 32, "day 32"), (3, 24, "start hour 24"),
                  (3, 0xFF, "start hour none, its minute kept"), (4, 60, "start minute 60"),
                  (5, 25, "end hour 25"), (7, 0x30, "alarm hour 48"), (8, 0xFE, "alarm minute FEh"),
                  (9, 2, "mark 2"), (9, 0xFF, "mark FFh")]
        for p in positions:
            at = 2 + KEY * p
            for offset, value, why in fields:
                out.append(put(content, at + offset, bytes([value]), f"key {p}: {why}"))
            for number, why in ((0, "record 0"), (count + 1, "the end record's number"),
                                (0xFFFF, "record 65535"), (data_records + 3, "a record past the file")):
                out.append(put(content, at + 10, word(number), f"key {p}: {why}", "message"))
            other = 2 + KEY * ((p + 1) % count)
            out.append(put(content, at + 10, content[other + 10:other + 12], f"key {p}: another key's record",
                           "message"))
        # Out of date order: the first key and the last swapped.
        first, last = 2, 2 + KEY * (count - 1)
        swapped = bytearray(content)
        swapped[first:first + KEY], swapped[last:last + KEY] = content[last:last + KEY], content[first:first + KEY]
        out.append(Variant("first and last key swapped: out of order", "flip", bytes(swapped)))
        out.append(put(content, 2, b"\x02\x02\x1e", "key 0 on 30 February 1902"))
    else:
        # Out of order: the first entry and the last swapped.
        swapped = bytearray(content)
        last = 2 + 2 * (count - 1)
        swapped[2:4], swapped[last:last + 2] = content[last:last + 2], content[2:4]
        out.append(Variant("first and last entry swapped: out of order", "flip", bytes(swapped)))
        for p in positions:
            at = 2 + 2 * p
            w = struct.unpack_from("<H", content, at)[0]
            for value, why, expect in ((w & 0xC000, "record 0", "message"),
                                       ((w & 0xC000) | (count + 1), "the end record's number", "message"),
                                       ((w & 0xC000) | 0x3FFF, "record 16383", "message"),
                                       (struct.unpack_from("<H", content, 2 + 2 * ((p + 1) % count))[0],
                                        "another entry's record", "message"),
                                       (w ^ 0x8000, "mark flag switched", "silent"),
                                       (w ^ 0x4000, "group head flag switched", "either")):
                out.append(put(content, at, word(value), f"entry {p}: {why}", expect))
    # Behind the count: what a kill leaves there decides nothing unless it is
    # an operation cut short; record numbers of no record mean nothing.
    out.append(put(content, front, b"\x00" * (MARK_FILE_SIZE - front), "zeros behind the entries", "silent"))
    out.append(put(content, front, b"\xff" * 64, "FFh behind the entries", "either"))
    out.append(Variant("longer than its size", "append", content + b"\x01\x02" * 1000, "silent"))
    return out


def calendar_variants(content):
    count = len(content) // MONTH - 1
    out = [Variant("zero length", "zero", b"")]
    for at, why in ((1, "a byte"), (5, "one record short"), (6, "one record, no trailer"),
                    (11, "short of the first month"), (12, "one month and its trailer"),
                    (MONTH * 2 + 3, "inside the second month"), (len(content) - 1, "trailer short by a byte"),
                    (len(content) - MONTH, "no trailer"), (len(content) - MONTH - 1, "last month short")):
        out.append(cut(content, at, why))
    for k in sorted({0, count - 1}):
        at = MONTH * k
        for offset, value, why in ((0, 0, "year 0"), (0, 0xFF, "year FFh"), (0, 200, "year 200"),
                                   (1, 0, "month 0"), (1, 13, "month 13"), (1, 0xFF, "month FFh"),
                                   (5, 0xFF, "every bit past the last day")):
            out.append(put(content, at + offset, bytes([value]), f"month {k}: {why}"))
    # A month stored twice: the first is found.
    out.append(Variant("a month stored twice", "flip", content[:-MONTH] + content[:MONTH] + content[-MONTH:]))
    # Months of 1901 to 2000, none of those the sessions show.
    months = b"".join(bytes([1 + (i // 12) % 100, i % 12 + 1, 0x80, 0, 0, 0]) for i in range(3000))
    for n, why in ((MAX_MONTHS, "full: 2400 months"), (MAX_MONTHS + 1, "2401 months"), (3000, "3000 months")):
        out.append(Variant(f"{why}", "huge", content[:-MONTH] + months[:MONTH * (n - count)] + content[-MONTH:],
                           "message"))
    return out


def title_variants(content):
    out = [Variant("zero length", "zero", b"")]
    for at, why in ((1, "a byte"), (31, "inside the first title"), (32, "one title"), (100, "inside a title"),
                    (TITLES - 1, "a record short by a byte"), (TITLES, "the Telephone record only"),
                    (TITLES + 1, "a byte of the second record"), (2 * TITLES - 1, "second record short")):
        out.append(cut(content, at, why))
    out.append(put(content, 0, b"\xff", "Telephone record empty"))
    out.append(put(content, TITLES, b"\xff", "Business card record empty"))
    out.append(put(content, 0, b"A" * 64, "two titles without their zeros"))
    out.append(put(content, 32, bytes(range(1, 32)) + b"\x7f", "control characters in a title"))
    out.append(put(content, TITLES + 32, b"\x8e\x8f\xff" * 10 + b"\xfe\xfe", "separators and FFh in a title"))
    out.append(Variant("a third record and more", "huge", content + b"Z" * 5000, "silent"))
    return out


def settings_variants(content):
    length = content[12]
    out = [Variant("zero length", "zero", b"")]
    for at in list(range(1, 15)) + [14 + length // 2, 13 + length]:
        out.append(cut(content, at, "settings words" if at <= 10 else "password record"))
    for offset, why in ((0, "mouse"), (2, "port"), (4, "key bar"), (6, "time frame"), (8, "character code")):
        for value in (0, 5, 0xFF, 0x0101, 0xFFFF):
            out.append(put(content, offset, word(value), f"{why} {value}"))
    out.append(put(content, 0, word(4) + content[2:4] + word(2), "no mouse and no key bar"))
    out.append(put(content, 10, bytes([content[10] ^ 0x5A]), "scramble key changed", "message"))
    # A length past the record reads what is there (160 at most), so a
    # longer one finds the same record; a shorter one cuts it.
    for value, why in ((0, "no password"), (1, "length 1"), (length - 1, "one short")):
        out.append(put(content, 12, word(value), f"password length {why}", "message"))
    for value, why in ((length + 1, "one long"), (161, "161"), (0xFF, "255"), (0xFFFF, "65535")):
        out.append(put(content, 12, word(value), f"password length {why}"))
    for offset, why in ((14, "first"), (14 + length // 2, "middle"), (13 + length, "last")):
        out.append(put(content, offset, bytes([content[offset] ^ 0x21]), f"password record's {why} byte",
                       "message"))
    out.append(Variant("password record's bytes continued", "append", content + b"X" * 3000))
    return out


def autoexec_variants(content):
    text = content.rstrip(b"\x1a")
    out = [Variant("zero length", "zero", b"")]
    for at, why in ((1, "a byte"), (len(text) - 1, "between CR and LF"), (len(text) - 2, "without its CR LF")):
        out.append(cut(content, at, why))
    lines = b"REM " + b"x" * 60 + b"\r\n"
    for size in (1023, 1024, 1025, 4000):
        body = (text + lines * 80)[:size]
        out.append(Variant(f"{size} bytes", "huge", body))
    out.append(Variant("100000 bytes", "huge", text + lines * 1600))
    out.append(Variant("an end-of-file mark first", "flip", b"\x1a" + content))
    out.append(Variant("an end-of-file mark inside and text after it", "flip", text[:10] + b"\x1a" + text[10:]))
    out.append(Variant("NUL bytes and a lone CR", "flip", text[:5] + b"\x00\x00\r" + text[5:]))
    out.append(Variant("binary", "flip", bytes(range(256)) * 4))
    return out


def item_count(base, target):
    mark = target.writable[1]
    with open(os.path.join(base, mark), "rb") as f:
        return struct.unpack("<H", f.read(2))[0]


def scratch_variants():
    # A file left there is written over; anything else makes the write fail
    # with its message, and the file it would replace stays as it was.
    return [Variant("left by a killed run", "append", b"half written \x1a" * 40, "either"),
            Variant("left empty", "zero", b"", "either")]


def variants_for(target, base):
    if target.kind == "scratch":
        special = [v for v in special_variants(target.name)
                   if modes_hold() or v.kind not in ("unreadable", "readonly")]
        # Whatever is there but a directory is a leftover the program may
        # delete (its mode does not stop that) and write anew.
        for v in special:
            if v.kind != "directory":
                v.expect = "either"
        return scratch_variants() + special
    content = open(os.path.join(base, target.name), "rb").read()
    if target.kind in ("data", "schdata"):
        found = data_variants(content, item_count(base, target), target.area == "secret")
    elif target.kind in ("mark", "schmark"):
        data = os.path.join(base, target.writable[0])
        records = os.path.getsize(data) // RECORD
        found = mark_variants(content, item_count(base, target), target.kind == "schmark", records)
    elif target.kind == "cal":
        found = calendar_variants(content)
    elif target.kind == "nam":
        found = title_variants(content)
    elif target.kind == "sys":
        found = settings_variants(content)
    else:
        found = autoexec_variants(content)
    found += [v for v in special_variants(target.name)
              if modes_hold() or v.kind not in ("unreadable", "readonly")]
    # The same bytes reached two ways are tried once.
    seen, unique = set(), []
    for variant in found:
        key = (variant.kind, variant.content) if variant.content is not None else (variant.kind, variant.name)
        if key not in seen and (variant.content is None or variant.content != content):
            seen.add(key)
            unique.append(variant)
    return unique


def short_selection(variants, per_kind=3):
    """The first few variants of each kind: the suite's run."""
    chosen, kinds = [], {}
    for variant in variants:
        kinds[variant.kind] = kinds.get(variant.kind, 0) + 1
        if kinds[variant.kind] <= per_kind:
            chosen.append(variant)
    return chosen


# --- running a variant ------------------------------------------------------------

def run_as_user():
    """Root opens every file whatever its mode: the runs go as nobody then,
    so that a file of mode 000 cannot be opened.  Where nobody cannot reach
    the programs (a tree under /root), they run as root and the variants
    that need modes to hold are left out."""
    if os.geteuid() != 0:
        return False
    if run_as_user.probe is None:
        probe = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                run_as_user.program, "--version"], capture_output=True)
        run_as_user.probe = probe.returncode == 0
    return run_as_user.probe


run_as_user.probe = None
run_as_user.program = None


def modes_hold():
    return os.geteuid() != 0 or run_as_user()


def give_away(path):
    if not run_as_user():
        return
    for root, dirs, files in os.walk(path):
        os.lchown(root, NOBODY, NOBODY)
        for name in dirs + files:
            os.lchown(os.path.join(root, name), NOBODY, NOBODY)


def wrapper():
    if not run_as_user():
        return []
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]


def apply_variant(path, variant):
    if os.path.lexists(path):
        os.unlink(path)
    if variant.kind == "directory":
        os.mkdir(path)
        with open(os.path.join(path, "INSIDE"), "wb") as f:
            f.write(b"x")
    elif variant.kind == "fifo":
        os.mkfifo(path)
    elif variant.kind == "link":
        os.symlink("nowhere/at/all", path)
    else:
        content = variant.content
        if content is None:
            content = apply_variant.original
        with open(path, "wb") as f:
            f.write(content)
        if variant.kind == "unreadable":
            os.chmod(path, 0)
        elif variant.kind == "readonly":
            os.chmod(path, 0o444)


def run_pqdutil(tools, work, data, arguments, timeout=120):
    """pqdutil on the data; the secret area through a password file."""
    command = wrapper() + [os.path.join(tools.build, "pqdutil"), "--data", data]
    if arguments[0] == "--secret":
        secret = os.path.join(work, "password")
        with open(secret, "w") as f:
            f.write(stories.PASSWORD + "\n")
        os.chmod(secret, 0o600)
        give_away(secret)
        command += ["--password-file", secret]
        arguments = arguments[1:]
    start = time.monotonic()
    try:
        result = subprocess.run(command + arguments, capture_output=True, cwd=work, timeout=timeout)
        code, output = result.returncode, (result.stdout + result.stderr).decode("latin-1")
        # A failure says why on standard error; check lists its problems on
        # standard output.
        if code != 0 and (result.stderr.strip() or code == 4 and result.stdout.strip()):
            output += "\npqdutil"
    except subprocess.TimeoutExpired as expired:
        code, output = "hang", (expired.stderr or b"").decode("latin-1")
    return harness.Run(code, output, set(), None, time.monotonic() - start)


def run_installer(tools, work, data, keys, timeout=60):
    """pqdinst on a pseudo-terminal: the keys go once the menu asks."""
    master, slave = os.openpty()
    env = dict(os.environ, PQD_DATA=data, TERM="vt100")
    start = time.monotonic()
    process = subprocess.Popen(wrapper() + [tools.pqdinst], stdin=slave, stdout=slave, stderr=slave, cwd=work,
                               env=env, start_new_session=True)
    os.close(slave)
    screen, typed = b"", False
    code = None
    while True:
        if time.monotonic() - start > timeout:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            code = "hang"
            break
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                chunk = b""
            if chunk:
                screen += chunk
                if not typed and b"\x1b[17;33H" in screen:
                    os.write(master, keys.encode())
                    typed = True
                continue
        code = process.poll()
        if code is not None:
            try:
                while True:
                    chunk = os.read(master, 65536)
                    if not chunk:
                        break
                    screen += chunk
            except OSError:
                pass
            break
    os.close(master)
    return harness.Run(code, screen.decode("latin-1"), set(), None, time.monotonic() - start)


def snapshot(data):
    files = {}
    for name in sorted(os.listdir(data)):
        path = os.path.join(data, name)
        if os.path.isfile(path) and not os.path.islink(path) and not name.startswith("@@@@"):
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


def messages_in(run, program):
    if program == "pqdinst":
        return sorted({t for t in INSTALLER_TEXTS if t in run.output})
    found = {t for t in BOX_TEXTS if t in run.output}
    # A console text is not the start of a box's longer one.
    found |= {t for t in FATAL_TEXTS if re.search(re.escape(t) + "(?!!)", run.output)}
    return sorted(found)


def watched(script):
    """The script with the screen printed before every Esc: only Esc closes a
    message box, so each box that showed is on one of the screens."""
    lines = []
    for line in script.split("\n"):
        words = line.split()
        if words[:1] != ["key"] or "Esc" not in words:
            lines.append(line)
            continue
        pending = []
        for key in words[1:]:
            if key == "Esc":
                if pending:
                    lines.append("key " + " ".join(pending))
                    pending = []
                lines += ["text", "key Esc"]
            else:
                pending.append(key)
        if pending:
            lines.append("key " + " ".join(pending))
    return "\n".join(lines)


def run_sessions(tools, work, data, sessions, first=1):
    """Every session in turn on the data: the problems, the messages."""
    problems, messages = [], set()
    for number, session in enumerate(sessions, first):
        give_away(work)
        if session.program == "pqdinst":
            run = run_installer(tools, work, data, session.script)
            allowed = (0, 1)
            fatal = INSTALLER_TEXTS
        elif session.program == "pqdutil":
            run = run_pqdutil(tools, work, data, session.script.split())
            # 1: the operation failed, 4: check found problems; both say why.
            allowed = (0, 1, 4)
            fatal = ("pqdutil",)
        else:
            run = harness.run_pqdtool(tools, work, data, watched(session.script) + "\n", wrapper=wrapper(),
                                      timeout=120)
            allowed = (0, 1)
            fatal = FATAL_TEXTS
        where = f"session {number} ({session.program})"
        if run.code == "hang":
            problems.append(f"{where} hung")
        elif isinstance(run.code, int) and run.code < 0:
            problems.append(f"{where} killed by signal {-run.code}")
        elif run.code not in allowed:
            problems.append(f"{where} could not be left (exit {run.code})")
        elif run.code in (1, 4) and not any(t in run.output for t in fatal):
            problems.append(f"{where} ended without its message")
        if run.sanitizer_report():
            problems.append(f"{where}: sanitizer report")
        found = messages_in(run, session.program)
        messages.update(found)
        with open(os.path.join(work, f"output{number}.txt"), "w") as f:
            f.write(run.output)
        if problems:
            break
    return problems, sorted(messages)


def item_texts(dump, label):
    """What each item holds, whatever its flags or date."""
    texts = set()
    for item in dump.items.get(label, {}):
        texts.add(item.split(" ")[-1] if label.endswith("SCH") else item.split(" ", 1)[1])
    return texts


def one_variant(tools, root, bases, target, variant, index):
    base, base_dump = bases[target.data_set]
    work = os.path.join(root, f"{target.key.replace(' ', '-')}-{index}")
    data = os.path.join(work, "data")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(base, data, symlinks=True)
    before = snapshot(data)
    path = os.path.join(data, target.name)
    apply_variant.original = before.get(target.name, b"")
    apply_variant(path, variant)
    damaged = snapshot(data).get(target.name)
    sessions = target.sessions()
    problems, messages = run_sessions(tools, work, data, sessions)
    if not problems:
        if variant.expect == "message" and not messages:
            problems.append("no message")
        elif variant.expect == "silent" and messages:
            problems.append(f"a message where nothing is wrong: {', '.join(messages)}")
        after = snapshot(data)
        for name, content in before.items():
            if name in target.writable or name == target.name:
                continue
            if after.get(name) != content:
                problems.append(f"{name} changed" if name in after else f"{name} is gone")
        for name in after:
            if name not in before and name != target.name and (name in SCRATCH or name.startswith("@@@@")):
                problems.append(f"{name} left behind")
        written = target.writable[-1] if target.name.endswith("$TM") else target.writable[0]
        if target.kind == "scratch" and not messages and after.get(written) == before.get(written):
            problems.append(f"{written} not written, and no message")
        before[target.name] = damaged
        problems += check_items(tools, data, target, variant, before, damaged, messages, sessions, base_dump)
    if not problems and target.later_sessions():
        # Then what changes the damaged data set in place: edits, deletes,
        # copies, the unmarked delete and its compaction, the month clear.
        later, _ = run_sessions(tools, work, data, target.later_sessions(), first=len(sessions) + 1)
        problems += later
        if not later:
            after = snapshot(data)
            problems += [f"{name} changed by the later sessions" for name, content in before.items()
                         if name not in target.writable and name != target.name and after.get(name) != content]
            dump = check_without_obstacle(tools, data, target.name)
            problems += [f"after the later sessions: {note}" for note in dump.notes if note.startswith("BROKEN")
                         and not all(after.get(n) == before.get(n) for n in pair_files(note.split()[1]))]
    if problems:
        with open(os.path.join(work, "problems.txt"), "w") as f:
            f.write("\n".join(problems) + "\n")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return target.key, variant, problems, messages


def check_without_obstacle(tools, data, name):
    """pqdcheck on a copy, without what is no file in the file's place (a
    FIFO would hold the copy and the check) and with the modes put back."""
    path = os.path.join(data, name)
    with tempfile.TemporaryDirectory(prefix="pqd-damage-check-") as scratch:
        copy = os.path.join(scratch, "data")
        special = os.path.islink(path) or (os.path.lexists(path) and not os.path.isfile(path))
        shutil.copytree(data, copy, symlinks=True, ignore=lambda d, names: [name] if special else [])
        if os.path.isfile(os.path.join(copy, name)):
            os.chmod(os.path.join(copy, name), 0o644)
        return harness.check_directory(tools, copy)


def pair_files(label):
    area, _, mode = label.rpartition(".")
    return [f"{prefix('secret' if area else 'open')}.{ext}" for ext in EXTENSIONS.get(mode, ())]


def check_items(tools, data, target, variant, before, damaged, messages, sessions, base_dump):
    """What the files hold afterwards: sound pairs, no item lost."""
    dump = check_without_obstacle(tools, data, target.name)
    problems = []
    label = ("SEC." if target.area == "secret" else "") + target.label
    now = snapshot(data)
    untouched = now.get(target.name) == damaged
    for note in dump.notes:
        # A pair the program left as it was is the user's to restore (the
        # damage, or a scramble key in PQD@SYS that is not the pair's, makes
        # it unreadable); one the program wrote must load soundly.
        broken = note.split()[1] if note.startswith("BROKEN") else None
        if broken is not None and not all(now.get(name) == before.get(name) for name in pair_files(broken)):
            problems.append(f"afterwards: {note}")
    if dump.code != 0 and not problems and not any(n.startswith("BROKEN") for n in dump.notes):
        problems.append("afterwards: pqdcheck failed")
    if target.kind in ("mark", "schmark") and variant.keeps_items:
        lost = item_texts(base_dump, label) - item_texts(dump, label)
        if lost and not (untouched and any(n.startswith("BROKEN") for n in dump.notes)):
            problems.append(f"{label} lost {len(lost)} items: {sorted(lost)[:5]}")
    if not messages:
        for session in sessions:
            for mode, token in session.stored:
                stores = [("SEC." if target.area == "secret" else "") + mode]
                if not any(token in text for store in stores for text in item_texts(dump, store)):
                    problems.append(f"{token} stored in {stores[0]} without a message, not in the files")
    return problems


# --- the data set and the driver ---------------------------------------------------

def build_base(tools, root):
    base = os.path.join(root, "base")
    work = os.path.join(root, "base-work")
    os.makedirs(base)
    os.makedirs(work)
    with open(os.path.join(base, "PQD@SYS"), "wb") as f:
        f.write(stories.SECRET_SETTINGS)
    with open(os.path.join(base, "AUTOEXEC.BAT"), "wb") as f:
        f.write(AUTOEXEC)
    for script in base_scripts():
        run = harness.run_pqdtool(tools, work, base, script + "\n", timeout=600)
        if run.code != 0:
            raise SystemExit(f"the data set could not be made (exit {run.code}):\n{run.output[-3000:]}")
    for name in os.listdir(base):
        if name.startswith("@@@@") or name in SCRATCH:
            raise SystemExit(f"the data set holds {name} after the sessions")
    dump = harness.check_directory(tools, base)
    if dump.broken() or dump.notes:
        raise SystemExit(f"the data set does not load cleanly: {dump.notes}")
    for (area, label), count in ITEM_COUNTS.items():
        name = ("SEC." if area == "secret" else "") + label
        if sum(dump.items.get(name, {}).values()) != count:
            raise SystemExit(f"the data set holds {dict(dump.items.get(name, {}))} in {name}, not {count}")
    return base, dump


BIG_TEL, BIG_SCH = 2100, 400  # fronts of 4202 and 4802 bytes


def build_big_base(tools, root):
    """A directory of 2100 items and a schedule of 400, stored by pqdutil's
    import as typed items are: the same names as in the small set, so the
    sessions find theirs."""
    base = os.path.join(root, "big")
    os.makedirs(base)
    pqdutil = os.path.join(tools.build, "pqdutil")
    telephone = os.path.join(root, "big.csv")
    with open(telephone, "w") as f:
        f.write("".join(f"{item_token('open', 'TEL', i)},{5550000 + i}\n" for i in range(BIG_TEL)))
    schedule = os.path.join(root, "big-schedule.csv")
    with open(schedule, "w") as f:
        f.write("DATE,START,END,ALARM,TEXT,MARK\n")
        for i in range(BIG_SCH):
            day = SCHEDULE_DAYS[i % len(SCHEDULE_DAYS)] if i < 24 else \
                stories.datetime.date(2027, 2, 1) + stories.datetime.timedelta(days=i)
            times = "09:00,10:00," if i % 3 == 0 else ",,"
            f.write(f"{day.isoformat()},{times},{item_token('open', 'SCH', i)},{'*' if i % 7 == 0 else ''}\n")
    for mode, source in (("telephone", telephone), ("schedule", schedule)):
        result = subprocess.run([pqdutil, "--data", base, "import", mode, source, "--format", "csv"],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise SystemExit(f"the big data set could not be made: {result.stderr}")
    dump = harness.check_directory(tools, base)
    counts = {label: sum(dump.items.get(label, {}).values()) for label in ("TEL", "SCH")}
    if dump.broken() or dump.notes or counts != {"TEL": BIG_TEL, "SCH": BIG_SCH}:
        raise SystemExit(f"the big data set does not load cleanly: {dump.notes} {counts}")
    return base, dump


def control(tools, root, bases, chosen):
    """The sessions on the undamaged files: silent, and nothing else changed."""
    failures = []
    for target in chosen:
        _, _, problems, messages = one_variant(tools, root, bases, target,
                                               Variant("undamaged", "none", None, "silent"), "control")
        if problems:
            failures.append(f"{target.key} undamaged: {'; '.join(problems)}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--short", action="store_true", help="the first three variants of each kind per file")
    parser.add_argument("--files", default="", help="comma-separated file names (default: all)")
    parser.add_argument("--jobs", type=int, default=max(1, min(6, (os.cpu_count() or 2) // 3)))
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    parser.add_argument("--list", action="store_true", help="list the variants and stop")
    parser.add_argument("--outcomes", help="write each variant's messages to this file")
    args = parser.parse_args()
    tools = harness.Tools(args.build)
    if not os.access(tools.pqdinst, os.X_OK):
        raise SystemExit(f"{tools.pqdinst} is missing: build first")
    run_as_user.program = tools.pqdtool
    root = tempfile.mkdtemp(prefix="pqd-damage-")
    os.chmod(root, 0o755)
    started = time.monotonic()
    bases = {"small": build_base(tools, root), "big": build_big_base(tools, root)}
    chosen = [t for t in targets() if not args.files or t.name in args.files.split(",")]
    plan = []
    for target in chosen:
        variants = variants_for(target, bases[target.data_set][0])
        if args.short:
            variants = short_selection(variants)
        plan += [(target, v, i) for i, v in enumerate(variants)]
    if args.list:
        for target, variant, _ in plan:
            print(f"{target.key:18} {variant.kind:10} {variant.expect:8} {variant.name}")
        return 0
    failures = control(tools, root, bases, chosen)
    outcomes = []
    table = {t.key: {"variants": 0, "failures": 0, "message": 0, "silent": 0, "kinds": {}} for t in chosen}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(one_variant, tools, root, bases, t, v, i) for t, v, i in plan]
        for future in concurrent.futures.as_completed(futures):
            name, variant, problems, messages = future.result()
            row = table[name]
            row["variants"] += 1
            row["kinds"][variant.kind] = row["kinds"].get(variant.kind, 0) + 1
            row["message" if messages else "silent"] += 1
            outcomes.append(f"{name:18} {variant.kind:10} {variant.expect:8} {variant.name}: "
                            f"{', '.join(messages) or 'silent'}{' FAILED' if problems else ''}")
            if problems:
                row["failures"] += 1
                failures.append(f"{name}: {variant.name}: {'; '.join(problems)}")
    if args.outcomes:
        with open(args.outcomes, "w") as f:
            f.write("\n".join(sorted(outcomes)) + "\n")
    print(f"damaged files ({'short' if args.short else 'full'} run, {time.monotonic() - started:.0f} s)")
    if not modes_hold():
        print("root, and the programs out of nobody's reach: files of mode 000 and 444 not tried")
    print(f"{'file':18} {'variants':>8} {'message':>8} {'silent':>7} {'failures':>9}  kinds")
    total = [0, 0]
    for name, row in table.items():
        kinds = " ".join(f"{k} {n}" for k, n in sorted(row["kinds"].items()))
        print(f"{name:18} {row['variants']:8d} {row['message']:8d} {row['silent']:7d} {row['failures']:9d}  {kinds}")
        total[0] += row["variants"]
        total[1] += row["failures"]
    print(f"{'all':18} {total[0]:8d} {'':8} {'':7} {total[1]:9d}")
    for failure in sorted(failures):
        print("FAIL " + failure)
    if failures or args.keep:
        print(f"work directory: {root}")
    else:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
