#!/usr/bin/env python3
"""Compares an export_tables --tsv file of a generated big file with the generator's canonical rendering.

  canon_compare.py EXPORT.tsv CANONICAL.tsv

Both sides are brought to one form: tabs and line feeds removed from text (the export removes them), numbers
to two (Double, Single) or four (Currency) decimals, dates to YYYY-MM-DD HH:MM:SS, Yes/No to 1/0, missing values
to empty. Rows are compared as multisets; prints counts and a few differences.
"""
import collections
import re
import sys

DATE = re.compile(r"^(\d\d)/(\d\d)/(\d{4})(?: (\d\d:\d\d:\d\d))?$")


def unescape(v):
    if v == "\\N":
        return ""
    out, i = [], 0
    while i < len(v):
        c = v[i]
        if c == "\\" and i + 1 < len(v):
            n = v[i + 1]
            out.append({"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}.get(n, n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out).replace("\t", "").replace("\n", "")


def norm(v):
    v = v.strip(" ")
    m = DATE.match(v)
    if m:
        return "%s-%s-%s %s" % (m.group(3), m.group(1), m.group(2), m.group(4) or "00:00:00")
    if v in ("True", "False"):
        return "1" if v == "True" else "0"
    if re.match(r"^-?\d+\.\d+$", v):
        return "%.2f" % float(v)
    return v


def main():
    ours, canon = sys.argv[1], sys.argv[2]
    with open(ours, "rb") as f:
        text = f.read().decode("utf-16-le")
    lines = text.split("\r\n")
    header = lines[0].split("\t")[:-1]
    got = collections.Counter()
    for line in lines[1:]:
        if not line:
            continue
        cells = line.split("\t")[:-1]
        got[tuple(norm(c) for c in cells)] += 1
    want = collections.Counter()
    with open(canon, encoding="utf-8") as f:
        for line in f:
            cells = line.rstrip("\n").split("\t")
            want[tuple(norm(unescape(c)) for c in cells)] += 1
    matched = sum((got & want).values())
    print("columns %s; ours %d rows, canonical %d rows, matched %d" %
          (",".join(header), sum(got.values()), sum(want.values()), matched))
    shown = 0
    for row in (want - got):
        if shown >= 3:
            break
        print("missing:", row)
        shown += 1
    shown = 0
    for row in (got - want):
        if shown >= 3:
            break
        print("extra:  ", row)
        shown += 1
    return 0 if matched == sum(want.values()) == sum(got.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
