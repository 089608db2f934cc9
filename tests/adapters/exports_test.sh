#!/usr/bin/env bash
# The plug-in exports the frei0r functions and nothing else, so that the host kit, the preset
# library and the C++ runtime pieces inside it can never collide with a host's own.
#
#   exports_test.sh PLUGIN.so
set -euo pipefail
expected="f0r_construct f0r_deinit f0r_destruct f0r_get_param_info f0r_get_param_value
f0r_get_plugin_info f0r_init f0r_set_param_value f0r_update f0r_update2"
actual=$(nm -D --defined-only "$1" | awk '{ print $3 }' | sort | tr '\n' ' ')
want=$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ')
if [ "$actual" = "$want" ]; then
  echo "1 passed, 0 failed"
else
  echo "FAIL: exported: $actual"
  echo "      expected: $want"
  echo "0 passed, 1 failed"
  exit 1
fi
