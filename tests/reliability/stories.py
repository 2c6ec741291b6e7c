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
    def __init__(self, name, lines, apply, ack_text, cut_short=None, peer_items=None, steps=None, file=None,
                 prefixes=False):
        self.name = name
        self.lines = lines  # script text; its last line acknowledges the operation
        self.apply = apply  # model -> model
        self.ack_text = ack_text
        # A third state the files may hold when the operation was cut short,
        # by design (model -> model), or None.
        self.cut_short = cut_short
        # A receive: the lines the organizer simulator sends, and for each
        # item the change it makes (model -> model).  The program
        # acknowledges each item to the organizer once it is stored.
        self.peer_items = peer_items
        self.steps = steps
        # A file the operation reads, (name, text), written into the data
        # directory before the session; with `prefixes`, a kill may leave
        # any first part of the steps done (nothing says how far it got).
        self.file = file
        self.prefixes = prefixes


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


# Beyond this many items a story deletes more than it adds, so that a long
# soak neither fills a mode nor slows down as its files grow.
ENOUGH = 40


def sized(options, count, adds=(), removes=()):
    """The weights of the options, shifted towards removing once the mode
    holds ENOUGH items."""
    if count < ENOUGH:
        return options
    return [(w // 4 or 1, f) if f in adds else (w * 3, f) if f in removes else (w, f) for w, f in options]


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


def delete_card(label, model, target):
    token = token_of(target, label)
    after = with_items(model, label, remove=[target])
    return Operation("delete", find_card(token) + "key F2 F6\ntype \"5\"\n" +
                     'expectpx 296 160 "INDIVIDUAL DATA ITEM DELETE ?"\ntype "y"\nkey F2 F1\n' +
                     home_expect(label, after), lambda m: with_items(m, label, remove=[target]), token)


def card_operations(label, model, tokens, rng):
    """The operations that can follow in this state, with their weights."""
    items = card_items(model, label)
    options = []

    def add():
        token = tokens.take()
        item = card_item(label, token)
        after = with_items(model, label, add=[item])
        return Operation("add", "key F2\n" + typed_card(label, token) + "key F4\nkey F2 F1\n" +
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
                             f"type {quoted(new_token)}\nkey F7 F4\nkey F2 F1\n" + home_expect(label, after) + "\n" + marked_expect(label, after),
                             lambda m: with_items(m, label, remove=[target], add=[new_item]), new_token)

        def delete():
            return delete_card(label, model, target)

        def copy_item():
            new_token = tokens.take()
            new_item = card_item(label, new_token, marked)
            after = with_items(model, label, add=[new_item])
            second = {"TEL": 'key F3\ntype "1"\n', "MEM": "",
                      "BSI": f"key F3 BS BS BS BS BS BS\ntype {quoted(new_token)}\n"}[label[-3:]]
            return Operation("copy", find_card(token) + "key F2 F6\ntype \"6\"\n" + "key BS BS BS BS BS BS\n" +
                             f"type {quoted(new_token)}\n" + second +
                             "key F4\nkey F2 F1\n" + home_expect(label, after),
                             lambda m: with_items(m, label, add=[new_item]), new_token)

        options += [(2, edit), (2, delete), (1, copy_item)]
        if any(i.startswith("m") for i in items) and len(items) > 3:
            kept = [i for i in items if i.startswith("m")]
            gone = [i for i in items if not i.startswith("m")]

            options.append((1, lambda: unmarked_delete_operation(
                model, label, gone, ",".join(token_of(k, label) for k in kept))))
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
    removes = [f for _, f in options if f.__name__ in ("delete", "unmarked_delete")]
    adds = [f for _, f in options if f.__name__ in ("add", "copy_item")]
    options = sized(options, sum(model.get(label, {}).values()), adds=adds, removes=removes)
    return rng.choices([f for _, f in options], weights=[w for w, _ in options])[0]()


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


# --- the Schedule: one item a date, so a date entry finds it ----------------

def date_entry(date):
    return f'type "{date.year}"\nkey F5\ntype "{date.month}"\nkey F5\ntype "{date.day}"\nkey F5\n'


def date_header(date):
    weekday = ["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"][date.weekday()]
    return f'expect 6 47 "{date.year} - {date.month:2d} - {date.day:2d} ({weekday})"'


class Dates:
    """Dates that no schedule item of the model has, so that each item is
    alone on its date and a date entry finds it; they go round the years the
    Schedule knows rather than run out."""

    FIRST, LAST = datetime.date(2027, 1, 1), datetime.date(2098, 12, 31)

    def __init__(self):
        self.next = self.FIRST

    def take(self, model, label):
        used = {item.split(" ", 2)[1] for item in model.get(label, {})}
        while True:
            date = self.next
            self.next = self.FIRST if date >= self.LAST else date + datetime.timedelta(days=1)
            if date.isoformat() not in used:
                return date


SCHEDULE_DATES = Dates()

def schedule_item(label, date, text):
    return f"- {date.isoformat()} {text}"


def parse_schedule_item(item):
    _, date, text = item.split(" ", 2)
    return datetime.date.fromisoformat(date), text


def schedule_operations(label, model, tokens, rng):
    items = sorted(model.get(label, {}).keys())
    dates = collections.Counter(item.split(" ", 2)[1] for item in items)
    # A date entry shows the first item of the day: only an item alone on its
    # date is the one it finds.
    alone = [item for item in items if dates[item.split(" ", 2)[1]] == 1 and model[label][item] == 1]
    options = []

    def add():
        date, token = SCHEDULE_DATES.take(model, label), tokens.take()
        item = schedule_item(label, date, token)
        return Operation("add", "key F5\n" + date_entry(date) + f"key F2\ntype {quoted(token)}\nkey F4\n" +
                         f"key F2\n{date_header(date)}\nexpect 7 42 {quoted(token)}",
                         lambda m: with_items(m, label, add=[item]), token)

    options.append((4, add))
    removing = []
    if alone:
        target = rng.choice(alone)
        date, text = parse_schedule_item(target)
        find = "key F5\n" + date_entry(date) + f"expect 7 42 {quoted(text)}\n"

        def delete():
            return Operation("delete", find + 'key F2 F6\ntype "5y"\nkey F2\n' + date_header(date) +
                             '\nexpect 7 36 "                "', lambda m: with_items(m, label, remove=[target]), text)

        def copy_item():
            new_date = SCHEDULE_DATES.take(model, label)
            item = schedule_item(label, new_date, text)
            return Operation("copy", find + 'key F2 F6\ntype "6"\n' + date_entry(new_date) + "key F4\nkey F2\n" +
                             f"{date_header(new_date)}\nexpect 7 42 {quoted(text)}",
                             lambda m: with_items(m, label, add=[item]), text)

        def date_change():
            new_date = SCHEDULE_DATES.take(model, label)
            item = schedule_item(label, new_date, text)
            return Operation("date change", find + 'key F2 F6\ntype "8"\n' + date_entry(new_date) +
                             "key F4\nkey F2\n" + f"{date_header(new_date)}\nexpect 7 42 {quoted(text)}",
                             lambda m: with_items(m, label, remove=[target], add=[item]), text)

        options += [(2, delete), (1, copy_item), (2, date_change)]
        removing = [delete]
    options = sized(options, len(items), adds=(add, ), removes=removing)
    return rng.choices([f for _, f in options], weights=[w for w, _ in options])[0]()


def schedule_story(label, model, tokens, rng, count):
    operations = []
    for _ in range(count):
        operation = schedule_operations(label, model, tokens, rng)
        model = operation.apply(model)
        operations.append(operation)
    return "key F4\n", operations, "key Esc Esc\n"


# --- the Calendar: highlights set and cleared -----------------------------------

def box_colour(date, colour):
    """The pixel of the day's box in the upper month of the pair."""
    first = (datetime.date(date.year, date.month, 1).weekday() + 1) % 7  # 0 Sunday
    cell = first + date.day - 1
    x = 296 + (cell % 7) * 32
    y = (24 - 8 - cell // 7) * 14
    return f"expectcolour {x} {y} {colour}"


def select_day(date):
    # A far month first, so the day's month is the upper one of the pair.
    far = datetime.date(date.year + 1, date.month, 1)
    return "key F1\n" + date_entry(far) + "key F1\n" + date_entry(date)


def other_day(date):
    return date.replace(day=2 if date.day == 1 else 1)


def calendar_operations(model, rng):
    days = sorted(model.get("CAL", {}).keys())
    options = []

    def toggle(date):
        key = date.isoformat()
        on = key not in days
        apply = (lambda m: with_items(m, "CAL", add=[key])) if on else (lambda m: with_items(m, "CAL", remove=[key]))
        return Operation("highlight" if on else "highlight off",
                         select_day(date) + "key F4\nkey F1\n" + date_entry(other_day(date)) +
                         f'expect 6 37 "[ {date.year} - {date.month:<2d}]"\n' + box_colour(date, 2 if on else 0),
                         apply, key)

    def highlight():
        month = rng.randint(1, 24)
        date = datetime.date(2027 + (month - 1) // 12, (month - 1) % 12 + 1, rng.randint(2, 28))
        return toggle(date)

    options.append((4, highlight))
    if days:
        target = datetime.date.fromisoformat(rng.choice(days))
        options.append((2, lambda: toggle(target)))
        same_month = [d for d in days if d[:7] == target.isoformat()[:7]]
        elsewhere = target.replace(day=28 if target.day != 28 else 27)

        def clear():
            return Operation("month clear", select_day(target) + 'key F6\ntype "5"\n' +
                             'expectpx 296 160 " ONE-MONTH HIGHLIGHT CLEAR ?"\ntype "y"\n' +
                             "key F1\n" + date_entry(elsewhere) +
                             f'expect 6 37 "[ {target.year} - {target.month:<2d}]"\n' + box_colour(target, 0),
                             lambda m: with_items(m, "CAL", remove=same_month), target.isoformat()[:7])

        options.append((1, clear))
    return rng.choices([f for _, f in options], weights=[w for w, _ in options])[0]()


def calendar_story(model, tokens, rng, count):
    operations = []
    for _ in range(count):
        operation = calendar_operations(model, rng)
        model = operation.apply(model)
        operations.append(operation)
    return "key F5 F2\n", operations, "key F2 Esc Esc\n"


# --- the secret area: Telephone items moved in and out -------------------------

SECRET_ICON = "click 550 330"
PASSWORD = "SOAK PASSWORD"
# With a mouse, so that the SECRET icon can be clicked.
SECRET_SETTINGS = bytes([1, 0, 2, 0, 1, 0, 3, 0, 5, 0])
REGISTRATION = (f'{SECRET_ICON}\nexpect 7 13 "NOT REGISTERED !!"\nkey F2\ntype {quoted(PASSWORD)}\n{SECRET_ICON}\n'
                'expect 4 4 "*** TELEPHONE DIRECTORY ***"\nexpectcolour 537 348 7\nkey Esc Esc Esc\n')


def secret_operations(area, model, tokens, rng):
    label = "SEC.TEL" if area == "secret" else "TEL"
    other = "TEL" if area == "secret" else "SEC.TEL"
    items = card_items(model, label)
    options = []

    def add():
        token = tokens.take()
        item = card_item(label, token)
        after = with_items(model, label, add=[item])
        return Operation("add", "key F2\n" + typed_card(label, token) + "key F4\nkey F2 F1\n" +
                         home_expect(label, after), lambda m: with_items(m, label, add=[item]), token), area

    options.append((2, add))
    if items:
        target = rng.choice(items)
        token = token_of(target, label)

        def transfer():
            after = with_items(with_items(model, label, remove=[target]), other, add=[target])
            apply = lambda m: with_items(with_items(m, label, remove=[target]), other, add=[target])  # noqa: E731
            # The item is stored in the other area before it leaves its own,
            # so a move cut short leaves it in both rather than in neither.
            both = lambda m: with_items(m, other, add=[target])  # noqa: E731
            if area == "open":
                lines = (find_card(token) + 'key F2 F6\ntype "7"\n' + f"type {quoted(PASSWORD)}\n{SECRET_ICON}\n" +
                         'expect 11 42 " TRANSFER ?"\ntype "y"\nexpectcolour 537 348 7\nkey F2 F1\n' +
                         home_expect(other, after))
                return Operation("to secret area", lines, apply, token, both), "secret"
            lines = (find_card(token) + 'key F2 F6\ntype "7"\nexpect 7 39 "TRANSFER TO OPEN AREA"\ntype "y"\n' +
                     "expectcolour 537 348 4\nkey F2 F1\n" + home_expect(other, after))
            return Operation("to open area", lines, apply, token, both), "open"

        def delete():
            return delete_card(label, model, target), area

        options += [(3, transfer), (1, delete)]
    total = sum(model.get("TEL", {}).values()) + sum(model.get("SEC.TEL", {}).values())
    options = sized(options, total, adds=[add], removes=[f for _, f in options if f.__name__ == "delete"])
    return rng.choices([f for _, f in options], weights=[w for w, _ in options])[0]()


def secret_story(model, tokens, rng, count):
    operations, area = [], "open"
    for _ in range(count):
        operation, area = secret_operations(area, model, tokens, rng)
        model = operation.apply(model)
        operations.append(operation)
    return "key F1\n", operations, "key Esc Esc Esc\n"


# --- a receive from the organizer simulator ------------------------------------

def receive_operation(model, tokens, rng):
    """Telephone items (some marked), a memo and a schedule item, sent by the
    organizer while the Telephone directory is open with IN on; the program
    stores each in the files of its mode and goes on in the Telephone
    directory, the mode of the last item."""
    lines, steps = [], []

    def telephone(mark):
        token = tokens.take()
        item = card_item("TEL", token, mark)
        lines.append(f"T {'* ' if mark else ''}{token}\\x0A1")
        steps.append(lambda m: with_items(m, "TEL", add=[item]))

    def memo():
        token = tokens.take()
        lines.append(f"M {token}")
        steps.append(lambda m: with_items(m, "MEM", add=[card_item("MEM", token)]))

    def schedule():
        token = tokens.take()
        date = SCHEDULE_DATES.take(model, "SCH")
        lines.append(f"S {date.isoformat()} - - - {token}")
        steps.append(lambda m: with_items(m, "SCH", add=[schedule_item("SCH", date, token)]))

    for _ in range(rng.randint(0, 2)):
        telephone(rng.random() < 0.5)
    if rng.random() < 0.5:
        memo()
    if rng.random() < 0.5:
        schedule()
    telephone(rng.random() < 0.5)

    def apply(m):
        for step in steps:
            m = step(m)
        return m

    after = apply(model)
    # The exchange ends by itself long before the wait does (the clock keeps
    # real time while the port is open); a key before its end would be the
    # Esc that stops it.
    script = 'key F2\nkey F6\ntype "3"\ntype "2"\nwait 40\nkey F2\n' + home_expect("TEL", after)
    return Operation("receive", script, apply, lines[-1].split()[-1], peer_items=lines, steps=steps)


def unmarked_delete_operation(model, label, gone, ack_text):
    """F6-0: the items not marked (gone) leave the data set."""
    after = with_items(model, label, remove=gone)
    return Operation("unmarked delete", "key F2 F6\ntype \"0\"\n" +
                     'expectpx 296 160 "UNMARKED DATA ITEM DELETE ?"\ntype "y"\nkey F2\n' +
                     home_expect(label, after), lambda m: with_items(m, label, remove=gone), ack_text)


def receive_story(model, tokens, rng, count):
    """An unmarked delete when the directory has grown, then one receive."""
    operations = []
    if sum(model.get("TEL", {}).values()) >= ENOUGH and any(i.startswith("m") for i in model.get("TEL", {})):
        gone = [i for i in model["TEL"] if not i.startswith("m")]
        operations.append(unmarked_delete_operation(model, "TEL", gone, "TEL"))
        model = with_items(model, "TEL", remove=gone)
    operations.append(receive_operation(model, tokens, rng))
    return "key F1\n", operations, "key Esc Esc\n"


# --- "1 To PQD": a text file imported into the Telephone directory ------------

IMPORT_FILE = "IMPORT.PRN"


def import_operation(model, tokens, rng):
    """A file of new names in no order, NAME and NUMBER in the default
    columns (32 and 32 wide).  Its items are stored as they are read, in
    batches or line by line: a kill leaves any first part of the file."""
    names = [tokens.take() for _ in range(rng.randint(1, 400))]
    rng.shuffle(names)
    items = [card_item("TEL", name) for name in names]
    steps = [lambda m, item=item: with_items(m, "TEL", add=[item]) for item in items]
    after = with_items(model, "TEL", add=items)
    # The import reads the keyboard between lines: a wait of idle ticks
    # outlasts it in virtual time.
    script = ('key F2 F6\ntype "8"\ntype "1"\nkey Enter\nexpect 7 36 "FILE NAME"\n'
              f'type "{IMPORT_FILE.split(".")[0].lower()}"\nkey Enter\n'
              'expect 20 35 "FILE CONVERT  ENTER(YES)/ESC(NO)"\nkey Enter\n'
              f"wait {2 * len(items) + 50}\n" + home_expect("TEL", after))
    text = "".join(f"{name:<32}1\r\n" for name in names)
    return Operation("1 To PQD", script, lambda m: with_items(m, "TEL", add=items), f"{len(items)} lines",
                     steps=steps, file=(IMPORT_FILE, text), prefixes=True)


def import_story(model, tokens, rng, count):
    """The directory emptied of its unmarked items once it has grown, then
    one import."""
    operations = []
    if sum(model.get("TEL", {}).values()) >= 1000:
        gone = [i for i in model["TEL"] if not i.startswith("m")]
        operations.append(unmarked_delete_operation(model, "TEL", gone, "TEL"))
        model = with_items(model, "TEL", remove=gone)
    operations.append(import_operation(model, tokens, rng))
    return "key F1\n", operations, "key F2\nkey Esc Esc\n"


# The modes of the suite's short soak.  SEC is slow (each opening hashes
# the password), and RCV gives the exchange real time on a pseudo-terminal,
# which a loaded machine may not keep to: they run in the full soak only.
SUITE_MODES = ["TEL", "BSI", "MEM", "SCH", "CAL", "IMP", "UIM", "SYN"]

STORIES = {
    "TEL": lambda model, tokens, rng, count: card_story("TEL", model, tokens, rng, count),
    "BSI": lambda model, tokens, rng, count: card_story("BSI", model, tokens, rng, count),
    "MEM": lambda model, tokens, rng, count: card_story("MEM", model, tokens, rng, count),
    "SCH": lambda model, tokens, rng, count: schedule_story("SCH", model, tokens, rng, count),
    "CAL": calendar_story,
    "SEC": secret_story,
    "RCV": receive_story,
    "IMP": import_story,
    "SYN": None,  # pqdutil sync: tests/reliability/soak.py has its own round
    # pqdutil import: a pqdtool session only to keep the directory small.
    "UIM": lambda model, tokens, rng, count: ("key F1\n", receive_story(model, tokens, rng, 0)[1][:-1],
                                              "key Esc Esc\n"),
}


def prepare(mode, data, run):
    """Files a mode's soak starts from; `run(script)` runs a session on them."""
    if mode == "SEC":
        with open(f"{data}/PQD@SYS", "wb") as f:
            f.write(SECRET_SETTINGS)
        if run(REGISTRATION).code != 0:
            raise SystemExit("the secret soak could not register its password")


def extra_options(mode, work):
    return []


def comparable(mode, model):
    return {label: items for label, items in model.items() if sum(items.values()) > 0}


def adopt(mode, observed, states):
    """The model the next session starts from: what the files hold."""
    return observed
