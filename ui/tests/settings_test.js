'use strict';
// Information expansion, settings panes and the AI connection verdict against the fake page.
const assert = require('assert');
const path = require('path');
const { settle, openPage, runTests, plain } = require('./fake_dom');

const dir = process.argv[2] || path.join(__dirname, '..');
const tests = [];
const test = (name, f) => tests.push([name, f]);

const page = (answers, opts) => openPage(dir, answers, opts);
function runTimers(win, ms) { win.timers.filter((t) => t.f && t.once && t.ms === ms).forEach((t) => { const f = t.f; t.f = null; f(); }); }

test('expansion request: first time, scope all, and a stopped turn keeps the last date', async () => {
  const runs = [];
  const { win, $ } = page({}, { storage: { 'vellumar.docScope': 'all' } });
  win.chatRun = (t) => runs.push(t);
  win.lastSchool = { name: '해남동초등학교' };
  assert.ok($('b-expand').classList.contains('due'));
  const p = win.startExpand();
  assert.strictEqual($('modal-title').textContent, '정보 확충');
  assert.strictEqual($('modal-body').children[0].textContent, '업무 폴더를 먼저 읽고, 없는 것만 나이스·K-에듀파인에서 찾습니다.');
  assert.strictEqual($('modal-no').textContent, '닫기');
  $('modal-yes').click();
  await p;
  assert.strictEqual($('modal-no').textContent, '그만두기');
  runTimers(win, 300);
  assert.strictEqual(runs.length, 1);
  const lines = runs[0].split('\n');
  assert.strictEqual(lines.length, 12);
  assert.ok(lines[0].startsWith('정보 확충을 해 줘 — 처음이니 올해 것을 모두. '));
  assert.ok(lines[1].startsWith('살펴볼 문서 범위: 비공개 문서까지(읽기만, 학생 개인정보는 옮기지 않음). '));
  assert.ok(lines[4].includes('「' + new Date().getFullYear() + ' 해남동교육」'));
  assert.strictEqual(lines[8], '⑥ 카카오톡은 이번에 읽지 마.');
  win.onChatDone(false);
  assert.strictEqual(win.lsGet('vellumar.expandLast'), '');
  // A finished one stores today's UTC date and relabels the button.
  const p2 = win.startExpand();
  $('modal-yes').click();
  await p2;
  win.onChatDone(true);
  assert.strictEqual(win.lsGet('vellumar.expandLast'), new Date().toISOString().slice(0, 10));
  assert.ok($('b-expand').textContent.startsWith('정보 확충 · '));
  assert.ok(!$('b-expand').classList.contains('due'));
});

test("expansion request names this PC's folders: POSIX paths when the chat lookup gives them, else Windows' own", async () => {
  const cli = '/home/t/.local/share/Programs/vellumar-relay/vellumar-cli.exe';
  const posix = { ais: [], cwd: '/home/t/바탕화면/학교 자료/00 업무 세션', downloads: '/home/t/다운로드', cli };
  for (const [answers, check] of [
    [{ chat_find: posix }, (text) => {
      assert.ok(!text.includes('\\'), text);
      assert.ok(text.includes('크롬 「다운로드」 폴더 /home/t/다운로드 에'));
      assert.ok(text.includes('업무 폴더 공통/자료/공문/<날짜> <제목>/ 로 옮긴 뒤'));
      assert.ok(text.includes('"' + cli + '" me set --duties'));
      assert.ok(text.includes('"' + cli + '" db add --group 자료'));
      assert.ok(text.includes('⑧ 정리한 것을 <기록 폴더>/학교 DB/정리.json 에'));
    }],
    [{}, (text) => {
      assert.ok(text.includes('크롬 「다운로드」 폴더 %USERPROFILE%\\Downloads 에'));
      assert.ok(text.includes('업무 폴더 공통\\자료\\공문\\<날짜> <제목>\\ 로 옮긴 뒤'));
      assert.ok(text.includes('"%LOCALAPPDATA%\\Programs\\vellumar-relay\\vellumar-cli.exe" db add --group 자료'));
      assert.ok(text.includes('⑨ 끝나면 업무 폴더 공통\\정보 확충 결과.md 에'));
    }],
  ]) {
    const runs = [];
    const { win, $ } = page(answers);
    win.chatRun = (t) => runs.push(t);
    const p = win.startExpand();
    $('modal-yes').click();
    await p;
    runTimers(win, 300);
    assert.strictEqual(runs.length, 1);
    assert.strictEqual(runs[0].split('\n').length, 12);
    check(runs[0]);
  }
});

test('declining the monthly offer snoozes it for seven days', async () => {
  const { win, $ } = page();
  const p = win.startExpand('month');
  assert.strictEqual($('modal-title').textContent, '정보 확충을 할 때가 됐습니다');
  assert.strictEqual($('modal-no').textContent, '나중에');
  $('modal-no').click();
  await p;
  assert.strictEqual(win.lsGet('vellumar.expandSnooze'), new Date(Date.now() + 7 * 86400000).toISOString().slice(0, 10));
});

// Found in the window: a question arriving while a message was open took the dialog over, so
// the message's promise never settled and every later question lost its "no" button.
test('dialogs wait in turn, each with its own buttons', async () => {
  const { win, $ } = page();
  const told = win.tell('상황판 파일을 잠그지 못했습니다');
  const offer = win.startExpand('month');
  const asked = win.ask('목록에서 지우기', ['「가」 을(를) 목록에서 지울까요?'], '지우기');
  const shown = () => [$('modal-title').textContent, $('modal-no').hidden, $('modal-no').textContent, $('modal-yes').textContent];
  assert.deepStrictEqual(shown(), ['하지 못했습니다', true, '그만두기', '닫기']);
  assert.strictEqual($('modal').dataset.waiting, '2');
  $('modal-yes').click();
  assert.strictEqual(await told, undefined);
  assert.deepStrictEqual(shown(), ['정보 확충을 할 때가 됐습니다', false, '나중에', '시작']);
  $('modal-no').click();
  assert.strictEqual(await offer, undefined);
  assert.deepStrictEqual(shown(), ['목록에서 지우기', false, '그만두기', '지우기']);
  // A second request while one is asked adds no second question.
  win.startExpand();
  assert.strictEqual($('modal').dataset.waiting, '1');
  $('modal-no').click();
  assert.strictEqual(await asked, false);
  assert.strictEqual($('modal-title').textContent, '정보 확충');
  $('modal-no').click();
  await settle();
  assert.strictEqual($('modal').hidden, true);
  // Answered, the request can be asked again.
  win.startExpand();
  assert.strictEqual($('modal').hidden, false);
});

test('a backup or a restore runs once at a time, and never both at once', async () => {
  let finish = null;
  const calls = [];
  const { $ } = page({ backup_make: () => { calls.push('make'); return new Promise((ok) => { finish = ok; }); }, backup_restore: () => { calls.push('restore'); return null; } });
  $('bk-make').click();
  await settle();
  assert.strictEqual($('bk-make').disabled, true);
  assert.strictEqual($('bk-restore').disabled, true);
  $('bk-make').click();
  $('bk-restore').onclick();
  await settle();
  assert.deepStrictEqual(calls, ['make']);
  finish({ path: '/home/t/바탕화면/VELLUMAR 백업.zip', files: 3, bytes: 2097152 });
  await settle();
  assert.strictEqual($('bk-make').disabled, false);
  assert.strictEqual($('bk-restore').disabled, false);
  assert.strictEqual($('bk-msg').textContent, '바탕 화면에 저장했습니다: /home/t/바탕화면/VELLUMAR 백업.zip (파일 3개, 2 MB)');
});

test('profile save splits the other duties at commas and middle dots', async () => {
  const { $, bridge } = page({ me_get: { me: { position: '교사', name: '', duties: ['정보'], duty_file: '' }, duties: ['정보', '과학'] }, me_save: ['학교 이름'] });
  await settle();
  $('me-other').value = '방과후, 돌봄·정보 ';
  $('me-save').click();
  await settle();
  const sent = plain(bridge.calls.filter((c) => c[0] === 'me_save').map((c) => c[1].me))[0];
  assert.deepStrictEqual(sent.duties, ['정보', '방과후', '돌봄', '정보']);
  assert.strictEqual(sent.kit_root, '');
  assert.strictEqual($('me-msg').textContent, '저장함 · 학교 기본 정보 빈 칸 채움: 학교 이름');
});

test('school facts leave out empty values', () => {
  const { win } = page();
  const rows = plain(win.schoolFacts({ office: '전라남도교육청', district: '', kind: '초등학교', found_kind: '공립', zip: '', address: '해남군', tel: '061-1', fax: '', homepage: '', classes: [], classes_year: null, code: '123' }));
  assert.deepStrictEqual(rows, [['시도교육청', '전라남도교육청'], ['학교급', '초등학교 · 공립'], ['주소', '해남군'], ['전화', '061-1'], ['학교 코드', '123']]);
  const withClasses = plain(win.schoolFacts({ classes: [2, 3], classes_year: 2026 }));
  assert.deepStrictEqual(withClasses, [['학급 수', '1학년 2 · 2학년 3 · 계 5 (2026학년도)']]);
});

test('disconnect needs a second press within eight seconds', async () => {
  const { win, $, bridge } = page({ disconnect: [{ stage: 'register', what: 'a', status: 'ok', text: '' }, { stage: 'register', what: 'b', status: 'ok', text: '' }, { stage: 'register', what: 'c', status: 'kept', text: '' }] });
  $('dc-run').click();
  assert.strictEqual($('dc-run').textContent, '정말 풀까요? 한 번 더 누르세요');
  runTimers(win, 8000);
  assert.strictEqual($('dc-run').textContent, '연결 풀기');
  $('dc-run').click();
  $('dc-run').click();
  await settle();
  assert.strictEqual(bridge.calls.filter((c) => c[0] === 'disconnect').length, 1);
  assert.strictEqual($('dc-line').textContent, '2개를 풀었습니다. AI 프로그램을 다시 켜면 VELLUMAR 도구가 보이지 않습니다.');
});

test('verdict: elsewhere rows make it partial, an unreadable file wins, no app reads none found', async () => {
  const t = (label, app, rows, error) => ({ label, app_present: app, rows, error: error || null });
  const cases = [
    [[t('Claude Code', true, [{ label: 'x', state: 'elsewhere', required: true, owner: 'o' }])], '빠진 곳 있음', 'AI 1개에 모두 연결됨'],
    [[t('Claude Code', true, [{ label: 'x', state: 'ok', required: true }]), t('Codex', false, [], '읽지 못함')], '읽지 못한 설정 파일 있음', 'AI 1개에 모두 연결됨'],
    [[t('Codex', false, [], '읽지 못함')], '찾은 AI 없음', '이 PC 에서 AI 프로그램을 찾지 못했습니다'],
  ];
  for (const [targets, verdict, hero] of cases) {
    const { $ } = page({ check: { tools: [], targets } });
    await settle();
    assert.strictEqual($('verdict').textContent, verdict);
    assert.strictEqual($('hero-title').textContent, hero);
    assert.strictEqual($('tools-badge').textContent, '!');
  }
});

test('iCal subscriptions: a feed read in part shows its note, a failed one its error', async () => {
  const { $ } = page({ calendar_list: { names: ['학교', '큰 달력', '없음', '새 달력'], fetchedAt: 1, status: [
    { name: '학교', ok: true, count: 3 },
    { name: '큰 달력', ok: true, count: 100000, note: '일정이 너무 많아 일부만 읽었습니다' },
    { name: '없음', ok: false, error: '응답 404' },
  ] } });
  await settle();
  const rows = Array.from($('ic-list').children, (li) => Array.from(li.children).filter((c) => c.tagName !== 'BUTTON').map((c) => c.textContent));
  assert.deepStrictEqual(plain(rows), [
    ['3건', '학교'],
    ['100000건', '큰 달력', '일정이 너무 많아 일부만 읽었습니다'],
    ['못 받음', '없음', '응답 404'],
    ['받기 전', '새 달력'],
  ]);
});

runTests(tests);
