#!/usr/bin/env python3
"""score.py TRUTH RESULT [--dupeguru]: how a look-alike search did on a
make_lookalikes.sh folder. RESULT is quillaby-cli folders JSON, or with
--dupeguru the group listing of dupeguru_cli.py --list. Prints planted copies
found (in one group with their original), groups, and groups that join
pictures of different originals."""
import json, os, sys

truth_path, result_path = sys.argv[1], sys.argv[2]
origin = {}
for line in open(truth_path):
    copy, orig = line.rstrip("\n").split("\t")
    origin[os.path.basename(copy)] = os.path.basename(orig)


def root(name):
    return origin.get(name, name)


if "--dupeguru" in sys.argv:
    groups = [g.split("\t") for g in open(result_path).read().splitlines() if g]
else:
    data = json.load(open(result_path))
    groups = [g["items"] for g in data["similar"]["groups"]]
groups = [[os.path.basename(p) for p in g] for g in groups]
found = 0
mixed = []
for g in groups:
    roots = {root(n) for n in g}
    if len(roots) > 1:
        mixed.append(g)
    members = set(g)
    found += sum(1 for n in g if n in origin and origin[n] in members)
print(f"planted copies found {found}/{len(origin)}; {len(groups)} groups; "
      f"{len(mixed)} join different pictures")
for g in mixed[: int(os.environ.get("SHOW_MIXED", "0"))]:
    print("  mixed:", " ".join(sorted(g)))
