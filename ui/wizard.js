'use strict';
// First-run wizard: school, profile, work folder, agents, install and connect, summary.
const WZ_AIS = [
  { key: 'code', pre: 'claude-code', ai: 'claude', label: 'Claude Code', desc: 'VELLUMAR AI 관제가 일을 시키는 Claude' },
  { key: 'desktop', pre: 'claude', ai: null, label: 'Claude 데스크톱', desc: '창으로 쓰는 Claude 앱' },
  { key: 'codex', pre: 'codex', ai: 'codex', label: 'Codex (GPT)', desc: 'VELLUMAR AI 관제가 일을 시키는 ChatGPT' },
  { key: 'antigravity', pre: 'agy', ai: 'antigravity', label: 'Antigravity (제미나이)', desc: 'VELLUMAR AI 관제가 일을 시키는 Gemini' },
];
const WZ_BASE = [
  { id: 'chrome', label: '크롬', tip: 'AI 가 나이스·K-에듀파인을 다룰 때 씁니다', on: true },
  { id: 'chrome-ext', label: 'VELLUMAR 업무 크롬 확장', tip: '없으면 AI 가 K-에듀파인·나이스·업무포털 화면을 다루지 못합니다. 크롬 웹 스토어가 열리면 [Chrome에 추가] 를 누르세요', on: true },
  { id: 'kakao', label: '카카오톡 PC', tip: '카카오톡 도구를 쓸 때만', on: false },
];
const WZ_MARK = { ok: '✓', kept: '·', skip: '–', fail: '✕', wait: '…' };
const WZ_STAGE = { tools: '도구 놓기', register: 'AI 연결', dedupe: '옛 이름', privacy: '학습 끄기', kit: '업무 폴더', module: '더 연결', prereq: '프로그램', update: '도구 업데이트' };
const WZ_SITE = { claude: 'claude.ai (Anthropic)', codex: 'chatgpt.com (OpenAI)', antigravity: 'accounts.google.com (Google)' };
const wz = { step: 0, ob: null, school: null, folder: null, ran: false, running: false, rows: [], kit: {}, chosen: [], installed: {} };

function wzMark(st) { return WZ_MARK[st] !== undefined ? WZ_MARK[st] : st; }
function wzRow(stage, what, status, text) {
  const list = $('w-rows');
  const key = 'r-' + stage + '-' + what;
  const old = [...list.children].find((c) => c.dataset.key === key);
  const li = el('li', status === 'fail' ? 'bad' : null);
  li.dataset.key = key;
  li.dataset.st = status;
  const label = window.stepWhat ? window.stepWhat({ stage: stage, what: what }) : what;
  li.textContent = wzMark(status) + ' ' + (WZ_STAGE[stage] || stage) + ' · ' + label + ' ' + (text || '');
  if (stage === 'kit') wz.kit[what] = { status: status, text: text || '' };
  if (old && old.dataset.st === 'wait') { list.insertBefore(li, old); old.remove(); } else list.appendChild(li);
  li.scrollIntoView();
}
function wzGo(n) {
  n = Math.max(0, Math.min(6, n));
  wz.step = n;
  document.querySelectorAll('.wpage').forEach((p) => { p.hidden = Number(p.dataset.s) !== n; });
  $('wsteps').hidden = n === 0;
  [...document.querySelectorAll('#wsteps li')].forEach((li) => {
    const s = Number(li.dataset.s);
    li.classList.toggle('past', s < n);
    li.classList.toggle('cur', s === n);
  });
  $('w-next').hidden = n === 0;
  $('w-next').textContent = n === 6 ? '상황판으로' : '다음';
  $('w-prev').hidden = n === 0 || n === 1 || n === 6;
  $('w-skip').hidden = n === 0 || n === 5 || n === 6;
  $('w-now').textContent = n ? n + ' / 6' : '';
  $('w-next').disabled = (n === 1 && !wz.school) || wz.running || (n === 5 && !wz.ran);
  if (n === 3 || n === 4) {
    $('w-next').disabled = true;
    const line = n === 3 ? $('w-fdesc') : $('w-aimsg');
    line.textContent = n === 3 ? '폴더를 살펴보는 중입니다…' : '이 PC 의 AI 를 찾는 중입니다…';
    invoke('onboard_get', {}).then((ob) => { if (ob) wz.ob = ob; }, () => {}).then(() => (n === 3 ? wzFolders() : wzAis())).then(() => {
      if (wz.step !== n) return;
      $('w-next').disabled = n === 4 && !wz.chosen.length;
    });
  }
  if (n === 5) wzInstallPage();
  if (n === 6) wzSummary();
}

// Step 1: school.
function wzShowSchool(s) {
  wz.school = s;
  $('w-schosen').hidden = !s;
  const dl = $('w-sfacts');
  dl.replaceChildren();
  if (!s) return;
  const rows = [['학교', s.name]].concat(window.schoolFacts ? window.schoolFacts(s) : []);
  rows.forEach((r) => { dl.appendChild(el('dt', null, r[0])); dl.appendChild(el('dd', null, r[1])); });
  if (wz.step === 1) $('w-next').disabled = false;
}
function wzSearch(ev) {
  ev.preventDefault();
  const name = $('w-sq').value.trim();
  const line = $('w-sline'), res = $('w-sres');
  res.replaceChildren();
  line.textContent = '찾는 중';
  invoke('school_search', { name: name, office: $('w-office').value || null }).then((r) => {
    const list = (r && r.schools) || [];
    const total = (r && r.total) || list.length;
    if (!list.length) { line.textContent = '「' + name + '」 학교를 찾지 못했습니다. 이름 앞부분만 쳐 보세요(예: 「○○초등학교」 대신 「○○」).'; return; }
    line.textContent = total > list.length ? total + '곳 가운데 ' + list.length + '곳만 보입니다. 왼쪽에서 교육청을 고르거나 이름을 더 자세히 적어 주세요.' : '';
    list.forEach((s) => {
      const li = el('li');
      li.append(el('span', 'txt', s.name), el('span', 'meta', [s.office, s.district, s.kind].filter((x) => x).join(' · ')));
      const b = el('button', 'mini', '선택');
      b.onclick = () => {
        b.disabled = true;
        line.textContent = '학급 수까지 받는 중';
        invoke('school_save', { school: s }).then((saved) => {
          line.textContent = '';
          res.replaceChildren();
          wzShowSchool(saved || s);
          if (window.showSaved) window.showSaved(saved || s); else if (window.schoolDraw) window.schoolDraw();
        }, (e) => { b.disabled = false; line.textContent = '저장하지 못했습니다: ' + errText(e); });
      };
      li.appendChild(b);
      res.appendChild(li);
    });
  }, (e) => { line.textContent = errText(e); });
}

// Step 2: profile.
function wzFillMe(ob) {
  const me = (ob && ob.me) || {};
  $('w-name').value = me.name || '';
  $('w-email').value = me.account || '';
  $('w-position').value = me.position || '';
  const offered = (ob && ob.duties) || [];
  const mine = me.duties || [];
  const box = $('w-dutychecks');
  box.replaceChildren();
  offered.forEach((d) => {
    const l = el('label', 'chip');
    const c = el('input'); c.type = 'checkbox'; c.value = d; c.checked = mine.includes(d);
    l.append(c, document.createTextNode(' ' + d));
    box.appendChild(l);
  });
  $('w-duties').value = mine.filter((d) => !offered.includes(d)).join(', ');
}
function wzSaveMe() {
  const me = (wz.ob && wz.ob.me) || {};
  const ticked = [...$('w-dutychecks').querySelectorAll('input:checked')].map((c) => c.value);
  const free = $('w-duties').value.split(/[,·]/).map((x) => x.trim()).filter((x) => x);
  return invoke('me_save', { me: {
    position: $('w-position').value.trim(), name: $('w-name').value.trim(), account: $('w-email').value.trim(),
    duties: ticked.concat(free), duty_file: me.duty_file || '', kit_root: '', edition: '',
  } }).then(() => { if (window.meLoad) window.meLoad(); }, () => {});
}

// Step 3: work folder.
function wzFolders() {
  const ob = wz.ob || {};
  const box = $('w-fchoices');
  box.replaceChildren();
  const drive = ob.driveFolder;
  const choices = [];
  if (drive) {
    choices.push({ id: 'drive', label: '구글 드라이브 (추천)', text: folderText(drive) + ' 구글 드라이브 데스크톱 앱이 켜져 있어야 AI 가 이 폴더를 읽고 씁니다.', sub: drive.session,
      pick: !wz.folder || wz.folder.root === drive.root, rec: drive });
  } else {
    choices.push({ id: 'need', label: '구글 드라이브 (추천)', text: '구글 드라이브는 「구글 드라이브 데스크톱」 앱으로 PC 에 연결해 씁니다(웹 드라이브만으로는 AI 가 파일을 못 봅니다). VELLUMAR 가 앱을 깔고, 앱에 학교 구글 계정으로 로그인하면 「내 드라이브」 에 업무 폴더를 만듭니다. 학교·집 PC 에서 같은 폴더를 씁니다',
      pick: !ob.kitRoot, rec: { needDrive: true, root: null, session: null } });
  }
  const ownPicked = !choices[0].pick;
  choices.push({ id: 'own', label: '직접 고르기', text: '이 PC 의 폴더를 직접 고릅니다', pick: ownPicked, rec: null });
  if (!$('w-root').value) $('w-root').value = ob.kitRoot && (!drive || ob.kitRoot !== drive.root) ? ob.kitRoot : (ob.defaultRoot || '');
  choices.forEach((c) => {
    const l = el('label', 'choice');
    const r = el('input'); r.type = 'radio'; r.name = 'w-folder'; r.value = c.id; r.checked = c.pick;
    r.onchange = () => wzPickFolder(c);
    l.append(r, el('strong', null, ' ' + c.label), el('div', 'hint', c.text));
    if (c.sub) l.appendChild(el('div', 'hint mono', c.sub));
    box.appendChild(l);
    if (c.pick) wzPickFolder(c);
  });
}
function wzPickFolder(c) {
  $('w-fown').hidden = c.id !== 'own';
  if (c.id === 'own') return wzLook();
  wz.folder = c.rec;
  $('w-fdesc').textContent = c.id === 'drive' ? folderText(c.rec) : '';
  return Promise.resolve();
}
function wzLook() {
  const root = $('w-root').value.trim();
  if (!root) { wz.folder = null; $('w-fdesc').textContent = ''; return Promise.resolve(); }
  return invoke('folder_info', { root: root }).then((f) => { wz.folder = f; $('w-fdesc').textContent = folderText(f); },
    (e) => { $('w-fdesc').textContent = errText(e); });
}

// Step 4: agents.
function wzAis() {
  return invoke('prereq_check', {}).then((r) => r, () => null).then((r) => {
    wz.installed = {};
    ((r && r.items) || []).forEach((it) => { wz.installed[it.id] = !!it.installed; });
    if (!wz.chosen.length) {
      wz.chosen = WZ_AIS.filter((a) => wz.installed[a.pre]).map((a) => a.key);
      if (!wz.chosen.length) wz.chosen = ['code'];
    }
    const box = $('w-ais');
    box.replaceChildren();
    WZ_AIS.forEach((a) => {
      const l = el('label', 'choice');
      const c = el('input'); c.type = 'checkbox'; c.value = a.key; c.checked = wz.chosen.includes(a.key);
      c.onchange = () => {
        wz.chosen = WZ_AIS.filter((x) => x.key === a.key ? c.checked : wz.chosen.includes(x.key)).map((x) => x.key);
        $('w-aimsg').textContent = wz.chosen.length ? '' : '하나 이상 고르세요';
        $('w-next').disabled = !wz.chosen.length;
      };
      l.append(c, el('strong', null, ' ' + a.label), el('span', 'hint', ' ' + a.desc + ' · ' + (wz.installed[a.pre] ? '이 PC 에 있음' : '없음 → 깔고 씁니다')));
      box.appendChild(l);
    });
    $('w-aimsg').textContent = '';
  });
}

// Step 5: install and connect.
function wzInstallPage() {
  const plan = $('w-plan');
  plan.replaceChildren();
  WZ_AIS.filter((a) => wz.chosen.includes(a.key)).forEach((a) => {
    const li = el('li');
    li.append(el('span', 'lab', '✓'), el('span', 'txt', a.label), el('span', 'meta', wz.installed[a.pre] ? '연결합니다' : '깔고 연결합니다'));
    plan.appendChild(li);
  });
  const base = $('w-base');
  if (!base.children.length) {
    WZ_BASE.forEach((b) => {
      const l = el('label', 'chip');
      l.title = b.tip;
      const c = el('input'); c.type = 'checkbox'; c.value = b.id;
      const have = !!wz.installed[b.id];
      c.checked = !have && b.on;
      c.disabled = have;
      l.append(c, document.createTextNode(' ' + b.label + (have ? ' · 있음' : '')));
      base.appendChild(l);
    });
  }
  const payload = wz.ob ? wz.ob.payload !== false : true;
  $('w-run').disabled = !payload || wz.running;
  if (!payload) $('w-msg').textContent = '개발판이라 도구 꾸러미가 없습니다. 설치 파일로 깐 VELLUMAR 에서 연결합니다.';
}
function wzEdition(keys) {
  if (keys.includes('code') || keys.includes('desktop')) return 'claude';
  if (keys.includes('antigravity')) return 'gemini';
  return 'gpt';
}
async function wzRun() {
  if (wz.running) return;
  wz.running = true;
  try {
    await wzRunSteps();
  } catch (e) {
    $('w-msg').textContent = '설치·연결을 마치지 못했습니다: ' + errText(e);
    $('w-nowline').textContent = '';
  } finally {
    wz.running = false;
    $('w-run').textContent = '다시';
    $('w-run').disabled = false;
    $('w-next').disabled = false;
  }
}
async function wzRunSteps() {
  $('w-run').disabled = true; $('w-next').disabled = true;
  $('w-rows').replaceChildren();
  wz.rows = [];
  wz.kit = {};
  $('w-auth').hidden = true;
  if (window.aiSetChosen) window.aiSetChosen(wz.chosen.slice());
  const now = $('w-nowline'), msg = $('w-msg');
  const items = [];
  const needDrive = !!(wz.folder && wz.folder.needDrive);
  if (needDrive) items.push({ id: 'gdrive', label: '구글 드라이브 데스크톱' });
  [...$('w-base').querySelectorAll('input:checked')].forEach((c) => { const b = WZ_BASE.find((x) => x.id === c.value); if (b) items.push({ id: b.id, label: b.label }); });
  WZ_AIS.filter((a) => wz.chosen.includes(a.key) && !wz.installed[a.pre]).forEach((a) => items.push({ id: a.pre, label: a.label }));
  for (let k = 1; k <= items.length; k++) {
    const it = items[k - 1];
    wzRow('prereq', it.label, 'wait', '까는 중 (' + k + '/' + items.length + ') · 몇 분 걸릴 수 있습니다');
    now.textContent = '지금 까는 것: ' + it.label + ' · ' + k + '/' + items.length;
    msg.textContent = it.label + ' 을(를) 까는 중입니다';
    try {
      const r = (await invoke('prereq_install', { id: it.id })) || {};
      wzRow('prereq', it.label, r.ok ? 'ok' : it.id === 'chrome-ext' ? 'skip' : 'fail', r.text || '');
    } catch (e) { wzRow('prereq', it.label, 'fail', errText(e)); }
  }
  if (needDrive) {
    try { wz.ob = (await invoke('onboard_get', {})) || wz.ob; } catch (e) { /* keep the old record */ }
    const d = wz.ob && wz.ob.driveFolder;
    if (d) { wz.folder = d; wzRow('kit', '업무 폴더', 'ok', '구글 드라이브: ' + d.session); }
    else wzRow('kit', '업무 폴더', 'fail', '드라이브 앱을 깔았지만 「내 드라이브」 가 아직 없습니다. 드라이브 앱에 로그인한 뒤 [다시] 를 누르세요');
  }
  now.textContent = '지금 하는 것: 도구 새 판 확인';
  try {
    const res = (await invoke('mcp_update', { id: 'all' })) || [];
    res.filter((r) => r.result === 'placed').forEach((r) => wzRow('update', r.label, 'ok', (r.decision || '') + (r.source === 'npm' ? ' (npm)' : '')));
  } catch (e) { /* the installer's versions do */ }
  now.textContent = '지금 하는 것: 도구 놓기·AI 연결';
  msg.textContent = '도구를 놓고 AI 에 붙이는 중입니다(1분 안팎)';
  const root = wz.folder && wz.folder.root ? wz.folder.root : null;
  const options = {
    edition: wzEdition(wz.chosen), root: root, kit: !!root, privacy: $('w-privacy').checked, add_missing: $('w-addonly').checked,
    modules: ['filesystem'], folders: wz.folder && wz.folder.session ? [wz.folder.session] : [], targets: wz.chosen.slice(),
  };
  if (root) $('f-root').value = root;
  $('f-addonly').checked = options.add_missing;
  $('p-withrun').checked = options.privacy;
  let rows = [];
  try { rows = (await invoke('setup_run', { options: options })) || []; } catch (e) { wzRow('register', 'AI 연결', 'fail', errText(e)); rows = [{ stage: 'register', what: 'AI 연결', status: 'fail', text: errText(e) }]; }
  wz.rows = rows;
  wz.ran = true;
  const failed = [...$('w-rows').children].filter((li) => li.dataset.st === 'fail').length + rows.filter((r) => r.status === 'fail').length;
  const noAi = rows.some((r) => r.stage === 'register' && r.what === 'AI 연결' && r.status === 'skip');
  msg.textContent = failed ? '못 한 것 ' + failed + '개 — ✕ 줄을 보세요. AI 창을 닫고 [다시] 를 누르면 됩니다.'
    : noAi ? 'AI 프로그램을 찾지 못했습니다. 깔기 줄을 보세요.' : '설치·연결을 마쳤습니다. 아래에서 로그인하세요.';
  now.textContent = '';
  rows.forEach((r) => { if (![...$('w-rows').children].some((li) => li.dataset.key === 'r-' + r.stage + '-' + r.what)) wzRow(r.stage, r.what, r.status, r.text); });
  await wzAuth();
  if (window.check) window.check();
  if (window.poll) window.poll();
  if (window.installPlan) window.installPlan();
}
function wzAuth() {
  return invoke('auth_status', {}).then((r) => r || [], () => []).then((states) => {
    const list = $('w-authlist');
    list.replaceChildren();
    $('w-auth').hidden = false;
    WZ_AIS.filter((a) => wz.chosen.includes(a.key)).forEach((a) => {
      const li = el('li');
      if (!a.ai) { li.append(el('span', 'lab', '·'), el('span', 'txt', a.label + ' — Claude 데스크톱은 앱을 켜면 그 창에서 로그인합니다')); list.appendChild(li); return; }
      const st = states.find((s) => s.ai === a.ai);
      const mark = el('span', 'lab', st && st.signed_in ? '✓' : '·');
      const absent = st && st.present === false;
      const text = el('span', 'txt', a.label + ' — ' + (st && st.signed_in ? st.text : absent ? '이 PC 에 아직 없습니다(위 깔기 줄을 보세요)' : '누르면 ' + WZ_SITE[a.ai] + ' 로그인 화면이 열립니다'));
      li.append(mark, text);
      if (!(st && st.signed_in) && !absent) {
        const b = el('button', 'mini', '로그인');
        b.onclick = () => {
          if (a.ai === 'antigravity') {
            invoke('auth_console', { ai: a.ai }).then(() => { text.textContent = a.label + ' — 검은 창(콘솔)이 열렸습니다. 브라우저에 코드가 나오면 그 창에 붙여 넣고 Enter 를 누르세요. 로그인을 마치면 이 창으로 돌아오세요.'; },
              (e) => { text.textContent = a.label + ' — ' + errText(e); });
            return;
          }
          b.disabled = true;
          text.textContent = a.label + ' — 브라우저에서 로그인을 마쳐 주세요. 코드가 나오면 아래 칸에 붙여 넣으세요';
          $('w-codebox').hidden = a.ai !== 'claude';
          $('w-nowline').textContent = '지금 로그인 중: ' + a.label;
          invoke('auth_login', { ai: a.ai, email: $('w-email').value.trim() }).then((acc) => {
            text.textContent = a.label + ' — ' + ((acc && acc.text) || '');
            mark.textContent = acc && acc.signed_in ? '✓' : '·';
            b.remove();
          }, (e) => { text.textContent = a.label + ' — ' + errText(e); b.disabled = false; }).then(() => {
            $('w-codebox').hidden = true;
            $('w-nowline').textContent = '';
          });
        };
        li.appendChild(b);
      }
      list.appendChild(li);
    });
  });
}

// Step 6: summary.
function wzLine(list, ok, text) {
  const li = el('li');
  li.append(el('span', 'lab ' + (ok ? 'st-ok' : 'st-warn'), ok ? '✓' : '!'), el('span', 'txt', text));
  list.appendChild(li);
  return li;
}
// The work-session folder line tells what the run made of it, not what was chosen.
const WZ_KIT = ['업무 세션 키트', '업무 세션 폴더', '업무 폴더'];
function wzFolderLine(list) {
  const rows = WZ_KIT.map((w) => wz.kit[w]).filter((r) => r && r.status !== 'wait');
  const bad = rows.find((r) => r.status === 'fail');
  const where = wz.folder && wz.folder.session ? wz.folder.session : '';
  if (bad) wzLine(list, false, '업무 세션 폴더를 만들지 못했습니다: ' + bad.text + ' (AI 연결 탭에서 다시)');
  else if (rows.length) wzLine(list, true, '업무 세션 폴더: ' + (where || rows[0].text));
  else wzLine(list, false, '업무 세션 폴더는 아직 없습니다(설정 → 업무 폴더에서 고른 뒤 AI 연결 탭의 [연결하기])');
}
function wzSummary() {
  const list = $('w-ready');
  list.replaceChildren();
  const s = wz.school;
  wzLine(list, !!s, s ? s.name + ' · ' + (s.district || s.office) : '학교를 고르지 않았습니다(설정 → 우리 학교)');
  wzFolderLine(list);
  if (wz.ran) {
    const rows = wz.rows;
    if (rows.some((r) => r.stage === 'register' && r.what === 'AI 연결' && r.status === 'skip')) {
      wzLine(list, false, 'AI 를 찾지 못해 연결하지 않았습니다(Claude 데스크톱을 깐 뒤 AI 연결 탭의 [연결하기])');
    } else {
      const failed = rows.filter((r) => r.status === 'fail').length;
      const reg = rows.filter((r) => r.stage === 'register' && r.status !== 'fail' && r.what !== 'AI 연결').length;
      wzLine(list, !failed, failed ? '연결 중 못 한 것 ' + failed + '개(AI 연결 탭에서 다시)' : 'AI 연결 ' + reg + '건 확인');
      const gone = rows.filter((r) => r.stage === 'dedupe' && r.status === 'ok').map((r) => r.what);
      if (gone.length) wzLine(list, true, '같은 도구가 두 번 뜨지 않게 옛 이름을 지웠습니다(백업 남김): ' + gone.join(', '));
      const kept = rows.filter((r) => r.stage === 'dedupe' && r.status === 'kept').map((r) => r.what);
      if (kept.length) wzLine(list, false, '같은 도구로 보이는 다른 이름이 있습니다(다른 프로그램이 넣은 것이라 그대로 둠): ' + kept.join(', '));
      wzLine(list, true, 'AI 프로그램을 다시 켜면 새 도구가 보입니다');
    }
  } else {
    wzLine(list, false, 'AI 연결은 아직입니다(AI 연결 탭의 [연결하기])');
  }
  invoke('school_today', {}).then((t) => {
    if (!t) return;
    wzLine(list, !t.month_error, t.month_error ? '학사일정을 받지 못했습니다(나중에 상황판에서 다시)' : '학사일정 앞으로 한 달 ' + (t.month || []).length + '건 받아 둠');
    const lunch = (t.meals || []).find((m) => m.kind === '중식');
    wzLine(list, !t.meal_error && !!lunch, t.meal_error ? '급식을 받지 못했습니다' : lunch ? '오늘 급식 받아 둠(' + (lunch.dishes || []).length + '가지)' : '오늘은 급식 정보가 없습니다(쉬는 날이거나 아직 안 올라옴)');
    const st = t.stats || {};
    if (String(st.source || '').startsWith('나이스')) wzLine(list, true, '학급·학생 수: 학교 기본 정보에 있음(' + (st.base || '') + ')');
    else wzLine(list, false, '학생 수·교직원 수는 아직 없습니다 — 아래 「AI 에게 자료 모으기 맡기기」');
  }, () => {});
  invoke('prereq_check', {}).then((r) => {
    const ext = ((r && r.items) || []).find((it) => it.id === 'chrome-ext');
    if (!ext) return;
    if (ext.installed) { wzLine(list, true, 'VELLUMAR 업무 크롬 확장이 크롬에 있습니다'); return; }
    const li = wzLine(list, false, 'VELLUMAR 업무 크롬 확장이 없습니다. 깔지 않아도 되지만, 그러면 AI 가 K-에듀파인(기안기 열기 포함)·나이스·업무포털 화면을 다룰 수 없습니다. ');
    const b = el('button', 'mini', '확장 깔기');
    b.onclick = () => invoke('prereq_install', { id: 'chrome-ext' }).then((x) => { b.textContent = '웹 스토어를 열었습니다'; b.title = (x && x.text) || ''; }, (e) => { b.title = errText(e); });
    li.appendChild(b);
  }, () => {});
}

function wzClose() {
  invoke('onboard_done', {}).catch(() => {});
  $('wiz').hidden = true;
  document.body.classList.remove('wiz-on');
  if (window.installPlan) window.installPlan();
}
function wizOpen() {
  return invoke('onboard_get', {}).then((ob) => {
    wz.ob = ob || {};
    wz.ran = false; wz.running = false; wz.rows = []; wz.kit = {}; wz.chosen = []; wz.folder = null;
    $('w-rows').replaceChildren(); $('w-msg').textContent = ''; $('w-authlist').replaceChildren(); $('w-auth').hidden = true;
    $('w-run').textContent = '시작'; $('w-run').disabled = false;
    wzShowSchool(wz.ob.school || null);
    wzFillMe(wz.ob);
    $('wiz').hidden = false;
    document.body.classList.add('wiz-on');
    wzGo(0);
    $('w-ok').focus();
  }, () => {});
}
window.wizOpen = wizOpen;

$('w-ok').onclick = () => wzGo(1);
$('w-sform').addEventListener('submit', wzSearch);
$('w-sother').onclick = () => { wzShowSchool(null); $('w-next').disabled = wz.step === 1; $('w-sq').focus(); };
$('w-root').addEventListener('change', wzLook);
$('w-look').onclick = wzLook;
$('w-pick').onclick = () => holding($('w-pick'), () => invoke('pick_folder', { start: $('w-root').value.trim() || null }).then((p) => { if (p) { $('w-root').value = p; return wzLook(); } },
  (e) => { $('w-fdesc').textContent = '폴더 고르기 창을 띄우지 못했습니다: ' + errText(e); }));
$('w-run').onclick = () => { wzRun(); };
$('w-codego').onclick = () => {
  const code = $('w-code').value.trim();
  if (!code) return;
  $('w-code').value = '';
  holding($('w-codego'), () => invoke('auth_code', { code: code }).then(() => { $('w-nowline').textContent = '코드를 넘겼습니다. 잠시 기다리세요.'; }, (e) => { $('w-nowline').textContent = errText(e); }));
};
$('w-next').onclick = () => {
  if (wz.step === 6) { wzClose(); return; }
  if (wz.step === 4 && !wz.chosen.length) return;
  if (wz.step === 2) { holding($('w-next'), wzSaveMe).then(() => wzGo(3)); return; }
  wzGo(wz.step + 1);
};
$('w-prev').onclick = () => wzGo(wz.step - 1);
$('w-skip').onclick = wzClose;
$('w-expand').onclick = () => { wzClose(); if (window.startExpand) window.startExpand(); };
$('w-plan-file').onclick = () => holding($('w-plan-file'), () => invoke('refs_upload', { name: '학교교육계획', note: '올해 학교교육계획 · AI 가 학교 행사·일정·업무를 파악할 때 먼저 읽음' }).then((r) => {
  if (!r) return;
  $('w-plan-msg').textContent = '넣었습니다: ' + r.name + ' (DB 탭 「양식」 칸)';
  $('w-plan-file').textContent = '다른 파일로 바꾸기';
}, (e) => { $('w-plan-msg').textContent = '넣지 못했습니다: ' + errText(e); }));
$('w-copy').onclick = () => {
  const t = $('w-phrase').textContent;
  const done = () => { $('w-copy').textContent = '복사함'; };
  if (window.navigator && navigator.clipboard) navigator.clipboard.writeText(t).then(done, () => {});
};
{
  const b = vellumarBridge();
  if (b && typeof b.listen === 'function') {
    b.listen('setup-step', (ev) => {
      if ($('wiz').hidden || !wz.running || !ev || !ev.payload) return;
      const r = ev.payload;
      wzRow(r.stage, r.what, r.status, r.text);
      $('w-nowline').textContent = '지금 하는 것: ' + (WZ_STAGE[r.stage] || r.stage) + ' · ' + (window.stepWhat ? window.stepWhat(r) : r.what);
    });
  }
}
invoke('onboard_get', {}).then((ob) => { if (ob && ob.done === false) wizOpen(); }, () => {});
