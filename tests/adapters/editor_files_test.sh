#!/usr/bin/env bash
# The editors' descriptions of the filter: the Kdenlive effect file is well-formed XML and
# names the service and every parameter the plug-in reports; the Shotcut filter's QML loads
# (with stand-ins for Shotcut's own module and filter object) and names the service. In both,
# a freshly added filter holds exactly the values of a fresh instance of the plug-in: a number
# anywhere else counts as moved and overrides the preset.
#
#   editor_files_test.sh FREI0R_DESCRIBE PLUGIN.so      (RGBCURVES_SOURCE_DIR in the environment)
set -euo pipefail

describe=$1 plugin=$2
source_dir=${RGBCURVES_SOURCE_DIR:?}
kdenlive="$source_dir/share/kdenlive/effects/frei0r_rgbcurves.xml"
shotcut="$source_dir/share/shotcut/qml/filters/rgbcurves"
failures=0 passed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

report=$("$describe" "$plugin")
service=$(echo "$report" | sed -n 's/^service //p')
# "param NAME TYPE DEFAULT", the default to the end of the line.
params=$(echo "$report" | sed -n 's/^param \([^ ]*\) .*/\1/p')
param_type() { echo "$report" | sed -n "s/^param $1 \([^ ]*\) .*/\1/p"; }
param_default() { echo "$report" | sed -n "s/^param $1 [^ ]* //p"; }
# same_number A B: A and B are the same double (either may be spelt differently).
same_number() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && b != "" && a + 0 == b + 0) }'; }
[ "$service" = frei0r.rgbcurves ] && pass "plug-in reports $service" ||
  fail "plug-in reports service '$service', expected frei0r.rgbcurves"

# ---- Kdenlive ----
if xmllint --noout "$kdenlive"; then
  pass "Kdenlive effect file is well-formed"
  tag=$(xmllint --xpath 'string(/effect/@tag)' "$kdenlive")
  id=$(xmllint --xpath 'string(/effect/@id)' "$kdenlive")
  [ "$tag" = "$service" ] && [ "$id" = "$service" ] && pass "Kdenlive effect names $service" ||
    fail "Kdenlive effect tag '$tag', id '$id', expected $service"
  declared=$(xmllint --xpath '/effect/parameter/@name' "$kdenlive" | sed -E 's/ *name="([^"]*)"/\1\n/g' | sed '/^$/d')
  [ "$(echo "$declared" | sort)" = "$(echo "$params" | sort)" ] &&
    pass "Kdenlive parameters are the plug-in's: $(echo $params)" ||
    fail "Kdenlive parameters '$(echo $declared)', plug-in's '$(echo $params)'"
  [ "$(xmllint --xpath 'string(/effect/parameter[@name="preset"]/@type)' "$kdenlive")" = url ] &&
    pass "Kdenlive offers a file requester for preset" || fail "Kdenlive preset is not a url parameter"
  # Kdenlive keeps default in the plug-in's units and shows value * factor, with min and max
  # in the shown units; the plug-in takes 0..1.
  for name in $params; do
    attribute() { xmllint --xpath "string(/effect/parameter[@name=\"$name\"]/@$1)" "$kdenlive"; }
    expected=$(param_default "$name") default=$(attribute default)
    case $(param_type "$name") in
    double)
      factor=$(attribute factor) min=$(attribute min) max=$(attribute max)
      factor=${factor:-1}
      if same_number "$default" "$expected"; then
        pass "Kdenlive $name defaults to the plug-in's $expected"
      else
        fail "Kdenlive $name defaults to '$default', the plug-in to $expected"
      fi
      if same_number "$(awk -v v="$min" -v f="$factor" 'BEGIN { print v / f }')" 0 &&
        same_number "$(awk -v v="$max" -v f="$factor" 'BEGIN { print v / f }')" 1; then
        pass "Kdenlive $name spans the plug-in's 0..1"
      else
        fail "Kdenlive $name spans $min..$max / $factor, the plug-in 0..1"
      fi
      ;;
    string)
      [ "$default" = "$expected" ] && pass "Kdenlive $name defaults to the plug-in's '$expected'" ||
        fail "Kdenlive $name defaults to '$default', the plug-in to '$expected'"
      ;;
    *) fail "plug-in parameter $name has type $(param_type "$name"), which this test does not know" ;;
    esac
  done
else
  fail "Kdenlive effect file is not well-formed XML"
fi

# ---- Shotcut ----
if command -v qmlscene >/dev/null; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # Stand-ins: Shotcut's Metadata type and the filter object it hands to ui.qml.
  mkdir -p "$work/imports/org/shotcut/qml"
  printf 'module org.shotcut.qml\nMetadata 1.0 Metadata.qml\nKeyframesMetadata 1.0 KeyframesMetadata.qml\nParameter 1.0 Parameter.qml\n' \
    >"$work/imports/org/shotcut/qml/qmldir"
  cat >"$work/imports/org/shotcut/qml/KeyframesMetadata.qml" <<'QML'
import QtQml 2.12
QtObject {
    property bool allowAnimateIn
    property bool allowAnimateOut
    property var simpleProperties: []
    property list<QtObject> parameters
}
QML
  cat >"$work/imports/org/shotcut/qml/Parameter.qml" <<'QML'
import QtQml 2.12
QtObject {
    property string name
    property string property
    property bool isCurve
    property bool isSimple
    property real minimum
    property real maximum
}
QML
  cat >"$work/imports/org/shotcut/qml/Metadata.qml" <<'QML'
import QtQml 2.12
QtObject {
    enum Type { Filter, Producer, Link }
    property int type: -1
    property string name
    property string keywords
    property string mlt_service
    property string qml
    property KeyframesMetadata keyframes: KeyframesMetadata {}
}
QML
  names_js=$(echo "$params" | sed 's/.*/"&"/' | paste -sd, -)
  # The plug-in's defaults as a JavaScript object: numbers as numbers, text as text.
  defaults_js=$(for name in $params; do
    value=$(param_default "$name")
    if [ "$(param_type "$name")" = string ]; then
      printf '"%s": "%s",' "$name" "$(printf %s "$value" | sed 's/[\\"]/\\&/g')"
    else
      printf '"%s": %s,' "$name" "$value"
    fi
  done)
  cat >"$work/check.qml" <<QML
import QtQuick 2.12
Item {
    QtObject {
        id: filter
        property bool isNew: true
        property var values: ({})
        function set(name, value) { values[name] = value }
        function get(name) { return values[name] === undefined ? "" : values[name] }
    }
    Loader { id: meta; source: "file://$shotcut/meta.qml" }
    Loader { id: ui; source: "file://$shotcut/ui.qml" }
    Component.onCompleted: {
        var failures = []
        if (meta.status !== Loader.Ready) {
            failures.push("meta.qml does not load")
        } else {
            if (meta.item.mlt_service !== "$service") failures.push("meta.qml names " + meta.item.mlt_service)
            if (meta.item.type !== 0) failures.push("meta.qml is not a filter")
            if (meta.item.qml !== "ui.qml") failures.push("meta.qml points at " + meta.item.qml)
        }
        if (ui.status !== Loader.Ready) {
            failures.push("ui.qml does not load")
        } else {
            var names = [$names_js]
            var defaults = ({ $defaults_js })
            for (var i = 0; i < names.length; ++i) {
                var name = names[i]
                if (!(name in filter.values)) {
                    failures.push("ui.qml never sets " + name)
                    continue
                }
                var value = filter.values[name]
                var same = typeof defaults[name] === "number"
                        ? typeof value === "number" && value === defaults[name]
                        : String(value) === defaults[name]
                if (!same)
                    failures.push("ui.qml sets a new " + name + " to " + value + ", the plug-in's default is " + defaults[name])
            }
            for (var key in filter.values)
                if (names.indexOf(key) < 0) failures.push("ui.qml sets unknown " + key)
            var sliders = meta.item ? meta.item.keyframes.parameters : []
            for (var k = 0; k < sliders.length; ++k)
                if (sliders[k].minimum !== 0 || sliders[k].maximum !== 1)
                    failures.push("meta.qml " + sliders[k].property + " spans " + sliders[k].minimum + ".." + sliders[k].maximum + ", the plug-in 0..1")
        }
        for (var j = 0; j < failures.length; ++j) console.log("QML FAILURE: " + failures[j])
        console.log(failures.length === 0 ? "QML CHECK PASSED" : "QML CHECK FAILED")
    }
}
QML
  output=$(QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work" \
    timeout 60 qmlscene --quit -I "$work/imports" "$work/check.qml" 2>&1 || true)
  if grep -q "QML CHECK PASSED" <<<"$output"; then
    pass "Shotcut meta.qml and ui.qml load, name $service and $(echo $params), and set the plug-in's defaults"
  else
    fail "Shotcut QML: $output"
  fi
else
  # No QML runtime: at least the files must be balanced and import what Shotcut offers.
  for file in meta.qml ui.qml; do
    opens=$(tr -cd '{' <"$shotcut/$file" | wc -c) closes=$(tr -cd '}' <"$shotcut/$file" | wc -c)
    [ "$opens" = "$closes" ] && pass "$file braces balance" || fail "$file braces do not balance"
  done
  grep -q "mlt_service: \"$service\"" "$shotcut/meta.qml" && pass "meta.qml names $service" ||
    fail "meta.qml does not name $service"
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
