# Private MariaDB server on loopback, shared by scripts/run and scripts/test.
# Source this file; it defines functions only.

# mariadb_free_port: prints a TCP port nobody listens on.
mariadb_free_port() {
  python3 - <<'PY' 2>/dev/null || echo $((20000 + RANDOM % 20000))
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

# mariadb_start DIR PORT: starts a server whose data lives in DIR/data,
# creating it on first use. The root password is kept in DIR/root-password
# (owner-only). Anonymous accounts are removed: they would shadow
# 'tarvesk'@'%' on local connections.
mariadb_start() {
  local dir=$1 port=$2
  local sock="$dir/mysqld.sock" userarg=()
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && userarg=(--user=root)
  local fresh=0
  if [ ! -d "$dir/data/mysql" ]; then
    fresh=1
    mkdir -p "$dir/data"
    mariadb-install-db --no-defaults "${userarg[@]}" --datadir="$dir/data" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 || {
        cat "$dir/install.log" >&2; return 1; }
  fi
  mariadbd --no-defaults "${userarg[@]}" --datadir="$dir/data" --port="$port" \
    --bind-address=127.0.0.1 --socket="$sock" --pid-file="$dir/mysqld.pid" \
    --log-error="$dir/error.log" --skip-log-bin --innodb-buffer-pool-size=128M \
    --character-set-server=utf8mb4 >/dev/null 2>&1 &
  echo "$port" >"$dir/port"
  local i
  for i in $(seq 1 120); do
    # ping answers 0 whenever the server runs, even when access is denied
    if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then
      break
    fi
    if ! kill -0 "$(cat "$dir/mysqld.pid" 2>/dev/null)" 2>/dev/null && [ "$i" -gt 20 ]; then
      echo "MariaDB не запустился:" >&2; tail -20 "$dir/error.log" >&2; return 1
    fi
    sleep 0.5
  done
  if [ "$fresh" -eq 1 ]; then
    local pw
    pw=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
    ( umask 077; printf '%s' "$pw" >"$dir/root-password" )
    mariadb --no-defaults --socket="$sock" -uroot <<SQL
DELETE FROM mysql.global_priv WHERE User = '' OR (User = 'root' AND Host NOT IN ('localhost', '127.0.0.1'));
FLUSH PRIVILEGES;
CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
ALTER USER 'root'@'localhost' IDENTIFIED BY '$pw';
ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY '$pw';
FLUSH PRIVILEGES;
SQL
  fi
}

# mariadb_root_password DIR
mariadb_root_password() { cat "$1/root-password"; }

# mariadb_client_options DIR: prints the path of an owner-only option file
# with the root password, so that no command line shows it (ps lists those).
mariadb_client_options() {
  local dir=$1
  ( umask 077
    { printf '[client]\nuser=root\nsocket=%s\npassword=' "$dir/mysqld.sock"
      cat "$dir/root-password"; printf '\n'; } >"$dir/client.cnf" )
  echo "$dir/client.cnf"
}

# mariadb_stop DIR: stops the server started by mariadb_start, waiting for it.
mariadb_stop() {
  local dir=$1 pid
  pid=$(cat "$dir/mysqld.pid" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null || return 0
  local i
  for i in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.5
  done
  kill -9 "$pid" 2>/dev/null || true
}

# mariadb_kill DIR: kills the server of DIR at once (SIGKILL), as a crash or a
# power loss would, and waits until it is gone.
mariadb_kill() {
  local dir=$1 pid
  pid=$(cat "$dir/mysqld.pid" 2>/dev/null) || return 0
  kill -9 "$pid" 2>/dev/null || return 0
  local i
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
}

# mariadb_running DIR: true when the server of DIR answers.
mariadb_running() {
  local dir=$1
  [ -f "$dir/root-password" ] || return 1
  mariadb-admin --defaults-file="$(mariadb_client_options "$dir")" ping >/dev/null 2>&1
}
