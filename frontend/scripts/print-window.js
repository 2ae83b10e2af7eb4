// What the pages that open print windows share.

// The desktop shell closes a window a moment after it is asked to, and a
// label can be used again only once its window is gone.
export async function closeWindow(label) {
  const open = await window.shell.window.getByLabel(label);
  if (!open) return;
  await open.close();
  for (let tries = 0; tries < 100 && (await window.shell.window.getByLabel(label)); tries++) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
