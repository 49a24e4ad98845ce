#!/bin/sh
# layers.sh FOLDERS_FILE DOT [PNG]: the picture of the tree's layers, drawn
# from the folders' declarations the build writes (qvx_folders.txt): one box
# per folder inside the box of its layer, bottom to top by rank, an arrow
# for every declaration that no chain of other declarations already implies
# (graphviz's tred). Writes the graph to DOT and, with PNG, draws it there.
# docs/layers.dot and docs/layers.png are made by
#   docs/layers.sh build/qvx_folders.txt docs/layers.dot docs/layers.png
# and the docs test fails when the declarations and docs/layers.dot part.
set -eu
folders="$1"
dot_out="$2"
png_out="${3:-}"

awk -F'|' '
function layer(f,   n, p) {
  n = split(f, p, "/")
  return p[1]
}
function id(f) { gsub(/[^A-Za-z0-9]/, "_", f); return "f_" f }
{
  folder[NR] = $1; uses[NR] = $2; count = NR
  l = layer($1)
  if (!(l in seen)) { seen[l] = 1; order[++layers] = l }
  members[l] = members[l] " " NR
}
END {
  print "digraph layers {"
  print "  newrank=true; nodesep=0.15; ranksep=0.35;"
  print "  node [shape=box, style=filled, fillcolor=white, fontname=\"DejaVu Sans\", fontsize=10, height=0.25];"
  print "  edge [color=\"#5a6b7c\", arrowsize=0.5];"
  print "  graph [fontname=\"DejaVu Sans\", fontsize=12, style=filled, fillcolor=\"#eef2f6\", color=\"#9aa8b6\"];"
  for (i = 1; i <= layers; i++) {
    l = order[i]
    printf "  subgraph cluster_%d {\n    label=\"%s\";\n", i, l
    n = split(members[l], m, " ")
    for (j = 1; j <= n; j++) {
      f = folder[m[j]]
      name = f
      if (index(f, l "/") == 1) name = substr(f, length(l) + 2)
      printf "    %s [label=\"%s\"];\n", id(f), name
    }
    print "  }"
  }
  for (k = 1; k <= count; k++) {
    n = split(uses[k], u, " ")
    for (j = 1; j <= n; j++) printf "  %s -> %s;\n", id(folder[k]), id(u[j])
  }
  print "}"
}' "$folders" | tred > "$dot_out"

if [ -n "$png_out" ]; then
  dot -Tpng -Gdpi=72 "$dot_out" -o "$png_out"
fi
