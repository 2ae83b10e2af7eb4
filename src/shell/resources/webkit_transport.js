// Transport of the desktop shell: calls go to the web view's message handler,
// which answers each with an envelope; the shell delivers events by calling
// the hidden window function it finds here.
(config) => ({
  label: config.label,
  ready: Promise.resolve(),
  call: (name, args) => window.webkit.messageHandlers.quorbel.postMessage({ name, args }),
  start: (deliver) => {
    Object.defineProperty(window, '__quorbelShellDeliver', { value: deliver });
  },
})
