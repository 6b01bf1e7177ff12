#!/usr/bin/env python3
"""A stand-in Pellix service for the pictures of the tray application, in one of two moods.

  slow    takes uploads at 64 KB a second and keeps key checks waiting for a minute, so
          that "Uploading …%" and "Checking…" stay on screen
  refuse  turns every upload away with a long reason

Prints "listening on http://127.0.0.1:PORT/" once it takes requests.
Usage: fixture-service.py slow|refuse
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MOOD = sys.argv[1] if len(sys.argv) > 1 else ""
if MOOD not in ("slow", "refuse"):
    sys.exit(__doc__)

LIMITS = {"max_file_anonymous": 100_000_000, "max_file": 1_000_000_000, "max_file_pro": 10_000_000_000}
REFUSAL = ("This Pellix instance is not taking uploads while its storage moves to a new disk. "
           "Nothing was stored. Try again in about an hour, or ask the person who runs it.")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, document):
        body = json.dumps(document).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.endswith("/limits"):
            self.answer(200, LIMITS)
        elif self.path.endswith("/stats"):
            time.sleep(60)
            self.answer(200, {"quota_bytes": 10_000_000_000, "max_file": 1_000_000_000})
        else:
            self.answer(404, {"error": "Not here."})

    def do_POST(self):
        left = int(self.headers.get("Content-Length", "0"))
        while left > 0:
            chunk = self.rfile.read(min(left, 64 * 1024))
            if not chunk:
                return
            left -= len(chunk)
            if MOOD == "slow":
                time.sleep(1)
        self.answer(503, {"error": REFUSAL})


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(f"listening on http://127.0.0.1:{server.server_address[1]}/", flush=True)
server.serve_forever()
