# Sourced by the host tests: a timeline that every host grades alike.
# write_sample_timeline FILE: keyframes by name and inline, linear and smooth, a curve that
# moves point by point and a checkbox that switches on at 1.5 s.
write_sample_timeline() {
  cat >"$1" <<'JSON'
{ "version": 1, "keyframes": [
  { "time": 0, "look": "warm-skin" },
  { "time": 0.5, "interpolation": "smooth",
    "look": { "curves": { "master": [[0, 0], [128, 90], [255, 255]] } } },
  { "time": 1.5,
    "look": { "curves": { "master": [[0, 0], [128, 190], [255, 255]] },
              "splitView": { "show": true, "percent": 30 } } } ] }
JSON
}
