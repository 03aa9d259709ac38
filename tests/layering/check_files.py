#!/usr/bin/env python3
"""Each test of a folder's program runs the tests written in its own files,
all of them and no other: a test that ran another file's cases, or lost some
of its own, would pass or fail for the wrong file.
usage: check_files.py BUILD_DIR"""
import json
import os
import re
import subprocess
import sys

build = sys.argv[1]
listing = json.loads(subprocess.check_output(["ctest", "--show-only=json-v1"], cwd=build))
# The project's tests are TEST and TEST_F; a parameterised one would be named
# here as written in none of its files.
declared = re.compile(r"^\s*(?:TEST|TEST_F)\(\s*(\w+),\s*(\w+)\)", re.M)


def written(files, folder):
    cases = set()
    for name in files:
        with open(os.path.join(folder, name), encoding="utf-8") as source:
            cases |= set(declared.findall(source.read()))
    return cases


def listed(command, environment):
    env = dict(os.environ)
    env.update(environment)
    # The whole list: sharding would split it.
    env.pop("GTEST_TOTAL_SHARDS", None)
    env.pop("GTEST_SHARD_INDEX", None)
    out = subprocess.run(command + ["--gtest_list_tests"], env=env, capture_output=True, text=True,
                         timeout=120)
    if out.returncode != 0:
        return None
    cases, suite = set(), None
    for line in out.stdout.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.strip().rstrip(".")
        else:
            cases.add((suite, line.strip()))
    return cases


status = checked = 0
seen = set()
for test in listing["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = dict(item.split("=", 1) for item in props.get("ENVIRONMENT", []))
    files = [f for f in env.get("KZ_TEST_FILES", "").split(",") if f]
    if not files:
        continue
    command = test["command"]
    # A test run on several screens or in parts lists the same tests each time.
    if (tuple(command), tuple(files)) in seen:
        continue
    seen.add((tuple(command), tuple(files)))
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                          os.path.basename(os.path.dirname(command[0])))
    got = listed(command, env)
    if got is None:
        print(f"{test['name']}: {command[0]} does not list its tests")
        status = 1
        continue
    want = written(files, folder)
    if got != want:
        print(f"{test['name']} ({', '.join(files)}):")
        for case in sorted(got - want):
            print(f"  runs {case[0]}.{case[1]}, written in none of its files")
        for case in sorted(want - got):
            print(f"  leaves out {case[0]}.{case[1]}")
        status = 1
    checked += 1
if checked == 0:
    print("no test of a folder's program found")
    status = 1
if status == 0:
    print(f"{checked} tests (each screen and part aside) each run the tests of their own files")
sys.exit(status)
