#!/usr/bin/env bash
# Promotion content comes only from success answers: with a server on 127.0.0.1 that sends the
# picture but answers the link and show-status addresses with error pages, the promotion box
# shows its picture and a click on it opens nothing; with a 200 link the same click opens it.
set -u
bin="$1"
tmp=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat > "$tmp/serve.py" <<'PY'
import http.server, socketserver, struct, sys, zlib

def png(w, h):
    raw = b"".join(b"\0" + b"\xc8\x50\x20" * w for _ in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

answers = {"/img": (200, "image/png", png(16, 9)),
           "/bad-link": (500, "text/plain", b"https://error.example.org/oops\n"),
           "/bad-status": (503, "text/plain", b"later"),
           "/link": (200, "text/plain", b"https://promo.example.org/app\n"),
           "/status": (200, "text/plain", b"show")}

class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        code, kind, body = answers.get(self.path, (404, "text/plain", b"no"))
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass

with socketserver.TCPServer(("127.0.0.1", 0), Handler) as httpd:
    print(httpd.server_address[1], flush=True)
    httpd.serve_forever()
PY
python3 "$tmp/serve.py" > "$tmp/port" &
server=$!
for _ in $(seq 50); do [ -s "$tmp/port" ] && break; sleep 0.1; done
port=$(cat "$tmp/port"); [ -n "$port" ] || fail "no test server"

run() {  # run NAME LINK STATUS: the main menu, consent given, the big box clicked once it shows
  cat > "$tmp/$1.json" <<JSON
{"promotion": [{"name": "Promo", "textUrl": "http://127.0.0.1:$port$2", "statusUrl": "http://127.0.0.1:$port$3",
                "imageUrl": "http://127.0.0.1:$port/img"}]}
JSON
  printf 'at 3.5 press acceptButton\n' > "$tmp/$1.txt"
  for t in $(seq 5 20); do echo "at $t press YourRawImage" >> "$tmp/$1.txt"; done
  # Many short frames give the downloads real time to finish while the box is pressed again and
  # again (a press before the picture has arrived does nothing).
  TC_URL_LAUNCHER=true "$bin" --headless --dt 0.001 --seconds 20.1 --trace - --data-dir "$tmp/$1" \
    --config "$tmp/$1.json" --script "$tmp/$1.txt"
}
out=$(run errors /bad-link /bad-status) || fail "run with error answers failed"
echo "$out" | grep -q '"kind":"log","level":"plain","text":"link is "' || fail "the box was not clickable or had a link"
echo "$out" | grep -q '"kind":"url"' && fail "an error page became a promoted link: $(echo "$out" | grep '"kind":"url"')"
echo "$out" | grep -q 'later' && fail "an error page became the show status"
out=$(run good /link /status) || fail "run with good answers failed"
echo "$out" | grep -q '"kind":"url","url":"https://promo.example.org/app","opened":true' || fail "the 200 link did not open"
echo "ok"
