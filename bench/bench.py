#!/usr/bin/env python3
"""Helpers for bench/run: a free port, timing one command, sampling an idle process, the report."""

import hashlib
import json
import os
import socket
import statistics
import subprocess
import sys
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
    timed = out + ".time"
    start = time.monotonic()
    with open(out, "wb") as f, open(out + ".err", "wb") as err:
        p = subprocess.Popen(["/usr/bin/time", "-v", "-o", timed, *cmd], stdout=f, stderr=err)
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
              "sys": ru.ru_stime, **figures}
    record.update(parse_keys(printed))
    append(results, record)
    print(f"  {section:9} {client:9} wall {wall:7.3f} s  cpu {ru.ru_utime + ru.ru_stime:7.3f} s  "
          f"rss {figures['rss_kib'] / 1024:6.1f} MiB", flush=True)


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


def idle(results, section, pid, seconds, focus):
    """Samples the process, waits, samples again; the process is left alone in between."""
    before = snapshot(pid)
    time.sleep(seconds)
    after = snapshot(pid)
    record = {"section": section, "client": "fetchmere", "seconds": seconds,
              "cpu_ms": (after["cpu_ns"] - before["cpu_ns"]) / 1e6,
              "vcs": after["vcs"] - before["vcs"], "ivcs": after["ivcs"] - before["ivcs"],
              "threads": after["threads"], "focus": focus}
    append(results, record)
    print(f"  {section:9} fetchmere cpu {record['cpu_ms']:.1f} ms in {seconds} s, "
          f"{record['vcs']} voluntary switches, {record['threads']} threads, focus on {focus}",
          flush=True)


def report(results):
    rows = [json.loads(line) for line in open(results)]

    def pick(section, client):
        return [r for r in rows if r["section"] == section and r["client"] == client]

    def values(section, client, key):
        return [r["user"] + r["sys"] if key == "cpu" else r[key] for r in pick(section, client)]

    def med(section, client, key):
        v = values(section, client, key)
        return statistics.median(v) if v else None

    def cpu(section, client):
        return med(section, client, "cpu")

    def spread(section, client, key):
        v = values(section, client, key)
        return f"{min(v):.3f}-{max(v):.3f}" if v else "-"

    def peak(section, client):
        v = [r["rss_kib"] for r in pick(section, client)]
        return max(v) / 1024 if v else None

    def fmt(x, form):
        return "-" if x is None else format(x, form)

    def ratio(a, b):
        return None if a is None or not b else a / b

    print()
    clients = ["fetchmere", "curl", "wget"]
    for section, title in (("full-1g", "1 GiB, full speed"), ("full-100m", "100 MiB, full speed"),
                           ("capped", "100 MiB at 10 MiB/s (nginx limit_rate 10m)")):
        present = [c for c in clients if pick(section, c)]
        if not present:
            continue
        n = len(pick(section, present[0]))
        print(f"{title}: median of {n} runs, min-max beside it; RSS the highest")
        print(f"  {'client':10} {'wall s':>7} {'wall min-max':>13} {'CPU s':>7} {'CPU min-max':>13} "
              f"{'user s':>7} {'sys s':>7} {'RSS MiB':>8} {'wall/curl':>9} {'CPU/curl':>8} "
              f"{'RSS/curl':>8}")
        for c in present:
            print(f"  {c:10} {fmt(med(section, c, 'wall'), '7.3f')} {spread(section, c, 'wall'):>13} "
                  f"{fmt(cpu(section, c), '7.3f')} {spread(section, c, 'cpu'):>13} "
                  f"{fmt(med(section, c, 'user'), '7.3f')} {fmt(med(section, c, 'sys'), '7.3f')} "
                  f"{fmt(peak(section, c), '8.1f')} "
                  f"{fmt(ratio(med(section, c, 'wall'), med(section, 'curl', 'wall')), '9.2f')} "
                  f"{fmt(ratio(cpu(section, c), cpu(section, 'curl')), '8.2f')} "
                  f"{fmt(ratio(peak(section, c), peak(section, 'curl')), '8.2f')}")
        t = med(section, "fetchmere", "transfer_s")
        if t is not None:
            print(f"  fetchmere from the Download click to \"Download Completed\": {t:.3f} s")
        print()

    checks = []

    def check(name, value, target, ok, unit=""):
        checks.append((name, "-" if value is None else f"{value}{unit}", target,
                       "-" if value is None else ("yes" if ok else "NO")))

    w = ratio(med("full-1g", "fetchmere", "wall"), med("full-1g", "curl", "wall"))
    check("wall time / curl, 1 GiB", fmt(w, ".2f"), "<= 1.0", w is not None and w <= 1.0)
    for section, size in (("full-1g", "1 GiB"), ("full-100m", "100 MiB")):
        c = ratio(cpu(section, "fetchmere"), cpu(section, "curl"))
        check(f"CPU time / curl, {size}", fmt(c, ".2f"), "<= 1.0", c is not None and c <= 1.0)
    big, small = peak("full-1g", "fetchmere"), peak("full-100m", "fetchmere")
    check("peak RSS, 1 GiB", fmt(big, ".1f"), "< 64 MiB", big is not None and big < 64, " MiB")
    growth = None if big is None or small is None else big - small
    check("peak RSS 1 GiB - 100 MiB", fmt(growth, "+.1f"), "within 2 MiB",
          growth is not None and abs(growth) <= 2, " MiB")
    c = ratio(cpu("capped", "fetchmere"), cpu("capped", "curl"))
    check("CPU / curl at 10 MiB/s", fmt(c, ".2f"), "<= 2.0", c is not None and c <= 2.0)
    notes = []
    for section, name in (("idle", "idle wake-ups/s, fresh"), ("idle-done", "idle wake-ups/s, after a download")):
        r = [x for x in rows if x["section"] == section]
        if not r:
            continue
        per_s = statistics.median(x["vcs"] / x["seconds"] for x in r)
        cpu_ms = statistics.median(x["cpu_ms"] for x in r)
        focus = r[0].get("focus", "")
        value = f"{per_s:.1f} ({cpu_ms:.1f} ms CPU in {r[0]['seconds']} s)"
        if section == "idle":
            check(name, value, "< 2", per_s < 2)
        else:
            # Not a target: the completing tick disables Download, which moves the focus on along
            # the tab order, often into the URL box, whose cursor then blinks twice a second.
            checks.append((name, value, "(no target)", f"focus on {focus or 'none'}"))
            if focus in ("QLineEdit", "QPlainTextEdit"):
                notes.append(f"After the download the focus is in a {focus}: its blinking cursor "
                             "wakes the program twice a second.")
    p = [x["p99_ms"] for x in pick("probe", "fetchmere") if "p99_ms" in x]
    if p:
        worst = max(x["max_ms"] for x in pick("probe", "fetchmere"))
        check("GUI 10 ms timer lateness p99, 1 GiB",
              f"{statistics.median(p):.1f} ms (worst run {max(p):.1f}, max {worst:.1f})", "< 50 ms",
              statistics.median(p) < 50)

    width = max(len(c[0]) for c in checks)
    vwidth = max(len(c[1]) for c in checks)
    print(f"{'target':{width}}  {'measured':{vwidth}}  {'goal':12}  met")
    for name, value, target, ok in checks:
        print(f"{name:{width}}  {value:{vwidth}}  {target:12}  {ok}")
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
        idle(args[0], args[1], int(args[2]), int(args[3]), args[4] if len(args) > 4 else "")
    elif cmd == "sha256":
        print(sha256(args[0]))
    elif cmd == "report":
        report(args[0])
    else:
        sys.exit(f"bench.py: unknown command {cmd}")


if __name__ == "__main__":
    main()
