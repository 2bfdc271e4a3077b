'use strict';
// Board arranging, the memo and the three slow cards.
const BX_IDS = ['m-today', 'm-meal', 'm-stats', 'm-needs', 'm-deadline', 'm-sessions', 'm-reports', 'm-records', 'm-drive', 'm-month', 'm-week', 'm-links', 'm-memo', 'm-quick', 'm-brief'];
const BX_NAMES = {
  'm-today': '오늘', 'm-meal': '오늘 급식', 'm-stats': '학교 통계', 'm-needs': '확인 필요', 'm-deadline': '마감',
  'm-sessions': 'Claude 세션', 'm-reports': '세션 보고', 'm-records': '최근 기록', 'm-drive': '최근 바뀐 파일',
  'm-brief': '브리핑', 'm-month': '다가오는 학사일정', 'm-week': '이번 주 급식', 'm-links': '바로가기', 'm-memo': '메모', 'm-quick': 'AI 빠른 일',
};
function bxDefault() {
  return {
    order: ['m-today', 'm-meal', 'm-stats', 'm-quick', 'm-month', 'm-deadline', 'm-needs', 'm-links', 'm-week', 'm-memo', 'm-records', 'm-drive', 'm-brief', 'm-sessions', 'm-reports'],
    hidden: ['m-sessions', 'm-reports', 'm-brief'],
    size: { 'm-brief': 3 },
  };
}
function bxLoad() {
  const v = lsJson('vellumar.board.layout', null);
  if (!v || typeof v !== 'object' || !Array.isArray(v.order)) return bxDefault();
  const order = v.order.filter((id) => BX_IDS.includes(id)).filter((id, i, a) => a.indexOf(id) === i);
  BX_IDS.forEach((id) => { if (!order.includes(id)) order.push(id); });
  const hidden = Array.isArray(v.hidden) ? v.hidden.filter((id) => BX_IDS.includes(id)) : [];
  const size = v.size && typeof v.size === 'object' && !Array.isArray(v.size) ? v.size : {};
  return { order: order, hidden: hidden, size: size };
}
let bxLayout = bxLoad();
let bxEditing = false;
function bxSave() { lsSet('vellumar.board.layout', JSON.stringify(bxLayout)); }
function bxWidth(id) { const n = Number(bxLayout.size[id]); return n === 2 || n === 3 ? n : 1; }

function bxApply() {
  const grid = $('b-grid');
  bxLayout.order.forEach((id) => {
    const card = $(id);
    if (!card) return;
    grid.appendChild(card);
    card.hidden = bxLayout.hidden.includes(id);
    const w = bxWidth(id);
    card.classList.remove('wide', 'w1', 'w2', 'w3');
    card.classList.add('w' + w);
    const old = card.querySelector(':scope > .modtools');
    if (old) old.remove();
    if (bxEditing && !card.hidden) card.prepend(bxTools(id, w));
  });
  grid.classList.toggle('editing', bxEditing);
  bxAddList();
}
function bxTools(id, w) {
  const bar = el('div', 'modtools');
  const mk = (text, title, fn, cur) => {
    const b = el('button', 'mini' + (cur ? ' cur' : ''), text);
    b.title = title;
    b.onclick = fn;
    bar.appendChild(b);
  };
  mk('◀', '앞으로', () => bxMove(id, -1));
  mk('▶', '뒤로', () => bxMove(id, 1));
  [1, 2, 3].forEach((n) => mk(String(n), '너비 ' + n + '칸', () => { bxLayout.size[id] = n; bxSave(); bxApply(); }, n === w));
  mk('✕', '숨기기', () => { if (!bxLayout.hidden.includes(id)) bxLayout.hidden.push(id); bxSave(); bxApply(); });
  return bar;
}
function bxMove(id, dir) {
  const vis = bxLayout.order.filter((x) => !bxLayout.hidden.includes(x));
  const i = vis.indexOf(id);
  const j = i + dir;
  if (i < 0 || j < 0 || j >= vis.length) return;
  const a = bxLayout.order.indexOf(id), b = bxLayout.order.indexOf(vis[j]);
  bxLayout.order[a] = vis[j];
  bxLayout.order[b] = id;
  bxSave(); bxApply();
}
function bxAddList() {
  const box = $('b-addlist');
  box.replaceChildren();
  const hid = bxLayout.order.filter((id) => bxLayout.hidden.includes(id));
  if (!hid.length) { box.appendChild(el('span', 'none', '모든 칸이 켜져 있습니다')); return; }
  hid.forEach((id) => {
    const b = el('button', 'mini', '+ ' + BX_NAMES[id]);
    b.onclick = () => { bxLayout.hidden = bxLayout.hidden.filter((x) => x !== id); bxSave(); bxApply(); };
    box.appendChild(b);
  });
}
function bxToggle() {
  bxEditing = !bxEditing;
  $('b-edit').textContent = bxEditing ? '꾸미기 끝' : '상황판 꾸미기';
  $('b-reset').hidden = !bxEditing;
  $('b-edit-hint').hidden = !bxEditing;
  $('b-add').hidden = !bxEditing;
  bxApply();
}

// NEIS dates come as YYYYMMDD.
function bxNeis(d) {
  const s = String(d || '');
  const dt = new Date(Number(s.slice(0, 4)), Number(s.slice(4, 6)) - 1, Number(s.slice(6, 8)));
  if (isNaN(dt)) return s;
  return (dt.getMonth() + 1) + '. ' + dt.getDate() + '.(' + WEEKDAY[dt.getDay()] + ')';
}
function bxNone(box, text) {
  box.replaceChildren(box.tagName === 'UL' ? el('li', 'none', text) : el('div', 'none', text));
}
function bxMonth(t) {
  const list = $('month-list');
  if (!t) { bxNone(list, '학교를 고르면 나옵니다'); return; }
  if (t.month_error) { bxNone(list, '받지 못했습니다: ' + t.month_error); return; }
  const days = t.month || [];
  if (!days.length) { bxNone(list, '앞으로 한 달 동안 학사일정이 없습니다'); return; }
  list.replaceChildren();
  days.forEach((d) => {
    const li = el('li', d.date < t.date ? 'past' : d.date === t.date ? 'cur' : null);
    li.append(el('span', 'lab', bxNeis(d.date)), el('span', 'txt', d.name));
    list.appendChild(li);
  });
}
function bxWeek(days) {
  const box = $('week-box');
  if (!Array.isArray(days) || !days.length) { bxNone(box, '학교를 고르면 나옵니다'); return; }
  box.replaceChildren();
  const d = new Date();
  const today = d.getFullYear() + String(d.getMonth() + 1).padStart(2, '0') + String(d.getDate()).padStart(2, '0');
  const ul = el('ul', 'list');
  days.forEach((p) => {
    const meals = p[1] || [];
    const m = meals.find((x) => x.kind === '중식') || meals[0];
    const li = el('li', p[0] === today ? 'cur' : null);
    const lab = el('strong', 'lab', bxNeis(p[0]));
    let text = '급식 없음';
    if (m) { const ds = m.dishes || []; text = ds.slice(0, 4).join(' · ') + (ds.length > 4 ? ' …' : ''); }
    li.append(lab, el('span', 'txt', text));
    ul.appendChild(li);
  });
  box.appendChild(ul);
}
function bxOpen(url) { invoke('refs_open', { url: url }).catch(() => {}); }
function bxLinks(t, refs) {
  const box = $('links-box');
  box.replaceChildren();
  const s = t && t.sites;
  if (s) {
    [['나이스', s.neis], ['K-에듀파인', s.edufine], ['업무포털', s.portal]].forEach((p) => {
      const b = el('button', 'mini', p[0]);
      b.title = s.office + ' ' + p[0] + ' · ' + p[1];
      b.onclick = () => bxOpen(p[1]);
      box.appendChild(b);
    });
  }
  const items = Array.isArray(refs) ? refs : [];
  items.forEach((r) => {
    const b = el('button', 'mini', r.name);
    b.title = (r.kind || '') + ' · ' + r.url;
    b.onclick = () => bxOpen(r.url);
    box.appendChild(b);
  });
  if (!items.length) box.appendChild(el('div', 'none', 'DB 탭에 자료를 넣으면 여기서 바로 엽니다'));
}
function boardRefresh() {
  const today = invoke('school_today', {}).catch(() => null);
  today.then(bxMonth);
  invoke('school_week', {}).then(bxWeek, () => bxWeek([]));
  Promise.all([today, invoke('refs_list', {}).catch(() => [])]).then((r) => bxLinks(r[0], r[1]));
}
window.boardRefresh = boardRefresh;

function bxMemo() {
  const t = $('memo-text');
  t.value = lsGet('vellumar.board.memo');
  let timer = null;
  t.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      $('memo-saved').textContent = lsSet('vellumar.board.memo', t.value) ? '저장됨' : '저장하지 못했습니다';
    }, 500);
  });
}

$('b-edit').onclick = bxToggle;
$('b-reset').onclick = () => { bxLayout = bxDefault(); bxSave(); bxApply(); };
bxApply();
bxMemo();
boardRefresh();
setInterval(boardRefresh, 30 * 60000);
