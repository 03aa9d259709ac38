#!/usr/bin/env python3
"""A class page left open deletes only the pupils as it showed them, in
headless Chromium: the page lists 甲, the meet's newest pupil; meanwhile 甲
is deleted elsewhere and 乙 added, who takes 甲's id (the meet's highest id
plus one). Ticked on the old page with 王五, 甲 is not deleted and neither
is 乙; 王五 is, and the page says which was not deleted and why.

    browser_shown.py FORMSDEMO [SCREENSHOT-PREFIX]
"""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # kzbrowser beside this file
from kzbrowser import PATIENCE, athlete_rows, check, finish, log_in, session, wait_replaced  # noqa: E402

NOTICE = ("已删除“王五”。以下勾选的运动员没有删除：“甲”原来的编号现在是下面男子名单中的“乙”"
          "（可能是“甲”已改名为“乙”，也可能“甲”已被删除、编号给了后来添加的“乙”）。"
          "请先在下面的名单中核对；如仍要删除，请在名单中重新勾选后再删除。")


def main():
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    with session(sys.argv[1], 900) as (server, driver, base):
        def tell(line):
            server.stdin.write(line + "\n")
            server.stdin.flush()
            return server.stdout.readline().split()

        added = tell("add 甲")
        log_in(driver, base, "初一(1)班", "3517")
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))
        names = [name for name, _ in athlete_rows(driver)]
        check(names[-1] == "甲", "the page lists 甲 last: %r" % names)

        # Elsewhere: 甲 deleted, 乙 added on his id.
        check(tell("delete " + added[1]) == ["deleted"], "甲 deleted elsewhere")
        check(tell("add 乙") == added, "乙 takes 甲's id")

        # The old page: 甲 and 王五 ticked, 删除所选运动员.
        for name in ("甲", "王五"):
            row = driver.find_element(By.XPATH, "//form[@name='form1']//tr[td/a[text()='%s']]" % name)
            row.find_element(By.NAME, "manc1").click()
        if shots:
            driver.save_screenshot(shots + "_ticked.png")
        page = driver.find_element(By.TAG_NAME, "html")
        driver.find_element(By.NAME, "B4").click()
        wait_replaced(driver, page)
        WebDriverWait(driver, PATIENCE).until(lambda d: d.find_elements(By.NAME, "form1"))
        body = driver.find_element(By.TAG_NAME, "body").text
        check(NOTICE in body, "the page says 甲 was not deleted and why: %r" % body[:400])
        red = driver.find_element(By.CSS_SELECTOR, "font[color='#FF0000']").text
        check(red == NOTICE, "the red first line: %r" % red)
        names = [name for name, _ in athlete_rows(driver)]
        check("乙" in names, "乙 stays: %r" % names)
        check("王五" not in names and "甲" not in names, "王五 deleted, 甲 not listed: %r" % names)
        check(names == ["张三", "李四", "乙"], "the class as it is now: %r" % names)
        if shots:
            driver.save_screenshot(shots + "_not_deleted.png")
    return finish("browser shown")


if __name__ == "__main__":
    sys.exit(main())
