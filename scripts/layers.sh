#!/bin/sh
# Prints how the source folders reach each other: the includes that go up the
# layer order (a lower folder including a higher one), counted per pair of
# folders, and the size of the largest circle of the module include graph
# (a module is a .cpp/.h pair of one folder and base name).
# Usage: scripts/layers.sh [-v]   (-v lists the modules of the largest circle)
cd "$(dirname "$0")/.." || exit 1
exec python3 - "$@" <<'EOF'
import os, re, sys

# Lowest first: a folder may include the folders before it.
LAYERS = ["platform", "core", "config", "widgets", "wm", "services",
          "shell", "functions", "app", "tools"]
rank = {name: i for i, name in enumerate(LAYERS)}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

modules = {}   # module -> set of modules it includes
upward = {}    # (from folder, to folder) -> lines
for top in LAYERS:
    for root, _, files in os.walk(top):
        for f in files:
            if not f.endswith((".cpp", ".h", ".l", ".y")):
                continue
            path = os.path.join(root, f)
            mod = os.path.splitext(path)[0]
            deps = modules.setdefault(mod, set())
            with open(path, errors="replace") as fh:
                for inc in include.findall(fh.read()):
                    target = os.path.splitext(inc)[0]
                    folder = inc.split("/")[0]
                    if folder not in rank:
                        continue
                    deps.add(target)
                    if rank[folder] > rank[top]:
                        upward[(top, folder)] = upward.get((top, folder), 0) + 1

print("upward includes (lower folder -> higher folder: lines)")
total = 0
for (a, b), n in sorted(upward.items(), key=lambda kv: (rank[kv[0][0]], rank[kv[0][1]])):
    print(f"  {a} -> {b}: {n}")
    total += n
print(f"  total: {total}")

# Largest strongly connected component (iterative Tarjan).
graph = {m: [d for d in deps if d in modules and d != m] for m, deps in modules.items()}
index, low, on, stack, comps, counter = {}, {}, set(), [], [], [0]
for start in graph:
    if start in index:
        continue
    work = [(start, iter(graph[start]))]
    index[start] = low[start] = counter[0]; counter[0] += 1
    stack.append(start); on.add(start)
    while work:
        node, it = work[-1]
        advanced = False
        for nxt in it:
            if nxt not in index:
                index[nxt] = low[nxt] = counter[0]; counter[0] += 1
                stack.append(nxt); on.add(nxt)
                work.append((nxt, iter(graph[nxt])))
                advanced = True
                break
            if nxt in on:
                low[node] = min(low[node], index[nxt])
        if advanced:
            continue
        work.pop()
        if work:
            low[work[-1][0]] = min(low[work[-1][0]], low[node])
        if low[node] == index[node]:
            comp = []
            while True:
                m = stack.pop(); on.discard(m); comp.append(m)
                if m == node:
                    break
            comps.append(comp)
largest = max(comps, key=len)
print(f"modules: {len(modules)}; largest circle: {len(largest)} modules")
if "-v" in sys.argv[1:]:
    for m in sorted(largest):
        print("  " + m)
EOF
