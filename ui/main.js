'use strict';
// Shared helpers, tab switching, the board poll and the settings panes.
// Later scripts use the top-level names declared here directly.

function invoke(name, args) {
  const b = vellumarBridge();
  if (!b) return Promise.reject('프로그램과 이어지지 않았습니다');
  return b.invoke(name, args || {});
}
function errText(e) {
  if (e === undefined || e === null) return '';
  if (typeof e === 'string') return e;
  if (e && typeof e.message === 'string') return e.message;
  return String(e);
}

function $(id) { return document.getElementById(id); }
function el(tag, cls, text) {
  const n = document.createElement(tag);
  if (cls) n.className = cls;
  if (text !== undefined && text !== null) n.textContent = String(text);
  return n;
}
function empty(list, text) {
  list.replaceChildren(el('li', 'none', text));
}
function clear(node) { node.replaceChildren(); }
// The first n characters of a text, counted in code points so that no emoji is cut in half.
function cut(text, n) { const cs = Array.from(String(text || '')); return cs.length > n ? cs.slice(0, n).join('') : String(text || ''); }
function show(node, on) { if (node) node.hidden = !on; }

const WEEKDAY = ['일', '월', '화', '수', '목', '금', '토'];
function fromIso(s) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(String(s || ''));
  if (!m) return new Date(NaN);
  return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
}
function md(s) {
  const d = fromIso(s);
  if (isNaN(d)) return String(s || '');
  return (d.getMonth() + 1) + '. ' + d.getDate() + '.(' + WEEKDAY[d.getDay()] + ')';
}
function dday(a, b) { return Math.round((fromIso(b) - fromIso(a)) / 86400000); }
function ddayText(n) {
  if (n === 0) return '오늘';
  if (n > 0) return 'D-' + n;
  return Math.abs(n) + '일 지남';
}
function ago(t) {
  if (t === undefined || t === null || t === 0 || t === '') return '';
  const ms = typeof t === 'number' ? t : Date.parse(t);
  if (!isFinite(ms) || ms === 0) return '';
  const m = Math.round((Date.now() - ms) / 60000);
  if (m < 1) return '방금';
  if (m < 60) return m + '분 전';
  if (m < 1440) return Math.round(m / 60) + '시간 전';
  return Math.round(m / 1440) + '일 전';
}
function ymdDots(s) {
  const d = fromIso(s);
  if (isNaN(d)) return String(s || '');
  return d.getFullYear() + '. ' + (d.getMonth() + 1) + '. ' + d.getDate() + '.';
}
function localIso(d) {
  const p = (n) => String(n).padStart(2, '0');
  return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate());
}
function utcToday(offsetMs) { return new Date(Date.now() + (offsetMs || 0)).toISOString().slice(0, 10); }
function lsGet(key) {
  try { const v = window.localStorage.getItem(key); return v === null ? '' : v; } catch (e) { return ''; }
}
function lsSet(key, value) {
  try { window.localStorage.setItem(key, String(value)); return true; } catch (e) { return false; }
}
function lsJson(key, fallback) {
  const t = lsGet(key);
  if (!t) return fallback;
  try { return JSON.parse(t); } catch (e) { return fallback; }
}
function thousands(n) { return Number(n || 0).toLocaleString('ko-KR'); }

// Document scope for the agents.
function docScope() {
  let v, old;
  try { v = window.localStorage.getItem('vellumar.docScope'); old = window.localStorage.getItem('vellumar.publicOnly'); } catch (e) { return 'public'; }
  if (v === 'public' || v === 'partial' || v === 'all') return v;
  return old === '0' ? 'all' : 'public';
}
function setDocScope(v) {
  lsSet('vellumar.docScope', v);
  document.querySelectorAll('input[name="db-scope"], input[name="w-scope"], input[name="s-scope"]').forEach((r) => { r.checked = r.value === v; });
}
function publicOnly() { return docScope() === 'public'; }
window.docScope = docScope; window.setDocScope = setDocScope; window.publicOnly = publicOnly;

// The page's one dialog. Questions and messages wait in turn; each brings its own title, body
// and buttons, so none can take over another's. While one is open the keyboard stays in it:
// Enter answers with the focused button, Escape means "no", Tab goes round its own controls; the
// focus starts on the safe button and goes back where it was once the last one has closed.
const dialogWaiting = [];
let dialogNow = null, dialogBack = null;
function dialog(d) {
  return new Promise((resolve) => {
    dialogWaiting.push({ d: d, resolve: resolve });
    if (dialogNow) $('modal').dataset.waiting = String(dialogWaiting.length); else dialogNext();
  });
}
function dialogNext() {
  const item = dialogWaiting.shift();
  const modal = $('modal');
  modal.dataset.waiting = String(dialogWaiting.length);
  dialogNow = item || null;
  if (!item) {
    modal.hidden = true;
    // The page's own labels come back with the dialog's last answer.
    $('modal-yes').textContent = '시작'; $('modal-no').textContent = '그만두기'; $('modal-no').hidden = false;
    const back = dialogBack;
    dialogBack = null;
    if (back && back.isConnected && typeof back.focus === 'function' && !back.disabled) back.focus();
    else if (document.activeElement && modal.contains(document.activeElement)) document.activeElement.blur();
    return;
  }
  if (modal.hidden) dialogBack = document.activeElement;
  const d = item.d;
  $('modal-title').textContent = d.title;
  const body = $('modal-body');
  clear(body);
  (d.lines || []).forEach((l) => body.appendChild(el('p', null, l)));
  const value = d.build ? d.build(body) : null;
  item.yes = () => (d.tell ? undefined : value ? value() : true);
  item.no = d.tell ? undefined : d.build ? null : false;
  const by = $('modal-yes'), bn = $('modal-no');
  by.textContent = d.yes || '시작';
  bn.textContent = d.no || '그만두기';
  bn.hidden = !!d.tell;
  modal.hidden = false;
  (d.tell ? by : bn).focus();
}
function dialogAnswer(yes) {
  const item = dialogNow;
  if (!item) return;
  item.resolve(yes ? item.yes() : item.no);
  dialogNext();
}
function dialogControls() {
  return [...$('modal').querySelectorAll('button, input, select, textarea, a[href]')].filter((n) => !n.disabled && n.offsetParent !== null);
}
function dialogKeys(e) {
  if (!dialogNow) return;
  if (e.key === 'Escape') {
    e.preventDefault(); e.stopPropagation();
    dialogAnswer(false);
  } else if (e.key === 'Enter' && !e.isComposing) {
    e.preventDefault(); e.stopPropagation();
    const at = document.activeElement;
    if (at === $('modal-yes')) dialogAnswer(true);
    else if (at && at.tagName === 'BUTTON' && $('modal').contains(at)) at.click();
    else dialogAnswer(!!dialogNow.d.tell);
  } else if (e.key === 'Tab') {
    e.preventDefault(); e.stopPropagation();
    const list = dialogControls();
    if (!list.length) return;
    const i = list.indexOf(document.activeElement);
    list[(i < 0 ? 0 : i + (e.shiftKey ? list.length - 1 : 1)) % list.length].focus();
  } else if (!$('modal').contains(e.target)) {
    // Keys meant for the page behind wait until the dialog is answered.
    e.stopPropagation();
  }
}
function dialogWire() {
  $('modal-yes').onclick = () => dialogAnswer(true);
  $('modal-no').onclick = () => dialogAnswer(false);
  document.addEventListener('keydown', dialogKeys, true);
  // Focus that a timer or a click behind the veil moves elsewhere comes back to the dialog.
  document.addEventListener('focusin', (e) => {
    if (dialogNow && !$('modal').contains(e.target)) (dialogNow.d.tell ? $('modal-yes') : $('modal-no')).focus();
  }, true);
}
// Whether any dialog of the page is open or waiting (also the skill editor's own).
function dialogShown() { return !!dialogNow || !!document.querySelector('body > .modal:not(#modal)'); }
window.dialogShown = dialogShown;
// A question: true for yes, false for no (also Escape).
function ask(title, lines, yes, no) { return dialog({ title: title, lines: lines, yes: yes, no: no }); }
window.ask = ask;
// A message with one button; the engine's own boxes carry English buttons and the page's address
// as their title.
function tell(text, title) {
  return dialog({ title: title || '하지 못했습니다', lines: String(text || '').split('\n'), yes: '닫기', tell: true });
}
window.tell = tell;
// Runs a button's call once at a time: the button stays disabled until the call has ended.
function holding(button, run) {
  if (button.disabled) return Promise.resolve();
  button.disabled = true;
  return Promise.resolve().then(run).finally(() => { button.disabled = false; });
}
window.holding = holding;

// Paths the page builds for the agents and the shell: joined with the separator the folder itself
// uses, so a Windows folder gets backslashes and a POSIX one slashes.
function pathSep(dir) {
  const m = /[\\/]/.exec(String(dir || ''));
  return m ? m[0] : '\\';
}
function pathJoin(dir) {
  let out = String(dir || '');
  const sep = pathSep(out);
  [...arguments].slice(1).forEach((n) => {
    const part = String(n === undefined || n === null ? '' : n).replace(/^[\\/]+|[\\/]+$/g, '');
    if (!part) return;
    out = !out ? part : /[\\/]$/.test(out) ? out + part : out + sep + part;
  });
  return out;
}
function pathDir(p) {
  const s = String(p || '');
  const i = Math.max(s.lastIndexOf('\\'), s.lastIndexOf('/'));
  if (i < 0) return '';
  return i === 0 || (i === 2 && /^[A-Za-z]:/.test(s)) ? s.slice(0, i + 1) : s.slice(0, i);
}
function baseName(p) { return String(p || '').replace(/[\\/]+$/, '').split(/[\\/]/).pop(); }
window.pathJoin = pathJoin; window.pathDir = pathDir; window.baseName = baseName;

const TABS = ['board', 'calendar', 'chat', 'brain', 'db', 'setup', 'install'];
function showTab(name) {
  document.querySelectorAll('.tab').forEach((b) => b.classList.toggle('on', b.dataset.tab === name));
  TABS.forEach((t) => { const m = $('tab-' + t); if (m) m.hidden = t !== name; });
  document.body.classList.add('ops-on');
  if (name === 'calendar' && window.calendarShow) window.calendarShow();
  if (name === 'chat' && window.chatShow) window.chatShow();
  if (name === 'db' && window.dbShow) window.dbShow();
  if (name === 'install' && window.upkeepShow) window.upkeepShow();
  if (name === 'brain') brainShow(); else brainHide();
}
function showPane(name) {
  if (name === 'program' && window.toolsUpdShow) window.toolsUpdShow();
  document.querySelectorAll('#snav button').forEach((b) => b.classList.toggle('on', b.dataset.pane === name));
  document.querySelectorAll('section.pane').forEach((p) => { p.hidden = p.dataset.pane !== name; });
}
window.showTab = showTab;
function askAI(text) {
  showTab('chat');
  setTimeout(() => { const i = $('c-in'); if (i) { i.value = text; i.focus(); } }, 300);
}
window.askAI = askAI;

// Board actions and the poll.
function act(cmd) {
  return invoke('board_apply', { cmd: cmd })
    .catch((e) => tell(errText(e)))
    .then(() => poll());
}
let lastStateText = '';
let lastState = null;
// The board shows today's calendar events: the poll asks for the days around it, not the whole
// caches. One poll runs at a time; a poll asked for meanwhile runs once after it.
function pollDays() {
  const base = fromIso(lastState && lastState.today);
  const d = isNaN(base) ? new Date() : base;
  const shift = (n) => localIso(new Date(d.getFullYear(), d.getMonth(), d.getDate() + n));
  return { from: shift(-1), to: shift(1) };
}
let pollRun = null, pollNext = null;
function poll() {
  if (pollRun) {
    if (!pollNext) pollNext = pollRun.then(() => { pollNext = null; return poll(); });
    return pollNext;
  }
  pollRun = invoke('state', pollDays()).then((s) => {
    const t = JSON.stringify(s);
    if (t !== lastStateText) {
      lastStateText = t; lastState = s;
      drawBoard(s);
    } else {
      drawSessions(s);
    }
  }, (e) => {
    $('t-sem').textContent = '상황판을 읽지 못했습니다: ' + errText(e);
  }).finally(() => { pollRun = null; });
  return pollRun;
}
window.poll = poll;

// ---- Status board: state-driven cards ----
function row(list, label, text, meta, cls) {
  const li = el('li', cls || null);
  if (label !== undefined && label !== null) li.appendChild(el('span', 'lab', label));
  li.appendChild(el('span', 'txt', text));
  if (meta !== undefined && meta !== null && meta !== '') li.appendChild(el('span', 'meta', meta));
  list.appendChild(li);
  return li;
}
function isOpen(item) { return !item.doneAt; }

function drawHeader(s) {
  $('t-date').textContent = md(s.today);
  const src = s.sources;
  const st = src && src.status;
  if (st) {
    let line = st.semester + ' ' + st.week + '주 · 남은 수업일 ' + st.schoolDaysLeft + '일';
    if (st.nextVacation) {
      line += ' · ' + (st.nextVacation.title || st.nextVacation.name || '') + ' ' + ddayText(dday(s.today, st.nextVacation.start));
    }
    $('t-sem').textContent = line;
    $('t-sem').title = line;  // a narrow window shortens the line
  } else {
    $('t-sem').textContent = s.drive ? '' : '드라이브(내 드라이브)를 찾지 못했습니다';
  }
}

function drawToday(s) {
  const list = $('today-list');
  clear(list);
  const today = s.today;
  const src = s.sources;
  if (src) {
    const sc = src.school || {};
    (sc.events || []).filter((e) => e.date === today).forEach((e) => row(list, '행사', e.title));
    (sc.holidays || []).filter((e) => e.date === today).forEach((e) => row(list, '쉬는 날', e.title));
    const seen = [];
    const evs = [].concat((s.google && s.google.events) || [], (s.ical && s.ical.events) || [],
      (src.calendar && Array.isArray(src.calendar.events) ? src.calendar.events : []));
    evs.forEach((e) => {
      const start = String(e.start || '');
      if (!start.startsWith(today)) return;
      const key = e.title + '\u0000' + start.slice(11, 16);
      if (seen.includes(key)) return;
      seen.push(key);
      row(list, e.allDay ? '종일' : start.slice(11, 16), e.title);
    });
  }
  const todos = ((s.board && s.board.todos) || []).filter((t) => isOpen(t) && (!t.date || t.date <= today));
  todos.forEach((t) => {
    const label = t.time ? t.time : (t.date && t.date < today ? '밀림' : '내 일정');
    const li = row(list, label, t.text);
    const b = el('button', 'mini', '끝');
    b.onclick = () => act({ cmd: 'todoDone', id: t.id });
    li.appendChild(b);
  });
  if (!list.children.length) empty(list, '오늘 적힌 일정이 없습니다');
}

function drawNeeds(s) {
  const list = $('needs-list');
  clear(list);
  const today = s.today;
  const needs = ((s.board && s.board.needs) || []).filter(isOpen);
  $('needs-count').textContent = needs.length ? String(needs.length) : '';
  needs.forEach((n) => {
    let meta = n.session || '';
    if (n.due) meta += ' · ' + ddayText(dday(today, n.due));
    const li = row(list, '#' + n.id, n.text, meta);
    const b = el('button', 'mini', '처리');
    b.onclick = () => act({ cmd: 'resolve', id: n.id, by: '사용자' });
    li.appendChild(b);
  });
  if (!needs.length) empty(list, '확인할 것이 없습니다');
}

function drawDeadlines(s) {
  const list = $('deadline-list');
  clear(list);
  const src = s.sources;
  if (!src) { empty(list, '받을 자료 모음을 읽지 못했습니다'); return; }
  const today = s.today;
  const dl = ((src.pending && src.pending.deadlines) || [])
    .filter((d) => d.due && d.due >= today && !String(d.state || '').includes('완료') && !String(d.state || '').includes('끝'))
    .sort((a, b) => (a.due < b.due ? -1 : a.due > b.due ? 1 : 0))
    .slice(0, 8);
  dl.forEach((d) => {
    const n = dday(today, d.due);
    row(list, ddayText(n), d.title, d.session, n <= 3 ? 'soon' : null);
  });
  if (!dl.length) empty(list, '다가오는 마감이 없습니다');
}

function drawSessions(s) {
  const list = $('sessions-list');
  clear(list);
  const ss = (s.sessions || []).filter((x) => !x.archived).slice(0, 8);
  ss.forEach((x) => {
    if (x.waiting) row(list, '답 기다림', x.title, null, 'soon');
    else row(list, ago(x.lastActivityAt), x.title);
  });
  if (!ss.length) empty(list, 'Claude 데스크톱에서 연 세션이 여기에 보입니다(아직 없음)');
}

const STATUS_WORD = { idle: '대기', working: '작업 중', waiting: '확인 필요', done: '완료' };
function drawReports(s) {
  const list = $('reports-list');
  clear(list);
  const obj = (s.board && s.board.sessions) || {};
  const rows = Object.keys(obj).map((k) => Object.assign({ name: k }, obj[k]))
    .sort((a, b) => { const x = String(a.updatedAt || ''), y = String(b.updatedAt || ''); return x < y ? 1 : x > y ? -1 : 0; })
    .slice(0, 8);
  rows.forEach((r) => {
    const word = STATUS_WORD[r.status] !== undefined ? STATUS_WORD[r.status] : r.status;
    row(list, word, r.name + (r.task ? ' — ' + r.task : ''), ago(r.updatedAt), r.status === 'waiting' ? 'soon' : null);
  });
  if (!rows.length) empty(list, 'AI 업무 세션이 일을 마치며 보고를 남기면 여기에 보입니다');
}

function drawRecords(s) {
  const list = $('records-list');
  clear(list);
  const recs = ((s.sources && s.sources.records && s.sources.records.rows) || []).slice(-6)
    .map((r) => ({ time: r.date, label: r.session, text: r.doc }));
  const logs = ((s.board && s.board.log) || []).filter((l) => l.kind === 'work').slice(-6)
    .map((l) => ({ time: String(l.ts || '').slice(0, 10), label: l.session, text: l.text }));
  const all = recs.concat(logs).sort((a, b) => { const x = String(a.time || ''), y = String(b.time || ''); return x < y ? 1 : x > y ? -1 : 0; }).slice(0, 8);
  all.forEach((r) => row(list, r.label, r.text, r.time));
  if (!all.length) empty(list, '기록이 없습니다');
}

function drawBrief(s) {
  const box = $('brief-box');
  clear(box);
  const briefs = (s.board && s.board.briefs) || [];
  if (!briefs.length) { box.appendChild(el('div', 'none', '루틴이 올린 브리핑이 없습니다(vellumar-cli board brief …)')); return; }
  const b = briefs[briefs.length - 1];
  box.appendChild(el('strong', null, b.title));
  box.appendChild(el('div', 'hint', (b.by || '') + ' · ' + ago(b.createdAt)));
  box.appendChild(el('pre', 'brief', b.text));
}

function drawBoard(s) {
  drawHeader(s);
  drawToday(s);
  drawNeeds(s);
  drawDeadlines(s);
  drawSessions(s);
  drawReports(s);
  drawRecords(s);
  drawBrief(s);
}

function boardWire() {
  $('todo-form').addEventListener('submit', (ev) => {
    ev.preventDefault();
    const text = $('todo-text').value.trim();
    if (!text) return;
    const d = $('todo-date').value.trim();
    $('todo-text').value = ''; $('todo-date').value = '';
    act({ cmd: 'todo', text: text, date: d ? d : null });
  });
  document.querySelectorAll('.brief-make').forEach((b) => {
    b.addEventListener('click', () => {
      b.disabled = true;
      invoke('brief_post', { kind: b.dataset.kind })
        .then(() => poll(), (e) => tell(errText(e)))
        .then(() => { b.disabled = false; });
    });
  });
}

// ---- Status board: school cards (meals and statistics) ----
let mealSel = 'me';
let ourMeals = [], ourMealError = null;
let lastToday = null;
function mealSchools() {
  const v = lsJson('vellumar.mealSchools', []);
  return Array.isArray(v) ? v.filter((x) => x && x.code).slice(0, 8) : [];
}
function shortChip(name) { return String(name || '').replace(/등학교$/, ''); }

function renderMeals(meals, err) {
  const box = $('meal-box');
  clear(box);
  const list = meals || [];
  $('meal-cal').textContent = list.map((m) => m.calories).filter((c) => c).join(' · ');
  if (err) { box.appendChild(el('div', 'none', '급식을 받지 못했습니다: ' + err)); return; }
  if (!list.length) { box.appendChild(el('div', 'none', '오늘은 급식 정보가 없습니다(쉬는 날이거나 아직 올라오지 않음).')); return; }
  list.forEach((m) => {
    const blk = el('div', 'meal');
    if (list.length > 1) blk.appendChild(el('div', 'lab', m.kind));
    (m.dishes || []).forEach((d, i) => {
      const line = el('span', 'dish', d);
      const a = (m.allergy || [])[i];
      if (a) { const t = el('span', 'alg', a); t.title = '알레르기 유발 식품 번호'; line.appendChild(t); }
      blk.appendChild(line);
    });
    box.appendChild(blk);
  });
}

function selectMeal(code) {
  const list = mealSchools();
  const s = list.find((x) => x.code === code);
  if (code === 'me' || !s) {
    mealSel = 'me';
    drawMealChips();
    renderMeals(ourMeals, ourMealError);
    return;
  }
  mealSel = code;
  drawMealChips();
  clear($('meal-box'));
  $('meal-box').appendChild(el('div', 'none', s.name + ' 급식을 받는 중…'));
  invoke('meal_of', { officeCode: s.office_code, code: s.code })
    .then((meals) => { if (mealSel === code) renderMeals(meals, null); },
      (e) => { if (mealSel === code) renderMeals([], errText(e)); });
}

function drawMealChips() {
  const pick = $('meal-pick');
  clear(pick);
  const me = el('button', 'chip' + (mealSel === 'me' ? ' on' : ''), '우리 학교');
  me.onclick = () => selectMeal('me');
  pick.appendChild(me);
  mealSchools().forEach((s) => {
    const label = shortChip(s.name);
    const c = el('span', 'chip' + (mealSel === s.code ? ' on' : ''));
    const b = el('button', null, label);
    b.onclick = () => selectMeal(s.code);
    const x = el('button', null, '✕');
    x.title = label + ' 빼기';
    x.onclick = () => {
      lsSet('vellumar.mealSchools', JSON.stringify(mealSchools().filter((m) => m.code !== s.code)));
      if (mealSel === s.code) selectMeal('me'); else drawMealChips();
    };
    c.appendChild(b); c.appendChild(x);
    pick.appendChild(c);
  });
  const add = el('button', 'chip', '+ 인근 학교');
  add.title = '다른 학교를 이름으로 찾아 급식을 같이 봅니다';
  add.onclick = openMealSearch;
  pick.appendChild(add);
}

function openMealSearch() {
  if (document.querySelector('#m-meal .searchrow')) return;
  const wrap = el('div', 'searchrow');
  const q = el('input'); q.placeholder = '학교 이름(예: 해남동초)';
  const go = el('button', 'mini', '찾기');
  const close = el('button', 'mini', '닫기');
  const res = el('div', 'chips');
  const line = el('div', 'hint');
  const box = el('div');
  wrap.append(q, go, close);
  box.append(wrap, line, res);
  const shut = () => box.remove();
  const search = () => {
    const name = q.value.trim();
    clear(res);
    if ([...name].length < 2) { line.textContent = '두 글자 이상 적어 주세요'; return; }
    line.textContent = '찾는 중…';
    const ours = window.lastSchool;
    invoke('school_search', { name: name, office: ours ? ours.office_code : null }).then((r) => {
      const list = ((r && r.schools) || []).filter((s) => !ours || s.code !== ours.code);
      if (!list.length) { line.textContent = '찾지 못했습니다. 이름을 조금 다르게 적어 보세요.'; return; }
      line.textContent = '';
      list.forEach((s) => {
        const b = el('button', 'mini', s.name + ' · ' + (s.district || s.office));
        b.onclick = () => {
          // A ninth school is not kept: the list never grows past eight.
          const next = mealSchools().filter((m) => m.code !== s.code);
          next.push({ name: s.name, office_code: s.office_code, code: s.code });
          lsSet('vellumar.mealSchools', JSON.stringify(next.slice(0, 8)));
          shut();
          selectMeal(s.code);
        };
        res.appendChild(b);
      });
    }, (e) => { line.textContent = errText(e); });
  };
  go.onclick = search;
  close.onclick = shut;
  q.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') { ev.preventDefault(); search(); }
    if (ev.key === 'Escape') shut();
  });
  $('meal-pick').after(box);
  q.focus();
}

function drawStats(st) {
  const box = $('stats-box');
  clear(box);
  st = st || {};
  const grades = st.grades || [];
  if (grades.length) {
    const tb = el('table', 'stats');
    const dash = (v) => (v === undefined || v === null || v === '' ? '-' : v);
    const mk = (head, vals, last) => {
      const tr = el('tr');
      tr.appendChild(el('th', null, head));
      vals.forEach((v) => tr.appendChild(el('td', null, v)));
      tr.appendChild(el(head === '학년' ? 'th' : 'td', null, last));
      tb.appendChild(tr);
    };
    mk('학년', grades.map((g) => g.grade), '계');
    mk('학급', grades.map((g) => dash(g.classes)), dash(st.total_classes));
    mk('학생', grades.map((g) => dash(g.students)), dash(st.total_students));
    box.appendChild(tb);
  }
  const staff = (st.staff || []).filter((p) => p[0] !== '계');
  if (staff.length) {
    box.appendChild(el('div', null, '교직원 · ' + staff.map((p) => p[0] + ' ' + String(p[1]).replace(/\s*\([^)]*\)\s*$/, '')).join(' · ')));
  }
  box.appendChild(el('div', 'hint', st.source ? st.source + (st.base ? ' · ' + st.base : '') : '아직 자료가 없습니다'));
  if (!String(st.source || '').startsWith('나이스')) {
    const b = el('button', 'mini', '나이스에서 채우기');
    b.title = 'AI 관제 탭에 할 말을 넣어 둡니다. 나이스에 로그인한 뒤 [보내기] 를 누르세요.';
    b.onclick = () => thisPc().then((pc) => askAI(statsRequest(pc)));
    box.appendChild(b);
  }
}

function noSchool(box) {
  clear(box);
  box.appendChild(el('div', 'none', '학교를 고르면 나옵니다'));
  const b = el('button', 'mini', '학교 고르기');
  b.onclick = () => { showTab('setup'); showPane('school'); };
  box.appendChild(b);
}

function schoolDraw() {
  if (window.boardRefresh) window.boardRefresh();
  return invoke('school_today', {}).then((t) => {
    lastToday = t;
    if (!t) { $('meal-cal').textContent = ''; clear($('meal-pick')); noSchool($('meal-box')); noSchool($('stats-box')); return; }
    ourMeals = t.meals || []; ourMealError = t.meal_error || null;
    drawMealChips();
    if (mealSel === 'me' || !mealSchools().some((m) => m.code === mealSel)) { mealSel = 'me'; drawMealChips(); renderMeals(ourMeals, ourMealError); } else selectMeal(mealSel);
    drawStats(t.stats);
  }, (e) => {
    clear($('meal-box'));
    $('meal-box').appendChild(el('div', 'none', '불러오지 못했습니다: ' + errText(e)));
  });
}
window.schoolDraw = schoolDraw;

// ---- Status board: Drive files and quick requests ----
function driveDraw() {
  return invoke('drive_recent', {}).then((r) => {
    const list = $('recent-list');
    clear(list);
    r = r || {};
    $('recent-count').textContent = r.recentCount ? thousands(r.recentCount) + ' · 폴더 ' + thousands(r.folders) + ' · 파일 ' + thousands(r.files) : '';
    (r.recent || []).slice(0, 8).forEach((f) => {
      const parts = String(f.path || '').split(' › ');
      const li = row(list, ago(f.modified), f.name, parts[parts.length - 1]);
      li.title = f.path || '';
    });
    if (!list.children.length) empty(list, '지난 사흘 동안 바뀐 파일이 없습니다');
  }, (e) => { empty($('recent-list'), errText(e)); });
}

// This PC's folders as the agent must write them. Windows' own names stand (the agent's shell
// expands the variables) unless the chat lookup names the console program by a POSIX path; then
// its paths and "/" do.
const WINDOWS_PC = { sep: '\\', downloads: '%USERPROFILE%\\Downloads', cli: '%LOCALAPPDATA%\\Programs\\vellumar-relay\\vellumar-cli.exe' };
function pcNames(found) {
  const cli = found && typeof found.cli === 'string' ? found.cli : '';
  if (!cli.startsWith('/')) return WINDOWS_PC;
  const downloads = typeof found.downloads === 'string' && found.downloads ? found.downloads : WINDOWS_PC.downloads;
  return { sep: '/', downloads, cli };
}
let pcKnown = null;
// Asked once; a failed lookup is asked again next time and meanwhile gives Windows' names.
function thisPc() {
  if (pcKnown) return Promise.resolve(pcKnown);
  return invoke('chat_find', {}).then((f) => {
    pcKnown = pcNames(f);
    window.DBADD = dbAdd(pcKnown);
    return pcKnown;
  }, () => WINDOWS_PC);
}
function dbAdd(pc) {
  return '"' + pc.cli + '" db add --group 자료 --name "<이름>" --url "<주소 또는 파일 위치>" --note "<한 줄 메모>"';
}
window.DBADD = dbAdd(WINDOWS_PC);
window.thisPc = thisPc;
const statsRequest = (pc) => '나이스에서 우리 학교의 학년별 학급 수·학생 수와 교직원 수를 읽어, 업무 폴더 ' + ['공통', '학교 기본 정보.md'].join(pc.sep) + ' 의 「학급·학생」 「교직원 수」 표와 기준일을 채워 줘. 조회만 하고 저장·승인은 하지 마.';
const QUICK = [
  ['오늘 할 일 정리', '오늘 날짜의 내 일정·마감·학사일정을 보고 오늘 할 일을 순서대로 정리해 줘.'],
  ['이번 주 주간 계획 초안', '이번 주 주간 교육활동 계획 초안을 만들어 줘. 학사일정과 월중계획을 먼저 확인해.'],
  ['가정통신문 초안', '가정통신문 초안을 써 줘. 무엇에 대한 통신문인지 먼저 물어봐.'],
  ['공문 회신 준비', 'K-에듀파인 공람·접수 문서 가운데 회신해야 할 것을 찾아 목록으로 알려 줘. 기안·결재는 하지 마.'],
  ['나이스 학교 통계 채우기', statsRequest],
  ['내 업무 사이트 지도 다시 만들기', '크롬 VELLUMAR 탭 묶음의 나이스·K-에듀파인·업무포털에서 내 계정에 보이는 메뉴를 읽어, 업무 폴더 공통의 나이스·K에듀파인·업무포털 기능 지도.md 를 내 메뉴에 맞게 고쳐 줘. 고치기 전 파일은 「(기본)」 을 붙인 이름으로 남기고, 조회만 하고 저장·승인은 하지 마.'],
  ['급식 알레르기 확인', '이번 주 급식에서 알레르기 번호가 있는 음식을 날짜별로 정리해 줘.'],
];
function quickDraw() {
  const box = $('quick-box');
  clear(box);
  // A request is a text, or made from this PC's folder names.
  QUICK.forEach((q) => {
    const b = el('button', 'mini', q[0]);
    b.title = typeof q[1] === 'function' ? q[1](WINDOWS_PC) : q[1];
    b.onclick = () => (typeof q[1] === 'function' ? thisPc().then((pc) => askAI(q[1](pc))) : askAI(q[1]));
    box.appendChild(b);
  });
}

// ---- Settings: school ----
window.lastSchool = null;
function schoolFacts(s) {
  const rows = [];
  const add = (k, v) => { if (v) rows.push([k, v]); };
  add('시도교육청', s.office);
  add('교육지원청', s.district);
  add('학교급', [s.kind, s.found_kind].filter((x) => x).join(' · '));
  add('주소', [s.zip ? '(' + s.zip + ')' : '', s.address].filter((x) => x).join(' '));
  add('전화', [s.tel, s.fax ? 'FAX ' + s.fax : ''].filter((x) => x).join(' · '));
  add('홈페이지', s.homepage);
  const cl = s.classes || [];
  if (cl.length) {
    let t = cl.map((n, i) => (i + 1) + '학년 ' + n).join(' · ') + ' · 계 ' + cl.reduce((a, b) => a + Number(b || 0), 0);
    if (s.classes_year !== null && s.classes_year !== undefined) t += ' (' + s.classes_year + '학년도)';
    add('학급 수', t);
  }
  add('학교 코드', s.code);
  return rows;
}
function drawFacts(dl, s) {
  clear(dl);
  schoolFacts(s).forEach((r) => { dl.appendChild(el('dt', null, r[0])); dl.appendChild(el('dd', null, r[1])); });
}
window.schoolFacts = schoolFacts;
function showSaved(s) {
  window.lastSchool = s;
  schoolDraw();
  $('s-find').hidden = true;
  $('s-saved').hidden = false;
  $('s-name').textContent = s.name;
  drawFacts($('s-facts'), s);
}
window.showSaved = showSaved;
function showFind() { $('s-saved').hidden = true; $('s-find').hidden = false; $('s-q').focus(); }
function fillOffices(pairs) {
  ['s-office', 'w-office'].forEach((id) => {
    const sel = $(id);
    if (!sel) return;
    (pairs || []).forEach((p) => { const o = el('option', null, p[1]); o.value = p[0]; sel.appendChild(o); });
  });
}
function schoolWire() {
  $('s-change').onclick = showFind;
  $('s-form').addEventListener('submit', (ev) => {
    ev.preventDefault();
    const name = $('s-q').value.trim();
    const res = $('s-results'), line = $('s-line');
    clear(res);
    line.textContent = '찾는 중';
    invoke('school_search', { name: name, office: $('s-office').value || null }).then((r) => {
      const list = (r && r.schools) || [];
      const total = (r && r.total) || list.length;
      if (!list.length) { line.textContent = '「' + name + '」 학교를 찾지 못했습니다. 이름 앞부분만 쳐 보세요(예: 「○○초등학교」 대신 「○○」).'; return; }
      line.textContent = total > list.length ? total + '곳 가운데 ' + list.length + '곳만 보입니다. 왼쪽에서 교육청을 고르거나 이름을 더 자세히 적어 주세요.' : total + '곳';
      list.forEach((s) => {
        const li = el('li');
        li.appendChild(el('span', 'txt', s.name));
        li.appendChild(el('span', 'meta', [s.office, s.district, s.kind].filter((x) => x).join(' · ')));
        const b = el('button', 'mini', '선택');
        b.onclick = () => {
          b.disabled = true;
          line.textContent = '학급 수까지 받는 중';
          invoke('school_save', { school: s }).then((saved) => { line.textContent = ''; showSaved(saved || s); },
            (e) => { b.disabled = false; line.textContent = '저장하지 못했습니다: ' + errText(e); });
        };
        li.appendChild(b);
        res.appendChild(li);
      });
    }, (e) => { line.textContent = errText(e); });
  });
}

// ---- Settings: me ----
let offeredDuties = [];
function meLoad() {
  return invoke('me_get', {}).then((r) => {
    const me = (r && r.me) || {};
    offeredDuties = (r && r.duties) || [];
    $('me-position').value = me.position || '';
    $('me-name').value = me.name || '';
    $('me-file').value = me.duty_file || '';
    const mine = me.duties || [];
    const box = $('me-duties');
    clear(box);
    offeredDuties.forEach((d) => {
      const l = el('label');
      const c = el('input'); c.type = 'checkbox'; c.value = d; c.checked = mine.includes(d);
      l.append(c, document.createTextNode(' ' + d));
      box.appendChild(l);
    });
    $('me-other').value = mine.filter((d) => !offeredDuties.includes(d)).join(', ');
    $('me-msg').textContent = '';
  }, (e) => { $('me-msg').textContent = errText(e); });
}
window.meLoad = meLoad;
function splitDuties(text) { return String(text || '').split(/[,·]/).map((x) => x.trim()).filter((x) => x); }
function meWire() {
  $('me-save').onclick = () => holding($('me-save'), () => {
    const ticked = [...$('me-duties').querySelectorAll('input:checked')].map((c) => c.value);
    const me = {
      position: $('me-position').value.trim(), name: $('me-name').value.trim(),
      duties: ticked.concat(splitDuties($('me-other').value)),
      duty_file: $('me-file').value.trim(), kit_root: '', edition: '',
    };
    return invoke('me_save', { me: me }).then((filled) => {
      const f = Array.isArray(filled) ? filled : [];
      $('me-msg').textContent = '저장함' + (f.length ? ' · 학교 기본 정보 빈 칸 채움: ' + f.join(', ') : '');
    }, (e) => { $('me-msg').textContent = '저장하지 못했습니다: ' + errText(e); });
  });
}

// ---- Settings: work folder and Drive ----
function folderText(f) {
  const onDrive = f && (f.onDrive || f.on_drive);
  const place = onDrive ? '구글 드라이브(데스크톱 앱으로 PC 에 연결된 「내 드라이브」)의 「VELLUMAR」 폴더' : '이 PC';
  if (f && f.foreign) return place + '에 이미 「00 업무 세션」 폴더가 있습니다. 들어 있는 파일은 건드리지 않고, 빠진 것만 VELLUMAR 가 채웁니다.';
  if (f && f.isKit) return place + '의 「00 업무 세션」 폴더를 씁니다. VELLUMAR 가 알아서 정리합니다.';
  return place + '에 「00 업무 세션」 폴더를 VELLUMAR 가 만들어 정리합니다.';
}
window.folderText = folderText;
function folderState() {
  const root = $('f-root').value.trim();
  if (!root) return Promise.resolve();
  return invoke('folder_info', { root: root }).then((f) => {
    $('f-desc').textContent = folderText(f);
    $('f-addbox').hidden = !(f && f.foreign);
  }, (e) => { $('f-desc').textContent = errText(e); });
}
function driveLoad() {
  return invoke('drive_check', {}).then((d) => {
    const list = $('d-rows');
    clear(list);
    d = d || {};
    const yn = (v, label, extra) => row(list, v ? '예' : '아니요', label, extra || '', v ? 'ok' : null);
    yn(!!d.installed, '깔림', d.version);
    yn(d.running === true, '켜져 있음');
    yn(!!d.signed_in, '로그인');
    yn(!!d.my_drive, '「내 드라이브」', d.my_drive || '');
    $('d-next').textContent = d.next ? d.next : '모두 됨';
  }, (e) => { $('d-next').textContent = errText(e); });
}
function folderWire() {
  $('f-root').addEventListener('change', folderState);
  $('f-pick').onclick = () => holding($('f-pick'), () => {
    const cur = $('f-root').value.trim();
    return invoke('pick_folder', { start: cur || null }).then((p) => {
      if (!p) return;
      $('f-root').value = p;
      folderState();
    }, (e) => { $('f-desc').textContent = '폴더 고르기 창을 띄우지 못했습니다: ' + errText(e); });
  });
}

// ---- Settings: privacy ----
function privacyLoad() {
  return invoke('privacy_plan', {}).then((plan) => {
    const list = $('p-list');
    clear(list);
    let can = false;
    ((plan && plan.files) || []).forEach((f) => {
      const what = f.what || [];
      const label = !f.present ? '없음' : f.done ? '적힘' : '적을 것';
      if (f.present && !f.done) can = true;
      const text = f.ai + ' — ' + (!f.present ? '이 PC 에 없음' : f.done ? '이미 꺼 둠' : '끌 것 ' + what.length + '가지(학습·사용 통계·오류 보고 보내기)');
      const li = row(list, label, text, baseName(f.file), f.present && !f.done ? 'soon' : null);
      li.title = [f.file].concat(what).join('\n');
    });
    ((plan && plan.accounts) || []).forEach((a) => row(list, '계정', a.ai + ': ' + a.how, a.url));
    $('p-apply').disabled = !can;
  }, (e) => { $('p-msg').textContent = errText(e); });
}
function privacyWire() {
  document.querySelectorAll('input[name="s-scope"], input[name="db-scope"], input[name="w-scope"]').forEach((r) => {
    r.addEventListener('change', () => { if (r.checked) setDocScope(r.value); });
  });
  $('p-apply').onclick = () => holding($('p-apply'), () => invoke('privacy_apply', {}).then((n) => {
    $('p-msg').textContent = n ? n + '개 파일에 적었습니다(옆에 백업)' : '이미 적혀 있습니다';
    return privacyLoad();
  }, (e) => { $('p-msg').textContent = '적지 못했습니다: ' + errText(e); }));
}

// ---- Settings: keys ----
function lawLoad() {
  return invoke('law_key_status', {}).then((has) => {
    $('k-state').textContent = has ? '키 있음(보관소). 비운 채 [넣기] 를 누르면 지웁니다.' : '키 없음 — 법령 도구는 깔리지만 찾기는 키를 넣은 뒤에 됩니다.';
  }, (e) => { $('k-state').textContent = errText(e); });
}
function remoteLoad() {
  return invoke('remote_list', {}).then((rows) => {
    const list = $('r-list');
    clear(list);
    (rows || []).forEach((m) => {
      const li = el('li');
      li.appendChild(el('span', 'lab', m.hasToken ? '토큰 있음' : '토큰 없음'));
      li.appendChild(el('span', 'txt', m.label + (m.keyUrl ? ' — ' + m.keyUrl : '')));
      const f = el('input'); f.type = 'password'; f.autocomplete = 'off';
      f.placeholder = m.hasToken ? '토큰 있음(바꾸려면 새로 넣기)' : '토큰 넣기';
      const put = el('button', 'mini', '넣기');
      put.onclick = () => holding(put, () => invoke('remote_set_token', { id: m.id, token: f.value }).then(() => {
        f.value = '';
        $('r-msg').textContent = m.label + ': 보관소에 넣었습니다';
        remoteLoad();
      }, (e) => { $('r-msg').textContent = errText(e); }));
      const con = el('button', 'mini', '연결');
      con.onclick = () => holding(con, () => invoke('remote_connect', { id: m.id }).then((texts) => {
        $('r-msg').textContent = m.label + ': ' + (Array.isArray(texts) ? texts.join(' · ') : String(texts || ''));
      }, (e) => { $('r-msg').textContent = errText(e); }));
      li.append(f, put, con);
      list.appendChild(li);
    });
  }, (e) => { empty($('r-list'), errText(e)); });
}
function keysWire() {
  $('k-set').onclick = () => holding($('k-set'), () => invoke('law_key_set', { value: $('k-value').value }).then(() => { $('k-value').value = ''; lawLoad(); },
    (e) => { $('k-state').textContent = '넣지 못했습니다: ' + errText(e); }));
}

// ---- Settings: calendars, Google and plain-text secrets ----
function icalLoad() {
  return invoke('calendar_list', {}).then((r) => {
    const list = $('ic-list');
    clear(list);
    const names = (r && r.names) || [];
    const status = (r && r.status) || [];
    if (!names.length) { empty(list, '아직 없습니다'); return; }
    names.forEach((n) => {
      const st = status.find((x) => x && x.name === n);
      const label = !st ? '받기 전' : st.ok ? (st.count || 0) + '건' : '못 받음';
      const li = row(list, label, n, st ? (st.ok ? st.note || '' : st.error) : '');
      const b = el('button', 'mini', '빼기');
      b.onclick = () => holding(b, () => invoke('calendar_remove', { name: n }).then(() => icalLoad(), (e) => { $('ic-msg').textContent = errText(e); }));
      li.appendChild(b);
    });
  }, (e) => { $('ic-msg').textContent = errText(e); });
}
function googleLoad() {
  return invoke('google_status', {}).then((g) => {
    g = g || {};
    let line;
    if (!g.hasClient) line = '클라이언트 JSON 이 아직 없습니다';
    else if (!g.signedIn) line = '클라이언트 있음 · 로그인 안 됨';
    else line = '로그인됨 · ' + (g.email || '') + ' · 일정 ' + ((g.events || []).length) + '건' + (g.error ? ' · ' + g.error : '');
    $('g-state').textContent = line;
    $('g-login').disabled = !g.hasClient;
    $('g-refresh').hidden = !g.signedIn;
    $('g-logout').hidden = !g.signedIn;
    const list = $('g-cals');
    clear(list);
    if (!g.signedIn) return;
    (g.calendars || []).forEach((c) => {
      const li = el('li');
      const cb = el('input'); cb.type = 'checkbox'; cb.checked = !!c.on;
      cb.onchange = () => invoke('google_calendar', { id: c.id, on: cb.checked }).then(() => { googleLoad(); poll(); }, (e) => { $('g-msg').textContent = errText(e); });
      li.append(cb, el('span', 'txt', c.name));
      li.appendChild(el('span', 'meta', !c.on ? '끔' : c.ok ? (c.count || 0) + '건' : (c.error || '못 받음')));
      list.appendChild(li);
    });
  }, (e) => { $('g-state').textContent = errText(e); });
}
function plainLoad() {
  return invoke('plain_find', {}).then((files) => {
    const list = $('pl-list');
    clear(list);
    files = files || [];
    $('pl-box').hidden = !files.length;
    files.forEach((f) => {
      const li = row(list, f.imported ? '옮김' : '평문', f.what, f.file);
      if (!f.imported && f.note) li.appendChild(el('span', 'note warn', f.note));
      const b = el('button', 'mini', '파일 지우기');
      b.onclick = () => holding(b, () => ask('평문 비밀 파일 지우기', ['이 파일을 지웁니다. NOCTILA 에서는 그 캘린더·로그인이 사라집니다. 되돌릴 수 없습니다.', f.file], '지우기').then((yes) => {
        if (!yes) return;
        return invoke('plain_remove', { file: f.file }).catch((e) => tell(errText(e))).then(() => plainLoad());
      }));
      li.appendChild(b);
    });
  }, (e) => { $('ic-msg').textContent = errText(e); });
}
function calendarWire() {
  $('ic-form').addEventListener('submit', (ev) => {
    ev.preventDefault();
    holding($('ic-form').querySelector('button'), () => {
      $('ic-msg').textContent = '받는 중';
      return invoke('calendar_add', { name: $('ic-name').value, url: $('ic-url').value }).then(() => {
        $('ic-name').value = ''; $('ic-url').value = '';
        $('ic-msg').textContent = '넣었습니다(주소는 보관소)';
        icalLoad(); poll();
      }, (e) => { $('ic-msg').textContent = '넣지 못했습니다: ' + errText(e); });
    });
  });
  $('pl-import').onclick = () => holding($('pl-import'), () => invoke('plain_import', {}).catch((e) => tell(errText(e)))
    .then(() => Promise.all([plainLoad(), icalLoad(), googleLoad()])));
  $('g-client').addEventListener('change', () => {
    const f = $('g-client').files && $('g-client').files[0];
    if (!f) return;
    f.text().then((text) => invoke('google_set_client', { text: text }))
      .then(() => { $('g-msg').textContent = '클라이언트를 보관소에 넣었습니다'; }, (e) => { $('g-msg').textContent = errText(e); })
      .then(() => { $('g-client').value = ''; googleLoad(); });
  });
  $('g-login').onclick = () => {
    $('g-login').disabled = true;
    $('g-msg').textContent = '브라우저에서 로그인해 주세요(10분 안에)';
    invoke('google_login', {}).then((r) => { $('g-msg').textContent = '로그인됨: ' + ((r && r.email) || ''); poll(); },
      (e) => { $('g-msg').textContent = '로그인하지 못했습니다: ' + errText(e); }).then(() => googleLoad());
  };
  $('g-refresh').onclick = () => holding($('g-refresh'), () => invoke('google_refresh', { force: true })
    .then(() => { $('g-msg').textContent = '받았습니다'; poll(); }, (e) => { $('g-msg').textContent = errText(e); })
    .then(() => googleLoad()));
  $('g-logout').onclick = () => holding($('g-logout'), () => ask('Google 로그아웃', ['보관소의 토큰과 받아 둔 일정을 지웁니다. 클라이언트 JSON 은 그대로 둡니다.'], '로그아웃').then((yes) => {
    if (!yes) return;
    return invoke('google_logout', {}).then(() => { $('g-msg').textContent = '로그아웃했습니다'; }, (e) => { $('g-msg').textContent = errText(e); })
      .then(() => { googleLoad(); poll(); });
  }));
}

// ---- Settings: program (update, old programs, backup, disconnect) ----
let updState = null;
function setUpd(st, label, tip) {
  const b = $('upd');
  b.dataset.st = st; b.textContent = label; b.title = tip;
}
function updateCheck() {
  setUpd('wait', '확인 중', '업데이트 확인');
  return invoke('update_check', {}).then((r) => {
    updState = r || {};
    const cur = updState.current || '';
    const lat = updState.latest;
    $('u-install').hidden = true;
    if (!updState.feed) {
      $('u-line').textContent = '지금 판 ' + cur + ' · 업데이트 주소가 아직 없습니다';
      setUpd('none', '업데이트 주소 없음', '업데이트를 받을 주소가 아직 정해지지 않았습니다. 누르면 다시 확인합니다.');
    } else if (lat && updState.newer) {
      const notes = (lat.notes || []).join(' · ');
      $('u-line').textContent = '새 판 ' + lat.version + ' 이 있습니다(지금 ' + cur + '). ' + notes;
      $('u-install').hidden = false;
      setUpd('new', '새 판 ' + lat.version + ' · 누르면 업데이트', '지금 ' + cur + ' → ' + lat.version + '. 누르면 받아서 깔고 VELLUMAR 가 다시 켜집니다.' + (notes ? ' ' + notes : ''));
    } else {
      $('u-line').textContent = '지금 판 ' + cur + ' 이 최신입니다';
      setUpd('ok', '최신', '지금 판 ' + cur + ' 이 최신입니다. 누르면 다시 확인합니다.');
    }
  }, (e) => {
    const t = '업데이트를 확인하지 못했습니다: ' + errText(e);
    $('u-line').textContent = t;
    setUpd('err', '확인 못 함', t + ' — 누르면 다시 확인합니다.');
  });
}
function updateInstall() {
  const why = '다 받으면 VELLUMAR 가 꺼지고 새 판이 깔린 뒤 다시 켜집니다';
  $('u-install').disabled = true;
  setUpd('busy', '받는 중…', why);
  $('u-line').textContent = '받는 중 — ' + why;
  invoke('update_install', {}).catch((e) => {
    $('u-line').textContent = '깔지 못했습니다: ' + errText(e);
    $('u-install').disabled = false;
    setUpd('err', '업데이트 못 함', '깔지 못했습니다: ' + errText(e) + ' — 누르면 다시 확인합니다.');
  });
}
const MERGE_TEXT = {
  noctila: 'NOCTILA 의 기록·캘린더·로그인 정보를 VELLUMAR 로 가져오고 NOCTILA 를 지웁니다.',
  quillforge: 'Quillforge 의 법령 키를 VELLUMAR 보관소로 가져오고 Quillforge 를 지웁니다.',
  vellumar1: '1.x 프로그램 폴더를 옆으로 옮깁니다(도구·업무 폴더는 지금 VELLUMAR 가 그대로 씁니다).',
};
function legacyLoad() {
  return invoke('legacy_list', {}).then((rows) => {
    const list = $('lg-list');
    clear(list);
    rows = rows || [];
    if (!rows.length) { empty(list, '옛 프로그램이 없습니다'); return; }
    rows.forEach((r) => {
      const li = el('li');
      li.appendChild(el('span', 'txt', r.label));
      const note = el('span', 'meta note', r.note || '');
      li.appendChild(note);
      if (r.uninstaller || r.id === 'vellumar1') {
        const b = el('button', 'mini', 'VELLUMAR 로 합치기');
        b.onclick = () => holding(b, () => ask(r.label + ' 을(를) VELLUMAR 로 합칠까요?', [MERGE_TEXT[r.id] || '', '그 프로그램이 켜져 있으면 먼저 닫아 주세요.'], '합치기').then((yes) => {
          if (!yes) return;
          return invoke('legacy_merge', { id: r.id }).then((texts) => {
            note.textContent = Array.isArray(texts) ? texts.join(' · ') : String(texts || '');
            b.remove();
          }, (e) => { note.textContent = errText(e); });
        }));
        li.appendChild(b);
      }
      list.appendChild(li);
    });
  }, (e) => { empty($('lg-list'), errText(e)); });
}
const STEP_MARK = { ok: '○', kept: '·', skip: '-', fail: '×' };
let dcArmed = null;
function programWire() {
  $('upd').onclick = () => {
    const st = $('upd').dataset.st;
    if (st === 'busy' || st === 'wait') return;
    if (st === 'new') updateInstall(); else updateCheck();
  };
  $('u-check').onclick = () => { if ($('upd').dataset.st !== 'busy') updateCheck(); };
  $('u-install').onclick = updateInstall;
  // A backup and a restore never run twice, nor together: both buttons wait for the one call.
  const backupCall = (run) => {
    if ($('bk-make').disabled || $('bk-restore').disabled) return;
    $('bk-restore').disabled = true;
    holding($('bk-make'), run).finally(() => { $('bk-restore').disabled = false; });
  };
  $('bk-make').onclick = () => backupCall(() => {
    $('bk-msg').textContent = '백업하는 중…';
    return invoke('backup_make', {}).then((r) => {
      $('bk-msg').textContent = '바탕 화면에 저장했습니다: ' + r.path + ' (파일 ' + r.files + '개, ' + Math.round((r.bytes || 0) / 1048576) + ' MB)';
    }, (e) => { $('bk-msg').textContent = '백업하지 못했습니다: ' + errText(e); });
  });
  $('bk-restore').onclick = () => backupCall(() => invoke('backup_restore', {}).then((r) => { if (r) $('bk-msg').textContent = String(r); },
    (e) => { $('bk-msg').textContent = '가져오지 못했습니다: ' + errText(e); }));
  $('wiz-again').onclick = () => { if (window.wizOpen) window.wizOpen(); };
  $('dc-run').onclick = () => {
    const b = $('dc-run'), line = $('dc-line');
    if (!dcArmed) {
      b.textContent = '정말 풀까요? 한 번 더 누르세요';
      line.textContent = 'AI 프로그램을 모두 닫고 누르세요.';
      dcArmed = setTimeout(() => { dcArmed = null; b.textContent = '연결 풀기'; line.textContent = ''; }, 8000);
      return;
    }
    clearTimeout(dcArmed); dcArmed = null;
    b.disabled = true; b.textContent = '푸는 중';
    invoke('disconnect', { tools: $('dc-tools').checked }).then((rows) => {
      const list = $('dc-list');
      clear(list);
      let f = 0, k = 0;
      (rows || []).forEach((r) => {
        if (r.status === 'fail') f++;
        if (r.status === 'ok') k++;
        row(list, STEP_MARK[r.status] !== undefined ? STEP_MARK[r.status] : r.status, r.what, r.text, r.status === 'fail' ? 'soon' : null);
      });
      line.textContent = f > 0 ? '못 한 것 ' + f + '개 · AI 프로그램을 모두 닫고 다시 누르세요'
        : k > 0 ? k + '개를 풀었습니다. AI 프로그램을 다시 켜면 VELLUMAR 도구가 보이지 않습니다.' : '풀 연결이 없습니다';
    }, (e) => { line.textContent = '풀지 못했습니다: ' + errText(e); }).then(() => {
      b.disabled = false; b.textContent = '연결 풀기';
      check(); installPlan();
    });
  };
}

// ---- Information expansion request ----
const SCOPE_TEXT = { public: '공개 문서만', partial: '부분공개 문서까지', all: '비공개 문서까지(읽기만, 학생 개인정보는 옮기지 않음)' };
let expandPending = '';
function expandLabel() {
  const last = lsGet('vellumar.expandLast');
  const due = !last || Date.now() - Date.parse(last) > 30 * 86400000;
  ['b-expand', 'db-expand'].forEach((id) => {
    const b = $(id);
    if (!b) return;
    b.textContent = '정보 확충' + (last ? ' · ' + md(last).replace(/\(.\)$/, '') : '');
    b.classList.toggle('due', due);
  });
}
function shortSchoolName(s) { return s ? String(s.name || '').replace(/(초등학교|중학교|고등학교|학교)$/, '') : ''; }
function expandText(since, kakao, scope, school, year, pc) {
  pc = pc || WINDOWS_PC;
  const sinceDots = since ? ymdDots(since) : '';
  const short = shortSchoolName(school);
  const DBADD = dbAdd(pc);
  const cli = '"' + pc.cli + '"';
  // A folder path of this PC from its parts (a last part '' ends it with the separator).
  const at = (...parts) => parts.join(pc.sep);
  const template = {
    updated: 'YYYY-MM-DD',
    school: { 학교: '', '학급 편성': [{ 학년: 1, 학급: 1, 학생: 0 }], 교직원: '', '주요 행사': [{ 날짜: 'YYYY-MM-DD', 이름: '' }], 출처: '' },
    calendar: [{ date: 'YYYY-MM-DD', title: '', source: '교육계획|나이스' }],
    duties: [{ 부서: '', 업무: '', 담당: '', 비고: '' }],
    my_duties: [''],
    guidelines: [{ 업무: '', 제목: '', 연도: year, 출처: '', 요약: '', 파일: '' }],
    documents: [{ 날짜: 'YYYY-MM-DD', 문서번호: '', 제목: '', 공개: '', 요약: '', 보관: '' }],
    curriculum: [{ 이름: '', 출처: '', 파일: '' }],
    tasks: [{ 마감: 'YYYY-MM-DD', '할 일': '', 업무: '', 출처: '공문 3327|카카오톡 ○○방|교육계획', 상태: '할 일' }],
  };
  const lines = [
    '정보 확충을 해 줘' + (since ? ' — ' + sinceDots + ' 뒤로 새로 생긴 것만' : ' — 처음이니 올해 것을 모두') + '. 나이스 저장·승인, K-에듀파인 결재올림·발송, 카카오톡 메시지 보내기는 절대 하지 마. 읽기, 파일 내려받기, 업무 폴더에 저장은 해도 된다(사용자 「파일을 받아라 실무하려면 받기도 해야지」). 모르는 것은 비워 두고 「확인 필요」 라고 적어.',
    '살펴볼 문서 범위: ' + SCOPE_TEXT[scope] + '. 이 범위 밖 문서는 열지 마. 학생·교직원 개인정보(주민번호·연락처·상담 내용 등)는 어디에도 옮기지 마.',
    '찾은 자료는 모두 내려받아 저장해(사용자 「모든 자료들은 다운 후 저장」). 링크·위치만 적지 말고 파일을 업무 폴더 ' + at('공통', '자료', '') + ' 아래 알맞은 자리(공문·지침·교육계획·양식 등)에 두고, VELLUMAR DB 에도 그 파일 자리를 적어. 웹에만 있는 글은 내용을 .md 로 옮겨 저장해.',
    '① 먼저 업무 폴더(「00 업무 세션」 과 그 위 학교 자료 폴더)를 다 살펴. 선생님이 넣어 둔 자료를 가장 먼저 쓰고, 거기 없는 것만 아래 ②~④ 에서 찾아.',
    '② 학교교육과정(교육계획)을 찾아 읽어. 이름이 학교마다 달라: 「' + year + ' ' + short + '교육」·「' + short + '교육 수립」·「' + short + ' 교육계획」·학교교육계획·교육계획서·학교교육과정·교육과정 운영계획·학년도 교육계획 같은 낱말로 업무 폴더 → VELLUMAR DB → K-에듀파인 문서등록대장 → 구글 드라이브 차례로 찾아. 찾으면 학사일정·업무분장·학급 편성·주요 행사를 꺼내.',
    '③ 교육계획에 없거나 빈 것(학급 편성·학생 수 등)만 나이스에서 읽어 채워. 나이스·K-에듀파인 화면이 로그인 화면이거나 비어 있으면 헤매지 말고 바로 멈추고 [질문] 꼴로 「크롬에서 ○○ 에 로그인해 주세요」 라고 물어. 업무 크롬에 그 사이트 탭이 없으면 묻지 말고 업무 크롬 도구로 새 탭을 직접 열어 그 사이트로 가(로그인만 부탁해).',
    '④ 업무분장에서 선생님(나) 맡은 업무를 찾아 VELLUMAR 「나」 에 적어: ' + cli + ' me set --duties "<업무1>,<업무2>" --real . 그 업무마다 올해 지침(교육청 지침·운영 계획 공문과 붙임)을 K-에듀파인 문서등록대장·드라이브에서 찾고, 올해 것이 없으면 작년 지침을 가져와 「작년」 이라고 표시해.',
    '⑤ 목록만 만들지 말고 내용까지 읽어(사용자 「탈탈 털어서」). 중요한 공문은 본문과 붙임 파일(한글·PDF·엑셀)을 모두 열어 읽고(hwpx·docs 도구), 해야 할 일·마감·일정·대상·제출 방법을 뽑아. 본문은 K-에듀파인 공문 보기 화면의 글을 읽고, 붙임은 업무 크롬으로 붙임 링크를 눌러 내려받아(크롬 「다운로드」 폴더 ' + pc.downloads + ' 에 그 파일이 생길 때까지 기다림) 업무 폴더 ' + at('공통', '자료', '공문', '<날짜> <제목>', '') + ' 로 옮긴 뒤 hwpx·docs 도구로 열어 읽어. 본문은 업무 폴더 ' + at('공통', '자료', '공문', '<날짜> <제목>.md') + ' 에 옮겨 적고(맨 위에 제목·문서번호·날짜·발신 기관, 아래에 「붙임 요약」 과 「해야 할 일」). 지침은 ' + at('공통', '자료', '지침', '<업무>', '') + ' 에. 붙임 파일과 중요 자료(교육계획·업무분장표·양식)는 VELLUMAR DB 에 사본으로 올려: ' + DBADD + ' (원본은 그대로).',
    kakao ? '⑥ 카카오톡: 학교 업무 단체방(교직원방·부서방)만 골라 ' + (since ? sinceDots + ' 뒤' : ' 최근 2주').trim() + ' 대화를 끝까지 읽어. 올라온 파일·공지도 열어 보고, 학교 일정·업무 요청·마감·바뀐 것을 뽑아 공문·교육계획 내용과 맞춰 봐(다르면 「확인 필요」). 개인 대화방은 열지 마. 보내기는 하지 마.' : '⑥ 카카오톡은 이번에 읽지 마.',
    '⑦ 2022 개정 교육과정(총론·초등 교과)과 2019 개정 누리과정 원문 PDF 는 VELLUMAR DB 「자료」 에 이미 들어 있어(내장). 내려받지 말고 필요하면 그 파일을 읽어.',
    '⑧ 정리한 것을 ' + at('<기록 폴더>', '학교 DB', '정리.json') + ' 에 이 꼴(JSON)로 써. ①~⑦ 의 단계 하나가 끝날 때마다 그때까지 모은 것으로 바로 써(VELLUMAR DB 탭이 곧바로 바뀐다). 이미 있으면 읽어서 합치고(같은 것은 한 번만), updated 는 오늘 날짜: ' + JSON.stringify(template) + '. <기록 폴더> 는 VELLUMAR 안내에 적힌 refs.json 이 있는 폴더야. 같은 내용을 업무 폴더 ' + at('공통', '학교 기본 정보.md') + ' 에도 사람이 읽기 좋게 정리하고, 어디서 왔는지(교육계획/나이스/공문) 출처를 적어.',
    '⑨ 끝나면 업무 폴더 ' + at('공통', '정보 확충 결과.md') + ' 에 한 일·찾은 것·확인 필요한 것을 적고, 나에게 짧게 알려 줘.',
  ];
  return lines.join('\n');
}
function expandAsk(month) {
  const last = lsGet('vellumar.expandLast');
  return dialog({
    title: month ? '정보 확충을 할 때가 됐습니다' : '정보 확충',
    yes: '시작', no: month ? '나중에' : '닫기',
    build: (body) => {
      body.appendChild(el('p', null, last ? '마지막: ' + ymdDots(last) + '. 그 뒤로 올라온 공문·문서·학사일정을 모읍니다.' : '업무 폴더를 먼저 읽고, 없는 것만 나이스·K-에듀파인에서 찾습니다.'));
      body.appendChild(el('p', null, '문서 범위: ' + SCOPE_TEXT[docScope()]));
      const hint = el('p', 'hint', '시작 전에 크롬에서 나이스·K-에듀파인에 로그인해 두세요.');
      hint.title = '읽을 것이 많으면 AI 사용량(토큰)이 크게 들고 시간도 걸립니다. 업무 폴더에 참고할 자료를 많이 넣어 두면 덜 쓰입니다.';
      body.appendChild(hint);
      const lab = el('label');
      lab.title = '카카오톡 채팅방을 읽기만 합니다';
      const cb = el('input'); cb.type = 'checkbox';
      lab.append(cb, document.createTextNode(' 카카오톡 일정도 읽기'));
      body.appendChild(lab);
      return () => ({ kakao: cb.checked });
    },
  });
}
let expandAsking = false;
function startExpand(why) {
  const month = why === 'month';
  // One question per request: a second press while it is asked adds no second request.
  if (expandAsking) return Promise.resolve();
  expandAsking = true;
  return expandAsk(month).then((ans) => {
    expandAsking = false;
    if (!ans) {
      if (month) lsSet('vellumar.expandSnooze', utcToday(7 * 86400000));
      return;
    }
    const since = lsGet('vellumar.expandLast');
    expandPending = utcToday();
    showTab('chat');
    return thisPc().then((pc) => {
      const text = expandText(since, ans.kakao, docScope(), window.lastSchool, new Date().getFullYear(), pc);
      const go = () => { if (window.chatRun) window.chatRun(text); else setTimeout(go, 300); };
      setTimeout(go, 300);
    });
  });
}
function onChatDone(ok) {
  if (expandPending && ok) { lsSet('vellumar.expandLast', expandPending); expandLabel(); }
  expandPending = '';
}
window.startExpand = startExpand;
window.onChatDone = onChatDone;
function expandMonthly() {
  invoke('onboard_get', {}).then((ob) => {
    if (!ob || ob.done !== true) return;
    if (!$('wiz').hidden) return;
    return invoke('chat_find', {}).then((f) => {
      if (!f || !(f.ais || []).length || !f.cwd) return;
      const snooze = lsGet('vellumar.expandSnooze');
      if (snooze && snooze > utcToday()) return;
      const last = lsGet('vellumar.expandLast');
      if (!last || Date.now() - Date.parse(last) > 30 * 86400000) offerWhenFree();
    });
  }).catch(() => {});
}
// The offer never covers another dialog: the page's own wait in turn anyway, the skill editor's
// is waited out.
function offerWhenFree() {
  if (document.querySelector('body > .modal:not(#modal)')) { setTimeout(offerWhenFree, 1000); return; }
  if (!$('wiz').hidden) return;
  startExpand('month');
}

// ---- AI connection: check, hero, plan, prerequisites, connection run ----
const STEP_WHAT = {
  hwpx: '한글 문서', 'hwpx-mcp': '한글 문서', 'claude-hands': '창 조작', 'kakao-pc': '카카오톡', docs: '문서·엑셀',
  law: '법령', 'work-chrome': '업무 크롬', 'vellumar-node': '도구 실행기(Node)', relay: '법령·원격 연결 실행기',
};
function stepWhat(row) {
  const w = String(row.what || '');
  if (row.stage === 'tools' && STEP_WHAT[w]) return STEP_WHAT[w];
  if (row.stage === 'register') {
    const i = w.indexOf(' · ');
    if (i >= 0 && STEP_WHAT[w.slice(i + 3)]) return w.slice(0, i) + ' · ' + STEP_WHAT[w.slice(i + 3)];
  }
  return w;
}
window.stepWhat = stepWhat;
// Prerequisite id of each agent's program, by agent key.
const PRE_KEY = { 'claude-code': 'code', claude: 'desktop', codex: 'codex', agy: 'antigravity' };
function storedChoice() { return window.aiChosen ? window.aiChosen() : null; }
function rowState(r) {
  const s = r.state;
  if (s === 'ok') return ['ok', '연결됨'];
  if (s === 'missing') return r.required ? ['no', '미연결'] : ['off', '안 씀'];
  if (s === 'elsewhere') return ['ok', '연결됨 · ' + (r.owner || '다른 자리')];
  if (s === 'broken-path') return ['warn', '파일 없음'];
  if (s === 'disabled') return ['off', '꺼 둠'];
  return ['off', String(s)];
}
let setupNeeded = false, noAgent = false, lastReport = null;
function targetShort(t) {
  return !!t.error || (t.rows || []).some((r) => r.required && r.state !== 'ok' && r.state !== 'elsewhere');
}
function showAlert(text) {
  $('alert-text').textContent = text || '';
  $('alert').hidden = !text;
}
function heroState(rep) {
  const chosen = storedChoice();
  const keyOf = window.AI_KEY_OF || {};
  const cons = ((rep && rep.targets) || []).filter((t) => t.app_present && (!chosen || chosen.includes(keyOf[t.label])));
  const short = cons.filter(targetShort);
  const mark = $('hero-mark'), title = $('hero-title'), lead = $('in-lead');
  noAgent = !cons.length;
  if (!cons.length) {
    mark.className = 'hero-mark need'; mark.textContent = '!';
    title.textContent = '이 PC 에서 AI 프로그램을 찾지 못했습니다';
    $('in-ai').hidden = false; $('in-ai').textContent = 'Claude 데스크톱 깔기';
    $('in-run').classList.remove('big');
    lead.textContent = 'AI 프로그램이 있어야 도구를 연결할 수 있습니다. [Claude 데스크톱 깔기] 를 누르고, 다 깔리면 Claude 를 한 번 켜서 로그인한 뒤 [연결하기] 를 누르세요.';
    showAlert('이 PC 에 AI 프로그램이 없습니다. 먼저 Claude 데스크톱을 깔아 주세요.');
    return;
  }
  $('in-ai').hidden = true;
  $('in-run').classList.add('big');
  if (!short.length) { mark.className = 'hero-mark ok'; mark.textContent = '✓'; title.textContent = 'AI ' + cons.length + '개에 모두 연결됨'; }
  else { mark.className = 'hero-mark need'; mark.textContent = '!'; title.textContent = '연결이 덜 된 AI ' + short.length + '개: ' + short.map((t) => t.label).join(', '); }
  if (setupNeeded) {
    lead.textContent = '[연결하기] 를 누르면 AI 에 도구가 붙습니다.';
    showAlert('AI 에 도구가 연결되지 않았습니다');
  } else if (!short.length) {
    lead.textContent = 'AI 프로그램을 껐다 켜면 새 도구가 보입니다. 도구가 새 판으로 바뀌었거나 연결이 풀렸을 때 [다시 연결] 을 누르세요.';
    showAlert('');
  } else {
    lead.textContent = '연결이 덜 된 AI 가 있습니다. 위 [' + $('in-run').textContent + '] 를 누르세요.';
    showAlert(short.map((t) => t.label).join(', ') + ' 에 도구가 아직 연결되지 않았습니다.');
  }
}
function verdictOf(rep) {
  const ts = (rep && rep.targets) || [];
  if (!ts.some((t) => t.app_present)) return [-1, '찾은 AI 없음', 'warn'];
  if (ts.some((t) => t.error)) return [2, '읽지 못한 설정 파일 있음', 'no'];
  const bad = ts.filter((t) => t.app_present).some((t) => (t.rows || []).some((r) => (r.required && r.state !== 'ok') || (r.stale || []).length));
  return bad ? [1, '빠진 곳 있음', 'warn'] : [0, '모두 연결됨', 'ok'];
}
function check() {
  $('again').disabled = true;
  return invoke('check', {}).then((rep) => {
    lastReport = rep;
    const tools = $('tools');
    clear(tools);
    ((rep && rep.tools) || []).forEach((t) => {
      const tile = el('div', 'tile' + (t.installed ? '' : ' absent'));
      tile.appendChild(el('strong', null, t.label));
      tile.appendChild(el('div', 'hint mono', t.tool));
      tile.appendChild(el('div', t.installed ? 'st-ok' : 'st-no', t.installed ? '설치됨 ' + (t.version || '') : '미설치'));
      tools.appendChild(tile);
    });
    const v = verdictOf(rep);
    const vd = $('verdict');
    vd.textContent = v[1]; vd.className = 'hint st-' + v[2];
    $('tools-badge').textContent = v[0] !== 0 ? '!' : '';
    heroState(rep);
    if (window.aiTabsDraw) window.aiTabsDraw(rep);
  }, (e) => {
    $('verdict').textContent = '점검 실패: ' + errText(e);
    $('verdict').className = 'hint st-no';
  }).then(() => { $('again').disabled = false; });
}
window.check = check;
function installPlan() {
  return invoke('setup_plan', {}).then((p) => {
    p = p || {};
    if (!p.payload) {
      $('in-run').disabled = true;
      $('in-msg').textContent = '설치 파일 안의 도구 꾸러미를 찾지 못했습니다(개발판). 명령어판 setup --from 으로 시험합니다.';
      return;
    }
    $('in-run').disabled = false;
    $('in-run').textContent = p.needed ? '연결하기' : '다시 연결';
    setupNeeded = !!p.needed;
    if (p.needed) {
      if (!noAgent) { $('in-lead').textContent = '[연결하기] 를 누르면 AI 에 도구가 붙습니다.'; showAlert('AI 에 도구가 연결되지 않았습니다'); }
      if ($('wiz').hidden) showTab('install');
    } else if (!$('alert').hidden && $('alert-text').textContent.startsWith('AI 에 도구가 아직')) {
      check();
    }
    const list = $('plan-list');
    clear(list);
    const plan = p.plan || {};
    (plan.tools || []).forEach((t) => row(list, t.ours, t.id, t.decision));
    (plan.ais || []).forEach((a) => row(list, a[2] ? '있음' : '없음', a[1], a[2] ? '연결합니다' : '건너뜀'));
    if (plan.edition) $('f-edition').value = plan.edition;
    if (plan.root) { $('f-root').value = plan.root; folderState(); }
  }, (e) => { $('in-msg').textContent = errText(e); });
}
window.installPlan = installPlan;
function unusedPre(id) {
  const chosen = storedChoice();
  if (!chosen) return false;
  return !!PRE_KEY[id] && !chosen.includes(PRE_KEY[id]);
}
const NEED_TAG = { required: '꼭', recommended: '권함', optional: '고름' };
function preDraw(list, rep, msg) {
  clear(list);
  ((rep && rep.items) || []).forEach((it) => {
    const li = el('li');
    if (!it.installed && unusedPre(it.id)) {
      li.append(el('span', 'lab', '·'), el('span', 'txt', it.label + ' — 처음 설정에서 고르지 않은 AI 입니다'), el('span', 'meta', '안 씀'));
    } else if (it.installed) {
      li.append(el('span', 'lab st-ok', '✓'), el('span', 'txt', it.label + ' — ' + (it.why || '')), el('span', 'meta', '있음'));
    } else {
      const tag = el('span', it.need === 'required' ? 'req' : 'meta', NEED_TAG[it.need] || it.need);
      const txt = el('span', 'txt', it.label + ' ');
      txt.appendChild(tag);
      txt.appendChild(document.createTextNode(' — ' + (it.why || '')));
      const b = el('button', 'mini' + (it.need === 'required' ? ' pri' : ''), it.id === 'chrome-ext' ? '크롬 웹 스토어 열기' : '깔기');
      if (!rep.winget && it.id !== 'chrome-ext') b.title = '윈도우 앱 설치 도구(winget)부터 갖춘 뒤 깝니다. 1~2분 더 걸릴 수 있습니다';
      b.onclick = () => {
        b.disabled = true; b.textContent = '까는 중';
        if (msg) msg.textContent = it.label + ' 을(를) 까는 중입니다. 몇 분 걸릴 수 있습니다.';
        invoke('prereq_install', { id: it.id }).then((r) => { if (msg) msg.textContent = (r && r.text) || ''; }, (e) => { if (msg) msg.textContent = errText(e); })
          .then(() => invoke('prereq_check', {})).then((r2) => preDraw(list, r2, msg), () => {});
      };
      li.append(el('span', 'lab', '○'), txt, b);
    }
    list.appendChild(li);
  });
}
window.preDraw = preDraw;
function preInstallAll(btn, msg) {
  if (btn) btn.disabled = true;
  return invoke('prereq_check', {}).then((rep) => {
    const todo = ((rep && rep.items) || []).filter((it) => !it.installed && it.need !== 'optional' && !unusedPre(it.id));
    const results = [];
    let k = 0;
    const next = () => {
      if (k >= todo.length) return Promise.resolve();
      const it = todo[k++];
      if (msg) msg.textContent = k + '/' + todo.length + ' ' + it.label + ' 을(를) 까는 중입니다. 몇 분 걸릴 수 있습니다.';
      return invoke('prereq_install', { id: it.id }).then((r) => results.push(r || { ok: false, text: '' }), (e) => results.push({ ok: false, text: errText(e) })).then(next);
    };
    return next().then(() => {
      const bad = results.filter((r) => !r.ok);
      if (msg) msg.textContent = bad.length ? bad.map((r) => r.text).join(' · ') : todo.length + '개를 깔았습니다. ' + results.map((r) => r.text).join(' · ');
    });
  }, (e) => { if (msg) msg.textContent = errText(e); }).then(() => { if (btn) btn.disabled = false; });
}
window.preInstallAll = preInstallAll;
function preCard() {
  return invoke('prereq_check', {}).then((rep) => {
    const items = (rep && rep.items) || [];
    const missing = items.filter((it) => !it.installed && !unusedPre(it.id));
    $('pre-card').hidden = !missing.length;
    $('pre-all').hidden = !missing.some((it) => it.need !== 'optional');
    preDraw($('pre-list'), rep, $('pre-msg'));
  }, (e) => { $('pre-msg').textContent = errText(e); });
}
function addStep(list, r) {
  const li = el('li', r.status === 'fail' ? 'bad' : null);
  li.textContent = (STEP_MARK[r.status] !== undefined ? STEP_MARK[r.status] : r.status) + ' ' + stepWhat(r) + ' ' + (r.text || '');
  list.appendChild(li);
}
let runActive = false;
function connectRun() {
  const btn = $('in-run');
  btn.disabled = true; runActive = true;
  $('in-msg').textContent = '설치하는 중';
  clear($('in-steps'));
  const mods = [...document.querySelectorAll('input.mod-opt:checked')].map((c) => c.value);
  const options = {
    edition: $('f-edition').value || null, root: $('f-root').value.trim() || null, kit: $('f-kit').checked,
    privacy: $('p-withrun').checked, add_missing: $('f-addonly').checked, modules: mods, folders: [],
  };
  invoke('setup_run', { options: options }).then((rows) => {
    rows = rows || [];
    const fail = rows.filter((r) => r.status === 'fail').length;
    const done = rows.filter((r) => r.status === 'ok').length;
    const gone = rows.filter((r) => r.stage === 'dedupe' && r.status === 'ok').length;
    const none = rows.some((r) => r.stage === 'register' && r.what === 'AI 연결' && r.status === 'skip');
    $('in-msg').textContent = fail ? '못 한 것 ' + fail + ' · 아래 줄에 까닭이 있습니다'
      : none ? 'AI 를 찾지 못해 연결하지 않았습니다 · 위 「필요한 프로그램」에서 Claude 데스크톱을 깐 뒤 다시'
        : '끝 · 바꾼 것 ' + done + ' · 그대로 ' + (rows.length - done) + (gone ? ' · 옛 이름 ' + gone + '개 지움(백업 남김)' : '');
    check(); installPlan(); poll();
  }, (e) => { $('in-msg').textContent = '설치하지 못했습니다: ' + errText(e); })
    .then(() => { btn.disabled = false; runActive = false; });
}
function installWire() {
  $('again').onclick = () => check();
  $('in-more').onclick = () => {
    const d = $('in-detail');
    d.hidden = !d.hidden;
    if (d.hidden) return;
    const tools = [...document.querySelectorAll('#ai-tabs .aitab')].find((b) => b.textContent === '도구');
    if (tools) tools.click(); else $('tools-pane').hidden = false;
  };
  $('in-run').onclick = connectRun;
  $('alert-go').onclick = () => showTab('install');
  $('pre-all').onclick = () => preInstallAll($('pre-all'), $('pre-msg')).then(() => { preCard(); check(); });
  $('in-ai').onclick = () => {
    const b = $('in-ai');
    b.disabled = true; b.textContent = '까는 중';
    $('in-msg').textContent = 'Claude 데스크톱을 까는 중입니다. 몇 분 걸릴 수 있습니다. 관리자 확인 창이 뜨면 [예] 를 누르세요.';
    invoke('prereq_install', { id: 'claude' }).then((r) => {
      $('in-msg').textContent = r && r.ok ? 'Claude 데스크톱을 깔았습니다. Claude 를 켜서 로그인한 뒤 [연결하기] 를 누르세요.' : ((r && r.text) || '');
    }, (e) => { $('in-msg').textContent = errText(e); }).then(() => {
      b.disabled = false; b.textContent = 'Claude 데스크톱 깔기';
      preCard(); installPlan(); check();
    });
  };
}
window.stepAdd = addStep;

// ---- Second brain tab glue ----
let brain = null, brainTimer = null, brainLoading = false;
function brainLoad() {
  if (brainLoading || !brain) return;
  brainLoading = true;
  invoke('drive_map', {}).then((r) => {
    brain.load(r);
    $('brain-empty').hidden = true;
    $('brain-meta').textContent = '구글 드라이브 · 폴더 ' + thousands((r.folders || []).length) + ' · 파일 ' + thousands(r.total_files) + ' · 최근 바뀐 파일 ' + thousands((r.recent || []).length) + ' · 읽는 데 ' + thousands(r.ms) + 'ms';
    const lg = $('brain-legend');
    clear(lg);
    brain.tops().forEach((t) => {
      const b = el('button', 'mini legend-btn');
      const d = el('span', 'dot', '●');
      d.style.setProperty('--dot', t.color);
      b.append(d, document.createTextNode(' ' + t.name));
      b.onclick = () => brain.focusFolder(t.fi);
      lg.appendChild(b);
    });
    brainDepths();
  }, (e) => {
    const m = errText(e);
    $('brain-meta').textContent = '구글 드라이브를 읽지 못했습니다';
    $('brain-empty').hidden = false;
    $('brain-empty').textContent = m.includes('깔고 로그인') ? '구글 드라이브 데스크톱을 깔고 로그인하면 「내 드라이브」 의 폴더 지도가 여기에 보입니다' : m;
  }).then(() => { brainLoading = false; });
}
function brainDepths() {
  const box = $('brain-depth');
  clear(box);
  box.appendChild(el('span', 'hint', '깊이 '));
  const cur = brain ? brain.depth() : 3;
  [[2, '2'], [3, '3'], [4, '4'], [5, '5'], [99, '전체']].forEach(([d, t]) => {
    const b = el('button', 'mini' + ((d === 99 ? cur > 5 : cur === d) ? ' on' : ''), t);
    b.onclick = () => { brain.setDepth(d); brainDepths(); };
    box.appendChild(b);
  });
}
function brainInfo(inf) {
  const p = $('brain-info');
  clear(p);
  p.hidden = !inf;
  if (!inf) return;
  p.appendChild(el('h2', null, inf.name));
  p.appendChild(el('div', 'hint', inf.kind === 'folder' && inf.fi === 0 ? '구글 드라이브 맨 위' : '내 드라이브 › ' + inf.path.join(' › ')));
  const dl = el('dl', 'facts');
  const add = (k, v) => { dl.appendChild(el('dt', null, k)); dl.appendChild(el('dd', null, v)); };
  if (inf.kind === 'folder') add('파일', inf.files + '(하위 포함) · 바로 안 ' + inf.direct);
  add('수정', inf.modified ? ago(inf.modified) : '—');
  p.appendChild(dl);
  const row2 = el('div', 'row');
  const op = el('button', 'mini', inf.kind === 'folder' ? '탐색기에서 열기' : '열기');
  op.disabled = !inf.full;
  op.onclick = () => brainOpen(inf);
  const cl = el('button', 'mini', '닫기');
  cl.onclick = () => brain.clear();
  row2.append(op, cl);
  p.appendChild(row2);
  if (inf.kind === 'folder' && inf.subs.length) {
    p.appendChild(el('h3', null, '하위 폴더'));
    const chips = el('div', 'chips');
    inf.subs.forEach((s) => {
      const c = el('button', 'chip', s.name.replace(/\s*[([][^)\]]*[)\]]\s*$/, '') + ' ' + s.files);
      c.onclick = () => brain.focusFolder(s.fi);
      chips.appendChild(c);
    });
    if (inf.more) chips.appendChild(el('span', 'hint', '외 ' + inf.more));
    p.appendChild(chips);
  }
}
function brainOpen(inf) {
  if (!inf || !inf.full) return;
  invoke('drive_open', { path: inf.full }).catch((e) => { $('brain-meta').textContent = errText(e); });
}
function brainHits() {
  const list = $('brain-hits');
  clear(list);
  const hits = brain ? brain.find($('brain-q').value) : [];
  list.hidden = !hits.length;
  hits.forEach((h, i) => {
    const li = el('li', i === 0 ? 'on' : null);
    li.appendChild(el('strong', null, h.name));
    li.appendChild(el('div', 'hint', (h.path ? h.path + ' · ' : '') + '파일 ' + h.files));
    li.addEventListener('mousedown', (e) => { e.preventDefault(); brainGo(h); });
    li.dataset.fi = String(h.fi);
    list.appendChild(li);
  });
}
function brainGo(h) {
  brain.focusFolder(h.fi);
  $('brain-q').value = h.name;
  $('brain-hits').hidden = true;
}
function brainMount() {
  brain = VellumarBrain.mount($('brain-cv'), { onSelect: brainInfo, onOpen: brainOpen, onDepth: brainDepths });
  const q = $('brain-q');
  q.addEventListener('input', brainHits);
  q.addEventListener('compositionend', brainHits);
  q.addEventListener('keyup', (e) => { if (!['ArrowUp', 'ArrowDown', 'Enter', 'Escape'].includes(e.key)) brainHits(); });
  q.addEventListener('keydown', (e) => {
    const items = [...$('brain-hits').children];
    const cur = items.findIndex((li) => li.classList.contains('on'));
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (!items.length) return;
      const next = Math.max(0, Math.min(items.length - 1, cur + (e.key === 'ArrowDown' ? 1 : -1)));
      items.forEach((li, i) => li.classList.toggle('on', i === next));
    } else if (e.key === 'Enter' && cur >= 0) {
      e.preventDefault();
      const h = brain.find(q.value)[cur];
      if (h) brainGo(h);
    } else if (e.key === 'Escape') { q.value = ''; brainHits(); }
  });
  q.addEventListener('blur', () => setTimeout(() => { $('brain-hits').hidden = true; }, 120));
  $('brain-files').checked = !!brain.options.files;
  $('brain-rotate').checked = !!brain.options.rotate;
  $('brain-files').addEventListener('change', () => brain.setOption('files', $('brain-files').checked));
  $('brain-rotate').addEventListener('change', () => brain.setOption('rotate', $('brain-rotate').checked));
  brainDepths();
}
function brainShow() {
  if (!brain) { brainMount(); $('brain-empty').hidden = false; }
  brainLoad();
  brain.start();
  clearInterval(brainTimer);
  brainTimer = setInterval(brainLoad, 60000);
}
function brainHide() {
  if (brain) brain.stop();
  clearInterval(brainTimer);
  brainTimer = null;
}

// ---- Start-up ----
function listenBridge(name, handler) {
  const b = vellumarBridge();
  if (b && typeof b.listen === 'function') b.listen(name, handler);
}
function mainStart() {
  document.querySelectorAll('.tab').forEach((b) => b.addEventListener('click', () => showTab(b.dataset.tab)));
  document.querySelectorAll('#snav button').forEach((b) => b.addEventListener('click', () => showPane(b.dataset.pane)));
  $('b-expand').onclick = () => startExpand();
  $('c-nodir-go').onclick = () => { if (window.wizOpen) window.wizOpen(); };
  dialogWire();
  boardWire(); schoolWire(); meWire(); folderWire(); privacyWire(); keysWire(); calendarWire(); programWire(); installWire();
  setDocScope(docScope());
  expandLabel();
  quickDraw();
  listenBridge('setup-step', (ev) => { if (runActive && ev && ev.payload) addStep($('in-steps'), ev.payload); });

  invoke('about', {}).then((a) => { if (a && a.version) $('ver').textContent = a.version; }, () => {});
  invoke('school_offices', {}).then(fillOffices, () => {});
  invoke('school_get', {}).then((s) => { if (s) showSaved(s); else { schoolDraw(); showFind(); } }, () => { schoolDraw(); showFind(); });
  poll(); check(); installPlan(); driveDraw(); preCard();
  meLoad(); driveLoad(); privacyLoad(); lawLoad(); remoteLoad(); icalLoad(); plainLoad(); googleLoad(); legacyLoad(); updateCheck();
  invoke('calendar_refresh', { force: false }).then(() => poll(), () => {});

  setInterval(poll, 2000);
  setInterval(check, 30000);
  setInterval(driveDraw, 30000);
  setInterval(() => invoke('calendar_refresh', { force: false }).then(() => poll(), () => {}), 300000);
  invoke('google_refresh', { force: false }).then(() => googleLoad(), () => {});
  setInterval(() => invoke('google_refresh', { force: false }).then(() => { googleLoad(); poll(); }, () => {}), 300000);
  setInterval(schoolDraw, 30 * 60000);
  setInterval(() => { const st = $('upd').dataset.st; if (st !== 'busy' && st !== 'new') updateCheck(); }, 3 * 3600000);
  setTimeout(expandMonthly, 4000);
}
mainStart();
