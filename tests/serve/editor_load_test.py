"""rgbcurves serve under hostile load from this machine: idle and slow connections, ranges and
floods of headers, requests from other sites' pages, many previews at once.

Traffic goes to 127.0.0.1 only, in bounded numbers, and every case ends by itself. The cases
check what the server does (an answer, a refusal, memory as /proc reports it) with limits far
from what even a loaded machine needs: none of them measures speed.

Environment (from CTest): RGBCURVES_CLI, the rgbcurves program.
"""

import gzip
import http.client
import os
import re
import select
import socket
import subprocess
import tempfile
import threading
import time
import unittest

CLI = os.environ.get("RGBCURVES_CLI", "rgbcurves")
WIDTH, HEIGHT = 3840, 2160  # 16-bit: 66 MB a copy, as the server holds it
# Long enough for any answer on a busy machine, far shorter than being starved.
ANSWER_SECONDS = 30
# A sanitizer's allocator holds freed memory back for a while (256 MiB by default).
ALLOCATOR_SLACK_MIB = 256 if os.environ.get("RGBCURVES_SANITIZED") else 0


def rss_mib(pid, field="VmRSS"):
    """The process's memory now, or at its peak so far (VmHWM)."""
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(field + r":\s+(\d+) kB", f.read()).group(1)) / 1024


def raw_exchange(port, data, timeout=ANSWER_SECONDS):
    """Sends bytes as they are and returns the status of the answer (None: no answer)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        try:
            s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass
        reply = b""
        try:
            while b"\r\n" not in reply and (chunk := s.recv(65536)):
                reply += chunk
        except ConnectionResetError:
            pass
    match = re.match(rb"HTTP/1\.1 (\d{3}) ", reply)
    return int(match.group(1)) if match else None


class LoadTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="rgbcurves-serve-load-")
        picture = os.path.join(cls.work.name, "deep.png")
        subprocess.run(
            ["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
             "testsrc2=size=%dx%d" % (WIDTH, HEIGHT), "-frames:v", "1", "-pix_fmt", "rgb48be",
             picture], check=True)
        cls.server = subprocess.Popen([CLI, "serve", picture], stdout=subprocess.PIPE,
                                      text=True)
        url = cls.server.stdout.readline().strip()
        cls.port = int(url.rstrip("/").rsplit(":", 1)[1])
        cls.host = "127.0.0.1:%d" % cls.port
        try:
            status, page = cls.request(cls, "GET", "/", token=False)
            assert status == 200, status
            cls.token = re.search(rb'name="editor-token" content="([0-9a-f]+)"', page).group(1)
        except BaseException:
            cls.server.kill()
            cls.server.wait()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        code = cls.server.wait(timeout=60)
        cls.server.stdout.close()
        cls.work.cleanup()
        assert code == 0, "rgbcurves serve exited with %d" % code

    def request(self, method, path, body=None, headers=None, token=True,
                timeout=ANSWER_SECONDS):
        """The status and body of one request on a connection of its own."""
        headers = dict(headers or {})
        if token:
            headers["X-Editor-Token"] = self.token
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request(method, path, body=body, headers=headers)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def assert_page_answers(self):
        self.assertEqual(self.request("GET", "/", token=False)[0], 200)
        self.assertEqual(self.request("GET", "/api/session")[0], 200)

    def test_idle_connections_leave_room_for_the_page(self):
        idle = [socket.create_connection(("127.0.0.1", self.port), timeout=10)
                for _ in range(300)]
        try:
            self.assert_page_answers()
        finally:
            for s in idle:
                s.close()

    def test_a_request_sent_slowly_is_cut_off_whole(self):
        # A byte every two seconds keeps any per-read timeout from firing; the request as a
        # whole must still end, in its head or in its body. Meanwhile the page is answered.
        starts = [
            "GET / HTTP/1.1\r\nHost: %s\r\nX-Slow: " % self.host,
            "POST /api/evaluate HTTP/1.1\r\nHost: %s\r\nX-Editor-Token: %s\r\n"
            "Content-Length: 100000\r\n\r\n{" % (self.host, self.token.decode()),
        ]
        slow = []
        for n in range(20):
            s = socket.create_connection(("127.0.0.1", self.port), timeout=10)
            s.sendall(starts[n % 2].encode())
            slow.append(s)
        self.assert_page_answers()
        ends = {}
        started = time.monotonic()
        while len(ends) < len(slow) and time.monotonic() - started < 60:
            for s in slow:
                if s in ends:
                    continue
                readable, _, _ = select.select([s], [], [], 0)
                try:
                    if readable:
                        ends[s] = s.recv(65536)
                    else:
                        s.send(b" ")
                except OSError:
                    ends[s] = b""
            time.sleep(2)
        for s in slow:
            s.close()
        self.assertEqual(len(ends), len(slow), "slow requests still open after 60 s")
        for reply in ends.values():
            self.assertRegex(reply, rb"^(HTTP/1\.1 4\d\d |$)")

    def test_a_refused_requests_body_is_never_taken_for_a_request(self):
        # Another site's form may post any text: after the refusal, the connection ends.
        inner = ("GET /api/session HTTP/1.1\r\nHost: %s\r\nSec-Fetch-Site: same-origin\r\n"
                 "\r\n" % self.host)
        outer = ("POST /api/evaluate HTTP/1.1\r\nHost: %s\r\nOrigin: http://example.com\r\n"
                 "Content-Type: text/plain\r\nContent-Length: %d\r\n\r\n"
                 % (self.host, len(inner)))
        with socket.create_connection(("127.0.0.1", self.port), timeout=ANSWER_SECONDS) as s:
            s.sendall((outer + inner).encode())
            replies = b""
            while chunk := s.recv(65536):
                replies += chunk
        self.assertEqual(re.findall(rb"HTTP/1\.1 (\d{3}) ", replies), [b"403"])

    def test_ranges_oversized_heads_and_growing_bodies_are_refused(self):
        head = "GET / HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n" % self.host
        overlapping = "bytes=" + ",".join("0-%d" % (100000 + i) for i in range(200))
        # A look that fits the body limit only as sent: in chunks, or compressed.
        post = ("POST /api/evaluate HTTP/1.1\r\nHost: %s\r\nX-Editor-Token: %s\r\n"
                % (self.host, self.token.decode()))
        padded = b"{" + b" " * (3 << 20) + b"}"
        chunked = b"".join(b"%x\r\n%s\r\n" % (len(part), part)
                           for part in (padded[i:i + 65536]
                                        for i in range(0, len(padded), 65536))) + b"0\r\n\r\n"
        bomb = gzip.compress(b"{" + b" " * (300 << 20) + b"}")
        cases = [
            ("one range", (head + "Range: bytes=0-10\r\n\r\n").encode()),
            ("200 overlapping ranges", (head + "Range: %s\r\n\r\n" % overlapping).encode()),
            ("10000 header lines", (head + "X-Filler: 1\r\n" * 10000 + "\r\n").encode()),
            ("800 KB of headers",
             (head + ("X-Filler: %s\r\n" % ("x" * 8000)) * 100 + "\r\n").encode()),
            ("a 1 MB header", (head + "X-Filler: %s\r\n\r\n" % ("x" * (1 << 20))).encode()),
            ("a 1 MB request line", ("GET /%s HTTP/1.1\r\nHost: %s\r\n\r\n"
                                     % ("x" * (1 << 20), self.host)).encode()),
            ("a 3 MB body in chunks",
             (post + "Transfer-Encoding: chunked\r\n\r\n").encode() + chunked),
            ("300 MB compressed into 300 KB",
             (post + "Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n"
              % len(bomb)).encode() + bomb),
        ]
        before = rss_mib(self.server.pid, "VmHWM")
        for name, data in cases:
            with self.subTest(name):
                status = raw_exchange(self.port, data)
                self.assertIsNotNone(status)
                self.assertTrue(400 <= status < 500, status)
        self.assertLess(rss_mib(self.server.pid, "VmHWM") - before, 200 + ALLOCATOR_SLACK_MIB)
        self.assert_page_answers()

    def test_only_the_editors_page_reads_the_picture(self):
        same_origin = {"Sec-Fetch-Site": "same-origin"}
        refused = [
            ("no token", {}, False),
            ("another site's page", {"Sec-Fetch-Site": "cross-site"}, False),
            ("another port's page", {"Sec-Fetch-Site": "same-site"}, False),
            ("a wrong token", {"X-Editor-Token": "0" * 32}, False),
            ("another host's name", {"Host": "attacker.example"}, True),
        ]
        for path in ["/api/source?width=64", "/api/session", "/api/histograms"]:
            for name, headers, token in refused:
                with self.subTest(path=path, case=name):
                    self.assertEqual(self.request("GET", path, headers=headers,
                                                  token=token)[0], 403)
            with self.subTest(path=path, case="the page"):
                self.assertEqual(self.request("GET", path)[0], 200)
                self.assertEqual(self.request("GET", path, headers=same_origin,
                                              token=False)[0], 200)
        status, _ = self.request("POST", "/api/preview?width=64", body="{}", token=False)
        self.assertEqual(status, 403)

    def test_scaled_copies_stay_within_a_budget(self):
        self.request("POST", "/api/preview?width=64&graded=0", body="{}")
        before = rss_mib(self.server.pid)
        for width in range(WIDTH - 140, WIDTH, 20):  # 7 widths, 60 MB a copy
            status, _ = self.request("POST", "/api/preview?width=%d&graded=0" % width,
                                     body="{}", timeout=120)
            self.assertEqual(status, 200)
        self.assertLess(rss_mib(self.server.pid) - before, 250 + ALLOCATOR_SLACK_MIB)

    def test_previews_at_once_give_way_to_the_newest_and_to_light_requests(self):
        statuses = []
        lock = threading.Lock()

        def preview():
            try:
                status, _ = self.request("POST", "/api/preview?width=%d" % WIDTH, body="{}",
                                         timeout=120)
            except OSError:
                status = "cut"  # a connection turned away to make room
            with lock:
                statuses.append(status)

        flood = [threading.Thread(target=preview) for _ in range(200)]
        for t in flood:
            t.start()
        time.sleep(0.5)
        self.assertEqual(self.request("GET", "/api/session")[0], 200)
        self.assertEqual(self.request("POST", "/api/evaluate", body="{}")[0], 200)
        for t in flood:
            t.join(timeout=300)
        self.assertEqual(len(statuses), 200)
        self.assertIn(200, statuses)
        self.assertIn(409, statuses)
        self.assertTrue(set(statuses) <= {200, 409, 503, "cut"}, set(statuses))
        self.assert_page_answers()


if __name__ == "__main__":
    unittest.main(verbosity=2)
