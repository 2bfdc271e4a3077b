(function () {
  'use strict';
  // Per-agent tabs of the AI connection tab.
  const invoke = window.invoke;
  const $ = (id) => document.getElementById(id);
  const mk = window.el;
  const err = window.errText;
  const AIS = [
    { key: 'code', label: 'Claude Code', rep: 'Claude Code', pre: 'claude-code', login: 'claude', skill: 'claude-code' },
    { key: 'desktop', label: 'Claude 데스크톱', rep: 'Claude 데스크톱', pre: 'claude', login: null, skill: 'claude-desktop' },
    { key: 'codex', label: 'Codex (GPT)', rep: 'Codex', pre: 'codex', login: 'codex', skill: 'codex' },
    { key: 'antigravity', label: 'Antigravity (제미나이)', rep: 'Antigravity', pre: 'agy', login: 'antigravity', skill: 'antigravity' },
  ];
  const AI_KEY_OF = {};
  AIS.forEach((a) => { AI_KEY_OF[a.rep] = a.key; });
  let report = null, sel = null, pre = {}, auth = [], busy = false, msgText = '';

  function aiChosen() {
    let v = null;
    try { v = JSON.parse(window.localStorage.getItem('vellumar.ais') || 'null'); } catch (e) { v = null; }
    return Array.isArray(v) && v.length ? v : null;
  }
  function aiSetChosen(keys) {
    try { window.localStorage.setItem('vellumar.ais', JSON.stringify(keys)); } catch (e) { /* kept for this page only */ }
  }
  function targetOf(a) { return ((report && report.targets) || []).find((t) => t.label === a.rep) || null; }
  function stateOf(a) {
    const t = targetOf(a);
    if (!t || !t.app_present) return 'none';
    const ch = aiChosen();
    if (ch && !ch.includes(a.key)) return 'off';
    if (t.error || (t.rows || []).some((r) => r.required && r.state !== 'ok' && r.state !== 'elsewhere')) return 'need';
    return 'ok';
  }
  function drawBar() {
    const bar = $('ai-tabs');
    [...bar.querySelectorAll('.aitab')].forEach((b) => b.remove());
    if (!sel) {
      const ch = aiChosen();
      const first = AIS.find((a) => (!ch || ch.includes(a.key)) && stateOf(a) !== 'none');
      sel = (first || AIS[0]).key;
    }
    const first = bar.children[0] || null;
    AIS.concat([{ key: 'tools', label: '도구' }]).forEach((a) => {
      const st = a.key === 'tools' ? '' : stateOf(a);
      const b = mk('button', 'mini aitab' + (sel === a.key ? ' on' : '') + (st === 'off' || st === 'none' ? ' dim' : ''), st === 'off' ? a.label + ' · 안 씀' : a.label);
      if (st && st !== 'off') b.prepend(mk('span', 'dot st-' + (st === 'ok' ? 'ok' : st === 'need' ? 'warn' : 'off'), '● '));
      b.onclick = () => { sel = a.key; draw(); };
      bar.insertBefore(b, first);
    });
  }
  function section(pane, title) {
    pane.appendChild(mk('h3', null, title));
    const box = mk('div', 'sect');
    pane.appendChild(box);
    return box;
  }
  function drawPane() {
    const pane = $('ai-pane');
    $('tools-pane').hidden = sel !== 'tools';
    pane.hidden = sel === 'tools';
    pane.replaceChildren();
    const a = AIS.find((x) => x.key === sel);
    if (!a) return;
    const t = targetOf(a);
    const ch = aiChosen();
    const chosen = !ch || ch.includes(a.key);
    const head = mk('div', 'row');
    head.appendChild(mk('h2', null, a.label));
    head.appendChild(mk('span', 'grow'));
    const use = mk('button', 'mini', chosen ? '이 AI 안 쓰기' : '이 AI 쓰기');
    use.onclick = () => {
      let keys = ch ? ch.slice() : AIS.map((x) => x.key);
      keys = chosen ? keys.filter((k) => k !== a.key) : keys.concat([a.key]);
      aiSetChosen(keys);
      window.check();
    };
    head.appendChild(use);
    pane.appendChild(head);
    if (!chosen) pane.appendChild(mk('p', 'hint', '쓰지 않는 AI 로 둔 것입니다. 연결 상태를 판정하지 않습니다. [이 AI 쓰기] 를 누르면 다시 봅니다.'));
    const msg = mk('div', 'msg', msgText);
    // Program.
    const prog = section(pane, '프로그램');
    const have = pre[a.pre] !== undefined ? pre[a.pre] : !!(t && t.app_present);
    prog.appendChild(mk('span', have ? 'st-ok' : 'st-no', have ? '있음' : '없음'));
    if (!have) {
      const b = mk('button', 'mini', '깔기');
      b.onclick = () => {
        b.disabled = true;
        setMsg(msg, a.label + ' 을(를) 까는 중입니다(몇 분 걸릴 수 있음)');
        invoke('prereq_install', { id: a.pre }).then((r) => setMsg(msg, (r && r.text) || ''), (e) => setMsg(msg, err(e))).then(refresh);
      };
      prog.appendChild(b);
    }
    // Sign-in.
    const login = section(pane, '로그인');
    if (!a.login) login.appendChild(mk('span', null, 'Claude 데스크톱은 앱을 켜면 그 창에서 로그인합니다'));
    else {
      const st = auth.find((x) => x.ai === a.login);
      login.appendChild(mk('span', null, st ? st.text : '모름'));
      if (!(st && st.signed_in) && !(st && st.present === false)) {
        const b = mk('button', 'mini', '로그인');
        b.onclick = () => {
          if (a.login === 'antigravity') {
            invoke('auth_console', { ai: a.login }).then(() => setMsg(msg, '검은 창(콘솔)이 열렸습니다. 브라우저에 코드가 나오면 그 창에 붙여 넣고 Enter 를 누르세요. 로그인을 마치면 [다시 보기] 를 누르세요.'), (e) => setMsg(msg, err(e)));
            return;
          }
          b.disabled = true;
          if (a.login === 'claude') {
            const f = mk('input'); f.placeholder = '브라우저에 코드가 나왔으면 붙여 넣기';
            const go = mk('button', 'mini', '코드 넣기');
            go.onclick = () => invoke('auth_code', { code: f.value.trim() }).then(() => setMsg(msg, '코드를 넘겼습니다'), (e) => setMsg(msg, err(e)));
            login.append(f, go);
          }
          setMsg(msg, '브라우저에서 로그인을 마쳐 주세요. 비밀번호는 브라우저에만 넣으세요.');
          invoke('auth_login', { ai: a.login, email: '' }).then((r) => setMsg(msg, (r && r.text) || ''), (e) => setMsg(msg, err(e))).then(refresh);
        };
        login.appendChild(b);
      }
    }
    // Tool connections.
    const tools = section(pane, '도구 연결');
    if (t && t.app_present) {
      const rows = t.rows || [];
      tools.appendChild(mk('span', null, t.error ? '설정 파일을 읽지 못함' : rows.filter((r) => r.state === 'ok' || r.state === 'elsewhere').length + ' / ' + rows.length));
      const again = mk('button', 'mini', '이 AI 다시 연결');
      again.onclick = () => {
        if (busy) return;
        busy = true;
        setMsg(msg, '연결하는 중입니다. 이 AI 창은 닫아 두세요.');
        invoke('setup_run', { options: { edition: null, root: null, kit: false, privacy: false, add_missing: false, modules: [], folders: [], targets: [a.key] } }).then((res) => {
          const bad = (res || []).filter((r) => r.status === 'fail');
          msgText = bad.length ? '못 한 것: ' + bad.map((r) => r.what + ' — ' + r.text).join(' / ') : '다시 연결했습니다';
          msg.textContent = msgText;
        }, (e) => setMsg(msg, err(e))).then(() => { busy = false; window.check(); });
      };
      tools.appendChild(again);
      const ul = mk('ul', 'list');
      if (t.error) ul.appendChild(mk('li', 'bad', t.error));
      else rows.forEach((r) => {
        const s = window.rowState ? window.rowState(r) : ['off', r.state];
        const li = mk('li');
        li.append(mk('span', 'lab st-' + s[0], '●'), mk('span', 'txt', r.label), mk('span', 'meta st-' + s[0], s[1]), mk('span', 'meta', r.version || ''));
        ul.appendChild(li);
      });
      tools.appendChild(ul);
    } else tools.appendChild(mk('span', 'hint', '이 AI 가 이 PC 에 없어 붙일 곳이 없습니다'));
    // Skills.
    const card = window.skillCardFor ? window.skillCardFor(a.skill) : null;
    if (card) {
      const sk = section(pane, '스킬');
      const fix = mk('button', 'mini', '스킬 고치기');
      fix.onclick = () => { if (window.skillsFix) window.skillsFix(); };
      sk.append(fix, card);
    }
    pane.appendChild(msg);
  }
  function setMsg(node, text) { msgText = text; node.textContent = text; }
  function draw() { drawBar(); drawPane(); }
  function refresh() {
    return Promise.all([
      invoke('prereq_check', {}).then((r) => { pre = {}; ((r && r.items) || []).forEach((it) => { pre[it.id] = !!it.installed; }); }, () => {}),
      invoke('auth_status', {}).then((r) => { auth = Array.isArray(r) ? r : []; }, () => {}),
    ]).then(draw);
  }
  function aiTabsDraw(rep) {
    report = rep;
    draw();
    refresh();
  }
  window.aiTabsDraw = aiTabsDraw;
  window.aiTabsRepaint = drawPane;
  window.AI_KEY_OF = AI_KEY_OF;
  window.aiChosen = aiChosen;
  window.aiSetChosen = aiSetChosen;
  // A check that finished before this script loaded is drawn now.
  if (typeof lastReport !== 'undefined' && lastReport) aiTabsDraw(lastReport);
}());
