"""The Python module against the command line: the same bytes as `rgbcurves render` for every
sample type and channel count, any array layout, several threads at once, and each error
raised as the Python exception a caller expects, with the command line's message.

Run by CTest with Debian's python3 (numpy, OpenImageIO), RGBCURVES_CLI naming the program and
PYTHONPATH the built module's folder."""

import json
import os
import subprocess
import tempfile
import threading
import unittest
import warnings

import numpy as np
import OpenImageIO as oiio

import rgbcurves

CLI = os.environ["RGBCURVES_CLI"]
TYPES = {np.uint8: oiio.UINT8, np.uint16: oiio.UINT16, np.float32: oiio.FLOAT}


def picture(dtype, channels, height=37, width=53, seed=7):
    """Random samples over the type's whole range; floats also a little outside 0..1."""
    rng = np.random.default_rng(seed)
    shape = (height, width, channels)
    if dtype == np.float32:
        return rng.uniform(-0.1, 1.1, shape).astype(np.float32)
    return rng.integers(0, np.iinfo(dtype).max, shape, endpoint=True, dtype=dtype)


def write_tiff(path, array):
    spec = oiio.ImageSpec(array.shape[1], array.shape[0], array.shape[2], TYPES[array.dtype.type])
    out = oiio.ImageOutput.create(path)
    assert out.open(path, spec), oiio.geterror()
    assert out.write_image(array), out.geterror()
    out.close()


def read_tiff(path, dtype):
    config = oiio.ImageSpec()
    config.attribute("oiio:UnassociatedAlpha", 1)  # the samples as stored
    image = oiio.ImageInput.open(path, config)
    assert image, oiio.geterror()
    pixels = image.read_image(TYPES[dtype])
    image.close()
    return pixels


def run_cli(*args):
    return subprocess.run([CLI, *args], check=True, capture_output=True, text=True).stdout


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)


class SameAsRender(Folder):
    def render(self, array, *look):
        source, target = self.path("in.tif"), self.path("out.tif")
        write_tiff(source, array)
        run_cli("render", source, target, *look)
        return read_tiff(target, array.dtype.type)

    def test_each_type_and_channel_count_gives_render_bytes(self):
        looks = [
            (dict(look="teal-orange"), ["--look", "teal-orange"]),
            (
                dict(look="warm-skin", settings={"SHOW_SPLIT_VIEW": True, "MASTER_POINT2_Y": 150.5}),
                ["--look", "warm-skin", "--set", "SHOW_SPLIT_VIEW=on", "--set", "MASTER_POINT2_Y=150.5"],
            ),
        ]
        for dtype in TYPES:
            for channels in (3, 4):
                for arguments, options in looks:
                    with self.subTest(dtype=dtype.__name__, channels=channels, look=options):
                        image = picture(dtype, channels)
                        graded = rgbcurves.grade(image, **arguments)
                        self.assertEqual(graded.dtype, image.dtype)
                        self.assertEqual(graded.shape, image.shape)
                        expected = self.render(image, *options)
                        self.assertEqual(graded.tobytes(), expected.tobytes())

    def test_preset_file_and_timeline_read_as_the_command_line_reads_them(self):
        image = picture(np.uint16, 3)
        preset = self.path("look.json")
        with open(preset, "w") as f:
            json.dump({"curves": {"red": [[0, 0], [100, 140], [255, 255]]}}, f)
        timeline = self.path("fade.json")
        with open(timeline, "w") as f:
            json.dump({"version": 1, "keyframes": [
                {"time": 0, "look": "look.json", "interpolation": "hold"},
                {"time": 2, "look": "s-curve"}]}, f)
        self.assertEqual(rgbcurves.grade(image, preset=preset).tobytes(),
                         self.render(image, "--preset", preset).tobytes())
        self.assertEqual(rgbcurves.grade(image, look=timeline).tobytes(),
                         self.render(image, "--timeline", timeline).tobytes())
        # After the hold, the second keyframe's look.
        self.assertEqual(rgbcurves.grade(image, look=timeline, time=2.5).tobytes(),
                         rgbcurves.grade(image, look="s-curve").tobytes())


class Layouts(unittest.TestCase):
    def test_strided_bgr_and_out_arrays_give_the_packed_result(self):
        effect = rgbcurves.Effect(look="cross-process")
        for dtype in TYPES:
            base = picture(dtype, 4, height=40, width=60)
            for channels in (3, 4):
                image = np.ascontiguousarray(base[:, :, :channels])
                expected = effect.grade(image)
                bgr = [2, 1, 0, 3][:channels]
                with self.subTest(dtype=dtype.__name__, channels=channels):
                    # Every second row, columns reversed, channels of a wider array.
                    wide = np.zeros((80, 60, 5), dtype)
                    wide[::2, ::-1, :channels] = image
                    view = wide[::2, ::-1, :channels]
                    self.assertFalse(view.flags.c_contiguous)
                    np.testing.assert_array_equal(effect.grade(view), expected)
                    np.testing.assert_array_equal(
                        effect.grade(image[:, :, bgr], order="bgr")[:, :, bgr], expected)
                    # Into a given (strided) array, and in place.
                    out_base = np.zeros((40, 120, channels), dtype)
                    out = out_base[:, ::2]
                    self.assertIs(effect.grade(image, out=out), out)
                    np.testing.assert_array_equal(out, expected)
                    copy = image.copy()
                    effect.grade(copy, out=copy)
                    np.testing.assert_array_equal(copy, expected)

    def test_frames_graded_from_many_threads_equal_those_graded_one_by_one(self):
        effect = rgbcurves.Effect(look="bleach-bypass")
        images = [picture(np.float32, 4, 64, 64, seed) for seed in range(16)]
        expected = [effect.grade(image) for image in images]
        results = [None] * len(images)

        def work(i):
            for _ in range(3):
                results[i] = effect.grade(images[i])

        threads = [threading.Thread(target=work, args=(i,)) for i in range(len(images))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for got, want in zip(results, expected):
            np.testing.assert_array_equal(got, want)

    def test_set_look_replaces_the_kept_look(self):
        image = picture(np.uint8, 3)
        effect = rgbcurves.Effect(look="teal-orange")
        effect.set_look(settings={"MASTER_POINT2_Y": 200})
        np.testing.assert_array_equal(
            effect.grade(image), rgbcurves.grade(image, settings={"MASTER_POINT2_Y": 200}))


class Catalogue(Folder):
    def test_parameters_are_what_params_json_says(self):
        self.assertEqual(rgbcurves.parameters(), json.loads(run_cli("params", "--json")))
        self.assertEqual(rgbcurves.Effect().parameters(), rgbcurves.parameters())

    def test_looks_are_the_shipped_ones(self):
        looks = rgbcurves.looks()
        self.assertIn("warm-skin", looks)
        self.assertEqual(looks, sorted(looks))

    def test_export_lut_writes_what_export_lut_writes(self):
        cases = [
            (dict(), []),
            (dict(dimensions=3, size=17), ["--3d", "--size", "17"]),
            (dict(settings={"HUE_END_THRESHOLD": 50}), ["--set", "HUE_END_THRESHOLD=50"]),
        ]
        for arguments, options in cases:
            with self.subTest(options=options):
                mine, theirs = self.path("mine.cube"), self.path("theirs.cube")
                rgbcurves.export_lut(mine, look="warm-skin", title="t", **arguments)
                run_cli("export-lut", "warm-skin", theirs, "--title", "t", *options)
                with open(mine) as a, open(theirs) as b:
                    self.assertEqual(a.read(), b.read())

    def test_export_lut_warns_of_what_a_table_leaves_out(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            rgbcurves.export_lut(self.path("soft.cube"), settings={"SOFTEN": 5})
        self.assertEqual(len(caught), 1)
        self.assertIn("leaves out Soften", str(caught[0].message))


class Errors(Folder):
    def test_each_fault_raises_its_exception_with_its_message(self):
        image = picture(np.uint8, 3, 4, 4)
        not_effect = self.path("not-an-effect.so")
        with open(not_effect, "w") as f:
            f.write("text")
        cases = [
            # Arrays.
            (lambda: rgbcurves.grade(image[:, :, 0]), ValueError, "shape (4x4): expected height"),
            (lambda: rgbcurves.grade(np.zeros((4, 4, 2), np.uint8)), ValueError, "shape (4x4x2)"),
            (lambda: rgbcurves.grade(image.astype(np.float64)), TypeError, "dtype float64"),
            (lambda: rgbcurves.grade(image.astype(">u2")), TypeError, "native byte order"),
            (lambda: rgbcurves.grade([[1, 2, 3]]), TypeError, "expected a numpy array"),
            (lambda: rgbcurves.grade(np.zeros((0, 4, 3), np.uint8)), ValueError, "at least one row"),
            (lambda: rgbcurves.grade(image, out=np.zeros((4, 5, 3), np.uint8)), ValueError,
             "expected the image's dtype and shape"),
            (lambda: rgbcurves.grade(image, out=np.zeros((4, 4, 3), np.uint16)), ValueError,
             "expected the image's dtype and shape"),
            (lambda: rgbcurves.grade(image, order="rgba"), ValueError, 'expected "rgb"'),
            (lambda: rgbcurves.grade(image, time=float("inf")), ValueError, "time inf"),
            # Looks and settings, as the command line words them.
            (lambda: rgbcurves.grade(image, look="no-such-look"), ValueError,
             'no look named "no-such-look"'),
            (lambda: rgbcurves.grade(image, look=self.path("gone.json")), FileNotFoundError,
             "cannot open the preset file"),
            (lambda: rgbcurves.grade(image, preset=self.path("gone.acv")), FileNotFoundError,
             "gone.acv"),
            (lambda: rgbcurves.grade(image, settings={"VIEW_MODE": 7}), ValueError,
             "VIEW_MODE = 7 is out of range"),
            (lambda: rgbcurves.grade(image, settings={"NO_SUCH": 1}), ValueError,
             'unknown parameter "NO_SUCH"'),
            (lambda: rgbcurves.grade(image, settings={"VIEW_MODE": [1]}), TypeError,
             'settings["VIEW_MODE"]'),
            (lambda: rgbcurves.grade(image, settings=[("VIEW_MODE", 1)]), TypeError, "a dict"),
            (lambda: rgbcurves.grade(image, look=3), TypeError, "look: expected a str"),
            # The effect library.
            (lambda: rgbcurves.grade(image, effect=self.path("gone.so")), FileNotFoundError,
             "no such effect library"),
            (lambda: rgbcurves.grade(image, effect=not_effect), OSError, "not-an-effect.so"),
            # Tables.
            (lambda: rgbcurves.export_lut(self.path("t.txt")), ValueError, "unknown table type"),
            (lambda: rgbcurves.export_lut(self.path("t.cube"), size=5, dimensions=3), ValueError,
             "3D table takes 17 to 65"),
            (lambda: rgbcurves.export_lut(self.path("t.png"), level=20), ValueError,
             "levels 8 to 16"),
            (lambda: rgbcurves.export_lut(self.path("t.cube"), settings={"SHOW_MASK": True}),
             ValueError, "cannot hold the mask view"),
            (lambda: rgbcurves.export_lut(self.path("t.cube"), dimensions=2), ValueError,
             "expected 1 or 3"),
            (lambda: rgbcurves.export_lut(self.path("gone/t.cube")), FileNotFoundError,
             "does not exist"),
        ]
        for call, error, message in cases:
            with self.subTest(expected=error.__name__, message=message):
                with self.assertRaises(error) as raised:
                    call()
                self.assertIn(message, str(raised.exception))

    def test_a_read_only_out_is_refused(self):
        image = picture(np.uint8, 3, 4, 4)
        out = np.zeros_like(image)
        out.setflags(write=False)
        with self.assertRaisesRegex(ValueError, "out: the array is read-only"):
            rgbcurves.grade(image, out=out)


if __name__ == "__main__":
    unittest.main()
