// End to end in Debian's Chromium: the extension loaded unpacked in a throw-away profile whose
// NativeMessagingHosts folder names a copy of fetchmere-browser-host (e2e-common.mjs has the
// sites and the window probe).
//
// Exit 0: passed; 1: failed; 77: a peer is missing (chromium, puppeteer-core), which fails too
// under FETCHMERE_REQUIRE_PEERS=1.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { cookie, filesHolding, hostName, peers, reportsAfter, scratchFolder, source, startSites }
  from './e2e-common.mjs';

const extensionId = 'dlpcokkgeieiaechjibnmidodlnlmjmm';
const chromium = process.env.FETCHMERE_CHROMIUM ?? '/usr/bin/chromium';

const puppeteer = await peers(chromium);
const { scratch, programs, reports, host } = scratchFolder('chromium');
const profile = path.join(scratch, 'profile');
fs.mkdirSync(path.join(profile, 'NativeMessagingHosts'), { recursive: true });
fs.writeFileSync(path.join(profile, 'NativeMessagingHosts', `${hostName}.json`), JSON.stringify({
  name: hostName,
  description: 'Fetchmere (test)',
  path: host,
  type: 'stdio',
  allowed_origins: [`chrome-extension://${extensionId}/`],
}));
const sites = await startSites();
const { seen, page, link } = sites;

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
  const [first] = await reportsAfter(reports, 1);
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
  const [, second] = await reportsAfter(reports, 2);
  assert.equal(second.proposedName, 'download.php', 'without a name from the browser, the URL\'s');
  assert.equal(second.completed, true);

  // A refusal comes back as the host's answer.
  const refused = await worker.evaluate(() => chrome.runtime.sendNativeMessage('example.quorvel.fetchmere',
                                                                               { url: 'file:///etc/passwd' }));
  assert.equal(refused.ok, false);
  assert.match(refused.error, /http or https/);

  // What the servers saw: Fetchmere's requests for the link carry the cookie and the page, and
  // its requests to the other origin carry neither, nor does any request there.
  const fetchmere = sites.fetchmereRequests();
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
    assert.equal(request.headers.referer, sites.cdnHost);
  }
  for (const request of seen.filter((r) => r.origin === '127.0.0.2')) {
    assert.ok(!String(request.headers.cookie ?? '').includes('s3cr3t'), 'no cookie at the other origin');
    assert.notEqual(request.headers.referer, page, 'no page at the other origin');
  }
  // Nothing of the cookie was written where the windows keep their files and reports.
  assert.deepEqual(filesHolding('s3cr3t', reports, programs), []);
  console.log(`PASS: ${fetchmere.length} requests of Fetchmere, ${seen.length} in all`);
} catch (error) {
  failed = true;
  console.error('FAIL:', error);
  console.error(sites.summary());
} finally {
  await browser.close();
  sites.close();
  if (!failed)
    fs.rmSync(scratch, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
