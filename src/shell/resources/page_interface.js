// The shell's global page interface: `window.shell`, the pages' only way to the
// back end. Injected at document start into every page and frame, in front of
// the page's own scripts. `transport` carries calls and events: the web view's
// message handler on the desktop, HTTP in the page test host.
(transport) => {
  'use strict';
  if (window.shell) return;

  const call = async (name, args) => {
    const envelope = await transport.call(name, args ?? {});
    if (envelope.ok) return envelope.value;
    throw envelope.error;
  };
  const plugin = (operation, args) => call('plugin:' + operation, args);

  const handlers = new Map();
  const deliver = (event, payload) => {
    for (const handler of [...(handlers.get(event) ?? [])]) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };

  const listen = async (event, handler) => {
    await transport.ready;
    const forget = () => handlers.set(event, (handlers.get(event) ?? []).filter((h) => h !== handler));
    handlers.set(event, [...(handlers.get(event) ?? []), handler]);
    try {
      await plugin('event.listen', { event });
    } catch (error) {
      forget();
      throw error;
    }
    let listening = true;
    return async () => {
      if (!listening) return;
      listening = false;
      forget();
      await plugin('event.unlisten', { event });
    };
  };

  const once = async (event, handler) => {
    const unlisten = await listen(event, (message) => {
      unlisten();
      handler(message);
    });
    return unlisten;
  };

  const dialogOptions = (options) => (typeof options === 'string' ? { title: options } : options ?? {});

  const windowHandle = (label) =>
    Object.freeze({
      label,
      close: () => plugin('window.close', { label }),
      center: () => plugin('window.center', { label }),
      setFocus: () => plugin('window.focus', { label }),
      emit: (event, payload) => plugin('event.emit_to', { target: label, event, payload }),
    });

  const base64ToBytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

  const shell = Object.freeze({
    invoke: (command, args) => call(command, args),
    event: Object.freeze({
      listen,
      once,
      emit: (event, payload) => plugin('event.emit', { event, payload }),
      emitTo: (target, event, payload) => plugin('event.emit_to', { target, event, payload }),
    }),
    dialog: Object.freeze({
      message: (message, options) => plugin('dialog.message', { ...dialogOptions(options), message: String(message) }),
      ask: (message, options) => plugin('dialog.ask', { ...dialogOptions(options), message: String(message) }),
      confirm: (message, options) => plugin('dialog.confirm', { ...dialogOptions(options), message: String(message) }),
      prompt: (message, options) => plugin('dialog.prompt', { ...dialogOptions(options), message: String(message) }),
      open: (options) => plugin('dialog.open', options ?? {}),
      save: (options) => plugin('dialog.save', options ?? {}),
    }),
    fs: Object.freeze({
      readTextFile: (path) => plugin('fs.read_text_file', { path }),
      writeTextFile: (path, contents) => plugin('fs.write_text_file', { path, contents }),
      readFile: async (path) => base64ToBytes(await plugin('fs.read_file', { path })),
      copyFile: (fromPath, toPath) => plugin('fs.copy_file', { fromPath, toPath }),
      remove: (path) => plugin('fs.remove', { path }),
      exists: (path) => plugin('fs.exists', { path }),
    }),
    opener: Object.freeze({
      openPath: (path) => plugin('opener.open_path', { path }),
      openUrl: (url) => plugin('opener.open_url', { url }),
    }),
    process: Object.freeze({
      exit: (code = 0) => plugin('process.exit', { code }),
      relaunch: () => plugin('process.restart', {}),
    }),
    window: Object.freeze({
      label: transport.label,
      current: () => windowHandle(transport.label),
      // Resolves once the window exists (the shell's "created"), rejects with
      // the shell's error otherwise.
      create: async (label, options = {}) => {
        await plugin('window.create', { ...options, label });
        transport.windowCreated?.(label, options);
        return windowHandle(label);
      },
      getByLabel: async (label) => ((await plugin('window.get_by_label', { label })) ? windowHandle(label) : null),
      print: (options) => plugin('window.print', { options: options ?? {} }),
      // After the last part of a print in parts, or once the page gave it up.
      endPrint: () => plugin('window.end_print', {}),
      // Rows a list puts in one part of a print, when the shell sets it.
      printPartRows: transport.printPartRows ?? null,
      // The printable box of a sheet in each orientation, in CSS px, when the
      // shell knows its paper.
      printSheets: transport.printSheets ?? null,
    }),
    path: Object.freeze({
      appDataDir: () => plugin('path.app_data_dir', {}),
      join: (...paths) => plugin('path.join', { paths }),
    }),
  });

  Object.defineProperty(window, 'shell', { value: shell, enumerable: true });
  transport.start(deliver);

  // Native dialogs in place of the page's own: alert does not wait, confirm
  // and prompt answer through a promise.
  window.alert = (message) => {
    shell.dialog.message(String(message ?? '')).catch(console.error);
  };
  window.confirm = (message) => shell.dialog.ask(String(message ?? ''));
  window.prompt = (message, defaultValue) =>
    shell.dialog.prompt(String(message ?? ''), { defaultValue: defaultValue == null ? '' : String(defaultValue) });

  // Links to the outside open with the system's handler when they ask for a
  // new window (target _blank, or Ctrl or Shift held); other clicks are left
  // to the page.
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    const url = new URL(link.href, document.baseURI);
    if (!external.has(url.protocol)) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    shell.opener.openUrl(url.href).catch(console.error);
  });
}
