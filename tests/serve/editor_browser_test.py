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
from selenium.webdriver.common.keys import Keys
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


# Milliseconds of each of COUNT previews fetched by the page at WIDTH, the body read.
BARE_PREVIEWS_MS = """
const [width, count, done] = arguments;
(async () => {
  const times = [];
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    const response = await post(`/api/preview?width=${width}&graded=1&frame=0`, presetText());
    await response.arrayBuffer();
    times.push(performance.now() - start);
  }
  done(times);
})();
"""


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
        arguments = ["--headless=new", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1600,1100", "--force-device-scale-factor=1"]
        # Chromium's sandbox refuses to start as root, as in a container.
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        for argument in arguments:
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

    def look_text(self):
        return self.browser.find_element(By.ID, "look-text").get_property("value")

    def act(self, name):
        self.browser.find_element(By.CSS_SELECTOR, '[data-action="%s"]' % name).click()

    def keys(self, *keys):
        ActionChains(self.browser).send_keys(*keys).perform()

    def ctrl(self, key, shift=False):
        chain = ActionChains(self.browser).key_down(Keys.CONTROL)
        if shift:
            chain.key_down(Keys.SHIFT)
        chain.send_keys(key)
        if shift:
            chain.key_up(Keys.SHIFT)
        chain.key_up(Keys.CONTROL).perform()

    def start_from_defaults(self):
        self.act("reset")
        self.settle()
        self.js("document.activeElement.blur()")

    def preview_at(self, fx, fy, shift=False, click=True):
        """Moves over (and clicks) the preview at fractions of its width and height."""
        canvas = self.browser.find_element(By.ID, "preview")
        chain = ActionChains(self.browser).move_to_element_with_offset(
            canvas, canvas.size["width"] * (fx - 0.5), canvas.size["height"] * (fy - 0.5))
        if click:
            if shift:
                chain.key_down(Keys.SHIFT).click().key_up(Keys.SHIFT)
            else:
                chain.click()
        chain.perform()

    def full_size_render(self, look_text, *options):
        """rgbcurves render on the source at full size with the look: width, height, RGB."""
        look = os.path.join(self.dir, "full-look.json")
        with open(look, "w") as f:
            f.write(look_text)
        out = os.path.join(self.dir, "full.ppm")
        subprocess.run([CLI, "render", self.picture, out, "--preset", look, *options], check=True)
        return read_ppm_rgb(out)

    def canvas_sha256(self):
        return self.browser.execute_async_script(CANVAS_RGB_SHA256)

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
        # The yardstick of that figure: the preview alone, fetched by the page and read.
        bare = self.browser.execute_async_script(BARE_PREVIEWS_MS, PREVIEW_WIDTH, 10)
        print("bare preview in the page: median %.1f ms" % statistics.median(bare))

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

    def test_picker(self):
        self.start_from_defaults()
        # A shipped look from the list: the page takes the look the server reads.
        select = self.browser.find_element(By.CSS_SELECTOR, '[data-action="load-shipped-look"]')
        before = self.look_text()
        select.find_element(By.CSS_SELECTOR, 'option[value="warm-skin"]').click()
        WebDriverWait(self.browser, 20).until(lambda b: self.look_text() != before)
        self.settle()
        with urllib.request.urlopen(api_request(self.url + "api/look?name=warm-skin", self.token)) as r:
            shipped = json.load(r)
        look = json.loads(self.look_text())
        for name in ("master", "red", "green", "blue"):
            self.assertEqual(look["curves"][name], shipped["curves"][name]["points"], name)

        # Hovering: the source's own pixel at full size, and what the curves make of it, as
        # rgbcurves render grades it (the qualifier still takes every pixel).
        self.act("picker")
        self.preview_at(0.25, 0.6, click=False)
        WebDriverWait(self.browser, 20).until(lambda b: self.js("return editor.pick()"))
        self.settle()
        pick = self.js("return editor.pick()")
        x, y = pick["x"], pick["y"]
        source = os.path.join(self.dir, "source.ppm")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", self.picture, source], check=True)
        width, _, source_rgb = read_ppm_rgb(source)
        _, _, graded_rgb = self.full_size_render(self.look_text())
        at = 3 * (y * width + x)
        self.assertEqual([c["input"]["8bit"] for c in pick["channels"]], list(source_rgb[at:at + 3]))
        self.assertEqual([c["masterCurve"]["8bit"] for c in pick["channels"]],
                         list(graded_rgb[at:at + 3]))
        for name, marks in (("master", 3), ("red", 1)):
            self.assertEqual(len(self.browser.find_elements(
                By.CSS_SELECTOR, "#curve-%s .pick-marks circle" % name)), marks)
        self.act("picker")

        # The qualifier picker: the clicked colour (the green bar) is white in the mask that
        # rgbcurves render draws with the saved look; shift-click takes in the yellow bar too.
        # The blue bar stays black.
        self.act("qualifier-picker")
        self.preview_at(0.25, 0.6)
        WebDriverWait(self.browser, 20).until(lambda b: self.js(
            "return editor.pick().x") == x and "HUE_START_THRESHOLD" in self.look_text())
        self.settle()
        green_only = self.look_text()
        self.preview_at(0.42, 0.6, shift=True)
        WebDriverWait(self.browser, 20).until(lambda b: self.look_text() != green_only)
        self.settle()
        yellow = self.js("return editor.pick()")
        self.act("qualifier-picker")
        for look_text, white, black in ((green_only, [(x, y)], [(yellow["x"], yellow["y"])]),
                                        (self.look_text(), [(x, y), (yellow["x"], yellow["y"])],
                                         [])):
            _, height, mask = self.full_size_render(look_text, "--set", "SHOW_MASK=1")
            for px, py in white:
                self.assertEqual(mask[3 * (py * width + px):3 * (py * width + px) + 3],
                                 b"\xff\xff\xff", (px, py))
            for px, py in black + [(int(width * 0.6), int(height * 0.6))]:  # the blue bar
                self.assertEqual(mask[3 * (py * width + px):3 * (py * width + px) + 3],
                                 b"\x00\x00\x00", (px, py))

    def test_undo_and_redo(self):
        self.start_from_defaults()
        self.click_curve("red", 128, 128)
        self.settle()
        added, added_shown = self.look_text(), self.canvas_sha256()
        drag = ActionChains(self.browser).click_and_hold(self.red_point(1))
        for _ in range(6):
            drag.move_by_offset(0, -5).pause(0.05)
        drag.release().perform()
        self.settle()
        dragged = self.look_text()
        self.assertNotEqual(dragged, added)
        # The whole drag is one step: the look and the preview's bytes come back exactly.
        self.ctrl("z")
        self.settle()
        self.assertEqual(self.look_text(), added)
        self.assertEqual(self.canvas_sha256(), added_shown)
        self.ctrl("z", shift=True)
        self.settle()
        self.assertEqual(self.look_text(), dragged)
        # A parameter is a step too; Ctrl+Y redoes, and the buttons do both.
        number = self.browser.find_element(By.ID, "param-SOFTEN")
        self.js("arguments[0].value = 4; arguments[0].dispatchEvent(new Event('change'))", number)
        self.settle()
        softened = self.look_text()
        self.assertEqual(json.loads(softened)["parameters"]["SOFTEN"], 4)
        self.act("undo")
        self.settle()
        self.assertEqual(self.look_text(), dragged)
        self.ctrl("y")
        self.settle()
        self.assertEqual(self.look_text(), softened)
        for _ in range(3):
            self.act("undo")
        self.settle()
        self.assertEqual(json.loads(self.look_text())["curves"]["red"], [[0, 0], [255, 255]])
        self.act("redo")
        self.settle()
        self.assertEqual(self.look_text(), added)

    def test_keys_fields_and_reset(self):
        self.start_from_defaults()
        defaults = self.look_text()
        self.assertEqual(json.loads(defaults), {
            "version": 1, "parameters": {},
            "curves": {name: [[0, 0], [255, 255]] for name in ("master", "red", "green", "blue")}})
        self.click_curve("red", 128, 128)
        self.settle()
        start = self.red_points()[1]
        # Arrow keys move the selected point by 1, with Shift by 10.
        for keys, (dx, dy) in (((Keys.ARROW_UP,), (0, 1)), ((Keys.ARROW_LEFT,), (-1, 0)),
                               ((Keys.SHIFT, Keys.ARROW_RIGHT), (10, 0)),
                               ((Keys.SHIFT, Keys.ARROW_DOWN), (0, -10))):
            before = self.red_points()[1]
            chain = ActionChains(self.browser)
            if keys[0] == Keys.SHIFT:
                chain.key_down(Keys.SHIFT).send_keys(keys[1]).key_up(Keys.SHIFT)
            else:
                chain.send_keys(keys[0])
            chain.perform()
            self.settle()
            self.assertEqual(self.red_points()[1], [before[0] + dx, before[1] + dy], keys)
        self.assertEqual(self.red_points()[1], [start[0] + 9, start[1] - 9])
        # Tab walks the points; the fields show the selected one's coordinates.
        fx = self.browser.find_element(By.CSS_SELECTOR, '[data-field="point-x"]')
        fy = self.browser.find_element(By.CSS_SELECTOR, '[data-field="point-y"]')
        self.keys(Keys.TAB)
        self.assertEqual(self.js("return editor.selected()"), {"curve": "red", "index": 2})
        self.assertEqual((fx.get_property("value"), fy.get_property("value")), ("255", "255"))
        ActionChains(self.browser).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(
            Keys.SHIFT).perform()
        self.assertEqual(self.js("return editor.selected()"), {"curve": "red", "index": 1})

        # Typed coordinates land; a bad one gets --set's message and changes nothing.
        message = self.browser.find_element(By.ID, "message")
        for box, text, want in ((fx, "100", [100, start[1] - 9]), (fy, "150", [100, 150])):
            box.clear()
            box.send_keys(text, Keys.ENTER)
            WebDriverWait(self.browser, 20).until(lambda b: self.red_points()[1] == want)
            self.settle()
        for box, text, error in (
                (fx, "300", "RED_POINT2_X = 300 is out of range: expected 0 to 255"),
                (fy, "abc", 'RED_POINT2_Y = "abc": expected a number from 0 to 255'),
                (fx, "255", "RED_POINT2_X = 255: expected 1 to 254")):
            box.clear()
            box.send_keys(text, Keys.ENTER)
            WebDriverWait(self.browser, 20).until(lambda b: error in message.text)
            self.assertIn("invalid", box.get_attribute("class"))
            self.assertEqual(self.red_points()[1], [100, 150])
        self.js("document.activeElement.blur()")
        # Delete removes the selected point; the end points stay.
        self.keys(Keys.DELETE)
        self.settle()
        self.assertEqual(self.red_points(), [[0, 0], [255, 255]])
        self.keys(Keys.DELETE)
        self.assertEqual(self.red_points(), [[0, 0], [255, 255]])

        # Reset of one curve keeps the others; reset of the look gives the defaults.
        self.click_curve("red", 60, 120)
        self.click_curve("green", 60, 120)
        self.settle()
        self.browser.find_element(By.CSS_SELECTOR, '[data-action="reset-curve"][data-curve="red"]').click()
        self.settle()
        curves = json.loads(self.look_text())["curves"]
        self.assertEqual(curves["red"], [[0, 0], [255, 255]])
        self.assertEqual(len(curves["green"]), 3)
        self.js("arguments[0].click()", self.browser.find_element(By.ID, "param-SHOW_MASK"))
        self.settle()
        self.assertNotEqual(self.look_text(), defaults)
        self.act("reset")
        self.settle()
        self.assertEqual(self.look_text(), defaults)

    def test_scopes_and_one_to_one(self):
        self.start_from_defaults()

        def lit(name):
            """The rows of a scope's canvas that hold a lit pixel, top first."""
            return self.js("""
const c = document.querySelector(`[data-scope="${arguments[0]}"]`);
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const rows = [];
for (let y = 0; y < c.height; y += 1)
  for (let x = 0; x < c.width; x += 1)
    if (d[4 * (y * c.width + x) + 1] > 0) { rows.push(y); break; }
return rows;""", name)

        WebDriverWait(self.browser, 20).until(lambda b: lit("waveform") and lit("output-histogram"))
        self.assertTrue(lit("input-histogram"))
        self.assertLess(lit("waveform")[0], 20)  # testsrc2 has yellow, luma 0.886
        # The master curve's top end brought down to 64: no luma of the graded preview above it.
        self.browser.find_elements(By.CSS_SELECTOR, "#curve-master circle.point")[1].click()
        box = self.browser.find_element(By.CSS_SELECTOR, '[data-field="point-y"]')
        box.clear()
        box.send_keys("64", Keys.ENTER)
        drawn = self.js("return editor.scopesDrawn")
        WebDriverWait(self.browser, 20).until(
            lambda b: self.js("return editor.scopesDrawn") > drawn and lit("waveform")[0] >= 95)
        self.settle()
        self.assertGreaterEqual(lit("waveform")[0], 95)
        self.start_from_defaults()

        # The saturation and luma windows on strips of their own, set like the hue strip.
        for kind in ("saturation", "luma"):
            strip = self.browser.find_element(By.ID, kind + "-strip")
            quarter = strip.size["height"] / 4
            for percent, y in ((60, -quarter), (20, -quarter), (70, quarter), (15, quarter)):
                ActionChains(self.browser).move_to_element_with_offset(
                    strip, strip.size["width"] * (percent / 100 - 0.5), y).click().perform()
            self.settle()
            parameters = json.loads(self.look_text())["parameters"]
            for end, want in (("START_THRESHOLD", 20), ("END_THRESHOLD", 60),
                              ("START_SOFTNESS", 5), ("END_SOFTNESS", 10)):
                self.assertAlmostEqual(parameters["%s_%s" % (kind.upper(), end)], want, delta=1)
        self.start_from_defaults()

        # 1:1: the preview at the source's width, panned by dragging.
        self.act("one-to-one")
        WebDriverWait(self.browser, 20).until(
            lambda b: self.js("return document.getElementById('preview').width") == 1920)
        self.settle()
        stage = self.browser.find_element(By.ID, "stage")
        self.assertGreater(self.js("return arguments[0].scrollWidth - arguments[0].clientWidth",
                                   stage), 0)
        ActionChains(self.browser).move_to_element(stage).click_and_hold().move_by_offset(
            -200, -100).release().perform()
        self.assertEqual(self.js("return [arguments[0].scrollLeft, arguments[0].scrollTop]",
                                 stage), [200, 100])
        self.act("one-to-one")
        WebDriverWait(self.browser, 20).until(
            lambda b: self.js("return document.getElementById('preview').width") == PREVIEW_WIDTH)
        self.settle()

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
