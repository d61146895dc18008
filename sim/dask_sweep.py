#!/usr/bin/env python3
"""Plays the games of a `zoo sim` sweep on a Dask distributed cluster.

`zoo sim --seeds ... --dask ADDRESS` (or --dask-scheduler-file FILE) runs this helper; it is not meant to
be run by hand. It connects to the scheduler, submits one task a seed, each of which runs the game's
command (the zoo executable with `sim` and the sweep's options, plus `--seed N --record -`) on a worker
and hands back what the game printed: its record. The helper writes each record to RECORDS/seed-N.json
(and the game's error stream to seed-N.err) and prints "done N EXIT" a line as each game ends, for the
sweep's progress. The report is then made by `zoo sim` from the records, as for local processes.

The workers need the zoo executable and its assets at the same paths as here (a shared file system, or
the same install on every machine). Exit codes: 0 every game ran (stuck or not); 4 the cluster could not
be used or a game could not run.
"""

import argparse
import os
import sys


def play(command):
    """Runs on a worker: one game, its exit code, its record and the end of its error stream."""
    import subprocess
    p = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")[-20000:]


def main(argv):
    ap = argparse.ArgumentParser(description="Play the games of a zoo sim sweep on a Dask cluster")
    where = ap.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", help="the scheduler's address, such as tcp://10.0.0.5:8786")
    where.add_argument("--scheduler-file", help="the scheduler's file (dask scheduler --scheduler-file)")
    ap.add_argument("--records", required=True, help="folder for the records")
    ap.add_argument("--seeds", required=True, help="the seeds, separated by commas")
    ap.add_argument("command", nargs=argparse.REMAINDER, help="-- and the game's command without its seed")
    args = ap.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        ap.error("no game command after --")
    try:
        from distributed import Client, as_completed
    except ImportError:
        print("zoo sim: Dask's distributed scheduler is not installed for %s (Debian: python3-distributed)"
              % sys.executable, file=sys.stderr)
        return 4
    try:
        if args.scheduler:
            client = Client(args.scheduler, timeout="30s")
        else:
            client = Client(scheduler_file=args.scheduler_file, timeout="30s")
    except Exception as e:  # the cluster's own errors are many kinds; each says what went wrong
        print("zoo sim: cannot reach the Dask scheduler: %s" % e, file=sys.stderr)
        return 4
    seeds = [s for s in args.seeds.split(",") if s]
    failed = 0
    with client:
        futures = {}
        for seed in seeds:
            f = client.submit(play, command + ["--seed", seed, "--record", "-"], pure=False, retries=1)
            futures[f] = seed
        for f in as_completed(futures):
            seed = futures[f]
            try:
                code, out, err = f.result()
            except Exception as e:
                print("zoo sim: the game of seed %s failed on the cluster: %s" % (seed, e), file=sys.stderr)
                failed += 1
                continue
            if out:
                with open(os.path.join(args.records, "seed-%s.json" % seed), "w", encoding="utf-8") as rec:
                    rec.write(out)
            with open(os.path.join(args.records, "seed-%s.err" % seed), "w", encoding="utf-8") as e:
                e.write(err)
            print("done %s %d" % (seed, code), flush=True)
    return 4 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
