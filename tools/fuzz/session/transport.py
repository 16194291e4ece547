"""How the blocks of a session go out on the terminal connection.

A share of the blocks goes out in a hostile shape: split across sends, several blocks
in one send, cut by a pause longer than the receive tick, cut by the peer closing the
connection, or over the client's block length limit (dropped with a trace line, or
run where there is no limit). A split or paused block is kept by the client until its
marker comes and then runs whole. A block whose shape lets the client drop it need not
be answered by its echo; every other one must be.
"""

from dataclasses import dataclass

RECEIVE_TICK = 0.010  # seconds between two receive handler runs
# Bytes of one block the client reads at most (the runtime's longest text); a longer
# one is dropped with the trace line "... block dropped   Buffer overrun".
BLOCK_LIMIT = 64 << 20
# Shares of the shapes, in blocks; an over-length block is tens of megabytes, so few.
SHAPES = (("whole", 60), ("split", 14), ("pipelined", 12), ("paused", 9), ("oversized", 0.1))
MAY_BE_DROPPED = {"oversized"}
# Shapes whose echo does not show that the whole block ran: none, since the client
# runs a block only once all of it has come.
MAY_RUN_IN_PART = set()


@dataclass
class Send:
    data: bytes
    pause: float = 0.0   # seconds to wait after this send
    close: bool = False  # the peer closes the connection after this send


def choose_shape(rng):
    total = sum(weight for _, weight in SHAPES)
    pick = rng.uniform(0, total)
    for shape, weight in SHAPES:
        pick -= weight
        if pick <= 0:
            return shape
    return "whole"


def cut(data, pieces, rng):
    """The bytes in `pieces` non-empty runs (fewer when the data is shorter)."""
    pieces = max(1, min(pieces, len(data)))
    points = sorted(rng.sample(range(1, len(data)), pieces - 1)) if pieces > 1 else []
    bounds = [0] + points + [len(data)]
    return [data[a:b] for a, b in zip(bounds, bounds[1:])]


def sends(shape, blocks, rng):
    """The sends of one shape for the blocks it takes (one, or several when pipelined)."""
    if shape == "pipelined":
        return [Send(b"".join(blocks))]
    (data,) = blocks
    if shape == "split":
        return [Send(piece) for piece in cut(data, rng.choice([2, 3, 4, 8]), rng)]
    if shape == "paused":
        first, rest = cut(data, 2, rng) if len(data) > 1 else (data, b"")
        return [Send(first, pause=rng.uniform(3 * RECEIVE_TICK, 0.4)), Send(rest)]
    if shape == "close_inside":
        first = cut(data, 2, rng)[0] if len(data) > 1 else b""
        return [Send(first, close=True)]
    return [Send(data)]


def oversized(data, rng, limit=BLOCK_LIMIT):
    """The block with a code command in front that makes it longer than the limit."""
    length = limit + rng.choice([1, 100, 65536, limit])
    return b"<BLK>ZKBIG := \"" + b"x" * length + b"\", NIL</BLK>" + data
