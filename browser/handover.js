// What the extension decides by itself, apart from the browser's APIs so that it can be tested
// alone: which links go to Fetchmere, and the message that carries one there.

// The native messaging host's name, as its manifests give it.
export const HostName = 'example.quorvel.fetchmere';

// Longest message the host takes, in bytes of its JSON.
export const LongestMessage = 64 * 1024;

// Only links Fetchmere can ask for: blob:, data:, file: and the like stay with the browser.
export function isHandedUrl(url) {
  try {
    const { protocol } = new URL(url);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

// The referrer a browser sends by default (strict-origin-when-cross-origin): the page without
// its fragment to its own origin, the page's origin elsewhere, nothing from https to http.
export function referrerFor(pageUrl, linkUrl) {
  if (!isHandedUrl(pageUrl) || !isHandedUrl(linkUrl))
    return '';
  const page = new URL(pageUrl);
  const link = new URL(linkUrl);
  if (page.protocol === 'https:' && link.protocol === 'http:')
    return '';
  page.hash = '';
  page.username = '';
  page.password = '';
  return page.origin === link.origin ? page.href : `${page.origin}/`;
}

// The Cookie line a browser sends for the cookies it holds for a URL: the longer paths first,
// the browser's order kept among equals.
export function cookieLine(cookies) {
  return (cookies ?? [])
    .filter((cookie) => cookie && typeof cookie.name === 'string' && typeof cookie.value === 'string')
    .map((cookie, index) => ({ cookie, index }))
    .sort((a, b) => (b.cookie.path ?? '').length - (a.cookie.path ?? '').length || a.index - b.index)
    .map(({ cookie }) => (cookie.name === '' ? cookie.value : `${cookie.name}=${cookie.value}`))
    .join('; ');
}

// The last part of a path: Firefox names a download by the whole path it chose.
export function baseName(path) {
  return String(path ?? '').split(/[\\/]/).pop();
}

// The cookie store of the tab a link was clicked in: Firefox names it (containers, private
// windows); Chromium lists the tabs of each store, its private windows' apart.
export function cookieStoreOf(tab, stores) {
  if (tab?.cookieStoreId)
    return tab.cookieStoreId;
  return (stores ?? []).find((store) => store.tabIds?.includes(tab?.id))?.id;
}

// The message for the host: the link, and what the browser knows of it when it knows it.
export function handoverMessage({ url, referrer, fileName, cookies }) {
  const message = { url };
  if (isHandedUrl(referrer))
    message.referrer = referrer;
  const name = baseName(fileName);
  if (name)
    message.fileName = name;
  const cookie = cookieLine(cookies);
  if (cookie)
    message.cookie = cookie;
  return message;
}

// The links the user clicked in the last few seconds: the page each was on (a download's own
// referrer is what went to the server last, after any redirect) and whether Shift, Ctrl, Alt or
// Meta was held, which keeps its download with the browser.
export class ClickedLinks {
  constructor(now = () => Date.now(), lifetimeMs = 10000) {
    this.now = now;
    this.lifetimeMs = lifetimeMs;
    this.links = new Map();
  }

  add(url, { page, modifier }) {
    this.links.set(url, { page, modifier: Boolean(modifier), at: this.now() });
  }

  // The click on the URL, forgotten once taken: the next download of it is a new one.
  take(url) {
    const click = this.links.get(url);
    this.links.delete(url);
    for (const [link, { at }] of this.links) {
      if (this.now() - at > this.lifetimeMs)
        this.links.delete(link);
    }
    return click && this.now() - click.at <= this.lifetimeMs ? click : undefined;
  }
}

// Whether a download the browser started goes to Fetchmere instead.
// The click that started it goes with it: its page is the referrer.
export function handsDownload(item, { handDownloads }, click) {
  if (!handDownloads || !item || !isHandedUrl(item.url))
    return false;
  // A private window's cookies are not the ones cookies.getAll() would find.
  if (item.incognito)
    return false;
  return !click?.modifier;
}
