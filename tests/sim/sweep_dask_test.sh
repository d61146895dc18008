#!/usr/bin/env bash
# A small sweep played twice: by local processes and through a Dask cluster that this test starts on
# 127.0.0.1 (a scheduler and one worker of three threads). Both reports must be the same, byte for byte.
# Skipped (exit 77) only where Dask's distributed scheduler is not installed (scripts/install-deps.sh
# installs it).
#   sweep_dask_test.sh ZOO_BINARY SCENE
set -euo pipefail
zoo="$1"
scene="$2"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
if ! "$python" -c "import distributed" 2>/dev/null || ! command -v dask-scheduler >/dev/null || ! command -v dask-worker >/dev/null; then
  echo "skipped: Dask's distributed scheduler (python3-distributed) is not installed"
  exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zoo-sweep-dask-XXXXXX")"
scheduler=""
worker=""
cleanup() {
  # Only the two processes this test started, by their ids.
  [ -n "$worker" ] && kill "$worker" 2>/dev/null || true
  [ -n "$scheduler" ] && kill "$scheduler" 2>/dev/null || true
  [ -n "$worker" ] && wait "$worker" 2>/dev/null || true
  [ -n "$scheduler" ] && wait "$scheduler" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

dask-scheduler --host 127.0.0.1 --port 0 --no-dashboard --scheduler-file "$work/scheduler.json" \
  >"$work/scheduler.log" 2>&1 &
scheduler=$!
for _ in $(seq 1 200); do
  [ -s "$work/scheduler.json" ] && break
  sleep 0.1
done
if [ ! -s "$work/scheduler.json" ]; then
  echo "the scheduler did not start:"; cat "$work/scheduler.log"; exit 1
fi
dask-worker --scheduler-file "$work/scheduler.json" --host 127.0.0.1 --nworkers 1 --nthreads 3 --no-dashboard \
  --local-directory "$work/worker" >"$work/worker.log" 2>&1 &
worker=$!

args=(sim --scene "$scene" --seeds 1-3 --hours 0.02)
"$zoo" "${args[@]}" --jobs 3 --report "$work/local" >"$work/local.out"
# The scheduler holds the tasks until a worker takes them: a worker that never comes is a failure here,
# not a test that hangs.
if ! timeout 90 "$zoo" "${args[@]}" --dask-scheduler-file "$work/scheduler.json" --report "$work/dask" >"$work/dask.out" 2>"$work/dask.err"; then
  echo "the sweep on the cluster failed:"; cat "$work/dask.err"; echo "--- worker:"; tail -20 "$work/worker.log"; exit 1
fi
grep -q "on the Dask cluster" "$work/dask.out" || { echo "the sweep did not run on the cluster:"; cat "$work/dask.out"; exit 1; }
grep -q "stuck: 0 of 3" "$work/dask/sweep.txt" || { echo "unexpected report:"; cat "$work/dask/sweep.txt"; exit 1; }
status=0
for f in sweep.csv sweep.txt games/seed-1.json games/seed-2.json games/seed-3.json; do
  if ! cmp -s "$work/local/$f" "$work/dask/$f"; then
    echo "$f differs between the local sweep and the one on the cluster:"
    diff "$work/local/$f" "$work/dask/$f" | head -20 || true
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "the local sweep and the sweep on the Dask cluster gave the same report"
exit "$status"
