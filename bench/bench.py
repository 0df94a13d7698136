#!/usr/bin/env python3
"""Helpers for bench/run: a free port, timing one command, timing a limited download, sampling an
idle process, a flaky relay, what nginx logged it sent, the report."""

import hashlib
import json
import os
import re
import socket
import statistics
import select
import subprocess
import sys
import threading
import time

MIB = 1024 * 1024


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        print(s.getsockname()[1])


def parse_keys(text):
    """key=value words from the driver's output."""
    found = {}
    for word in text.split():
        key, sep, value = word.partition("=")
        if sep:
            try:
                found[key] = float(value)
            except ValueError:
                pass
    return found


def append(results, record):
    with open(results, "a") as f:
        f.write(json.dumps(record) + "\n")


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        while block := f.read(1 << 20):
            digest.update(block)
    return digest.hexdigest()


def parse_time_v(text):
    """The figures of /usr/bin/time -v that the report uses."""
    names = {"Maximum resident set size (kbytes)": "rss_kib",
             "Voluntary context switches": "vcs",
             "Involuntary context switches": "ivcs"}
    found = {}
    for line in text.splitlines():
        name, sep, value = line.strip().rpartition(": ")
        if sep and name in names:
            found[names[name]] = int(value)
    return found


def measure(results, section, client, out, cmd):
    """Runs cmd under /usr/bin/time -v and records its wall time, its CPU time and its peak RSS.
    The CPU time is the same rusage that time prints, taken from wait4 at microsecond precision
    rather than in hundredths; time's own share of it is below a millisecond."""
    env = dict(os.environ)
    while cmd and "=" in cmd[0] and not cmd[0].startswith("/"):
        key, _, value = cmd.pop(0).partition("=")
        env[key] = value
    timed = out + ".time"
    load = os.getloadavg()[0]
    start = time.monotonic()
    with open(out, "wb") as f, open(out + ".err", "wb") as err:
        p = subprocess.Popen(["/usr/bin/time", "-v", "-o", timed, *cmd], stdout=f, stderr=err,
                             env=env)
        _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    rc = os.waitstatus_to_exitcode(status)
    p.returncode = rc
    with open(out, errors="replace") as f:
        printed = f.read()
    if rc != 0:
        sys.stderr.write(printed)
        with open(out + ".err", errors="replace") as f:
            sys.stderr.write(f.read())
        sys.stderr.write(f"bench: {client} exited with {rc}: {' '.join(cmd)}\n")
        sys.exit(1)
    with open(timed) as f:
        figures = parse_time_v(f.read())
    if "rss_kib" not in figures:
        sys.exit(f"bench: /usr/bin/time -v printed no peak RSS for {client}")
    record = {"section": section, "client": client, "wall": wall, "user": ru.ru_utime,
              "sys": ru.ru_stime, "load": load, **figures}
    record.update(parse_keys(printed))
    append(results, record)
    extra = ""
    if "ok_s" in record:
        extra = f"  from OK: wall {record['ok_s']:7.3f} s  cpu {record['ok_cpu_s']:7.3f} s"
        if "ok_wakes" in record:
            extra += f"  wakes {record['ok_wakes'] / record['ok_s']:6.1f}/s"
    if "digest_after_s" in record:
        extra += f"  digest {record['digest_after_s']:6.3f} s after the last byte"
    if "connections_most" in record:
        extra += f"  {int(record['connections_most'])} connections at most"
    print(f"  {section:9} {client:19} wall {wall:7.3f} s  cpu {ru.ru_utime + ru.ru_stime:7.3f} s  "
          f"rss {figures['rss_kib'] / 1024:6.1f} MiB  load {load:5.2f}{extra}", flush=True)


def limited(results, section, client, out, copy, limit, cmd):
    """Runs cmd (a download limited to limit bytes a second, ending by itself after a fixed time)
    under /usr/bin/time -v while sampling the size of its copy every 20 ms. From the first byte
    on, the rate over every 5-s window that begins 2 s or later (in steps of half a second) is
    set against the limit; the worst error and the rate over all of them are recorded with the
    run's CPU time, wake-ups and peak RSS. curl and wget end by their time-outs (28, 124)."""
    limit = float(limit)
    env = dict(os.environ)
    while cmd and "=" in cmd[0] and not cmd[0].startswith("/"):
        key, _, value = cmd.pop(0).partition("=")
        env[key] = value
    timed = out + ".time"
    load = os.getloadavg()[0]
    samples = []
    start = time.monotonic()
    with open(out, "wb") as f, open(out + ".err", "wb") as err:
        p = subprocess.Popen(["/usr/bin/time", "-v", "-o", timed, *cmd], stdout=f, stderr=err, env=env)
        while p.poll() is None:
            try:
                size = os.stat(copy).st_size
            except FileNotFoundError:
                size = 0
            samples.append((time.monotonic(), size))
            time.sleep(0.02)
    wall = time.monotonic() - start
    rc = p.returncode
    with open(out, errors="replace") as f:
        printed = f.read()
    if rc not in (0, 28, 124):
        sys.stderr.write(printed)
        with open(out + ".err", errors="replace") as f:
            sys.stderr.write(f.read())
        sys.exit(f"bench: {client} exited with {rc}: {' '.join(cmd)}")
    with open(timed) as f:
        text = f.read()
    figures = parse_time_v(text)
    cpu = 0.0
    for line in text.splitlines():
        name, sep, value = line.strip().rpartition(": ")
        if sep and name in ("User time (seconds)", "System time (seconds)"):
            cpu += float(value)
    first = next((t for t, s in samples if s > 0), None)
    if first is None:
        sys.exit(f"bench: {client} stored nothing")
    errors = []
    for begin in [2 + 0.5 * i for i in range(100)]:
        a = next(((t, s) for t, s in samples if t - first >= begin), None)
        b = next(((t, s) for t, s in samples if t - first >= begin + 5), None)
        if a is None or b is None:
            break
        errors.append((b[1] - a[1]) / (b[0] - a[0]) / limit - 1)
    if not errors:
        sys.exit(f"bench: {client}'s download was too short for a window")
    a = next((t, s) for t, s in samples if t - first >= 2)
    b = samples[-1]
    record = {"section": section, "client": client, "limit": limit, "wall": wall, "cpu": cpu,
              "load": load, "worst_error": max(errors, key=abs), "windows": len(errors),
              "rate": (b[1] - a[1]) / (b[0] - a[0]), **figures}
    record.update(parse_keys(printed))
    append(results, record)
    ok = ""
    if "ok_cpu_s" in record:
        ok = f"  from OK: cpu {record['ok_cpu_s']:6.3f} s  wakes {record['ok_wakes'] / record['ok_s']:6.1f}/s"
    print(f"  {section:9} {client:19} limit {limit / 1e3:8.0f} kB/s  rate {record['rate'] / 1e3:9.1f} kB/s  "
          f"worst 5-s window {100 * record['worst_error']:+6.2f} %  cpu {cpu:6.3f} s  "
          f"wakes {figures.get('vcs', 0) / wall:6.1f}/s  rss {figures['rss_kib'] / 1024:6.1f} MiB{ok}", flush=True)


def flaky_relay(upstream_port, cut_mib, stall_at_mib, stall_s, stats_path):
    """A TCP relay to 127.0.0.1:upstream_port that cuts the connection (an orderly close) where the
    file's bytes it passes first reach each multiple of cut_mib MiB, once per place, and, once,
    falls silent for stall_s seconds (or until the client closes) where they first reach
    stall_at_mib MiB. A client that continues meets each cut once; one that starts again from the
    first byte meets the next one further on. Prints its port; keeps its figures in stats_path:
    the server's bytes that reached the client, the connections, and how long the client took to
    give up the stalled connection (absent when it waited the stall out)."""
    cut, stall_at = int(cut_mib * MIB), int(stall_at_mib * MIB)
    stats = {"to_client": 0, "connections": 0}
    cuts_met = set()
    lock = threading.Lock()
    stalled = threading.Event()

    def save():
        with open(stats_path + ".part", "w") as f:
            json.dump(stats, f)
        os.replace(stats_path + ".part", stats_path)

    def requests(client, up):
        try:
            while data := client.recv(65536):
                up.sendall(data)
        except OSError:
            pass

    def stall(client):
        """True when the client gave up before the stall was over."""
        start = time.monotonic()
        while time.monotonic() - start < stall_s:
            readable, _, _ = select.select([client], [], [], 0.05)
            if readable and not client.recv(1, socket.MSG_PEEK):
                with lock:
                    stats["gave_up_after_s"] = time.monotonic() - start
                    save()
                return True
        return False

    def serve(client):
        with lock:
            stats["connections"] += 1
            save()
        up = socket.create_connection(("127.0.0.1", upstream_port))
        try:
            request = b""
            while b"\r\n\r\n" not in request:
                data = client.recv(65536)
                if not data:
                    return
                request += data
            up.sendall(request)
            threading.Thread(target=requests, args=(client, up), daemon=True).start()
            m = re.search(rb"\r\nRange: bytes=(\d+)-", request, re.IGNORECASE)
            pos = int(m.group(1)) if m else 0  # the file's offset of the next body byte
            header = b""
            while True:
                data = up.recv(65536)
                if not data:
                    return
                if header is not None:
                    header += data
                    end = header.find(b"\r\n\r\n")
                    if end < 0:
                        client.sendall(data)
                        continue
                    body_start = len(data) - (len(header) - end - 4)
                    client.sendall(data[:body_start])
                    data, header = data[body_start:], None
                while data:
                    with lock:
                        next_cut = (pos // cut + 1) * cut
                        while next_cut in cuts_met:
                            next_cut += cut
                        stop = next_cut
                        if not stalled.is_set() and pos < stall_at:
                            stop = min(stop, stall_at)
                    piece = data[:stop - pos]
                    client.sendall(piece)
                    pos += len(piece)
                    data = data[len(piece):]
                    with lock:
                        stats["to_client"] += len(piece)
                        save()
                    if pos == stall_at and not stalled.is_set():
                        stalled.set()
                        if stall(client):
                            return
                    if pos == next_cut:
                        with lock:
                            cuts_met.add(next_cut)
                        return
        except OSError:
            pass
        finally:
            for s in (client, up):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()

    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    save()
    print(server.getsockname()[1], flush=True)
    while True:
        client, _ = server.accept()
        threading.Thread(target=serve, args=(client,), daemon=True).start()


def flaky_record(results, client, stats_path, size):
    with open(stats_path) as f:
        stats = json.load(f)
    record = {"section": "flaky-link", "client": client, "fetched": stats["to_client"] / int(size),
              "connections": stats["connections"]}
    if "gave_up_after_s" in stats:
        record["stall_s"] = stats["gave_up_after_s"]
    append(results, record)
    gave_up = f"gave the stall up after {record['stall_s']:.1f} s" if "stall_s" in record \
        else "waited the stall out"
    print(f"  {'flaky':9} {client:19} fetched {record['fetched']:.4f}x the file over "
          f"{record['connections']} connections, {gave_up}", flush=True)


def sent(results, section, client, log, start, size):
    """What nginx logged ("status bytes", a line a request) since the log held start bytes: the
    bytes it sent over the file's size, the requests and the 503s among them. nginx logs a request
    once it ends, one the client closed once it notices: the log is read once it is quiet."""
    start, size = int(start), int(size)
    last, quiet_since = -1, time.monotonic()
    while time.monotonic() - quiet_since < 0.5:
        now = os.stat(log).st_size if os.path.exists(log) else 0
        if now != last:
            last, quiet_since = now, time.monotonic()
        time.sleep(0.05)
    lines = []
    if os.path.exists(log):
        with open(log, "rb") as f:
            f.seek(start)
            lines = [line.split() for line in f.read().decode("latin-1").splitlines()]
    lines = [w for w in lines if len(w) >= 2]
    total = sum(int(w[1]) for w in lines)
    record = {"section": section + "-sent", "client": client, "fetched": total / size,
              "requests": len(lines), "refusals": sum(1 for w in lines if w[0] == "503")}
    append(results, record)
    print(f"  {section:9} {client:19} nginx sent {record['fetched']:.4f}x the file in "
          f"{record['requests']} requests, {record['refusals']} answered 503", flush=True)


def snapshot(pid):
    """CPU nanoseconds and context switches summed over the process's threads."""
    cpu_ns = vcs = ivcs = 0
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/schedstat") as f:
                cpu_ns += int(f.read().split()[0])
            with open(f"{base}/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        vcs += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        ivcs += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return {"cpu_ns": cpu_ns, "vcs": vcs, "ivcs": ivcs, "threads": len(os.listdir(base))}


def idle(results, section, client, pid, seconds, focus):
    """Samples the process, waits, samples again; the process is left alone in between."""
    before = snapshot(pid)
    time.sleep(seconds)
    after = snapshot(pid)
    record = {"section": section, "client": client, "seconds": seconds,
              "cpu_ms": (after["cpu_ns"] - before["cpu_ns"]) / 1e6,
              "vcs": after["vcs"] - before["vcs"], "ivcs": after["ivcs"] - before["ivcs"],
              "threads": after["threads"], "focus": focus}
    append(results, record)
    print(f"  {section:9} {client:19} cpu {record['cpu_ms']:.1f} ms in {seconds} s, "
          f"{record['vcs']} voluntary switches, {record['threads']} threads, focus on {focus}",
          flush=True)


def report(results):
    rows = [json.loads(line) for line in open(results)]
    x11, off = "fetchmere-x11", "fetchmere-offscreen"

    def pick(section, client):
        return [r for r in rows if r["section"] == section and r["client"] == client]

    def values(section, client, key):
        return [r["user"] + r["sys"] if key == "cpu" else r[key] for r in pick(section, client)
                if key == "cpu" or key in r]

    def med(section, client, key):
        v = values(section, client, key)
        return statistics.median(v) if v else None

    def spread(section, client, key):
        v = values(section, client, key)
        return f"{min(v):.3f}-{max(v):.3f}" if v else "-"

    def peak(section, client):
        v = [r["rss_kib"] for r in pick(section, client)]
        return max(v) / 1024 if v else None

    def wakes(section, client):
        """Voluntary context switches per second of the whole run: how often it slept and woke."""
        v = [r["vcs"] / r["wall"] for r in pick(section, client) if "vcs" in r]
        return statistics.median(v) if v else None

    def ok_wakes(section, client):
        """The same from the OK press to the last byte stored: the download without the start."""
        v = [r["ok_wakes"] / r["ok_s"] for r in pick(section, client) if "ok_wakes" in r and r["ok_s"] > 0]
        return statistics.median(v) if v else None

    def fmt(x, form):
        width = form.split(".")[0].lstrip("+")
        return format("-", ">" + width) if x is None else format(x, form)

    def ratio(a, b):
        return None if a is None or not b else a / b

    print()
    loads = [r["load"] for r in rows if "load" in r]
    if loads:
        print(f"1-minute load average during the runs: {min(loads):.2f}-{max(loads):.2f} "
              f"(median {statistics.median(loads):.2f}) on {os.cpu_count()} CPUs")
        print()
    clients = [x11, off, "earlier-x11", "curl", "wget"]
    for section, title in (("full-1g", "1 GiB, full speed"), ("full-100m", "100 MiB, full speed"),
                           ("capped", "100 MiB at 10 MiB/s (nginx limit_rate 10m)"),
                           ("tls-1g", "1 GiB over TLS, full speed"),
                           ("redirects", "1 MiB over TLS after three redirects to the same host (curl -L)"),
                           ("tls-1m", "the same 1 MiB over TLS asked directly"),
                           ("flaky", "100 MiB through a flaky link (cut every 10 MiB, one 40 s stall)")):
        present = [c for c in clients if pick(section, c)]
        if not present:
            continue
        n = len(pick(section, present[0]))
        print(f"{title}: median of {n} runs, min-max beside it; RSS the highest; "
              "\"OK\" from the OK press to the last byte stored")
        print(f"  {'client':19} {'wall s':>7} {'wall min-max':>13} {'CPU s':>7} {'CPU min-max':>13} "
              f"{'user s':>7} {'sys s':>7} {'RSS MiB':>8} {'wall/curl':>9} {'CPU/curl':>8} "
              f"{'OK wall':>8} {'OK CPU':>7} {'OKwall/curl':>11} {'OKCPU/curl':>10} {'wakes/s':>7} "
              f"{'OK wakes/s':>10}")
        for c in present:
            ok_wall, ok_cpu = med(section, c, "ok_s"), med(section, c, "ok_cpu_s")
            print(f"  {c:19} {fmt(med(section, c, 'wall'), '7.3f')} {spread(section, c, 'wall'):>13} "
                  f"{fmt(med(section, c, 'cpu'), '7.3f')} {spread(section, c, 'cpu'):>13} "
                  f"{fmt(med(section, c, 'user'), '7.3f')} {fmt(med(section, c, 'sys'), '7.3f')} "
                  f"{fmt(peak(section, c), '8.1f')} "
                  f"{fmt(ratio(med(section, c, 'wall'), med(section, 'curl', 'wall')), '9.2f')} "
                  f"{fmt(ratio(med(section, c, 'cpu'), med(section, 'curl', 'cpu')), '8.2f')} "
                  f"{fmt(ok_wall, '8.3f')} {fmt(ok_cpu, '7.3f')} "
                  f"{fmt(ratio(ok_wall, med(section, 'curl', 'wall')), '11.2f')} "
                  f"{fmt(ratio(ok_cpu, med(section, 'curl', 'cpu')), '10.2f')} "
                  f"{fmt(wakes(section, c), '7.1f')} {fmt(ok_wakes(section, c), '10.1f')}")
        print()

    one, four = "fetchmere-x11-1", "fetchmere-x11-4"
    segment_sections = (("seg-shaped", "100 MiB at 2 MiB/s a connection (nginx limit_rate 2m)"),
                        ("seg-unshaped", "1 GiB unshaped"),
                        ("seg-two", "100 MiB at 2 MiB/s a connection, two allowed (limit_conn 2)"),
                        ("seg-digest", "1 GiB at 40 MiB/s a connection"))
    if any(pick(section, c) for section, _ in segment_sections for c in (one, four)):
        print("Several connections, on the X server: fetchmere-x11-N uses at most N (--connections); "
              "median of the runs, min-max beside it; connections, bytes nginx sent and 503s the "
              "most of any run")
        print(f"  {'section':13} {'client':17} {'wall s':>7} {'wall min-max':>13} {'CPU s':>7} "
              f"{'conns':>5} {'sent/file':>9} {'503s':>4} {'digest s':>8}")
        for section, title in segment_sections:
            for c in (one, four, "aria2c", "axel"):
                r = pick(section, c)
                if not r:
                    continue
                got = pick(section + "-sent", c)
                most = max((x["connections_most"] for x in r if "connections_most" in x), default=None)
                print(f"  {section:13} {c:17} {fmt(med(section, c, 'wall'), '7.3f')} "
                      f"{spread(section, c, 'wall'):>13} {fmt(med(section, c, 'cpu'), '7.3f')} "
                      f"{fmt(most, '5.0f')} "
                      f"{fmt(max((x['fetched'] for x in got), default=None), '9.4f')} "
                      f"{fmt(max((x['refusals'] for x in got), default=None), '4d')} "
                      f"{fmt(med(section, c, 'digest_after_s'), '8.3f')}")
        for section, title in segment_sections:
            print(f"  {section}: {title}")
        print()

    limits = sorted({r["limit"] for r in rows if r["section"] == "limit"})
    if limits:
        print("Limited to a rate (--limit-rate, the same number of bytes a second for every client), "
              "from the first byte on: the worst error of the rate over 5-s windows after the first 2 s, "
              "in half-second steps; medians of the runs, worst error the worst of them")
        print(f"  {'limit kB/s':>10} {'client':19} {'rate kB/s':>10} {'worst':>8} {'CPU s':>7} {'OK CPU':>7} "
              f"{'wakes/s':>7} {'OK wakes/s':>10} {'RSS MiB':>8}")
        for limit in limits:
            for c in clients:
                r = [x for x in rows if x["section"] == "limit" and x["client"] == c and x["limit"] == limit]
                if not r:
                    continue
                worst = max((x["worst_error"] for x in r), key=abs)
                okw = [x["ok_wakes"] / x["ok_s"] for x in r if "ok_wakes" in x and x["ok_s"] > 0]
                okc = [x["ok_cpu_s"] for x in r if "ok_cpu_s" in x]
                print(f"  {limit / 1e3:10.0f} {c:19} {statistics.median(x['rate'] for x in r) / 1e3:10.1f} "
                      f"{100 * worst:+7.2f}% {statistics.median(x['cpu'] for x in r):7.3f} "
                      f"{fmt(statistics.median(okc) if okc else None, '7.3f')} "
                      f"{statistics.median(x['vcs'] / x['wall'] for x in r):7.1f} "
                      f"{fmt(statistics.median(okw) if okw else None, '10.1f')} "
                      f"{max(x['rss_kib'] for x in r) / 1024:8.1f}")
        print()
    checks = []

    def check(name, platform, value, target, ok):
        met = "yes" if ok else "NO"
        if value is None:
            met = "-"
        elif target == "(no target)":
            met = ""
        checks.append((name, platform, "-" if value is None else value, target, met))

    def both(name, target, figure, limit, form=".2f", unit=""):
        """The target on the X server, with the offscreen figure beside it."""
        for client, platform in ((x11, "X server"), (off, "offscreen")):
            v = figure(client)
            check(name, platform, None if v is None else format(v, form) + unit,
                  target if client == x11 else "(no target)",
                  v is not None and limit(v))

    def vs_curl(section, key, client, curl_key=None):
        return ratio(med(section, client, key), med(section, "curl", curl_key or key))

    both("wall / curl, 1 GiB", "<= 0.70", lambda c: vs_curl("full-1g", "wall", c), lambda v: v <= 0.70)
    both("CPU / curl, 1 GiB", "<= 0.70", lambda c: vs_curl("full-1g", "cpu", c), lambda v: v <= 0.70)
    # The whole run holds Qt's start-up, which curl has no part of: shown, with no target.
    both("CPU from OK / curl at 10 MiB/s", "<= 0.85",
         lambda c: vs_curl("capped", "ok_cpu_s", c, "cpu"), lambda v: v <= 0.85)
    both("CPU / curl at 10 MiB/s", "(no target)", lambda c: vs_curl("capped", "cpu", c), lambda v: True)
    curl_wakes = wakes("capped", "curl")
    both("wake-ups/s from OK at 10 MiB/s", f"<= curl's {fmt(curl_wakes, '.1f')}",
         lambda c: ok_wakes("capped", c), lambda v: curl_wakes is not None and v <= curl_wakes, ".1f")
    both("wake-ups/s at 10 MiB/s, whole run", "(no target)", lambda c: wakes("capped", c), lambda v: True, ".1f")
    both("OK to last byte / curl's whole run, 100 MiB", "<= 0.75",
         lambda c: vs_curl("full-100m", "ok_s", c, "wall"), lambda v: v <= 0.75)
    both("whole run / curl, 100 MiB", "(no target)", lambda c: vs_curl("full-100m", "wall", c),
         lambda v: True)
    if pick("tls-1g", x11):
        both("wall / curl over TLS, 1 GiB", "<= 1.0", lambda c: vs_curl("tls-1g", "wall", c),
             lambda v: v <= 1.0)
        both("CPU / curl over TLS, 1 GiB", "<= 1.0", lambda c: vs_curl("tls-1g", "cpu", c),
             lambda v: v <= 1.0)
    if pick("redirects", x11):
        both("OK to last byte / curl -L's whole run, three redirects over TLS", "<= 1.0",
             lambda c: vs_curl("redirects", "ok_s", c, "wall"), lambda v: v <= 1.0)

        def redirects_ms(c):
            """What the three redirects add to the same download asked directly."""
            chain, direct = med("redirects", c, "ok_s"), med("tls-1m", c, "ok_s")
            return None if chain is None or direct is None else (chain - direct) * 1000
        both("OK to last byte, three redirects - asked directly", "(no target)", redirects_ms,
             lambda v: True, "+.1f", " ms")
    if pick("flaky", x11):
        faster = min(v for v in (med("flaky", "curl", "wall"), med("flaky", "wget", "wall")) if v is not None)
        both("wall / faster of curl and wget, flaky link", "<= 1.0",
             lambda c: ratio(med("flaky", c, "wall"), faster), lambda v: v <= 1.0)
        both("bytes fetched / file, flaky link", "<= 1.01",
             lambda c: max((r["fetched"] for r in pick("flaky-link", c)), default=None), lambda v: v <= 1.01,
             ".4f")
        both("stall given up after, flaky link", "<= 31 s",
             lambda c: max((r.get("stall_s", float("inf")) for r in pick("flaky-link", c)), default=None),
             lambda v: v <= 31, ".1f", " s")
    if pick("seg-shaped", four):
        def wall_over(section, other):
            return ratio(med(section, four, "wall"), med(section, other, "wall"))
        for other, goal, limit in ((one, "<= 0.28", 0.28), ("aria2c", "<= 1.0", 1.0), ("axel", "<= 1.0", 1.0)):
            v = wall_over("seg-shaped", other)
            check(f"wall 4 connections / {other}, 100 MiB at 2 MiB/s a connection", "X server",
                  None if v is None else f"{v:.2f}", goal, v is not None and v <= limit)
        sent_4 = max((r["fetched"] for r in pick("seg-shaped-sent", four)), default=None)
        check("bytes nginx sent / file, 4 connections at 2 MiB/s a connection", "X server",
              None if sent_4 is None else f"{sent_4:.4f}", "<= 1.01", sent_4 is not None and sent_4 <= 1.01)
    if pick("seg-unshaped", four):
        for key, name in (("wall", "wall"), ("cpu", "CPU")):
            v = ratio(med("seg-unshaped", four, key), med("seg-unshaped", one, key))
            check(f"{name} 4 connections / 1, 1 GiB unshaped", "X server", None if v is None else f"{v:.2f}",
                  "<= 1.05", v is not None and v <= 1.05)
    if pick("seg-two", four):
        got = pick("seg-two-sent", four)
        refusals = max(r["refusals"] for r in got) if got else None
        most = max((r.get("connections_most", 0) for r in pick("seg-two", four)), default=0)
        check("two connections allowed: completed, 503s a run", "X server",
              None if refusals is None else f"{refusals} ({most:.0f} connections at most)", "<= 1",
              refusals is not None and refusals <= 1)
    if pick("seg-digest", four):
        worst = max(r["digest_after_s"] for r in pick("seg-digest", four) if "digest_after_s" in r)
        most = min(r.get("connections_most", 0) for r in pick("seg-digest", four))
        check("digest shown after the last byte, 1 GiB over several connections", "X server",
              f"{worst:.3f} s worst ({most:.0f} connections at least)", "<= 0.6 s", worst <= 0.6)
    both("peak RSS, 1 GiB", "< 40 MiB", lambda c: peak("full-1g", c), lambda v: v < 40, ".1f", " MiB")
    limit_rows = [r for r in rows if r["section"] == "limit"]
    if limit_rows:
        def limit_pick(client, limit=None):
            return [r for r in limit_rows if r["client"] == client and (limit is None or r["limit"] == limit)]
        for client, platform in ((x11, "X server"),):
            mine = limit_pick(client)
            if mine:
                worst = max((r["worst_error"] for r in mine), key=abs)
                check("rate within the limit over 5-s windows, 50 kB/s-50 MB/s", platform,
                      f"{100 * worst:+.2f} % worst", "within 5 %", abs(worst) <= 0.05)
        for peer in ("curl", "wget"):
            theirs = limit_pick(peer)
            if theirs:
                worst = max((r["worst_error"] for r in theirs), key=abs)
                checks.append((f"the same for {peer} --limit-rate", peer, f"{100 * worst:+.2f} % worst",
                               "(no target)", ""))
        at_1m = limit_pick(x11, 1e6)
        curl_1m = limit_pick("curl", 1e6)
        if at_1m and curl_1m:
            mine = statistics.median(r["ok_cpu_s"] for r in at_1m)
            theirs = statistics.median(r["cpu"] for r in curl_1m)
            check("CPU from OK / curl at 1 MB/s", "X server", f"{mine / theirs:.2f} ({mine:.3f} s / {theirs:.3f} s)",
                  "<= 1.0", mine <= theirs)
            mine_w = statistics.median(r["ok_wakes"] / r["ok_s"] for r in at_1m)
            theirs_w = statistics.median(r["vcs"] / r["wall"] for r in curl_1m)
            checks.append(("wake-ups/s from OK at 1 MB/s, curl's beside", "X server",
                           f"{mine_w:.1f} (curl {theirs_w:.1f})", "(no target)", ""))
        lim_rss = [r["rss_kib"] for r in pick("limit-rss", x11)]
        full_rss = [r["rss_kib"] for r in pick("full-1g", x11)] or [r["rss_kib"] for r in pick("unlimited-rss", x11)]
        if lim_rss and full_rss:
            check("peak RSS limited (50 MB/s) - unlimited, 1 GiB", "X server",
                  f"{(max(lim_rss) - max(full_rss)) / 1024:+.1f} MiB ({max(lim_rss) / 1024:.1f} / {max(full_rss) / 1024:.1f})",
                  "<= 0", max(lim_rss) <= max(full_rss))

    def growth(c):
        big, small = peak("full-1g", c), peak("full-100m", c)
        return None if big is None or small is None else big - small
    both("peak RSS 1 GiB - 100 MiB", "within 2 MiB", growth, lambda v: abs(v) <= 2, "+.1f", " MiB")

    notes = []
    for client, platform in ((x11, "X server"), (off, "offscreen")):
        for section, name in (("idle", "idle wake-ups/s, fresh"),
                              ("idle-done", "idle wake-ups/s, after a download")):
            r = pick(section, client)
            if not r:
                continue
            per_s = statistics.median(x["vcs"] / x["seconds"] for x in r)
            cpu_ms = statistics.median(x["cpu_ms"] for x in r)
            focus = r[0].get("focus", "")
            value = f"{per_s:.1f} ({cpu_ms:.1f} ms CPU in {r[0]['seconds']} s)"
            if section == "idle":
                check(name, platform, value, "< 2" if client == x11 else "(no target)", per_s < 2)
            else:
                # Not a target: the completing tick disables Download, which moves the focus on
                # along the tab order, often into the URL box, whose cursor then blinks.
                checks.append((name, platform, value, "(no target)", f"focus on {focus or 'none'}"))
                if focus in ("QLineEdit", "QPlainTextEdit"):
                    notes.append(f"{platform}: after the download the focus is in a {focus}: its "
                                 "blinking cursor wakes the program twice a second.")
    for client, platform in ((x11, "X server"), (off, "offscreen")):
        p = [x["p99_ms"] for x in pick("probe", client) if "p99_ms" in x]
        if p:
            worst = max(x["max_ms"] for x in pick("probe", client))
            check("GUI 10 ms timer lateness p99, 1 GiB", platform,
                  f"{statistics.median(p):.1f} ms (worst run {max(p):.1f}, max {worst:.1f})",
                  "< 20 ms" if client == x11 else "(no target)", statistics.median(p) < 20)

    # A run of some sections alone (BENCH_ONLY) shows only the targets it measured.
    if os.environ.get("BENCH_ONLY"):
        checks = [c for c in checks if c[2] != "-"]
    widths = [max(len(c[i]) for c in checks) for i in range(4)]
    head = ("target", "platform", "measured", "goal")
    widths = [max(w, len(h)) for w, h in zip(widths, head)]
    print("  ".join(f"{h:{w}}" for h, w in zip(head, widths)) + "  met")
    for c in checks:
        print("  ".join(f"{v:{w}}" for v, w in zip(c[:4], widths)) + f"  {c[4]}")
    for note in notes:
        print(note)


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "port":
        free_port()
    elif cmd == "measure":
        sep = args.index("--")
        measure(*args[:sep], args[sep + 1:])
    elif cmd == "idle":
        idle(args[0], args[1], args[2], int(args[3]), int(args[4]), args[5] if len(args) > 5 else "")
    elif cmd == "flaky-relay":
        flaky_relay(int(args[0]), float(args[1]), float(args[2]), float(args[3]), args[4])
    elif cmd == "flaky-record":
        flaky_record(*args)
    elif cmd == "limited":
        sep = args.index("--")
        limited(*args[:sep], args[sep + 1:])
    elif cmd == "sent":
        sent(*args)
    elif cmd == "sha256":
        print(sha256(args[0]))
    elif cmd == "report":
        report(args[0])
    else:
        sys.exit(f"bench.py: unknown command {cmd}")


if __name__ == "__main__":
    main()
