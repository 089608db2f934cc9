"""The editor of `rgbcurves serve` in a real browser: headless Chromium driven by Selenium.

One server and one browser for the editing cases: starting them is most of the cost. The
server is started on a 1080p picture that ffmpeg makes; the preview is asked for at 960 pixels
wide. A video's frames are checked through the API alone.

Environment (from CTest): RGBCURVES_CLI, the rgbcurves program.
"""

import hashlib
import http.client
import json
import os
import re
import socket
import statistics
import subprocess
import tempfile
import unittest
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CLI = os.environ.get("RGBCURVES_CLI", "rgbcurves")
PREVIEW_WIDTH = 960

# The canvas's pixels as RGB (alpha dropped), hashed in the page: 1.5 MB need not cross over.
CANVAS_RGB_SHA256 = """
const done = arguments[arguments.length - 1];
const canvas = document.getElementById('preview');
const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const rgb = new Uint8Array((rgba.length / 4) * 3);
for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
  rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
}
crypto.subtle.digest('SHA-256', rgb).then((d) =>
  done([canvas.width, canvas.height,
        Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, '0')).join('')]));
"""

# Whether every pixel of the canvas is grey, and how many grey levels it holds.
CANVAS_GREYS = """
const canvas = document.getElementById('preview');
const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const levels = new Set();
for (let i = 0; i < d.length; i += 4) {
  if (d[i] !== d[i + 1] || d[i] !== d[i + 2]) return [false, 0];
  levels.add(d[i]);
}
return [true, levels.size];
"""


def read_ppm_rgb(path):
    """The width, height and RGB bytes of a binary 8-bit PPM."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[pos + 1 :]


def page_token(url):
    """The token the server writes into its page, which every API request must carry."""
    with urllib.request.urlopen(url) as r:
        return re.search(rb'name="editor-token" content="([0-9a-f]+)"', r.read()).group(1).decode()


def api_request(url, token, data=None):
    """A request as the page makes it, with its token."""
    return urllib.request.Request(url, data=data, headers={"X-Editor-Token": token})


def raw_request(port, request_line, host=None):
    """The status and body of a request sent byte for byte, as a browser would not."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        text = request_line + "\r\nHost: %s\r\n" % (host or "127.0.0.1:%d" % port)
        text += "Connection: close\r\n\r\n"
        s.sendall(text.encode())
        reply = b""
        while chunk := s.recv(65536):
            reply += chunk
    head, _, body = reply.partition(b"\r\n\r\n")
    return int(head.split()[1]), body


class EditorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="rgbcurves-serve-test-")
        cls.dir = cls.work.name
        cls.picture = os.path.join(cls.dir, "frame.png")
        subprocess.run(
            ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080",
             "-frames:v", "1", "-pix_fmt", "rgb24", cls.picture],
            check=True)
        cls.server = subprocess.Popen(
            [CLI, "serve", cls.picture], stdout=subprocess.PIPE, text=True)
        cls.url = cls.server.stdout.readline().strip()
        assert cls.url.startswith("http://127.0.0.1:"), cls.url
        cls.port = int(cls.url.rstrip("/").rsplit(":", 1)[1])
        cls.token = page_token(cls.url)

        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--window-size=1600,1100",
                         "--force-device-scale-factor=1"]:
            options.add_argument(argument)
        cls.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.browser.get(cls.url + "?width=%d" % PREVIEW_WIDTH)
        cls.wait_for_previews(cls, 1)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.terminate()
        code = cls.server.wait(timeout=30)
        cls.server.stdout.close()
        cls.work.cleanup()
        # SIGTERM stops the server in order: anything else is a fault (a sanitizer's, say).
        assert code == 0, "rgbcurves serve exited with %d" % code

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def previews(self):
        return self.js("return editor.previews")

    def wait_for_previews(self, count):
        WebDriverWait(self.browser, 20).until(
            lambda b: b.execute_script("return editor.previews") >= count)

    def settle(self):
        """Waits until the page has shown the preview of its latest change."""
        WebDriverWait(self.browser, 20).until(lambda b: b.execute_script("return editor.idle()"))

    def red_points(self):
        return self.js("return editor.points().red")

    def red_point(self, index):
        return self.browser.find_elements(By.CSS_SELECTOR, "#curve-red circle.point")[index]

    def click_curve(self, name, x, y):
        """Clicks curve name's square at the curve coordinates (x, y)."""
        view = self.browser.find_element(By.ID, "curve-" + name)
        size = view.size["width"]
        # The square 0..255 sits in a view box of -6..262.
        px = (x + 6) * size / 268 - size / 2
        py = (255 - y + 6) * size / 268 - size / 2
        ActionChains(self.browser).move_to_element_with_offset(view, px, py).click().perform()

    def render_like_the_preview(self, look_text):
        """rgbcurves render's result for the look on the source scaled as the preview is."""
        scaled = os.path.join(self.dir, "scaled.png")
        with urllib.request.urlopen(
                api_request(self.url + "api/source?width=%d" % PREVIEW_WIDTH, self.token)) as r:
            with open(scaled, "wb") as f:
                f.write(r.read())
        look = os.path.join(self.dir, "look.json")
        with open(look, "w") as f:
            f.write(look_text)
        out = os.path.join(self.dir, "expected.ppm")
        subprocess.run([CLI, "render", scaled, out, "--preset", look], check=True)
        return read_ppm_rgb(out)

    def test_editing_matches_the_command_line(self):
        # Click adds a point to the red curve; dragging it up brightens the reds.
        self.click_curve("red", 128, 128)
        self.settle()
        # A pixel of the square is more than one curve unit.
        added = self.red_points()
        self.assertEqual(len(added), 3)
        self.assertAlmostEqual(added[1][0], 128, delta=2)
        self.assertAlmostEqual(added[1][1], 128, delta=2)
        self.js("editor.latencies.length = 0")
        drag = ActionChains(self.browser).click_and_hold(self.red_point(1))
        for _ in range(10):
            drag.move_by_offset(0, -4).pause(0.05)
        drag.release().perform()
        self.settle()
        points = self.red_points()
        self.assertEqual(len(points), 3)
        self.assertEqual(points[1][0], added[1][0])
        self.assertGreater(points[1][1], 160)
        latencies = self.js("return editor.latencies")
        print("drag to preview at %d px wide, 1080p source: median %.1f ms over %d previews"
              % (PREVIEW_WIDTH, statistics.median(latencies), len(latencies)))

        # A fast drag: changes that arrive during a render merge into the next one, and the
        # last change is the one shown (checked to the byte below).
        previews_before = self.previews()
        drag = ActionChains(self.browser, duration=0).click_and_hold(self.red_point(1))
        for _ in range(24):
            drag.move_by_offset(0, 1)
        drag.release().perform()
        self.settle()
        print("fast drag: %d previews for 24 moves" % (self.previews() - previews_before))
        self.assertLess(self.previews() - previews_before, 24)
        points = self.red_points()
        self.assertLess(points[1][1], 150)

        # The preview holds exactly the bytes the command line gives for the same look.
        look_text = self.browser.find_element(By.ID, "look-text").get_property("value")
        self.assertEqual(json.loads(look_text)["curves"]["red"], points)
        width, height, expected = self.render_like_the_preview(look_text)
        shown = self.browser.execute_async_script(CANVAS_RGB_SHA256)
        self.assertEqual(shown, [width, height, hashlib.sha256(expected).hexdigest()])
        self.assertEqual(width, PREVIEW_WIDTH)

        # Double-click removes an inner point; so does dragging one off the square; the end
        # points stay.
        self.click_curve("red", 64, 40)
        self.settle()
        self.assertEqual(len(self.red_points()), 4)
        ActionChains(self.browser).double_click(self.red_point(1)).perform()
        self.settle()
        self.assertEqual(self.red_points(), points)
        ActionChains(self.browser).click_and_hold(self.red_point(1)).move_by_offset(
            400, 0).release().perform()
        self.settle()
        self.assertEqual(self.red_points(), [[0, 0], [255, 255]])
        ActionChains(self.browser).double_click(self.red_point(0)).perform()
        self.settle()
        self.assertEqual(self.red_points(), [[0, 0], [255, 255]])

        # The mask view: every pixel grey, and not one flat level (the hue window is narrow).
        # The hue window set on the strip: a press on its upper half moves the nearer
        # threshold, one on its lower half the nearer end of a softness ramp.
        strip = self.browser.find_element(By.ID, "hue-strip")
        quarter = strip.size["height"] / 4
        for percent, y in ((60, -quarter), (20, -quarter), (70, quarter), (15, quarter)):
            ActionChains(self.browser).move_to_element_with_offset(
                strip, strip.size["width"] * (percent / 100 - 0.5), y).click().perform()
        window = self.js("return ['START_THRESHOLD', 'END_THRESHOLD', 'START_SOFTNESS', "
                         "'END_SOFTNESS'].map((e) => Number("
                         "document.getElementById(`param-HUE_${e}`).value))")
        for value, want in zip(window, (20, 60, 5, 10)):
            self.assertAlmostEqual(value, want, delta=1)
        self.browser.find_element(By.ID, "param-SHOW_MASK").click()
        self.settle()
        grey, levels = self.js(CANVAS_GREYS)
        self.assertTrue(grey)
        self.assertGreater(levels, 2)

        # A look file loaded and saved back comes out unchanged.
        preset_text = """{
  "version": 1,
  "curves": {
    "master": [[0, 10], [100, 120], [255, 240]],
    "red": [[0, 0], [255, 255]],
    "green": [[0, 0], [60, 50], [255, 255]],
    "blue": []
  },
  "parameters": {
    "VIEW_MODE": 2,
    "SHOW_SPLIT_VIEW": 1,
    "SPLIT_VIEW_PERCENT": 30,
    "SOFTEN": 2.5
  }
}
"""
        preset_path = os.path.join(self.dir, "loaded.json")
        with open(preset_path, "w") as f:
            f.write(preset_text)
        self.browser.find_element(By.ID, "load-look").send_keys(preset_path)
        WebDriverWait(self.browser, 20).until(lambda b: b.execute_script(
            "return document.getElementById('look-text').value") == preset_text)
        self.settle()
        self.assertEqual(self.js("return editor.presetText()"), preset_text)

    def import_look(self, look, name, content):
        """The answer of /api/import, as the page's "Load look" sends it: status and body."""
        boundary = "rgbcurves-test-boundary"
        body = b""
        for field, filename, data in (("look", "look.json", look.encode()),
                                      ("file", name, content)):
            body += ('--%s\r\nContent-Disposition: form-data; name="%s"; filename="%s"\r\n'
                     "Content-Type: application/octet-stream\r\n\r\n"
                     % (boundary, field, filename)).encode() + data + b"\r\n"
        body += ("--%s--\r\n" % boundary).encode()
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request("POST", "/api/import", body=body, headers={
            "Content-Type": "multipart/form-data; boundary=" + boundary,
            "X-Editor-Token": self.token})
        response = connection.getresponse()
        result = response.status, response.read().decode()
        connection.close()
        return result

    def test_curve_file_import(self):
        # An .acv file replaces the curves it holds and keeps the rest of the look.
        words = [4, 1, 3, 0, 0, 160, 128, 255, 255]  # master: (0,0) (128,160) (255,255)
        acv = b"".join(w.to_bytes(2, "big") for w in words)
        status, body = self.import_look('{"parameters": {"SOFTEN": 3}}', "lift.acv", acv)
        self.assertEqual(status, 200, body)
        look = json.loads(body)
        self.assertEqual(look["curves"]["master"]["points"], [[0, 0], [128, 160], [255, 255]])
        self.assertEqual(look["values"]["SOFTEN"], 3)
        # A truncated one is refused with the preset library's message, naming the file.
        status, body = self.import_look("{}", "cut.acv", acv[:9])
        self.assertEqual(status, 400)
        self.assertTrue(body.startswith("cut.acv: "), body)

    def test_refusals(self):
        # A bad value: the preset library's message, as the command line words it.
        field = self.browser.find_element(By.ID, "param-SPLIT_VIEW_PERCENT")
        self.js("arguments[0].value = 150; arguments[0].dispatchEvent(new Event('change'))",
                field)
        message = self.browser.find_element(By.ID, "message")
        WebDriverWait(self.browser, 20).until(lambda b: message.is_displayed())
        self.assertIn("SPLIT_VIEW_PERCENT = 150 is out of range: expected 0 to 100", message.text)
        self.assertIn("invalid", field.get_attribute("class"))
        self.js("arguments[0].value = 50; arguments[0].dispatchEvent(new Event('change'))", field)
        WebDriverWait(self.browser, 20).until(lambda b: not message.is_displayed())

        # No request path reaches the file system.
        for path in ["/../../../../etc/passwd", "/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
                     "/api/../../etc/passwd", "/..%2f..%2f..%2fetc%2fpasswd",
                     "/" + self.picture, "/frame.png"]:
            status, body = raw_request(self.port, "GET %s HTTP/1.1" % path)
            self.assertIn(status, (400, 403, 404), path)
            self.assertNotIn(b"root:", body, path)

        # Another site's page may not post to the editor, nor reach it by a name of its own.
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request("POST", "/api/evaluate", body="{}",
                           headers={"Origin": "http://example.com"})
        self.assertEqual(connection.getresponse().status, 403)
        connection.close()
        status, _ = raw_request(self.port, "GET / HTTP/1.1", host="attacker.example")
        self.assertEqual(status, 403)
        # Bodies are bounded.
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request("POST", "/api/evaluate", body=b" " * (2 << 20),
                           headers={"X-Editor-Token": self.token})
        self.assertEqual(connection.getresponse().status, 413)
        connection.close()

        # Only loopback, unless asked for.
        refused = subprocess.run([CLI, "serve", self.picture, "--host", "0.0.0.0"],
                                 capture_output=True, text=True, timeout=30)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("--allow-remote", refused.stderr)


class VideoFramesTest(unittest.TestCase):
    """A video's frames, chosen by number, through the API the page's frame slider uses."""

    def test_frames_by_number(self):
        with tempfile.TemporaryDirectory(prefix="rgbcurves-serve-video-") as work:
            clip = os.path.join(work, "clip.mp4")
            subprocess.run(
                ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25",
                 "-t", "1", "-pix_fmt", "yuv420p", clip], check=True)
            server = subprocess.Popen([CLI, "serve", clip], stdout=subprocess.PIPE, text=True)
            try:
                url = server.stdout.readline().strip()
                token = page_token(url)
                with urllib.request.urlopen(api_request(url + "api/session", token)) as r:
                    source = json.load(r)["source"]
                self.assertEqual((source["frames"], source["width"]), (25, 320))

                def preview(frame):
                    request = api_request(url + "api/preview?width=160&frame=%d" % frame, token,
                                          data=b"{}")
                    with urllib.request.urlopen(request) as r:
                        return r.read()

                # testsrc2 numbers its frames in the picture: each frame differs from the next.
                self.assertEqual(preview(3), preview(3))
                self.assertNotEqual(preview(3), preview(4))
                self.assertEqual(preview(24), preview(24))
                with self.assertRaises(urllib.error.HTTPError) as refused:
                    preview(25)
                self.assertEqual(refused.exception.code, 400)
                self.assertEqual(refused.exception.read().decode(),
                                 "frame 25 is out of range: expected 0 to 24")
                request = api_request(url + "api/export?frame=3", token, data=b"{}")
                with urllib.request.urlopen(request) as r:
                    self.assertIn('filename="clip-frame3-graded.png"',
                                  r.headers["Content-Disposition"])
                    self.assertEqual(r.read()[:8], b"\x89PNG\r\n\x1a\n")
            finally:
                server.terminate()
                self.assertEqual(server.wait(timeout=30), 0)
                server.stdout.close()


class DownloadTest(unittest.TestCase):
    """The editor's graded download is the file `render` writes, byte for byte."""

    def test_jpeg_download_equals_render(self):
        with tempfile.TemporaryDirectory(prefix="rgbcurves-serve-download-") as work:
            picture = os.path.join(work, "photo.jpg")
            subprocess.run(
                ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x180",
                 "-frames:v", "1", picture], check=True)
            look = json.dumps({"version": 1, "curves": {"master": [[0, 0], [96, 140], [255, 255]]}})
            look_path = os.path.join(work, "look.json")
            with open(look_path, "w") as f:
                f.write(look)
            rendered = os.path.join(work, "rendered.jpg")
            subprocess.run([CLI, "render", picture, rendered, "--preset", look_path], check=True)
            server = subprocess.Popen([CLI, "serve", picture], stdout=subprocess.PIPE, text=True)
            try:
                url = server.stdout.readline().strip()
                request = api_request(url + "api/export", page_token(url), data=look.encode())
                with urllib.request.urlopen(request) as r:
                    self.assertIn('filename="photo-graded.jpg"', r.headers["Content-Disposition"])
                    download = r.read()
            finally:
                server.terminate()
                self.assertEqual(server.wait(timeout=30), 0)
                server.stdout.close()
            with open(rendered, "rb") as f:
                self.assertEqual(hashlib.sha256(download).hexdigest(),
                                 hashlib.sha256(f.read()).hexdigest())


if __name__ == "__main__":
    unittest.main(verbosity=2)
