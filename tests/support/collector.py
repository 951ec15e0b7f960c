#!/usr/bin/env python3
"""A loopback analytics collector for the tests.

Serves HTTPS on 127.0.0.1 at a free port with the given certificate, prints the port on its first
line, then one JSON line per POST: the path, the Content-Type and the body's fields as
urllib.parse.parse_qsl reads them. --mode ok answers 200, error answers 500, stall answers nothing
for 30 s. It stops by itself after --lifetime seconds.
"""
import argparse
import http.server
import json
import ssl
import sys
import threading
import time
import urllib.parse

parser = argparse.ArgumentParser()
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--mode", default="ok", choices=["ok", "error", "stall"])
parser.add_argument("--lifetime", type=float, default=300.0)
args = parser.parse_args()
output_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        fields = urllib.parse.parse_qsl(body, keep_blank_values=True, strict_parsing=True)
        record = json.dumps({"path": self.path, "type": self.headers.get("Content-Type"),
                             "fields": fields})
        # Each request has a thread of its own; print() writes the line and its end apart, so two
        # hits at once could share a line. One write under a lock keeps every record on its own.
        with output_lock:
            sys.stdout.write(record + "\n")
            sys.stdout.flush()
        if args.mode == "stall":
            time.sleep(30)
            return
        self.send_response(500 if args.mode == "error" else 200)
        self.send_header("Content-Length", "0")
        self.end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(args.cert, args.key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
threading.Timer(args.lifetime, server.shutdown).start()
server.serve_forever()
