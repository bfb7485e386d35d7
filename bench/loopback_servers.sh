# Shared by the server benchmarks (sourced): the common start (checks, the
# test user, a work folder removed at exit with the servers in $pids), free
# loopback ports, waiting for a server to listen, and the median wall time of
# a command. median_ms reads
# $runs (how many runs) and $work (the run's folder, for errors.log).

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

wait_listen() {  # port
  for _ in $(seq 100); do
    grep -q "$(printf '0100007F:%04X 00000000:0000 0A' "$1")" /proc/net/tcp && return 0
    sleep 0.05
  done
  echo "bench: nothing listens on port $1" >&2
  exit 2
}

median_ms() {  # command... ; prints the median wall time in ms of $runs runs
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>>"$work/errors.log" || { echo "bench: failed: $*" >&2; tail -5 "$work/errors.log" >&2; exit 2; }
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

bench_start() {  # name ; needs $bench_bin; sets $password, $work and $pids
  [ -x "$bench_bin" ] || { echo "bench: $bench_bin is missing" >&2; exit 2; }
  [ "$(id -u)" -eq 0 ] || { echo "bench: needs root for the servers" >&2; exit 2; }
  bash "$root/scripts/server_test_user.sh" >/dev/null
  password="$(cat /var/lib/nvfind-tests/password)"
  work="$(mktemp -d "/tmp/nvfind-$1-XXXXXX")"
  pids=()
  trap bench_cleanup EXIT
  chmod 755 "$work"
}

bench_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
