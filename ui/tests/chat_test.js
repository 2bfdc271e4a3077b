'use strict';
// The AI control tab against a fake bridge whose turn streams its events before the reply.
const assert = require('assert');
const path = require('path');
const { settle, openPage, runTests, plain } = require('./fake_dom');

const dir = process.argv[2] || path.join(__dirname, '..');
const tests = [];
const test = (name, f) => tests.push([name, f]);

function page(turn, extra, opts) {
  let n = 0;
  const answers = Object.assign({
    chat_find: { ais: [{ ai: 'claude', label: 'Claude Code', path: 'c', answers: true }], cwd: 'C:\\학교\\00 업무 세션' },
    chat_new_id: () => 'conv-' + (++n),
    chat_list: [],
    chat_models: [{ id: 'auto', label: '자동', available: true }, { id: 'sonnet', label: 'Sonnet', available: true }, { id: 'haiku', label: 'Haiku', available: true }],
    chat_limits: { bars: [], note: '' },
    outputs_keep: null,
    notify_done: null,
  }, extra || {});
  const p = openPage(dir, answers, opts);
  answers.chat_send = (args) => turn(args, (ev) => p.bridge.listeners['chat-event']({ payload: { conv: args.conv, ev } }));
  return p;
}
const sends = (bridge) => plain(bridge.calls.filter((c) => c[0] === 'chat_send').map((c) => c[1]));

test('a turn streams text, tools and done before its reply', async () => {
  let done = null;
  const { win, bridge, $ } = page((args, emit) => {
    emit({ t: 'session', id: 'abcdef123456' });
    emit({ t: 'text', d: '정리했습니다: C:\\업무\\결과.hwpx 와 ' });
    emit({ t: 'tool', name: 'mcp__hwpx__open_document', hint: '결과.hwpx' });
    emit({ t: 'usage', input: 12345, output: 999 });
    emit({ t: 'text', d: 'C:\\업무\\결과.hwpx' });
    emit({ t: 'done', ok: true });
    return null;
  });
  win.onChatDone = (ok) => { done = ok; };
  await win.chatShow();
  await settle();
  $('c-in').value = '  공문 정리해 줘 ';
  $('c-send').click();
  await settle(20);
  const s = sends(bridge);
  assert.strictEqual(s.length, 1);
  assert.strictEqual(s[0].message, '공문 정리해 줘');
  assert.strictEqual(s[0].perm, 'all');
  assert.strictEqual(s[0].scope, 'public');
  assert.deepStrictEqual(s[0].subModels, {});
  assert.strictEqual(done, true);
  const hwpx = [...$('c-nodes').children].find((n) => n.title === '한글 문서');
  assert.ok(hwpx.textContent.includes('×1') && hwpx.textContent.includes('open_document'));
  assert.strictEqual($('h-tok').textContent, '12k · 999');
  const keep = plain(bridge.calls.filter((c) => c[0] === 'outputs_keep').map((c) => c[1].paths));
  assert.deepStrictEqual(keep, [['C:\\업무\\결과.hwpx']]);
  const trace = [...$('c-trace').children].map((c) => c.textContent.slice(9));
  assert.ok(trace.includes('SESSION 총괄 세션 abcdef12'), trace.join('\n'));
  assert.ok(trace.includes('DONE 총괄 답을 마침'));
  assert.strictEqual($('c-send').textContent, '보내기');
});

test('messages written during a turn wait in the queue and go in order', async () => {
  const held = [];
  const { win, bridge, $ } = page((args, emit) => new Promise((resolve) => held.push(() => { emit({ t: 'done', ok: false }); resolve(null); })));
  await win.chatShow();
  await settle();
  $('c-in').value = '첫째'; $('c-send').click();
  await settle();
  $('c-in').value = '둘째'; $('c-send').click();
  $('c-in').value = '셋째'; $('c-send').click();
  assert.strictEqual($('c-queue').children.length, 2);
  assert.strictEqual($('c-send').textContent, '줄 세우기');
  held.shift()();
  await settle();
  // The stopped turn shows the default stop text.
  assert.ok($('c-log').textContent.includes('멈췄습니다'));
  win.timers.filter((t) => t.ms === 300 && t.f).forEach((t) => { const f = t.f; t.f = null; f(); });
  await settle();
  assert.deepStrictEqual(sends(bridge).map((s) => s.message), ['첫째', '둘째']);
  assert.strictEqual($('c-queue').children.length, 1);
});

test('an attachment alone sends the default request with the attachment block', async () => {
  const { win, bridge, $ } = page(() => null, { pick_attach_files: ['C:\\자료\\표.xlsx'] });
  await win.chatShow();
  await settle();
  $('c-attach').click();
  await settle();
  $('c-send').click();
  await settle();
  const m = sends(bridge)[0].message;
  assert.strictEqual(m, '붙인 파일을 읽고 무엇인지 짧게 알려 줘.\n\n[첨부 파일: 선생님이 이 글에 붙임. 일에 필요하면 그 자리에서 열어 읽으세요. 원본은 고치지 말고, 고칠 일이면 사본을 만드세요]\n- C:\\자료\\표.xlsx');
});

test('answers: question card, markdown link and code fence are text only', async () => {
  const text = '# 제목\n[링크](https://x.example) 보기\n```\n**굵게 아님**\n```\n[질문] 어느 쪽으로 할까요?\n1) 가 안\n2) 나 안\n';
  const { win, bridge, $ } = page((args, emit) => { emit({ t: 'text', d: text }); emit({ t: 'done', ok: true }); return null; });
  await win.chatShow();
  await settle();
  $('c-in').value = '해 줘'; $('c-send').click();
  await settle(20);
  const log = $('c-log');
  assert.ok(log.querySelector('.mh1'));
  assert.strictEqual(log.querySelector('.murl').textContent, 'https://x.example');
  assert.strictEqual(log.querySelector('pre').textContent, '**굵게 아님**');
  assert.ok(!log.textContent.includes('[질문]'));
  const buttons = [...log.querySelector('.qcard').querySelectorAll('button')];
  assert.deepStrictEqual(buttons.map((b) => b.textContent), ['가 안', '나 안']);
  buttons[1].click();
  await settle(20);
  assert.strictEqual(sends(bridge)[1].message, '나 안');
});

// Found in the window: "정보/방과후 운영 계획.hwpx" in an answer's wording became an output button.
test('outputs: paths of both platforms, never Korean wording with a slash', async () => {
  const cases = [
    ['정보/방과후 운영 계획.hwpx 를 바탕으로 정리했습니다.', []],
    ['A/B 안.md 두 가지를 비교했습니다.', []],
    ['저장: /home/t/학교/00 업무 세션/결과.hwpx 에 두었습니다.', ['/home/t/학교/00 업무 세션/결과.hwpx']],
    ['표는 C:\\업무\\표.xlsx를 보세요. 사본은 D:\\백업\\표.xlsx', ['C:\\업무\\표.xlsx', 'D:\\백업\\표.xlsx']],
    ['주소 https://x.example/a.pdf 는 웹입니다', []],
  ];
  for (const [text, want] of cases) {
    const { win, bridge, $ } = page((args, emit) => { emit({ t: 'text', d: text }); emit({ t: 'done', ok: true }); return null; });
    await win.chatShow();
    await settle();
    $('c-in').value = '해 줘'; $('c-send').click();
    await settle(20);
    const kept = plain(bridge.calls.filter((c) => c[0] === 'outputs_keep').map((c) => c[1].paths));
    assert.deepStrictEqual(kept, want.length ? [want] : [], text);
  }
});

// Found in the window: an agent that ended well without a word left an empty bubble and a green DONE.
test('a turn that ends without a word says so and is not marked done', async () => {
  const { win, $ } = page((args, emit) => { emit({ t: 'done', ok: true }); return null; });
  await win.chatShow();
  await settle();
  $('c-in').value = '해 줘'; $('c-send').click();
  await settle(20);
  const bubble = [...$('c-log').querySelectorAll('.bub')].pop();
  assert.strictEqual(bubble.textContent, 'AI 가 아무 답도 남기지 않고 끝났습니다. 다시 보내 보세요.');
  const trace = [...$('c-trace').children].map((c) => c.textContent.slice(9));
  assert.ok(!trace.some((t) => t.startsWith('DONE')), trace.join('\n'));
});

// Found in the window: the finished-answer notice showed the answer's markdown as it was.
test('the notice of a finished answer is plain text', async () => {
  const text = '## 결과\n- **주간계획** 초안을 `C:\\업무` 에 두었습니다\n| 날짜 | 일 |\n|---|---|\n| 3. 9. | 회의 |\n[질문] 보낼까요?\n1) 예\n2) 아니요';
  const { win, bridge, $ } = page((args, emit) => { emit({ t: 'text', d: text }); emit({ t: 'done', ok: true }); return null; });
  win.document.hasFocus = () => false;
  await win.chatShow();
  await settle();
  $('c-in').value = '해 줘'; $('c-send').click();
  await settle(20);
  const notes = plain(bridge.calls.filter((c) => c[0] === 'notify_done').map((c) => c[1].body));
  assert.deepStrictEqual(notes, ['결과 주간계획 초안을 C:\\업무 에 두었습니다 날짜 · 일 3. 9. · 회의 보낼까요?']);
});

test('a lost sign-in error brings the sign-in box, with the code field for Claude', async () => {
  const { win, $ } = page(() => { throw new Error('로그인이 풀렸습니다'); });
  await win.chatShow();
  await settle();
  $('c-in').value = '해 줘'; $('c-send').click();
  await settle(20);
  const box = $('c-log').querySelector('.signin');
  assert.ok(box);
  assert.strictEqual(box.querySelector('input').hidden, false);
});

test('another tab hands work over before the tab was ever opened', async () => {
  const { win, bridge } = page(() => null);
  await win.chatRun('정보 확충을 해 줘');
  await settle(20);
  const s = sends(bridge);
  assert.strictEqual(s.length, 1);
  assert.strictEqual(s[0].conv, 'conv-1');
  assert.strictEqual(s[0].message, '정보 확충을 해 줘');
  assert.strictEqual(bridge.calls.filter((c) => c[0] === 'chat_new_id').length, 1);
});

runTests(tests);
