// End to end in Debian's Chromium: the extension loaded unpacked in a throw-away profile whose
// NativeMessagingHosts folder names a copy of fetchmere-browser-host, beside which the window
// probe stands in for the program. A page on one origin sets a cookie and links to a download
// that redirects to another origin, which names the file in Content-Disposition.
//
// Exit 0: passed; 1: failed; 77: a peer is missing (chromium, puppeteer-core), which fails too
// under FETCHMERE_REQUIRE_PEERS=1.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../..');
const extensionId = 'dlpcokkgeieiaechjibnmidodlnlmjmm';
const hostName = 'example.quorvel.fetchmere';
const chromium = process.env.FETCHMERE_CHROMIUM ?? '/usr/bin/chromium';

function missingPeer(why) {
  if (process.env.FETCHMERE_REQUIRE_PEERS === '1') {
    console.error(`FAIL: ${why} -- scripts/setup --test installs it, so a missing one fails the run`);
    process.exit(1);
  }
  console.error(`SKIP: ${why}`);
  process.exit(77);
}

if (!fs.existsSync(chromium))
  missingPeer(`${chromium} is not installed`);
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  missingPeer('puppeteer-core is not installed in tests/browser (bash scripts/setup --test)');
}
for (const variable of ['FETCHMERE_BROWSER_HOST', 'FETCHMERE_WINDOW_PROBE']) {
  if (!process.env[variable])
    throw new Error(`${variable} names no program`);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fetchmere-chromium-'));
const profile = path.join(scratch, 'profile');
const programs = path.join(scratch, 'programs');
const reports = path.join(scratch, 'reports');
for (const dir of [profile, programs, reports, path.join(profile, 'NativeMessagingHosts')])
  fs.mkdirSync(dir, { recursive: true });
// The host starts the program beside it: a copy, since it finds its folder through /proc/self/exe.
const host = path.join(programs, 'fetchmere-browser-host');
fs.copyFileSync(process.env.FETCHMERE_BROWSER_HOST, host);
fs.copyFileSync(process.env.FETCHMERE_WINDOW_PROBE, path.join(programs, 'fetchmere'));
fs.chmodSync(host, 0o755);
fs.chmodSync(path.join(programs, 'fetchmere'), 0o755);
fs.writeFileSync(path.join(profile, 'NativeMessagingHosts', `${hostName}.json`), JSON.stringify({
  name: hostName,
  description: 'Fetchmere (test)',
  path: host,
  type: 'stdio',
  allowed_origins: [`chrome-extension://${extensionId}/`],
}));

// Two origins on two loopback addresses, so that even the browser keeps their cookies apart.
const seen = [];
const cookie = 'session=s3cr3t-42';
function serve(address, handler) {
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      seen.push({ origin: address, url: request.url, headers: request.headers });
      handler(request, response);
    });
    server.listen(0, address, () => resolve(server));
  });
}
let cdnOrigin = '';
const shop = await serve('127.0.0.1', (request, response) => {
  if (request.url === '/account') {
    response.writeHead(200, { 'Content-Type': 'text/html', 'Set-Cookie': `${cookie}; Path=/` });
    response.end('<!DOCTYPE html><title>Account</title><a id="report" href="/download.php?id=42">Your report</a>');
  } else if (request.url.startsWith('/download.php?id=42')) {
    response.writeHead(302, { Location: `${cdnOrigin}/files/42`, 'Content-Length': '0' });
    response.end();
  } else {
    response.writeHead(404, { 'Content-Length': '0' });
    response.end();
  }
});
const cdn = await serve('127.0.0.2', (request, response) => {
  if (request.url === '/files/42') {
    const body = 'the report';
    response.writeHead(200, {
      'Content-Type': 'application/pdf',
      'Content-Disposition': 'attachment; filename="report-42.pdf"',
      'Content-Length': String(body.length),
    });
    response.end(body);
  } else {
    response.writeHead(404, { 'Content-Length': '0' });
    response.end();
  }
});
const shopOrigin = `http://127.0.0.1:${shop.address().port}`;
cdnOrigin = `http://127.0.0.2:${cdn.address().port}`;
const page = `${shopOrigin}/account`;
const link = `${shopOrigin}/download.php?id=42`;

async function reportsAfter(count, timeoutMs = 30000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const found = fs.readdirSync(reports).filter((name) => name.endsWith('.json'));
    if (found.length >= count)
      return found.sort().map((name) => JSON.parse(fs.readFileSync(path.join(reports, name), 'utf8')));
    if (Date.now() > until)
      throw new Error(`${found.length} of ${count} windows reported within ${timeoutMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const fetchmereRequests = () => seen.filter((r) => r.headers['user-agent'] === 'Quorvel Software Downloader');

const args = [
  `--load-extension=${path.join(source, 'browser')}`,
  `--disable-extensions-except=${path.join(source, 'browser')}`,
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
];
if (process.getuid?.() === 0)
  args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args,
  ignoreDefaultArgs: ['--disable-extensions'],
  env: { ...process.env, FETCHMERE_PROBE_REPORTS: reports },
});
let failed = false;
try {
  const workerTarget = await browser.waitForTarget(
    (target) => target.type() === 'service_worker' && target.url().startsWith(`chrome-extension://${extensionId}/`),
    { timeout: 20000 });
  const worker = await workerTarget.worker();
  // The target can be attached to before the worker's globals exist.
  for (let tries = 0; !(await worker.evaluate(() => typeof chrome !== 'undefined' && Boolean(chrome.runtime?.id))
                                    .catch(() => false)); ++tries) {
    if (tries === 100)
      throw new Error('the extension\'s service worker never came up');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(await worker.evaluate(() => chrome.runtime.id), extensionId, 'the extension\'s fixed id');
  await worker.evaluate(() => chrome.storage.local.set({ handDownloads: true }));

  const tab = await browser.newPage();
  await tab.goto(page);
  // With the option on, the browser's own download of the link goes to Fetchmere.
  await tab.click('#report');
  const [first] = await reportsAfter(1);
  assert.deepEqual(first.arguments, ['--from-browser'], 'the hand-over travels on standard input alone');
  assert.equal(first.urlBox, link);
  assert.equal(first.proposedName, 'report-42.pdf', 'the name from the server\'s Content-Disposition');
  assert.equal(first.completed, true);
  assert.equal(first.savedBytes, 'the report');
  const downloads = await worker.evaluate(() => chrome.downloads.search({}));
  assert.equal(downloads.length, 0, 'the browser\'s own download was cancelled and erased');

  // The context menu's path: the function its entry calls, driven from the service worker, since
  // a headless browser shows no context menu to click.
  const answer = await worker.evaluate((url, referrer) => globalThis.handLink({ url, referrer }), link, page);
  assert.deepEqual(answer, { ok: true });
  const [, second] = await reportsAfter(2);
  assert.equal(second.proposedName, 'download.php', 'without a name from the browser, the URL\'s');
  assert.equal(second.completed, true);

  // A refusal comes back as the host's answer.
  const refused = await worker.evaluate(() => chrome.runtime.sendNativeMessage('example.quorvel.fetchmere',
                                                                               { url: 'file:///etc/passwd' }));
  assert.equal(refused.ok, false);
  assert.match(refused.error, /http or https/);

  // What the servers saw: Fetchmere's requests for the link carry the cookie and the page, and
  // its requests to the other origin carry neither, nor does any request there.
  const fetchmere = fetchmereRequests();
  const toShop = fetchmere.filter((r) => r.origin === '127.0.0.1');
  const toCdn = fetchmere.filter((r) => r.origin === '127.0.0.2');
  assert.equal(toShop.length, 2, 'one request for the link from each window');
  assert.equal(toCdn.length, 2, 'one request after each redirect');
  for (const request of toShop) {
    assert.equal(request.url, '/download.php?id=42');
    assert.equal(request.headers.cookie, cookie);
    assert.equal(request.headers.referer, page);
  }
  for (const request of toCdn) {
    assert.equal(request.headers.cookie, undefined);
    assert.equal(request.headers.referer, `127.0.0.2:${cdn.address().port}`);
  }
  for (const request of seen.filter((r) => r.origin === '127.0.0.2')) {
    assert.ok(!String(request.headers.cookie ?? '').includes('s3cr3t'), 'no cookie at the other origin');
    assert.notEqual(request.headers.referer, page, 'no page at the other origin');
  }
  // Nothing of the cookie was written where the windows keep their files and reports.
  const holding = (dir) => fs.readdirSync(dir, { recursive: true })
    .map((name) => path.join(dir, name))
    .filter((file) => fs.statSync(file).isFile() && fs.readFileSync(file).includes('s3cr3t'));
  assert.deepEqual([...holding(reports), ...holding(programs)], []);
  console.log(`PASS: ${fetchmere.length} requests of Fetchmere, ${seen.length} in all`);
} catch (error) {
  failed = true;
  console.error('FAIL:', error);
  console.error(JSON.stringify(seen.map((r) => ({ origin: r.origin, url: r.url, ua: r.headers['user-agent'],
                                                   cookie: r.headers.cookie ? 'yes' : 'no', referer: r.headers.referer })), null, 1));
} finally {
  await browser.close();
  shop.close();
  cdn.close();
  if (!failed)
    fs.rmSync(scratch, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
