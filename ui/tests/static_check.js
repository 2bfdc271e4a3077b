'use strict';
// Static checks of the front end: every id a script asks for exists in the page,
// texts are never written as markup, and the page carries nothing inline.
const fs = require('fs');
const path = require('path');

const dir = process.argv[2];
const SCRIPTS = ['brain', 'main', 'wizard', 'chat', 'db', 'upkeep', 'calendar', 'aitabs', 'boardx'];
const page = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
const failures = [];

const ids = new Set();
for (const m of page.matchAll(/\sid="([^"]+)"/g)) {
  if (ids.has(m[1])) failures.push('index.html: id "' + m[1] + '" twice');
  ids.add(m[1]);
}

// Script order in the page.
const order = [...page.matchAll(/<script src="([^"]+)\.js"><\/script>/g)].map((m) => m[1]);
if (order.join(',') !== SCRIPTS.join(',')) failures.push('index.html: script order ' + order.join(','));

// Nothing inline: no script bodies, no style elements or attributes, no handlers.
if (/<script(?![^>]*\ssrc=)[^>]*>/.test(page)) failures.push('index.html: inline script');
if (/<style[\s>]/.test(page)) failures.push('index.html: inline style element');
if (/\sstyle="/.test(page)) failures.push('index.html: inline style attribute');
if (/\son[a-z]+="/.test(page)) failures.push('index.html: inline event handler');

for (const name of SCRIPTS) {
  const file = name + '.js';
  const src = fs.readFileSync(path.join(dir, file), 'utf8');
  for (const m of src.matchAll(/\$\('([^']+)'\)|getElementById\('([^']+)'\)/g)) {
    const id = m[1] || m[2];
    if (!ids.has(id)) failures.push(file + ': id "' + id + '" is not in index.html');
  }
  if (/\.(innerHTML|outerHTML)\s*=|insertAdjacentHTML|document\.write\s*\(/.test(src)) failures.push(file + ': writes markup');
  if (/\beval\s*\(|new Function\s*\(/.test(src)) failures.push(file + ': evaluates text as code');
  if (/setTimeout\(\s*['"`]|setInterval\(\s*['"`]/.test(src)) failures.push(file + ': timer with code text');
  if (/\.style\.(?!setProperty\('--)/.test(src) || /setAttribute\('style'/.test(src)) failures.push(file + ': inline style');
  for (const m of src.matchAll(/localStorage\.(getItem|setItem)\('([^']+)'/g)) {
    if (!m[2].startsWith('vellumar.')) failures.push(file + ': storage key ' + m[2]);
  }
  for (const m of src.matchAll(/ls(Get|Set|Json)\('([^']+)'/g)) {
    if (!m[2].startsWith('vellumar.')) failures.push(file + ': storage key ' + m[2]);
  }
}

if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log('ids: ' + ids.size + ', scripts: ' + SCRIPTS.length + ', ok');
