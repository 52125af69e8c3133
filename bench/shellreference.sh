#!/usr/bin/env bash
# The shell's way to the same playlist, for a reference point: the files of a folder found,
# sorted, written one a line, and the file made durable. Prints the processor time (user and
# system, of the shell and its children) of each step, "<step> <user s> <system s>", then of the
# whole done as one pipeline.
#   shellreference.sh FOLDER PLAYLIST SCRATCH
set -euo pipefail
folder=$1
playlist=$2
scratch=$3
TIMEFORMAT='%3U %3S'

step() { # label command...
  local label=$1
  shift
  { time "$@"; } 2>"$scratch/time"
  echo "$label $(cat "$scratch/time")"
}

found() { find "$folder" -maxdepth 1 -type f >"$scratch/found"; }
sorted() { sort "$scratch/found" >"$scratch/sorted"; }
# printf of coreutils, as many names to a call as the system takes (bash reads a pipe a byte at
# a time).
lines() { xargs -d '\n' printf '%s\r\n' <"$scratch/sorted" >"$playlist"; }
durable() { sync -d "$playlist"; }
pipeline() {
  find "$folder" -maxdepth 1 -type f | sort | xargs -d '\n' printf '%s\r\n' >"$playlist"
  sync -d "$playlist"
}

step find found
step sort sorted
step printf lines
step sync durable
rm -f "$playlist"
step pipeline pipeline
rm -f "$playlist" "$scratch/found" "$scratch/sorted" "$scratch/time"
