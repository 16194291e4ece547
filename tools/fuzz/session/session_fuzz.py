#!/usr/bin/env python3
"""A hostile terminal server: random command blocks against the real client under Wine.

  session_fuzz.py run SECONDS [--seed N] [--out DIR]
  session_fuzz.py replay STREAM.json [--out DIR]
  session_fuzz.py minimise STREAM.json [--out DIR] [--budget SECONDS]

The fuzzer is the server: it listens on 127.0.0.1, takes the client's login, opens the
terminal connection and sends command blocks (grammar.py): code blocks that call the
program's public functions as their signatures ask (the program's own lister,
zclient_functions, prints them), with results of earlier calls fed into later ones,
among screen regions, cursor moves, tones and clock commands. Blocks go out in
hostile shapes too (transport.py). A second listener of its own on 127.0.0.1 is the
only peer that INETCONNECT may reach; it sends lines and blocks and closes.

Sessions are long: each lasts a number of blocks drawn from SESSION_BLOCKS, then the
fuzzer ends it by design, by closing the connection between blocks or inside one, or
with a tail of blocks whose calls have bad arguments, or well-typed ones of risky
classes, not tried yet (the first one refused ends the session; after EXPLORE_TAIL
blocks that took theirs it closes). An argument error ends a session wherever it
comes: the error handler's alert offers Quit only, and the runtime has no error
handling a block could install. So what the run learns from every end (learning.py)
keeps later sessions clear of it: bad arguments and risky well-typed ones inside a
session are those the function took at that position before (rarely one not tried
yet), what raised in a well-typed call is not given to that function again, and
callbacks call nothing that raised; the fuzzer answers every
alert with the alert's other choices where it offers them (Default, then Retry)
before Quit.

Every block ends with an echo (WVT_KEY of a code of its own); the oracles (oracles.py)
judge each end against the block whose echo did not come. They judge what the client
answers as well: each screen region is followed in its block by a code command that
sends back a checksum of the region's cells (SAVESCREEN), to match the fuzzer's own
decode of the region (models.py); a share of the steps type keys into the console,
whose key lines must come in order with the codes the console gives them; a share of
the blocks compare calls of pure text, number and array functions with the fuzzer's
model of them. From STALL_AFTER seconds on
the fuzzer answers what waits (alerts, dialogs, the field-entry form); only a block
that called a function waiting for a person gets its close box clicked. At the start
of a session and every RESOURCE_EVERY blocks F11 makes the measuring hooks of
zclient_bench report memory, GDI objects, handles, windows and timers; a reading that
does not come is a finding, and so is a growth within the session beyond its margin.

Every run prints its seed and lasts its time (--first: until the first finding). The
first finding of each kind saves the items of its session (DIR/finding-N.json,
replayable; the bytes in DIR/finding-N.bin); after the run each is minimised
(DIR/finding-N.min.json: items dropped while the same kind of finding still shows,
within ZEMRA_FUZZ_MINIMISE_BUDGET seconds, and at least MINIMISE_REPLAYS replays of
the session). The run's figures: calls, distinct
functions reached, the share of well-typed calls and of calls that ended a session in
an argument error, the median session length in blocks, the ends and the shapes,
and what the oracles of the client's answers checked.
Exit code 0 without finding, 1 with one, 2 on a usage or set-up error.

Needs DISPLAY and WINEPREFIX with a running wineserver (run.sh sets them up), and
the programs: ZEMRA_PROGRAM_zclient_bench / ZEMRA_PROGRAM_zclient_functions, else the
Windows build that ZEMRA_WINDOWS names (win64 by default); ZEMRA_WINE is the loader.
"""

import argparse
import base64
import itertools
import json
import os
import random
import re
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "termserver"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "harness"))

import grammar  # noqa: E402
import models  # noqa: E402
import oracles  # noqa: E402
import signatures  # noqa: E402
import transport  # noqa: E402
from session import Listener, Session, program_path, registered_listing  # noqa: E402

SESSION_BLOCKS = (150, 600)  # blocks of a session, drawn evenly between the two
RESOURCE_EVERY = 25          # blocks between two resource readings
ENDS = (("close", 3), ("close_inside", 2), ("bad_call", 5))
EXPLORE_TAIL = 10            # blocks of bad arguments not tried yet at a session's end
TYPING_SHARE = 0.08          # steps of a session that type keys into the console
TYPED = (1, 8)               # keys typed in one such step
MINIMISE_REPLAYS = 8         # the minimiser's budget is at least this many whole replays


class Item:
    """What one step of a session sends: one block or several, in one shape."""

    def __init__(self, shape, blocks, sends, keys=()):
        self.shape = shape
        self.blocks = blocks
        self.sends = sends
        self.keys = list(keys)  # what a typing step types, before its echo block

    def to_json(self):
        return {"shape": self.shape, "keys": self.keys,
                "sends": [{"data": base64.b64encode(s.data).decode("ascii"), "pause": s.pause,
                           "close": s.close} for s in self.sends],
                "text": b"".join(s.data for s in self.sends).decode("latin-1")[:4000],
                "blocks": [block_to_json(b) for b in self.blocks]}

    @staticmethod
    def from_json(data):
        sends = [transport.Send(base64.b64decode(s["data"]), s["pause"], s["close"])
                 for s in data["sends"]]
        return Item(data["shape"], [block_from_json(b) for b in data["blocks"]], sends,
                    data.get("keys", ()))


def block_to_json(block):
    return {"seq": block.seq, "echo": block.echo, "waits_for_person": block.waits_for_person,
            "typed_ahead": block.typed_ahead, "cut_short": block.cut_short,
            "calls": [[c.name, c.well_typed, c.signed, list(c.args), c.bad, c.callback,
                       c.in_range] for c in block.calls],
            "probes": [[p.code_false, p.code_true, p.must_not, p.what, p.pure]
                       for p in block.probes],
            "screens": [[n, region.to_json()] for n, region in block.screens]}


def block_from_json(data):
    block = grammar.Block(data["seq"], b"", echo=data["echo"],
                          waits_for_person=data["waits_for_person"],
                          typed_ahead=data["typed_ahead"], cut_short=data["cut_short"])
    block.calls = [grammar.CallRecord(c[0], c[1], c[2], tuple(c[3]) if len(c) > 3 else (),
                                      tuple(c[4]) if len(c) > 4 and c[4] else None,
                                      len(c) > 5 and c[5], len(c) <= 6 or c[6])
                   for c in data["calls"]]
    block.probes = [grammar.Probe(*p) for p in data["probes"]]
    block.screens = [(n, models.Region.from_json(r)) for n, r in data.get("screens", [])]
    return block


def choose(rng, table):
    return rng.choices([name for name, _ in table], weights=[w for _, w in table])[0]


def fresh_items(gram, rng, planned, deadline):
    """The items of one session: `planned` blocks in random shapes (fewer when the
    run's deadline comes first), then its end. Made one at a time, as the session
    goes: each block draws on the pools that the blocks before it filled."""
    count = 0
    while count < planned and time.monotonic() < deadline:
        if rng.random() < TYPING_SHARE:
            keys = [rng.choice(models.KEYS)[0] for _ in range(rng.randint(*TYPED))]
            block = gram.fuzz_block(quick=True) if rng.random() < 0.5 else gram.echo_only()
            count += 1
            yield Item("typing", [block], [transport.Send(block.data)], keys)
            continue
        shape = transport.choose_shape(rng)
        if shape == "pipelined":
            blocks = [gram.fuzz_block() for _ in range(rng.choice([2, 2, 3, 5]))]
        else:
            blocks = [gram.fuzz_block(quick=shape in transport.MAY_BE_DROPPED)]
        if shape == "oversized":
            blocks[0].data = transport.oversized(blocks[0].data, rng)
        count += len(blocks)
        yield Item(shape, blocks, transport.sends(shape, [b.data for b in blocks], rng))
    end = choose(rng, ENDS)
    if end == "bad_call":
        # The first one refused ends the session; the generator is not asked again.
        for _ in range(EXPLORE_TAIL):
            block = gram.bad_call_block()
            yield Item("whole", [block], [transport.Send(block.data)])
        end = "close"
    if end == "close_inside":
        block = gram.fuzz_block(quick=True)
        yield Item("close_inside", [block], transport.sends("close_inside", [block.data], rng))
    else:
        yield Item("close", [], [transport.Send(b"", close=True)])


class Run:
    """Counts over the sessions of a run (or a replay)."""

    def __init__(self, log):
        self.log = log
        self.sessions = []        # blocks each finished session ran
        self.ends = {}            # designed end name -> count
        self.calls = self.well_typed = self.unsigned = 0
        self.argument_errors = 0  # calls that ended a session in an argument error
        self.unexpected_errors = {}  # well-typed calls that got an argument error
        self.blocks = self.readings = 0
        self.shapes = {}
        # What the oracles of the client's answers checked: screen regions (and those
        # skipped while the clock was on), typed keys (and those not judged while a
        # dialog was up or Alt held, and those that reached no window), pure calls.
        self.checked = {"screens": 0, "screens skipped": 0, "keys": 0, "keys skipped": 0,
                        "keys not reached": 0, "pure calls": 0}

    def count_item(self, item):
        self.shapes[item.shape] = self.shapes.get(item.shape, 0) + 1
        for block in item.blocks:
            self.blocks += 1
            for call in block.calls:
                self.calls += 1
                self.well_typed += call.well_typed
                self.unsigned += not call.signed

    def report(self, gram, started):
        median = statistics.median(self.sessions) if self.sessions else 0
        share = (lambda n: f"{100.0 * n / self.calls:.1f} %") if self.calls else (lambda n: "-")
        reached = len(gram.called) if gram else 0
        return (f"calls {self.calls}, distinct functions reached {reached} of "
                f"{len(gram.names) + len(gram.hiding) if gram else 0}, well-typed calls "
                f"{share(self.well_typed)}, calls without a signature {share(self.unsigned)}, "
                f"calls ending in an argument error {self.argument_errors} "
                f"({share(self.argument_errors)}), blocks {self.blocks}, sessions "
                f"{len(self.sessions)}, median session length {median:.0f} blocks, ends "
                f"{self.ends}, shapes {self.shapes}, resource readings {self.readings}, "
                f"checked {self.checked}, {time.monotonic() - started:.0f} s")


def play_session(items, exe, out, run, gram=None, seed_items=None):
    """Plays one session: the saved items, then (in a run) fresh ones. Returns
    (finding or None, the items sent, the session's readings)."""
    session = Session(exe, out, run.log, gram.loopback_port if gram else None)
    sent = []
    try:
        session.start()
        if gram:
            gram.new_session()
            start = gram.start_block()
        else:
            start = grammar.Grammar([], random.Random(0)).start_block()
        session.transmit([transport.Send(start.data)])
        session.wait_for([start], required=True)
        readings = [session.read_resources()]
        since_reading = 0
        for item in itertools.chain(items, seed_items or []):
            sent.append(item)
            run.count_item(item)
            if item.shape in ("close", "close_inside"):
                # The last reading of the session, before its end.
                readings.append(session.read_resources())
                oracles.judge_growth(readings)
            if item.shape == "close":
                session.close_and_judge(item)
                break
            if item.shape == "typing":
                session.type_keys(item.keys)
            session.transmit(item.sends)
            if item.shape == "close_inside":
                session.close_and_judge(item)
                break
            required = item.shape not in transport.MAY_BE_DROPPED
            # A block's screen regions are judged where it was sent whole: in a shape
            # that the client may run in part, a region may have been dropped while
            # the command that reads it back ran.
            ran = session.wait_for(item.blocks, required=required,
                                   oversized=item.shape == "oversized",
                                   judge_screens=item.shape not in transport.MAY_RUN_IN_PART)
            for block in ran:
                if gram:
                    gram.confirm(block, whole=item.shape not in transport.MAY_RUN_IN_PART)
            since_reading += len(item.blocks)
            if since_reading >= RESOURCE_EVERY:
                readings.append(session.read_resources())
                since_reading = 0
                oracles.judge_growth(readings)
        oracles.judge_growth(readings)
        run.ends[session.end_name] = run.ends.get(session.end_name, 0) + 1
        run.sessions.append(session.blocks_run)
        return None, sent
    except oracles.DesignedEnd as end:
        # A designed end inside the session (the error handler's Quit, a cancel of a
        # block that waited for a person).
        # An end before the session's planned end is told apart: what makes sessions short.
        name = end.name if end.block is None or end.block.planned_end else end.name + " early"
        run.ends[name] = run.ends.get(name, 0) + 1
        run.sessions.append(session.blocks_run)
        failed = None
        if end.error_line:
            run.argument_errors += oracles.is_argument_error(end.error_line)
            block = end.block
            if gram and block is not None:
                failed = gram.learn_error(block, end.stack)
                if failed and all(c.well_typed and c.in_range
                                  for c in block.calls if c.name == failed):
                    note = f"{failed} ({end.error_line.split('  ', 1)[-1]})"
                    run.unexpected_errors[note] = run.unexpected_errors.get(note, 0) + 1
        run.log(f"session of {session.blocks_run} blocks ended by design: {end.name}"
                + (f" ({end.error_line}, in {failed or ' < '.join(end.stack[:3])})"
                   if end.error_line else ""))
        if os.environ.get("ZEMRA_FUZZ_VERBOSE") and end.block is not None:
            run.log(f"  its block: {end.block.data[:600]!r}")
        return None, sent
    except oracles.Finding as finding:
        finding.output = session.output_tail()
        run.sessions.append(session.blocks_run)
        return finding, sent
    finally:
        run.readings += session.readings
        for key, count in session.checked.items():
            run.checked[key] += count
        session.stop()


def replay(items, exe, out, run):
    """A saved session again; its finding or None."""
    finding, _ = play_session(items, exe, out, run)
    return finding


def minimise(items, exe, out, kind, budget, log, replay=replay):
    """Drops items (their blocks and sends) while a finding of the same kind shows.
    The stream is the items of one session; replaying a long one takes minutes, so
    the budget is at least MINIMISE_REPLAYS replays of the whole stream. The shortest
    tails go first (what shows mostly lies in the last items), then halves, quarters,
    ... of what is left."""
    started = time.monotonic()

    def fails(candidate):
        return (finding := replay(candidate, exe, out, Run(lambda _: None))) is not None \
            and finding.kind == kind

    if not fails(items):
        log("minimise: the finding does not show again")
        return list(items)
    stop = started + max(budget, MINIMISE_REPLAYS * (time.monotonic() - started))
    current = list(items)
    tail = 1
    while tail < len(current) and time.monotonic() < stop:
        if fails(current[-tail:]):
            current = current[-tail:]
            log(f"minimise: {len(current)} items")
            break
        tail *= 4
    chunk = max(1, len(current) // 2)
    while chunk >= 1 and time.monotonic() < stop:
        index, changed = 0, False
        while index < len(current) and time.monotonic() < stop:
            candidate = current[:index] + current[index + chunk:]
            if candidate and fails(candidate):
                current = candidate
                changed = True
                log(f"minimise: {len(current)} items")
            else:
                index += chunk
        if not changed:
            chunk //= 2
    return current


def save_stream(path, items, meta):
    with open(path, "w", encoding="utf-8") as handle:
        json.dump({"meta": meta, "items": [item.to_json() for item in items]}, handle, indent=1)
    with open(path[:-len(".json")] + ".bin", "wb") as handle:
        handle.write(b"".join(s.data for item in items for s in item.sends))


def load_stream(path):
    with open(path, encoding="utf-8") as handle:
        return [Item.from_json(item) for item in json.load(handle)["items"]]


def record_finding(finding, items, out, number, meta, exe, log):
    path = os.path.join(out, f"finding-{number}.json")
    meta = dict(meta, kind=finding.kind, detail=finding.detail, output=finding.output)
    save_stream(path, items, meta)
    log(f"FINDING {number}: {finding}\n  stream: {path} ({len(items)} items)")
    budget = float(os.environ.get("ZEMRA_FUZZ_MINIMISE_BUDGET", "300"))
    small = minimise(items, exe, out, finding.kind, budget, log)
    small_path = os.path.join(out, f"finding-{number}.min.json")
    save_stream(small_path, small, meta)
    log(f"  minimised: {small_path} ({len(small)} items)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="mode", required=True)
    run_parser = sub.add_parser("run")
    run_parser.add_argument("seconds", type=float)
    run_parser.add_argument("--seed", type=int)
    run_parser.add_argument("--first", action="store_true",
                            help="stop at the first finding (else the run lasts its time, and "
                                 "the findings are minimised after it)")
    for p in (run_parser, sub.add_parser("replay"), sub.add_parser("minimise")):
        p.add_argument("--out", default=None)
        if p is not run_parser:
            p.add_argument("stream")
            p.add_argument("--budget", type=float, default=900)
    args = parser.parse_args()
    out = args.out or tempfile.mkdtemp(prefix="session-fuzz-out-")
    os.makedirs(out, exist_ok=True)

    def log(text):
        print(f"session fuzzer: {text}", flush=True)

    exe = program_path("zclient_bench", os.path.join("tools", "bench", "client"))
    started = time.monotonic()
    run = Run(log)
    if args.mode in ("replay", "minimise"):
        items = load_stream(args.stream)
        finding = replay(items, exe, out, run)
        if finding is None:
            log(f"replay of {len(items)} items: no finding; {run.report(None, started)}")
            return 0
        log(f"replay: finding {finding}")
        if args.mode == "minimise":
            small = minimise(items, exe, out, finding.kind, args.budget, log)
            path = os.path.join(out, "minimised.json")
            save_stream(path, small, {"kind": finding.kind, "detail": finding.detail})
            log(f"minimised to {len(small)} items: {path}")
        return 1

    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(2**31)
    log(f"seed {seed}, {args.seconds:.0f} s, output in {out}")
    functions, problems = signatures.parse_listing(registered_listing())
    if len(functions) < 50:
        log(f"only {len(functions)} functions listed")
        return 2
    for problem in problems:
        log(f"signature not read: {problem}")
    rng = random.Random(seed)
    listener = Listener(random.Random(seed + 1))
    gram = grammar.Grammar(functions, rng, loopback_port=listener.port)
    log(f"{len(functions)} functions listed, {len(gram.names) + len(gram.hiding)} in the "
        f"grammar, {sum(1 for f in functions if f.signature)} with a signature; excluded: "
        + ", ".join(f"{n} ({why})" for n, why in grammar.EXCLUDED.items()
                    if any(f.name == n for f in functions)))
    deadline = started + args.seconds
    found = []      # (finding, the items of its session)
    classes = {}    # kind of finding and its detail without numbers -> how often
    try:
        while time.monotonic() < deadline:
            planned = rng.randint(*SESSION_BLOCKS)
            generator = fresh_items(gram, rng, planned, deadline)
            finding, items = play_session([], exe, out, run, gram, seed_items=generator)
            if finding is None:
                continue
            key = (finding.kind, re.sub(r"\d+", "N", finding.detail)[:80])
            classes[key] = classes.get(key, 0) + 1
            log(f"FINDING {len(found) + 1 if classes[key] == 1 else '(again)'}: {finding}")
            if classes[key] == 1:
                found.append((finding, items))
                save_stream(os.path.join(out, f"finding-{len(found)}.json"), items,
                            {"seed": seed, "kind": finding.kind, "detail": finding.detail,
                             "output": finding.output})
            if args.first:
                break
        log(("no finding; " if not found else f"{sum(classes.values())} finding(s) of "
             f"{len(found)} kinds; ") + run.report(gram, started))
        for number, (finding, items) in enumerate(found, start=1):
            record_finding(finding, items, out, number, {"seed": seed}, exe, log)
    finally:
        listener.stop()
    findings = len(found)
    if run.unexpected_errors:
        log("errors of well-typed calls (signatures to check): "
            + ", ".join(f"{n} x{c}" for n, c in sorted(run.unexpected_errors.items())))
    with open(os.path.join(out, "functions-reached.txt"), "w") as handle:
        for name in sorted(gram.called):
            handle.write(f"{name}\t{gram.called[name]}\n")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
