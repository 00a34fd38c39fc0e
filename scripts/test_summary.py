#!/usr/bin/env python3
"""Sums up one build's ctest results from the JUnit file ctest wrote.

usage: test_summary.py NAME RESULTS.xml

Prints, for skipped tests, how many were skipped for each reason, then one
last line "NAME: N passed, N failed, N skipped". Exits non-zero when a test
failed or did not run, or when there were no results at all.

ctest's JUnit file marks as skipped both the tests that asked to be skipped
and those it could not start (a missing program, a failed fixture); only
the first kind counts as skipped here, the second as failed.
"""
import collections
import sys
import xml.etree.ElementTree as ElementTree

SKIP_MESSAGES = ("SKIP_RETURN_CODE", "SKIP_REGULAR_EXPRESSION")


def skip_reason(output):
    """The reason a skipped test gave: a line "Skipped: REASON", or the
    lines after googletest's "FILE:LINE: Skipped" up to a blank line or
    googletest's next "[ ... ]" line."""
    lines = output.splitlines()
    for n, line in enumerate(lines):
        if line.startswith("Skipped: "):
            return line[len("Skipped: "):].strip()
        if line.endswith(": Skipped"):
            reason = []
            for following in lines[n + 1:]:
                if not following.strip() or following.startswith("["):
                    break
                reason.append(following.strip())
            if reason:
                return " ".join(reason)
    return "no reason given"


def main():
    name, path = sys.argv[1], sys.argv[2]
    counts = collections.Counter()
    reasons = collections.Counter()
    not_run = []
    try:
        cases = ElementTree.parse(path).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        print(f"{name}: no test results ({error})")
        print(f"{name}: 0 passed, 0 failed, 0 skipped")
        return 1
    for case in cases:
        status = case.get("status")
        skipped = case.find("skipped")
        if status == "run":
            counts["passed"] += 1
        elif status == "notrun" and skipped is not None and \
                skipped.get("message", "").startswith(SKIP_MESSAGES):
            counts["skipped"] += 1
            reasons[skip_reason(case.findtext("system-out") or "")] += 1
        elif status == "disabled":
            counts["skipped"] += 1
            reasons["disabled in the build"] += 1
        else:
            counts["failed"] += 1
            if status == "notrun":
                not_run.append(case.get("name"))
    for test in not_run:
        print(f"{name}: {test} did not run")
    if counts["skipped"]:
        print(f"{name}: {counts['skipped']} skipped:")
        for reason, count in sorted(reasons.items()):
            print(f"  {count} because {reason}")
    print(f"{name}: {counts['passed']} passed, {counts['failed']} failed, {counts['skipped']} skipped")
    total = sum(counts.values())
    return 0 if total and not counts["failed"] else 1


if __name__ == "__main__":
    sys.exit(main())
