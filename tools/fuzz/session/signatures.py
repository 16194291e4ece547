"""Function signatures as the program's lister prints them, parsed for the grammar.

The lister (zclient_functions) prints one line per public function:

    NAME <TAB> MODULE <TAB> SIGNATURE

SIGNATURE := "(" [PARAM {", " PARAM}] ")" [" -> " RESULT]
PARAM     := ["@"] KIND ["?"] | "..."      ("..." repeats the PARAM before it)
KIND      := ALT {"|" ALT}
ALT       := BASE ["[" LO ".." HI "]"] | "array[" N "]" | "array<" KIND ">" ["[" N "]"]
           | '"' TEXT '"'
RESULT    := KIND | "nil"

A line without a signature (a lister older than the signatures) gives a function whose
signature is None: the grammar then calls it with arguments of any kind.
"""

from dataclasses import dataclass
from typing import Optional, Tuple


class SignatureError(ValueError):
    """A signature text that does not follow the format; says where."""


@dataclass(frozen=True)
class Alt:
    base: str                      # "number", "window", "array", "literal", ...
    low: Optional[float] = None    # a number range the function gives meaning to
    high: Optional[float] = None
    size: Optional[int] = None     # array[N]: exactly N elements
    element: Optional["Kind"] = None  # array<KIND>
    literal: Optional[str] = None  # one literal text value

    def __str__(self):
        if self.literal is not None:
            return '"' + self.literal + '"'
        if self.element is not None:
            return f"array<{self.element}>" + (f"[{self.size}]" if self.size is not None else "")
        if self.size is not None:
            return f"array[{self.size}]"
        if self.low is not None:
            return f"{self.base}[{_number_text(self.low)}..{_number_text(self.high)}]"
        return self.base


@dataclass(frozen=True)
class Kind:
    alts: Tuple[Alt, ...]

    def __str__(self):
        return "|".join(str(alt) for alt in self.alts)

    def bases(self):
        return {alt.base for alt in self.alts}


@dataclass(frozen=True)
class Param:
    kind: Kind
    by_ref: bool = False
    optional: bool = False
    repeats: bool = False  # followed by "...": may be given any number of times


@dataclass(frozen=True)
class Signature:
    params: Tuple[Param, ...]
    result: Optional[Kind]  # None: returns nothing of use (nil, or not said)


@dataclass(frozen=True)
class Function:
    name: str
    module: str
    signature: Optional[Signature]


def _number_text(value):
    return str(int(value)) if value == int(value) else repr(value)


class _Parser:
    def __init__(self, text):
        self.text = text
        self.at = 0

    def fail(self, what):
        raise SignatureError(f"{what} at column {self.at + 1} of {self.text!r}")

    def peek(self, token):
        return self.text.startswith(token, self.at)

    def take(self, token):
        if self.peek(token):
            self.at += len(token)
            return True
        return False

    def expect(self, token):
        if not self.take(token):
            self.fail(f"expected {token!r}")

    def spaces(self):
        while self.at < len(self.text) and self.text[self.at] == " ":
            self.at += 1

    def word(self):
        start = self.at
        while self.at < len(self.text) and (self.text[self.at].isalnum() or self.text[self.at] == "_"):
            self.at += 1
        if start == self.at:
            self.fail("expected a kind")
        return self.text[start:self.at]

    def number(self):
        start = self.at
        while self.at < len(self.text) and (self.text[self.at].isalnum() or self.text[self.at] in "+-."):
            if self.text.startswith("..", self.at):
                break
            self.at += 1
        token = self.text[start:self.at]
        try:
            return float(int(token, 0)) if token.lstrip("+-").isalnum() else float(token)
        except ValueError:
            self.fail(f"expected a number, not {token!r}")

    def _size(self):
        size = self.number()
        self.expect("]")
        if size < 0 or size != int(size):
            self.fail("an array size is a whole number")
        return int(size)

    def alt(self):
        if self.take('"'):
            end = self.text.find('"', self.at)
            if end < 0:
                self.fail("unterminated literal")
            literal = self.text[self.at:end]
            self.at = end + 1
            return Alt("literal", literal=literal)
        base = self.word()
        if base == "array" and self.take("<"):
            element = self.kind()
            self.expect(">")
            size = self._size() if self.take("[") else None
            return Alt("array", size=size, element=element)
        if self.take("["):
            if base == "array":
                return Alt("array", size=self._size())
            low = self.number()
            self.expect("..")
            high = self.number()
            self.expect("]")
            return Alt(base, low=low, high=high)
        return Alt(base)

    def kind(self):
        alts = [self.alt()]
        while self.take("|"):
            alts.append(self.alt())
        return Kind(tuple(alts))

    def param(self):
        by_ref = self.take("@")
        kind = self.kind()
        optional = self.take("?")
        return Param(kind, by_ref=by_ref, optional=optional)

    def signature(self):
        self.spaces()
        self.expect("(")
        params = []
        self.spaces()
        if not self.take(")"):
            while True:
                self.spaces()
                if self.take("..."):
                    if not params or params[-1].repeats:
                        self.fail("'...' repeats the parameter before it")
                    last = params[-1]
                    params[-1] = Param(last.kind, last.by_ref, last.optional, repeats=True)
                else:
                    if params and params[-1].repeats:
                        self.fail("nothing may follow a repeated parameter")
                    params.append(self.param())
                    if self.take("..."):  # written without the comma: "any..."
                        last = params[-1]
                        params[-1] = Param(last.kind, last.by_ref, last.optional, repeats=True)
                self.spaces()
                if self.take(")"):
                    break
                self.expect(",")
        self.spaces()
        result = None
        if self.take("->"):
            self.spaces()
            result = self.kind()
            if result == Kind((Alt("nil"),)):
                result = None
        self.spaces()
        if self.at != len(self.text):
            self.fail("unexpected text")
        return Signature(tuple(params), result)


def parse_signature(text):
    """The Signature of a signature text; SignatureError when it breaks the format."""
    return _Parser(text.strip()).signature()


def parse_listing(text):
    """The functions of the lister's output: (functions, problems). A line whose
    signature breaks the format keeps its function, without a signature, and gives a
    problem line, so that one mistake does not hide every other function."""
    functions, problems = [], []
    for line in text.splitlines():
        fields = line.rstrip("\r").split("\t")
        name = fields[0].strip()
        if not name:
            continue
        module = fields[1].strip() if len(fields) > 1 else ""
        signature = None
        if len(fields) > 2 and fields[2].strip():
            try:
                signature = parse_signature(fields[2])
            except SignatureError as error:
                problems.append(f"{name}: {error}")
        functions.append(Function(name, module, signature))
    return functions, problems
