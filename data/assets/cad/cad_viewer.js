// The CAD drawing page: reads the DXF with dxf-parser, draws the shown sheet
// on a canvas and tells the application which sheet it shows.
(function () {
  'use strict';

  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d');
  const sheetBar = document.getElementById('sheets');
  const messageLine = document.getElementById('message');

  const state = {
    drawing: null,
    shapes: [],      // {kind, layer, handle, ...} in drawing units, blocks expanded one level
    sheetIndex: 0,
    path: null,      // Path2D of the shown sheet's visible shapes
    texts: [],
    highlight: null, // Path2D of the located shapes
    zoom: 1, panX: 0, panY: 0,
    frame: null,     // {cx, cy, w, h} the located bounds, in drawing units
    openCount: 0,
  };

  function post(message) {
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.cadViewerEvent;
    if (handler) handler.postMessage(message);
  }

  function colour(name, fallback) {
    const theme = (state.drawing && state.drawing.theme) || {};
    return typeof theme[name] === 'string' ? theme[name] : fallback;
  }

  function showMessage(text) {
    messageLine.textContent = text;
    messageLine.hidden = !text;
  }

  function sheets() {
    const list = state.drawing && Array.isArray(state.drawing.sheets) ? state.drawing.sheets : [];
    return list.length ? list : [null];
  }

  // --- reading -------------------------------------------------------------

  function point(p) { return p && isFinite(p.x) && isFinite(p.y) ? {x: p.x, y: p.y} : null; }

  // Block coordinates are relative to the block's base point.
  function transformer(insert, block) {
    if (!insert) return (p) => p;
    const origin = (block && point(block.position)) || {x: 0, y: 0};
    const base = point(insert.position) || {x: 0, y: 0};
    const sx = isFinite(insert.xScale) ? insert.xScale : 1;
    const sy = isFinite(insert.yScale) ? insert.yScale : 1;
    const angle = (isFinite(insert.rotation) ? insert.rotation : 0) * Math.PI / 180;
    const cos = Math.cos(angle), sin = Math.sin(angle);
    return (p) => {
      const x = (p.x - origin.x) * sx, y = (p.y - origin.y) * sy;
      return {x: base.x + x * cos - y * sin, y: base.y + x * sin + y * cos};
    };
  }

  function polylinePoints(vertices, closed) {
    const out = [];
    for (const v of vertices || []) {
      const p = point(v);
      if (p) out.push(p);
    }
    if (closed && out.length > 2) out.push(out[0]);
    return out;
  }

  // One entity as shapes; an INSERT expands its block once, nested INSERTs inside it are skipped.
  function collect(entity, blocks, insert, into) {
    const map = transformer(insert, insert && blocks && blocks[insert.name]);
    const layer = insert && entity.layer === '0' ? insert.layer : entity.layer;
    const handle = insert ? insert.handle : entity.handle;
    const scale = insert ? Math.abs(isFinite(insert.xScale) ? insert.xScale : 1) : 1;
    switch (entity.type) {
      case 'LINE':
      case 'LWPOLYLINE':
      case 'POLYLINE': {
        const points = polylinePoints(entity.vertices, entity.type !== 'LINE' && entity.shape).map(map);
        if (points.length > 1) into.push({kind: 'path', layer, handle, points});
        break;
      }
      case 'CIRCLE':
      case 'ARC': {
        const c = point(entity.center);
        if (!c || !(entity.radius > 0)) break;
        const start = entity.type === 'ARC' ? entity.startAngle : 0;
        let end = entity.type === 'ARC' ? entity.endAngle : 2 * Math.PI;
        if (end <= start) end += 2 * Math.PI;
        const steps = Math.max(8, Math.ceil((end - start) / (Math.PI / 32)));
        const points = [];
        for (let i = 0; i <= steps; i++) {
          const a = start + (end - start) * i / steps;
          points.push(map({x: c.x + entity.radius * Math.cos(a), y: c.y + entity.radius * Math.sin(a)}));
        }
        into.push({kind: 'path', layer, handle, points});
        break;
      }
      case 'TEXT':
      case 'MTEXT': {
        const at = point(entity.type === 'TEXT' ? entity.startPoint : entity.position);
        const text = typeof entity.text === 'string' ? entity.text.replace(/\\P/g, ' ').replace(/\\[A-Za-z][^;]*;/g, '') : '';
        const height = (entity.type === 'TEXT' ? entity.textHeight : entity.height) || 1;
        if (at && text) into.push({kind: 'text', layer, handle, at: map(at), text, height: height * scale});
        break;
      }
      case 'INSERT': {
        if (insert) break;
        const block = blocks && blocks[entity.name];
        for (const inner of (block && block.entities) || []) collect(inner, blocks, entity, into);
        break;
      }
      default:
        break;
    }
  }

  function read(text) {
    const Parser = window.DxfParser && (window.DxfParser.DxfParser || window.DxfParser.default || window.DxfParser);
    const started = performance.now();
    const dxf = new Parser().parseSync(text);
    const parsed = performance.now();
    if (!dxf || !Array.isArray(dxf.entities)) throw new Error('no entities');
    const shapes = [];
    for (const entity of dxf.entities) collect(entity, dxf.blocks, null, shapes);
    return {shapes, parseMs: parsed - started};
  }

  // --- drawing -------------------------------------------------------------

  function viewBox() {
    const sheet = sheets()[state.sheetIndex];
    if (sheet && sheet.viewWidth > 0 && sheet.viewHeight > 0) {
      return {cx: +sheet.centerX || 0, cy: +sheet.centerY || 0, w: +sheet.viewWidth, h: +sheet.viewHeight};
    }
    let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (const shape of state.shapes) {
      for (const p of shape.points || [shape.at]) {
        if (p.x < minX) minX = p.x;
        if (p.x > maxX) maxX = p.x;
        if (p.y < minY) minY = p.y;
        if (p.y > maxY) maxY = p.y;
      }
    }
    if (!isFinite(minX)) return {cx: 0, cy: 0, w: 1, h: 1};
    return {cx: (minX + maxX) / 2, cy: (minY + maxY) / 2, w: Math.max(maxX - minX, 1e-9), h: Math.max(maxY - minY, 1e-9)};
  }

  function frozenLayers() {
    const sheet = sheets()[state.sheetIndex];
    return new Set(sheet && Array.isArray(sheet.frozenLayers) ? sheet.frozenLayers : []);
  }

  function buildPaths() {
    const frozen = frozenLayers();
    const path = new Path2D();
    const texts = [];
    for (const shape of state.shapes) {
      if (frozen.has(shape.layer)) continue;
      if (shape.kind === 'text') {
        texts.push(shape);
        continue;
      }
      const points = shape.points;
      path.moveTo(points[0].x, points[0].y);
      for (let i = 1; i < points.length; i++) path.lineTo(points[i].x, points[i].y);
    }
    state.path = path;
    state.texts = texts;
  }

  function transform() {
    const box = state.frame || viewBox();
    const width = canvas.width, height = canvas.height;
    const scale = Math.min(width / box.w, height / box.h) * state.zoom;
    // Drawing y grows upwards.
    return {scale, tx: width / 2 + state.panX - box.cx * scale, ty: height / 2 + state.panY + box.cy * scale};
  }

  function draw() {
    const started = performance.now();
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.fillStyle = colour('bg', '#ffffff');
    context.fillRect(0, 0, width, height);
    if (!state.path) return 0;
    const t = transform();
    context.setTransform(t.scale, 0, 0, -t.scale, t.tx, t.ty);
    context.lineWidth = ratio / t.scale;
    context.strokeStyle = colour('fg', '#1f2328');
    context.stroke(state.path);
    if (state.highlight) {
      context.lineWidth = 3 * ratio / t.scale;
      context.strokeStyle = colour('accent', '#0969da');
      context.stroke(state.highlight);
    }
    context.fillStyle = colour('fg', '#1f2328');
    for (const text of state.texts) {
      const size = text.height * t.scale;
      if (size < 2) continue;
      context.setTransform(1, 0, 0, 1, text.at.x * t.scale + t.tx, -text.at.y * t.scale + t.ty);
      context.font = size + 'px sans-serif';
      context.fillText(text.text, 0, 0);
    }
    return performance.now() - started;
  }

  function renderSheetBar() {
    sheetBar.textContent = '';
    const list = sheets();
    if (list.length < 2) return;
    list.forEach((sheet, index) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('role', 'tab');
      button.setAttribute('aria-selected', index === state.sheetIndex ? 'true' : 'false');
      button.textContent = sheet && sheet.name ? String(sheet.name) : 'Sheet ' + (index + 1);
      button.addEventListener('click', () => showSheet(index + 1, true));
      sheetBar.appendChild(button);
    });
  }

  function showSheet(number, report) {
    const count = sheets().length;
    const index = Math.min(Math.max(Math.trunc(+number || 1), 1), count) - 1;
    const changed = index !== state.sheetIndex;
    state.sheetIndex = index;
    state.zoom = 1;
    state.panX = state.panY = 0;
    state.frame = null;
    if (changed || !state.path) buildPaths();
    renderSheetBar();
    draw();
    if (report) post({type: 'cad-viewer-sheet', page: index + 1});
  }

  // --- the application's calls ---------------------------------------------

  async function open(drawing) {
    const run = ++state.openCount;
    state.drawing = drawing && typeof drawing === 'object' ? drawing : {};
    const theme = state.drawing.theme || {};
    for (const name of ['bg', 'fg', 'panel', 'border', 'accent', 'muted']) {
      if (typeof theme[name] === 'string') document.body.style.setProperty('--' + name, theme[name]);
    }
    state.shapes = [];
    state.path = state.highlight = null;
    state.sheetIndex = Math.min(Math.max(Math.trunc(+state.drawing.initialSheet || 1), 1), sheets().length) - 1;
    renderSheetBar();
    draw();
    showMessage('Loading drawing…');
    let text;
    try {
      const headers = {};
      if (typeof state.drawing.authorization === 'string') headers.Authorization = state.drawing.authorization;
      const response = await fetch(String(state.drawing.dxfUrl || ''), {headers, credentials: 'omit'});
      if (!response.ok) throw new Error('HTTP ' + response.status);
      text = await response.text();
    } catch (error) {
      if (run !== state.openCount) return;
      showMessage('The drawing could not be loaded.');
      console.error('drawing fetch failed:', error && error.message ? error.message : String(error));
      return;
    }
    if (run !== state.openCount) return;
    let read_;
    try {
      read_ = read(text);
    } catch (error) {
      showMessage('This drawing could not be read.');
      console.error('drawing could not be read:', error && error.message ? error.message : String(error));
      return;
    }
    state.shapes = read_.shapes;
    showMessage(state.shapes.length ? '' : 'This drawing has nothing to show.');
    const built = performance.now();
    buildPaths();
    const drawMs = (performance.now() - built) + draw();
    window.cadViewer.lastTimings = {parseMs: read_.parseMs, drawMs, shapes: state.shapes.length};
    post({type: 'cad-viewer-sheet', page: state.sheetIndex + 1});
  }

  function sheetOfLocator(locator) {
    if (locator.sheet != null && isFinite(+locator.sheet)) return Math.trunc(+locator.sheet);
    if (typeof locator.sheetName === 'string') {
      const index = sheets().findIndex((s) => s && s.name === locator.sheetName);
      if (index >= 0) return index + 1;
    }
    return state.sheetIndex + 1;
  }

  function focusLocator(locator) {
    if (!locator || typeof locator !== 'object') return;
    showSheet(sheetOfLocator(locator), true);
    const ids = new Set(Array.isArray(locator.entityIds) ? locator.entityIds.map(String) : []);
    const layers = new Set(Array.isArray(locator.layers) ? locator.layers.map(String) : []);
    const highlight = new Path2D();
    let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    let any = false;
    // Framed are the located shapes on the shown sheet; a layer also runs through the other sheets.
    const sheetBox = viewBox();
    const onSheet = (p) => Math.abs(p.x - sheetBox.cx) <= sheetBox.w / 2 && Math.abs(p.y - sheetBox.cy) <= sheetBox.h / 2;
    if (ids.size || layers.size) {
      for (const shape of state.shapes) {
        if (!ids.has(String(shape.handle)) && !layers.has(shape.layer)) continue;
        const points = shape.points || [shape.at];
        highlight.moveTo(points[0].x, points[0].y);
        for (const p of points) highlight.lineTo(p.x, p.y);
        if (!points.every(onSheet)) continue;
        for (const p of points) {
          minX = Math.min(minX, p.x); maxX = Math.max(maxX, p.x);
          minY = Math.min(minY, p.y); maxY = Math.max(maxY, p.y);
        }
        any = true;
      }
    }
    state.highlight = ids.size || layers.size ? highlight : null;
    const b = Array.isArray(locator.bounds) ? locator.bounds.map(Number) : [];
    if (b.length === 4 && b.every(isFinite)) {
      // Normalised to the sheet's view box, from its top left corner.
      const box = viewBox();
      const left = box.cx - box.w / 2, top = box.cy + box.h / 2;
      const x0 = left + Math.min(b[0], b[2]) * box.w, x1 = left + Math.max(b[0], b[2]) * box.w;
      const y0 = top - Math.max(b[1], b[3]) * box.h, y1 = top - Math.min(b[1], b[3]) * box.h;
      state.frame = {cx: (x0 + x1) / 2, cy: (y0 + y1) / 2, w: Math.max(x1 - x0, box.w / 1000), h: Math.max(y1 - y0, box.h / 1000)};
    } else if (any) {
      const pad = Math.max(maxX - minX, maxY - minY, 1e-6) * 0.1;
      state.frame = {cx: (minX + maxX) / 2, cy: (minY + maxY) / 2, w: maxX - minX + 2 * pad, h: maxY - minY + 2 * pad};
    }
    draw();
  }

  function clearLocator() {
    state.highlight = null;
    state.frame = null;
    draw();
  }

  // --- zoom and pan --------------------------------------------------------

  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const ratio = window.devicePixelRatio || 1;
    const factor = Math.exp(-event.deltaY * (event.deltaMode === 1 ? 0.05 : 0.002));
    const zoom = Math.min(Math.max(state.zoom * factor, 0.05), 5000);
    const x = event.offsetX * ratio - canvas.width / 2 - state.panX;
    const y = event.offsetY * ratio - canvas.height / 2 - state.panY;
    state.panX -= x * (zoom / state.zoom - 1);
    state.panY -= y * (zoom / state.zoom - 1);
    state.zoom = zoom;
    draw();
  }, {passive: false});

  let drag = null;
  canvas.addEventListener('pointerdown', (event) => {
    drag = {x: event.clientX, y: event.clientY};
    canvas.setPointerCapture(event.pointerId);
    canvas.classList.add('dragging');
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!drag) return;
    const ratio = window.devicePixelRatio || 1;
    state.panX += (event.clientX - drag.x) * ratio;
    state.panY += (event.clientY - drag.y) * ratio;
    drag = {x: event.clientX, y: event.clientY};
    draw();
  });
  const endDrag = () => { drag = null; canvas.classList.remove('dragging'); };
  canvas.addEventListener('pointerup', endDrag);
  canvas.addEventListener('pointercancel', endDrag);
  window.addEventListener('resize', () => draw());

  window.cadViewer = {
    // Gives nothing back: the application reads no promise.
    open: (drawing) => { open(drawing); },
    setSheet: (n) => showSheet(n, true),
    focusLocator,
    clearLocator,
    lastTimings: null,
  };
  draw();
})();
