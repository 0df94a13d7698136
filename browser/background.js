// The extension's part in the browser: the context menu entry, the option that hands the
// browser's own downloads over, and the message to Fetchmere's native messaging host. Chromium
// and Firefox run the same code; where their download APIs differ, it asks which it has.
import { ClickedLinks, HostName, baseName, cookieStoreOf, handoverMessage, handsDownload, referrerFor }
  from './handover.js';

const MenuId = 'download-with-fetchmere';
const clickedLinks = new ClickedLinks();

const say = (name, ...substitutions) => chrome.i18n.getMessage(name, substitutions);

chrome.runtime.onInstalled.addListener(() => {
  chrome.contextMenus.create({
    id: MenuId,
    title: say('menuDownload'),
    contexts: ['link'],
    targetUrlPatterns: ['http://*/*', 'https://*/*'],
  });
});

chrome.contextMenus.onClicked.addListener(async (info, tab) => {
  if (info.menuItemId !== MenuId)
    return;
  const page = info.frameUrl ?? info.pageUrl ?? tab?.url;
  // A private window's link goes with that window's cookies, not the others'.
  const stores = tab?.cookieStoreId ? [] : await chrome.cookies.getAllCookieStores().catch(() => []);
  handLink({ url: info.linkUrl, referrer: referrerFor(page, info.linkUrl), storeId: cookieStoreOf(tab, stores) });
});

chrome.runtime.onMessage.addListener((message, sender) => {
  if (sender.id === chrome.runtime.id && typeof message?.clickedLink === 'string')
    clickedLinks.add(message.clickedLink, { page: String(message.page ?? ''), modifier: message.modifier });
});

// Hands a link to Fetchmere with the cookies the browser holds for it; says so when that fails.
async function handLink({ url, referrer, fileName, storeId }) {
  const cookies = await chrome.cookies.getAll(storeId ? { url, storeId } : { url }).catch(() => []);
  const message = handoverMessage({ url, referrer, fileName, cookies });
  let answer;
  try {
    answer = await chrome.runtime.sendNativeMessage(HostName, message);
  } catch (error) {
    answer = { ok: false, unreachable: true, error: error?.message ?? String(error) };
  }
  if (!answer?.ok) {
    const why = String(answer?.error ?? '');
    chrome.notifications?.create({
      type: 'basic',
      iconUrl: chrome.runtime.getURL('icons/icon-128.png'),
      title: say('failureTitle'),
      message: answer?.unreachable ? say('hostUnreachable', why) : say('hostRefused', why),
    }).catch(() => {});
  }
  return answer ?? { ok: false };
}
// Reachable from the browser's debugging protocol, which the end-to-end test drives.
globalThis.handLink = handLink;

// The click that started the download, when it goes to Fetchmere; null when it stays.
async function handsOver(item) {
  const click = clickedLinks.take(item.url);
  const { handDownloads = false } = await chrome.storage.local.get('handDownloads');
  return handsDownload(item, { handDownloads }, click) ? click ?? {} : null;
}

async function takeOver(item, click, fileName) {
  await chrome.downloads.cancel(item.id).catch(() => {});
  await chrome.downloads.erase({ id: item.id }).catch(() => {});
  await handLink({ url: item.url, referrer: referrerFor(click.page || item.referrer, item.url), fileName,
                   storeId: item.cookieStoreId });
}

if (chrome.downloads.onDeterminingFilename) {
  // Chromium: the name it determined (the server's Content-Disposition, or the URL's).
  chrome.downloads.onDeterminingFilename.addListener((item, suggest) => {
    handsOver(item).then((click) => (click ? takeOver(item, click, item.filename) : suggest()),
                         () => suggest());
    return true;
  });
} else {
  // Firefox: the path it chose for the file.
  chrome.downloads.onCreated.addListener((item) => {
    handsOver(item).then((click) => click && takeOver(item, click, baseName(item.filename)));
  });
}
