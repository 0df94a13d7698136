// Firefox ESR, as far as its automation reaches: the extension installs from its one source as
// a temporary add-on (WebDriver BiDi's webExtension.install, which Firefox's "Load Temporary
// Add-on" also does), and with the option off, as it is until the user turns it on, a download
// stays with the browser and nothing reaches Fetchmere. BiDi refuses to open the extension's
// own pages (moz-extension:) and about:addons, and no background of an extension can be
// evaluated in, so the option cannot be turned on and the context menu not driven here; the
// hand-over itself is tested in Chromium.
//
// Exit 0: passed; 1: failed; 77: a peer is missing (firefox-esr, puppeteer-core), which fails
// too under FETCHMERE_REQUIRE_PEERS=1.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { hostName, peers, scratchFolder, source, startSites } from './e2e-common.mjs';

const extensionId = 'fetchmere@quorvel.example';
const firefox = process.env.FETCHMERE_FIREFOX ?? '/usr/bin/firefox-esr';

const puppeteer = await peers(firefox);
const { scratch, reports, host } = scratchFolder('firefox');
// Firefox finds a user's hosts in ~/.mozilla/native-messaging-hosts: the home is the scratch's.
const home = path.join(scratch, 'home');
const downloads = path.join(scratch, 'downloads');
fs.mkdirSync(path.join(home, '.mozilla', 'native-messaging-hosts'), { recursive: true });
fs.mkdirSync(downloads);
fs.writeFileSync(path.join(home, '.mozilla', 'native-messaging-hosts', `${hostName}.json`), JSON.stringify({
  name: hostName,
  description: 'Fetchmere (test)',
  path: host,
  type: 'stdio',
  allowed_extensions: [extensionId],
}));
const sites = await startSites();

const browser = await puppeteer.launch({
  browser: 'firefox',
  executablePath: firefox,
  headless: true,
  env: { ...process.env, HOME: home, FETCHMERE_PROBE_REPORTS: reports },
  extraPrefsFirefox: {
    'browser.download.folderList': 2,
    'browser.download.dir': downloads,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
  },
});
let failed = false;
try {
  assert.equal(await browser.installExtension(path.join(source, 'browser')), extensionId,
               'the extension\'s fixed id');
  const tab = await browser.newPage();
  await tab.goto(sites.page);
  await tab.click('#report');
  const until = Date.now() + 20000;
  while (!fs.readdirSync(downloads).some((name) => name === 'report-42.pdf')) {
    if (Date.now() > until)
      throw new Error(`Firefox saved no report-42.pdf: ${fs.readdirSync(downloads)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(fs.readFileSync(path.join(downloads, 'report-42.pdf'), 'utf8'), 'the report');
  assert.deepEqual(sites.fetchmereRequests(), [], 'nothing was handed to Fetchmere');
  assert.deepEqual(fs.readdirSync(reports), [], 'no window was opened');
  console.log(`PASS: installed in ${await browser.version()}; the download stayed with the browser`);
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
