#!/usr/bin/env python3
"""A loopback stand-in for the web during real-window tests.

The game is started with http_proxy pointing here, so every request it makes arrives here in
absolute form: the avatar request ("/headimg_dl?...") gets a small PNG, "/monster/<file>" gets
that file from tools/monster-pictures. Every request line is appended to the log file.
Usage: fake_web.py <port-file> <log-file>   (binds 127.0.0.1 on a free port, writes it to port-file)
"""
import http.server
import os
import struct
import sys
import urllib.parse
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PICTURES = os.path.join(ROOT, "tools", "monster-pictures")


def avatar_png():
    # A 32 x 32 face: a yellow disc on blue, made here so the test needs no file.
    rows = []
    for y in range(32):
        row = bytearray(b"\x00")
        for x in range(32):
            inside = (x - 15.5) ** 2 + (y - 15.5) ** 2 < 13 ** 2
            row += bytes((250, 210, 60)) if inside else bytes((40, 90, 200))
        rows.append(bytes(row))

    def chunk(kind, body):
        c = kind + body
        return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(LOG, "a", encoding="utf-8") as log:
            log.write(f"{self.requestline}\t{self.headers.get('User-Agent', '')}\n")
        path = urllib.parse.urlsplit(self.path).path
        body = None
        if path == "/headimg_dl":
            body = avatar_png()
        elif path.startswith("/monster/"):
            name = os.path.basename(urllib.parse.unquote(path))
            try:
                with open(os.path.join(PICTURES, name), "rb") as f:
                    body = f.read()
            except OSError:
                body = None
        if body is None:
            self.send_response(404)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    port_file, LOG = sys.argv[1], sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()
