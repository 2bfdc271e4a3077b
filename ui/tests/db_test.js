'use strict';
// School DB tab: reference chips, task order, the organised school view and dropped files.
const assert = require('assert');
const path = require('path');
const { openPage, runTests, settle, makeWindow, loadScripts, tableBridge, SCRIPTS } = require('./fake_dom');

const dir = process.argv[2] || path.join(__dirname, '..');
const tests = [];
const test = (name, f) => tests.push([name, f]);

const REFS = [
  { id: 1, group: '자료', name: '수련회 안내 문서번호 3327', url: 'C:\\a.hwpx', note: '', kind: 'file' },
  { id: 2, group: '자료', name: '학교 누리집', url: 'https://school.example', note: '', kind: 'web' },
];
const ORG = {
  updated: '2026-12-01',
  school: { 출처: '교육계획', 교직원: '' },
  tasks: [{ 마감: '2026-12-01', '할 일': '가' }, { '할 일': '나' }, { 마감: '2026-11-30', '할 일': '다' }],
};

test('chips, task order and an organised school without content', async () => {
  const { win, $ } = openPage(dir, { refs_list: REFS, db_organized: ORG, skills_list: [] });
  await win.dbShow();
  const chips = [...$('db-자료').querySelectorAll('.chip')].map((c) => [c.className, c.textContent]);
  assert.deepStrictEqual(chips, [['chip k-doc', '공문 · 3327'], ['chip k-web', 'web']]);
  const pane = $('db-pane');
  assert.ok(pane.textContent.startsWith('아직 정리된 학교 정보가 없습니다.'));
  const tab = [...$('db-tabs').children].find((b) => b.textContent.startsWith('할 일·마감'));
  assert.strictEqual(tab.textContent, '할 일·마감 3');
  tab.click();
  const rows = [...pane.querySelectorAll('tr')].slice(1).map((tr) => tr.children[1].textContent);
  assert.deepStrictEqual(rows, ['다', '가', '나']);
  $('db-search').value = '가';
  $('db-search').dispatch('input');
  assert.deepStrictEqual([...pane.querySelectorAll('tr')].slice(1).map((tr) => tr.hidden), [true, false, true]);
});

test('dropped files: accepted and refused both listed, not an error', async () => {
  let drop = null;
  const answers = { refs_list: [], db_organized: null, skills_list: [], refs_upload_paths: { ok: ['가.hwpx', '나.pdf'], bad: ['다.exe: 실행 파일은 올리지 않습니다'] } };
  // The bridge offers drag-and-drop before the scripts load.
  const bridge = tableBridge(answers);
  bridge.onDragDrop = (f) => { drop = f; };
  const win = makeWindow(dir, { bridge });
  loadScripts(dir, win, SCRIPTS);
  const $ = (id) => win.document.getElementById(id);
  win.showTab('db');
  await settle();
  drop({ type: 'drop', paths: ['C:\\가.hwpx', 'C:\\나.pdf', 'C:\\다.exe'] });
  await settle();
  assert.strictEqual($('db-msg').textContent, '올렸습니다: 가.hwpx, 나.pdf  못 올림: 다.exe: 실행 파일은 올리지 않습니다');
  assert.strictEqual($('db-msg').className, 'msg');
});

test('paths are joined with the separator of the folder given', () => {
  const { win } = openPage(dir, {});
  const cases = [
    [['C:\\Users\\t\\data\\양식', '계획서 양식.hwpx'], 'C:\\Users\\t\\data\\양식\\계획서 양식.hwpx'],
    [['/home/t/.vellumar/data/양식', '계획서 양식.hwpx'], '/home/t/.vellumar/data/양식/계획서 양식.hwpx'],
    [['/home/t/드라이브/', '2026학년도', '학년 1'], '/home/t/드라이브/2026학년도/학년 1'],
    [['G:\\내 드라이브', '교무'], 'G:\\내 드라이브\\교무'],
    [['/', 'a'], '/a'],
  ];
  cases.forEach(([args, want]) => assert.strictEqual(win.pathJoin(...args), want, args.join(' + ')));
  assert.strictEqual(win.pathDir('/home/t/a.hwpx'), '/home/t');
  assert.strictEqual(win.pathDir('C:\\업무\\a.hwpx'), 'C:\\업무');
  assert.strictEqual(win.pathDir('C:\\a.hwpx'), 'C:\\');
});

// Found in the window: "AI 로 양식 만들기" joined a POSIX forms folder and the name with a backslash.
test('a form is asked for inside the forms folder, on either platform', async () => {
  for (const [folder, want] of [['/home/t/.vellumar/data/양식', '/home/t/.vellumar/data/양식/현장체험학습 계획서 양식.hwpx'],
    ['C:\\Users\\t\\양식', 'C:\\Users\\t\\양식\\현장체험학습 계획서 양식.hwpx']]) {
    const runs = [];
    const { win, $ } = openPage(dir, { refs_list: [], db_organized: null, skills_list: [], refs_form_dir: folder });
    win.chatRun = (t) => runs.push(t);
    $('db-make-name').value = '현장체험학습 계획서';
    $('db-make').click();
    await settle();
    assert.strictEqual($('db-make').disabled, true, 'a second press while asked adds nothing');
    $('modal-yes').click();
    await settle();
    win.timers.filter((t) => t.ms === 300 && t.f).forEach((t) => { const f = t.f; t.f = null; f(); });
    assert.strictEqual(runs.length, 1);
    assert.ok(runs[0].includes(' ' + want + ' 에 저장해.'), runs[0]);
    assert.strictEqual($('db-make').disabled, false);
  }
});

runTests(tests);
