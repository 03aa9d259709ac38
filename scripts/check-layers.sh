#!/usr/bin/env bash
# The layering check: every include, link and call points down the layers
# (platform < core < desktop < subsystems < shell < programs; a subsystem
# uses no other subsystem). Run it after the build:
#   scripts/check-layers.sh BUILD_DIR [SOURCE_DIR]
# It reads what the build knows rather than the sources, so no spelling of an
# include or a link escapes it:
#   - BUILD_DIR/layers.txt, written by CMake (scripts/layers.cmake): each
#     target's layer and its direct links as CMake resolved them;
#   - the compiler's dependency data: every header each object really
#     included, from whichever generator CMake used (Ninja keeps it in its
#     log, read with ninja -t deps; the Makefile generators leave the
#     compiler's own dependency file <object>.d beside each object); the
#     object belongs to the target of its CMakeFiles/<target>.dir/ folder, a
#     header to the target whose folder holds it (the window-free one, where
#     a folder holds one with windows too);
#   - the symbols of each static library (nm): a call to a function of a
#     library one may not use, made through a forward declaration alone.
# Data-free is a property of a library or program (KZ_DATA_FREE): it
# includes, links (also through its links) and calls no library of the data
# file (KZ_PLATFORM_DATA), nor SQLite.
# Window-free is a property of a library (KZ_WINDOWLESS names libraries): such
# a library uses no desktop and no library with windows of its own folder,
# and shows no boxes: it includes, links (also through its links) and calls
# no platform library that brings in Qt Widgets, nor Qt Widgets, unless
# KZ_WINDOWLESS_BOXES names it.
# Exit status: 0 all points down, 1 a wrong-way dependency (each one named),
# 2 the check could not run (no build yet, or no dependency data to read).
set -uo pipefail
build=${1:?usage: check-layers.sh BUILD_DIR [SOURCE_DIR]}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "layering: no build folder $1"; exit 2; }
layers=$build/layers.txt
if [[ ! -f $layers ]]; then
  echo "layering: $layers is missing: configure the build with CMake first"
  exit 2
fi
# Where CMake had the sources and the build, and every static library; a
# layered one not built yet stops the check.
source_dir='' binary_dir='' generator='' archives=()
while IFS=$'\t' read -r what name type layer _unit _folder file _; do
  case $what in
    source) source_dir=$name ;;
    binary) binary_dir=$name ;;
    generator) generator=$name ;;
    target)
      [[ $type == STATIC_LIBRARY ]] || continue
      if [[ -f $file ]]; then
        archives+=("$file")
      elif [[ $layer != outside ]]; then
        echo "layering: $name is not built ($file): build first"
        exit 2
      fi ;;
  esac
done < "$layers"
if [[ -n ${2:-} && $(cd "$2" 2>/dev/null && pwd -P) != "$(cd "$source_dir" && pwd -P)" ]]; then
  echo "layering: $build was configured from $source_dir, not from $2"
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The compiler's dependency files of a Makefile build, written out in the
# form ninja -t deps prints: "OBJECT: #deps", then one indented path a line,
# made absolute (the compiler ran in the folder above CMakeFiles/).
depfiles() {
  # shellcheck disable=SC2016 # the $ are awk's
  find "$build" -path '*/CMakeFiles/*.dir/*' -name '*.o.d' -type f -print0 |
    xargs -0 -r awk '
      function flush(   deps, n, part, i, p) {
        if (obj == "" || !match(rule, /:([ \t]|$)/)) return
        deps = substr(rule, RSTART + 1)
        gsub(/\\ /, "\001", deps); gsub(/\$\$/, "$", deps)
        n = split(deps, part, /[ \t]+/)
        print obj ": #deps"
        for (i = 1; i <= n; i++) {
          if (part[i] == "") continue
          p = part[i]; gsub(/\001/, " ", p)
          print "    " (p ~ /^\// ? p : cwd "/" p)
        }
        print ""
      }
      FNR == 1 {
        flush(); obj = FILENAME; sub(/\.d$/, "", obj); rule = ""; done = 0; cwd = "."
        if (match(FILENAME, /\/CMakeFiles\/[^\/]+\.dir\//)) cwd = substr(FILENAME, 1, RSTART - 1)
      }
      done { next }
      # The first rule only: the object and what it depends on.
      { line = $0; if (sub(/\\$/, "", line)) rule = rule line " "; else { rule = rule line; done = 1 } }
      END { flush() }'
}
case $generator in
  Ninja*) (cd "$build" && ninja -t deps) > "$work/deps" 2> "$work/deps.err" & ;;
  *Makefiles) depfiles > "$work/deps" 2> "$work/deps.err" & ;;
  '') echo "layering: $layers names no generator: configure the build again"; exit 2 ;;
  *) echo "layering: cannot read the includes of a build made with the generator $generator (use Ninja or Unix Makefiles)"; exit 2 ;;
esac
deps_job=$!
# The symbols, read by two nm at once (nm is the slow part), the archives
# dealt out largest first; GCC's nm where there is one, since binutils' own
# loads every linker plugin installed before it reads anything.
nm=$(command -v gcc-nm || echo nm)
halves=() nm_jobs=(); : > "$work/syms0"; : > "$work/syms1"
if ((${#archives[@]})); then
  mapfile -t archives < <(ls -S "${archives[@]}")
  for i in "${!archives[@]}"; do halves[i % 2]+="${archives[i]}"$'\n'; done
  for h in "${!halves[@]}"; do
    mapfile -t some <<<"${halves[h]%$'\n'}"
    "$nm" -A -P "${some[@]}" > "$work/syms$h" 2> "$work/nm$h.err" &
    nm_jobs+=($!)
  done
fi
if ! wait $deps_job; then
  echo "layering: the dependency data of $build could not be read:"
  cat "$work/deps.err"
  exit 2
fi
for h in "${!nm_jobs[@]}"; do
  if ! wait "${nm_jobs[h]}"; then
    echo "layering: nm failed:"
    cat "$work/nm$h.err"
    exit 2
  fi
done

awk -F'\t' -v src="$source_dir" -v bin="$binary_dir" '
function describe(t) {
  return t " (" layer[t] (unit[t] != layer[t] ? " " unit[t] : "") ")"
}
function layered(t) { return (t in layer) && (layer[t] in rank) }
# Whether t may reach Qt Widgets by no path: core, and a window-free library
# that shows no boxes.
function boxless(t) { return layer[t] == "core" || ((t in windowless) && !(t in windowless_boxes)) }
function boxless_why(t) { return layer[t] == "core" ? "core is Widgets-free" : t " has no windows and shows no boxes" }
function sqlite(item) { return item ~ /[Ss][Qq][Ll][Ii][Tt][Ee]/ }
# The first library of a kind reached from b through its links, or a link
# item of that kind that is no target, as a path ("b -> c -> kz_db"), or ""
# when there is none. Kind "data": a library of the data file, or SQLite;
# kind "widgets": a platform library that brings in Qt Widgets, or Qt Widgets.
function first_reached(b, kind) { delete seen; return reach(b, b, kind) }
function reach(b, path, kind,   n, item, j, c, found) {
  if (b in seen) return ""
  seen[b] = 1
  if (kind == "data" ? (b in platform_data) : (b in widgets)) return path
  n = split(links[b], item, ";")
  for (j = 1; j <= n; j++) {
    if (item[j] == "" || item[j] ~ /^::@/) continue
    c = link_target(item[j])
    if (c == "") { if (kind == "data" ? sqlite(item[j]) : qt_widgets(item[j])) return path " -> " item[j]; continue }
    found = reach(c, path " -> " c, kind)
    if (found != "") return found
  }
  return ""
}
# The way from b to a library of the data file or to SQLite; one walk per
# library.
function data_path(b) {
  if (!(b in data_paths)) data_paths[b] = first_reached(b, "data")
  return data_paths[b]
}
function data_why(a, path) { return a " uses no data layer" (path ~ / -> / ? " (" path ")" : "") }
# Why a may not use b, or "" when it may.
function why(a, b) {
  if (layer[b] == "outside") return "it lies outside the layers"
  if (layer[b] == "none") return "it belongs to no layer"
  if (boxless(a) && (b in widgets)) return boxless_why(a)
  # (The folder of a program holds the sources of other programs too: only libraries count.)
  if ((a in data_free) && a != b && type[b] ~ /LIBRARY$/ && data_path(b) != "") return data_why(a, data_path(b))
  if (layer[b] == "desktop" && (a in windowless)) return a " has no windows and uses no desktop"
  if (layer[b] == "desktop" && (a in desktop_free)) return a " uses no desktop"
  if ((a in windowless) && unit[a] == unit[b] && !(b in windowless) && type[b] ~ /LIBRARY$/)
    return a " has no windows and uses no library with windows"
  if (unit[a] == unit[b]) return ""
  if (layer[a] == "subsystem" && layer[b] == "subsystem") return "a subsystem uses no other subsystem"
  if (rank[layer[a]] > rank[layer[b]]) return ""
  return layer[a] " sits below " layer[b]
}
# A link PUBLIC lists for the target and for its users is met twice: the
# sort -u at the end says each finding once.
function fail(msg) { print "layering: " msg; failed = 1 }
function qt_widgets(item) { return item ~ /Qt[0-9]*(::)?[A-Za-z]*Widgets([^A-Za-z]|$)/ }
# The target a link item names, or "".
function link_target(item,   base) {
  if (item in alias) item = alias[item]
  if (item in layer) return item
  if (item in libfile) return libfile[item]
  if (item ~ /^-l/) { base = substr(item, 3); return (base in layer) ? base : "" }
  base = item; sub(/.*\//, "", base)
  if (base ~ /^lib.*\.(a|so)$/) {
    sub(/^lib/, "", base); sub(/\.(a|so)$/, "", base)
    return (base in layer) ? base : ""
  }
  return ""
}
function normalize(p,   n, parts, out, i, k) {
  if (p !~ /^\//) p = bin "/" p
  if (p !~ /\/\.\.?\//) return p
  n = split(p, parts, "/"); k = 0
  for (i = 2; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == "..") { if (k > 0) k--; continue }
    out[++k] = parts[i]
  }
  p = ""
  for (i = 1; i <= k; i++) p = p "/" out[i]
  return p
}
function relative(p) {
  if (index(p, src "/") == 1) return substr(p, length(src) + 2)
  return p
}
# The target owning a file an object depends on: "" for none of ours,
# "@widgets" for a Qt Widgets header.
function owner(p,   d, seg, n, i) {
  p = normalize(p)
  if (index(p, bin "/") == 1) {
    n = split(substr(p, length(bin) + 2), seg, "/")
    for (i = 1; i < n; i++)
      if (seg[i] ~ /_autogen$/) { d = seg[i]; sub(/_autogen$/, "", d); return (d in layer) ? d : "" }
    return ""
  }
  if (index(p, src "/") == 1) {
    d = substr(p, length(src) + 2)
    while (sub(/\/[^\/]*$/, "", d))
      if (d in dirowner) return dirowner[d]
  }
  if (p ~ /\/QtWidgets\//) return "@widgets"
  return ""
}
# One target per folder for its headers: a layered one before an outside
# one, the lowest layer first, a window-free one before one with windows.
function better(t, u) {
  if (layered(t) != layered(u)) return layered(t)
  if (!layered(t)) return 0
  if (rank[layer[t]] != rank[layer[u]]) return rank[layer[t]] < rank[layer[u]]
  return (t in windowless) && !(u in windowless)
}

BEGIN {
  rank["platform"] = 0; rank["core"] = 1; rank["desktop"] = 2
  rank["subsystem"] = 3; rank["shell"] = 4; rank["program"] = 5
}

FILENAME == ARGV[1] {
  if ($1 == "windowless") { n = split($2, w, " "); for (i = 1; i <= n; i++) windowless[w[i]] = 1 }
  else if ($1 == "windowless_boxes") { n = split($2, w, " "); for (i = 1; i <= n; i++) windowless_boxes[w[i]] = 1 }
  else if ($1 == "desktop_free") { n = split($2, w, " "); for (i = 1; i <= n; i++) desktop_free[w[i]] = 1 }
  else if ($1 == "platform_widgets") { n = split($2, w, " "); for (i = 1; i <= n; i++) widgets[w[i]] = 1 }
  else if ($1 == "data_free") { n = split($2, w, " "); for (i = 1; i <= n; i++) data_free[w[i]] = 1 }
  else if ($1 == "platform_data") { n = split($2, w, " "); for (i = 1; i <= n; i++) platform_data[w[i]] = 1 }
  else if ($1 == "alias") alias[$2] = $3
  else if ($1 == "target") {
    t = $2; type[t] = $3; layer[t] = $4; unit[t] = $5; folder[t] = $6; links[t] = $8
    if ($7 != "-") libfile[$7] = t
    order[++ntargets] = t
  }
  next
}

FILENAME == ARGV[2] {
  if (!folders_done) {
    folders_done = 1
    for (i = 1; i <= ntargets; i++) {
      t = order[i]
      if (folder[t] == ".") continue
      if (!(folder[t] in dirowner) || better(t, dirowner[folder[t]])) dirowner[folder[t]] = t
    }
  }
  if ($0 !~ /^[ \t]/) {  # an object: "path: #deps ..."
    cur = ""; first = 1
    if (match($0, /CMakeFiles\/[^\/]+\.dir\//)) {
      t = substr($0, RSTART + 11, RLENGTH - 16)
      if (layered(t)) { cur = t; object = $0; sub(/: #deps.*/, "", object); compiled[t] = 1 }
    }
    next
  }
  if (cur == "") next
  p = $0; sub(/^[ \t]+/, "", p)
  if (p == "") next
  if (first) { source = relative(normalize(p)); first = 0; verb = "compiles " } else verb = "includes "
  if (!(p in owned)) owned[p] = owner(p)
  o = owned[p]
  if (o == "") next
  if (o == "@widgets") {
    # Once per object, naming the first Widgets header it reached.
    if (boxless(cur) && !(object in said)) {
      said[object] = 1
      fail(source " [" describe(cur) "] includes Qt Widgets (" relative(normalize(p)) "): " boxless_why(cur))
    }
    next
  }
  r = why(cur, o)
  if (r != "") fail(source " [" describe(cur) "] " verb relative(normalize(p)) ", of " describe(o) ": " r)
  next
}

{  # nm -A -P: "archive[member]: symbol type value size"
  split($0, f, " "); a = f[1]
  if (!match(a, /\[[^]]*\]:$/)) next
  member = substr(a, RSTART + 1, RLENGTH - 3)
  a = substr(a, 1, RSTART - 1)
  if (!(a in libfile)) next
  t = libfile[a]
  if (f[3] == "U") {
    if (layered(t) && !((t, f[2]) in und)) und[t, f[2]] = member
  } else if (f[3] ~ /^[TDBRGSWVCiu]$/) {
    if (!((f[2], t) in defby)) { defby[f[2], t] = 1; def[f[2]] = def[f[2]] " " t }
  }
}

END {
  # A library whose objects left no dependency data would pass unseen.
  for (i = 1; i <= ntargets; i++) {
    a = order[i]
    if (layered(a) && type[a] == "STATIC_LIBRARY" && !(a in compiled)) {
      print "layering: no dependency data for the objects of " a ": build it again"
      unread = 1
    }
  }
  if (unread) exit 2
  for (a in windowless)
    if (!(a in layer)) fail("KZ_WINDOWLESS names " a ", which is no library: it lists libraries, not folders")
  for (a in windowless_boxes)
    if (!(a in windowless)) fail("KZ_WINDOWLESS_BOXES names " a ", which is no window-free library (KZ_WINDOWLESS)")
  for (a in desktop_free)
    if (!(a in layer)) fail("KZ_DESKTOP_FREE names " a ", which is no library")
  for (a in data_free)
    if (!(a in layer)) fail("KZ_DATA_FREE names " a ", which is no library or program")
  for (a in platform_data)
    if (!(a in layer)) fail("KZ_PLATFORM_DATA names " a ", which is no library")
  for (i = 1; i <= ntargets; i++) {
    a = order[i]
    if (layer[a] == "none" && type[a] ~ /LIBRARY$/)
      fail(a " (folder " folder[a] ") belongs to no layer: name it in a layer list of the top CMakeLists.txt, or its folder in KZ_SUBSYSTEMS")
    if (!layered(a)) continue
    n = split(links[a], item, ";")
    for (j = 1; j <= n; j++) {
      if (item[j] == "" || item[j] ~ /^::@/) continue
      b = link_target(item[j])
      if (b == "") {
        if (boxless(a) && qt_widgets(item[j]))
          fail(describe(a) " links " item[j] ": " boxless_why(a))
        if ((a in data_free) && sqlite(item[j]))
          fail(describe(a) " links " item[j] ": " data_why(a, item[j]))
        continue
      }
      r = why(a, b)
      if (r != "") fail(describe(a) " links " describe(b) ": " r)
      # Core, or a window-free library, reaching Qt Widgets through a
      # library it may link.
      if (r == "" && boxless(a)) {
        hit = first_reached(b, "widgets")
        if (hit != "") fail(describe(a) " links " hit ": " boxless_why(a))
      }
    }
  }
  for (k in und) {
    split(k, ts, SUBSEP); t = ts[1]; s = ts[2]
    if (!(s in def)) continue
    n = split(def[s], d, " "); bad = ""
    for (j = 1; j <= n; j++) {
      if (d[j] == t || why(t, d[j]) == "") { bad = ""; break }
      if (bad == "") { bad = d[j]; r = why(t, d[j]) }
    }
    if (bad != "")
      fail(describe(t) " (" und[k] ") calls " s ", defined only in " describe(bad) ": " r)
  }
  exit failed
}

' "$layers" "$work/deps" "$work/syms0" "$work/syms1" | c++filt | sort -u > "$work/out"
status=${PIPESTATUS[0]}
cat "$work/out"
if ((status == 2)); then
  exit 2
elif ((status == 0)); then
  echo "layering: every include, link and call points down"
elif [[ ! -s $work/out ]]; then
  echo "layering: the check itself failed (status $status)"
  exit 2
fi
exit $((status == 0 ? 0 : 1))
