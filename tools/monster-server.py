#!/usr/bin/env python3
"""Serves the monster pictures that the game's monster files point at.

Each monster file names its picture by a URL of the form
http://127.0.0.1:47831/monster/<name>.png; this tiny server answers those requests from
tools/monster-pictures/. Start it beside the game:

    python3 tools/monster-server.py [port]

It listens on the loopback interface only. When the port is already taken (for instance
by a server started earlier) it exits quietly with status 0, so starting it twice is
harmless.
"""

import errno
import os
import signal
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DEFAULT_PORT = 47831
HOST = "127.0.0.1"
PREFIX = "/monster/"
# The picture kinds the game's picture box decodes; anything else goes out as bytes.
KINDS = {".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".gif": "image/gif"}
PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "monster-pictures")


def _picture_path(url_path):
    """The file for a request path, or None when the path names no served picture."""
    path = url_path.split("?", 1)[0].split("#", 1)[0]
    if not path.startswith(PREFIX):
        return None
    name = path[len(PREFIX):]
    # Only plain file names directly inside the pictures folder: no sub-folders, no
    # escapes, no hidden files.
    if not name or "/" in name or "\\" in name or "%" in name or name.startswith("."):
        return None
    full = os.path.join(PICTURES, name)
    return full if os.path.isfile(full) else None


class PictureHandler(BaseHTTPRequestHandler):
    server_version = "TarnwyldMonsterServer/1.0"

    def _answer(self, with_body):
        full = _picture_path(self.path)
        if full is None:
            self.send_error(404, "no such monster picture")
            return
        try:
            with open(full, "rb") as f:
                body = f.read()
        except OSError:
            self.send_error(404, "no such monster picture")
            return
        kind = KINDS.get(os.path.splitext(full)[1].lower(), "application/octet-stream")
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def do_GET(self):  # noqa: N802 (name fixed by BaseHTTPRequestHandler)
        self._answer(True)

    def do_HEAD(self):  # noqa: N802
        self._answer(False)

    def log_message(self, format, *args):  # noqa: A002
        # Quiet: the game's terminal should not fill with request lines.
        pass


def main(argv):
    port = DEFAULT_PORT
    if len(argv) > 1:
        try:
            port = int(argv[1])
        except ValueError:
            print(f"usage: {argv[0]} [port]", file=sys.stderr)
            return 2
        if not 0 <= port <= 65535:
            print(f"usage: {argv[0]} [port]  (0 to 65535)", file=sys.stderr)
            return 2
    try:
        server = ThreadingHTTPServer((HOST, port), PictureHandler)
    except OSError as e:
        if e.errno in (errno.EADDRINUSE, errno.EACCES):
            return 0
        raise
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
