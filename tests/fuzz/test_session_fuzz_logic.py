"""The session fuzzer's own logic (tools/fuzz/session), without Wine: signatures read
from the lister's lines, calls built from them, the oracles' judgement of recorded
ends, readings and probes, the transport's shapes, the platform's reading of dialog
templates, and the models of what the client must answer (screen regions, key lines,
pure functions) with their oracles."""

import os
import random
import re
import struct
import sys
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "fuzz", "session"))
sys.path.insert(0, os.path.join(ROOT, "tools", "termserver"))

import grammar  # noqa: E402
import learning  # noqa: E402
import models  # noqa: E402
import oracles  # noqa: E402
import session_fuzz  # noqa: E402
import signatures  # noqa: E402
import templates  # noqa: E402
import transport  # noqa: E402

LISTING = "\n".join([
    "MAKEWIN\tm\t() -> window",
    "USEWIN\tm\t(window, int[1..5], text?) -> nil",
    "FILL\tm\t(@text, count) -> logical",
    "SHAPE\tm\t(array<int>[3], \"A\"|\"B\") -> array[2]",
    "MANY\tm\t(number, any, ...) -> number",
    "INETCONNECT\tz\t(text, int[1..65535]) -> connection",
    "QUIT\tr\t() -> noreturn",
    "LIBLEN\truntime\t(text) -> count",
    "MAYBE\tm\t() -> icon|nil",
    "USEICON\tm\t(icon)",
    "OLD\tr",
    "OPENDLG\tm\t(callback|block?) -> int",
    "ON4\tm\t(window, message, int, number?, text?) -> int",
    "ON2\tm\t(int) -> nil",
    "RANGED\tm\t(int[0..9]) -> nil",
    "TEXTUAL\tm\t(text) -> nil",
    "FORMED\tm\t(form) -> text",
    "EITHER\tm\t() -> text|array<text>",
    "USETEXTS\tm\t(array<text>) -> nil",
    "RUNS\tm\t(callback|block) -> int",
    "NUMS\tm\t(int, number?) -> int",
    "INKEY\tm\t(number?, int?) -> key",
    "BREAK\truntime\t(any?) -> noreturn",
    "WVT_DIALOGBOX\tm\t(callback|block) -> int",
])


def functions():
    found, problems = signatures.parse_listing(LISTING)
    assert not problems, problems
    return found


def arguments(call_text):
    """The top-level arguments of a call's text (the grammar's calls nest)."""
    inner = call_text[call_text.index("(") + 1:-1]
    args, depth, current, quoted = [], 0, "", False
    for ch in inner:
        if ch == '"':
            quoted = not quoted
        if not quoted and ch in "({":
            depth += 1
        elif not quoted and ch in ")}":
            depth -= 1
        if ch == "," and depth == 0 and not quoted:
            args.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip() or args:
        args.append(current.strip())
    return args


class Signatures(unittest.TestCase):
    def test_texts_of_the_format(self):
        cases = [
            ("()", 0, None),
            ("(number, text?) -> window", 2, "window"),
            ('(@text, int[1..25]?, "TITLE"|number) -> nil', 3, None),
            ("(array<rgb>[16]) -> array<rgb>[16]|nil", 1, "array<rgb>[16]|nil"),
            ("(any?, ...) -> int", 1, "int"),
            ("(int[-2147483648..0x7FFFFFFF]) -> array[4]", 1, "array[4]"),
        ]
        for text, count, result in cases:
            with self.subTest(text):
                parsed = signatures.parse_signature(text)
                self.assertEqual(len(parsed.params), count)
                self.assertEqual(str(parsed.result) if parsed.result else None, result)
        parsed = signatures.parse_signature('(@text, int[1..25]?, "TITLE"|number, any, ...)')
        self.assertTrue(parsed.params[0].by_ref)
        self.assertEqual((parsed.params[1].kind.alts[0].low, parsed.params[1].kind.alts[0].high),
                         (1, 25))
        self.assertTrue(parsed.params[1].optional)
        self.assertEqual(parsed.params[2].kind.alts[0].literal, "TITLE")
        self.assertTrue(parsed.params[3].repeats)

    def test_broken_texts_say_where(self):
        for text in ["(number", "(int[1..])", "(array[x])", "(..., int)", "(int, ...,  text)",
                     "() -> ", "(text) junk", '("open)']:
            with self.subTest(text):
                with self.assertRaisesRegex(signatures.SignatureError, "column"):
                    signatures.parse_signature(text)

    def test_a_broken_line_keeps_its_function_and_the_others(self):
        found, problems = signatures.parse_listing("A\tm\t(int\nB\tm\t() -> date\nC\tm\n")
        self.assertEqual([f.name for f in found], ["A", "B", "C"])
        self.assertEqual([f.signature is None for f in found], [True, False, True])
        self.assertEqual(len(problems), 1)
        self.assertIn("A:", problems[0])


class Calls(unittest.TestCase):
    def setUp(self):
        self.gram = grammar.Grammar(functions(), random.Random(7), loopback_port=4321)
        self.gram.new_session()

    def calls(self, name, count=600, **kw):
        return [self.gram.call(name=name, **kw) for _ in range(count)]

    def test_well_typed_calls_follow_the_signature(self):
        made = self.calls("USEWIN")
        typed = [text for text, record in made if record.well_typed]
        self.assertGreater(len(typed) / len(made), 0.9)
        self.assertLess(len(typed) / len(made), 1.0)  # a few keep a bad argument
        in_range = 0
        for text in typed:
            args = arguments(text)
            self.assertIn(len(args), (2, 3), text)
            self.assertRegex(args[0], r"^(MAKEWIN\(\)|\(?-?[0-9x]+\)?)$", text)
            if re.fullmatch(r"[1-5]", args[1]):
                in_range += 1
        self.assertGreater(in_range / len(typed), 0.7)

    def test_results_of_earlier_blocks_feed_later_calls(self):
        block = grammar.Block(1, b"", assigned=[("window", "ZKWINDOW_1")])
        before = [text for text, _ in self.calls("USEWIN", 200)]
        self.assertFalse(any("ZKWINDOW_1" in text for text in before))
        # Only the part after a cut may have run: the assignment may not have.
        self.gram.confirm(block, whole=False)
        self.assertFalse(any("ZKWINDOW_1" in text for text, _ in self.calls("USEWIN", 200)))
        self.gram.confirm(block)
        after = [arguments(text)[0] for text, r in self.calls("USEWIN", 200) if r.well_typed]
        self.assertGreater(after.count("ZKWINDOW_1") / len(after), 0.6)

    def test_by_reference_and_shaped_arguments(self):
        prelude = []
        text, record = self.gram.call(name="FILL", prelude=prelude, allow_bad=False)
        variable = arguments(text)[0]
        self.assertTrue(variable.startswith("@ZK"), text)
        self.assertEqual([p[0].split(" := ")[0] for p in prelude], [variable[1:]])
        for text, record in self.calls("SHAPE", 100, allow_bad=False):
            array, literal = arguments(text)
            if array.startswith("{"):
                self.assertEqual(len(arguments("f(" + array[1:-1] + ")")), 3, text)
            self.assertIn(literal, ('"A"', '"B"'))
        repeated = {len(arguments(t)) for t, _ in self.calls("MANY", 200, allow_bad=False)}
        self.assertTrue({1, 2, 3} <= repeated, repeated)

    def test_bad_arguments_go_where_they_were_taken(self):
        def bad_arguments(count=3000):
            return [r.bad for _, r in self.calls("USEWIN", count) if r.bad is not None]

        self.assertLess(len(bad_arguments()), 18)  # one not tried yet comes seldom
        taken = grammar.CallRecord("USEWIN", False, True, bad=(2, "array"))
        self.gram.confirm(grammar.Block(2, b"", calls=[taken]))  # its block ran on
        after = bad_arguments()
        self.assertGreater(len(after) / 3000, 0.08)
        self.assertLess(len(after) / 3000, 0.16)
        self.assertGreater(after.count((2, "array")) / len(after), 0.9)
        self.assertEqual(self.gram.learn_error(grammar.Block(3, b"", calls=[taken]),
                                               ["+", "USEWIN", "EVAL"]), "USEWIN")
        self.assertNotIn((2, "array"), bad_arguments())  # it ended a session

    def test_a_planned_end_tries_what_was_not_tried(self):
        explored = 0
        for _ in range(40):
            block = self.gram.bad_call_block()
            bad = [c for c in block.calls if c.bad is not None]
            self.assertTrue(block.planned_end)
            for call in bad:
                self.assertTrue(self.gram.known.untried(call.name, *call.bad), call)
            explored += sum(len(c.risky) for c in block.calls if c.bad is None)
            self.assertTrue(block.data.endswith(b"<BLK>WVT_KEY(%d)</BLK>|/END\\|" % block.echo))
        self.assertGreater(explored, 10)  # risky arguments not tried yet, freely

    def test_risky_arguments_come_where_they_were_taken(self):
        def risky(count=2000):
            return [key for _, r in self.calls("RANGED", count, allow_bad=False)
                    for key in r.risky]

        before = risky()
        self.assertLess(len(before) / 2000, 0.02)  # not tried yet: seldom
        self.assertTrue(all(position == 0 for position, _ in before), before)
        taken = grammar.CallRecord("RANGED", True, True, args=("edge",),
                                   risky=((0, "edge 65536"),))
        self.gram.confirm(grammar.Block(2, b"", calls=[taken]))  # its block ran on
        after = [key for _, key in risky()]
        self.assertLess([key for _, key in before].count("edge 65536"), 2)
        self.assertGreater(after.count("edge 65536"), 4)  # one of 22 edge numbers
        # A refusal of one not tried yet keeps it out, not the one taken.
        refused = grammar.CallRecord("RANGED", True, True, args=("edge",),
                                     risky=((0, "edge 255"),))
        self.assertEqual(self.gram.learn_error(grammar.Block(3, b"", calls=[refused]),
                                               ["RANGED"]), "RANGED")
        self.assertEqual(self.gram.known.risky_state("RANGED", 0, "edge 255"), "refused")
        self.assertNotIn("RANGED", self.gram.known.careful)
        after = [key for _, key in risky()]
        self.assertNotIn("edge 255", after)
        self.assertIn("edge 65536", after)
        # A refusal with only taken ones makes the function careful.
        self.gram.learn_error(grammar.Block(4, b"", calls=[taken]), ["RANGED"])
        self.assertIn("RANGED", self.gram.known.careful)
        self.assertEqual(risky(300), [])

    def test_risky_keys(self):
        cases = [("edge", "2147483647", "edge 2147483647"), ("bound", "(-1)", "bound (-1)"),
                 ("random", '"abc"', "random 5"), ("produced", "MAKEWIN(1, 2)",
                                                   "produced MAKEWIN"),
                 ("omitted", "NIL", "omitted"), ("any-text", '"x"', "any-text")]
        for cls, text, key in cases:
            self.assertEqual(learning.risky_key(cls, text), key)

    def test_what_raised_in_a_well_typed_call_is_not_given_again(self):
        raised = grammar.CallRecord("USEWIN", True, True, args=("pooled", "bound", "word"))
        self.gram.learn_error(grammar.Block(1, b"", calls=[raised]), ["USEWIN"])
        self.gram.confirm(grammar.Block(2, b"", assigned=[("window", "ZKWINDOW_1")]))
        classes = {c for _, r in self.calls("USEWIN", 600, allow_bad=False) for c in r.args}
        self.assertFalse([c for c in classes if learning.risky(c)], classes)
        self.assertTrue({"in", "word"} <= classes, classes)

    def test_callbacks_call_only_what_may_run_again(self):
        self.assertNotIn("INKEY", self.gram.callback_names)   # waits for a person
        self.assertNotIn("MAKEWIN", self.gram.callback_names)  # makes a window each time
        self.gram.learn_error(grammar.Block(1, b""), ["NUMS", "RUNS"])  # nothing of the block
        self.gram.called_back.add("NUMS")
        self.gram.learn_error(grammar.Block(1, b""), ["NUMS", "RUNS"])  # called by its name
        names = set()
        for _ in range(300):
            block = self.gram.current = grammar.Block(1, b"")
            text, _ = self.gram.call(name="RUNS", allow_bad=False)
            argument = arguments(text)[0]
            if argument.startswith('"'):
                names.add(argument.strip('"'))
            for record in block.calls[:-1]:
                self.assertTrue(record.callback, text)
                self.assertIn(record.name, self.gram.callback_names)
                self.assertFalse([c for c in record.args if learning.risky(c)], text)
        self.assertEqual(names, {"EITHER", "ON2", "ON4"})

    def test_the_runtime_library_gets_few_bad_arguments_from_the_start(self):
        bad = sum(not r.well_typed for _, r in self.calls("LIBLEN", 2000))
        self.assertLess(bad, 30)

    def test_a_result_that_may_be_nil_gets_a_stand_in(self):
        self.gram.confirm(grammar.Block(1, b"", assigned=[("icon", "ZKICON_1")]))
        used = [arguments(t)[0] for t, r in self.calls("USEICON", 100, allow_bad=False)]
        guarded = [a for a in used if "ZKICON_1" in a]
        self.assertTrue(guarded)
        for argument in guarded:
            self.assertRegex(argument, r'^IIF\(VALTYPE\(ZKICON_1\) == "U", .+, ZKICON_1\)$')

    def test_a_dialog_callback_names_a_function_that_takes_four_numbers(self):
        # Not a range (USEWIN, RANGED), a text (TEXTUAL, FORMED) or a required fifth one;
        # nor a function that makes a window or an icon (MAKEWIN, MAYBE) on every message.
        taking = ["EITHER", "NUMS", "ON2", "ON4"]
        self.assertEqual(self.gram.callbacks, taking)
        made = self.calls("OPENDLG", 300, allow_bad=False)
        names = {(arguments(t) or [""])[0] for t, _ in made}
        self.assertEqual({n for n in names if n.startswith('"')}, {f'"{n}"' for n in taking})

    def test_a_form_is_fields_of_nine_positions(self):
        for text, _ in self.calls("FORMED", 100, allow_bad=False):
            spec = arguments(text)[0]
            self.assertRegex(spec, r'^"[^"^]*(\^[^"^]*)*"$')
            for field in spec.strip('"').split("^"):
                self.assertEqual(len(field.split(",")), 9, spec)

    def test_a_number_outside_its_declared_range_is_marked(self):
        made = self.calls("RANGED", 1000, allow_bad=False)
        for text, record in made:
            number = arguments(text)[0]
            try:
                inside = 0 <= float(int(number.strip("()"), 0)
                                    if re.fullmatch(r"\(?-?(0x)?[0-9A-F]+\)?", number)
                                    else number.strip("()")) <= 9
            except ValueError:
                inside = False  # an expression
            self.assertEqual(record.in_range, inside, text)
            self.assertTrue(record.well_typed, text)
        self.assertLess(sum(not r.in_range for _, r in made) / len(made), 0.3)

    def test_a_result_of_two_kinds_feeds_no_pool_of_one(self):
        self.assertNotIn("EITHER", sum(self.gram.producers.values(), []))
        data = b"".join(self.gram.fuzz_block().data for _ in range(400))
        self.assertTrue(b"EITHER(" in data)
        self.assertFalse(b":= EITHER(" in data)  # nor is its result assigned to one

    def test_a_call_with_a_bad_argument_feeds_no_pool(self):
        self.gram.known.lenient["MAKEWIN"] = {(0, "nil")}
        data = b"".join(self.gram.fuzz_block().data for _ in range(1500))
        self.assertTrue(b"MAKEWIN(NIL)" in data)
        self.assertFalse(b":= MAKEWIN(NIL)" in data)

    def test_a_nested_stand_in_is_made_from_plain_arguments(self):
        listing = ["MAKETPL\tm\t(int) -> template", "ADDTPL\tm\t(template, int) -> template",
                   "SHOWTPL\tm\t(template) -> int"]
        gram = grammar.Grammar(signatures.parse_listing("\n".join(listing))[0], random.Random(3))
        made = " ".join(gram.call(name="SHOWTPL", allow_bad=False)[0] for _ in range(3000))
        self.assertIn("ADDTPL(", made)
        self.assertNotIn("ADDTPL({}", made)  # an empty template names no dialog

    def test_connections_only_to_the_loopback_listener(self):
        for text, _ in self.calls("INETCONNECT", 200):
            self.assertEqual(text, 'INETCONNECT("127.0.0.1", 4321)')

    def test_blocks_end_with_their_echo_and_record_what_they_call(self):
        self.assertNotIn("QUIT", self.gram.names)
        for _ in range(200):
            block = self.gram.fuzz_block()
            self.assertTrue(block.data.endswith(b"<BLK>WVT_KEY(%d)</BLK>|/END\\|" % block.echo))
            self.assertEqual(block.data.count(b"|/END\\|"), 1)
            self.assertEqual(block.echo, grammar.ECHO_BASE - block.seq)
            for call in block.calls:
                self.assertIn(call.name.encode() + b"(", block.data)
            quick = self.gram.fuzz_block(quick=True)
            self.assertFalse(quick.waits_for_person)


    def test_what_a_command_assigns_after_a_break_feeds_no_pool(self):
        self.gram.weights[self.gram.names.index("BREAK")] = 30
        seen_after = 0
        for _ in range(400):
            block = grammar.Block(1, b"")
            self.gram.current = block
            text = self.gram.blk(block).decode("latin-1")
            self.gram.current = None
            cut = re.search(r"(?<![A-Z0-9_])BREAK\(", text)
            for _, variable in block.assigned:
                self.assertTrue(cut is None or text.index(variable + " :=") < cut.start(), text)
            if cut and " := " in text[cut.start():]:
                seen_after += 1
        self.assertGreater(seen_after, 3)  # the case came up

    def test_a_modal_dialog_gets_a_procedure_that_claims_no_message(self):
        answers = {arguments(text)[0] for text, _ in self.calls("WVT_DIALOGBOX", 400)}
        self.assertIn('"ON2"', answers)  # answers NIL
        for claiming in ('"ON4"', '"NUMS"', "{|h, m, w, l| 1}", "{|h, m, w, l| .T.}",
                         "{|h, m, w, l| h}"):
            self.assertNotIn(claiming, answers)
        self.assertIn('"ON4"', {(arguments(text) or [""])[0]
                                for text, _ in self.calls("OPENDLG", 400)})

    def test_a_key_read_waits_for_events_that_keys_or_clicks_make(self):
        masks = {arguments(text)[1] for text, _ in self.calls("INKEY", 400)
                 if len(arguments(text)) > 1}
        self.assertLessEqual(masks, set(grammar.BOUNDED["INKEY"][2]))
        self.assertNotIn("0", masks)
        self.assertIn("32", masks)  # the middle button alone


class Learning(unittest.TestCase):
    def test_what_an_error_ends_teaches(self):
        R = grammar.CallRecord
        risky = R("USEWIN", True, True, args=("pooled", "edge", "omitted"))
        plain = R("USEWIN", True, True, args=("pooled", "in", "word"))
        bad = R("USEWIN", False, True, args=("pooled", "in", "word"), bad=(1, "text"))
        inner = R("NUMS", True, True, args=("in",), callback=True)
        cases = [  # name, calls, stack, given by name; blamed, (strict, careful, raising,
                   # no callback) after it
            ("bad argument", [bad, risky], ["USEWIN"], (),
             "USEWIN", ({("USEWIN", 1, "text")}, set(), {}, set())),
            ("risky arguments", [risky], ["+", "USEWIN"], (),
             "USEWIN", (set(), {"USEWIN"}, {}, set())),
            ("nothing risky", [plain], ["USEWIN", "EVAL"], (),
             "USEWIN", (set(), set(), {"USEWIN": 1}, set())),
            ("inside a callback", [inner], ["NUMS", "RUNS"], (),
             "NUMS", (set(), set(), {"NUMS": 1}, {"NUMS"})),
            ("a dialog procedure", [plain], ["NUMS", "USEWIN"], {"NUMS"},
             "NUMS", (set(), set(), {}, {"NUMS"})),
            ("the client's loop", [plain], ["TRMRECEIVESERVER", "WVT_TIMER", "USEWIN"], (),
             None, (set(), set(), {}, set())),
            ("between blocks", None, ["USEWIN"], (), None, (set(), set(), {}, set())),
        ]
        for name, calls, stack, by_name, blamed, after in cases:
            with self.subTest(name):
                gram = grammar.Grammar(functions(), random.Random(1))
                gram.called_back = set(by_name)
                weight = gram.weights[gram.names.index("USEWIN")]
                block = None if calls is None else grammar.Block(1, b"", calls=calls)
                self.assertEqual(gram.learn_error(block, stack), blamed)
                known = gram.known
                self.assertEqual((known.strict, known.careful, known.raising, known.no_callback),
                                 after)
                self.assertEqual(gram.weights[gram.names.index("USEWIN")] < weight,
                                 "USEWIN" in known.raising or "USEWIN" in known.careful)
        # Careful already: the next one with a risky argument makes it raising.
        gram.known.careful.add("USEWIN")
        gram.learn_error(grammar.Block(1, b"", calls=[risky]), ["USEWIN"])
        self.assertEqual(gram.known.raising, {"USEWIN": 1})


def end(code, output, block=None, **kw):
    return oracles.End(code, output, block, **kw)


class Ends(unittest.TestCase):
    QUIT = "Error BASE/3012  Argument error: LEN\nCalled from LEN(0)\nCalled from MAIN(0)\n"

    def test_designed_ends_and_findings(self):
        waiting = grammar.Block(5, b"", waits_for_person=True)
        plain = grammar.Block(6, b"")
        cases = [
            ("peer close", end(0, "", None, peer_closed=True), "close"),
            ("Quit answered", end(1, self.QUIT, plain, answered_quit=True), "quit"),
            ("Quit by keys typed ahead", end(1, self.QUIT, plain, typed_ahead='KEYBOARD("q")'),
             "quit"),
            ("Quit nobody answered", end(1, self.QUIT, plain), "quit!"),
            ("Quit between blocks", end(1, self.QUIT, None, answered_quit=True), "quit!"),
            ("cancel of a wait", end(1, "Cancelled at: INKEY", waiting, clicked_close=True),
             "cancel"),
            ("cancel of no wait", end(1, "Cancelled at: X", plain, clicked_close=True),
             "cancel!"),
            ("cancel key typed", end(0, "Cancelled at: X", plain, typed_ahead="__KEYBOARD(302)"),
             "cancel"),
            ("cancel unasked", end(1, "Cancelled at: X", waiting), "cancel!"),
            ("internal error", end(1, "Unrecoverable error 9999: x\n" + self.QUIT, plain,
                                   answered_quit=True), "internal!"),
            ("crash", end(5, "wine: Unhandled exception 0xc0000005", plain), "crash!"),
            ("heap", end(0, "err:heap:validate_block", None, peer_closed=True), "heap!"),
            ("exit 0 unasked", end(0, "", plain), "exit!"),
            ("peer close, exit 1", end(1, "", None, peer_closed=True), "exit!"),
            ("peer close, error level set", end(255, "", None, peer_closed=True,
                                                exit_code_set=True), "close"),
            ("peer close, a crash's code", end(0xC0000005, "", None, peer_closed=True,
                                               exit_code_set=True), "exit!"),
            ("a number typed that holds no cancel key",
             end(0, "Cancelled at: X", plain, typed_ahead='KEYBOARD("a2561")'), "cancel!"),
            ("internal error of a call-out", end(0, "Internal error: unexpected exception in "
                                                    "a call-out", None, peer_closed=True),
             "internal!"),
        ]
        for name, ending, expected in cases:
            with self.subTest(name):
                if expected.endswith("!"):
                    with self.assertRaises(oracles.Finding) as caught:
                        oracles.judge_end(ending)
                    self.assertEqual(caught.exception.kind, expected[:-1])
                else:
                    self.assertEqual(oracles.judge_end(ending)[0], expected)

    def test_error_lines(self):
        name, line = oracles.judge_end(end(1, self.QUIT, grammar.Block(1, b""), answered_quit=True))
        self.assertEqual(oracles.error_function(line), "LEN")
        output = ("Error BASE/1081  Argument error: +\nCalled from OLD(0)\n"
                  + self.QUIT.replace("Called from LEN", "Called from (b)WVT_ADDDLGITEM"))
        self.assertEqual(oracles.call_stack(output), ["WVT_ADDDLGITEM", "MAIN"])
        self.assertTrue(oracles.is_argument_error(line))
        self.assertFalse(oracles.is_argument_error("Error BASE/1132  Bound error: array access"))

    def test_growth_within_a_session(self):
        def readings(**series):
            count = len(next(iter(series.values())))
            return [{k: v[i] for k, v in series.items()} for i in range(count)]

        steady = readings(gdi=[90, 300, 420, 410, 430, 400, 425, 415],
                          thread_timers=[0] * 8, private=[30 << 20] * 8)
        oracles.judge_growth(steady)  # state built early, then held
        for name, series in [("gdi", dict(gdi=[90, 200, 400, 600, 800, 1000, 1200, 1400])),
                             ("thread_timers", dict(thread_timers=[0, 0, 0, 1])),
                             ("private", dict(private=[i << 26 for i in range(8)]))]:
            with self.subTest(name):
                with self.assertRaisesRegex(oracles.Finding, name):
                    oracles.judge_growth(readings(**series))

    def test_probes(self):
        probe = grammar.Probe(-10, -11, must_not=True, what="x")
        oracles.judge_probe(probe, answered_true=False)
        oracles.judge_probe(grammar.Probe(-10, -11, must_not=False, what="x"), True)
        with self.assertRaises(oracles.Finding):
            oracles.judge_probe(probe, answered_true=True)


class Transport(unittest.TestCase):
    def test_shapes_keep_the_bytes(self):
        rng = random.Random(3)
        data = b"<BLK>WVT_KEY(-1000001)</BLK>|/END\\|"
        for _ in range(50):
            pieces = transport.cut(data, rng.randrange(1, 9), rng)
            self.assertEqual(b"".join(pieces), data)
            self.assertTrue(all(pieces))
            split = transport.sends("split", [data], rng)
            self.assertEqual(b"".join(s.data for s in split), data)
            self.assertTrue(all(s.pause == 0 and not s.close for s in split))
            paused = transport.sends("paused", [data], rng)
            self.assertEqual(b"".join(s.data for s in paused), data)
            self.assertGreater(paused[0].pause, transport.RECEIVE_TICK)
            inside = transport.sends("close_inside", [data], rng)
            self.assertEqual(len(inside), 1)
            self.assertTrue(inside[0].close)
            self.assertTrue(data.startswith(inside[0].data) and len(inside[0].data) < len(data))
        (pipelined,) = transport.sends("pipelined", [data, data, data], rng)
        self.assertEqual(pipelined.data, data * 3)
        big = transport.oversized(data, rng, limit=1000)
        self.assertGreater(len(big), 1000)
        self.assertTrue(big.endswith(data))
        self.assertEqual(big.count(b"|/END\\|"), 1)
        draws, counts = 20000, {}
        for _ in range(draws):
            shape = transport.choose_shape(rng)
            counts[shape] = counts.get(shape, 0) + 1
        total = sum(weight for _, weight in transport.SHAPES)
        for shape, weight in transport.SHAPES:
            expected = draws * weight / total
            self.assertLess(abs(counts.get(shape, 0) - expected), 4 * expected ** 0.5 + 3, shape)


def evaluate(expression):
    """The bytes of a text expression as text_expression writes it."""
    data = b""
    for piece in expression.split(" + "):
        if piece.startswith('"'):
            data += piece[1:-1].encode("latin-1")
        elif piece.startswith("REPLICATE"):
            byte, count = re.fullmatch(r"REPLICATE\(CHR\((\d+)\), (\d+)\)", piece).groups()
            data += bytes([int(byte)]) * int(count)
        else:
            data += bytes([int(re.fullmatch(r"CHR\((\d+)\)", piece).group(1))])
    return data


class Templates(unittest.TestCase):
    @staticmethod
    def template(extras):
        """A plain template, no font, one button per creation-data count."""
        data = struct.pack("<IIHhhhh", templates.WS_POPUP_VISIBLE_CAPTION, 0, len(extras),
                           0, 0, 100, 50) + b"\0\0" * 3
        for ident, extra in enumerate(extras, start=1):
            data += b"\0" * (-len(data) % 4)
            data += struct.pack("<IIhhhhH", templates.WS_CHILD_VISIBLE, 0, 1, 1, 20, 10, ident)
            data += struct.pack("<HH", 0xFFFF, 0x80) + b"\0\0"
            data += struct.pack("<H", extra) + b"\xAA" * extra
        return data

    def test_the_platform_reads_an_odd_creation_data_count_rounded_down(self):
        self.assertEqual(templates.platform_reading(self.template([0, 2, 0])), (False, [1, 2, 3]))
        # With 3 bytes of creation data the platform skips 2 of them: the next control
        # begins 4 bytes before where the bytes put it, and its fields are read from
        # the wrong places.
        past, ids = templates.platform_reading(self.template([3, 0]))
        self.assertEqual(ids[0], 1)
        self.assertNotEqual(ids[1:], [2])
        self.assertEqual(templates.platform_reading(self.template([4])[:-3])[0], True)  # cut
        self.assertEqual(templates.platform_reading(b"\x01\x00")[0], True)

    def test_random_templates_and_their_text(self):
        rng = random.Random(11)
        verdicts = set()
        for _ in range(300):
            data, ids = templates.random_template(rng)
            self.assertEqual(evaluate(templates.text_expression(data)), data)
            verdicts.add(templates.platform_reading(data)[0])
        self.assertEqual(verdicts, {True, False})


if __name__ == "__main__":
    unittest.main()


def stream(data, **kw):
    packer = zlib.compressobj(**kw)
    return packer.compress(data) + packer.flush()


def scr(header, chars=b"", attrs=b"", raw=None):
    data = raw if raw is not None else chars + attrs
    return header.encode("latin-1") + models.SEPARATOR + data + models.SEPARATOR


class ScreenRegions(unittest.TestCase):
    """The fuzzer's decode of a region and of the cells its restore leaves."""

    def test_decode_and_restore(self):
        six, ab = stream(b"ABCDEF"), stream(b"\x1f\x2e")
        cases = [
            # (payload, screen bounds, restored rectangle, cells read back)
            ("whole", scr(f"1;2;2;4;{len(six)}", six, stream(b"123456")), (24, 79),
             (1, 2, 2, 4), b"A1B2C3D4E5F6"),
            ("short attribute plane, reused", scr(f"0;0;0;5;{len(six)}", six, ab), (24, 79),
             (0, 0, 0, 5), b"A\x1fB\x2eC\x1fD\x2eE\x1fF\x2e"),
            ("damaged attribute plane: 32", scr(f"0;0;1;2;{len(six)}", six, b"junk"), (24, 79),
             (0, 0, 1, 2), b"A B C D E F "),
            ("attribute plane of no bytes: the characters alone",
             scr(f"0;0;1;2;{len(six)}", six, stream(b"")), (24, 79), (0, 0, 1, 2), b"ABCDEF"),
            ("short character plane: its whole cells", scr(f"3;3;4;5;{len(ab)}", ab, six),
             (24, 79), (3, 3, 4, 5), b"\x1fA\x2eB"),
            ("clamped to the screen, cells from the buffer's start",
             scr(f"-4;77;0;99999;{len(six)}", six, six), (24, 79), (0, 77, 0, 79),
             b"AABBCC"),
            ("a smaller screen", scr(f"0;0;1;2;{len(six)}", six, six), (0, 1), (0, 0, 0, 1),
             b"AABB"),
            ("reversed rows: no cell, no plane inflates", scr(f"2;0;1;2;{len(six)}", six, six),
             (24, 79), (1, 0, 2, 2), b""),
            ("more characters than cells", scr(f"0;0;0;1;{len(six)}", six, six), (24, 79),
             (0, 0, 0, 1), b""),
            ("numbers as VAL reads them", scr(f" 1;x;1e9;1.9;{len(ab)}z", ab, ab), (24, 79),
             (1, 0, 1, 1), b"\x1f\x1f\x2e\x2e"),
            ("plane length past the data", scr("0;0;0;1;99999", ab), (24, 79), (0, 0, 0, 1),
             b"\x1f \x2e "),
            ("bytes after a complete stream", scr(f"0;0;0;1;{len(ab) + 3}", ab + b"xyz", ab),
             (24, 79), (0, 0, 0, 1), b"\x1f\x1f\x2e\x2e"),
        ]
        for what, payload, bounds, rect, cells in cases:
            with self.subTest(what):
                region = models.decode_region(payload)
                self.assertEqual(region.restored(*bounds), (rect, cells))
        for refused in (b"0;0;0;1;3" + models.SEPARATOR, scr("0;0;0;1", ab, ab)):
            self.assertIsNone(models.decode_region(refused))

    def test_commands_of_a_block(self):
        block = b"<ID>x</ID><SCR>a</E?>b</E?></SCR><BLK>1</BLK>\r\n<CRS>1;2;3</CRS>"
        self.assertEqual(models.commands_of(block),
                         [(b"ID", b"x"), (b"SCR", b"a</E?>b</E?>"), (b"BLK", b"1")])
        self.assertEqual(models.commands_of(b"< >x</ >"), [])

    def test_a_block_reads_back_each_region_it_restores(self):
        gram = grammar.Grammar(functions(), random.Random(3))
        gram.new_session()
        checked = 0
        for _ in range(300):
            block = gram.fuzz_block()
            commands = models.commands_of(block.data[:-len(b"|/END\\|")])
            for number, region in block.screens:
                # The region's check comes right after its region.
                at = next(i for i, (_, p) in enumerate(commands)
                          if p.startswith(b"ZQT := MIN(MAX(%d," % region.top)
                          and b"%d - ZQH" % (grammar.SUM_BASE - number % 100 * 1000000) in p)
                self.assertEqual(commands[at - 1][0], b"SCR")
                self.assertEqual(models.decode_region(commands[at - 1][1]).cells, region.cells)
                checked += 1
        self.assertGreater(checked, 20)

    def judged(self, lines, region, number=7):
        block = grammar.Block(4, b"", screens=[(number, region)])
        return oracles.judge_screens(block, lines)

    def test_the_client_answers_judged(self):
        region = models.Region(0, 78, 0, 80, b"A1B2C3")
        size = grammar.SIZE_BASE - 700000
        total = grammar.SUM_BASE - 7000000
        right = models.checksum(b"A1B2")  # two columns on a screen of 80
        self.assertEqual(self.judged([5, size - 24079, total - right, -1000004], region),
                         (1, 0))
        self.assertEqual(self.judged([size - 99999, total - 3], region), (0, 1))  # clock on
        # A region restored one column off, a check that never ran.
        shifted = models.checksum(b"B2C3")
        for lines in ([size - 24079, total - shifted], [size - 24079], []):
            with self.assertRaises(oracles.Finding) as raised:
                self.judged(lines, region)
            self.assertEqual(raised.exception.kind, "screen")
        # The check of another region number is not this one's.
        with self.assertRaises(oracles.Finding):
            self.judged([size - 24079, total - right], region, number=8)

    def test_checksum(self):
        self.assertEqual(models.checksum(b""), 0)
        self.assertEqual(models.checksum(b"\x01\x02"), 33)
        self.assertNotEqual(models.checksum(b"AB"), models.checksum(b"BA"))
        self.assertLess(models.checksum(bytes(range(256)) * 40), models.CHECKSUM_MODULUS)


class Keys(unittest.TestCase):
    def test_key_codes_of_typed_keys(self):
        cases = [("F1", [28]), ("shift+F1", [-10]), ("ctrl+F12", [-45]), ("alt+F3", [-32]),
                 ("F10", [-9]), ("shift+F11", [-42]), ("Escape", [27]), ("Return", [13]),
                 ("ctrl+Return", [10]), ("shift+Tab", [271]), ("ctrl+Tab", [404]),
                 ("ctrl+shift+Tab", [423]), ("ctrl+a", [1]), ("ctrl+h", [8]),
                 ("alt+a", [286]), ("alt+1", [376]), ("alt+equal", [387]), ("alt+minus", [45]),
                 ("alt+KP_Multiply", [311]), ("ctrl+KP_Add", [400, 43]), ("ctrl+Up", [397]),
                 ("alt+Delete", [419]), ("Prior", [18]), ("shift+BackSpace", [423]),
                 ("Shift_L", []), ("Scroll_Lock", [])]
        for key, codes in cases:
            with self.subTest(key):
                self.assertEqual(models.key_lines([key]), codes)
        names = [key for key, _ in models.KEYS]
        self.assertEqual(len(names), len(set(names)))
        for left_out in ("alt+c", "F11", "alt+F4", "ctrl+Pause"):  # cancel, hooks, close
            self.assertNotIn(left_out, names)

    def test_key_lines_judged(self):
        keys = ["a", "Escape", "Shift_L", "F1"]
        oracles.judge_keys(keys, [97, 27, 28])
        for got in ([97, 28], [97, 28, 27], [97, 27, 28, 13], []):
            with self.subTest(got=got), self.assertRaises(oracles.Finding) as raised:
                oracles.judge_keys(keys, got)
            self.assertEqual(raised.exception.kind, "keys")
        self.assertEqual(oracles.key_codes([5, -1000004, 1001, -40, grammar.SUM_BASE]), [5, -40])


class PureFunctions(unittest.TestCase):
    def test_models(self):
        cases = [
            (models.substr("hello", 2, 3), "ell"), (models.substr("hello", 0), "hello"),
            (models.substr("hello", -3, 2), "ll"), (models.substr("hello", -9, 2), "he"),
            (models.substr("hello", 6), ""), (models.substr("hello", 2, -1), ""),
            (models.padc("ab", 5, "*"), "*ab**"),
            (models.strtran("aXbXcX", "X", "-"), "a-b-c-"),
            (models.strtran("aXbXcX", "X", "", 2, 1), "aXbcX"),
            (models.signed_mod(-7, 3), 2), (models.signed_mod(7, -3), -2),
            (models.signed_mod(6, 3), 0), (models.round_half_away(2.5, 0), 3),
            (models.round_half_away(-2.5, 0), -3), (models.round_half_away(1250, -2), 1300),
            (models.round_half_away(-1249, -2), -1200), (models.str_number(42), "        42"),
            (models.str_number(-5, 3), " -5"), (models.str_number(12345, 3), "***"),
            (models.str_number(-0.25, 6, 2), " -0.25"), (models.leading_number(b" -12.5x"), -12.5),
            (models.leading_number(b"x1"), 0), (models.leading_number(b"1e9"), 1),
            (models.literal(3.0), "3"), (models.literal(-2.5), "-2.5"), (models.literal(True), ".T."),
            (models.literal("a b"), '"a b"'),
        ]
        for got, expected in cases:
            self.assertEqual(got, expected)

    def test_cases_call_only_what_is_registered(self):
        rng = random.Random(5)
        self.assertIsNone(models.pure_case(rng, {"NOSUCH"}))
        names = {name for name, _ in models.PURE_MAKERS}
        for _ in range(300):
            self.assertTrue(models.pure_case(rng, {"SUBSTR", "MOD"})[0].startswith(("SUBSTR(", "MOD(")))
            expression, expected = models.pure_case(rng, names)
            self.assertNotIn('"', models.literal(expected)[1:-1])
            self.assertIn(type(expected), (str, int, float, bool), expression)

    def test_a_block_compares_pure_calls_with_the_model(self):
        gram = grammar.Grammar(functions(), random.Random(9))
        gram.new_session()
        gram.functions.update({"SUBSTR": None, "LEFT": None})
        probes = [p for _ in range(200) for p in gram.fuzz_block().probes if p.pure]
        self.assertGreater(len(probes), 10)
        self.assertTrue(all(p.must_not and "answered other than" in p.what for p in probes))
        with self.assertRaises(oracles.Finding) as raised:
            oracles.judge_probe(probes[0], answered_true=True)
        self.assertEqual(raised.exception.kind, "pure")


class Minimiser(unittest.TestCase):
    def test_a_replay_longer_than_the_budget_still_minimises(self):
        clock = [0.0]
        replays = []

        def replay(candidate, exe, out, run):
            clock[0] += 400  # one replay outlasts the whole budget
            replays.append(len(candidate))
            return oracles.Finding("screen", "x") if 37 in candidate else None

        real = session_fuzz.time.monotonic
        session_fuzz.time.monotonic = lambda: clock[0]
        try:
            small = session_fuzz.minimise(list(range(40)), None, None, "screen", 300,
                                          lambda _: None, replay=replay)
        finally:
            session_fuzz.time.monotonic = real
        self.assertEqual(small, [37])
        self.assertEqual(replays[:3], [40, 1, 4])  # the whole, then the shortest tails
