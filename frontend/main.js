const platformClasses = ['windows', 'linux', 'macos'];

async function tagPlatform() {
  const platform = await window.shell.invoke('get_platform');
  document.body.classList.remove(...platformClasses);
  if (platformClasses.includes(platform)) document.body.classList.add(platform);
  console.log('platform: ' + platform);
}

tagPlatform().catch((error) => console.error(error));
