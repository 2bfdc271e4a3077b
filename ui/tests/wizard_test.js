'use strict';
// First-run wizard: agent choice, edition and the install rows.
const assert = require('assert');
const path = require('path');
const { settle, openPage, runTests, plain } = require('./fake_dom');

const dir = process.argv[2] || path.join(__dirname, '..');
const tests = [];
const test = (name, f) => tests.push([name, f]);

const page = (answers) => openPage(dir, answers);
// Step 3 with "직접 고르기" chosen.
async function ownFolder(win, $) {
  win.wzGo(3);
  await settle();
  const own = [...$('w-fchoices').querySelectorAll('input')].find((r) => r.value === 'own');
  own.checked = true;
  own.onchange();
  await settle();
}

test('edition follows the chosen agents', () => {
  const { win } = page({});
  const cases = [[['antigravity'], 'gemini'], [['codex', 'antigravity'], 'gemini'], [['codex'], 'gpt'], [['codex', 'desktop'], 'claude'], [['code'], 'claude']];
  cases.forEach(([keys, want]) => assert.strictEqual(win.wzEdition(keys), want, keys.join(',')));
});

test('a fresh PC: Claude Code is chosen, the extension that fails is a skip row, set-up gets the choice', async () => {
  const ob = { done: false, school: null, me: {}, duties: [], driveFolder: null, kitRoot: '', defaultRoot: 'C:\\학교', payload: true };
  const { win, $, bridge } = page({
    onboard_get: ob, onboard_done: null,
    prereq_check: { items: [{ id: 'claude-code', installed: false }, { id: 'chrome', installed: true }, { id: 'chrome-ext', installed: false }] },
    prereq_install: (a) => ({ ok: a.id !== 'chrome-ext', text: a.id }),
    mcp_update: [], folder_info: { root: 'C:\\학교', session: 'C:\\학교\\00 업무 세션' },
    setup_run: [{ stage: 'register', what: 'Claude Code · hwpx', status: 'ok', text: '' }],
    auth_status: [],
  });
  await settle();
  assert.strictEqual($('wiz').hidden, false);
  win.wzGo(4);
  await settle();
  const boxes = $('w-ais').querySelectorAll('input');
  assert.deepStrictEqual([...boxes].map((b) => b.checked), [true, false, false, false]);
  assert.strictEqual($('w-next').disabled, false);
  await ownFolder(win, $);
  assert.strictEqual($('w-root').value, 'C:\\학교');
  win.wzGo(5);
  await win.wzRun();
  const rows = [...$('w-rows').children].map((li) => li.textContent);
  assert.ok(rows.some((r) => r.startsWith('– 프로그램 · VELLUMAR 업무 크롬 확장')), rows.join('\n'));
  assert.ok(rows.some((r) => r.startsWith('✓ 프로그램 · Claude Code')));
  assert.ok(!rows.some((r) => r.includes('크롬 ') && r.startsWith('✓ 프로그램 · 크롬 ')), 'installed Chrome is not installed again');
  const opts = plain(bridge.calls.filter((c) => c[0] === 'setup_run').map((c) => c[1].options))[0];
  assert.deepStrictEqual(opts, { edition: 'claude', root: 'C:\\학교', kit: true, privacy: true, add_missing: true, modules: ['filesystem'], folders: ['C:\\학교\\00 업무 세션'], targets: ['code'] });
  assert.strictEqual(win.store.get('vellumar.ais'), '["code"]');
  assert.strictEqual($('w-run').textContent, '다시');
  assert.strictEqual($('w-msg').textContent, '설치·연결을 마쳤습니다. 아래에서 로그인하세요.');
});

// Found in the window: the summary marked "✓ 업무 세션 폴더" though the kit row failed and no folder
// was made.
test('the summary tells the work-session folder as the run left it', async () => {
  const ob = { done: false, school: null, me: { account: 'old@school.kr' }, duties: [], driveFolder: null, kitRoot: '', defaultRoot: '/home/t/학교', payload: true };
  const kit = { stage: 'kit', what: '업무 세션 키트', status: 'fail', text: '키트 꾸러미를 찾지 못했습니다' };
  const { win, $, bridge } = page({
    onboard_get: ob, onboard_done: null, me_save: [], prereq_check: { items: [{ id: 'claude-code', installed: true }] }, prereq_install: { ok: true, text: '' },
    mcp_update: [], folder_info: { root: '/home/t/학교', session: '/home/t/학교/00 업무 세션' },
    setup_run: [{ stage: 'register', what: 'Claude Code · hwpx', status: 'ok', text: '' }, kit], auth_status: [], school_today: null,
  });
  await settle();
  // The e-mail typed in step 2 goes out with the save.
  win.wzGo(2);
  $('w-email').value = ' sky@school.kr ';
  $('w-next').click();
  await settle();
  assert.strictEqual(plain(bridge.calls.filter((c) => c[0] === 'me_save'))[0][1].me.account, 'sky@school.kr');
  await ownFolder(win, $);
  win.wzGo(4);
  await settle();
  win.wzGo(5);
  await win.wzRun();
  win.wzGo(6);
  await settle();
  const lines = [...$('w-ready').children].map((li) => li.textContent);
  assert.strictEqual(lines[1], '!업무 세션 폴더를 만들지 못했습니다: 키트 꾸러미를 찾지 못했습니다 (AI 연결 탭에서 다시)');
  // Made, it names the folder.
  kit.status = 'ok'; kit.text = '→ /home/t/학교/00 업무 세션';
  win.wzGo(5);
  await win.wzRun();
  win.wzGo(6);
  await settle();
  assert.strictEqual([...$('w-ready').children][1].textContent, '✓업무 세션 폴더: /home/t/학교/00 업무 세션');
});

runTests(tests);
