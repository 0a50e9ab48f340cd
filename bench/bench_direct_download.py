#!/usr/bin/env python3
"""Loopback file server for the transfer benchmarks.

Serves the files of one folder with os.sendfile, so the server costs little
next to the clients measured. GET and HEAD, "Range: bytes=N-" and "bytes=N-M".
Prints the port on its first line, then serves until killed.

Usage: bench_direct_download.py FOLDER
"""

import os
import socket
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.realpath(sys.argv[1])


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_HEAD(self):
        self.serve(False)

    def do_GET(self):
        self.serve(True)

    def serve(self, body):
        path = os.path.realpath(os.path.join(ROOT, self.path.split("?", 1)[0].lstrip("/")))
        if not path.startswith(ROOT + os.sep) or not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        size = os.path.getsize(path)
        start, end = 0, size - 1
        status = 200
        rng = self.headers.get("Range", "")
        if rng.startswith("bytes="):
            first, _, last = rng[6:].split(",")[0].partition("-")
            if first:
                start = int(first)
                end = min(int(last), size - 1) if last else size - 1
                status = 206
        self.send_response(status)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(end - start + 1))
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        self.wfile.flush()
        if not body:
            return
        with open(path, "rb") as f:
            offset, left = start, end - start + 1
            try:
                while left > 0:
                    sent = os.sendfile(self.connection.fileno(), f.fileno(), offset, min(left, 1 << 24))
                    if sent == 0:
                        break
                    offset += sent
                    left -= sent
            except (BrokenPipeError, ConnectionResetError):
                pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
