#!/usr/bin/env python3
"""A class teacher registers athletes in headless Chromium while a flood of
half-sent requests, larger than the server's bound, churns against it.

    browser_flood.py FLOODDEMO

FLOODDEMO (kz_webflooddemo) serves the test meet while its flood runs. Four
floods: the bytes being read always full at the server's own bounds;
2,000 addresses x 1 at the bound a hard open-files limit of 1,024 gives
(384); 60 addresses x 8 connections that send nothing at that bound
(Chromium sends a request anew when a connection it opened ahead is closed
unused); and 2,000 addresses x 1 trickling 16,000-byte forms at 1 KB/s at
that bound (Chromium's heads, 600 to 750 bytes, take two reads: no page is
refused as busy). In each the teacher logs in, adds three athletes to the class
through the form and opens every page: each page comes, and every athlete
is stored. (The floods are full size, the athletes fewer, so that the test
takes tens of seconds on a busy machine.)
"""
import os
import shutil
import subprocess
import sys
import tempfile

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # kzbrowser beside this file
from kzbrowser import PATIENCE, athlete_rows, check, chromium, finish, log_in  # noqa: E402

def on_page(driver, ending):
    """Waits for the page whose address ends so; false when another came."""
    try:
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.split("?")[0].endswith(ending))
        return True
    except Exception:  # noqa: BLE001 - a page that never came is the failure
        return False


def add(driver, name, event):
    """The class page's add button, the form, its name and one event, sent."""
    driver.find_element(By.NAME, "B3").click()
    if not on_page(driver, "/BAOMING1"):
        return "no form: " + driver.find_element(By.TAG_NAME, "body").text[:60]
    driver.find_element(By.NAME, "T1").send_keys(name)
    for box in driver.find_elements(By.NAME, "C1"):
        label = driver.execute_script("var n=arguments[0].nextSibling;return n?n.textContent:'';", box).strip()
        if label == event:
            box.click()
    driver.find_element(By.NAME, "B1").click()
    if not on_page(driver, "/VIEW"):
        return "no class page after adding: " + driver.find_element(By.TAG_NAME, "body").text[:60]
    return None


def flood(driver, program, shape, bound, cls):
    what = "%s flood%s" % (shape, ", bound %s" % bound if bound else "")
    server = subprocess.Popen([program, shape] + ([bound] if bound else []), stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    try:
        port = int(server.stdout.readline().split()[1])
        check(port > 0, "%s: the demo did not start" % what)
        if not port:
            return
        base = "http://127.0.0.1:%d" % port
        label = "初一(%d)班" % cls
        log_in(driver, base, label, "3517")
        stored = 0
        if on_page(driver, "/VIEW"):
            for i, event in enumerate(("100米", "100米", "跳远")):
                name = "洪%d%d" % (cls, i)
                problem = add(driver, name, event)
                check(problem is None, "%s: adding %s: %s" % (what, name, problem))
            driver.get(base + "/VIEW")
            listed = [name for name, _ in athlete_rows(driver)] if on_page(driver, "/VIEW") else []
            stored = len([n for n in listed if n.startswith("洪%d" % cls)])
            check(stored == 3, "%s: %s lists %r" % (what, label, listed))
        else:
            check(False, "%s: the log-in of %s: %r" % (what, label, driver.find_element(By.TAG_NAME, "body").text[:60]))
        server.stdin.write("churn\n")
        server.stdin.flush()
        churned = int(server.stdout.readline())
        print("%s: %d of 3 athletes stored; the flood's connections answered or dropped: %d" % (what, stored, churned))
    finally:
        server.stdin.close()
        server.wait(timeout=30)


def main():
    # Chromium starts before either flood: one browser for both.
    profile = tempfile.mkdtemp(prefix="kz-chromium-")
    driver = None
    try:
        driver = chromium(profile, 1000)
        flood(driver, sys.argv[1], "large", None, 1)
        flood(driver, sys.argv[1], "small", "384", 2)
        flood(driver, sys.argv[1], "idle", "384", 3)
        flood(driver, sys.argv[1], "trickled", "384", 1)
    finally:
        if driver:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    return finish("browser flood")


if __name__ == "__main__":
    sys.exit(main())
