#!/usr/bin/env bash
# Prints the machine's apt entries for a Debian release, its updates and its security updates
# (the suites RELEASE, RELEASE-* and RELEASE/*), from the one-line and the deb822 files alike, as
# deb822 stanzas of TYPE ("deb" or "deb-src"):
#
#   windows/debian-entries.sh RELEASE TYPE
#
# The Qt builds take deb-src twins of them to fetch Debian's Qt source with apt folders of their
# own; the package test gives the deb ones to the fresh Debian root it makes.
set -euo pipefail
[ $# -eq 2 ] || { sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2; exit 2; }
release=$1
type=$2

one_line_files=()
[ -f /etc/apt/sources.list ] && one_line_files+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && one_line_files+=("$f"); done
for f in "${one_line_files[@]}"; do
  awk -v release="$release" -v type="$type" '
    function ours(s) { return s == release || index(s, release "-") == 1 || index(s, release "/") == 1 }
    /^[ \t]*deb[ \t]/ {
      sub(/#.*/, ""); signed = ""; n = 2
      if ($2 ~ /^\[/) { # options: [key=value ...]
        for (; n <= NF; n++) {
          opt = $n; gsub(/[\[\]]/, "", opt)
          if (opt ~ /^signed-by=/) signed = substr(opt, 11)
          if ($n ~ /\]$/) { n++; break }
        }
      }
      uri = $n; suite = $(n + 1); comps = ""
      for (i = n + 2; i <= NF; i++) comps = comps (comps == "" ? "" : " ") $i
      if (!ours(suite) || comps == "") next
      print "Types: " type; print "URIs: " uri; print "Suites: " suite
      print "Components: " comps
      if (signed != "") print "Signed-By: " signed
      print ""
    }' "$f"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk -v release="$release" -v type="$type" '
    function ours(s) { return s == release || index(s, release "-") == 1 || index(s, release "/") == 1 }
    function flush(   i, n, list, kept) {
      if (types ~ /(^|[ \t])deb([ \t]|$)/ && tolower(enabled) != "no" && uris != "") {
        n = split(suites, list, /[ \t]+/); kept = ""
        for (i = 1; i <= n; i++) if (ours(list[i])) kept = kept (kept == "" ? "" : " ") list[i]
        if (kept != "") {
          print "Types: " type; print "URIs: " uris; print "Suites: " kept
          if (comps != "") print "Components: " comps
          if (signed != "") print "Signed-By: " signed
          print ""
        }
      }
      types = uris = suites = comps = signed = field = ""; enabled = "yes"
    }
    BEGIN { enabled = "yes" }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (field == "signed-by") signed = signed "\n" $0; next }
    {
      p = index($0, ":"); field = tolower(substr($0, 1, p - 1)); value = substr($0, p + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "components") comps = value
      else if (field == "signed-by") signed = value
      else if (field == "enabled") enabled = value
    }
    END { flush() }' "$f"
done
