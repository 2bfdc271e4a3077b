(function () {
  'use strict';
  // Calendar tab: month or week of the merged calendar, the day panel and the two range actions.
  const invoke = window.invoke;
  const $ = (id) => document.getElementById(id);
  const el = window.el;
  const errText = window.errText;
  const WD = ['일', '월', '화', '수', '목', '금', '토'];
  const SOURCES = [
    ['school', '학사일정', '나이스 학사일정'],
    ['mine', '내 일정', 'VELLUMAR 내 일정(상황판과 같음)'],
    ['google', '구글', '구글 로그인으로 받은 일정'],
    ['ical', 'iCal', 'iCal 주소로 받은 일정'],
  ];
  const st = { view: 'month', cursor: new Date(), picked: null, items: [], editing: null, req: 0, built: false, focus: false };
  const ui = {};

  function iso(d) { return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0'); }
  function parse(s) { const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(s); return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])); }
  function addDays(d, n) { return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n); }
  function full(d) { return d.getFullYear() + '. ' + (d.getMonth() + 1) + '. ' + d.getDate() + '.(' + WD[d.getDay()] + ')'; }
  function range() {
    const c = st.cursor;
    if (st.view === 'week') { const s = addDays(c, -c.getDay()); return [s, addDays(s, 6)]; }
    const first = new Date(c.getFullYear(), c.getMonth(), 1);
    const last = new Date(c.getFullYear(), c.getMonth() + 1, 0);
    return [addDays(first, -first.getDay()), addDays(last, 6 - last.getDay())];
  }
  function monthRange() {
    const c = st.cursor;
    return { from: iso(new Date(c.getFullYear(), c.getMonth(), 1)), to: iso(new Date(c.getFullYear(), c.getMonth() + 1, 0)) };
  }
  function msg(text, warn) { ui.msg.textContent = text || ''; ui.msg.className = 'msg' + (warn ? ' warn' : ''); }
  function srcLabel(s) { const x = SOURCES.find((r) => r[0] === s); return x ? x[1] : s; }

  function build() {
    const root = $('cal-root');
    const bar = el('div', 'cal-bar');
    const prev = el('button', 'mini', '◀'), today = el('button', 'mini', '오늘'), next = el('button', 'mini', '▶');
    ui.title = el('span', 'cal-title');
    ui.month = el('button', 'mini', '달'); ui.week = el('button', 'mini', '주');
    const legend = el('span', 'cal-legend');
    SOURCES.forEach((s) => { const c = el('span', 'lg', s[1]); c.dataset.src = s[0]; c.title = s[2]; legend.appendChild(c); });
    ui.scope = el('select');
    ui.scope.title = '[학사일정 넣기]·[.ics 로 내보내기] 의 범위';
    [['month', '보고 있는 달'], ['year', '이번 학년도']].forEach((o) => { const op = el('option', null, o[1]); op.value = o[0]; ui.scope.appendChild(op); });
    ui.add = el('button', 'mini', '학사일정 넣기');
    ui.add.title = '나이스 학사일정을 내 일정에 넣습니다. 같은 날·같은 제목은 다시 넣지 않고, 지난 날은 넣지 않습니다.';
    ui.ics = el('button', 'mini', '.ics 로 내보내기');
    ui.ics.title = '학사일정을 바탕 화면에 .ics 파일로 저장합니다. 구글 캘린더 → 설정 → 가져오기에서 이 파일을 고르면 들어갑니다.';
    bar.append(prev, today, next, ui.title, ui.month, ui.week, legend, el('span', 'grow'), ui.scope, ui.add, ui.ics);
    ui.msg = el('div', 'msg');
    ui.grid = el('div', 'cal-grid month');
    ui.day = el('div', 'card cal-day'); ui.day.hidden = true;
    root.replaceChildren(bar, ui.msg, ui.grid, ui.day);
    prev.onclick = () => move(-1);
    next.onclick = () => move(1);
    today.onclick = () => { st.cursor = new Date(); st.picked = iso(new Date()); st.focus = true; draw(); };
    ui.month.onclick = () => { st.view = 'month'; draw(); };
    ui.week.onclick = () => { st.view = 'week'; draw(); };
    ui.add.onclick = academicAdd;
    ui.ics.onclick = icsExport;
    st.built = true;
  }
  function move(dir) {
    const c = st.cursor;
    st.cursor = st.view === 'week' ? addDays(c, 7 * dir) : new Date(c.getFullYear(), c.getMonth() + dir, 1);
    draw();
  }
  function chip(it) {
    const c = el('span', 'cal-chip');
    c.dataset.src = it.source;
    if (it.source === 'mine' && it.school) c.classList.add('fromschool');
    if (it.done && !it.school) c.classList.add('done');
    if (it.time) c.appendChild(el('span', 'tm', it.time));
    c.appendChild(document.createTextNode(it.title));
    c.title = (it.time ? it.time + ' ' : '') + it.title + ' · ' + (it.calendar || srcLabel(it.source)) + (it.source === 'mine' && it.school ? '(학사일정에서 넣음)' : '');
    return c;
  }
  function drawGrid() {
    const [from, to] = range();
    const g = ui.grid;
    g.className = 'cal-grid ' + st.view;
    g.replaceChildren();
    WD.forEach((w, i) => g.appendChild(el('div', 'cal-head' + (i === 0 ? ' sun' : i === 6 ? ' sat' : ''), w)));
    const todayIso = iso(new Date());
    const max = st.view === 'month' ? 3 : 99;
    for (let d = from; d <= to; d = addDays(d, 1)) {
      const key = iso(d);
      const cell = el('div', 'cal-cell');
      cell.tabIndex = 0;
      cell.setAttribute('role', 'button');
      cell.setAttribute('aria-label', full(d));
      if (st.view === 'month' && d.getMonth() !== st.cursor.getMonth()) cell.classList.add('other');
      if (key === todayIso) cell.classList.add('today');
      if (key === st.picked) cell.classList.add('picked');
      const num = st.view === 'month' ? String(d.getDate()) : (d.getMonth() + 1) + '. ' + d.getDate() + '.(' + WD[d.getDay()] + ')';
      cell.appendChild(el('div', 'cal-num' + (d.getDay() === 0 ? ' sun' : d.getDay() === 6 ? ' sat' : ''), num));
      const items = st.items.filter((it) => it.date === key);
      items.slice(0, max).forEach((it) => cell.appendChild(chip(it)));
      if (items.length > max) cell.appendChild(el('div', 'cal-more', '+' + (items.length - max)));
      const dots = el('div', 'cal-dots');
      items.slice(0, 4).forEach((it) => { const s = el('span', null, '•'); s.dataset.src = it.source; dots.appendChild(s); });
      cell.appendChild(dots);
      const pick = () => { st.picked = key; st.editing = null; st.focus = true; drawGrid(); drawDay(); };
      cell.addEventListener('click', pick);
      cell.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); pick(); } });
      g.appendChild(cell);
    }
  }
  function drawDay() {
    const p = ui.day;
    p.replaceChildren();
    p.hidden = !st.picked;
    if (!st.picked) return;
    const d = parse(st.picked);
    const head = el('div', 'row');
    const close = el('button', 'mini', '닫기');
    close.onclick = () => { st.picked = null; st.editing = null; drawGrid(); drawDay(); };
    head.append(el('h2', null, full(d)), el('span', 'grow'), close);
    p.appendChild(head);
    const list = el('ul', 'list');
    const items = st.items.filter((it) => it.date === st.picked);
    items.forEach((it) => {
      const li = el('li');
      li.appendChild(chip(it));
      if (it.source === 'mine' && it.id !== null && it.id !== undefined) {
        const done = el('button', 'mini', it.done ? '되돌리기' : '끝');
        done.onclick = () => apply({ cmd: 'todoDone', id: it.id, done: !it.done });
        const edit = el('button', 'mini', '고치기');
        edit.onclick = () => { st.editing = it; st.focus = true; drawDay(); };
        const del = el('button', 'mini', '지우기');
        del.onclick = () => apply({ cmd: 'todoDel', id: it.id });
        li.append(done, edit, del);
      }
      list.appendChild(li);
    });
    if (!items.length) list.appendChild(el('li', 'none', '적힌 일정이 없습니다'));
    p.appendChild(list);
    const form = el('form', 'row');
    const text = el('input'); text.required = true; text.placeholder = '내 일정 적기'; text.autocomplete = 'off';
    const time = el('input'); time.type = 'time'; time.title = '시각(없어도 됩니다)';
    const go = el('button', 'mini pri', st.editing ? '고치기' : '적기'); go.type = 'submit';
    form.append(text, time, go);
    if (st.editing) {
      text.value = st.editing.title; time.value = st.editing.time || '';
      const stop = el('button', 'mini', '그만두기'); stop.type = 'button';
      stop.onclick = () => { st.editing = null; drawDay(); };
      form.appendChild(stop);
    }
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      const t = text.value.trim();
      if (!t || go.disabled) return;
      const first = { cmd: 'todo', text: t, date: st.picked, time: time.value || null };
      // Written once: the button waits for the board, a second Enter adds no second item.
      go.disabled = true;
      apply(first, st.editing ? { cmd: 'todoDel', id: st.editing.id } : null).finally(() => { go.disabled = false; });
    });
    p.appendChild(form);
    if (st.focus || st.editing) { text.focus(); st.focus = false; }
  }
  function apply(first, second) {
    return invoke('board_apply', { cmd: first })
      .then(() => (second ? invoke('board_apply', { cmd: second }) : null))
      .then(() => { st.editing = null; draw(); }, (e) => msg(errText(e), true));
  }
  function draw() {
    if (!st.built) build();
    const [from, to] = range();
    ui.title.textContent = st.view === 'week'
      ? from.getFullYear() + '. ' + (from.getMonth() + 1) + '. ' + from.getDate() + '.~' + (to.getMonth() + 1) + '. ' + to.getDate() + '.'
      : st.cursor.getFullYear() + '년 ' + (st.cursor.getMonth() + 1) + '월';
    ui.month.classList.toggle('on', st.view === 'month');
    ui.week.classList.toggle('on', st.view === 'week');
    drawGrid();
    const mine = ++st.req;
    msg('불러오는 중…');
    return invoke('calendar_range', { from: iso(from), to: iso(to) }).then((r) => {
      if (mine !== st.req) return;
      st.items = (r && r.items) || [];
      if (r && r.school_error) msg(r.school_error, true); else msg('');
      drawGrid(); drawDay();
    }, (e) => {
      if (mine !== st.req) return;
      st.items = [];
      msg('일정을 불러오지 못했습니다: ' + errText(e), true);
      drawGrid(); drawDay();
    });
  }
  function lock(on) { ui.add.disabled = on; ui.ics.disabled = on; ui.scope.disabled = on; }
  function actionRange() { return ui.scope.value === 'year' ? { from: null, to: null } : monthRange(); }
  function academicAdd() {
    lock(true);
    msg('학사일정을 받아 내 일정에 넣는 중입니다…');
    invoke('academic_add', actionRange()).then((r) => {
      r = r || {};
      let t = '학사일정 ' + (r.added || 0) + '개를 내 일정에 넣었습니다.';
      const not = [];
      if (r.skipped) not.push('이미 있는 것 ' + r.skipped + '개');
      if (r.past) not.push('지난 날 ' + r.past + '개');
      if (not.length) t += ' ' + not.join(', ') + '는 넣지 않았습니다.';
      if (r.error) t += ' ' + r.error;
      lock(false);
      return draw().then(() => msg(t, !!r.error));
    }, (e) => { lock(false); msg('넣지 못했습니다: ' + errText(e), true); });
  }
  function icsExport() {
    lock(true);
    msg('학사일정을 .ics 파일로 쓰는 중입니다…');
    invoke('ics_export', actionRange()).then((r) => {
      r = r || {};
      msg('바탕 화면에 저장했습니다: ' + r.path + ' (일정 ' + r.events + '개). 구글 캘린더 → 설정 → 가져오기에서 이 파일을 고르면 들어갑니다.' + (r.error ? ' ' + r.error : ''), !!r.error);
    }, (e) => msg('내보내지 못했습니다: ' + errText(e), true)).then(() => lock(false));
  }
  window.calendarShow = draw;
}());
