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
  defaults: null, // the effect's own look: values and points
  selected: null, // { curve, index }: the point the keys and the fields act on
  pick: null, // the picker's last answer for a pixel
  oneToOne: false,
};
// Read by the browser tests: renders shown, and the time from a change to its preview.
const editor = (window.editor = {
  previews: 0,
  scopesDrawn: 0,
  latencies: [],
  presetText,
  points: () => state.points,
  idle: () => !busy && !pending && !probing,
  pick: () => state.pick,
  selected: () => state.selected,
});

const $ = (id) => document.getElementById(id);
const action = (name) => document.querySelector(`[data-action="${name}"]`);
const field = (name) => document.querySelector(`[data-field="${name}"]`);
const scope = (name) => document.querySelector(`[data-scope="${name}"]`);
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

// A preview that a newer one (of this page or another) took the place of: asked again.
class Superseded extends Error {}

// Every request of the page goes through here, so that what each must carry is said once.
async function request(url, options = {}) {
  const headers = { ...(options.headers || {}), 'X-Editor-Token': TOKEN };
  const response = await fetch(url, { ...options, headers });
  if (!response.ok) {
    const text = await response.text();
    throw response.status === 409 ? new Superseded(text) : new Error(text);
  }
  return response;
}

const post = (url, body) => request(url, { method: 'POST', body });
const getJson = async (url) => (await request(url)).json();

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

// ---- Undo and redo: snapshots of the look (points and values) ----

const history = { undo: [], redo: [], committed: null, key: null };

function snapshot() {
  return JSON.stringify({ points: state.points, values: state.values });
}

function recordStep(key) {
  const now = snapshot();
  if (now === history.committed) return;
  // A gesture's later changes replace its step: the look before it is already kept.
  if (!key || key !== history.key) {
    history.undo.push(history.committed);
    history.redo.length = 0;
  }
  history.committed = now;
  history.key = key || null;
  showHistoryButtons();
}

let gestures = 0;
const gestureKey = (name) => `${name}#${++gestures}`;

function restore(text) {
  history.committed = text;
  history.key = null;
  const look = JSON.parse(text);
  state.points = look.points;
  Object.assign(state.values, look.values);
  selectPoint(null);
  showControlValues();
  drawCurves();
  showHistoryButtons();
  changed();
}

function undo() {
  if (!history.undo.length) return;
  history.redo.push(history.committed);
  restore(history.undo.pop());
}

function redo() {
  if (!history.redo.length) return;
  history.undo.push(history.committed);
  restore(history.redo.pop());
}

function showHistoryButtons() {
  action('undo').disabled = !history.undo.length;
  action('redo').disabled = !history.redo.length;
}

// ---- Rendering, one round at a time ----

let pending = false;
let busy = false;
let firstChange = null;

// stepKey: changes of one gesture (a drag, a slider's travel) carry the same key and make one
// undo step; a change without one is a step of its own.
function changed(stepKey) {
  recordStep(stepKey);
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
  if (state.oneToOne) return state.source.width; // the server never enlarges
  const asked = Number(new URLSearchParams(location.search).get('width'));
  if (asked > 0) return asked;
  return Math.max(64, Math.round($('viewer').clientWidth * (window.devicePixelRatio || 1)));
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
    drawInputHistogram();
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
  // The scopes show the graded picture; drawn after this round, so that the next one is
  // already on its way.
  if (graded) scheduleScopes(pixels, width, height);
  showSplitLine();
  markInvalid(null);
  showMessage('');
  editor.previews += 1;
  // The picked pixel's marks follow the look.
  if (state.pick && picking()) hover({ x: state.pick.x, y: state.pick.y });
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
      svg('g', { class: 'pick-marks' }),
      svg('g', { class: 'points' }));
    const reset = document.createElement('button');
    reset.type = 'button';
    reset.textContent = 'Reset';
    reset.title = `The ${c} curve back to the effect's default`;
    reset.dataset.action = 'reset-curve';
    reset.dataset.curve = c;
    reset.addEventListener('click', () => resetCurve(c));
    heading.append(' ', reset);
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
    drag = { index: i, leaving: false, key: gestureKey(`drag-${c}`) };
    selectPoint({ curve: c, index: i });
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
    if (moved) {
      showPointFields();
      changed(drag.key);
    }
  });
  const finish = () => {
    if (drag && drag.leaving) {
      state.points[c].splice(drag.index, 1);
      selectPoint(null);
      changed(drag.key);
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
    selectPoint({ curve: c, index: points.findIndex((p) => p[0] === x) });
    changed();
  });
  view.addEventListener('dblclick', (event) => {
    const points = state.points[c];
    const i = pointNear(c, ...curveCoordinates(view, event));
    if (i <= 0 || i === points.length - 1) return; // the end points stay
    points.splice(i, 1);
    selectPoint(null);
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
  const selected = state.selected && state.selected.curve === c ? state.selected.index : -1;
  points.forEach(([x, y], i) => {
    const circle = group.children[i];
    circle.setAttribute('cx', x);
    circle.setAttribute('cy', 255 - y);
    circle.classList.toggle('leaving', Boolean(drag && drag.index === i && drag.leaving));
    circle.classList.toggle('selected', i === selected);
  });
  drawPickMarks(c);
}

// The picked pixel on a curve: each channel's value in and out of its own curve, and on the
// master curve, the channel curves' outputs in and the final values out.
function drawPickMarks(c) {
  const group = curveViews[c].querySelector('.pick-marks');
  group.replaceChildren();
  if (!state.pick) return;
  const marks = state.pick.channels
    .map((v, k) => ({ channel: CURVES[k + 1], ...v }))
    .filter((v) => c === 'master' || v.channel === c)
    .map((v) => c === 'master' ? [v.channelCurve.float, v.masterCurve.float, v.channel]
                               : [v.input.float, v.channelCurve.float, v.channel]);
  for (const [input, output, channel] of marks) {
    const x = 255 * input;
    const y = 255 - 255 * output;
    group.append(
      svg('line', { x1: x, y1: 255, x2: x, y2: y, stroke: COLOURS[channel], 'stroke-dasharray': '3 2' }),
      svg('circle', { cx: x, cy: y, r: 4, fill: 'none', stroke: COLOURS[channel], 'stroke-width': 1.5 }));
  }
}

// ---- The selected point: keys and typed coordinates ----

function selectPoint(selection) {
  state.selected = selection;
  drawCurves();
  showPointFields();
}

function showPointFields() {
  const s = state.selected;
  const point = s && state.points[s.curve][s.index];
  for (const [name, k] of [['point-x', 0], ['point-y', 1]]) {
    const input = field(name);
    input.disabled = !point;
    input.classList.remove('invalid');
    if (document.activeElement !== input) input.value = point ? String(point[k]) : '';
  }
  $('point-name').textContent = point ? `${s.curve} ${s.index + 1}` : '—';
}

// Where X may go: strictly between the neighbours', on the whole-number grid.
function xLimits(c, i) {
  const points = state.points[c];
  return [i > 0 ? points[i - 1][0] + 1 : 0, i < points.length - 1 ? points[i + 1][0] - 1 : 255];
}

function movePoint(dx, dy) {
  const { curve, index } = state.selected;
  const point = state.points[curve][index];
  const [low, high] = xLimits(curve, index);
  const next = [clamp(point[0] + dx, low, high), clamp(point[1] + dy, 0, 255)];
  if (next[0] === point[0] && next[1] === point[1]) return;
  state.points[curve][index] = next;
  drawCurve(curve, null);
  showPointFields();
  changed();
}

function removeSelectedPoint() {
  const { curve, index } = state.selected;
  const points = state.points[curve];
  if (index === 0 || index === points.length - 1) return; // the end points stay
  points.splice(index, 1);
  selectPoint({ curve, index: index - 1 });
  changed();
}

// Tab walks the points of every curve in order, Shift+Tab back.
function walkPoints(step) {
  const all = CURVES.flatMap((c) => state.points[c].map((_, index) => ({ curve: c, index })));
  if (!all.length) return;
  const s = state.selected;
  const at = s ? all.findIndex((p) => p.curve === s.curve && p.index === s.index) : -1;
  selectPoint(all[(at + step + all.length) % all.length]);
}

// A typed coordinate is read by the server as --set reads NAME=VALUE, so that a bad one gets
// the command line's own message.
async function typeCoordinate(k, input) {
  const s = state.selected;
  if (!s) return;
  const symbol = `${s.curve.toUpperCase()}_POINT${s.index + 1}_${k ? 'Y' : 'X'}`;
  try {
    const { value } = await (await post('/api/check-set', `${symbol}=${input.value.trim()}`)).json();
    const point = state.points[s.curve][s.index];
    if (!point) return;
    if (k === 0) {
      const [low, high] = xLimits(s.curve, s.index);
      if (value < low || value > high)
        throw new Error(`${symbol} = ${value}: expected ${low} to ${high}, between the points beside it`);
    }
    point[k] = value;
    input.classList.remove('invalid');
    showMessage('');
    drawCurve(s.curve, null);
    changed();
  } catch (error) {
    showMessage(error.message);
    input.classList.add('invalid');
  }
}

function attachPointFields() {
  for (const [name, k] of [['point-x', 0], ['point-y', 1]]) {
    const input = field(name);
    input.addEventListener('change', () => typeCoordinate(k, input));
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') input.blur();
      if (event.key === 'Escape') {
        input.blur();
        showPointFields();
      }
    });
  }
}

function attachKeys() {
  document.addEventListener('keydown', (event) => {
    // Text fields keep their own undo; any form control keeps its own keys.
    const typing = event.target.closest('input[type=text], input[type=number], textarea');
    const control = event.target.closest('input, select, textarea');
    const key = event.key.toLowerCase();
    if (event.ctrlKey || event.metaKey) {
      if (typing) return;
      if (key === 'z' || key === 'y') {
        event.preventDefault();
        if (key === 'y' || event.shiftKey) redo();
        else undo();
      }
      return;
    }
    if (control || !state.selected || event.altKey) return;
    const step = event.shiftKey ? 10 : 1;
    const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, step],
                    ArrowDown: [0, -step] };
    if (moves[event.key]) movePoint(...moves[event.key]);
    else if (event.key === 'Delete' || event.key === 'Backspace') removeSelectedPoint();
    else if (event.key === 'Tab') walkPoints(event.shiftKey ? -1 : 1);
    else if (event.key === 'Escape') selectPoint(null);
    else return;
    event.preventDefault();
  });
}

// ---- Reset to the effect's defaults ----

const copyPoints = (points) => points.map(([x, y]) => [x, y]);

function resetCurve(c) {
  state.points[c] = copyPoints(state.defaults.points[c]);
  selectPoint(null);
  changed();
}

function resetLook() {
  Object.assign(state.values, state.defaults.values);
  for (const c of CURVES) state.points[c] = copyPoints(state.defaults.points[c]);
  selectPoint(null);
  showControlValues();
  changed();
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
  const set = (value, stepKey) => {
    state.values[p.symbol] = value;
    drawWindowStrips();
    changed(stepKey);
  };
  if (p.type === 'slider') {
    const range = document.createElement('input');
    Object.assign(range, { type: 'range', min: p.min, max: p.max, step: 'any' });
    const number = document.createElement('input');
    Object.assign(number, { type: 'number', min: p.min, max: p.max, step: 'any' });
    number.id = `param-${p.symbol}`;
    // One travel of the slider is one undo step: it ends with the change event.
    let travel = null;
    range.addEventListener('input', () => {
      number.value = range.value;
      travel = travel || gestureKey(`slider-${p.symbol}`);
      set(Number(range.value), travel);
    });
    range.addEventListener('change', () => (travel = null));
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
      const windowKind = WINDOWS.find((kind) => p.symbol === `${kind}_SUBGROUP_START`);
      if (windowKind) {
        const strip = document.createElement('canvas');
        strip.className = 'window-strip';
        strip.id = `${windowKind.toLowerCase()}-strip`;
        strip.width = 300;
        strip.height = 24;
        strip.title = `Drag a threshold of the ${windowKind.toLowerCase()} window on the upper half, ` +
          'a softness on the lower half';
        attachWindowDragging(strip, windowKind);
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
  drawWindowStrips();
}

// The qualifier's three windows, each drawn on a strip of its scale: full between the
// thresholds, fading over the softnesses.
const WINDOWS = ['HUE', 'SATURATION', 'LUMA'];

// The colour at t (0..100) of a strip. The hue thresholds are counted from HUE_OFFSET's turn
// of the circle, whose 0 is red.
function stripColour(kind, t) {
  if (kind === 'HUE') {
    const turn = (((t / 100 - state.values.HUE_OFFSET) % 1) + 1) % 1;
    return `hsl(${360 * turn}, 90%, 50%)`;
  }
  if (kind === 'SATURATION') return `hsl(0, ${t}%, 50%)`;
  const level = Math.round((255 * t) / 100);
  return `rgb(${level}, ${level}, ${level})`;
}

function drawWindowStrips() {
  for (const kind of WINDOWS) drawWindowStrip(kind);
}

function drawWindowStrip(kind) {
  const strip = $(`${kind.toLowerCase()}-strip`);
  if (!strip || state.values[`${kind}_START_THRESHOLD`] === undefined) return;
  const g = strip.getContext('2d');
  const w = strip.width;
  const h = strip.height;
  for (let x = 0; x < w; x += 1) {
    g.fillStyle = stripColour(kind, (100 * x) / w);
    g.fillRect(x, 0, 1, h);
  }
  const v = state.values;
  const start = v[`${kind}_START_THRESHOLD`];
  const end = v[`${kind}_END_THRESHOLD`];
  // A window whose start lies above its end runs through the end of the scale, as the
  // effect counts it.
  const inside = (t) => (start <= end ? t >= start && t <= end : t >= start || t <= end);
  g.fillStyle = 'rgba(0, 0, 0, 0.65)';
  for (let x = 0; x < w; x += 1) if (!inside((100 * x) / w)) g.fillRect(x, 0, 1, h);
  g.strokeStyle = kind === 'LUMA' ? '#f80' : '#fff';
  for (const [t, soft] of [[start, -v[`${kind}_START_SOFTNESS`]], [end, v[`${kind}_END_SOFTNESS`]]]) {
    const x = (w * t) / 100;
    g.beginPath();
    g.moveTo(x, 0);
    g.lineTo(x + (w * soft) / 100, h);
    g.stroke();
  }
}

// Dragging on a strip's upper half moves the nearer of the two thresholds; on its lower half,
// the nearer end of a softness ramp (drawn as the foot of the slanted line).
function attachWindowDragging(strip, kind) {
  let symbol = null;
  let key = null;
  const at = (event) => {
    const box = strip.getBoundingClientRect();
    return clamp((100 * (event.clientX - box.left)) / box.width, 0, 100);
  };
  const valueAt = (t) => {
    const v = state.values;
    if (symbol === `${kind}_START_SOFTNESS`) return clamp(v[`${kind}_START_THRESHOLD`] - t, 0, 100);
    if (symbol === `${kind}_END_SOFTNESS`) return clamp(t - v[`${kind}_END_THRESHOLD`], 0, 100);
    return t;
  };
  const move = (event) => {
    const value = Math.round(valueAt(at(event)) * 10) / 10;
    if (state.values[symbol] === value) return;
    state.values[symbol] = value;
    controlInputs[symbol](value);
    drawWindowStrip(kind);
    changed(key);
  };
  strip.addEventListener('pointerdown', (event) => {
    const t = at(event);
    const v = state.values;
    const box = strip.getBoundingClientRect();
    const lower = event.clientY - box.top > box.height / 2;
    const startAt = v[`${kind}_START_THRESHOLD`] - (lower ? v[`${kind}_START_SOFTNESS`] : 0);
    const endAt = v[`${kind}_END_THRESHOLD`] + (lower ? v[`${kind}_END_SOFTNESS`] : 0);
    const nearStart = Math.abs(t - startAt) <= Math.abs(t - endAt);
    symbol = `${kind}_${nearStart ? 'START' : 'END'}_${lower ? 'SOFTNESS' : 'THRESHOLD'}`;
    key = gestureKey(`strip-${kind}`);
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

// ---- The picker: a pixel of the source at full size, as the effect sees it ----

let probing = false;
let nextProbe = null; // the latest pixel asked for while a probe was under way

const pressed = (name) => action(name).getAttribute('aria-pressed') === 'true';
const picking = () => pressed('picker') || pressed('qualifier-picker');

function togglePressed(name, on) {
  action(name).setAttribute('aria-pressed', String(on));
  $('stage').classList.toggle('picking', picking());
}

// The source's pixel under the pointer: the preview is the source scaled, so a preview pixel
// stands for the source pixels under its centre.
function sourcePixel(event) {
  const canvas = $('preview');
  const box = canvas.getBoundingClientRect();
  const px = Math.floor(((event.clientX - box.left) * canvas.width) / box.width);
  const py = Math.floor(((event.clientY - box.top) * canvas.height) / box.height);
  const { width, height } = state.source;
  return {
    x: clamp(Math.floor(((px + 0.5) * width) / canvas.width), 0, width - 1),
    y: clamp(Math.floor(((py + 0.5) * height) / canvas.height), 0, height - 1),
  };
}

async function probe(pixel) {
  const url = `/api/probe?x=${pixel.x}&y=${pixel.y}&frame=${state.frame}`;
  return (await post(url, presetText())).json();
}

function showPick(pick) {
  state.pick = pick;
  drawCurves();
  const number = (v) => `${String(v['8bit']).padStart(3)} (${v.float.toFixed(4)})`;
  const rows = pick.channels.map((v, k) => `${'RGB'[k]}  in ${number(v.input)}  ` +
    `curve ${number(v.channelCurve)}  master ${number(v.masterCurve)}`);
  const q = pick.qualifier;
  const hue = qualifierHue(q.hue);
  $('pick-readout').textContent = [`pixel (${pick.x}, ${pick.y})`, ...rows,
    `hue ${hue.toFixed(2)}  saturation ${(100 * q.saturation).toFixed(2)}  ` +
    `luma ${(100 * q.luma).toFixed(2)}`].join('\n');
}

// Hovering asks for one pixel at a time; moves made meanwhile ask for the last one only.
async function hover(pixel) {
  nextProbe = pixel;
  if (probing) return;
  probing = true;
  try {
    while (nextProbe) {
      const at = nextProbe;
      nextProbe = null;
      showPick(await probe(at));
    }
  } catch (error) {
    showMessage(error.message);
  } finally {
    probing = false;
  }
}

// The hue measure (turns from red) as the thresholds count it: from HUE_OFFSET's turn.
function qualifierHue(turns) {
  return ((((turns + state.values.HUE_OFFSET) * 100) % 100) + 100) % 100;
}

// Half the width each window gets around a picked colour, and its ramps, in slider units.
const PICK_HALF_WIDTH = { HUE: 3, SATURATION: 8, LUMA: 8 };
const PICK_SOFTNESS = 4;
const round2 = (v) => Math.round(v * 100) / 100;
const wrap100 = (v) => ((v % 100) + 100) % 100;

// The windows around the picked colour, so that it gets full weight; widen keeps the
// windows and stretches each to take in the colour as well.
function setWindows(q, widen) {
  const v = state.values;
  const measures = { HUE: qualifierHue(q.hue), SATURATION: 100 * q.saturation, LUMA: 100 * q.luma };
  for (const kind of WINDOWS) {
    const m = measures[kind];
    const half = PICK_HALF_WIDTH[kind];
    const startSymbol = `${kind}_START_THRESHOLD`;
    const endSymbol = `${kind}_END_THRESHOLD`;
    let start;
    let end;
    if (kind === 'HUE') {
      start = wrap100(m - half);
      end = wrap100(m + half);
      if (widen) {
        const [s, e] = [v[startSymbol], v[endSymbol]];
        const span = wrap100(e - s);
        if (wrap100(m - s) <= span) [start, end] = [s, e];
        // Outside: the window grows at the end nearer the colour.
        else if (wrap100(s - start) <= wrap100(end - e)) end = e;
        else start = s;
      }
    } else {
      start = clamp(m - half, 0, 100);
      end = clamp(m + half, 0, 100);
      if (widen) {
        start = Math.min(start, v[startSymbol]);
        end = Math.max(end, v[endSymbol]);
      }
    }
    v[startSymbol] = round2(start);
    v[endSymbol] = round2(end);
    if (!widen) {
      v[`${kind}_START_SOFTNESS`] = PICK_SOFTNESS;
      v[`${kind}_END_SOFTNESS`] = PICK_SOFTNESS;
    }
  }
  showControlValues();
  changed();
}

async function pickQualifier(pixel, widen) {
  probing = true;
  try {
    const pick = await probe(pixel);
    showPick(pick);
    setWindows(pick.qualifier, widen);
  } catch (error) {
    showMessage(error.message);
  } finally {
    probing = false;
  }
}

// ---- 1:1: the preview at the source's size, panned ----

function attachStage() {
  const stage = $('stage');
  const canvas = $('preview');
  let pan = null;
  canvas.addEventListener('pointermove', (event) => {
    if (pan) {
      stage.scrollLeft = pan.left - (event.clientX - pan.x);
      stage.scrollTop = pan.top - (event.clientY - pan.y);
    } else if (picking()) hover(sourcePixel(event));
  });
  canvas.addEventListener('pointerdown', (event) => {
    if (!state.oneToOne || picking()) return;
    pan = { x: event.clientX, y: event.clientY, left: stage.scrollLeft, top: stage.scrollTop };
    canvas.setPointerCapture(event.pointerId);
  });
  const stop = () => (pan = null);
  canvas.addEventListener('pointerup', stop);
  canvas.addEventListener('pointercancel', stop);
  canvas.addEventListener('click', (event) => {
    if (pressed('qualifier-picker')) pickQualifier(sourcePixel(event), event.shiftKey);
  });
}

function setOneToOne(on) {
  state.oneToOne = on;
  action('one-to-one').setAttribute('aria-pressed', String(on));
  $('stage').classList.toggle('actual-size', on);
  changed();
}

// ---- Scopes of the graded preview ----

let scopeFrame = null;

function scheduleScopes(pixels, width, height) {
  if (scopeFrame) cancelAnimationFrame(scopeFrame.id);
  scopeFrame = { id: requestAnimationFrame(() => drawScopes(pixels, width, height)) };
}

const LUMA = (r, g, b) => 0.299 * r + 0.587 * g + 0.114 * b; // BT.601, as the qualifier's

function drawHistogramScope(canvas, counts) {
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  const log = $('histogram-scale').value === 'log';
  g.globalCompositeOperation = 'lighter';
  for (const c of ['red', 'green', 'blue', 'master']) {
    const scaled = counts[c].map((n) => (log ? Math.log1p(n) : n));
    const top = Math.max(...scaled, 1);
    g.fillStyle = c === 'master' ? 'rgba(200, 200, 200, 0.35)' : COLOURS[c] + '99';
    g.beginPath();
    g.moveTo(0, canvas.height);
    scaled.forEach((v, i) => {
      const x = (i * canvas.width) / 256;
      const y = canvas.height * (1 - v / top);
      g.lineTo(x, y);
      g.lineTo(x + canvas.width / 256, y);
    });
    g.lineTo(canvas.width, canvas.height);
    g.fill();
  }
  g.globalCompositeOperation = 'source-over';
}

function drawScopes(pixels, width, height) {
  scopeFrame = null;
  const counts = { master: new Array(256).fill(0), red: new Array(256).fill(0),
                   green: new Array(256).fill(0), blue: new Array(256).fill(0) };
  const wave = scope('waveform');
  const columns = wave.width;
  const rows = wave.height;
  const cells = new Uint32Array(columns * rows);
  for (let y = 0; y < height; y += 1) {
    let i = y * width * 4;
    for (let x = 0; x < width; x += 1, i += 4) {
      const r = pixels[i];
      const g = pixels[i + 1];
      const b = pixels[i + 2];
      const l = Math.min(255, Math.round(LUMA(r, g, b)));
      counts.red[r] += 1;
      counts.green[g] += 1;
      counts.blue[b] += 1;
      counts.master[l] += 1;
      const column = Math.floor((x * columns) / width);
      cells[(rows - 1 - Math.floor((l * rows) / 256)) * columns + column] += 1;
    }
  }
  drawHistogramScope(scope('output-histogram'), counts);
  // The waveform: each column of the picture as the spread of its lumas, brighter where more
  // pixels share a level.
  const perColumn = (height * width) / columns;
  const image = new ImageData(columns, rows);
  for (let k = 0; k < cells.length; k += 1) {
    const level = cells[k] ? Math.min(255, 40 + Math.round((215 * Math.log1p(cells[k])) / Math.log1p(perColumn / 8))) : 0;
    image.data[4 * k] = level * 0.6;
    image.data[4 * k + 1] = level;
    image.data[4 * k + 2] = level * 0.6;
    image.data[4 * k + 3] = 255;
  }
  wave.getContext('2d').putImageData(image, 0, 0);
  editor.scopesDrawn += 1;
}

function drawInputHistogram() {
  if (state.histograms.master) drawHistogramScope(scope('input-histogram'), state.histograms);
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

async function loadShippedLook(name) {
  if (!name) return;
  try {
    adopt(await getJson(`/api/look?name=${encodeURIComponent(name)}`));
    selectPoint(null);
    changed();
  } catch (error) {
    showMessage(error.message);
  }
}

async function listShippedLooks() {
  const select = action('load-shipped-look');
  for (const name of await getJson('/api/looks')) select.append(new Option(name, name));
  select.addEventListener('change', () => {
    loadShippedLook(select.value);
    select.value = '';
  });
}

async function start() {
  const session = await getJson('/api/session');
  state.source = session.source;
  state.parameters = session.parameters;
  state.histograms = session.histograms;
  for (const p of valueParameters()) state.values[p.symbol] = p.default;
  $('source-name').textContent = `${session.source.name}, ${session.source.width}×${session.source.height}`;
  const defaults = await (await post('/api/evaluate', '{}')).json();
  state.defaults = { values: { ...defaults.values }, points: {} };
  for (const c of CURVES) state.defaults.points[c] = defaults.curves[c].points;
  buildCurves();
  buildControls();
  adopt(session.look);
  history.committed = snapshot();
  attachPointFields();
  attachKeys();
  attachStage();
  drawInputHistogram();
  action('undo').addEventListener('click', undo);
  action('redo').addEventListener('click', redo);
  action('reset').addEventListener('click', resetLook);
  for (const name of ['picker', 'qualifier-picker'])
    action(name).addEventListener('click', () => togglePressed(name, !pressed(name)));
  action('one-to-one').addEventListener('click', () => setOneToOne(!state.oneToOne));
  listShippedLooks().catch((error) => showMessage(error.message));
  $('before').addEventListener('change', () => changed());
  if (session.source.frames > 1) {
    $('frame-control').hidden = false;
    $('frame').max = session.source.frames - 1;
    $('frame').addEventListener('input', () => {
      state.frame = Number($('frame').value);
      $('frame-number').value = state.frame;
      changed();
    });
  }
  $('histogram-scale').addEventListener('change', () => {
    drawCurves();
    drawInputHistogram();
    const canvas = $('preview');
    if (canvas.width > 1) {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      drawScopes(data, canvas.width, canvas.height);
    }
  });
  $('load-look').addEventListener('change', (event) => {
    if (event.target.files.length) loadLook(event.target.files[0]);
    event.target.value = '';
  });
  $('save-look').addEventListener('click', () =>
    offerDownload(new Blob([presetText()], { type: 'application/json' }), 'look.json'));
  $('download-frame').addEventListener('click', downloadFrame);
  window.addEventListener('resize', () => changed());
  changed();
}

start().catch((error) => showMessage(error.message));
