// Transport of the desktop shell: calls go to the web view's message handler,
// which answers each with an envelope; both travel as JSON text, which WebKit
// copies between its processes far faster than an object. The shell delivers
// events by calling the hidden window function it finds here.
(config) => ({
  label: config.label,
  printPartRows: config.printPartRows,
  printSheets: config.printSheets,
  ready: Promise.resolve(),
  call: async (name, args) =>
    JSON.parse(await window.webkit.messageHandlers.quorbel.postMessage(JSON.stringify({ name, args }))),
  start: (deliver) => {
    Object.defineProperty(window, '__quorbelShellDeliver', { value: deliver });
  },
})
