// The editor page. It keeps the look (the four curves' points and every other value) and
// sends it to the server as a JSON preset on each change; the server reads it with the same
// preset library as the command line, evaluates the curves through the effect and renders the
// preview. At most one such round is in flight: changes made meanwhile go into the next one.
'use strict';

const CURVES = ['master', 'red', 'green', 'blue'];
const COLOURS = { master: '#e8e8e8', red: '#f0524d', green: '#5ad862', blue: '#628cff' };
const MAX_POINTS = 16;
// How far beyond the square (in curve units) a dragged point must go to be removed.
const REMOVE_MARGIN = 24;
const CURVE_POINT = /_POINT\d+_[XY]$/;

const state = {
  source: null,
  frame: 0, // of a video
  histogramFrame: 0, // the frame the histograms shown are of
  parameters: [],
  histograms: {},
  values: {},
  points: {},
  samples: {},
};
// Read by the browser tests: renders shown, and the time from a change to its preview.
const editor = (window.editor = {
  previews: 0,
  latencies: [],
  presetText,
  points: () => state.points,
  idle: () => !busy && !pending,
});

const $ = (id) => document.getElementById(id);
const svgNs = 'http://www.w3.org/2000/svg';

function svg(tag, attributes) {
  const element = document.createElementNS(svgNs, tag);
  for (const [k, v] of Object.entries(attributes || {})) element.setAttribute(k, v);
  return element;
}

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = !text;
}

// The server answers only requests that carry the token it wrote into this page.
const TOKEN = document.querySelector('meta[name="editor-token"]').content;
const HEADERS = { 'X-Editor-Token': TOKEN };

// A preview that a newer one (of this page or another) took the place of: asked again.
class Superseded extends Error {}

async function failure(response) {
  const text = await response.text();
  return response.status === 409 ? new Superseded(text) : new Error(text);
}

async function post(url, body) {
  const response = await fetch(url, { method: 'POST', body, headers: HEADERS });
  if (!response.ok) throw await failure(response);
  return response;
}

// ---- The look as a preset ----

function valueParameters() {
  return state.parameters.filter(
    (p) => ['slider', 'popup', 'checkbox'].includes(p.type) && !CURVE_POINT.test(p.symbol));
}

function presetObject() {
  const curves = {};
  for (const c of CURVES) curves[c] = state.points[c].map(([x, y]) => [x, y]);
  const parameters = {};
  for (const p of valueParameters())
    if (state.values[p.symbol] !== p.default) parameters[p.symbol] = state.values[p.symbol];
  return { version: 1, curves, parameters };
}

// Written by hand so that each curve's points stay on one line, as people write them.
function presetText() {
  const look = presetObject();
  const curves = CURVES.map(
    (c) => `    "${c}": [${look.curves[c].map(([x, y]) => `[${x}, ${y}]`).join(', ')}]`);
  const parameters = Object.entries(look.parameters).map(
    ([symbol, value]) => `    "${symbol}": ${JSON.stringify(value)}`);
  const block = (lines) => (lines.length ? `{\n${lines.join(',\n')}\n  }` : '{}');
  return `{\n  "version": 1,\n  "curves": ${block(curves)},\n  "parameters": ${block(parameters)}\n}\n`;
}

function shellQuoted(text) {
  return /^[\w./-]+$/.test(text) ? text : "'" + text.replace(/'/g, "'\\''") + "'";
}

function showLookText(text) {
  $('look-text').value = text;
  // The demo's sample is made in memory: there is no file to name.
  const source = state.source.path || 'PICTURE.png';
  const graded = source.split('/').pop().replace(/(\.[^.]*)?$/, '-graded$1');
  $('command').textContent =
    `rgbcurves render ${shellQuoted(source)} ${shellQuoted(graded)} --preset look.json`;
}

// Takes a look the server evaluated: values, points and the curves' samples.
function adopt(look) {
  for (const [symbol, value] of Object.entries(look.values)) state.values[symbol] = value;
  for (const c of CURVES) {
    state.points[c] = look.curves[c].points.map(([x, y]) => [x, y]);
    state.samples[c] = look.curves[c].samples;
  }
  showControlValues();
  drawCurves();
}

// ---- Rendering, one round at a time ----

let pending = false;
let busy = false;
let firstChange = null;

function changed() {
  if (firstChange === null) firstChange = performance.now();
  pending = true;
  showLookText(presetText());
  if (!busy) pump();
}

async function pump() {
  busy = true;
  while (pending) {
    pending = false;
    const since = firstChange;
    firstChange = null;
    try {
      await refresh(presetText());
      if (since !== null) editor.latencies.push(performance.now() - since);
    } catch (error) {
      if (error instanceof Superseded) {
        pending = true;
        continue;
      }
      showMessage(error.message);
      const named = valueParameters().find((p) => error.message.includes(p.symbol));
      markInvalid(named ? named.symbol : null);
    }
  }
  busy = false;
}

function previewWidth() {
  const asked = Number(new URLSearchParams(location.search).get('width'));
  if (asked > 0) return asked;
  return Math.max(64, Math.round($('viewer').clientWidth * (window.devicePixelRatio || 1)));
}

async function getJson(url) {
  const response = await fetch(url, { headers: HEADERS });
  if (!response.ok) throw await failure(response);
  return response.json();
}

async function refresh(text) {
  const graded = $('before').checked ? 0 : 1;
  const frame = state.frame;
  const [evaluated, preview, histograms] = await Promise.all([
    post('/api/evaluate', text).then((r) => r.json()),
    post(`/api/preview?width=${previewWidth()}&graded=${graded}&frame=${frame}`, text),
    frame === state.histogramFrame ? null : getJson(`/api/histograms?frame=${frame}`),
  ]);
  if (histograms) {
    state.histograms = histograms;
    state.histogramFrame = frame;
  }
  for (const c of CURVES) state.samples[c] = evaluated.curves[c].samples;
  drawCurves();
  const width = Number(preview.headers.get('X-Width'));
  const height = Number(preview.headers.get('X-Height'));
  const pixels = new Uint8ClampedArray(await preview.arrayBuffer());
  const canvas = $('preview');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  showSplitLine();
  markInvalid(null);
  showMessage('');
  editor.previews += 1;
}

// The effect draws no line between the graded part and the input: the page does, over the
// picture, so that the preview's pixels stay the effect's.
function showSplitLine() {
  const line = $('split-line');
  const v = state.values;
  line.hidden = !v.SHOW_SPLIT_VIEW || $('before').checked;
  const at = `${v.SPLIT_VIEW_PERCENT}%`;
  const vertical = v.SPLIT_VIEW_LAYOUT === 2; // "Vertical": the left part corrected
  Object.assign(line.style, vertical
    ? { left: at, top: '0', width: '1px', height: '100%' }
    : { left: '0', top: at, width: '100%', height: '1px' });
}

// ---- Curves ----

const curveViews = {};

function buildCurves() {
  for (const c of CURVES) {
    const heading = document.createElement('h2');
    heading.textContent = c[0].toUpperCase() + c.slice(1);
    const view = svg('svg', { id: `curve-${c}`, viewBox: '-6 -6 268 268' });
    const cell = document.createElement('div');
    view.append(
      svg('rect', { x: 0, y: 0, width: 255, height: 255, fill: '#161616', stroke: '#444' }),
      svg('path', { class: 'histogram', fill: COLOURS[c], 'fill-opacity': 0.3 }),
      svg('line', { x1: 0, y1: 255, x2: 255, y2: 0, stroke: '#333' }),
      svg('polyline', { class: 'curve', fill: 'none', stroke: COLOURS[c], 'stroke-width': 1.5 }),
      svg('g', { class: 'points' }));
    curveViews[c] = view;
    attachCurveEditing(c, view);
    cell.append(heading, view);
    $('curves').append(cell);
  }
}

function curveCoordinates(view, event) {
  const point = view.createSVGPoint();
  point.x = event.clientX;
  point.y = event.clientY;
  const local = point.matrixTransform(view.getScreenCTM().inverse());
  return [local.x, 255 - local.y];
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The point within reach of (x, y), in curve units; -1 when none is.
function pointNear(c, x, y) {
  let best = -1;
  let bestDistance = 8;
  state.points[c].forEach(([px, py], i) => {
    const distance = Math.hypot(px - x, py - y);
    if (distance <= bestDistance) {
      best = i;
      bestDistance = distance;
    }
  });
  return best;
}

function attachCurveEditing(c, view) {
  let drag = null; // { index, leaving }
  // The click that ends a press on a point adds nothing.
  let pressedPoint = false;

  view.addEventListener('pointerdown', (event) => {
    const i = pointNear(c, ...curveCoordinates(view, event));
    if (i < 0) return;
    drag = { index: i, leaving: false };
    pressedPoint = true;
    view.setPointerCapture(event.pointerId);
    event.preventDefault();
  });
  view.addEventListener('pointermove', (event) => {
    if (!drag) return;
    const points = state.points[c];
    const i = drag.index;
    const [x, y] = curveCoordinates(view, event);
    const end = i === 0 || i === points.length - 1;
    drag.leaving = !end && (x < -REMOVE_MARGIN || x > 255 + REMOVE_MARGIN ||
                            y < -REMOVE_MARGIN || y > 255 + REMOVE_MARGIN);
    // X stays strictly between the neighbours' on the whole-number grid.
    const low = i > 0 ? points[i - 1][0] + 1 : 0;
    const high = i < points.length - 1 ? points[i + 1][0] - 1 : 255;
    const next = [clamp(Math.round(x), low, high), clamp(Math.round(y), 0, 255)];
    const moved = next[0] !== points[i][0] || next[1] !== points[i][1];
    points[i] = next;
    drawCurve(c, drag);
    if (moved) changed();
  });
  const finish = () => {
    if (drag && drag.leaving) {
      state.points[c].splice(drag.index, 1);
      changed();
    }
    drag = null;
    drawCurve(c, null);
  };
  view.addEventListener('pointerup', finish);
  view.addEventListener('pointercancel', finish);
  view.addEventListener('click', (event) => {
    if (pressedPoint) {
      pressedPoint = false;
      return;
    }
    const points = state.points[c];
    if (points.length >= MAX_POINTS) {
      showMessage(`${c} curve: at most ${MAX_POINTS} points`);
      return;
    }
    const [x, y] = curveCoordinates(view, event).map((v) => clamp(Math.round(v), 0, 255));
    if (points.some((p) => p[0] === x)) return;
    points.push([x, y]);
    points.sort((a, b) => a[0] - b[0]);
    drawCurve(c, null);
    changed();
  });
  view.addEventListener('dblclick', (event) => {
    const points = state.points[c];
    const i = pointNear(c, ...curveCoordinates(view, event));
    if (i <= 0 || i === points.length - 1) return; // the end points stay
    points.splice(i, 1);
    drawCurve(c, null);
    changed();
  });
}

function histogramPath(counts) {
  const log = $('histogram-scale').value === 'log';
  const scaled = counts.map((n) => (log ? Math.log1p(n) : n));
  const top = Math.max(...scaled, 1);
  let d = 'M0,255';
  scaled.forEach((v, i) => {
    const h = (255 * v) / top;
    d += `L${(i * 255) / 255},${255 - h}L${((i + 1) * 255) / 256},${255 - h}`;
  });
  return d + 'L255,255Z';
}

function drawCurve(c, drag) {
  const view = curveViews[c];
  const counts = state.histograms[c];
  if (counts) view.querySelector('.histogram').setAttribute('d', histogramPath(counts));
  const samples = state.samples[c] || [];
  const n = samples.length;
  view.querySelector('.curve').setAttribute(
    'points',
    samples.map((v, i) => `${((i * 255) / (n - 1)).toFixed(2)},${(255 - v).toFixed(2)}`).join(' '));
  // The circles are kept, not made anew, so that a press stays on its element.
  const group = view.querySelector('.points');
  const points = state.points[c];
  while (group.children.length > points.length) group.lastChild.remove();
  while (group.children.length < points.length)
    group.append(svg('circle', { class: 'point', r: 5, fill: COLOURS[c] }));
  points.forEach(([x, y], i) => {
    const circle = group.children[i];
    circle.setAttribute('cx', x);
    circle.setAttribute('cy', 255 - y);
    circle.classList.toggle('leaving', Boolean(drag && drag.index === i && drag.leaving));
  });
}

function drawCurves() {
  for (const c of CURVES) drawCurve(c, null);
}

// ---- Every other parameter, in its groups ----

const controlInputs = {};

function displayName(p) {
  if (p.type === 'checkbox') return p.label || p.name;
  if (p.name.trim()) return p.name;
  return p.symbol.toLowerCase().replace(/_/g, ' ');
}

function controlFor(p) {
  const row = document.createElement('div');
  row.className = 'row';
  const label = document.createElement('label');
  label.textContent = displayName(p);
  row.append(label);
  const set = (value) => {
    state.values[p.symbol] = value;
    if (p.symbol.startsWith('HUE_')) drawHueStrip();
    changed();
  };
  if (p.type === 'slider') {
    const range = document.createElement('input');
    Object.assign(range, { type: 'range', min: p.min, max: p.max, step: 'any' });
    const number = document.createElement('input');
    Object.assign(number, { type: 'number', min: p.min, max: p.max, step: 'any' });
    number.id = `param-${p.symbol}`;
    range.addEventListener('input', () => {
      number.value = range.value;
      set(Number(range.value));
    });
    number.addEventListener('change', () => {
      if (number.value === '') return;
      range.value = number.value;
      set(Number(number.value));
    });
    row.append(range, number);
    controlInputs[p.symbol] = (v) => {
      range.value = v;
      number.value = v;
    };
  } else if (p.type === 'popup') {
    const select = document.createElement('select');
    select.id = `param-${p.symbol}`;
    p.choices.forEach((choice, i) => select.append(new Option(choice, i + 1)));
    select.addEventListener('change', () => set(Number(select.value)));
    row.append(select, document.createElement('span'));
    controlInputs[p.symbol] = (v) => (select.value = String(v));
  } else {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.id = `param-${p.symbol}`;
    box.addEventListener('change', () => set(box.checked ? 1 : 0));
    row.append(box, document.createElement('span'));
    controlInputs[p.symbol] = (v) => (box.checked = v !== 0);
  }
  label.htmlFor = `param-${p.symbol}`;
  return row;
}

function buildControls() {
  const stack = [$('controls')];
  for (const p of state.parameters) {
    const parent = stack[stack.length - 1];
    if (p.type === 'groupStart') {
      const set = document.createElement('fieldset');
      // A group inside one of the same name (or of none) adds no frame of its own.
      const outer = parent.querySelector(':scope > legend');
      if (!p.name.trim() || (outer && outer.textContent === p.name)) set.className = 'flat';
      else {
        const legend = document.createElement('legend');
        legend.textContent = p.name;
        set.append(legend);
      }
      if (p.symbol === 'HUE_SUBGROUP_START') {
        const strip = document.createElement('canvas');
        strip.className = 'hue-strip';
        strip.id = 'hue-strip';
        strip.width = 300;
        strip.height = 24;
        strip.title =
          'Drag a threshold of the hue window on the upper half, a softness on the lower half';
        attachHueDragging(strip);
        set.append(strip);
      }
      parent.append(set);
      stack.push(set);
    } else if (p.type === 'groupEnd') {
      const done = stack.pop();
      if (!done.querySelector('.row')) done.remove(); // the curves' group: drawn above
    } else if (!CURVE_POINT.test(p.symbol) && ['slider', 'popup', 'checkbox'].includes(p.type)) {
      parent.append(controlFor(p));
    }
  }
}

function showControlValues() {
  for (const [symbol, show] of Object.entries(controlInputs)) show(state.values[symbol]);
  drawHueStrip();
}

// The hue circle (0 is red) with the qualifier's hue window: full between the thresholds,
// fading over the softnesses.
function drawHueStrip() {
  const strip = $('hue-strip');
  if (!strip || state.values.HUE_START_THRESHOLD === undefined) return;
  const g = strip.getContext('2d');
  const w = strip.width;
  const h = strip.height;
  for (let x = 0; x < w; x += 1) {
    g.fillStyle = `hsl(${(360 * x) / w}, 90%, 50%)`;
    g.fillRect(x, 0, 1, h);
  }
  const v = state.values;
  const start = v.HUE_START_THRESHOLD;
  const end = v.HUE_END_THRESHOLD;
  const inside = (t) => (start <= end ? t >= start && t <= end : t >= start || t <= end);
  g.fillStyle = 'rgba(0, 0, 0, 0.65)';
  for (let x = 0; x < w; x += 1) if (!inside((100 * x) / w)) g.fillRect(x, 0, 1, h);
  g.strokeStyle = '#fff';
  for (const [t, soft] of [[start, -v.HUE_START_SOFTNESS], [end, v.HUE_END_SOFTNESS]]) {
    const x = (w * t) / 100;
    g.beginPath();
    g.moveTo(x, 0);
    g.lineTo(x + (w * soft) / 100, h);
    g.stroke();
  }
}

// Dragging on the strip's upper half moves the nearer of the two hue thresholds; on its lower
// half, the nearer end of a softness ramp (drawn as the foot of the slanted line).
function attachHueDragging(strip) {
  let symbol = null;
  const at = (event) => {
    const box = strip.getBoundingClientRect();
    return clamp((100 * (event.clientX - box.left)) / box.width, 0, 100);
  };
  const valueAt = (t) => {
    const v = state.values;
    if (symbol === 'HUE_START_SOFTNESS') return clamp(v.HUE_START_THRESHOLD - t, 0, 100);
    if (symbol === 'HUE_END_SOFTNESS') return clamp(t - v.HUE_END_THRESHOLD, 0, 100);
    return t;
  };
  const move = (event) => {
    const value = Math.round(valueAt(at(event)) * 10) / 10;
    if (state.values[symbol] === value) return;
    state.values[symbol] = value;
    controlInputs[symbol](value);
    drawHueStrip();
    changed();
  };
  strip.addEventListener('pointerdown', (event) => {
    const t = at(event);
    const v = state.values;
    const box = strip.getBoundingClientRect();
    const lower = event.clientY - box.top > box.height / 2;
    const start = lower ? v.HUE_START_THRESHOLD - v.HUE_START_SOFTNESS : v.HUE_START_THRESHOLD;
    const end = lower ? v.HUE_END_THRESHOLD + v.HUE_END_SOFTNESS : v.HUE_END_THRESHOLD;
    const nearStart = Math.abs(t - start) <= Math.abs(t - end);
    symbol = `HUE_${nearStart ? 'START' : 'END'}_${lower ? 'SOFTNESS' : 'THRESHOLD'}`;
    strip.setPointerCapture(event.pointerId);
    move(event);
  });
  strip.addEventListener('pointermove', (event) => symbol && move(event));
  const stop = () => (symbol = null);
  strip.addEventListener('pointerup', stop);
  strip.addEventListener('pointercancel', stop);
}

// ---- A bad value: the server's message, and the field marked ----

function markInvalid(symbol) {
  for (const input of document.querySelectorAll('#controls input.invalid'))
    input.classList.remove('invalid');
  if (symbol) $(`param-${symbol}`)?.classList.add('invalid');
}

// ---- Looks in and out ----

async function loadLook(file) {
  // A preset is a whole look; a curve file holds curves only and keeps everything else.
  const base = /\.acv$/i.test(file.name) ? presetText() : '{}';
  const form = new FormData();
  form.append('look', new Blob([base], { type: 'application/json' }), 'look.json');
  form.append('file', file, file.name);
  try {
    const response = await post('/api/import', form);
    adopt(await response.json());
    changed();
  } catch (error) {
    showMessage(error.message);
  }
}

function offerDownload(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function downloadFrame() {
  try {
    const response = await post(`/api/export?frame=${state.frame}`, presetText());
    const name = /filename="([^"]+)"/.exec(response.headers.get('Content-Disposition'));
    offerDownload(await response.blob(), name ? name[1] : 'graded');
  } catch (error) {
    showMessage(error.message);
  }
}

async function start() {
  const session = await getJson('/api/session');
  state.source = session.source;
  state.parameters = session.parameters;
  state.histograms = session.histograms;
  for (const p of valueParameters()) state.values[p.symbol] = p.default;
  $('source-name').textContent = `${session.source.name}, ${session.source.width}×${session.source.height}`;
  buildCurves();
  buildControls();
  adopt(session.look);
  $('before').addEventListener('change', changed);
  if (session.source.frames > 1) {
    $('frame-control').hidden = false;
    $('frame').max = session.source.frames - 1;
    $('frame').addEventListener('input', () => {
      state.frame = Number($('frame').value);
      $('frame-number').value = state.frame;
      changed();
    });
  }
  $('histogram-scale').addEventListener('change', drawCurves);
  $('load-look').addEventListener('change', (event) => {
    if (event.target.files.length) loadLook(event.target.files[0]);
    event.target.value = '';
  });
  $('save-look').addEventListener('click', () =>
    offerDownload(new Blob([presetText()], { type: 'application/json' }), 'look.json'));
  $('download-frame').addEventListener('click', downloadFrame);
  window.addEventListener('resize', changed);
  changed();
}

start().catch((error) => showMessage(error.message));
