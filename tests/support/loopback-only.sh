#!/bin/sh
# Runs a program in a network namespace of its own, in which only the loopback interface exists
# (brought up here), so that nothing the program sends can reach another address.
# Usage: loopback-only.sh program [arguments]
# Root, as in CI, creates the namespace directly; anyone else through a user namespace, where
# the kernel allows one.
set -eu
user=
[ "$(id -u)" -eq 0 ] || user=--map-root-user
exec unshare $user --net sh -c 'ip link set lo up && exec "$0" "$@"' "$@"
