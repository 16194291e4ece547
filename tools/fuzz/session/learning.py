"""What a run learns about the program's functions from the ends of its sessions.

An error ends a session wherever it comes (the error handler's alert offers Quit only
for an argument error, and a block can install no handling of its own), so a session
lives long only when its blocks leave out what raised before. Every argument a call
gets has a class (values.py: "in" for a number inside its range, "edge", "huge",
"stand-in", "omitted", ...; a bad argument the class of the value it got instead):
- a bad argument of a class at a position that a function took, its block running on,
  is lenient there: it may come again, in any session; one whose call ended a session
  is strict there, and comes again only as a session's planned end;
- a well-typed argument of a risky class is learned by (function, position, key): the
  key is its class, for the classes of a few values each (range ends, edge numbers,
  huge texts, dead handles, stand-ins) with the value, for a random text with its
  length, for a produced one with the function that made it (risky_key). One taken,
  its block running on, may come again freely; one not tried yet comes seldom inside
  a session and mostly in its planned end, where a refusal ends it as planned;
- a well-typed call that raised with risky arguments not tried yet makes those
  refused: they do not come again. One that raised with risky arguments all taken
  before makes its function careful: it gets none of a risky class again in the run.
  One that raised with none, or once careful, makes the function raising: it is
  drawn seldom from then on, and never inside a callback;
- a function that raised inside a callback (a code block a dialog, a paint list or a
  timer runs on every message or tick) or that was called by its name (a dialog
  procedure) goes into no callback and is given as no name again.
"""

# Classes of well-typed arguments that a function may refuse though its signature
# names their kind: numbers at or past a range's ends, texts over buffers, handles that
# name nothing, stand-ins for values no call has made yet, optional ones left out,
# values that a nested call made, and a value of any type for a parameter that takes
# any ("any-date", ...).
RISKY = {"bound", "edge", "random", "huge", "dead", "stand-in", "omitted", "loose", "bytes",
         "produced"}


# Risky classes learned with their value: each has a few values only.
BY_VALUE = {"bound", "edge", "huge", "dead", "stand-in"}


def risky(cls):
    return cls in RISKY or cls.startswith("any-")


def risky_key(cls, text):
    """What a risky argument is learned by: its class, with the value where the class
    has few (a function may take 0 but not 2147483647), a random text's length, the
    function that produced a nested value."""
    if cls in BY_VALUE:
        return f"{cls} {text}"
    if cls == "random":
        return f"random {len(text)}"
    if cls == "produced":
        return "produced " + text.split("(", 1)[0]
    return cls


class Knowledge:
    def __init__(self):
        self.lenient = {}       # name -> {(position, class)} taken, the block running on
        self.strict = set()     # (name, position, class) whose call ended a session
        self.careful = set()    # names whose well-typed call raised with a risky argument
        self.raising = {}       # name -> well-typed calls without a risky argument that raised
        self.no_callback = set()  # names that raised as a callback or called by their name
        self.risky_taken = set()    # (name, position, risky key) taken, the block running on
        self.risky_refused = set()  # (name, position, risky key) a well-typed call raised with

    def risky_state(self, name, position, key):
        """"taken", "refused" or "untried": what the run knows of a risky argument."""
        if (name, position, key) in self.risky_taken:
            return "taken"
        return "refused" if (name, position, key) in self.risky_refused else "untried"

    def lenient_at(self, name):
        return sorted(self.lenient.get(name, ()))

    def untried(self, name, position, cls):
        return (position, cls) not in self.lenient.get(name, ()) \
            and (name, position, cls) not in self.strict

    def callback_safe(self, name):
        return name not in self.no_callback and not self.raising.get(name)

    def took(self, record):
        """A call's block ran to its end: its bad argument was taken leniently, and so
        were its risky ones."""
        if record.bad is not None and (record.name,) + tuple(record.bad) not in self.strict:
            self.lenient.setdefault(record.name, set()).add(tuple(record.bad))
        for position, key in record.risky:
            self.risky_taken.add((record.name, position, key))

    def learn(self, records, stack, callbacks=()):
        """An error ended a session in a block whose calls are `records`; `stack` names
        the functions it came through, innermost first, and `callbacks` the functions
        that the session put into callbacks or gave by their name. The function blamed
        (or None): the innermost that the block called, or that ran as a callback."""
        for function in stack:
            mine = [r for r in records if r.name == function]
            if mine:
                self._blame(function, mine)
                return function
            if function in callbacks:
                self.no_callback.add(function)
                return function
        return None

    def _blame(self, function, records):
        bad = [r for r in records if r.bad is not None]
        if bad:
            for record in bad:
                position, cls = record.bad
                self.strict.add((function, position, cls))
                self.lenient.get(function, set()).discard((position, cls))
            return
        if any(r.callback for r in records):
            self.no_callback.add(function)
        untried = {(function, position, key) for r in records for position, key in r.risky
                   if (function, position, key) not in self.risky_taken}
        if untried:
            self.risky_refused |= untried
        elif function not in self.careful and any(risky(c) for r in records for c in r.args):
            self.careful.add(function)
        else:
            self.raising[function] = self.raising.get(function, 0) + 1
