(function () {
  'use strict';
  // Tool updates (settings → program) and the skills of each agent (AI connection tab).
  const invoke = window.invoke;
  const $ = (id) => document.getElementById(id);
  const el = window.el;
  const errText = window.errText;
  let busy = false, lastSkills = [], skillMsg = '';
  const box = $('tu-box');
  const card = el('div', 'card');
  const head = el('div', 'row');
  const allBtn = el('button', 'mini', '모두 업데이트');
  const dot = el('span', 'ydot'); dot.hidden = true;
  head.append(el('h3', null, '도구 업데이트'), dot, el('span', 'grow'), allBtn);
  const note = el('div', 'hint');
  const rowsBox = el('ul', 'list');
  const line = el('div', 'msg');
  card.append(head, note, rowsBox, line);
  box.appendChild(card);

  function statusClass(s) {
    if (s === '최신 버전' || String(s).startsWith('더 높은')) return 'st-ok';
    if (s === '받을 판 목록 없음') return 'st-off';
    return 'st-warn';
  }
  function dots(n) {
    const tip = n > 0 ? '도구 ' + n + '개에 새 판이 있습니다(설정 → 프로그램 → 도구 업데이트)' : '';
    [$('setup-dot'), $('prog-dot'), dot].forEach((d) => { d.hidden = !(n > 0); if (n > 0) d.title = tip; });
  }
  function toolCheck() {
    if (busy) return Promise.resolve();
    line.textContent = '확인 중…';
    return invoke('mcp_updates', {}).then((r) => {
      const rows = (r && r.rows) || [];
      rowsBox.replaceChildren();
      rows.forEach((t) => {
        const li = el('li');
        li.append(el('span', 'txt', t.label + ' ' + (t.package || '')), el('span', 'meta', '깔린 판 ' + (t.installed || '-') + ' · 받을 판 ' + (t.allowed || '-')), el('span', 'chip ' + statusClass(t.status), t.status));
        const b = el('button', 'mini tu-one', '업데이트');
        b.disabled = !t.can_update || busy;
        b.title = t.can_update ? 'npm 에서 ' + t.package + '@' + t.allowed + ' 를 받습니다(못 받으면 설치본에 든 판)' : '받을 것이 없습니다';
        b.onclick = () => update(t.id);
        li.appendChild(b);
        rowsBox.appendChild(li);
      });
      allBtn.disabled = busy || !rows.some((t) => t.can_update);
      note.textContent = r && r.remote_error ? '업데이트 주소의 도구 목록을 읽지 못해 설치본에 든 목록으로 봅니다.' : '';
      dots(rows.filter((t) => t.can_update && t.installed).length);
      line.textContent = '';
    }, (e) => { line.textContent = '확인하지 못했습니다: ' + errText(e); });
  }
  function resultLine(r) {
    const what = r.result === 'failed' ? '실패 · ' + (r.error || '') : r.result === 'in-use' ? (r.hint || '') : (r.decision || '');
    const src = r.source === 'npm' ? ' (npm)' : r.source === '설치본' ? ' (설치본에 든 판)' : '';
    return r.label + ': ' + what + src + (r.note && r.source !== 'npm' ? ' · npm: ' + r.note : '');
  }
  function update(id) {
    if (busy) return;
    busy = true;
    allBtn.disabled = true;
    rowsBox.querySelectorAll('button').forEach((b) => { b.disabled = true; });
    line.textContent = '받는 중입니다. 창 조작·카카오톡은 40 MB 남짓이라 1~2분 걸릴 수 있습니다. 그동안 Claude·Codex·Antigravity 를 닫아 두세요.';
    invoke('mcp_update', { id: id }).then((res) => (Array.isArray(res) ? res : []).map(resultLine).join(' / '), (e) => '업데이트하지 못했습니다: ' + errText(e)).then((text) => {
      busy = false;
      return toolCheck().then(() => { line.textContent = text; });
    });
  }
  allBtn.onclick = () => update('all');

  // Skills.
  const skCard = $('sk-card');
  function chipClass(s) { return s === '최신' ? 'st-ok' : s === '내 설정' ? 'st-off' : 'st-warn'; }
  function skillsCheck() {
    if (busy) return Promise.resolve();
    $('sk-msg').textContent = '확인 중…';
    return invoke('skills_check', {}).then((r) => {
      lastSkills = Array.isArray(r) ? r : [];
      $('sk-fix').disabled = busy || !lastSkills.some((x) => x.fixable);
      const list = $('sk-list');
      list.replaceChildren();
      lastSkills.forEach((x) => { const c = skillCardFor(x.ai); if (c) list.appendChild(c); });
      skCard.hidden = true;
      if (window.aiTabsRepaint) window.aiTabsRepaint();
      $('sk-msg').textContent = skillMsg;
      skillMsg = '';
    }, (e) => { $('sk-msg').textContent = '확인하지 못했습니다: ' + errText(e); });
  }
  function skillCardFor(ai) {
    const x = lastSkills.find((s) => s.ai === ai);
    if (!x) return null;
    const c = el('div', 'sbox' + (x.present ? '' : ' dim'));
    const h = el('div', 'row');
    const tag = el('span', 'chip', x.present ? '있음' : '이 PC 에 없음');
    tag.title = x.place || '';
    h.append(el('strong', null, x.label), tag);
    c.append(h, el('div', 'hint', x.summary || ''));
    const ul = el('ul', 'list');
    (x.skills || []).forEach((s) => {
      const li = el('li');
      const pref = el('select');
      pref.title = '기본값: 키트가 새 판을 내면 따라감 · 내 설정: 고쳐 쓴 것을 그대로 둠';
      [['default', '기본값'], ['mine', '내 설정']].forEach((o) => { const op = el('option', null, o[1]); op.value = o[0]; pref.appendChild(op); });
      pref.value = s.pref === 'mine' ? 'mine' : 'default';
      pref.addEventListener('change', () => invoke('skill_pref', { ai: x.ai, name: s.name, pref: pref.value }).then(skillsCheck, (e) => { $('sk-msg').textContent = errText(e); }));
      const ed = el('button', 'mini', '고치기');
      ed.onclick = () => editor(x, s.name);
      li.append(el('span', 'txt', s.name), el('span', 'chip ' + chipClass(s.status), s.status), pref, ed);
      if (s.note) li.appendChild(el('span', 'meta', s.note));
      ul.appendChild(li);
    });
    c.appendChild(ul);
    return c;
  }
  // Once at a time: the check afterwards enables the button again when there is something to fix.
  function fix(prefix) {
    if (busy) return Promise.resolve();
    busy = true;
    $('sk-fix').disabled = true;
    return invoke('skills_fix', { force: [] }).then((lines) => (Array.isArray(lines) ? lines : []).join(' / '), (e) => prefix + errText(e)).then((text) => {
      busy = false;
      skillMsg = text;
      return skillsCheck();
    });
  }
  function skillsFix() { return fix(''); }
  $('sk-fix').onclick = () => fix('고치지 못했습니다: ');
  function editor(x, name) {
    invoke('skill_read', { ai: x.ai, name: name }).then((r) => {
      const veil = el('div', 'modal');
      const m = el('div', 'mcard wide');
      const ta = el('textarea', 'skill-text');
      ta.value = (r && r.text) || '';
      ta.spellcheck = false;
      const save = el('button', 'pri', '저장');
      const close = el('button', null, '닫기');
      const st = el('div', 'msg');
      m.append(el('h3', null, x.label + ' · ' + name), el('div', 'hint mono', (r && r.path) || ''), ta,
        el('div', 'hint', r && r.from_kit ? '아직 깔리지 않아 키트 원본을 보입니다. 저장하면 이 자리에 놓습니다.' : '저장하면 바꾸기 전 것은 백업하고, 이 스킬은 「내 설정」 이 됩니다.'),
        st, el('div', 'row end'));
      m.children[m.children.length - 1].append(close, save);
      veil.appendChild(m);
      document.body.appendChild(veil);
      ta.focus();
      close.onclick = () => veil.remove();
      save.onclick = () => {
        save.disabled = true;
        invoke('skill_save', { ai: x.ai, name: name, text: ta.value }).then(() => {
          veil.remove();
          skillMsg = x.label + ' · ' + name + ' 을(를) 저장했습니다(내 설정)';
          skillsCheck();
        }, (e) => { st.textContent = errText(e); save.disabled = false; });
      };
    }, (e) => { $('sk-msg').textContent = errText(e); });
  }

  window.toolsUpdShow = () => { if (!busy) toolCheck(); };
  window.upkeepShow = () => { if (!busy) skillsCheck(); };
  window.skillCardFor = skillCardFor;
  window.skillsFix = skillsFix;
  toolCheck();
  setInterval(() => { if (!busy) toolCheck(); }, 3 * 3600000);
}());
