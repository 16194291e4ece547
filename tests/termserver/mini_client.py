"""A tiny client of the wire format, for testing the test terminal server alone.

It is written from the protocol description, not from the real client, and does only
what the tests need: log in, acknowledge, read command blocks, send key lines.
"""

import re
import socket
import time
import zlib

MARKER = b"|/END\\|"


class MiniClient:
    def __init__(self, port, login_line=b"ZEMRA|app|params|dir|", timeout=10.0):
        self.timeout = timeout
        self.login = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.login.sendall(login_line + b"\r\n")
        self.reply = self._line(self.login)
        self.terminal = None
        self.buffer = b""

    @staticmethod
    def _line(sock):
        data = b""
        while not data.endswith(b"\r\n"):
            chunk = sock.recv(1)
            if not chunk:
                return None if not data else data
            data += chunk
        return data[:-2]

    def terminal_port(self):
        fields = self.reply.split(b";")
        return int(fields[2])

    def connect_terminal(self, acknowledge=True):
        self.terminal = socket.create_connection(("127.0.0.1", self.terminal_port()),
                                                 timeout=self.timeout)
        if acknowledge:
            self.login.sendall(b"ARCONNECTED\r\n")
        self.login.close()
        return self

    def read_block(self, gap=None):
        """Bytes of the next block without its marker; None when the connection ended.

        With gap set, bytes that are followed by a pause longer than gap are returned as a
        cut block: the tuple ("cut", bytes).
        """
        while True:
            index = self.buffer.find(MARKER, 1)
            if index > 0:
                body, self.buffer = self.buffer[:index], self.buffer[index + len(MARKER):]
                return body
            self.terminal.settimeout(gap if (gap and self.buffer) else self.timeout)
            try:
                chunk = self.terminal.recv(65536)
            except socket.timeout:
                if gap and self.buffer:
                    cut, self.buffer = self.buffer, b""
                    return ("cut", cut)
                raise
            if not chunk:
                return None
            self.buffer += chunk

    def send_key(self, code):
        self.terminal.sendall(str(code).encode() + b"\r\n")

    def close(self):
        for sock in (self.login, self.terminal):
            if sock:
                sock.close()


def commands(block):
    """(tag, payload) pairs of a block, in order."""
    found = []
    while block.startswith(b"<"):
        end = block.index(b">")
        tag = block[1:end]
        block = block[end + 1:]
        close = block.index(b"</" + tag + b">")
        found.append((tag.decode(), block[:close]))
        block = block[close + len(tag) + 3:]
    return found


def decode_scr(payload):
    """(top, left, bottom, right, chars, attrs) of an SCR payload; a bad plane gives None."""
    header, rest = payload.split(b"</E?>", 1)
    data = rest.split(b"</E?>")[0] if rest.count(b"</E?>") == 1 else rest.rsplit(b"</E?>", 1)[0]
    top, left, bottom, right, length = (int(x) for x in re.split(rb";", header))
    planes = []
    for stream in (data[:length], data[length:]):
        try:
            planes.append(zlib.decompress(stream))
        except zlib.error:
            planes.append(None)
    return top, left, bottom, right, planes[0], planes[1]


def wait_for(predicate, timeout=10.0):
    stop = time.monotonic() + timeout
    while time.monotonic() < stop:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()
