#!/usr/bin/env python3
"""Summarises a CTest JUnit report: counts, skip reasons, failing output."""
import re
import sys
import xml.etree.ElementTree as ET

MAX_FAILURE_LINES = 200


def skip_reason(output: str) -> str:
    # GoogleTest prints "file:line: Skipped" and then the message.
    m = re.search(r"Skipped\n(.*?)\n(?:\[  SKIPPED \]|$)", output, re.S)
    if m and m.group(1).strip():
        return " ".join(m.group(1).split())
    lines = [l.strip() for l in output.splitlines() if l.strip() and not l.startswith("[")]
    return lines[-1] if lines else "no reason given"


def main() -> int:
    path, title = sys.argv[1], sys.argv[2]
    cases = ET.parse(path).getroot().iter("testcase")
    passed, failed, skipped = [], [], {}
    for case in cases:
        name = case.get("name", "?")
        out = case.findtext("system-out") or ""
        status = case.get("status", "")
        if case.find("failure") is not None or status == "fail":
            failed.append((name, out))
        elif case.find("skipped") is not None or status in ("notrun", "disabled"):
            skipped.setdefault(skip_reason(out), []).append(name)
        else:
            passed.append(name)
    nskipped = sum(len(v) for v in skipped.values())
    for reason, names in sorted(skipped.items()):
        print(f"  skipped {len(names)}: {reason}")
        for n in names[:3]:
            print(f"    {n}")
        if len(names) > 3:
            print(f"    ... and {len(names) - 3} more")
    for name, out in failed:
        print(f"---- FAILED: {name}")
        lines = out.splitlines()
        if len(lines) > MAX_FAILURE_LINES:
            print(f"  ({len(lines) - MAX_FAILURE_LINES} earlier lines in the full log)")
            lines = lines[-MAX_FAILURE_LINES:]
        print("\n".join(lines))
    total = len(passed) + len(failed) + nskipped
    print(f"{title}: {total} tests")
    print(f"{len(passed)} passed, {len(failed)} failed, {nskipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
