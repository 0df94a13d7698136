// "Hand downloads to Fetchmere", off until the user turns it on.
for (const element of document.querySelectorAll('[data-i18n]'))
  element.textContent = chrome.i18n.getMessage(element.dataset.i18n);
document.documentElement.lang = chrome.i18n.getUILanguage();

const box = document.getElementById('handDownloads');
chrome.storage.local.get('handDownloads').then(({ handDownloads = false }) => {
  box.checked = handDownloads;
});
box.addEventListener('change', () => chrome.storage.local.set({ handDownloads: box.checked }));
