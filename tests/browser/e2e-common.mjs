// What the browsers' end-to-end tests share: the peers they need, a scratch folder with a copy
// of fetchmere-browser-host beside the window probe, which stands in for the program, and two
// web sites on two loopback addresses (so that even a browser keeps their cookies apart). The
// shop's page sets a cookie and links to a download that redirects to the other origin, which
// names the file in Content-Disposition.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const hostName = 'example.quorvel.fetchmere';
export const cookie = 'session=s3cr3t-42';

// Exit 77 is the skip ctest is told of; under FETCHMERE_REQUIRE_PEERS=1 a missing peer fails.
export function missingPeer(why) {
  if (process.env.FETCHMERE_REQUIRE_PEERS === '1') {
    console.error(`FAIL: ${why} -- scripts/setup --test installs it, so a missing one fails the run`);
    process.exit(1);
  }
  console.error(`SKIP: ${why}`);
  process.exit(77);
}

// puppeteer-core, once the browser is known to be there.
export async function peers(browserProgram) {
  if (!fs.existsSync(browserProgram))
    missingPeer(`${browserProgram} is not installed`);
  for (const variable of ['FETCHMERE_BROWSER_HOST', 'FETCHMERE_WINDOW_PROBE']) {
    if (!process.env[variable])
      throw new Error(`${variable} names no program`);
  }
  try {
    return (await import('puppeteer-core')).default;
  } catch {
    missingPeer('puppeteer-core is not installed in tests/browser (bash scripts/setup --test)');
  }
}

export function scratchFolder(name) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `fetchmere-${name}-`));
  const programs = path.join(scratch, 'programs');
  const reports = path.join(scratch, 'reports');
  for (const dir of [programs, reports])
    fs.mkdirSync(dir, { recursive: true });
  // The host starts the program beside it: a copy, since it finds its folder through /proc/self/exe.
  const host = path.join(programs, 'fetchmere-browser-host');
  fs.copyFileSync(process.env.FETCHMERE_BROWSER_HOST, host);
  fs.copyFileSync(process.env.FETCHMERE_WINDOW_PROBE, path.join(programs, 'fetchmere'));
  fs.chmodSync(host, 0o755);
  fs.chmodSync(path.join(programs, 'fetchmere'), 0o755);
  return { scratch, programs, reports, host };
}

// The windows' reports, once count of them are there.
export async function reportsAfter(reports, count, timeoutMs = 30000) {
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

// The files under the folders that hold the text.
export function filesHolding(text, ...dirs) {
  return dirs.flatMap((dir) => fs.readdirSync(dir, { recursive: true })
    .map((name) => path.join(dir, name))
    .filter((file) => fs.statSync(file).isFile() && fs.readFileSync(file).includes(text)));
}

function serve(address, seen, handler) {
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      seen.push({ origin: address, url: request.url, headers: request.headers });
      handler(request, response);
    });
    server.listen(0, address, () => resolve(server));
  });
}

export async function startSites() {
  const seen = [];
  let cdnOrigin = '';
  const shop = await serve('127.0.0.1', seen, (request, response) => {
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
  const cdn = await serve('127.0.0.2', seen, (request, response) => {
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
  return {
    seen,
    page: `${shopOrigin}/account`,
    link: `${shopOrigin}/download.php?id=42`,
    cdnHost: `127.0.0.2:${cdn.address().port}`,
    fetchmereRequests: () => seen.filter((r) => r.headers['user-agent'] === 'Quorvel Software Downloader'),
    // What the servers saw, without the cookie's value.
    summary: () => JSON.stringify(seen.map((r) => ({ origin: r.origin, url: r.url, ua: r.headers['user-agent'],
                                                     cookie: r.headers.cookie ? 'yes' : 'no',
                                                     referer: r.headers.referer })), null, 1),
    close: () => {
      shop.close();
      cdn.close();
    },
  };
}
