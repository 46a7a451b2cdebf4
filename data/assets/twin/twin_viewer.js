// The 3D model page, for now a bridge: it lists the manifest's links as
// pickable elements and reports picks; it draws no geometry yet.
(function () {
  'use strict';

  const list = document.getElementById('elements');
  const messageLine = document.getElementById('message');
  const modeLine = document.getElementById('mode');
  const state = {config: null, links: [], selectedGuid: null, openCount: 0};

  function post(message) {
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.twinViewerEvent;
    if (handler) handler.postMessage(message);
  }

  function showMessage(text) {
    messageLine.textContent = text;
    messageLine.hidden = !text;
  }

  // What a pick passes on of its link, each member only when it has the type
  // the application reads (a wrong one would void the whole report).
  const textMembers = ['name', 'kind', 'colour', 'unit', 'storey', 'componentId', 'fileId', 'focusLineItemId'];
  const listMembers = ['lineItemIds', 'measurementIds', 'materialNames', 'assumed'];
  const objectListMembers = ['marks', 'planes', 'figures'];

  function detailsOf(link) {
    const out = {};
    for (const key of textMembers) if (typeof link[key] === 'string') out[key] = link[key];
    for (const key of listMembers) {
      if (Array.isArray(link[key])) out[key] = link[key].filter((v) => typeof v === 'string');
    }
    for (const key of objectListMembers) {
      if (Array.isArray(link[key])) out[key] = link[key].filter((v) => v && typeof v === 'object' && !Array.isArray(v));
    }
    if (typeof link.value === 'number' && isFinite(link.value)) out.value = link.value;
    if (Number.isInteger(link.page)) out.page = link.page;
    if (link.face && typeof link.face === 'object' && !Array.isArray(link.face)) out.face = link.face;
    if (link.editable && typeof link.editable === 'object' && !Array.isArray(link.editable)) out.editable = link.editable;
    return out;
  }

  function linksOf(manifest) {
    const links = manifest && Array.isArray(manifest.links) ? manifest.links : [];
    return links.filter((l) => l && typeof l.guid === 'string' && l.guid)
                .map((l) => ({guid: l.guid, markId: typeof l.markId === 'string' ? l.markId : null,
                              lineItemIds: Array.isArray(l.lineItemIds) ? l.lineItemIds.map(String) : [],
                              details: detailsOf(l)}));
  }

  function planesOf(manifest) {
    const planes = manifest && Array.isArray(manifest.planes) ? manifest.planes : [];
    return planes.filter((p) => p && typeof p === 'object' && typeof p.tag === 'string')
                 .map((p) => {
                   const out = {tag: p.tag};
                   if (typeof p.aboveM2 === 'number' && isFinite(p.aboveM2)) out.aboveM2 = p.aboveM2;
                   if (typeof p.belowM2 === 'number' && isFinite(p.belowM2)) out.belowM2 = p.belowM2;
                   return out;
                 });
  }

  function render() {
    list.textContent = '';
    for (const link of state.links) {
      const item = document.createElement('li');
      item.setAttribute('role', 'option');
      item.setAttribute('aria-selected', link.guid === state.selectedGuid ? 'true' : 'false');
      const name = document.createElement('span');
      // Plain text: a name is the service's data, never markup.
      name.textContent = link.details.name || link.guid;
      const mark = document.createElement('span');
      mark.className = 'mark';
      mark.textContent = link.markId || '';
      item.append(name, mark);
      item.addEventListener('click', () => pick(link));
      list.appendChild(item);
    }
  }

  function select(guid) {
    state.selectedGuid = guid;
    render();
  }

  function pick(link) {
    select(link.guid);
    const message = Object.assign({}, link.details, {type: 'twin-viewer-select', guid: link.guid});
    if (link.markId) message.markId = link.markId;
    post(message);
  }

  async function open(config) {
    const run = ++state.openCount;
    state.config = config && typeof config === 'object' ? config : {};
    const theme = state.config.theme || {};
    for (const name of Object.keys(theme)) {
      if (typeof theme[name] === 'string') document.body.style.setProperty('--' + name, theme[name]);
    }
    state.links = [];
    render();
    showMessage('Loading model…');
    let manifest;
    try {
      const headers = {};
      if (typeof state.config.authorization === 'string') headers.Authorization = state.config.authorization;
      const response = await fetch(String(state.config.manifestUrl || ''), {headers, credentials: 'omit'});
      if (!response.ok) throw new Error('HTTP ' + response.status);
      manifest = await response.json();
    } catch (error) {
      if (run !== state.openCount) return;
      showMessage('The model could not be loaded.');
      post({type: 'twin-viewer-error', message: error && error.message ? error.message : String(error), nothingBuilt: true});
      return;
    }
    if (run !== state.openCount) return;
    state.links = linksOf(manifest);
    showMessage(state.links.length ? '' : 'The model has no elements yet.');
    render();
    post({type: 'twin-viewer-ready', elements: new Set(state.links.map((l) => l.guid)).size, planes: planesOf(manifest)});
  }

  window.twinViewer = {
    // Gives nothing back: the application reads no promise.
    open: (config) => { open(config); },
    reload: () => { if (state.config) open(state.config); },
    setMode: (mode) => { modeLine.textContent = mode === '2d' ? 'Plan' : 'Model'; },
    selectByGuid: (guid) => select(typeof guid === 'string' ? guid : null),
    selectByLineItem: (id) => {
      const link = state.links.find((l) => l.lineItemIds.includes(String(id)));
      select(link ? link.guid : null);
    },
    clearSelection: () => select(null),
  };
})();
