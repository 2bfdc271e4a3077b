'use strict';
// Asks the shell for its about record and shows it in the title.
window.__VELLUMAR__.invoke('about', {}).then((a) => {
  document.title = 'ok ' + a.product + ' ' + a.version;
}, (e) => { document.title = 'fail ' + e; });
