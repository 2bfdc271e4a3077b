'use strict';
// The one place that knows how the desktop shell exposes itself to the page.
// The shell injects window.__VELLUMAR__ = { invoke(name, args) -> Promise, listen(event, handler) }.
// invoke resolves with the command's JSON value or rejects with its message text;
// listen calls handler({ payload }) for each event of that name.
function vellumarBridge() {
  const b = window.__VELLUMAR__;
  return b && typeof b.invoke === 'function' ? b : null;
}
