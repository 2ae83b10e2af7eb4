// The frame every page test file runs in: the page test host and Chromium,
// started before the file's first test and stopped after its last. The
// bindings are filled once the frame is up; node runs each test file in a
// process of its own, so a file has one frame.
import { after, before } from 'node:test';
import { localeTexts, startFrame } from './frame.mjs';

export let frame;
export let page;
// The Italian texts, the locale the host runs in.
export let texts;

// `prepare()` runs once the frame is up, `cleanUp()` just before it stops.
export function usePageFrame({ prepare, cleanUp } = {}) {
  before(async () => {
    frame = await startFrame();
    page = frame.page;
    texts = await localeTexts('it');
    await prepare?.();
  });
  after(async () => {
    await cleanUp?.();
    await frame?.stop();
  });
}
