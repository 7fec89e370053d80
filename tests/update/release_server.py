#!/usr/bin/env python3
"""A release server for the update tests, on 127.0.0.1 only, over HTTPS.

    release_server.py <folder>

Uses <folder>/cert.pem and <folder>/key.pem, writes the chosen port to <folder>/port and
appends one line per request to <folder>/requests.log: the path, a tab and the Accept header.

A GET for a path P is answered from <folder>/files/P when that exists, after the behaviour
files beside it:
    P.delay     seconds to wait before answering
    P.redirect  answer 302 with this text as Location
    P.grow      send bytes without a length until the client goes away
Otherwise every GET is answered with the bytes of <folder>/body (404 when missing).
"""
import http.server
import os
import ssl
import sys
import time

folder = sys.argv[1]


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(folder, "requests.log"), "a") as log:
            log.write(f"{self.path}\t{self.headers.get('Accept', '')}\n")
        local = os.path.join(folder, "files", self.path.lstrip("/"))
        if os.path.exists(local + ".delay"):
            time.sleep(float(read(local + ".delay")))
        if os.path.exists(local + ".redirect"):
            self.send_response(302)
            self.send_header("Location", read(local + ".redirect").decode())
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if os.path.exists(local + ".grow"):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x" * 65536)
                    time.sleep(0.01)
            except OSError:
                return
        try:
            body, status = read(local if os.path.isfile(local) else os.path.join(folder, "body")), 200
        except FileNotFoundError:
            body, status = b"not found", 404
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that stop reading (killed, over the limit) are part of the tests


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
server.socket = context.wrap_socket(server.socket, server_side=True)
tmp = os.path.join(folder, "port.tmp")
with open(tmp, "w") as f:
    f.write(str(server.server_address[1]))
os.rename(tmp, os.path.join(folder, "port"))
server.serve_forever()
