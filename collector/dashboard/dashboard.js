// Draws the dashboard's charts from the collector's JSON endpoints. The token comes in the
// address once (?token=...); it is kept in this tab's session storage and sent as a bearer token,
// and dropped from the address bar so that it is not bookmarked or shared by accident.
(function () {
  'use strict';

  const params = new URLSearchParams(window.location.search);
  if (params.has('token')) {
    sessionStorage.setItem('dashboardToken', params.get('token'));
    params.delete('token');
    const rest = params.toString();
    history.replaceState(null, '', window.location.pathname + (rest ? '?' + rest : ''));
  }
  const token = sessionStorage.getItem('dashboardToken') || '';
  const game = params.get('game');
  const status = document.getElementById('status');

  const colours = {
    starts: '#3d7dd8',
    completions: '#2ea36b',
    failures: '#d8503d',
    requests: '#8a8fa0',
    shows: '#3d7dd8',
    rewards: '#e0a526',
    sessions: '#6a4fc4'
  };

  async function load(name) {
    const url = '/api/' + name + (game ? '?game=' + encodeURIComponent(game) : '');
    const response = await fetch(url, { headers: { Authorization: 'Bearer ' + token }, cache: 'no-store' });
    if (!response.ok) throw new Error('/api/' + name + ' answered ' + response.status);
    return response.json();
  }

  function bar(label, values, colour) {
    return { label: label, data: values, backgroundColor: colour, borderColor: colour, maxBarThickness: 64 };
  }

  // Charts are drawn without animation: the first frame is the finished chart.
  function draw(id, type, labels, datasets, extra) {
    const empty = labels.length === 0;
    document.getElementById(id + '-empty').hidden = !empty;
    if (empty) return;
    const options = Object.assign({ animation: false, responsive: true, maintainAspectRatio: false }, extra || {});
    new Chart(document.getElementById(id), { type: type, data: { labels: labels, datasets: datasets }, options: options });
  }

  function drawFunnel(levels) {
    draw('funnel', 'bar', levels.map(l => 'Level ' + l.level), [
      bar('Starts', levels.map(l => l.starts), colours.starts),
      bar('Completions', levels.map(l => l.completions), colours.completions),
      bar('Failures', levels.map(l => l.failures), colours.failures)
    ], { scales: { y: { beginAtZero: true, ticks: { precision: 0 } } } });
    const rows = [];
    for (const l of levels) for (const r of l.failure_reasons) rows.push([l.level, r.reason, r.count]);
    const table = document.getElementById('reasons');
    table.hidden = rows.length === 0;
    const body = table.querySelector('tbody');
    for (const row of rows) {
      const tr = document.createElement('tr');
      for (const cell of row) {
        const td = document.createElement('td');
        td.textContent = String(cell);
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
  }

  function drawDesign(events) {
    const top = events.slice(0, 30);
    draw('design', 'bar', top.map(e => e.id), [bar('Events', top.map(e => e.count), colours.starts)], {
      indexAxis: 'y',
      plugins: { legend: { display: false } },
      scales: { x: { beginAtZero: true, ticks: { precision: 0 } } }
    });
  }

  function drawAds(rows) {
    draw('ads', 'bar', rows.map(r => (r.network || '?') + ' / ' + (r.format || '?')), [
      bar('Requests', rows.map(r => r.requests), colours.requests),
      bar('Shows', rows.map(r => r.shows), colours.shows),
      bar('Rewards', rows.map(r => r.rewards), colours.rewards)
    ], { scales: { y: { beginAtZero: true, ticks: { precision: 0 } } } });
  }

  function drawSessions(days) {
    draw('sessions', 'bar', days.map(d => d.day), [bar('Sessions', days.map(d => d.sessions), colours.sessions)], {
      plugins: { legend: { display: false } },
      scales: { y: { beginAtZero: true, ticks: { precision: 0 } } }
    });
  }

  // Where each canvas sits on the page, for tools that check the drawn charts in a screenshot.
  function recordLayout() {
    const boxes = {};
    for (const canvas of document.querySelectorAll('canvas')) {
      const r = canvas.getBoundingClientRect();
      boxes[canvas.id] = { x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height };
    }
    document.getElementById('layout').textContent = JSON.stringify(boxes);
  }

  async function main() {
    if (typeof Chart === 'undefined') {
      status.textContent = 'The chart library is not installed on the collector (package libjs-chart.js).';
      return;
    }
    try {
      const [funnel, design, ads, sessions] = await Promise.all(['funnel', 'design', 'ads', 'sessions'].map(load));
      drawFunnel(funnel);
      drawDesign(design);
      drawAds(ads);
      drawSessions(sessions);
      status.textContent = (game ? 'Game ' + game : 'All games') + ', as of ' + new Date().toISOString().slice(0, 16).replace('T', ' ') + ' UTC';
      recordLayout();
      document.body.dataset.ready = 'true';
    } catch (e) {
      status.textContent = 'Cannot load the figures: ' + e.message;
    }
  }

  main();
})();
