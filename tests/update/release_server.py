#!/usr/bin/env python3
"""A release-list server for the update check tests, on 127.0.0.1 only, over HTTPS.

    release_server.py <folder>

Uses <folder>/cert.pem and <folder>/key.pem, writes the chosen port to <folder>/port, answers
every GET with the bytes of <folder>/body (404 when missing) and appends one line per request
to <folder>/requests.log: the path, a tab and the Accept header.
"""
import http.server
import os
import ssl
import sys

folder = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(folder, "requests.log"), "a") as log:
            log.write(f"{self.path}\t{self.headers.get('Accept', '')}\n")
        try:
            with open(os.path.join(folder, "body"), "rb") as f:
                body = f.read()
            status = 200
        except FileNotFoundError:
            body, status = b"not found", 404
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
server.socket = context.wrap_socket(server.socket, server_side=True)
tmp = os.path.join(folder, "port.tmp")
with open(tmp, "w") as f:
    f.write(str(server.server_address[1]))
os.rename(tmp, os.path.join(folder, "port"))
server.serve_forever()
