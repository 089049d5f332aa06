#!/usr/bin/python3
"""dupeguru_groups.py DIR: dupeGuru's picture mode (Debian's /usr/share/dupeguru,
threshold 90, scaled matches allowed), headless, printing one group per line
(tab-separated paths). No cache is reused between runs."""
import os, sys, tempfile
from pathlib import Path

sys.path.insert(0, "/usr/share/dupeguru")
from core.engine import get_groups  # noqa: E402
from core.pe import matchblock  # noqa: E402
from qt.pe.photo import File as Photo  # noqa: E402

root = sys.argv[1]
paths = [Path(d, f) for d, _, names in os.walk(root) for f in names]
pics = [Photo(p) for p in paths if p.suffix.lower() in (".jpg", ".jpeg", ".png", ".webp")]
for p in pics:
    p.is_ref = False
with tempfile.TemporaryDirectory() as tmp:
    matches = matchblock.getmatches(pics, cache_path=os.path.join(tmp, "cache.db"),
                                    threshold=90, match_scaled=True)
    for g in get_groups(matches):
        print("\t".join(str(f.path) for f in g))
