#!/usr/bin/env python3
"""A loopback stand-in for the model-hosting service, for the tests and the upload benchmark.

Serves HTTPS on 127.0.0.1 at a free port with the given certificate and prints the port on its
first line. Every request is answered from the replies file (--replies, read at each request: a
JSON object from path to {"status": int, "body": text} or {"stall": true}, which reads the request
and never answers); a path it does not name gets 404 and {"detail": "Not found."}. After reading a
request it prints one JSON line: method, path, headers, the URL-encoded form fields of a
form body as urllib.parse.parse_qsl reads them, and the parts of a multipart body in order as the
email package parses them (name, file name, text value, size and SHA-256). With --discard a body
is read and counted only. It stops by itself after --lifetime seconds.
"""
import argparse
import email.parser
import email.policy
import hashlib
import http.server
import json
import ssl
import threading
import time
import urllib.parse

parser = argparse.ArgumentParser()
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--replies", required=True)
parser.add_argument("--discard", action="store_true")
parser.add_argument("--lifetime", type=float, default=600.0)
args = parser.parse_args()
lock = threading.Lock()


def parts_of(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    parts = []
    for part in message.iter_parts():
        payload = part.get_payload(decode=True) or b""
        entry = {"name": part.get_param("name", header="content-disposition"),
                 "filename": part.get_filename(), "size": len(payload),
                 "sha256": hashlib.sha256(payload).hexdigest()}
        if entry["filename"] is None:
            entry["value"] = payload.decode("utf-8")
        parts.append(entry)
    return parts


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0"))
        if not args.discard:
            return self.rfile.read(length), length
        left = length
        while left > 0:
            chunk = self.rfile.read(min(left, 1 << 20))
            if not chunk:
                break
            left -= len(chunk)
        return b"", length

    def handle_any(self):
        body, length = self.read_body()
        record = {"method": self.command, "path": self.path, "headers": dict(self.headers.items()),
                  "length": length}
        content_type = self.headers.get("Content-Type", "")
        if not args.discard and content_type.startswith("application/x-www-form-urlencoded"):
            record["fields"] = urllib.parse.parse_qsl(body.decode("ascii"), keep_blank_values=True,
                                                      strict_parsing=True)
        if not args.discard and content_type.startswith("multipart/form-data"):
            record["parts"] = parts_of(content_type, body)
        with lock:
            print(json.dumps(record), flush=True)
        with open(args.replies, encoding="utf-8") as source:
            replies = json.load(source)
        reply = replies.get(self.path.split("?")[0], {"status": 404, "body": '{"detail": "Not found."}'})
        if reply.get("stall"):
            time.sleep(args.lifetime)
            return
        data = reply.get("body", "").encode("utf-8")
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = handle_any
    do_POST = handle_any


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(args.cert, args.key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
threading.Timer(args.lifetime, server.shutdown).start()
server.serve_forever()
