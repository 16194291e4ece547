"""What a run learns about the program's functions from the ends of its sessions.

An error ends a session wherever it comes (the error handler's alert offers Quit only
for an argument error, and a block can install no handling of its own), so a session
lives long only when its blocks leave out what raised before. Every argument a call
gets has a class (values.py: "in" for a number inside its range, "edge", "huge",
"stand-in", "omitted", ...; a bad argument the class of the value it got instead):
- a bad argument of a class at a position that a function took, its block running on,
  is lenient there: it may come again, in any session; one whose call ended a session
  is strict there, and comes again only as a session's planned end;
- a well-typed call that raised with arguments of risky classes makes its function
  careful: it gets none of a risky class again in the run (its call shape does not
  come again, nor one like it). One that raised with none, or once careful, makes the
  function raising: it is drawn seldom from then on, and never inside a callback;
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


def risky(cls):
    return cls in RISKY or cls.startswith("any-")


class Knowledge:
    def __init__(self):
        self.lenient = {}       # name -> {(position, class)} taken, the block running on
        self.strict = set()     # (name, position, class) whose call ended a session
        self.careful = set()    # names whose well-typed call raised with a risky argument
        self.raising = {}       # name -> well-typed calls without a risky argument that raised
        self.no_callback = set()  # names that raised as a callback or called by their name

    def avoid(self, name, cls, safe=False):
        """Whether a well-typed argument of the class is left out (of a risky class, in
        a callback and for a careful function)."""
        return (safe or name in self.careful) and risky(cls)

    def lenient_at(self, name):
        return sorted(self.lenient.get(name, ()))

    def untried(self, name, position, cls):
        return (position, cls) not in self.lenient.get(name, ()) \
            and (name, position, cls) not in self.strict

    def callback_safe(self, name):
        return name not in self.no_callback and not self.raising.get(name)

    def took(self, record):
        """A call's block ran to its end: its bad argument was taken leniently."""
        if record.bad is not None and (record.name,) + tuple(record.bad) not in self.strict:
            self.lenient.setdefault(record.name, set()).add(tuple(record.bad))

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
        if function not in self.careful and any(risky(c) for r in records for c in r.args):
            self.careful.add(function)
        else:
            self.raising[function] = self.raising.get(function, 0) + 1
