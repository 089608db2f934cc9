// Prints what a frei0r plug-in reports, one item a line: "service frei0r.<name>", then
// "param <name>" for each parameter. Exit status 1 when the plug-in cannot be loaded.
#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <cstdio>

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
  auto pluginInfo =
      reinterpret_cast<decltype(&f0r_get_plugin_info)>(dlsym(plugin, "f0r_get_plugin_info"));
  auto paramInfo =
      reinterpret_cast<decltype(&f0r_get_param_info)>(dlsym(plugin, "f0r_get_param_info"));
  if (pluginInfo == nullptr || paramInfo == nullptr) {
    std::fprintf(stderr, "%s: not a frei0r plug-in\n", argv[1]);
    return 1;
  }
  f0r_plugin_info_t info{};
  pluginInfo(&info);
  std::printf("service frei0r.%s\n", info.name);
  for (int index = 0; index < info.num_params; ++index) {
    f0r_param_info_t param{};
    paramInfo(&param, index);
    std::printf("param %s\n", param.name);
  }
  dlclose(plugin);
  return 0;
}
