#!/usr/bin/env bash
# Times the server form's "Test" (connect, list the folder, close, in the
# window's frames) beside `sftp -b` and lftp listing the same folder: a
# loopback sshd (both sign in with the same key) and a loopback pure-ftpd
# with explicit TLS (both trust its self-signed certificate), serving a folder
# of 1,000 files. Then a port that accepts and never answers, once for SFTP
# and once for FTPS: "Connecting..." must end after the 15 s limit, with
# every frame short meanwhile.
#
#   bash bench/server_form_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds ui_server_form_bench (a Release build:
# cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release &&
# ninja -C build/release ui_server_form_bench). Needs root (the servers sign
# in the test user of scripts/server_test_user.sh). Prints the median of RUNS
# (default 5) runs of each and their ratio.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_bin="$(cd "$1" && pwd)/ui_server_form_bench"
runs="${2:-5}"
# shellcheck source=bench/loopback_servers.sh
source "$root/bench/loopback_servers.sh"
bench_start form-bench
folder="$work/tree/reports"
mkdir -p "$folder"
for i in $(seq 1000); do printf x >"$folder/file$i.txt"; done
chmod -R a+rX "$work"

# sshd with its own host key; the test user signs in with a key of this run.
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"
chmod 644 "$work/authorized_keys"
fingerprint="$(ssh-keygen -l -E sha256 -f "$work/host_key.pub" | awk '{print $2}')"
ssh_port="$(free_port)"
mkdir -p /run/sshd
cat >"$work/sshd_config" <<CONF
ListenAddress 127.0.0.1:$ssh_port
HostKey $work/host_key
PidFile none
UsePAM no
StrictModes no
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin no
AllowUsers nvfind-sftp
Subsystem sftp internal-sftp
CONF
/usr/sbin/sshd -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
pids+=($!)
wait_listen "$ssh_port"

# pure-ftpd with explicit TLS and a self-signed certificate, one virtual user.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ftp.key" -out "$work/ftp.crt" -days 1 \
  -subj /CN=127.0.0.1 2>/dev/null
cat "$work/ftp.key" "$work/ftp.crt" >"$work/ftp.pem"
chmod 600 "$work/ftp.pem"
cert_fp="SHA256:$(openssl x509 -noout -fingerprint -sha256 -in "$work/ftp.crt" | sed 's/.*=//')"
ftp_port="$(free_port)"
hash="$(printf '%s\n' "$password" | openssl passwd -6 -stdin)"
printf 'nvtest:%s:%s:%s::%s/./::::::::::::\n' "$hash" "$(id -u nobody)" "$(id -g nobody)" "$work/tree" \
  >"$work/ftp.passwd"
pure-pw mkdb "$work/ftp.pdb" -f "$work/ftp.passwd"
/usr/sbin/pure-ftpd -S "127.0.0.1,$ftp_port" -l "puredb:$work/ftp.pdb" -u 1 -E -H -A -Y 1 -2 "$work/ftp.pem" \
  -p 40000:60000 >"$work/ftpd.log" 2>&1 &
pids+=($!)
wait_listen "$ftp_port"

sftp_list() {
  printf 'ls -1 %s\n' "$folder" >"$work/batch"
  sftp -q -b "$work/batch" -i "$work/user_key" -P "$ssh_port" -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null -o IdentitiesOnly=yes -F /dev/null nvfind-sftp@127.0.0.1
}
lftp_list() {
  HOME="$work" lftp -u "nvtest,$password" -e "set ftp:ssl-force yes; set ftp:ssl-protect-data yes; \
set ssl:verify-certificate no; cls -1 /reports; bye" "ftp://127.0.0.1:$ftp_port"
}

echo "a folder of 1,000 files; median of $runs runs"
ours=$(env -u NVFIND_BENCH_SECRET "$bench_bin" "sftp://nvfind-sftp@127.0.0.1:$ssh_port$folder" \
  --trust "$fingerprint" --key "$work/user_key" --runs "$runs")
echo "$ours"
a=$(echo "$ours" | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p')
b=$(median_ms sftp_list)
echo "sftp: Test ${a} ms, sftp -b ${b} ms, ratio $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", a / b}')"

ours=$(NVFIND_BENCH_SECRET="$password" "$bench_bin" "ftps://nvtest@127.0.0.1:$ftp_port/reports" \
  --trust "$cert_fp" --runs "$runs")
echo "$ours"
a=$(echo "$ours" | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p')
b=$(median_ms lftp_list)
echo "ftps: Test ${a} ms, lftp ${b} ms, ratio $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", a / b}')"

"$bench_bin" --silent sftp
"$bench_bin" --silent ftps
