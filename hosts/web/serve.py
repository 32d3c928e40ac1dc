#!/usr/bin/env python3
"""Serves the published page folder (build/web) with the headers a real host should send.

    serve.py [--port 8080] [--bind 127.0.0.1] [--quiet] DIR

- Compression by Accept-Encoding: NAME.br or NAME.gz beside a file (publish.py writes them) is sent with
  Content-Encoding and "Vary: Accept-Encoding"; a client that takes neither gets the file itself.
- Cache rules: files whose names carry a content hash (NAME.0123456789.EXT) are immutable for a year;
  the page (index.html) and the service worker (sw.js) are "no-cache", so a new version is seen at once.
- Types: .wasm is application/wasm (needed for streaming compilation), .webmanifest
  application/manifest+json, .data application/octet-stream.
Only GET and HEAD; paths outside DIR, folders and hidden files are 404.
"""
import argparse
import email.utils
import http.server
import os
import re
import sys

HASHED = re.compile(r'\.[0-9a-f]{10}\.[A-Za-z0-9]+$')
TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
    '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8',
}


def accepted(header):
    """The codings an Accept-Encoding header allows (q=0 refuses one)."""
    out = set()
    for part in header.split(','):
        fields = [f.strip() for f in part.split(';')]
        name = fields[0].lower()
        q = 1.0
        for f in fields[1:]:
            if f.startswith('q='):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0
        if name and q > 0:
            out.add(name)
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'
    quiet = False
    protocol_version = 'HTTP/1.1'

    def log_message(self, fmt, *args):
        if not self.quiet:
            sys.stderr.write('serve: %s %s\n' % (self.address_string(), fmt % args))

    def resolve(self):
        path = self.path.split('?', 1)[0].split('#', 1)[0]
        if path.endswith('/'):
            path += 'index.html'
        parts = [p for p in path.split('/') if p]
        if any(p.startswith('.') or '\\' in p for p in parts):
            return None
        full = os.path.join(self.root, *parts)
        return full if os.path.isfile(full) else None

    def do_HEAD(self):
        self.respond(False)

    def do_GET(self):
        self.respond(True)

    def respond(self, body):
        full = self.resolve()
        if not full:
            self.send_error(404)
            return
        name = os.path.basename(full)
        ext = os.path.splitext(name)[1].lower()
        codings = accepted(self.headers.get('Accept-Encoding', ''))
        send, coding = full, None
        for c, suffix in (('br', '.br'), ('gzip', '.gz')):
            if c in codings and os.path.isfile(full + suffix):
                send, coding = full + suffix, c
                break
        stat = os.stat(send)
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(ext, 'application/octet-stream'))
        self.send_header('Content-Length', str(stat.st_size))
        self.send_header('Last-Modified', email.utils.formatdate(os.stat(full).st_mtime, usegmt=True))
        if coding:
            self.send_header('Content-Encoding', coding)
        if os.path.isfile(full + '.br') or os.path.isfile(full + '.gz'):
            self.send_header('Vary', 'Accept-Encoding')
        if HASHED.search(name):
            self.send_header('Cache-Control', 'public, max-age=31536000, immutable')
        else:
            self.send_header('Cache-Control', 'no-cache')
        self.send_header('X-Content-Type-Options', 'nosniff')
        self.end_headers()
        if body:
            with open(send, 'rb') as f:
                try:
                    while True:
                        chunk = f.read(1 << 16)
                        if not chunk:
                            break
                        self.wfile.write(chunk)
                except (BrokenPipeError, ConnectionResetError):
                    pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that drops a connection (a reload, a closed tab) is no error of the server's.
        if isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('dir')
    p.add_argument('--port', type=int, default=8080)
    p.add_argument('--bind', default='127.0.0.1')
    p.add_argument('--quiet', action='store_true')
    args = p.parse_args()
    Handler.root = os.path.abspath(args.dir)
    Handler.quiet = args.quiet
    server = Server((args.bind, args.port), Handler)
    print('serve: http://%s:%d/ from %s' % (args.bind, server.server_address[1], Handler.root), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
