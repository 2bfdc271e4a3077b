'use strict';
// Asks the shell for its about record and for a name it does not know, and shows both in the
// title, with whether the page's policy is in force (it allows no eval).
let evalBlocked = false;
try { eval('1'); } catch (e) { evalBlocked = true; }
const b = window.__VELLUMAR__;
b.invoke('about', {}).then((a) => b.invoke('chat_sen').then(() => 'resolved', (e) => e).then((e) => {
  document.title = 'ok ' + a.product + ' ' + a.version + (evalBlocked ? ' csp' : ' no-csp') + ' | ' + e;
}), (e) => { document.title = 'fail ' + e; });
