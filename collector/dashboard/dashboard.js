// Draws the dashboard's charts from the collector's JSON endpoints. The token comes in the
// address once (?token=...); it is kept in this tab's session storage and sent as a bearer token,
// and dropped from the address bar so that it is not bookmarked or shared by accident. The
// filters (game, version, from, to) live in the address, so a view can be bookmarked and shared.
(function () {
  'use strict';

  const params = new URLSearchParams(window.location.search);
  if (params.has('token')) {
    sessionStorage.setItem('dashboardToken', params.get('token'));
    params.delete('token');
  }
  const token = sessionStorage.getItem('dashboardToken') || '';
  const filterNames = ['game', 'version', 'from', 'to'];
  const form = document.getElementById('filters');
  const status = document.getElementById('status');
  const drawn = {};
  // Per chart: its rows and the sum of their numbers, for tools that compare two views.
  const figures = {};

  const colour = ['#3d7dd8', '#2ea36b', '#d8503d', '#e0a526', '#6a4fc4', '#8a8fa0', '#1aa3b8', '#c44f9a'];
  const integers = { beginAtZero: true, ticks: { precision: 0 } };
  const percent = { beginAtZero: true, max: 100, ticks: { callback: v => v + ' %' } };

  function filters() {
    const out = new URLSearchParams();
    for (const name of filterNames) {
      const value = form.elements[name].value;
      if (value) out.set(name, value);
    }
    return out;
  }

  async function fetchApi(path) {
    const query = filters().toString();
    const response = await fetch(path + (query ? '?' + query : ''), {
      headers: { Authorization: 'Bearer ' + token }, cache: 'no-store'
    });
    if (!response.ok) {
      let why = String(response.status);
      try { why += ': ' + (await response.json()).error; } catch (e) { /* not JSON */ }
      throw new Error(path + ' answered ' + why);
    }
    return response;
  }

  async function downloadCsv(name) {
    const blob = await (await fetchApi('/api/' + name + '.csv')).blob();
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name + '.csv';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  function dataset(label, values, i, extra) {
    return Object.assign({ label: label, data: values, backgroundColor: colour[i % colour.length],
      borderColor: colour[i % colour.length], maxBarThickness: 48 }, extra || {});
  }

  // What each chart draws from its rows: [type, labels, datasets, scales, extra options].
  const charts = {
    active: rows => ['line', rows.map(r => r.day), [dataset('Players', rows.map(r => r.players), 0)], { y: integers }],
    weekly: rows => ['bar', rows.map(r => 'week of ' + r.week), [dataset('Players', rows.map(r => r.players), 4)], { y: integers }],
    new_players: rows => ['bar', rows.map(r => r.day), [dataset('New players', rows.map(r => r.players), 1)], { y: integers }],
    retention: rows => ['line', rows.map(r => r.cohort), [
      dataset('D1 %', rows.map(r => r.d1_pct), 0), dataset('D7 %', rows.map(r => r.d7_pct), 1),
      dataset('D30 %', rows.map(r => r.d30_pct), 2)], { y: percent }],
    session_length: rows => ['bar', rows.map(r => r.bucket), [dataset('Sessions', rows.map(r => r.sessions), 4)], { y: integers }],
    sessions: rows => ['bar', rows.map(r => r.day), [dataset('Sessions', rows.map(r => r.sessions), 6)], { y: integers }],
    funnel: rows => ['bar', rows.map(r => 'Level ' + r.level), [
      dataset('Started', rows.map(r => r.started), 0), dataset('Completed', rows.map(r => r.completed), 1),
      dataset('Failed', rows.map(r => r.failed), 2),
      dataset('Drop-off to next level %', rows.map(r => r.drop_off_pct), 3, { type: 'line', yAxisID: 'y1' })],
      { y: integers, y1: Object.assign({ position: 'right', grid: { drawOnChartArea: false } }, percent) }],
    failures: rows => {
      const levels = [...new Set(rows.map(r => r.level))];
      const reasons = [...new Set(rows.map(r => r.reason))];
      return ['bar', levels.map(l => 'Level ' + l), reasons.map((reason, i) => dataset(reason, levels.map(l => {
        const row = rows.find(r => r.level === l && r.reason === reason);
        return row ? row.count : 0;
      }), i + 2)), { x: { stacked: true }, y: Object.assign({ stacked: true }, integers) }];
    },
    ads: rows => ['bar', rows.map(r => r.network + ' / ' + r.format), [
      dataset('Requests', rows.map(r => r.requests), 5), dataset('Fills', rows.map(r => r.fills), 0),
      dataset('Shows', rows.map(r => r.shows), 1), dataset('Rewards', rows.map(r => r.rewards), 3),
      dataset('Fill rate %', rows.map(r => r.fill_rate_pct), 2, { type: 'line', yAxisID: 'y1', showLine: false, pointRadius: 6 })],
      { y: integers, y1: Object.assign({ position: 'right', grid: { drawOnChartArea: false } }, percent) }],
    errors: rows => ['bar', rows.map(r => r.kind + (r.detail ? ' (' + r.detail + ')' : '')),
      [dataset('Errors', rows.map(r => r.count), 2)], { x: integers }, { indexAxis: 'y' }],
    design: rows => {
      const top = rows.slice(0, 20);
      return ['bar', top.map(r => r.id), [dataset('Events', top.map(r => r.count), 0)], { x: integers }, { indexAxis: 'y' }];
    }
  };

  // The figures under some charts, where a bar cannot show them all.
  const tables = {
    retention: ['cohort', 'players', 'd1_pct', 'd7_pct', 'd30_pct'],
    ads: ['network', 'format', 'requests', 'fills', 'no_fills', 'fill_rate_pct', 'shows', 'failed_shows', 'clicks', 'closes', 'rewards']
  };

  function table(section, rows, columns) {
    const t = document.createElement('table');
    t.className = 'figures';
    const head = t.createTHead().insertRow();
    for (const c of columns) head.appendChild(document.createElement('th')).textContent = c.replace(/_/g, ' ');
    const body = t.createTBody();
    for (const r of rows.slice(0, 12)) {
      const tr = body.insertRow();
      for (const c of columns) tr.insertCell().textContent = r[c] === null ? '–' : String(r[c]);
    }
    section.appendChild(t);
  }

  function build(section) {
    const name = section.dataset.chart;
    const title = document.createElement('div');
    title.className = 'title';
    title.appendChild(section.querySelector('h2'));
    const csv = document.createElement('button');
    csv.className = 'csv';
    csv.type = 'button';
    csv.textContent = 'CSV';
    csv.addEventListener('click', () => downloadCsv(name).catch(e => { status.textContent = e.message; }));
    title.appendChild(csv);
    section.appendChild(title);
    const box = document.createElement('div');
    box.className = 'chart';
    const canvas = document.createElement('canvas');
    canvas.id = name;
    box.appendChild(canvas);
    section.appendChild(box);
    const empty = document.createElement('p');
    empty.className = 'empty';
    empty.textContent = 'No data in this range.';
    empty.hidden = true;
    section.appendChild(empty);
  }

  function draw(section, rows) {
    const name = section.dataset.chart;
    if (drawn[name]) drawn[name].destroy();
    delete drawn[name];
    const old = section.querySelector('table');
    if (old) old.remove();
    let total = 0;
    for (const r of rows) for (const v of Object.values(r)) if (typeof v === 'number') total += v;
    figures[name] = rows.length + ' rows, ' + Math.round(total * 10) / 10;
    const [type, labels, datasets, scales, extra] = charts[name](rows);
    section.querySelector('.empty').hidden = labels.length > 0;
    section.querySelector('.chart').hidden = labels.length === 0;
    if (labels.length === 0) return;
    // Drawn without animation: the first frame is the finished chart.
    const options = Object.assign({ animation: false, responsive: true, maintainAspectRatio: false, scales: scales }, extra || {});
    drawn[name] = new Chart(section.querySelector('canvas'), { type: type, data: { labels: labels, datasets: datasets }, options: options });
    if (tables[name]) table(section, rows, tables[name]);
  }

  // Where each canvas sits on the page, for tools that check the drawn charts in a screenshot.
  function recordLayout() {
    const boxes = {};
    for (const canvas of document.querySelectorAll('canvas')) {
      const r = canvas.getBoundingClientRect();
      boxes[canvas.id] = { x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height };
    }
    boxes.figures = figures;
    document.getElementById('layout').textContent = JSON.stringify(boxes);
  }

  function fillSelect(select, values, chosen) {
    for (const v of values) {
      const option = document.createElement('option');
      option.value = option.textContent = v;
      select.appendChild(option);
    }
    select.value = values.includes(chosen) ? chosen : '';
  }

  async function refresh() {
    const query = filters();
    history.replaceState(null, '', window.location.pathname + (query.toString() ? '?' + query : ''));
    document.body.dataset.ready = 'false';
    const sections = [...document.querySelectorAll('section[data-chart]')];
    const rows = await Promise.all(sections.map(s => fetchApi('/api/' + s.dataset.chart).then(r => r.json())));
    sections.forEach((s, i) => draw(s, rows[i]));
    const scope = [query.get('game') || 'all games', query.get('version') ? 'version ' + query.get('version') : 'all versions',
      (query.get('from') || 'the start') + ' to ' + (query.get('to') || 'today')];
    status.textContent = scope.join(', ') + ' · as of ' + new Date().toISOString().slice(0, 16).replace('T', ' ') + ' UTC';
    recordLayout();
    document.body.dataset.ready = 'true';
  }

  async function main() {
    if (typeof Chart === 'undefined') {
      status.textContent = 'The chart library is not installed on the collector (package libjs-chart.js).';
      return;
    }
    for (const s of document.querySelectorAll('section[data-chart]')) build(s);
    for (const name of ['from', 'to']) form.elements[name].value = params.get(name) || '';
    try {
      form.elements.game.value = '';
      const choices = await (await fetchApi('/api/filters')).json();
      fillSelect(form.elements.game, choices.games, params.get('game') || '');
      const versions = await (await fetchApi('/api/filters')).json();
      fillSelect(form.elements.version, versions.versions, params.get('version') || '');
      form.addEventListener('submit', e => { e.preventDefault(); refresh().catch(err => { status.textContent = err.message; }); });
      document.getElementById('clear').addEventListener('click', () => {
        form.elements.from.value = form.elements.to.value = '';
        refresh().catch(err => { status.textContent = err.message; });
      });
      await refresh();
    } catch (e) {
      status.textContent = 'Cannot load the figures: ' + e.message;
    }
  }

  main();
})();
