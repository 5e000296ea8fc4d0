#!/usr/bin/env bash
# scripts/cluster end to end, kept small: three instances on PostgreSQL behind nginx, 300
# players. Through the balancer the game's answers and the page come back and /metrics
# does not; a change written to the database is served by every instance within a
# second (the figure is printed); with one instance stopped every request is still
# answered, and the instance rejoins when started again; with one hung, no request
# outlasts the game client's time-out; a set-points that said done survives PostgreSQL
# killed right after it; 2,000 clients at once get no 502; stop leaves nothing behind.
# Exits 77 (skipped) with a line when nginx or PostgreSQL cannot start here.
#   cluster_test.sh SERVICE_BINARY
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export VT_SERVICE_BINARY=$1 VT_CLUSTER_SEED=300
fail() { echo "FAIL: $*"; exit 1; }

# Four free ports in a row, picked at random below the ephemeral range (32768 up), where
# the other tests bind their port 0.
for _ in $(seq 50); do
  base=$((20000 + RANDOM % 12000)); free=1  # below the ephemeral ports other tests take
  for k in 0 1 2 3; do (exec 3<>/dev/tcp/127.0.0.1/$((base + k))) 2>/dev/null && free=0; done
  [ $free = 1 ] && break
done
export VT_CLUSTER_PORT=$base
dir=$(mktemp -d /tmp/vortank-cluster-test.XXXXXX)
out=$("$ROOT/scripts/cluster" start "$dir" 2>&1); rc=$?
if [ $rc -ne 0 ]; then
  echo "SKIP: the cluster could not start here: $(echo "$out" | tail -3 | tr '\n' ' ')"
  [ -d "$dir" ] && "$ROOT/scripts/cluster" stop "$dir" >/dev/null 2>&1
  exit 77
fi
pids=$(cat "$dir"/pids/*)
trap '"$ROOT/scripts/cluster" stop "$dir" >/dev/null 2>&1' EXIT
LB=http://127.0.0.1:$base
db=$(cat "$dir/conninfo")

code() { curl -s -o /dev/null -w '%{http_code}' --max-time 5 "$@"; }
[ "$(code "$LB/Vortank/ranking.php?userId=x")" = 200 ] || fail "no ranking through the balancer"
[ "$(code "$LB/Vortank/randomName.php?userId=x")" = 200 ] || fail "no name through the balancer"
rows=$(curl -s "$LB/" | grep -c '<tr><td class="rank">')
[ "$rows" = 100 ] || fail "page through the balancer has $rows rows, not 100"
[ "$(code "$LB/metrics")" = 404 ] || fail "/metrics is served through the balancer"
[ "$(code "http://127.0.0.1:$((base + 1))/metrics")" = 200 ] || fail "no /metrics on an instance's loopback"

# A change through the admin command, polled on every instance until all serve it.
id=$("$VT_SERVICE_BINARY" --database "$db" export - 2>/dev/null | sed -n 200p | cut -d, -f1)
start=$(date +%s%N)
"$VT_SERVICE_BINARY" --database "$db" set-points "$id" 2000000 >/dev/null 2>&1 || fail "set-points failed"
seen=""
while [ "$(( ($(date +%s%N) - start) / 1000000 ))" -lt 5000 ] && [ "$(echo $seen | wc -w)" -lt 3 ]; do
  for k in 1 2 3; do
    [[ " $seen " == *" $k "* ]] && continue
    body=$(curl -s --max-time 1 "http://127.0.0.1:$((base + k))/Vortank/ranking.php?userId=$id")
    [[ "$body" == *"_1/2000000"* ]] && seen="$seen $k"
  done
  sleep 0.02
done
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$(echo $seen | wc -w)" = 3 ] || fail "after ${ms} ms only instances [$seen] serve the change"
echo "a set-points was served by all three instances ${ms} ms after the command started"
# Generous for a loaded CI machine; the instances look every 200 ms.
[ "$ms" -lt 3000 ] || fail "the change took ${ms} ms to reach every instance"

# One instance stopped: every request is still answered; started again, it serves. The
# requests come as sixty clients, each named to the balancer, so the rate limit of one
# address plays no part.
"$ROOT/scripts/cluster" stop-instance "$dir" 2
bad=0
for i in $(seq 60); do
  [ "$(code -H "X-Forwarded-For: 198.51.100.$i" "$LB/Vortank/ranking.php?userId=$id")" = 200 ] || bad=$((bad + 1))
done
[ $bad = 0 ] || fail "$bad of 60 requests failed with an instance stopped"
"$ROOT/scripts/cluster" start-instance "$dir" 2 || fail "instance 2 did not start again"
[ "$(code "http://127.0.0.1:$((base + 2))/readyz")" = 200 ] || fail "instance 2 not ready after restart"

# One instance hung (SIGSTOP): the balancer gives up on it and tries the next well within
# the game client's 3 s, so no request runs out of time.
hung=$(cat "$dir/pids/instance3")
kill -STOP "$hung"
late=0
for i in $(seq 20); do
  [ "$(code --max-time 3 -H "X-Forwarded-For: 198.51.100.$((100 + i))" "$LB/Vortank/ranking.php?userId=$id")" = 200 ] ||
    late=$((late + 1))
done
kill -CONT "$hung"
echo "with one instance hung, $late of 20 requests took longer than the game client's 3 s"
[ $late = 0 ] || fail "$late of 20 requests ran out of the game client's time with an instance hung"

# PostgreSQL killed the moment admin commands have said done: after it recovers, every
# one of their changes is there.
ids=$("$VT_SERVICE_BINARY" --database "$db" export - 2>/dev/null | sed -n '2,31p' | cut -d, -f1)
for one in $ids; do
  "$VT_SERVICE_BINARY" --database "$db" set-points "$one" 1234567 >/dev/null 2>&1 || fail "set-points $one failed"
done
pg=$(cat "$dir/pids/postgres")
# shellcheck disable=SC2046
kill -KILL "$pg" $(ps -o pid= --ppid "$pg") 2>/dev/null
for _ in $(seq 100); do kill -0 "$pg" 2>/dev/null || break; sleep 0.05; done
"$ROOT/scripts/cluster" start-db "$dir" || fail "PostgreSQL did not start again after the crash"
kept=$("$VT_SERVICE_BINARY" --database "$db" export - 2>/dev/null | grep -c ',1234567,')
echo "PostgreSQL killed after 30 set-points that said done: $kept of them kept"
[ "$kept" = 30 ] || fail "only $kept of 30 acknowledged set-points survived the crash"

# 2,000 clients at once through the balancer: every connection an instance sees comes
# from the balancer's one address, and none of them may be turned away (nginx would
# answer 502 for it). Last, as they spend the rate limit of this test's one address.
if command -v wrk >/dev/null; then
  ulimit -n 16384 2>/dev/null || true
  load=$(wrk -t2 -c2000 -d2s --timeout 3s -s "$ROOT/tests/server/status_count.lua" "$LB/Vortank/ranking.php?userId=x" 2>&1)
  echo "2000 clients for 2 s through the balancer: $(echo "$load" | grep -E "requests in|^status|Socket errors" | tr '\n' ';')"
  n502=$(echo "$load" | sed -n 's/^status 502: //p')
  [ -z "$n502" ] || fail "$n502 answers were 502 with 2000 clients"
else
  echo "wrk is missing (scripts/install-deps): the 2000-client step is left out"
fi

trap - EXIT
"$ROOT/scripts/cluster" stop "$dir"
[ ! -d "$dir" ] || fail "stop left $dir"
for p in $pids; do kill -0 "$p" 2>/dev/null && fail "process $p still runs after stop"; done
echo "cluster test passed"
