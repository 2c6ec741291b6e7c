"""User stories for the reliability drivers, written as scripts of the
headless host together with a model of what the files must hold.

A story is a list of operations.  Each operation appends its script lines
and ends with the expectation that acknowledges it: the screen showing that
the operation is done.  Its `apply` gives the model after it.  The model is a
dict: data set label (as pqdcheck prints it: TEL, BSI, MEM, SCH, SEC.TEL,
CAL ...) to a Counter of the items as compared (see `normalize`)."""

import calendar
import collections
import copy
import datetime
import random

TODAY = datetime.date(2026, 12, 22)
CARD_MODES = {"TEL": ("F1", "7 4"), "BSI": ("F2", "9 4"), "MEM": ("F3", "7 4")}


def normalize(dump_items):
    """Items as the model keeps them: cards 'mark text' (the group head flag
    is the store's to keep), schedule items 'mark date text'."""
    model = {}
    for label, items in dump_items.items():
        counter = collections.Counter()
        for item, n in items.items():
            if label == "CAL":
                counter[item] += n
                continue
            flags, _, rest = item.partition(" ")
            mark = "m" if "m" in flags else "-"
            if label.endswith("SCH"):
                date, _, rest = rest.partition(" ")
                _, _, rest = rest.partition(" ")  # times
                _, _, text = rest.partition(" ")  # alarm
                counter[f"{mark} {date} {text}"] += n
            else:
                counter[f"{mark} {rest}"] += n
        if counter:
            model[label] = counter
    return model


class Tokens:
    """Names no item has had before: each item can be told from every other."""

    def __init__(self, start=1):
        self.next = start

    def take(self):
        name = f"Z{self.next:05d}"
        self.next += 1
        return name


class Operation:
    def __init__(self, name, lines, apply, ack_text):
        self.name = name
        self.lines = lines  # script text; its last line acknowledges the operation
        self.apply = apply  # model -> model
        self.ack_text = ack_text


def with_items(model, label, remove=(), add=()):
    new = copy.deepcopy(model)
    counter = new.setdefault(label, collections.Counter())
    for item in remove:
        counter[item] -= 1
        if counter[item] <= 0:
            del counter[item]
    for item in add:
        counter[item] += 1
    if not counter:
        del new[label]
    return new


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# --- the card modes ----------------------------------------------------------

def card_item(label, token, mark=False):
    text = f"{token}|{token}" if label.endswith("BSI") else (token if label.endswith("MEM") else f"{token}|1")
    return ("m " if mark else "- ") + text


def card_items(model, label):
    return sorted(model.get(label, {}).keys())


def token_of(item, label=""):
    """The name the search line finds the item by (a card's NAME)."""
    fields = item[2:].split("|")
    return fields[1] if label.endswith("BSI") else fields[0]


def home_expect(label, model):
    """The home view's count of items: the acknowledgement of a change."""
    count = sum(model.get(label, {}).values())
    row = CARD_MODES[label[-3:]][1]
    return f'expect {row} "DATA ITEMS      {count:5d}"'


def marked_expect(label, model):
    count = sum(n for item, n in model.get(label, {}).items() if item.startswith("m"))
    row = int(CARD_MODES[label[-3:]][1].split()[0]) + 2
    return f'expect {row} 4 "MARKED          {count:5d}"'


def typed_card(label, token):
    if label.endswith("BSI"):
        return f"type {quoted(token)}\nkey F3\ntype {quoted(token)}\n"
    if label.endswith("MEM"):
        return f"type {quoted(token)}\n"
    return f"type {quoted(token)}\nkey F3\ntype \"1\"\n"


def find_card(token):
    # The search line finds the one item of this name; S-Down makes it current.
    return f"type {quoted(token)}\nkey F8 S-Down\n"


def card_operations(label, model, tokens, rng):
    """The operations that can follow in this state, with their weights."""
    items = card_items(model, label)
    options = []

    def add():
        token = tokens.take()
        item = card_item(label, token)
        after = with_items(model, label, add=[item])
        return Operation("add", "key F2\n" + typed_card(label, token) + "key F4\nkey F2 Esc\n" +
                         home_expect(label, after), lambda m: with_items(m, label, add=[item]), token)

    options.append((4, add))
    if items:
        target = rng.choice(items)
        token = token_of(target, label)
        marked = target.startswith("m")

        def edit():
            # A new name, and the mark switched: the item moves in the index
            # and its record is written again.
            new_token = tokens.take()
            new_item = card_item(label, new_token, not marked)
            if label.endswith("BSI"):
                new_item = ("m " if not marked else "- ") + f"{new_token}|{token}"
            after = with_items(model, label, remove=[target], add=[new_item])
            return Operation("edit", find_card(token) + "key F2 F6\ntype \"4\"\n" + "key BS BS BS BS BS BS\n" +
                             f"type {quoted(new_token)}\nkey F7 F4\nkey F2 Esc\n" + home_expect(label, after) + "\n" + marked_expect(label, after),
                             lambda m: with_items(m, label, remove=[target], add=[new_item]), new_token)

        def delete():
            after = with_items(model, label, remove=[target])
            return Operation("delete", find_card(token) + "key F2 F6\ntype \"5\"\n" +
                             'expectpx 296 160 "INDIVIDUAL DATA ITEM DELETE ?"\ntype "y"\nkey F2 Esc\n' +
                             home_expect(label, after), lambda m: with_items(m, label, remove=[target]), token)

        def copy_item():
            new_token = tokens.take()
            new_item = card_item(label, new_token, marked)
            after = with_items(model, label, add=[new_item])
            second = {"TEL": 'key F3\ntype "1"\n', "MEM": "",
                      "BSI": f"key F3 BS BS BS BS BS BS\ntype {quoted(new_token)}\n"}[label[-3:]]
            return Operation("copy", find_card(token) + "key F2 F6\ntype \"6\"\n" + "key BS BS BS BS BS BS\n" +
                             f"type {quoted(new_token)}\n" + second +
                             "key F4\nkey F2 Esc\n" + home_expect(label, after),
                             lambda m: with_items(m, label, add=[new_item]), new_token)

        options += [(2, edit), (2, delete), (1, copy_item)]
        if any(i.startswith("m") for i in items) and len(items) > 3:
            kept = [i for i in items if i.startswith("m")]
            gone = [i for i in items if not i.startswith("m")]

            def unmarked_delete():
                after = with_items(model, label, remove=gone)
                return Operation("unmarked delete", "key F2 F6\ntype \"0\"\n" +
                                 'expectpx 296 160 "UNMARKED DATA ITEM DELETE ?"\ntype "y"\nkey F2 Esc\n' +
                                 home_expect(label, after), lambda m: with_items(m, label, remove=gone),
                                 ",".join(token_of(k, label) for k in kept))

            options.append((1, unmarked_delete))
        if label.endswith("BSI"):
            first = min(items, key=lambda i: i[2:]) if items else None

            def multi_edit():
                # The first employer of the list takes a new name on every card.
                new_token = tokens.take()
                old = [i for i in items if i[2:].split("|")[0] == first[2:].split("|")[0]]
                new = [i[:2] + new_token + "|" + i[2:].split("|", 1)[1] for i in old]
                after = with_items(model, label, remove=old, add=new)
                return Operation("multi-edit", "key F2 F6\ntype \"2\"\nkey F4\n" +
                                 f"type {quoted(new_token)}\nkey F4\nkey Esc Esc\n" + home_expect(label, after),
                                 lambda m: with_items(m, label, remove=old, add=new), new_token)

            if first is not None:
                options.append((1, multi_edit))
    weights = [w for w, _ in options]
    return rng.choices([f for _, f in options], weights=weights)[0]()


def card_story(label, model, tokens, rng, count):
    """The mode's key, `count` operations, and the way out of the program."""
    mode_key = CARD_MODES[label[-3:]][0]
    prologue = f"key {mode_key}\n" + home_expect(label, model) + "\n"
    operations = []
    for _ in range(count):
        operation = card_operations(label, model, tokens, rng)
        model = operation.apply(model)
        operations.append(operation)
    return prologue, operations, "key Esc Esc\n"


# The modes of the suite's short soak; a mode whose known fault is still open
# waits outside it (the full soak runs every mode).
SUITE_MODES = ["TEL", "BSI", "MEM"]

STORIES = {
    "TEL": lambda model, tokens, rng, count: card_story("TEL", model, tokens, rng, count),
    "BSI": lambda model, tokens, rng, count: card_story("BSI", model, tokens, rng, count),
    "MEM": lambda model, tokens, rng, count: card_story("MEM", model, tokens, rng, count),
}


def prepare(mode, data):
    """Files a mode's soak starts from (none yet for the card modes)."""


def extra_options(mode, work):
    return []


def comparable(mode, model):
    return {label: items for label, items in model.items() if sum(items.values()) > 0}


def adopt(mode, observed, states):
    """The model the next session starts from: what the files hold."""
    return observed
