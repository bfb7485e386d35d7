#!/usr/bin/env bash
# Times listing a server into the index beside lftp's recursive find over the
# same server, for a loopback sshd (SFTP) and a loopback pure-ftpd (FTP), each
# serving a generated tree of 10,000 files in 1,000 folders.
#
#   bash bench/server_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds server_listing_bench (a Release build:
# cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release &&
# ninja -C build/release server_listing_bench). Needs root (the servers sign
# in the test user of scripts/server_test_user.sh). Prints the median of RUNS
# (default 5) runs of each and their ratio.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_bin="$(cd "$1" && pwd)/server_listing_bench"
runs="${2:-5}"
# shellcheck source=bench/loopback_servers.sh
source "$root/bench/loopback_servers.sh"
bench_start server-bench
tree="$work/tree"
# 10 top folders of 99 subfolders each: 1,000 folders of 10 files each.
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for t in range(10):
    top = os.path.join(root, f"top{t:02}")
    folders = [top] + [os.path.join(top, f"sub{s:02}") for s in range(99)]
    for d in folders:
        os.makedirs(d, exist_ok=True)
        for f in range(10):
            with open(os.path.join(d, f"file{f}.txt"), "w") as out:
                out.write("x")
PY
chmod -R a+rX "$work"

# sshd with its own host key and configuration.
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
fingerprint="$(ssh-keygen -l -E sha256 -f "$work/host_key.pub" | awk '{print $2}')"
ssh_port="$(free_port)"
mkdir -p /run/sshd
cat >"$work/sshd_config" <<CONF
ListenAddress 127.0.0.1:$ssh_port
HostKey $work/host_key
PidFile none
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PermitRootLogin no
AllowUsers nvfind-sftp
Subsystem sftp internal-sftp
MaxStartups 100
CONF
/usr/sbin/sshd -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
pids+=($!)
wait_listen "$ssh_port"

# pure-ftpd (plain FTP, MLSD) with one virtual user chrooted to the tree.
ftp_port="$(free_port)"
hash="$(printf '%s\n' "$password" | openssl passwd -6 -stdin)"
printf 'nvtest:%s:%s:%s::%s/./::::::::::::\n' "$hash" "$(id -u nobody)" "$(id -g nobody)" "$tree" >"$work/ftp.passwd"
pure-pw mkdb "$work/ftp.pdb" -f "$work/ftp.passwd"
/usr/sbin/pure-ftpd -S "127.0.0.1,$ftp_port" -l "puredb:$work/ftp.pdb" -u 1 -E -H -A -Y 0 -p 40000:60000 \
  >"$work/ftpd.log" 2>&1 &
pids+=($!)
wait_listen "$ftp_port"

export NVFIND_BENCH_SECRET="$password"
lftp_find() {  # url path
  HOME="$work" lftp -u "$2,$password" -e "set sftp:auto-confirm yes; set ftp:ssl-allow no; find $3 >/dev/null; bye" "$1"
}
echo "tree: 10,000 files in 1,000 folders; median of $runs runs"
for kind in sftp ftp; do
  if [ "$kind" = sftp ]; then
    ours=(env NVFIND_BENCH_SECRET="$password" "$bench_bin" "sftp://nvfind-sftp@127.0.0.1:$ssh_port$tree" --trust "$fingerprint")
    theirs=(lftp_find "sftp://127.0.0.1:$ssh_port" nvfind-sftp "$tree")
  else
    ours=(env NVFIND_BENCH_SECRET="$password" "$bench_bin" "ftp://nvtest@127.0.0.1:$ftp_port/")
    theirs=(lftp_find "ftp://127.0.0.1:$ftp_port" nvtest /)
  fi
  "${ours[@]}"  # one listing shown, and a warm-up
  a=$(median_ms "${ours[@]}")
  b=$(median_ms "${theirs[@]}")
  echo "$kind: index listing ${a} ms, lftp find ${b} ms, ratio $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", a / b}')"
done
