#!/usr/bin/env python3
"""Serves the browser version's site folder (build/web/site) on this machine.

  serve_web.py SITE PORT           serve until Ctrl-C
  serve_web.py --check-port PORT   exit 1 with a message when the port is taken

Only the files of SITE are served (no listing, nothing outside it). A file is sent as its
brotli or gzip copy (SITE/NAME.br, .gz, made by the build) when the browser accepts it, with the
Content-Encoding, the file's own Content-Type and Vary: Accept-Encoding. Every answer is
Cache-Control: no-cache (the names carry no version: the browser asks again, and an unchanged
file costs a 304); the service worker keeps the game for offline play.
"""
import email.utils
import errno
import http.server
import os
import socket
import sys

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".pack": "application/octet-stream", ".ttf": "font/ttf",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json", ".png": "image/png",
}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def taken(port):
    return ("scripts/web: port %d is taken (another server is listening there); choose another with "
            "scripts/web --port N" % port)


class Handler(http.server.BaseHTTPRequestHandler):
    site = "."
    server_version = "spotless"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def do_HEAD(self):
        self.answer(send_body=False)

    def do_GET(self):
        self.answer(send_body=True)

    def answer(self, send_body):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        if path.endswith("/"):
            path += "index.html"
        name = os.path.normpath(path.lstrip("/"))
        ext = os.path.splitext(name)[1]
        full = os.path.join(self.site, name)
        # Only the site's own files: nothing outside it, no hidden files, no compressed copies asked
        # for by name, nothing of a kind the page does not have.
        if (name.startswith("..") or os.path.isabs(name) or any(p.startswith(".") for p in name.split(os.sep))
                or ext not in TYPES or not os.path.isfile(full)):
            self.send_error(404, "Not found")
            return
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        body, encoding = full, None
        for enc, suffix in ENCODINGS:
            # A copy older than its file is stale: the file itself then.
            if enc in accepted and os.path.isfile(full + suffix) and os.path.getmtime(full + suffix) >= os.path.getmtime(full):
                body, encoding = full + suffix, enc
                break
        st = os.stat(body)
        etag = '"%x-%x%s"' % (st.st_mtime_ns, st.st_size, "-" + encoding if encoding else "")
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES[ext])
        self.send_header("Content-Length", str(st.st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
        self.end_headers()
        if send_body:
            with open(body, "rb") as f:
                while chunk := f.read(1 << 16):
                    self.wfile.write(chunk)


def check_port(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError as e:
            if e.errno == errno.EADDRINUSE:
                print(taken(port), file=sys.stderr)
                sys.exit(1)
            raise


def main(argv):
    if len(argv) == 3 and argv[1] == "--check-port":
        check_port(int(argv[2]))
        return
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    site, port = argv[1], int(argv[2])
    if not os.path.isfile(os.path.join(site, "index.html")):
        print("scripts/web: %s has no index.html: build it first (scripts/web --build)" % site, file=sys.stderr)
        sys.exit(1)
    Handler.site = os.path.abspath(site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print(taken(port), file=sys.stderr)
            sys.exit(1)
        raise
    print("Spotless is served on http://localhost:%d/ (Ctrl-C stops)" % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main(sys.argv)
