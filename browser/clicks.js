// Tells the extension which link the user clicked, on which page and whether a modifier was held:
// the download it starts then has the page as its referrer, or stays with the browser.
for (const type of ['click', 'auxclick']) {
  document.addEventListener(type, (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (!link)
      return;
    const modifier = event.shiftKey || event.ctrlKey || event.altKey || event.metaKey;
    chrome.runtime.sendMessage({ clickedLink: link.href, page: location.href, modifier }).catch(() => {});
  }, true);
}
