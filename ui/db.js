(function () {
  'use strict';
  // School DB tab: organised school data, references, forms and kit skills.
  const invoke = window.invoke;
  const $ = (id) => document.getElementById(id);
  const el = window.el;
  const errText = window.errText;
  const SKILL_KO = {
    'background-window-control': '창 조작(배경에서)', 'edufine-gian': 'K-에듀파인 기안', 'korean-plan-writer': '계획서 쓰기',
    'school-newsletter-writer': '가정통신문 쓰기', 'korean-humanizer': '문장 다듬기', 'session-budget': '예산', 'session-calendar': '학사일정',
    'session-collect': '자료 모으기', 'session-docs': '서류 작성', 'session-hr': '인사', 'session-kedufine': 'K-에듀파인', 'session-minutes': '회의록',
    'session-neis': '나이스', 'session-newsletter': '가정통신문', 'session-plans': '계획서', 'session-portal': '업무포털', 'session-records': '기록',
    'session-replies': '공문 회신', 'session-reports': '보고서',
  };
  const EMPTY_TAIL = ' [정보 확충] 을 누르면 AI 가 업무 폴더·교육계획·나이스에서 찾아 여기에 정리합니다.';
  const BUILTIN = '내장 교육과정';
  let refs = [], org = null, skills = [], tab = '우리 학교', editing = null, sig = '';

  function msg(text, bad) { $('db-msg').textContent = text || ''; $('db-msg').className = 'msg' + (bad ? ' bad' : ''); }
  function open(url) { msg(''); invoke('refs_open', { url: url }).catch((e) => msg(errText(e), true)); }
  function kindChip(r) {
    const all = (r.name || '') + ' ' + (r.note || '');
    const num = /문서번호\s*[:：]?\s*(\d+)/.exec(all);
    if (num || /klef|edufine|문서등록대장|공문|기안/i.test((r.url || '') + ' ' + all)) return el('span', 'chip k-doc', '공문' + (num ? ' · ' + num[1] : ''));
    return el('span', 'chip k-' + (r.kind || ''), r.kind || '');
  }
  function drawRefs() {
    ['자료', '양식'].forEach((g) => {
      const list = $('db-' + g);
      list.replaceChildren();
      const rows = refs.filter((r) => r.group === g);
      if (!rows.length) {
        list.appendChild(el('li', 'none', g === '양식' ? '아직 없습니다. [양식 파일 올리기] 로 파일을 넣거나, 맨 앞 칸을 「양식」 으로 바꾸고 구글 시트 주소를 넣으세요.'
          : '아직 없습니다. 위에 이름과 주소를 넣고 [목록에 넣기] 를 누르세요.'));
        return;
      }
      rows.forEach((r) => {
        const li = el('li');
        li.dataset.key = ((r.name || '') + ' ' + (r.note || '')).toLowerCase();
        const name = el('button', 'mini', r.name);
        name.title = r.url;
        name.onclick = () => open(r.url);
        const edit = el('button', 'mini', '고치기');
        edit.onclick = () => {
          editing = r;
          $('db-group').value = r.group; $('db-name').value = r.name; $('db-url').value = r.url; $('db-note').value = r.note || '';
          $('db-add').textContent = '고친 내용 저장';
          $('db-cancel').hidden = false;
          msg('「' + r.name + '」 을(를) 고치는 중입니다. 다 고치면 [고친 내용 저장] 을 누르세요.');
          $('db-name').focus();
        };
        const del = el('button', 'mini', '지우기');
        del.onclick = () => {
          const lines = ['「' + r.name + '」 을(를) 목록에서 지울까요?'].concat(r.group === '양식' ? ['올린 양식 사본도 함께 지웁니다. 원본 파일은 그대로입니다.'] : []);
          window.holding(del, () => window.ask('목록에서 지우기', lines, '지우기').then((yes) => {
            if (yes) return invoke('refs_remove', { id: r.id }).then(() => loadRefs().then(redraw), (e) => msg(errText(e), true));
          }));
        };
        li.append(name, kindChip(r), el('span', 'txt hint', r.note || ''), edit, del);
        list.appendChild(li);
      });
    });
  }
  function clearForm() {
    editing = null;
    ['db-name', 'db-url', 'db-note'].forEach((id) => { $(id).value = ''; });
    $('db-add').textContent = '목록에 넣기';
    $('db-cancel').hidden = true;
  }
  function loadRefs() {
    return invoke('refs_list', {}).then((r) => { refs = Array.isArray(r) ? r : []; }, (e) => { refs = []; msg(errText(e), true); }).then(() => { window.dbRefs = refs; });
  }
  function loadSkills() {
    return invoke('skills_list', {}).then((r) => { skills = Array.isArray(r) ? r : []; drawSkills(null); }, (e) => drawSkills(errText(e)));
  }
  function drawSkills(err) {
    const list = $('db-skills');
    list.replaceChildren();
    if (err) { list.appendChild(el('li', 'none', '읽지 못했습니다: ' + err)); return; }
    if (!skills.length) { list.appendChild(el('li', 'none', '아직 없습니다. 설정 → 업무 폴더에서 업무 세션 키트를 깔면 들어옵니다.')); return; }
    skills.forEach((s) => {
      const li = el('li');
      li.title = s.path || '';
      const ko = SKILL_KO[s.name];
      li.appendChild(el('strong', null, ko || s.name));
      if (ko) li.appendChild(el('span', 'meta', s.name));
      if (s.from === 'kit') li.appendChild(el('span', 'chip', '키트'));
      const d = String(s.desc || '');
      const short = window.cut(d, 120);
      li.appendChild(el('span', 'txt hint', short !== d ? short + '…' : d));
      list.appendChild(li);
    });
  }
  function loadOrg() {
    return invoke('db_organized', {}).then((r) => { org = r || null; }, () => { org = null; }).then(() => {
      window.dbOrganized = org;
      $('db-updated').textContent = org && org.updated ? '마지막 정리 ' + org.updated : '';
    });
  }
  function list(key) { return org && Array.isArray(org[key]) ? org[key] : []; }
  function builtins() { return refs.filter((r) => String(r.note || '').includes(BUILTIN)); }
  function tabs() {
    return [
      ['우리 학교', 0], ['할 일·마감', list('tasks').length], ['학사일정', list('calendar').length], ['업무분장', list('duties').length],
      ['지침', list('guidelines').length], ['공문·문서', list('documents').length], ['교육과정', list('curriculum').length + builtins().length],
      ['양식', refs.filter((r) => r.group === '양식').length], ['자료', refs.filter((r) => r.group === '자료').length], ['스킬', skills.length],
    ];
  }
  function drawTabs() {
    const bar = $('db-tabs');
    bar.replaceChildren();
    tabs().forEach((t) => {
      const b = el('button', 'mini' + (t[0] === tab ? ' on' : ''), t[0] + (t[1] ? ' ' + t[1] : ''));
      b.onclick = () => { tab = t[0]; drawTabs(); drawPane(); };
      bar.appendChild(b);
    });
  }
  function isPath(v) { return /^[A-Za-z]:\\/.test(v) || /^\/[^/]/.test(v) || /^https?:\/\//i.test(v); }
  const lastPart = window.baseName;
  function cellText(v) { return v === undefined || v === null ? '' : Array.isArray(v) ? v.join(', ') : typeof v === 'object' ? JSON.stringify(v) : String(v); }
  function table(rows, cols) {
    const wrap = el('div', 'mtable');
    const tb = el('table');
    const hr = el('tr');
    cols.forEach((c) => hr.appendChild(el('th', null, c)));
    tb.appendChild(hr);
    rows.forEach((r) => {
      const tr = el('tr');
      tr.dataset.key = Object.values(r).map(cellText).join(' ').toLowerCase();
      cols.forEach((c) => {
        const t = cellText(r[c]);
        const td = el('td');
        if (t && isPath(t)) {
          if (c === '파일') { const b = el('button', 'mini', lastPart(t) || '열기'); b.title = t; b.onclick = () => open(t); td.appendChild(b); }
          else { td.textContent = lastPart(t); td.title = t; }
        } else td.textContent = t;
        tr.appendChild(td);
      });
      tb.appendChild(tr);
    });
    wrap.appendChild(tb);
    return wrap;
  }
  function emptyLine(pane, text) { pane.appendChild(el('p', 'none', text + EMPTY_TAIL)); }
  function view(pane, rows, cols, none) { if (rows.length) pane.appendChild(table(rows, cols)); else emptyLine(pane, none); }
  function drawSchool(pane) {
    const s = window.lastSchool;
    if (s) {
      pane.appendChild(el('h3', null, '나이스 공개 자료'));
      const dl = el('dl', 'facts');
      [['학교', s.name]].concat(window.schoolFacts(s)).forEach((r) => { dl.appendChild(el('dt', null, r[0])); dl.appendChild(el('dd', null, r[1])); });
      pane.appendChild(dl);
    }
    const sc = org && org.school && typeof org.school === 'object' ? org.school : null;
    const keys = sc ? Object.keys(sc).filter((k) => !/^(출처|source|sources)$/i.test(k) && !(sc[k] === '' || sc[k] === null || (Array.isArray(sc[k]) && !sc[k].length))) : [];
    if (!keys.length) {
      if (s) pane.appendChild(el('p', 'none', '학생 수·교직원·교육 목표·업무분장은 아직 정리하지 않았습니다.' + EMPTY_TAIL));
      else emptyLine(pane, '아직 정리된 학교 정보가 없습니다.');
    } else {
      if (s) pane.appendChild(el('h3', null, '정리한 내용'));
      keys.forEach((k) => {
        const v = sc[k];
        if (Array.isArray(v) && v.length && v[0] && typeof v[0] === 'object') { pane.appendChild(el('h3', null, k)); pane.appendChild(table(v, Object.keys(v[0]))); }
        else pane.appendChild(el('div', null, k + ': ' + (typeof v === 'object' && !Array.isArray(v) ? JSON.stringify(v) : cellText(v))));
      });
    }
    const mine = list('my_duties');
    if (mine.length) pane.appendChild(el('p', null, '내 업무(업무분장에서 찾음): ' + mine.join(', ')));
  }
  function drawPane() {
    const pane = $('db-pane');
    pane.replaceChildren();
    const own = ['양식', '자료', '스킬'].includes(tab);
    pane.hidden = own;
    document.querySelectorAll('.dbpane').forEach((p) => { p.hidden = p.dataset.p !== tab; });
    if (tab === '우리 학교') drawSchool(pane);
    else if (tab === '할 일·마감') {
      const rows = list('tasks').slice().sort((a, b) => { const x = String(a['마감'] || '9'), y = String(b['마감'] || '9'); return x < y ? -1 : x > y ? 1 : 0; });
      view(pane, rows, ['마감', '할 일', '업무', '출처', '상태'], '공문 붙임·카카오톡·교육계획에서 뽑은 할 일과 마감이 없습니다.');
    } else if (tab === '학사일정') {
      view(pane, list('calendar'), ['date', 'title', 'source'], '교육계획·나이스에서 모은 학사일정이 없습니다.');
      pane.appendChild(el('p', 'hint', '달력 탭에서 [학사일정 넣기] 로 달력과 구글 캘린더(.ics)에 넣을 수 있습니다.'));
    } else if (tab === '업무분장') view(pane, list('duties'), ['부서', '업무', '담당', '비고'], '업무분장이 없습니다.');
    else if (tab === '지침') view(pane, list('guidelines'), ['업무', '제목', '연도', '출처', '요약', '파일'], '업무별 지침이 없습니다. 내 업무에 딸린 올해 지침(없으면 작년 지침)을 찾아 둡니다.');
    else if (tab === '공문·문서') view(pane, list('documents'), ['날짜', '문서번호', '제목', '공개', '요약', '보관'], '보관한 공문·문서가 없습니다.');
    else if (tab === '교육과정') {
      const b = builtins();
      const ul = el('ul', 'list');
      b.forEach((r) => {
        const li = el('li');
        li.dataset.key = ((r.name || '') + ' ' + (r.note || '')).toLowerCase();
        const btn = el('button', 'mini', r.name);
        btn.onclick = () => open(r.url);
        li.append(el('span', 'lab', 'PDF'), btn, el('span', 'txt hint', String(r.note || '').replace(/^내장 교육과정 · /, '')));
        ul.appendChild(li);
      });
      if (b.length) pane.appendChild(ul);
      if (list('curriculum').length) pane.appendChild(table(list('curriculum'), ['이름', '출처', '파일']));
      if (!b.length && !list('curriculum').length) emptyLine(pane, '교육과정 원문이 아직 없습니다. 처음 설정의 [시작] 을 마치면 VELLUMAR 에 든 2022 개정 교육과정(총론·초등 교과)과 2019 개정 누리과정 PDF 를 여기에 넣습니다.');
    }
    search();
  }
  function search() {
    const q = $('db-search').value.trim().toLowerCase();
    $('tab-db').querySelectorAll('li, tr').forEach((n) => {
      if (n.classList.contains('none')) return;
      if (n.tagName === 'TR' && !n.dataset.key) return;
      const key = n.dataset.key || n.textContent.toLowerCase();
      n.hidden = !!q && !key.includes(q);
    });
  }
  function redraw() { drawRefs(); drawTabs(); drawPane(); }
  function dbShow() {
    return Promise.all([loadRefs(), loadSkills(), loadOrg()]).then(() => { sig = signature(); redraw(); });
  }
  function signature() { return JSON.stringify(org) + '|' + refs.length + '|' + refs.map((r) => r.id + ':' + r.name).join(','); }
  function live() {
    if ($('tab-db').hidden || document.hidden) return;
    const before = JSON.stringify(org);
    Promise.all([loadOrg(), invoke('refs_list', {}).then((r) => { refs = Array.isArray(r) ? r : refs; window.dbRefs = refs; }, () => {})]).then(() => {
      const now = signature();
      if (now === sig && JSON.stringify(org) === before) return;
      sig = now;
      redraw();
      $('db-updated').textContent = org && org.updated ? '마지막 정리 ' + org.updated + ' · 새로 정리하면 바로 보입니다' : '아직 정리 전';
    });
  }
  function save(ev) {
    if (ev) ev.preventDefault();
    window.holding($('db-add'), () => invoke('refs_put', { id: editing ? editing.id : null, group: $('db-group').value, name: $('db-name').value, url: $('db-url').value, note: $('db-note').value }).then(() => {
      msg(editing ? '고쳤습니다' : '목록에 넣었습니다');
      clearForm();
      return loadRefs().then(redraw);
    }, (e) => msg(errText(e), true)));
  }
  // One file dialog at a time, whichever of the two buttons opened it.
  let uploading = false;
  function upload() {
    if (uploading) return;
    uploading = true;
    invoke('refs_upload', { name: $('db-name').value, note: $('db-note').value }).then((r) => {
      if (!r) return;
      msg('올렸습니다: ' + r.name);
      clearForm();
      return loadRefs().then(redraw);
    }, (e) => msg(errText(e), true)).finally(() => { uploading = false; });
  }
  function dropped(paths) {
    msg('올리는 중…');
    invoke('refs_upload_paths', { paths: paths, note: '' }).then((r) => {
      const ok = (r && r.ok) || [], bad = (r && r.bad) || [];
      const parts = [];
      if (ok.length) parts.push('올렸습니다: ' + ok.join(', '));
      if (bad.length) parts.push('못 올림: ' + bad.join(' / '));
      msg(parts.join('  '), !ok.length);
      return loadRefs().then(redraw);
    }, (e) => msg(errText(e), true));
  }
  const SCOPE_SAY = { public: '공개 문서만 살핍니다.', partial: '부분공개 문서까지 살핍니다.', all: '비공개 문서까지 살핍니다(읽기만, 학생 개인정보는 옮기지 않음).' };
  function makeForm() {
    const name = $('db-make-name').value.trim();
    if (!name) { msg('만들 양식 이름을 적어 주세요(예: 현장체험학습 계획서).', true); $('db-make-name').focus(); return; }
    // One request per press: Enter and the button again while it is asked add nothing.
    window.holding($('db-make'), () => invoke('refs_form_dir', {}).then((dir) => {
      const pub = window.docScope() === 'public';
      return window.ask('토큰이 많이 소요될 수 있습니다', [
        'AI 가 참고 자료·양식 목록과 구글 드라이브, K-에듀파인 문서함에서 「' + name + '」 과 비슷한 문서를 찾아 읽고, 해마다 바뀌는 칸을 빈칸으로 바꾼 한글 양식을 만듭니다. 문서를 여러 개 열어 보므로 AI 사용량(토큰)이 많이 들고 시간도 걸립니다.',
        pub ? '「대국민 공개 문서만 살피기」 가 켜져 있어 공개 문서만 바탕으로 씁니다.' : '「대국민 공개 문서만 살피기」 가 꺼져 있어 비공개 문서도 바탕으로 쓸 수 있습니다.',
        'K-에듀파인은 읽기만 하고 결재올림·발송은 하지 않습니다. 크롬에서 K-에듀파인에 로그인해 두세요. [시작] 을 누르면 AI 관제 탭에서 바로 시작합니다.',
      ], '시작').then((yes) => {
        if (!yes) return;
        // The console program in DBADD is this PC's once `thisPc` has answered.
        return window.thisPc().then(() => {
          const text = [
            '「' + name + '」 양식을 만들어 줘. 바탕 문서는 읽기만 하고 고치지 마. K-에듀파인 결재올림·발송은 하지 마.',
            '① VELLUMAR 참고 자료·양식 목록과 구글 드라이브 학년도 폴더에서 「' + name + '」 과 같거나 비슷한 문서(한글·워드·엑셀)를 찾아.',
            '② 마땅한 것이 없으면 K-에듀파인 문서함(크롬 VELLUMAR 탭 묶음, 로그인돼 있음)에서 같은 종류의 지난 기안·공문을 찾아 본문과 붙임을 읽어.' + (pub ? ' 공개 구분이 「공개」 인 문서만 열어.' : ''),
            '③ 가장 알맞은 것 하나를 바탕으로, 학교 이름·사람 이름·날짜·숫자·금액처럼 해마다 바뀌는 곳을 「○○」·「0000. 0. 0.」 같은 빈칸으로 바꾼 HWPX 양식을 hwpx 도구로 만들어 ' + window.pathJoin(dir, name + ' 양식.hwpx') + ' 에 저장해. 표·글꼴·쪽 설정은 바탕 문서를 그대로 따라.',
            '④ 목록에 넣어: ' + String(window.DBADD).replace('--group 자료', '--group 양식'),
            '⑤ 무엇을 바탕으로 했는지(파일 위치나 문서번호)와 빈칸으로 바꾼 곳을 짧게 알려 줘. 바탕으로 쓸 문서를 못 찾으면 만들지 말고 [질문] 꼴로 「새로 짜기」 「그만두기」 를 물어.',
          ].join('\n');
          $('db-make-name').value = '';
          window.showTab('chat');
          const go = () => { if (window.chatRun) window.chatRun(text); else setTimeout(go, 300); };
          setTimeout(go, 300);
        });
      });
    }, (e) => msg(errText(e), true)));
  }

  $('db-form').addEventListener('submit', save);
  $('db-cancel').onclick = () => { clearForm(); msg(''); };
  $('db-upload').onclick = upload;
  $('db-drop').onclick = upload;
  $('db-make').onclick = makeForm;
  $('db-make-name').addEventListener('keydown', (e) => { if (e.key === 'Enter' && !e.isComposing) { e.preventDefault(); if (!$('db-make').disabled) makeForm(); } });
  $('db-search').addEventListener('input', search);
  $('db-expand').onclick = () => window.startExpand();
  document.querySelectorAll('input[name="db-scope"]').forEach((r) => r.addEventListener('change', () => { if (r.checked) msg(SCOPE_SAY[r.value]); }));
  const br = window.vellumarBridge();
  if (br && typeof br.onDragDrop === 'function') {
    br.onDragDrop((ev) => {
      if ($('tab-db').hidden || !ev) return;
      $('db-drop').classList.toggle('dropon', ev.type === 'over');
      if (ev.type === 'drop' && (ev.paths || []).length) dropped(ev.paths);
    });
  } else {
    $('db-drop').textContent = '끌어다 놓기를 쓸 수 없습니다. 위 [양식 파일 올리기] 를 누르세요.';
  }
  setInterval(live, 5000);
  window.dbShow = dbShow;
  window.dbRefs = refs;
  window.dbOrganized = org;
}());
