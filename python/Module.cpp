// The Python module rgbcurves: numpy pictures graded by the effect, through the host kit as
// the command line grades picture files, with the command line's looks and messages.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "presets/LookLibrary.h"
#include "python/ArrayPicture.h"
#include "python/Errors.h"
#include "python/ModuleFiles.h"
#include "python/SharedEffect.h"

namespace py = pybind11;
using namespace py::literals;

namespace rgbcurves::python {
namespace {

// One pool of hosts per effect library, for the life of the process.
std::shared_ptr<SharedEffect> sharedEffect(const std::string &given) {
  // The mutex guards only the map; loadEffect has already run when it is taken. Calls share a pool
  // when loadEffect hands them the same library object.
  static std::mutex mutex;
  static std::map<const hostkit::EffectLibrary *, std::shared_ptr<SharedEffect>> effects;
  const auto library = loadEffect(given);
  const std::lock_guard lock(mutex);
  // A new key starts out as a null pointer and is filled at once. Should the construction throw,
  // the null stays and the next call tries again.
  auto &effect = effects[library.get()];
  if (!effect)
    effect = std::make_shared<SharedEffect>(library);
  return effect;
}

// what names the argument in the error message. Path objects are turned into text by Python's own
// os.fspath.
std::string pathText(const py::handle &value, const char *what) {
  if (py::isinstance<py::str>(value) || py::hasattr(value, "__fspath__"))
    return py::module_::import("os").attr("fspath")(value).cast<std::string>();
  throw py::type_error(std::string(what) + ": expected a str or os.PathLike, got " +
                       py::str(py::type::of(value).attr("__name__")).cast<std::string>());
}

// None, one path, or a list or tuple of them.
std::vector<std::string> pathList(const py::object &value, const char *what) {
  std::vector<std::string> paths;
  if (value.is_none())
    return paths;
  // Only a list or tuple is taken apart. Anything else counts as a single path, so a generator or
  // a set ends in pathText's type error.
  if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    for (const py::handle item : value)
      paths.push_back(pathText(item, what));
    return paths;
  }
  paths.push_back(pathText(value, what));
  return paths;
}

// A setting's value as --set reads it: checkboxes take True/False, numbers their shortest
// text, choices their text.
std::string settingText(const std::string &name, const py::handle &value) {
  // Tested before int, because Python's bool is a subclass of int and True would otherwise be
  // passed on as a number.
  if (py::isinstance<py::bool_>(value))
    return value.cast<bool>() ? "on" : "off";
  if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value))
    return py::repr(value).cast<std::string>();
  if (py::isinstance<py::str>(value))
    return value.cast<std::string>();
  throw py::type_error("settings[\"" + name + "\"]: expected a number, bool or str, got " +
                       py::str(py::type::of(value).attr("__name__")).cast<std::string>());
}

// Turns the Python arguments into a LookRequest and reads its files. The result is const and
// shared, so several frames can use it at once.
std::shared_ptr<const PreparedLook> prepare(const SharedEffect &effect, const py::object &look,
                                            const py::object &preset, const py::object &settings) {
  LookRequest request;
  request.looks = pathList(look, "look");
  request.presets = pathList(preset, "preset");
  if (!settings.is_none()) {
    // Only a dict is accepted; its items are passed on in the dict's own order.
    if (!py::isinstance<py::dict>(settings))
      throw py::type_error("settings: expected a dict of parameter names and values");
    for (const auto &[name, value] : settings.cast<py::dict>()) {
      if (!py::isinstance<py::str>(name))
        throw py::type_error("settings: the names are str (VIEW_MODE, MASTER_POINT1_X...)");
      const std::string text = name.cast<std::string>();
      request.settings.emplace_back(text, settingText(text, value));
    }
  }
  std::vector<std::string> notes;
  auto prepared = std::make_shared<const PreparedLook>(
      prepareLook(request, effect.parameters(), lookFolders(), &notes));
  for (const auto &note : notes)
    PyErr_WarnEx(PyExc_UserWarning, note.c_str(), 2);
  return prepared;
}

// The match is exact: "RGB" is refused like any other text.
ChannelOrder orderOf(const std::string &order) {
  if (order == "rgb")
    return ChannelOrder::Rgb;
  if (order == "bgr")
    return ChannelOrder::Bgr;
  throw py::value_error("order \"" + order +
                        "\": expected \"rgb\" (numpy's RGB or RGBA) or \"bgr\" (OpenCV's BGR "
                        "or BGRA)");
}

// The checked view of an image argument: H x W x 3 or 4, uint8, uint16 or float32.
ArrayView viewOf(const py::handle &object, const char *what) {
  // Checks without converting: an array of another dtype is refused, never copied into a fitting
  // one. The view returned holds a bare pointer and no reference, so the caller must keep the
  // array alive while using it.
  if (!py::isinstance<py::array>(object))
    throw py::type_error(std::string(what) + ": expected a numpy array, got " +
                         py::str(py::type::of(object).attr("__name__")).cast<std::string>());
  const auto array = py::reinterpret_borrow<py::array>(object);
  ArrayView view;
  if (py::isinstance<py::array_t<uint8_t>>(array))
    view.type = SampleType::UInt8;
  else if (py::isinstance<py::array_t<uint16_t>>(array))
    view.type = SampleType::UInt16;
  else if (py::isinstance<py::array_t<float>>(array))
    view.type = SampleType::Float32;
  else
    throw py::type_error(std::string(what) + ": dtype " +
                         py::str(array.dtype()).cast<std::string>() +
                         ": expected uint8, uint16 or float32 (native byte order)");
  // The number of dimensions is tested first, since shape(2) exists only for three; a greyscale
  // height x width array is refused here.
  if (array.ndim() != 3 || (array.shape(2) != 3 && array.shape(2) != 4)) {
    // Builds the shape as the message shows it, for example 480x640 for a two-dimensional array.
    std::string shape;
    for (py::ssize_t i = 0; i < array.ndim(); ++i) {
      if (i > 0)
        shape += 'x';
      shape += std::to_string(array.shape(i));
    }
    throw py::value_error(std::string(what) + ": shape (" + shape +
                          "): expected height x width x 3 (RGB) or 4 (RGBA)");
  }
  // data() also serves read-only arrays, and the const_cast only fits the pointer into ArrayView.
  // grade reads through the input view and replaces the output's pointer before writing.
  view.data = const_cast<void *>(array.data());
  view.height = array.shape(0);
  view.width = array.shape(1);
  view.channels = array.shape(2);
  // Taken over in bytes as numpy gives them, so slices and flipped views need no copy beforehand.
  for (int i = 0; i < 3; ++i)
    view.strides[i] = array.strides(i);
  return view;
}

// Checks all arguments while the GIL is held, then grades without it. Nothing is written to out
// until the whole frame has been graded, so a failure before that leaves it as it was.
py::array grade(SharedEffect &effect, const PreparedLook &look, const py::object &image,
                double time, const std::string &order, const py::object &out) {
  const ChannelOrder channelOrder = orderOf(order);
  if (!std::isfinite(time))
    throw py::value_error("time " + py::repr(py::float_(time)).cast<std::string>() +
                          ": expected a finite number of seconds");
  const ArrayView input = viewOf(image, "image");
  // A second reference to the image, which keeps its memory in place while other threads run
  // Python code.
  const auto source = py::reinterpret_borrow<py::array>(image);
  py::array result;
  if (out.is_none()) {
    result = py::array(source.dtype(),
                       std::vector<py::ssize_t>{source.shape(0), source.shape(1), source.shape(2)});
  } else {
    // Used only for the comparison below; the view that is written through is made afterwards from
    // result, the same way for a new array and a given one.
    const ArrayView given = viewOf(out, "out");
    result = py::reinterpret_borrow<py::array>(out);
    if (given.type != input.type || given.height != input.height || given.width != input.width ||
        given.channels != input.channels)
      throw py::value_error("out: " + py::str(result.dtype()).cast<std::string>() + " array of " +
                            py::str(out.attr("shape")).cast<std::string>() +
                            ": expected the image's dtype and shape, " +
                            py::str(source.dtype()).cast<std::string>() + " " +
                            py::str(image.attr("shape")).cast<std::string>());
    if (!result.writeable())
      throw py::value_error("out: the array is read-only");
  }
  // Taken after the read-only check, as mutable_data is meant for writeable arrays.
  ArrayView output = viewOf(result, "out");
  output.data = result.mutable_data();
  {
    // The arrays stay alive through source and result; the copies go through the pictures,
    // so out may be the image itself.
    const py::gil_scoped_release release;
    // Without the GIL no Python object may be touched, so only the plain views, the look and C++
    // pictures appear here. The input is copied into a picture of its own first and the result
    // comes back as another, and only then does the second copy write to the array.
    const Picture graded = effect.grade(pictureFromArray(input, channelOrder), look, time);
    pictureToArray(graded, output, channelOrder);
  }
  return result;
}

// Fills a LutRequest from the optional arguments and lets the shared effect write the table.
// Whatever is left as None keeps the default LutRequest gives it.
void exportLut(SharedEffect &effect, const PreparedLook &look, const py::object &path, double time,
               const py::object &dimensions, const py::object &size, const py::object &level,
               const std::string &title) {
  LutRequest request;
  request.output = pathText(path, "path");
  request.title = title;
  if (!dimensions.is_none()) {
    const int d = dimensions.cast<int>();
    if (d != 1 && d != 3)
      throw py::value_error("dimensions " + std::to_string(d) + ": expected 1 or 3");
    // Exactly one of the two flags is set once dimensions is given.
    request.oneD = d == 1;
    request.threeD = d == 3;
  }
  // The assignment inside the condition stores the size and tests it in one go, and is skipped for
  // None. Only values below 1 are stopped here, so 0 is refused with this message while 1 goes on
  // to exportLut.
  if (!size.is_none() && (request.size = size.cast<int>()) < 1)
    throw py::value_error("--size " + std::to_string(request.size) +
                          ": a 1D table takes 2 to 65536 entries per channel, a 3D table 17 "
                          "to 65");
  // Works like size: 0 and negative levels are refused here, others are passed on.
  if (!level.is_none() && (request.level = level.cast<int>()) < 1)
    throw py::value_error("--level " + std::to_string(request.level) +
                          ": a Hald picture takes levels 8 to 16");
  // The callback runs while the GIL is released and so may not call Python; it collects the texts,
  // and the warnings are issued once the GIL is held again.
  std::vector<std::string> warnings;
  // The release ends with the try block, also when an exception leaves it, so the handlers run
  // with the GIL held. The first two pass their errors on unchanged and must stay ahead of the
  // general one, which would turn them into file errors if they derive from std::runtime_error.
  try {
    const py::gil_scoped_release release;
    effect.exportLut(request, look, time,
                     [&](const std::string &warning) { warnings.push_back(warning); });
  } catch (const LutRefusal &) {
    throw;
  } catch (const presets::Error &) {
    throw;
  } catch (const std::runtime_error &e) {
    // The table could not be written: into a folder that is not there, or at all.
    std::error_code error;
    // Made absolute first, since a bare "look.cube" has an empty parent path; this way its folder
    // is the current directory.
    const auto folder = std::filesystem::absolute(request.output).parent_path();
    // The overload with an error code does not throw. A folder that cannot be examined counts as
    // missing.
    if (!std::filesystem::is_directory(folder, error))
      throw MissingFile(e.what());
    throw FileFailure(e.what());
  }
  for (const auto &warning : warnings)
    PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 2);
}

// Goes through JSON text and Python's json module, which yields plain lists and dicts without a
// binding for the parameter types.
py::object parametersOf(const SharedEffect &effect) {
  return py::module_::import("json").attr("loads")(presets::parametersToJson(effect.parameters()));
}

// The Python Effect: a library's pool of hosts and a look kept between frames.
class Effect {
public:
  // shared_ is declared before look_ and therefore initialised first; preparing the look reads the
  // parameters through it.
  Effect(const py::object &look, const py::object &preset, const py::object &settings,
         const std::string &effect)
      : shared_(sharedEffect(effect)), look_(prepare(*shared_, look, preset, settings)) {}

  // The new look is prepared completely before it is assigned, so when prepare throws, the earlier
  // look stays in use.
  void setLook(const py::object &look, const py::object &preset, const py::object &settings) {
    look_ = prepare(*shared_, look, preset, settings);
  }
  py::array grade(const py::object &image, double time, const std::string &order,
                  const py::object &out) {
    const auto look = look_; // kept for the frame, whatever set_look does meanwhile
    return python::grade(*shared_, *look, image, time, order, out);
  }
  void exportLut(const py::object &path, double time, const py::object &dimensions,
                 const py::object &size, const py::object &level, const std::string &title) {
    // A copy of the pointer, as in grade: the export releases the GIL, and a set_look from another
    // thread could otherwise destroy the look while it is being read.
    const auto look = look_;
    python::exportLut(*shared_, *look, path, time, dimensions, size, level, title);
  }
  py::object parameters() const { return parametersOf(*shared_); }
  std::string libraryPath() const { return shared_->library().path(); }

private:
  std::shared_ptr<SharedEffect> shared_;
  std::shared_ptr<const PreparedLook> look_; // replaced and read with the GIL held
};

// Gives the C++ errors their Python types. An exception that matches no handler leaves the
// function again, and pybind11 offers it to the next translator, its own included.
void translateErrors() {
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error)
        std::rethrow_exception(error);
    } catch (const MissingFile &e) {
      PyErr_SetString(PyExc_FileNotFoundError, e.what());
    } catch (const FileFailure &e) {
      PyErr_SetString(PyExc_OSError, e.what());
    } catch (const LutRefusal &e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const presets::Error &e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const hostkit::Error &e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });
}

} // namespace
} // namespace rgbcurves::python

// Runs once, when Python first imports the module. The argument names and defaults given to
// py::arg are the Python signature, so renaming one breaks callers that use keywords.
PYBIND11_MODULE(rgbcurves, m) {
  using namespace rgbcurves::python;
  translateErrors();
  m.doc() = "Grades numpy pictures with the RGB Curves effect: four tone curves, a secondary "
            "colour qualifier and a split view. Arrays are height x width x 3 or 4, uint8, "
            "uint16 or float32, in RGB(A) order (numpy's), or BGR(A) with order=\"bgr\" "
            "(OpenCV's).";
  m.attr("__version__") = RGBCURVES_VERSION;

  py::class_<Effect>(m, "Effect",
                     "The effect loaded once, with a look kept for many frames; safe to use from "
                     "several threads at once.")
      .def(py::init<const py::object &, const py::object &, const py::object &,
                    const std::string &>(),
           "look"_a = py::none(), "preset"_a = py::none(), "settings"_a = py::none(),
           "effect"_a = "",
           "look: a shipped look's name or a look file (JSON, .acv, GIMP Curves, timeline), or a "
           "list of them; preset: look files; settings: {NAME: value} as --set takes them; "
           "effect: the effect library (default: $RGBCURVES_EFFECT, else the installed one).")
      .def("set_look", &Effect::setLook, "look"_a = py::none(), "preset"_a = py::none(),
           "settings"_a = py::none(), "Replaces the look, as the constructor takes it.")
      .def("grade", &Effect::grade, "image"_a, "time"_a = 0.0, "order"_a = "rgb",
           "out"_a = py::none(),
           "The image graded, as a new array of its shape and dtype, or written into out (which "
           "may be image itself). time: seconds into a timeline look.")
      .def("export_lut", &Effect::exportLut, "path"_a, "time"_a = 0.0, "dimensions"_a = py::none(),
           "size"_a = py::none(), "level"_a = py::none(), "title"_a = "",
           "Writes the look as a lookup table, as `rgbcurves export-lut` does: .cube (dimensions "
           "1 or 3, size entries per channel) or a Hald CLUT picture (.png, .tif; level).")
      .def("parameters", &Effect::parameters,
           "The parameters the effect defines, as `rgbcurves params --json` lists them.")
      .def_property_readonly("library", &Effect::libraryPath, "The effect library's path.");

  // The one-shot form reads the look files anew on each call, while the hosts come from the same
  // shared pool an Effect uses. For many frames with one look, Effect saves the repeated reading.
  m.def(
      "grade",
      [](const py::object &image, const py::object &look, const py::object &preset,
         const py::object &settings, double time, const std::string &order, const py::object &out,
         const std::string &effect) {
        const auto shared = sharedEffect(effect);
        const auto prepared = prepare(*shared, look, preset, settings);
        return grade(*shared, *prepared, image, time, order, out);
      },
      "image"_a, "look"_a = py::none(), "preset"_a = py::none(), "settings"_a = py::none(),
      "time"_a = 0.0, "order"_a = "rgb", "out"_a = py::none(), "effect"_a = "",
      "The image graded with a look (see Effect), as a new array or into out.");
  // Takes the look's arguments together with those of Effect.export_lut and prepares the look for
  // this one table.
  m.def(
      "export_lut",
      [](const py::object &path, const py::object &look, const py::object &preset,
         const py::object &settings, double time, const py::object &dimensions,
         const py::object &size, const py::object &level, const std::string &title,
         const std::string &effect) {
        const auto shared = sharedEffect(effect);
        const auto prepared = prepare(*shared, look, preset, settings);
        exportLut(*shared, *prepared, path, time, dimensions, size, level, title);
      },
      "path"_a, "look"_a = py::none(), "preset"_a = py::none(), "settings"_a = py::none(),
      "time"_a = 0.0, "dimensions"_a = py::none(), "size"_a = py::none(), "level"_a = py::none(),
      "title"_a = "", "effect"_a = "", "Writes a look as a lookup table (see Effect.export_lut).");
  // Needs no look: the parameters come straight from the effect library's shared pool.
  m.def(
      "parameters", [](const std::string &effect) { return parametersOf(*sharedEffect(effect)); },
      "effect"_a = "",
      "The parameters the effect defines, as `rgbcurves params --json` lists them.");
  // Goes by the look folders alone and does not ask for a shared effect.
  m.def(
      "looks", [] { return presets::lookNames(lookFolders()); },
      "The names of the shipped looks (and those in $RGBCURVES_LOOKS).");
}
