// Transport of the page test host: calls are POSTs, events arrive on one
// streamed response of JSON lines per page. The browser adds the run's secret
// header to every request, so the page itself never holds it.
(config) => {
  let streamReady;
  const ready = new Promise((resolve) => (streamReady = resolve));
  const endpoint = (path) => new URL(path, location.origin).href;
  const readEvents = async (deliver) => {
    const response = await fetch(endpoint('/__shell/events?label=' + encodeURIComponent(config.label)));
    const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
    let buffered = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      buffered += value;
      let end;
      while ((end = buffered.indexOf('\n')) >= 0) {
        const line = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        if (line.ready) streamReady();
        else if (line.close) window.close();
        else deliver(line.event, line.payload);
      }
    }
  };
  return {
    label: config.label,
    ready,
    call: async (name, args) => {
      const response = await fetch(endpoint('/__shell/invoke'), {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ label: config.label, name, args }),
      });
      return response.json();
    },
    start: (deliver) => {
      readEvents(deliver).catch(console.error);
    },
    windowCreated: (label, options) => {
      const url = new URL(options.url, location.origin);
      url.searchParams.set('label', label);
      window.open(url.href, label);
    },
  };
}
