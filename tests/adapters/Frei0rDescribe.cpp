// Prints what a frei0r plug-in reports, one item a line: "service frei0r.<name>", then
// "param <name> <type> <value>" for each parameter, the value being what a fresh instance
// holds (numbers to 17 significant digits, so that they compare exactly; text as it is, to
// the end of the line). Exit status 1 when the plug-in cannot be loaded or instantiated.
#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <cstdio>

namespace {

template <typename Function> Function *symbol(void *plugin, const char *name) {
  return reinterpret_cast<Function *>(dlsym(plugin, name));
}

const char *typeName(int type) {
  switch (type) {
  case F0R_PARAM_BOOL:
    return "bool";
  case F0R_PARAM_DOUBLE:
    return "double";
  case F0R_PARAM_COLOR:
    return "color";
  case F0R_PARAM_POSITION:
    return "position";
  case F0R_PARAM_STRING:
    return "string";
  default:
    return "unknown";
  }
}

void printValue(int type, f0r_instance_t instance, int index,
                decltype(&f0r_get_param_value) getValue) {
  switch (type) {
  case F0R_PARAM_BOOL:
  case F0R_PARAM_DOUBLE: {
    double value = 0;
    getValue(instance, &value, index);
    std::printf("%.17g", value);
    break;
  }
  case F0R_PARAM_COLOR: {
    f0r_param_color_t value{};
    getValue(instance, &value, index);
    std::printf("%.9g %.9g %.9g", double(value.r), double(value.g), double(value.b));
    break;
  }
  case F0R_PARAM_POSITION: {
    f0r_param_position_t value{};
    getValue(instance, &value, index);
    std::printf("%.17g %.17g", value.x, value.y);
    break;
  }
  case F0R_PARAM_STRING: {
    f0r_param_string value = nullptr;
    getValue(instance, &value, index);
    std::printf("%s", value ? value : "");
    break;
  }
  default:
    break;
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PLUGIN.so\n", argv[0]);
    return 2;
  }
  void *plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto init = symbol<decltype(f0r_init)>(plugin, "f0r_init");
  auto deinit = symbol<decltype(f0r_deinit)>(plugin, "f0r_deinit");
  auto pluginInfo = symbol<decltype(f0r_get_plugin_info)>(plugin, "f0r_get_plugin_info");
  auto paramInfo = symbol<decltype(f0r_get_param_info)>(plugin, "f0r_get_param_info");
  auto construct = symbol<decltype(f0r_construct)>(plugin, "f0r_construct");
  auto destruct = symbol<decltype(f0r_destruct)>(plugin, "f0r_destruct");
  auto getValue = symbol<decltype(f0r_get_param_value)>(plugin, "f0r_get_param_value");
  if (!init || !deinit || !pluginInfo || !paramInfo || !construct || !destruct || !getValue) {
    std::fprintf(stderr, "%s: not a frei0r plug-in\n", argv[1]);
    return 1;
  }
  init();
  f0r_plugin_info_t info{};
  pluginInfo(&info);
  // The size of the frame plays no part in a parameter's default.
  f0r_instance_t instance = construct(64, 48);
  if (instance == nullptr) {
    std::fprintf(stderr, "%s: f0r_construct failed\n", argv[1]);
    return 1;
  }
  std::printf("service frei0r.%s\n", info.name);
  for (int index = 0; index < info.num_params; ++index) {
    f0r_param_info_t param{};
    paramInfo(&param, index);
    std::printf("param %s %s ", param.name, typeName(param.type));
    printValue(param.type, instance, index, getValue);
    std::printf("\n");
  }
  destruct(instance);
  deinit();
  dlclose(plugin);
  return 0;
}
