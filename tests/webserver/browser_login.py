#!/usr/bin/env python3
"""A class teacher logs in through headless Chromium and sees the class page.

    browser_login.py WEBDEMO [SCREENSHOT.png]

WEBDEMO serves the test meet on a loopback port (it prints "port N").
"""
import os
import shutil
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=900,700"):
        options.add_argument(flag)
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


def log_in(driver, base, label, password):
    driver.get(base + "/")
    assert driver.title == "KZ运动会管理系统Web电子报名", driver.title
    Select(driver.find_element(By.NAME, "D1")).select_by_visible_text(label)
    driver.find_element(By.NAME, "TP").send_keys(password)
    driver.find_element(By.NAME, "B1").click()


def main():
    server = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    profile = tempfile.mkdtemp(prefix="kz-chromium-")
    driver = None
    failures = 0
    try:
        port = int(server.stdout.readline().split()[1])
        base = "http://127.0.0.1:%d" % port
        driver = browser(profile)
        driver.set_page_load_timeout(30)

        # A wrong password: the page again, with the error line and the class kept.
        log_in(driver, base, "初一(2)班", "1234")
        body = driver.find_element(By.TAG_NAME, "body").text
        if "密码输入错误，请重输！" not in body:
            failures += 1
            print("FAIL wrong password: no error line:", body)
        if len(sys.argv) > 2:
            driver.save_screenshot(sys.argv[2].replace(".png", "_refused.png"))
        chosen = Select(driver.find_element(By.NAME, "D1")).first_selected_option.text
        if chosen != "初一(2)班":
            failures += 1
            print("FAIL wrong password: chosen class is", chosen)

        # The right one: the class page, with the session cookie a token.
        log_in(driver, base, "初一(2)班", "3517")
        WebDriverWait(driver, 10).until(lambda d: d.current_url.endswith("/VIEW"))
        shown = driver.find_element(By.NAME, "ldname").text
        if "初一(2)班 领队：" not in shown:
            failures += 1
            print("FAIL class page shows", repr(shown))
        cookie = driver.get_cookie("session")
        if not cookie or len(cookie["value"]) != 32:
            failures += 1
            print("FAIL session cookie", cookie)
        if len(sys.argv) > 2:
            driver.save_screenshot(sys.argv[2])
        # Reloading keeps the session (the icon request does not end it).
        driver.get(base + "/VIEW")
        if "初一(2)班 领队：" not in driver.find_element(By.NAME, "ldname").text:
            failures += 1
            print("FAIL the session did not survive a reload")
        # The log-in page ends it.
        driver.get(base + "/")
        driver.get(base + "/VIEW")
        if "用户登陆" not in driver.find_element(By.TAG_NAME, "body").text:
            failures += 1
            print("FAIL the log-in page did not end the session")
    finally:
        if driver:
            driver.quit()
        server.stdin.close()
        server.wait(timeout=10)
        shutil.rmtree(profile, ignore_errors=True)
    print("browser log-in: %d passed, %d failed" % (5 - failures if failures <= 5 else 0, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
