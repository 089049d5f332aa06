#!/bin/sh
# Runs a command beside a private Evolution Data Server: a new session bus
# (dbus-run-session), fresh XDG data, config and cache folders, and EDS's
# source registry and address-book factory started inside it. With
# --work-book an account "jane@example.com" with a local book "Work" is set
# up beside GNOME's built-in "Personal". The command learns it runs there
# from QUILLABY_EDS_SESSION=1. Everything is removed afterwards.
#
#   tests/support/eds-session.sh [--work-book] COMMAND [ARGS…]
set -eu

if [ "${QUILLABY_EDS_INNER:-}" != 1 ]; then
  work=0
  if [ "${1:-}" = --work-book ]; then work=1; shift; fi
  top=$(mktemp -d "${TMPDIR:-/tmp}/quillaby-eds.XXXXXX")
  trap 'rm -rf "$top"' EXIT
  mkdir -p "$top/data" "$top/config/evolution/sources" "$top/cache" "$top/runtime"
  chmod 700 "$top/runtime"
  if [ "$work" = 1 ]; then
    cat > "$top/config/evolution/sources/quillaby-test-account.source" <<'SRC'
[Data Source]
DisplayName=jane@example.com
Enabled=true
Parent=
SRC
    cat > "$top/config/evolution/sources/quillaby-test-work.source" <<'SRC'
[Data Source]
DisplayName=Work
Enabled=true
Parent=quillaby-test-account

[Address Book]
BackendName=local
SRC
  fi
  if ! command -v dbus-run-session >/dev/null || [ ! -x /usr/libexec/evolution-source-registry ]; then
    echo "eds-session: dbus-run-session or evolution-data-server is not installed; running without EDS" >&2
    exec "$@"
  fi
  export XDG_DATA_HOME="$top/data" XDG_CONFIG_HOME="$top/config" XDG_CACHE_HOME="$top/cache"
  export XDG_RUNTIME_DIR="$top/runtime" QUILLABY_EDS_INNER=1
  # Not exec: the trap removes the folders when the session ends.
  dbus-run-session -- "$0" "$@"
  exit $?
fi

# Inside the new session.
/usr/libexec/evolution-source-registry >/dev/null 2>&1 &
registry=$!
/usr/libexec/evolution-addressbook-factory >/dev/null 2>&1 &
factory=$!
# Both own their bus names once they are ready; wait for that (at most 20 s).
for _ in $(seq 1 200); do
  names=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
          --method org.freedesktop.DBus.ListNames 2>/dev/null || true)
  case "$names" in
    *org.gnome.evolution.dataserver.Sources5*org.gnome.evolution.dataserver.AddressBook10*|\
    *org.gnome.evolution.dataserver.AddressBook10*org.gnome.evolution.dataserver.Sources5*)
      break ;;
  esac
  sleep 0.1
done
QUILLABY_EDS_SESSION=1 "$@"
status=$?
kill "$registry" "$factory" 2>/dev/null || true
wait "$registry" "$factory" 2>/dev/null || true
exit $status
