#!/usr/bin/env python3
"""Every test says what it takes of the machine (kz_test_load): a core while
it computes, or one of the few waiting slots because it mostly waits (and a
LibreOffice slot when it starts LibreOffice). One that says neither would run
beside every other test in the test command, unbounded. One that starts
LibreOffice says its rough cost too: ctest starts the highest cost first, and
one with neither a cost nor a time recorded in the build folder (a fresh
clone) starts after every test that has one; the LibreOffice slots are few,
and a long one started last is left running alone at the end.
    check_load.py BUILD_DIR"""
import json
import subprocess
import sys

listed = subprocess.run(["ctest", "--show-only=json-v1"], cwd=sys.argv[1], check=True,
                        capture_output=True, text=True).stdout
undeclared = []
uncosted = []
for test in json.loads(listed)["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    groups = props.get("RESOURCE_GROUPS", [])
    takes = {r[".type"] for g in groups for r in g.get("requirements", [])}
    labels = props.get("LABELS", [])
    waits = "waits" in labels
    # A test takes a core, or says it waits and takes a waiting slot; one
    # that starts LibreOffice takes a LibreOffice slot besides.
    office = {"offices"} if "office" in labels else set()
    if takes != ({"waits"} if waits else {"cores"}) | office:
        undeclared.append(test["name"])
    elif office and "COST" not in props:
        uncosted.append(test["name"])
for name in undeclared:
    print(f"{name}: declares neither a core nor that it waits (kz_test_load)")
for name in uncosted:
    print(f"{name}: starts LibreOffice and declares no cost (kz_test_load COST)")
sys.exit(1 if undeclared or uncosted else 0)
