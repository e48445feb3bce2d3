#!/usr/bin/env python3
"""Serves the browser build on this machine, as a production server should.

  web/serve.py [--port N] [--directory DIR] [--quiet]

Binds 127.0.0.1 only (port 0: the system picks one; the first line printed
says which). Beside each large file the web build leaves FILE.br and FILE.gz;
a browser that accepts them gets the compressed copy with its Content-Encoding
and the original's type, so the page travels at about a third of its size.
Every answer varies on Accept-Encoding. The page and its files are asked for
again on each visit (no-cache) but answered "304 Not Modified" while their
ETag holds, so a rebuilt game is never mixed with a cached one.

Only regular files under DIR are served: a path is resolved (symlinks
included) and must stay inside DIR's own resolved path; anything else is 404.
"""
import argparse
import email.utils
import http.server
import os
import posixpath
import socketserver
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".txt": "text/plain; charset=utf-8",
    ".script": "text/plain; charset=utf-8",
    ".br": "application/x-brotli",
    ".gz": "application/gzip",
}
# Preferred first: brotli packs the wasm and the data tighter than gzip.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
CHUNK = 64 * 1024


def accepted_encodings(header):
    """The content codings an Accept-Encoding header allows (q > 0)."""
    allowed = set()
    refused = set()
    star = False
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        name = fields[0].strip().lower()
        if not name:
            continue
        q = 1.0
        for param in fields[1:]:
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name == "*":
            star = q > 0
        elif q > 0:
            allowed.add(name)
        else:
            refused.add(name)
    if star:
        allowed.update(name for name, _ in ENCODINGS if name not in refused)
    return allowed


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "PeekabooServe/1"
    protocol_version = "HTTP/1.1"
    root = "."
    quiet = False

    def log_message(self, fmt, *args):
        if not self.quiet:
            sys.stderr.write("%s - %s\n" % (self.address_string(), fmt % args))

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def refuse(self, code, text):
        data = (text + "\n").encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        if code == 405:
            self.send_header("Allow", "GET, HEAD")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def do_POST(self):
        self.refuse(405, "only GET and HEAD")

    do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_POST

    def resolve(self):
        """The served file for the request's path, or None."""
        raw = urllib.parse.urlsplit(self.path).path
        path = urllib.parse.unquote(raw, errors="strict")
        if "\0" in path or "\\" in path:
            return None
        path = posixpath.normpath("/" + path.lstrip("/"))
        if path.endswith("/") or path == "/":
            path = posixpath.join(path, "index.html")
        parts = [p for p in path.split("/") if p]
        if any(p in (".", "..") for p in parts):
            return None
        candidate = os.path.realpath(os.path.join(self.root, *parts))
        if os.path.commonpath([candidate, self.root]) != self.root:
            return None
        if not os.path.isfile(candidate):
            return None
        return candidate

    def answer(self, body):
        try:
            file = self.resolve()
        except (UnicodeDecodeError, ValueError):
            file = None
        if file is None:
            self.refuse(404, "not found")
            return
        ext = os.path.splitext(file)[1].lower()
        ctype = TYPES.get(ext, "application/octet-stream")
        send, coding = file, None
        allowed = accepted_encodings(self.headers.get("Accept-Encoding"))
        stat = os.stat(file)
        for name, suffix in ENCODINGS:
            if name not in allowed:
                continue
            packed = file + suffix
            # A copy older than its file is stale (a rebuild without a repack).
            if os.path.isfile(packed) and os.path.realpath(packed) == packed and os.stat(packed).st_mtime >= stat.st_mtime:
                send, coding = packed, name
                break
        sent = os.stat(send)
        etag = '"%x-%x%s"' % (int(stat.st_mtime_ns), stat.st_size, "-" + coding if coding else "")
        try:
            handle = open(send, "rb")
        except OSError:
            self.refuse(404, "not found")
            return
        with handle:
            if etag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
                self.send_response(304)
                self.common_headers(etag, stat)
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(sent.st_size))
            if coding:
                self.send_header("Content-Encoding", coding)
            self.common_headers(etag, stat)
            self.end_headers()
            if not body:
                return
            while True:
                chunk = handle.read(CHUNK)
                if not chunk:
                    break
                self.wfile.write(chunk)

    def common_headers(self, etag, stat):
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header("Vary", "Accept-Encoding")
        # The build's file names carry no version: each visit asks again, and
        # an unchanged file costs one 304.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main(argv):
    ap = argparse.ArgumentParser(description="Serves the browser build on 127.0.0.1.")
    ap.add_argument("--port", type=int, default=8000, help="0: any free port (default 8000)")
    ap.add_argument("--directory", default=".", help="the web build's folder (default: here)")
    ap.add_argument("--quiet", action="store_true", help="no line per request")
    args = ap.parse_args(argv)
    root = os.path.realpath(args.directory)
    if not os.path.isdir(root):
        print(f"serve.py: no folder {args.directory}", file=sys.stderr)
        return 2
    Handler.root = root
    Handler.quiet = args.quiet
    try:
        server = Server(("127.0.0.1", args.port), Handler)
    except OSError as e:
        print(f"serve.py: cannot listen on 127.0.0.1:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    port = server.server_address[1]
    print(f"Serving {root} on 127.0.0.1 port {port} (http://127.0.0.1:{port}/)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
