#!/usr/bin/env python3
"""A class teacher logs in through headless Chromium and sees the class page.

    browser_login.py WEBDEMO [SCREENSHOT.png]

WEBDEMO serves the test meet on a loopback port (it prints "port N").
"""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # kzbrowser beside this file
from kzbrowser import PATIENCE, log_in, session  # noqa: E402

TITLE = "KZ运动会管理系统Web电子报名"


def main():
    failures = 0
    with session(sys.argv[1], 700) as (server, driver, base):

        # A wrong password: the page again, with the error line and the class kept.
        log_in(driver, base, "初一(2)班", "1234", TITLE)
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

        # Guessing: the fifth wrong password in a row locks this browser's
        # address out of the class, the right password too, for a minute.
        for guess in ("0000", "0001", "0002", "0003", "0004", "3517"):
            log_in(driver, base, "初一(3)班", guess, TITLE)
        body = driver.find_element(By.TAG_NAME, "body").text
        if "密码输入错误次数过多，请1分钟后再试！" not in body:
            failures += 1
            print("FAIL guessing: no lock line:", body)
        if len(sys.argv) > 2:
            driver.save_screenshot(sys.argv[2].replace(".png", "_locked.png"))
        # The lock is the class's: another class's teacher behind the same
        # address (a staff room) is let in while the address's own
        # allowance of wrong passwords lasts.
        log_in(driver, base, "初一(2)班", "3517", TITLE)
        if not driver.current_url.endswith("/VIEW"):
            failures += 1
            print("FAIL guessing: another class kept out:", driver.find_element(By.TAG_NAME, "body").text)
        server.stdin.write("later 2\n")
        server.stdin.flush()
        server.stdout.readline()

        # The right one: the class page, with the session cookie a token.
        log_in(driver, base, "初一(2)班", "3517", TITLE)
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))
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
    print("browser log-in: %d passed, %d failed" % (7 - failures if failures <= 7 else 0, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
