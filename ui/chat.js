(function () {
  'use strict';
  // AI control tab: agents, conversations, sending, live answers, node field and trace.
  const invoke = window.invoke;
  const $ = (id) => document.getElementById(id);
  const el = window.el;
  const errText = window.errText;
  const cut = window.cut;
  const tell = window.tell;
  const baseName = window.baseName;
  const ls = { get: window.lsGet, set: window.lsSet, del(k) { try { window.localStorage.removeItem(k); } catch (e) { /* nothing kept */ } } };

  // ---- Node field, HUD and trace ----
  const SERVERS = [
    ['filesystem', '파일', ['filesystem', 'Read', 'Write', 'Edit', 'Glob', 'Grep', 'read_file', 'write_to_file', 'list_dir', 'replace_file_content', '파일 고침', 'view_file']],
    ['shell', '터미널', ['shell', 'Bash', 'PowerShell', 'run_command', '명령']],
    ['hwpx', '한글 문서', ['hwpx', 'hwpx-mcp']],
    ['claude-hands', '창 조작', ['claude-hands', 'vellumar-hands']],
    ['docs', '문서·엑셀', ['docs']],
    ['law', '법령', ['law']],
    ['work-chrome', '업무 크롬', ['work-chrome', 'playwright', 'browser']],
    ['kakao-pc', '카카오톡', ['kakao-pc']],
  ];
  const ROLES = [
    ['vellumar-neis', '나이스 담당', '학적·출결·학사 조회', 'mid'],
    ['vellumar-edufine', 'K-에듀파인 담당', '공문·붙임·기안 임시저장', 'mid'],
    ['vellumar-portal', '업무포털 담당', '지침·서식·공지', 'mid'],
    ['vellumar-collect', '자료 수집 담당', '드라이브·법령·웹', 'mid'],
    ['vellumar-docs', '서류 작성 담당', '문서 만들기·채우기', 'big'],
    ['vellumar-hands', '창 조작 담당', '글 넣기·누르기', 'fast'],
  ];
  const SIZE_WORD = { big: '큰 모델', mid: '중간 모델', fast: '빠른 모델' };
  const INNER = ['ToolSearch', 'TodoWrite', 'Skill', 'update_plan', 'ExitPlanMode', 'EnterPlanMode', 'system_message', 'update_steps', 'task_boundary', 'notify_user'];
  const WORD = { active: 'ACTIVE', standby: 'STANDBY', done: 'DONE', denied: '막힘' };
  let nodes = {};
  const cnt = { calls: 0, denied: 0, tin: 0, tout: 0, start: 0 };
  let clock = null;

  function splitTool(name) {
    name = String(name || '');
    let server, tool;
    if (name.startsWith('mcp__')) {
      const parts = name.split('__');
      server = parts[1] || name;
      tool = parts.slice(2).join('__');
    } else if (name.includes('·')) {
      const i = name.indexOf('·');
      server = name.slice(0, i); tool = name.slice(i + 1);
    } else { server = name; tool = name; }
    const hit = SERVERS.find((s) => s[2].includes(server));
    return { key: hit ? hit[0] : server, label: hit ? hit[1] : server, tool: tool };
  }
  function roleOf(name) { return ROLES.find((r) => String(name || '').includes(r[0])) || null; }
  function fmtTok(n) {
    if (n >= 10000) return Math.round(n / 1000) + 'k';
    if (n >= 1000) return (Math.round(n / 100) / 10).toFixed(1) + 'k';
    return String(n);
  }
  function hudDraw() {
    const list = Object.values(nodes);
    $('h-active').textContent = String(list.filter((n) => n.state === 'active').length);
    $('h-standby').textContent = String(list.filter((n) => n.state === 'standby').length);
    $('h-done').textContent = String(list.filter((n) => n.state === 'done').length);
    $('h-denied').textContent = String(cnt.denied);
    $('h-calls').textContent = String(cnt.calls);
    $('h-tok').textContent = fmtTok(cnt.tin) + ' · ' + fmtTok(cnt.tout);
  }
  function nodeGet(key, label, kind, tag, select, last, tip) {
    if (nodes[key]) return nodes[key];
    const box = el('div', 'node standby');
    if (select) { box.appendChild(select); box.classList.add('hasSel'); }
    const top = el('div', 'ntop');
    const count = el('span', 'ncount mono', '');
    top.append(el('span', 'ntag mono', tag), count);
    const word = el('div', 'nw', 'STANDBY');
    const name = el('div', 'nname', label);
    const line = el('div', 'nlast hint', last || '');
    box.append(top, el('div', 'hex ' + kind), word, name, line);
    box.title = tip || label;
    $('c-nodes').appendChild(box);
    const n = { key, box, state: 'standby', word, name, count, line, n: 0, timer: null, kind };
    nodes[key] = n;
    return n;
  }
  function nodeState(n, st, word) {
    n.state = st;
    const sel = n.box.classList.contains('hasSel');
    n.box.className = 'node ' + st + (sel ? ' hasSel' : '');
    n.word.textContent = word || WORD[st];
    hudDraw();
  }
  function pulse(n) {
    if (n.state === 'denied') return;
    nodeState(n, 'active');
    clearTimeout(n.timer);
    n.timer = setTimeout(() => { if (n.state === 'active') { if (n.n > 0) nodeState(n, 'done', 'IDLE'); else nodeState(n, 'standby'); } }, 2500);
  }
  function pad2(x) { return String(x).padStart(2, '0'); }
  const PS_RULES = [
    [/Get-Content|ReadAllText/i, '파일 읽기'], [/Get-ChildItem|\bdir\b|\bls\b/i, '폴더 살펴보기'], [/Select-String|findstr/i, '글 찾기'],
    [/Set-Content|Out-File|WriteAllText|New-Item/i, '파일 쓰기'], [/Copy-Item|Move-Item/i, '파일 옮기기'],
  ];
  function psSummary(text) {
    const m = /powershell\.exe"?\s+(?:-NoProfile\s+)?-Command\s+([\s\S]*)/i.exec(text);
    if (!m) return text;
    const cmd = m[1];
    const p = /'([A-Za-z]:\\[^']*)'/.exec(cmd) || /"([A-Za-z]:\\[^"]*)"/.exec(cmd);
    const tail = p ? ' · ' + p[1].split('\\').filter((x) => x).slice(-2).join('\\') : '';
    const rule = PS_RULES.find((r) => r[0].test(cmd));
    return (rule ? rule[1] : '명령 실행') + tail;
  }
  function trace(kind, who, what) {
    const list = $('c-trace');
    const d = new Date();
    const t = pad2(d.getHours()) + ':' + pad2(d.getMinutes()) + ':' + pad2(d.getSeconds());
    what = String(what || '');
    if (/powershell/i.test(what)) what = psSummary(what);
    const li = el('li', 'k-' + kind, t + ' ' + kind.toUpperCase() + ' ' + who + ' ' + what);
    list.appendChild(li);
    while (list.children.length > 200) list.children[0].remove();
    list.scrollTop = list.scrollHeight;
  }
  function toolCall(name, hint, by) {
    if (INNER.includes(name)) {
      cnt.calls++; hudDraw();
      trace('tool', by ? by + ' → 총괄 안쪽' : '총괄 안쪽', name + (hint ? '  ' + hint : ''));
      return;
    }
    const s = splitTool(name);
    const key = s.key || '기타';
    const n = nodeGet(key, s.label || '기타', 'tool', 'MCP');
    n.n++; cnt.calls++;
    n.count.textContent = '×' + n.n;
    n.line.textContent = s.tool + (hint ? ' · ' + hint : '');
    pulse(n);
    trace('tool', by ? by + ' → ' + n.name.textContent : n.name.textContent, s.tool + '  ' + (hint || ''));
  }
  function toolDenied(name, hint) {
    cnt.denied++;
    const s = splitTool(name);
    const n = nodeGet(s.key || '기타', s.label || '기타', 'tool', 'MCP');
    n.line.textContent = '막힘: ' + (hint || s.tool);
    nodeState(n, 'denied');
    trace('deny', n.name.textContent, s.tool + '  ' + (hint || ''));
  }
  function fieldReset() {
    Object.values(nodes).forEach((n) => clearTimeout(n.timer));
    nodes = {};
    $('c-nodes').replaceChildren();
    $('c-trace').replaceChildren();
    cnt.calls = 0; cnt.denied = 0; cnt.tin = 0; cnt.tout = 0;
    const boss = nodeGet('boss', '총괄', 'boss', 'CMD', modelSel);
    boss.box.classList.add('hasSel');
    ROLES.forEach((r) => nodeGet('agent:' + r[0], r[1], 'agent', 'SUB', subSel[r[0]], r[2], r[1] + ' (' + r[0] + ') — ' + r[2]));
    SERVERS.forEach((s) => nodeGet(s[0], s[1], 'tool', s[0] === 'shell' || s[0] === 'filesystem' ? 'LOCAL' : 'MCP'));
    $('h-time').textContent = '00:00';
    hudDraw();
    headDraw();
  }
  function clockStart() {
    cnt.start = Date.now();
    clearInterval(clock);
    const tickf = () => { const s = Math.floor((Date.now() - cnt.start) / 1000); $('h-time').textContent = pad2(Math.floor(s / 60)) + ':' + pad2(s % 60); };
    tickf();
    clock = setInterval(tickf, 1000);
  }
  function clockStop() { clearInterval(clock); clock = null; }

  // ---- Markdown subset, built as elements ----
  function inline(parent, text) {
    const re = /`([^`]+)`|\*\*([^*]+)\*\*|(?<!\*)\*(?!\s)([^*]+)\*|\[([^\]]+)\]\(([^)]+)\)/g;
    let last = 0, m;
    while ((m = re.exec(text))) {
      if (m.index > last) parent.appendChild(document.createTextNode(text.slice(last, m.index)));
      if (m[1] !== undefined) parent.appendChild(el('code', null, m[1]));
      else if (m[2] !== undefined) parent.appendChild(el('strong', null, m[2]));
      else if (m[3] !== undefined) parent.appendChild(el('em', null, m[3]));
      else { parent.appendChild(document.createTextNode(m[4])); parent.appendChild(el('span', 'murl', m[5])); }
      last = re.lastIndex;
    }
    if (last < text.length) parent.appendChild(document.createTextNode(text.slice(last)));
    return parent;
  }
  function cells(line) { return line.trim().replace(/^\|/, '').replace(/\|$/, '').split('|').map((c) => c.trim()); }
  function renderMd(box, text) {
    const lines = String(text || '').replace(/\r/g, '').split('\n');
    let list = null, listKind = '';
    for (let i = 0; i < lines.length; i++) {
      const ln = lines[i];
      const t = ln.trim();
      let m;
      if (t.startsWith('|') && t.endsWith('|') && i + 1 < lines.length && /^\|?\s*:?-{2,}/.test(lines[i + 1].trim())) {
        const wrap = el('div', 'mtable');
        const tb = el('table');
        const hr = el('tr');
        cells(t).forEach((c) => hr.appendChild(inline(el('th'), c)));
        tb.appendChild(hr);
        i += 2;
        while (i < lines.length && lines[i].trim().startsWith('|') && lines[i].trim().endsWith('|')) {
          const tr = el('tr');
          cells(lines[i]).forEach((c) => tr.appendChild(inline(el('td'), c)));
          tb.appendChild(tr);
          i++;
        }
        i--;
        wrap.appendChild(tb);
        box.appendChild(wrap); list = null;
      } else if ((m = /^(#{1,4})\s(.*)$/.exec(t))) {
        box.appendChild(inline(el('div', 'mh mh' + m[1].length), m[2])); list = null;
      } else if ((m = /^[-*•]\s+(.*)$/.exec(t)) && !/^([-*])\1{2,}$/.test(t)) {
        if (!list || listKind !== 'ul') { list = el('ul'); listKind = 'ul'; box.appendChild(list); }
        list.appendChild(inline(el('li'), m[1]));
      } else if ((m = /^\d+[.)]\s+(.*)$/.exec(t))) {
        if (!list || listKind !== 'ol') { list = el('ol'); listKind = 'ol'; box.appendChild(list); }
        list.appendChild(inline(el('li'), m[1]));
      } else if (t.startsWith('```')) {
        const body = [];
        i++;
        while (i < lines.length && !lines[i].trim().startsWith('```')) { body.push(lines[i]); i++; }
        box.appendChild(el('pre', null, body.join('\n'))); list = null;
      } else if (/^([-*])\1{2,}$/.test(t)) {
        box.appendChild(el('hr')); list = null;
      } else if (!t) {
        box.appendChild(el('div', 'mgap')); list = null;
      } else {
        box.appendChild(inline(el('div'), ln)); list = null;
      }
    }
  }
  // The answer as one line of plain text, for the desktop notice, which shows no markup.
  function plainOf(text) {
    const q = splitQuestion(text);
    const src = q ? q.rest + '\n' + q.q : String(text || '');
    return src.replace(/\r/g, '').split('\n').map((ln) => {
      let t = ln.trim();
      if (t.startsWith('```') || /^([-*])\1{2,}$/.test(t) || /^\|?\s*:?-{2,}[-|:\s]*$/.test(t)) return '';
      if (t.startsWith('|') && t.endsWith('|')) t = cells(t).join(' · ');
      else t = t.replace(/^#{1,4}\s+/, '').replace(/^[-*•]\s+/, '').replace(/^\d+[.)]\s+/, '');
      return t.replace(/`([^`]+)`/g, '$1').replace(/\*\*([^*]+)\*\*/g, '$1').replace(/(?<!\*)\*(?!\s)([^*]+)\*/g, '$1')
        .replace(/\[([^\]]+)\]\(([^)]+)\)/g, '$1');
    }).filter((x) => x).join(' ');
  }
  function splitQuestion(text) {
    const m = /\[질문\]\s*([^\n]*)\n((?:[ \t]*\d+[.)][^\n]*(?:\n|$))+)/.exec(String(text || ''));
    if (!m) return null;
    const opts = m[2].split('\n').map((l) => l.replace(/^[ \t]*\d+[.)]\s*/, '').trim()).filter((x) => x);
    return { rest: (text.slice(0, m.index) + text.slice(m.index + m[0].length)).trim(), q: m[1].trim(), opts };
  }

  // ---- Tab state ----
  let found = [], conv = '', convAi = null, sent = false, busy = false, loaded = false;
  let live = null, queue = [], lastSent = '', attach = [], thumbs = {}, offering = false;
  let lastAis = '';
  const modelSel = el('select'); modelSel.id = 'c-model';
  const subSel = {};
  ROLES.forEach((r) => {
    const s = el('select');
    s.id = r[0] === 'vellumar-hands' ? 'c-sub' : 'c-sub-' + r[0].replace('vellumar-', '');
    s.title = r[1] + ' 모델. 기본값이면 설정 파일에 적힌 ' + SIZE_WORD[r[3]];
    subSel[r[0]] = s;
  });
  const memModel = {}, memSub = {};
  const limits = {};
  let limBusy = false;
  const asked = new Set();

  function selAi() { return $('c-ai').value || (found[0] && found[0].ai) || ''; }
  function curAi() { return convAi || selAi(); }
  function labelOf(ai) { const f = found.find((x) => x.ai === ai); return f ? f.label : ai; }
  function handsOver(ai) { const f = found.find((x) => x.ai === ai); return f ? f.answers === false : ai === 'antigravity'; }
  function permAll() { return $('c-perm').checked; }
  function headDraw() {
    const ai = curAi();
    $('h-ai').textContent = ai ? labelOf(ai) : '-';
    $('h-mode').textContent = permAll() ? '모두 허락' : '자동';
    $('hud').classList.toggle('danger', permAll());
    $('c-permnote').textContent = permAll() ? '켜짐 · 묻지 않고 함' : '꺼짐 · 자동 검토';
    if (nodes.boss) nodes.boss.name.textContent = '총괄 · ' + (ai ? labelOf(ai) : '-');
    const ho = handsOver(ai);
    $('c-note').hidden = !ho;
    $('c-permbox').hidden = ho;
  }

  // ---- Models ----
  function subKey(ai, role) { return role === 'vellumar-hands' ? 'vellumar.chat.sub.' + ai : 'vellumar.chat.sub.' + ai + '.' + role; }
  function remembered(ai) { return memModel[ai] !== undefined ? memModel[ai] : ls.get('vellumar.chat.model.' + ai); }
  function rememberedSub(ai, role) { const k = ai + '|' + role; return memSub[k] !== undefined ? memSub[k] : ls.get(subKey(ai, role)); }
  function optText(o) { return o ? o.textContent.replace(/\s*\([^)]*\)$/, '') : ''; }
  function modelLine() {
    const v = modelSel.value;
    let t = v === 'auto' ? '자동' : v ? optText(modelSel.selectedOptions ? modelSel.selectedOptions[0] : null) : '없음';
    let any = false;
    ROLES.forEach((r) => {
      const s = subSel[r[0]];
      if (s.value) { any = true; t += ' · ' + r[1].replace(/ 담당$/, '') + ' ' + optText(s.selectedOptions ? s.selectedOptions[0] : null); }
    });
    $('c-modname').textContent = t;
    $('c-modname').title = t;
    $('c-moddef').disabled = (v === 'auto' || !v) && !any;
  }
  function loadModels() {
    const ai = curAi();
    if (!ai) return Promise.resolve();
    modelSel.replaceChildren(el('option', null, '모델 읽는 중…'));
    return invoke('chat_models', { ai: ai }).then((rows) => {
      rows = Array.isArray(rows) ? rows : [];
      modelSel.replaceChildren();
      rows.forEach((r) => {
        const o = el('option', r.available ? null : 'off', r.available ? r.label : r.label + ' (' + (r.note || '못 씀') + ')');
        o.value = r.id; o.disabled = !r.available; o.title = o.textContent;
        if (r.available && r.id === 'auto') o.textContent = '자동';
        modelSel.appendChild(o);
      });
      const avail = rows.filter((r) => r.available).map((r) => r.id);
      const want = remembered(ai);
      modelSel.value = avail.includes(want) ? want : avail.includes('auto') ? 'auto' : (avail[0] || '');
      ROLES.forEach((r) => {
        const s = subSel[r[0]];
        s.replaceChildren(el('option', null, '기본값'));
        s.children[0].value = '';
        rows.filter((x) => x.available && x.id !== 'auto').forEach((x) => { const o = el('option', null, x.label); o.value = x.id; s.appendChild(o); });
        const w = rememberedSub(ai, r[0]);
        s.value = w && rows.some((x) => x.available && x.id === w) ? w : '';
      });
      modelSel.title = avail.length ? (modelSel.selectedOptions && modelSel.selectedOptions[0] ? modelSel.selectedOptions[0].title : '') : '이 계정의 요금제로는 쓸 수 있는 모델이 없습니다';
    }, () => {
      const o = el('option', null, '기본 모델'); o.value = 'auto';
      modelSel.replaceChildren(o);
      modelSel.value = 'auto';
    }).then(() => { modelLine(); headDraw(); loadLimits(false); });
  }
  function modelChanged() {
    const ai = curAi();
    memModel[ai] = modelSel.value;
    if (modelSel.value === 'auto') ls.del('vellumar.chat.model.' + ai); else ls.set('vellumar.chat.model.' + ai, modelSel.value);
    modelLine();
  }
  modelSel.addEventListener('change', modelChanged);
  ROLES.forEach((r) => subSel[r[0]].addEventListener('change', () => {
    const ai = curAi(), v = subSel[r[0]].value;
    memSub[ai + '|' + r[0]] = v;
    if (!v) ls.del(subKey(ai, r[0])); else ls.set(subKey(ai, r[0]), v);
    modelLine();
  }));
  function subModels() {
    const o = {};
    ROLES.forEach((r) => { if (subSel[r[0]].value) o[r[0]] = subSel[r[0]].value; });
    return o;
  }

  // ---- Limits ----
  function applies(bar, model) {
    const scope = String(bar.scope || '').trim();
    if (!scope) return true;
    const m = String(model || 'auto').toLowerCase() || 'auto';
    return scope.split(/\s+/).some((w) => (w === 'auto' ? m === 'auto' : m.includes(w.toLowerCase())));
  }
  function drawLimits(ai) {
    const box = $('c-limits');
    box.replaceChildren();
    const c = limits[ai];
    if (!c) return;
    if (!c.bars.length) { box.appendChild(el('span', 'hint', c.note || '한도 정보가 없습니다')); return; }
    c.bars.forEach((b) => {
      const used = Math.round(Number(b.used) || 0);
      const left = Math.max(0, 100 - used);
      const row = el('div', 'lim' + (used >= 80 ? ' warn' : ''));
      const name = (b.group ? b.group + ' ' : '') + b.name;
      const meter = el('meter'); meter.min = 0; meter.max = 100; meter.value = left;
      row.append(el('span', null, name), meter, el('span', 'mono', left + '% 남음'));
      row.title = name + ': ' + used + '% 씀' + (b.resets ? ', ' + b.resets + ' 에 다시 참' : '');
      box.appendChild(row);
    });
    const d = new Date(c.time);
    $('c-limref').title = pad2(d.getHours()) + ':' + pad2(d.getMinutes()) + ' 에 읽음. 막대에 마우스를 올리면 다시 차는 때가 보입니다. 누르면 다시 읽습니다(한도를 쓰지 않음)';
  }
  function loadLimits(force) {
    const ai = selAi();
    if (!ai) return Promise.resolve();
    const c = limits[ai];
    if (c && !force && Date.now() - c.time < 60000) { drawLimits(ai); return Promise.resolve(); }
    if (limBusy) return Promise.resolve();
    limBusy = true;
    if (!c) $('c-limits').replaceChildren(el('span', 'hint', '읽는 중…'));
    $('c-limref').disabled = true;
    return invoke('chat_limits', { ai: ai }).then((r) => {
      limits[ai] = { bars: (r && r.bars) || [], note: (r && r.note) || '', time: Date.now() };
    }, () => { limits[ai] = { bars: [], note: '한도를 읽지 못했습니다', time: Date.now() }; }).then(() => {
      limBusy = false;
      $('c-limref').disabled = false;
      if (selAi() === ai) drawLimits(ai);
    });
  }
  function enabledIds() { return [...modelSel.children].filter((o) => !o.disabled).map((o) => o.value); }
  function smaller(ai, cur) {
    const en = enabledIds();
    let next = null;
    if (ai === 'claude') next = { auto: 'sonnet', opus: 'sonnet', sonnet: 'haiku' }[cur] || null;
    else if (!/hydrogen|mini|flash|haiku/i.test(cur)) {
      next = en.find((id) => /hydrogen/i.test(id)) || en.find((id) => id !== 'auto' && /flash|mini/i.test(id)) || null;
    }
    return next && en.includes(next) && next !== cur ? next : null;
  }
  // A promise when the teacher is asked first, else nothing.
  function limitOffer(ai) {
    const c = limits[ai];
    if (!c || !c.bars.length || ai !== selAi()) return null;
    const cur = modelSel.value || 'auto';
    const hot = c.bars.filter((b) => Number(b.used) >= 80 && applies(b, cur));
    if (!hot.length) return null;
    const next = smaller(ai, cur);
    if (!next) return null;
    const key = ai + '|' + hot.map((b) => b.group + b.name + b.resets).join('|');
    if (asked.has(key)) return null;
    asked.add(key);
    const nextOpt = [...modelSel.children].find((o) => o.value === next);
    const smallName = nextOpt ? nextOpt.textContent : next;
    const lines = ['한도를 많이 썼습니다(' + hot.map((b) => (b.group ? b.group + ' ' : '') + b.name + ' ' + Math.round(b.used) + '%').join(', ') + ' 씀).',
      '모델을 ' + (cur === 'auto' ? '자동' : optText([...modelSel.children].find((o) => o.value === cur))) + ' 에서 ' + smallName + ' 로 줄여서 보낼까요?'];
    return window.ask('한도', lines, '줄여서 보내기', '그대로 보내기').then((yes) => {
      if (!yes) return;
      modelSel.value = next; modelChanged();
      trace('info', '모델', '한도 때문에 ' + smallName + ' 로 줄임');
    });
  }

  // ---- Attachments and queue ----
  function addAttach(paths) {
    (paths || []).forEach((p) => { if (p && !attach.includes(p)) attach.push(p); });
    drawFiles();
  }
  function drawFiles() {
    const box = $('c-files');
    box.replaceChildren();
    box.hidden = !attach.length;
    attach.forEach((p) => {
      const chip = el('span', 'chip');
      chip.title = p;
      if (thumbs[p]) { const img = el('img', 'mthumb'); img.src = thumbs[p]; img.alt = ''; chip.appendChild(img); }
      chip.appendChild(el('span', null, baseName(p)));
      const x = el('button', null, '✕'); x.title = '빼기';
      x.onclick = () => { attach = attach.filter((q) => q !== p); drawFiles(); };
      chip.appendChild(x);
      box.appendChild(chip);
    });
  }
  function drawQueue() {
    const box = $('c-queue');
    box.replaceChildren();
    box.hidden = !queue.length;
    queue.forEach((q, i) => {
      const chip = el('span', 'chip', null);
      chip.title = q.msg;
      const head = cut(q.msg, 40);
      chip.appendChild(el('span', null, '줄 ' + (i + 1) + ' · ' + head + (head !== q.msg ? '…' : '')));
      const x = el('button', null, '✕'); x.title = '줄에서 빼기';
      x.onclick = () => { queue.splice(queue.indexOf(q), 1); drawQueue(); };
      chip.appendChild(x);
      box.appendChild(chip);
    });
  }

  // ---- Pasted files and pictures ----
  const PASTE_MAX = 31457280;
  const GENERIC = /^image\.(png|jpe?g|gif|bmp|webp)$/i;
  function pasteName(f) {
    const n = String(f.name || '');
    if (n && !GENERIC.test(n)) return n;
    let sub = String(f.type || '').split('/')[1] || 'png';
    if (sub === 'jpeg') sub = 'jpg';
    return '붙인 그림.' + sub;
  }
  function readData(f) {
    return new Promise((resolve, reject) => {
      const r = new FileReader();
      r.onload = () => resolve(String(r.result));
      // The engine's own error text is English.
      r.onerror = () => reject('파일을 읽지 못했습니다');
      r.readAsDataURL(f);
    });
  }
  function preview(data) {
    return new Promise((resolve) => {
      const img = new Image();
      img.onload = () => {
        try {
          const k = Math.min(1, 480 / img.width, 300 / img.height);
          const c = document.createElement('canvas');
          c.width = Math.max(1, Math.round(img.width * k)); c.height = Math.max(1, Math.round(img.height * k));
          c.getContext('2d').drawImage(img, 0, 0, c.width, c.height);
          resolve(c.toDataURL('image/jpeg', 0.85));
        } catch (e) { resolve(data.length < 2097152 ? data : null); }
      };
      img.onerror = () => resolve(data.length < 2097152 ? data : null);
      img.src = data;
    });
  }
  async function saveAndAttach(name, data, picture) {
    const saved = await invoke('chat_save_paste', { name: name, data: data });
    if (picture) { const t = await preview(data); if (t) thumbs[saved] = t; }
    addAttach([saved]);
  }
  async function pasteFiles(files) {
    for (const f of files) {
      if (f.size > PASTE_MAX) { tell((f.name || '붙인 파일') + ' 이 30MB 를 넘어 붙이지 않았습니다. [첨부] 로 골라 주세요.'); continue; }
      try {
        await saveAndAttach(pasteName(f), await readData(f), String(f.type || '').startsWith('image/'));
      } catch (e) { tell('붙여 넣지 못했습니다: ' + errText(e)); }
    }
  }
  // The engine hands the page no pasted files: a copied file shows only as the type
  // text/uri-list, with its addresses withheld, and a picture not at all; the window reads them.
  document.addEventListener('paste', (e) => {
    if ($('tab-chat').hidden || !e.clipboardData) return;
    const cd = e.clipboardData;
    const files = [...(cd.files || [])];
    const text = cd.getData('text/plain');
    if (text && text.trim()) return;
    e.preventDefault();
    if (files.length) { pasteFiles(files); return; }
    const b = window.vellumarBridge();
    if (!b || typeof b.clipboardPaste !== 'function') { tell('이 창에서는 파일·그림을 붙여 넣을 수 없습니다. [+ 파일] 로 골라 주세요.'); return; }
    b.clipboardPaste().then((r) => {
      if (r && r.files && r.files.length) addAttach(r.files);
      else if (r && r.picture) return saveAndAttach('붙인 그림.png', r.picture, true);
    }).catch((err) => tell('붙여 넣지 못했습니다: ' + errText(err)));
  });

  // ---- Bubbles and their blocks ----
  function scrollLog() { const l = $('c-log'); l.scrollTop = l.scrollHeight; }
  function bubble(role) {
    const b = el('div', 'bub ' + role);
    const text = el('div', 'btext');
    const tools = el('div', 'tools');
    b.append(text, tools);
    $('c-log').appendChild(b);
    return { box: b, text, tools, denied: [], agents: {}, started: false, raw: '' };
  }
  function starter() {
    const log = $('c-log');
    log.replaceChildren();
    const s = el('div', 'starter');
    s.appendChild(el('strong', null, '총괄에게 일을 맡겨 보세요'));
    ['12월 월중계획을 기안기에 올려 줘', '이번 주 주간 교육활동 계획 초안을 만들어 줘', '가정통신문 초안을 써 줘', '업무 폴더에 무엇이 있는지 알려 줘'].forEach((t) => {
      const b = el('button', 'mini', t);
      b.onclick = () => { $('c-in').value = t; $('c-in').focus(); };
      s.appendChild(b);
    });
    log.appendChild(s);
  }
  function appButton(parent) {
    const ai = curAi();
    const b = el('button', 'mini', handsOver(ai) ? 'Antigravity 열기' : 'AI 앱에서 이어 하기');
    b.onclick = () => invoke('chat_open_app', { conv: conv, ai: curAi() }).catch((e) => { const bb = bubble('ai'); errorBlock(bb, errText(e)); });
    parent.appendChild(b);
  }
  function signinBox(parent) {
    const ai = curAi();
    const box = el('div', 'signin');
    const go = el('button', 'mini', '다시 로그인');
    const code = el('input'); code.placeholder = '브라우저에 코드가 나왔으면 붙여 넣기'; code.hidden = ai !== 'claude';
    const put = el('button', 'mini', '코드 넣기'); put.hidden = true;
    const st = el('span', 'hint');
    go.onclick = () => {
      go.disabled = true;
      put.hidden = code.hidden;
      st.textContent = '브라우저에 로그인 화면을 열었습니다. 비밀번호는 브라우저에만 넣으세요.';
      invoke('auth_login', { ai: ai, email: '' }).then((r) => {
        st.textContent = ((r && r.text) || '') + ' · 이제 다시 보내세요';
        code.hidden = true; put.hidden = true;
      }, (e) => { st.textContent = errText(e); go.disabled = false; });
    };
    put.onclick = () => invoke('auth_code', { code: code.value.trim() }).then(() => { st.textContent = '코드를 넘겼습니다. 잠시 기다려 주세요.'; code.value = ''; }, (e) => { st.textContent = errText(e); });
    box.append(go, code, put, st);
    parent.appendChild(box);
  }
  function errorBlock(b, msg) {
    const blk = el('div', 'errblk', msg);
    if (/로그인이 풀렸|로그인이 안 돼/.test(msg)) signinBox(blk);
    else { blk.appendChild(document.createTextNode(' ')); appButton(blk); }
    b.box.appendChild(blk);
  }
  function deniedBlock(b, lines) {
    const blk = el('div', 'denblk');
    blk.appendChild(el('strong', null, '허락이 필요해 하지 못한 일'));
    blk.appendChild(el('div', null, lines.join(' · ')));
    if (handsOver(curAi())) { appButton(blk); b.box.appendChild(blk); return; }
    const all = permAll();
    const outside = lines.some((l) => /outside allowed|허용 폴더/i.test(l));
    blk.appendChild(el('div', 'hint', outside ? '파일 도구에 열어 두지 않은 폴더라 막혔습니다. AI 연결 탭에서 그 AI 를 [다시 연결] 하면 사용자 폴더·구글 드라이브 전체를 엽니다. 지금은 [다시 하기] 를 누르면 AI 가 기본 도구로 읽습니다.'
      : all ? '모두 허락으로 보냈는데도 막혔습니다. 아주 민감한 일이라 VELLUMAR 에서 대신 허락할 수 없을 수 있습니다. [콘솔 창에서 허가하기] 를 누르고, 열린 창에서 허가해 주세요.'
        : '누르면 이 대화에 [모두 허락] 을 켜고 방금 일을 다시 시킵니다.'));
    if (all && !outside) {
      const c = el('button', 'mini', '콘솔 창에서 허가하기');
      c.title = '같은 대화를 그 AI 의 콘솔 창으로 엽니다. 거기서 허가하면 이어서 합니다';
      c.onclick = () => invoke('chat_open_app', { conv: conv, ai: curAi() }).catch((e) => { const bb = bubble('ai'); errorBlock(bb, errText(e)); });
      blk.appendChild(c);
    }
    const again = el('button', 'mini pri', all ? '다시 하기' : '허락하고 다시 하기');
    again.onclick = () => {
      if (busy) return;
      if (!permAll()) { $('c-perm').checked = true; ls.set('vellumar.chat.permAll', '1'); headDraw(); }
      $('c-in').value = lastSent ? '방금 막힌 일을 이어서 해 줘. 이제 허락했어. (처음 시킨 일: ' + cut(lastSent, 300) + ')' : '방금 막힌 일을 이어서 해 줘. 이제 허락했어.';
      send();
    };
    blk.appendChild(again);
    b.box.appendChild(blk);
  }
  function answer(b, text, active) {
    b.text.replaceChildren();
    b.box.classList.add('md');
    const q = splitQuestion(text);
    renderMd(b.text, q ? q.rest : text);
    if (!q) return;
    const card = el('div', 'qcard');
    card.appendChild(el('div', null, q.q));
    q.opts.forEach((o) => {
      const btn = el('button', 'mini', o);
      btn.disabled = !active;
      btn.onclick = () => {
        card.querySelectorAll('button').forEach((x) => { x.disabled = true; });
        btn.classList.add('picked');
        $('c-in').value = o;
        send();
      };
      card.appendChild(btn);
    });
    b.box.appendChild(card);
  }
  // Output files the answer names, as Windows (C:\...) or POSIX (/...) paths. A path starts where
  // no letter of any script stands before it: "정보/방과후 계획.hwpx" is Korean wording, not a path.
  const OUT_RE = /(?:(?<![\p{L}\p{N}_])[A-Za-z]:\\|(?<![\p{L}\p{N}_.:/\\])\/(?=[^\s/]))[^'"<>|*?\n]*?\.(?:hwpx|hwp|docx|xlsx|pptx|pdf|md|csv|txt)(?![A-Za-z0-9_])/giu;
  function outputsBox(b, raw) {
    const paths = [];
    (String(raw).match(OUT_RE) || []).forEach((p) => { if (!paths.includes(p)) paths.push(p); });
    if (!paths.length) return;
    const box = el('div', 'outbox');
    box.appendChild(el('strong', null, '산출물'));
    paths.forEach((p) => {
      const btn = el('button', 'mini', baseName(p));
      btn.title = p;
      btn.onclick = () => invoke('refs_open', { url: p }).catch((e) => trace('error', '산출물', errText(e)));
      box.appendChild(btn);
    });
    const dir = el('button', 'mini', '폴더 열기');
    dir.onclick = () => invoke('refs_open', { url: window.pathDir(paths[0]) }).catch(() => {});
    box.appendChild(dir);
    b.box.appendChild(box);
    invoke('outputs_keep', { conv: conv, paths: paths }).catch(() => {});
  }

  function toolLine(rest) {
    const short = psSummary(rest);
    const line = el('div', null, '도구: ' + short);
    if (short !== rest) {
      line.title = rest;
      let raw = false;
      line.addEventListener('click', () => { raw = !raw; line.textContent = '도구: ' + (raw ? rest : short); });
    }
    return line;
  }

  // ---- Sub-agents ----
  function subBox(b, id, name, task) {
    const role = roleOf(name);
    const shown = role ? role[1] : (name || '하위 에이전트');
    const box = el('div', 'sub');
    const head = el('div', null);
    const st = el('span', 'hint', '하는 중');
    head.append(el('strong', null, shown + ' '), st);
    box.append(head, el('div', 'hint', task || ''));
    b.tools.appendChild(box);
    const node = role ? nodes['agent:' + role[0]] : nodeGet('agent:' + id, shown, 'agent', 'SUB');
    node.line.textContent = task || '';
    node.n = 0; node.count.textContent = '';
    nodeState(node, 'active');
    trace('agent', shown, '일을 받음  ' + (task || ''));
    b.agents[id] = { box, st, node, n: 0, shown, running: true };
    return b.agents[id];
  }
  function subEnd(a, word) {
    if (!a.running) return;
    a.running = false;
    a.st.textContent = word;
    a.box.classList.add('end');
    if (word === '멈춤') nodeState(a.node, 'denied', 'STOP'); else nodeState(a.node, 'done', 'DONE');
    trace('agent', a.shown, word);
  }

  // ---- Chat events ----
  function onEvent(ev) {
    const p = ev && ev.payload;
    if (!p || p.conv !== conv || !live) return;
    const e = p.ev || {};
    const b = live;
    switch (e.t) {
      case 'session': trace('session', '총괄', '세션 ' + String(e.id || '').slice(0, 8)); break;
      case 'text':
        if (!b.started) { b.started = true; b.text.textContent = ''; }
        b.raw += e.d || '';
        b.text.textContent = b.raw;
        break;
      case 'tool':
        b.tools.appendChild(toolLine(e.name + (e.hint ? ' · ' + e.hint : '')));
        toolCall(e.name, e.hint);
        break;
      case 'agent': subBox(b, e.id, e.name, e.task); break;
      case 'sub': {
        const a = b.agents[e.id] || subBox(b, e.id, '하위 에이전트', '');
        a.n++;
        a.node.count.textContent = '×' + a.n;
        nodeState(a.node, 'active');
        a.box.appendChild(el('div', 'hint', '  └ ' + e.name + (e.hint ? ' · ' + e.hint : '')));
        toolCall(e.name, e.hint, a.shown);
        break;
      }
      case 'back': if (b.agents[e.id]) subEnd(b.agents[e.id], '끝남'); break;
      case 'usage': cnt.tin += Number(e.input) || 0; cnt.tout += Number(e.output) || 0; hudDraw(); break;
      case 'denied':
        b.denied.push(e.name + (e.hint ? ' · ' + e.hint : ''));
        toolDenied(e.name, e.hint);
        break;
      case 'done': turnDone(b, !!e.ok, e.error); break;
      default: break;
    }
    scrollLog();
  }
  function turnDone(b, ok, error) {
    Object.values(b.agents).forEach((a) => subEnd(a, ok ? '끝남' : '멈춤'));
    const said = b.started && b.raw.trim() !== '';
    if (b.started) answer(b, b.raw, true);
    // A turn that ended well but left nothing to read is not shown as done work.
    const silent = ok && !said && !b.denied.length && !b.tools.children.length;
    if (silent) { b.text.textContent = ''; b.box.appendChild(el('div', 'hint', EMPTY_ANSWER)); }
    if (b.denied.length) deniedBlock(b, b.denied);
    if (!ok) errorBlock(b, error || '멈췄습니다');
    if (silent) trace('info', '총괄', EMPTY_ANSWER);
    else if (ok) trace('done', '총괄', '답을 마침'); else trace('error', '총괄', error || '멈춤');
    outputsBox(b, b.raw);
    notice(ok, b.raw);
    const ai = selAi();
    const c = limits[ai];
    if (!c || Date.now() - c.time > 30000) setTimeout(() => loadLimits(true), 1500);
    if (window.onChatDone) window.onChatDone(ok);
  }

  const EMPTY_ANSWER = 'AI 가 아무 답도 남기지 않고 끝났습니다. 다시 보내 보세요.';

  // ---- Finished-answer notice ----
  let blink = null;
  function notice(ok, raw) {
    if (document.hasFocus && document.hasFocus()) return;
    const body = cut(plainOf(raw).replace(/\s+/g, ' ').trim(), 80) || (ok ? 'AI 관제에서 답을 확인하세요' : 'AI 관제에서 무엇이 막혔는지 확인하세요');
    invoke('notify_done', { title: ok ? 'VELLUMAR · 일을 마쳤습니다' : 'VELLUMAR · 멈췄습니다', body: body }).catch(() => {});
    if (blink) { clearInterval(blink.id); document.title = blink.title; }
    const own = document.title;
    const mark = ok ? '● 끝남 — VELLUMAR' : '● 멈춤 — VELLUMAR';
    let n = 0;
    document.title = mark;
    blink = { title: own, id: setInterval(() => {
      n++;
      if ((document.hasFocus && document.hasFocus()) || n > 120) { clearInterval(blink.id); document.title = own; blink = null; return; }
      document.title = document.title === mark ? own : mark;
    }, 1000) };
  }

  // ---- Busy state, conversations and sending ----
  const DEFAULT_ASK = '붙인 파일을 읽고 무엇인지 짧게 알려 줘.';
  function setBusy(on) {
    busy = on;
    $('c-send').textContent = on ? '줄 세우기' : '보내기';
    $('c-send').title = on ? '지금 일이 끝나면 이어서 보냅니다' : '';
    $('c-stop').hidden = !on;
    $('c-ai').disabled = on || sent;
    ['c-new', 'c-refresh', 'c-hist', 'c-del', 'c-perm'].forEach((id) => { $(id).disabled = on; });
    modelSel.disabled = on;
    Object.values(subSel).forEach((s) => { s.disabled = on; });
    drawAiSeg();
    if (nodes.boss) nodeState(nodes.boss, on ? 'active' : 'standby');
    if (on) clockStart(); else clockStop();
  }
  function drawAiSeg() {
    const seg = $('c-aiseg');
    seg.replaceChildren();
    found.forEach((f) => {
      const b = el('button', 'mini' + (f.ai === selAi() ? ' on' : ''), f.label);
      b.disabled = busy;
      if (busy) b.title = 'AI 가 일하는 동안에는 바꿀 수 없습니다';
      else if (sent && f.ai !== selAi()) b.title = '누르면 ' + f.label + ' 로 새 대화를 엽니다. 지금 대화는 「지난 대화」 에 남습니다';
      b.onclick = () => {
        if (f.ai === selAi()) return;
        const pick = () => { $('c-ai').value = f.ai; aiChanged(); };
        if (sent) fresh().then(pick); else pick();
      };
      seg.appendChild(b);
    });
  }
  function aiChanged() {
    if (!sent) convAi = null;
    headDraw();
    drawAiSeg();
    loadModels();
  }
  function fresh() {
    return invoke('chat_new_id', {}).then((id) => {
      conv = String(id || ''); convAi = null; sent = false;
      $('c-hist').value = '';
      $('c-del').hidden = true;
      $('c-ai').disabled = false;
      fieldReset();
      drawAiSeg(); headDraw();
      starter();
      $('c-in').focus();
    }, (e) => { trace('error', '총괄', errText(e)); });
  }
  function loadList() {
    return invoke('chat_list', {}).then((rows) => {
      const h = $('c-hist');
      const keep = h.value;
      const first = el('option', null, '지난 대화'); first.value = '';
      h.replaceChildren(first);
      (rows || []).forEach((r) => { const o = el('option', null, r.updated + ' · ' + (r.title || '(제목 없음)')); o.value = r.id; h.appendChild(o); });
      h.value = (rows || []).some((r) => r.id === keep) ? keep : '';
    }, () => {});
  }
  function drawSaved(c) {
    fieldReset();
    const log = $('c-log');
    log.replaceChildren();
    const msgs = c.msgs || [];
    if (!msgs.length) { starter(); return; }
    msgs.forEach((m, i) => {
      if (m.role === 'me') { const b = bubble('me'); b.text.textContent = m.text; return; }
      const b = bubble('ai');
      answer(b, m.text || '', i === msgs.length - 1);
      (m.tools || []).forEach((t) => {
        b.tools.appendChild(t.startsWith('하위 에이전트') || t.startsWith('  └') ? el('div', null, t) : toolLine(t));
        if (t.startsWith('하위 에이전트') || t.startsWith('  └')) return;
        const i2 = t.indexOf(' · ');
        const name = i2 >= 0 ? t.slice(0, i2) : t;
        const hint = i2 >= 0 ? t.slice(i2 + 3) : '';
        if (INNER.includes(name)) return;
        const s = splitTool(name);
        const n = nodeGet(s.key || '기타', s.label || '기타', 'tool', 'MCP');
        n.n++; cnt.calls++;
        n.count.textContent = '×' + n.n;
        n.line.textContent = s.tool + (hint ? ' · ' + hint : '');
        nodeState(n, 'done', 'IDLE');
      });
      if ((m.denied || []).length) { cnt.denied += m.denied.length; deniedBlock(b, m.denied); }
      if (m.error) errorBlock(b, m.error);
    });
    hudDraw();
    scrollLog();
  }
  function loadConv(id) {
    if (!id) { fresh(); return; }
    invoke('chat_load', { id: id }).then((c) => {
      if (!c) { fresh(); return; }
      conv = c.id; convAi = c.ai; sent = true;
      if (found.some((f) => f.ai === c.ai)) $('c-ai').value = c.ai;
      $('c-ai').disabled = true;
      $('c-del').hidden = false;
      drawSaved(c);
      headDraw(); drawAiSeg(); loadModels();
    }, (e) => trace('error', '총괄', errText(e)));
  }
  function send() {
    const input = $('c-in');
    let msg = input.value.trim();
    if (!msg && attach.length) msg = DEFAULT_ASK;
    if (!msg) return;
    if (busy || offering) {
      queue.push({ msg: msg, files: attach.slice() });
      attach = []; drawFiles();
      input.value = '';
      drawQueue();
      trace('send', '선생님', '줄에 세움  ' + cut(msg, 60));
      return;
    }
    const files = attach.slice();
    if (!msg.startsWith('방금 막힌 일을 이어서')) lastSent = msg;
    if (!enabledIds().length) {
      tell('이 계정의 요금제로는 이 AI 를 쓸 수 없습니다. 다른 AI 를 고르시거나 유료 요금제로 로그인해 주세요.');
      return;
    }
    attach = []; drawFiles();
    const ai = curAi();
    if (!ai) return;
    input.value = '';
    const offer = limitOffer(ai);
    if (!offer) { start(ai, msg, files); return; }
    offering = true;
    offer.then(() => { offering = false; start(ai, msg, files); });
  }
  // Sends one message as a turn of the agent.
  function start(ai, msg, files) {
    const input = $('c-in');
    if (!sent) { const st = $('c-log').querySelector('.starter'); if (st) st.remove(); }
    $('c-log').querySelectorAll('.qcard button').forEach((x) => { x.disabled = true; });
    const me = bubble('me');
    me.text.textContent = msg;
    if (files.length) {
      me.box.appendChild(el('div', 'hint', '첨부: ' + files.map(baseName).join(', ')));
      files.forEach((p) => { if (thumbs[p]) { const img = el('img', 'mthumb'); img.src = thumbs[p]; img.alt = ''; me.box.appendChild(img); } });
    }
    live = bubble('ai');
    live.text.textContent = '…';
    convAi = ai; sent = true;
    headDraw();
    setBusy(true);
    trace('send', '선생님 → 총괄', cut(msg, 80));
    let text = msg;
    if (files.length) text += '\n\n[첨부 파일: 선생님이 이 글에 붙임. 일에 필요하면 그 자리에서 열어 읽으세요. 원본은 고치지 말고, 고칠 일이면 사본을 만드세요]\n' + files.map((p) => '- ' + p).join('\n');
    const b = live;
    invoke('chat_send', {
      conv: conv, ai: ai, message: text, model: modelSel.value || 'auto', perm: permAll() ? 'all' : 'auto',
      subModels: subModels(), scope: window.docScope ? window.docScope() : 'public',
    }).catch((e) => { errorBlock(b, errText(e)); trace('error', '총괄', errText(e)); }).then(() => {
      if (!b.started && !b.raw) b.text.textContent = '';
      live = null;
      setBusy(false);
      if (queue.length) {
        const q = queue.shift();
        drawQueue();
        input.value = q.msg;
        addAttach(q.files);
        setTimeout(send, 300);
      }
      $('c-del').hidden = false;
      loadList().then(() => { $('c-hist').value = conv; });
    });
  }

  // ---- Opening the tab ----
  function setTop() {
    const r = $('tab-chat').getBoundingClientRect();
    const top = Math.max(0, Math.round(r.top + (window.scrollY || 0)));
    document.documentElement && document.documentElement.style.setProperty('--ops-top', top + 'px');
  }
  function cwdLine(cwd) {
    const l = $('c-cwd');
    if (!cwd) { l.textContent = ''; l.title = ''; return; }
    l.textContent = '작업 자리: ' + String(cwd).split(/[\\/]/).filter((x) => x).slice(-2).join(' › ');
    l.title = cwd;
  }
  function fillAis(ais) {
    found = ais || [];
    const sel = $('c-ai');
    const keep = sel.value;
    sel.replaceChildren();
    found.forEach((f) => { const o = el('option', null, f.label); o.value = f.ai; sel.appendChild(o); });
    if (found.some((f) => f.ai === keep)) sel.value = keep;
    lastAis = found.map((f) => f.ai).join(',');
  }
  function firstOpen() {
    loaded = true;
    return invoke('chat_find', {}).then((r) => {
      fillAis(r && r.ais);
      drawAiSeg();
      cwdLine(r && r.cwd);
      const none = !found.length, nodir = !none && !(r && r.cwd);
      $('c-none').hidden = !none;
      $('c-nodir').hidden = !nodir;
      $('c-ops').hidden = none || nodir;
      $('hud').hidden = none || nodir;
      if (none || nodir) { loaded = false; return; }
      loadList();
      return fresh().then(loadModels);
    }, (e) => { loaded = false; throw e; });
  }
  function recheck(force) {
    if (busy) return Promise.resolve();
    return invoke('chat_find', {}).then((r) => {
      const ais = (r && r.ais) || [];
      const now = ais.map((f) => f.ai).join(',');
      if (now === lastAis) { if (force) { drawAiSeg(); loadModels(); } return; }
      const before = selAi();
      fillAis(ais);
      if (!found.some((f) => f.ai === before) && found.length) {
        $('c-ai').value = found[0].ai;
        (sent ? fresh() : Promise.resolve()).then(aiChanged);
      }
      drawAiSeg();
    });
  }
  let opening = null;
  function chatShow() {
    setTop();
    if (opening) return opening;
    const p = loaded ? recheck(false) : firstOpen();
    opening = Promise.resolve(p).catch(() => {}).then(() => { opening = null; setTop(); });
    return opening;
  }
  function chatRun(text) {
    window.showTab('chat');
    return chatShow().then(() => {
      if (busy) { tell('앞 일이 아직 끝나지 않았습니다. 끝난 뒤 다시 누르세요.'); return; }
      return (sent ? fresh() : Promise.resolve()).then(() => { $('c-in').value = text; send(); });
    });
  }
  window.chatShow = chatShow;
  window.chatRun = chatRun;

  // ---- Wiring ----
  $('c-perm').checked = ls.get('vellumar.chat.permAll') !== '0';
  $('c-perm').addEventListener('change', () => { ls.set('vellumar.chat.permAll', $('c-perm').checked ? '1' : '0'); headDraw(); });
  $('c-send').onclick = send;
  $('c-in').addEventListener('keydown', (e) => { if (e.key === 'Enter' && !e.shiftKey && !e.isComposing) { e.preventDefault(); send(); } });
  $('c-new').onclick = () => { if (!busy) fresh(); };
  $('c-hist').addEventListener('change', () => loadConv($('c-hist').value));
  $('c-ai').addEventListener('change', aiChanged);
  let delArmed = null;
  $('c-del').onclick = () => {
    const b = $('c-del');
    if (!delArmed) {
      b.textContent = '한 번 더 누르면 지웁니다';
      delArmed = setTimeout(() => { delArmed = null; b.textContent = '이 대화 지우기'; }, 4000);
      return;
    }
    clearTimeout(delArmed); delArmed = null;
    b.textContent = '이 대화 지우기';
    invoke('chat_remove', { id: conv }).catch((e) => trace('error', '총괄', errText(e))).then(() => loadList()).then(() => fresh());
  };
  $('c-stop').onclick = () => {
    if (!busy) return;
    window.ask('하던 일을 멈출까요?', ['지금 AI 가 하던 일을 멈춥니다. 줄에 세운 일은 남아 있습니다.'], '멈춤').then((yes) => {
      if (yes) invoke('chat_stop', { conv: conv }).catch((e) => trace('error', '총괄', errText(e)));
    });
  };
  $('c-refresh').onclick = () => {
    if (busy) return;
    const b = $('c-refresh');
    const old = '연결 새로고침';
    b.disabled = true; b.textContent = '확인하는 중…';
    const p = loaded ? recheck(true) : firstOpen();
    Promise.resolve(p).then(() => { b.textContent = 'AI ' + found.length + '개 찾음'; b.title = ''; }, (e) => { b.textContent = '다시 확인하지 못함'; b.title = errText(e); })
      .then(() => setTimeout(() => { b.textContent = old; b.disabled = busy; }, 2500));
  };
  $('c-moddef').onclick = () => {
    const ai = curAi();
    memModel[ai] = 'auto';
    ls.del('vellumar.chat.model.' + ai);
    ROLES.forEach((r) => { memSub[ai + '|' + r[0]] = ''; ls.del(subKey(ai, r[0])); subSel[r[0]].value = ''; });
    if ([...modelSel.children].some((o) => o.value === 'auto' && !o.disabled)) modelSel.value = 'auto';
    modelLine();
    trace('info', '모델', '기본값으로 되돌림');
  };
  $('c-limref').onclick = () => loadLimits(true);
  $('c-attach').onclick = () => window.holding($('c-attach'), () => invoke('pick_attach_files', {}).then((ps) => addAttach(ps), (e) => trace('error', '첨부', errText(e))));
  $('c-attach-dir').onclick = () => window.holding($('c-attach-dir'), () => invoke('pick_attach_folder', {}).then((p) => { if (p) addAttach([p]); }, (e) => trace('error', '첨부', errText(e))));
  document.querySelectorAll('.c-inst').forEach((b) => b.addEventListener('click', () => {
    const all = document.querySelectorAll('.c-inst');
    all.forEach((x) => { x.disabled = true; });
    $('c-inst-msg').textContent = b.textContent.replace(' 깔기', '') + ' 를 까는 중입니다(몇 분 걸릴 수 있음)…';
    invoke('prereq_install', { id: b.dataset.id }).then((r) => {
      $('c-inst-msg').textContent = (r && r.text) || '';
      if (r && r.ok) { loaded = false; chatShow(); }
    }, (e) => { $('c-inst-msg').textContent = '깔지 못했습니다: ' + errText(e); }).then(() => { all.forEach((x) => { x.disabled = false; }); });
  }));
  window.addEventListener('resize', () => { if (!$('tab-chat').hidden) setTop(); });
  // The header narrows with the window and the alert row comes and goes: the tab follows both.
  if (typeof window.ResizeObserver === 'function') {
    const ro = new window.ResizeObserver(() => { if (!$('tab-chat').hidden) setTop(); });
    ro.observe($('top'));
    ro.observe($('alert'));
  }
  const br = window.vellumarBridge();
  if (br && typeof br.listen === 'function') br.listen('chat-event', onEvent);
  if (br && typeof br.onDragDrop === 'function') {
    br.onDragDrop((ev) => {
      if ($('tab-chat').hidden || !ev) return;
      $('c-inrow').classList.toggle('dropon', ev.type === 'over');
      if (ev.type === 'drop') addAttach(ev.paths || []);
    });
  }
  drawFiles(); drawQueue();
  fieldReset();
}());
