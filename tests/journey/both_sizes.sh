#!/usr/bin/env bash
# Runs one part of the journey at 1920x1080 and at 1366x768 at the same time, each with its own X
# server, editor and private home, then prints each run's output whole. A part's runs spend most of
# their time waiting for the editor, so two at once take little more than one.
# With ZV_JOURNEY_SIZE set, runs that size alone.
set -u
program=$1
shift
if [ -n "${ZV_JOURNEY_SIZE:-}" ]; then
    exec "$program" "$@"
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/zvjourney-part.XXXXXX")
pids=()
stop() {
    kill -TERM "${pids[@]}" 2>/dev/null
    wait
    rm -rf "$out"
    exit 1
}
trap stop TERM INT
sizes=(1920x1080 1366x768)
for size in "${sizes[@]}"; do
    ZV_JOURNEY_SIZE=$size "$program" "$@" >"$out/$size" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!sizes[@]}"; do
    wait "${pids[$i]}"
    rc=$?
    echo "=== at ${sizes[$i]}: exit code $rc"
    cat "$out/${sizes[$i]}"
    [ "$rc" -eq 0 ] || failed=1
done
rm -rf "$out"
exit $failed
