#!/usr/bin/env python3
"""Serves the browser build's site folder (make web-play) and prints its address.

Files go out gzip-compressed to a browser that asks for it, as a web host would send them, with the types a
browser wants (application/wasm streams the program while it downloads). --port 0 picks a free port.
"""
import argparse
import gzip
import http.server
import os
import socket
import sys

TYPES = {'.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html; charset=utf-8',
         '.data': 'application/octet-stream', '.png': 'image/png'}


class Handler(http.server.SimpleHTTPRequestHandler):
    compressed = {}  # path -> (mtime, gzip bytes)

    def log_message(self, fmt, *args):  # quiet: the address is what the user needs
        pass

    def do_GET(self):
        path = self.translate_path(self.path.split('?', 1)[0])
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, 'rb') as f:
            body = f.read()
        encoding = None
        if 'gzip' in self.headers.get('Accept-Encoding', ''):
            mtime = os.path.getmtime(path)
            cached = Handler.compressed.get(path)
            if not cached or cached[0] != mtime:
                cached = (mtime, gzip.compress(body, 6))
                Handler.compressed[path] = cached
            body, encoding = cached[1], 'gzip'
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(path)[1], 'application/octet-stream'))
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-cache')
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.end_headers()
        self.wfile.write(body)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--host', default='127.0.0.1', help='address to listen on (0.0.0.0: the local network)')
    ap.add_argument('--port', type=int, default=8080, help='port (0: any free one)')
    ap.add_argument('site', help='the folder to serve (build-web/site)')
    a = ap.parse_args()
    if not os.path.isfile(os.path.join(a.site, 'index.html')):
        sys.exit(f'web_serve: no index.html in {a.site}: run make web first')
    handler = lambda *args, **kw: Handler(*args, directory=a.site, **kw)
    try:
        server = http.server.ThreadingHTTPServer((a.host, a.port), handler)
    except OSError as e:
        sys.exit(f'web_serve: cannot listen on {a.host}:{a.port}: {e.strerror}')
    port = server.server_address[1]
    shown = a.host
    if a.host == '0.0.0.0':
        # The machine's own address on the network, for a phone there (no packet is sent).
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            try:
                s.connect(('10.255.255.255', 1))
                shown = s.getsockname()[0]
            except OSError:
                shown = '127.0.0.1'
    print(f'beamduo: serving {a.site} at http://{shown}:{port}/ (Ctrl+C stops)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
