#!/usr/bin/env bash
# Makes the account the server tests sign in with: "nvfind-sftp", a system
# user without a home or a login shell (its SFTP runs inside sshd), with a
# random password kept in /var/lib/nvfind-tests/password, readable by root
# only. The tests' own sshd (on 127.0.0.1, its own configuration) is the only
# server that lets this user in. Needs root; without it, says so and leaves
# the tests to skip.
set -euo pipefail
user=nvfind-sftp
dir=/var/lib/nvfind-tests
if [ "$(id -u)" -ne 0 ]; then
  echo "server_test_user: not root; the SFTP tests that sign in will be skipped"
  exit 0
fi
mkdir -p "$dir"
chmod 700 "$dir"
# Several checkouts may run their tests at once: one of them makes the user.
exec 9>"$dir/lock"
flock 9
made=0
if ! id "$user" >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  made=1
fi
if [ "$made" -eq 1 ] || [ ! -s "$dir/password" ]; then
  pw=$(openssl rand -hex 24)
  echo "$user:$pw" | chpasswd
  (umask 077 && printf '%s' "$pw" >"$dir/password.new" && mv "$dir/password.new" "$dir/password")
fi
