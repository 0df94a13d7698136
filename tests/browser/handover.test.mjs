// The extension's own logic: which links go to Fetchmere and what the message carries.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  ClickedLinks, baseName, cookieLine, cookieStoreOf, handoverMessage, handsDownload, isHandedUrl, referrerFor,
} from '../../browser/handover.js';

test('only http and https links are handed over', () => {
  const rows = [
    ['http://files.example/a.zip', true],
    ['HTTPS://files.example/a.zip', true],
    ['blob:https://files.example/0f2c', false],
    ['data:text/plain,hello', false],
    ['file:///home/me/a.zip', false],
    ['ftp://files.example/a.zip', false],
    ['javascript:void(0)', false],
    ['not a url', false],
    [undefined, false],
  ];
  for (const [url, handed] of rows)
    assert.equal(isHandedUrl(url), handed, String(url));
});

test('the referrer is what a browser sends by default', () => {
  const rows = [
    ['same origin: the whole page without its fragment',
     'https://shop.example/list?p=2#top', 'https://shop.example/f.zip', 'https://shop.example/list?p=2'],
    ['another origin: the page\'s origin', 'https://shop.example/list', 'https://cdn.example/f.zip',
     'https://shop.example/'],
    ['another port is another origin', 'http://shop.example/list', 'http://shop.example:8080/f.zip',
     'http://shop.example/'],
    ['from https to http: none', 'https://shop.example/list', 'http://shop.example/f.zip', ''],
    ['user name and password never', 'https://me:pw@shop.example/list', 'https://shop.example/f.zip',
     'https://shop.example/list'],
    ['a page that is no web page: none', 'file:///home/me/list.html', 'https://shop.example/f.zip', ''],
    ['no page', undefined, 'https://shop.example/f.zip', ''],
  ];
  for (const [name, page, link, expected] of rows)
    assert.equal(referrerFor(page, link), expected, name);
});

test('cookies make one Cookie line, longer paths first', () => {
  assert.equal(cookieLine([]), '');
  assert.equal(cookieLine(undefined), '');
  assert.equal(cookieLine([
    { name: 'theme', value: 'dark', path: '/' },
    { name: 'session', value: 'abc', path: '/account' },
    { name: '', value: 'bare', path: '/' },
    { name: 'lang', value: 'de', path: '/' },
    { name: 7, value: 'not a cookie' },
  ]), 'session=abc; theme=dark; bare; lang=de');
});

test('the message carries what is known and nothing more', () => {
  assert.deepEqual(handoverMessage({ url: 'https://shop.example/download.php?id=42' }),
                   { url: 'https://shop.example/download.php?id=42' });
  assert.deepEqual(handoverMessage({
    url: 'https://shop.example/download.php?id=42',
    referrer: 'https://shop.example/account',
    fileName: '/home/me/Downloads/report-42.pdf',
    cookies: [{ name: 'session', value: 'abc', path: '/' }],
  }), {
    url: 'https://shop.example/download.php?id=42',
    referrer: 'https://shop.example/account',
    fileName: 'report-42.pdf',
    cookie: 'session=abc',
  });
  assert.deepEqual(handoverMessage({ url: 'https://a.example/f', referrer: 'about:blank', fileName: '' }),
                   { url: 'https://a.example/f' });
});

test('Firefox\'s path gives its last part as the name', () => {
  assert.equal(baseName('/home/me/Downloads/a b.zip'), 'a b.zip');
  assert.equal(baseName('C:\\Users\\me\\a.zip'), 'a.zip');
  assert.equal(baseName('a.zip'), 'a.zip');
  assert.equal(baseName(undefined), '');
});

test('a download goes over only with the option on, for a web link, not clicked with a modifier', () => {
  const item = { url: 'https://shop.example/f.zip' };
  const on = { handDownloads: true };
  assert.equal(handsDownload(item, { handDownloads: false }, undefined), false, 'option off');
  assert.equal(handsDownload(item, {}, undefined), false, 'option never set');
  assert.equal(handsDownload(item, on, undefined), true, 'started without a click');
  assert.equal(handsDownload(item, on, { page: 'https://shop.example/', modifier: false }), true, 'clicked');
  assert.equal(handsDownload(item, on, { modifier: true }), false, 'clicked with a modifier');
  assert.equal(handsDownload({ url: 'blob:https://shop.example/1' }, on, undefined), false);
  assert.equal(handsDownload({ url: 'data:text/plain,x' }, on, undefined), false);
  assert.equal(handsDownload({ ...item, incognito: true }, on, undefined), false, 'a private window');
});

test('a click is remembered for its download, once and for a few seconds', () => {
  let now = 1000;
  const clicks = new ClickedLinks(() => now, 10000);
  clicks.add('https://shop.example/f.zip', { page: 'https://shop.example/list', modifier: true });
  assert.deepEqual(clicks.take('https://shop.example/f.zip'),
                   { page: 'https://shop.example/list', modifier: true, at: 1000 });
  assert.equal(clicks.take('https://shop.example/f.zip'), undefined, 'taken once');
  clicks.add('https://shop.example/g.zip', { page: 'https://shop.example/list' });
  now += 10001;
  assert.equal(clicks.take('https://shop.example/g.zip'), undefined, 'long ago');
});

test('the cookies of the store the link was clicked in', () => {
  const stores = [{ id: '0', tabIds: [1, 2] }, { id: '1', tabIds: [7] }];
  assert.equal(cookieStoreOf({ id: 7, incognito: true }, stores), '1', 'Chromium\'s private window');
  assert.equal(cookieStoreOf({ id: 2 }, stores), '0');
  assert.equal(cookieStoreOf({ id: 3, cookieStoreId: 'firefox-container-2' }, stores), 'firefox-container-2');
  assert.equal(cookieStoreOf({ id: 9 }, stores), undefined, 'a tab of no store: the browser\'s default');
  assert.equal(cookieStoreOf(undefined, stores), undefined);
});
