#!/usr/bin/env python3
"""A page or form left open acts only on the pupils as it showed them, in
headless Chromium. The class page lists 甲, the meet's newest pupil;
meanwhile 甲 is deleted elsewhere and 乙 added, who takes 甲's id (the meet's
highest id plus one). Ticked on the old page with 王五, 甲 is not deleted and
neither is 乙; 王五 is, and the page says which was not deleted and why.

Then a pupil who is not the newest, deleted elsewhere and added again under
his own name (a new id, his old one nobody's), is never entered twice nor
spoken of as gone: his edit form kept open stores nothing, his add form
sent again after Back stores nothing, and a class page kept from before
deletes nobody of him; each page sends the teacher to him in the list.

    browser_shown.py FORMSDEMO [SCREENSHOT-PREFIX]
"""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # kzbrowser beside this file
from kzbrowser import (PATIENCE, check, delete_ticked, fill, finish, log_in, names, open_form, send,  # noqa: E402
                       session, wait_replaced)

NOTICE = ("已删除“王五”。以下勾选的运动员没有删除：“甲”可能已在别处改名为“乙”，也可能已被删除、“乙”是后来添加的；"
          "“乙”现在列在下面的男子名单中。"
          "如“乙”就是改名后的“甲”而仍要删除，请在下面的名单中勾选“乙”后再删除。")
AGAIN = "已被删除后又重新添加，现在列在下面的男子名单中"
NOT_SAVED = "，刚才提交的内容没有保存，名单中的运动员都没有改动。"
CHECK_FIRST = "请先在下面的名单中核对，不要重复添加“%s”；如要修改，请点名单中运动员的姓名重新打开报名表。"
EDIT_AGAIN = "打开这份报名表以后，“甲”" + AGAIN + NOT_SAVED + CHECK_FIRST % "甲"
BACK_AGAIN = "这份报名表保存过的“戊”" + AGAIN + NOT_SAVED + CHECK_FIRST % "戊"
DELETE_AGAIN = ("以下勾选的运动员没有删除：“甲”" + AGAIN +
                "。请先在下面的名单中核对；如仍要删除，请在名单中重新勾选后再删除。")


TWIN = "下面男子名单中的“甲”可能是另一名同名的学生。"
TWIN_DELETED = "“甲”此前已在别处被删除；" + TWIN
TWIN_EDIT = ("打开这份报名表以后，“甲”已被删除" + NOT_SAVED + TWIN +
             "如仍要为“甲”报名，请点下面的“添加男子运动员”重新打开报名表。")


def red_line(driver):
    """The class page's red first line."""
    return driver.find_element(By.CSS_SELECTOR, "font[color='#FF0000']").text


def long_jump(driver):
    """The number of the athlete form's box of 跳远 (meet event 2), which has room."""
    return [b.get_attribute("value") for b in driver.find_elements(By.NAME, "C1")].index("2")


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
        check(names(driver)[-1] == "甲", "the page lists 甲 last: %r" % names(driver))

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
        check(red_line(driver) == NOTICE, "the red first line: %r" % red_line(driver))
        listed = names(driver)
        check("乙" in listed, "乙 stays: %r" % listed)
        check("王五" not in listed and "甲" not in listed, "王五 deleted, 甲 not listed: %r" % listed)
        check(listed == ["张三", "李四", "乙"], "the class as it is now: %r" % listed)
        if shots:
            driver.save_screenshot(shots + "_not_deleted.png")

        # 甲's edit form open, 甲改 typed; elsewhere 甲 deleted and added
        # again after 丁 (a new id). Sent: nobody changed, and the page sends
        # the teacher to 甲 in the list.
        jia = tell("add 甲")[1]
        ding = tell("add 丁")[1]
        open_form(driver, base, "/BAOMING1?id=" + jia)
        fill(driver, "甲改", long_jump(driver))
        check(tell("delete " + jia) == ["deleted"], "甲 deleted elsewhere")
        check(tell("add 甲")[1] != jia, "甲 added again under a new id")
        send(driver)
        check(red_line(driver) == EDIT_AGAIN, "the edit form of 甲 added again: %r" % red_line(driver))
        check(names(driver) == ["张三", "李四", "乙", "丁", "甲"], "甲 once, not changed: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_edit_again.png")

        # 戊 added on the add form; elsewhere 己 added, 戊 deleted and added
        # again (and 丁 deleted: the class has room for a second 戊). Back
        # and 提交: no second 戊.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "戊", long_jump(driver))
        send(driver)
        wu = driver.find_element(By.LINK_TEXT, "戊").get_attribute("href").rsplit("=", 1)[1]
        tell("add 己")
        check(tell("delete " + ding) == ["deleted"], "丁 deleted elsewhere")
        check(tell("delete " + wu) == ["deleted"], "戊 deleted elsewhere")
        tell("add 戊")
        driver.back()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1" in d.current_url)
        send(driver)
        check(red_line(driver) == BACK_AGAIN, "the add form of 戊 sent again: %r" % red_line(driver))
        listed = names(driver)
        check(listed == ["张三", "李四", "乙", "甲", "己", "戊"], "戊 once: %r" % listed)
        if shots:
            driver.save_screenshot(shots + "_back_again.png")

        # This page kept; elsewhere 甲 deleted and added again. 甲 ticked and
        # deleted on it: the new 甲 stays, and the page says where he is.
        jia = driver.find_element(By.LINK_TEXT, "甲").get_attribute("href").rsplit("=", 1)[1]
        check(tell("delete " + jia) == ["deleted"], "甲 deleted elsewhere again")
        tell("add 甲")
        delete_ticked(driver, jia)
        check(red_line(driver) == DELETE_AGAIN, "the delete of 甲 added again: %r" % red_line(driver))
        check(names(driver).count("甲") == 1, "the new 甲 stays: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_delete_again.png")

        # Two pupils of one name: a second 甲 added elsewhere, the page
        # shown anew with both. Elsewhere the first 甲 deleted; ticked and
        # deleted on this page: nothing deleted, and the other 甲 is named
        # as possibly another child, never as the first.
        first = driver.find_element(By.LINK_TEXT, "甲").get_attribute("href").rsplit("=", 1)[1]
        second = tell("add 甲")[1]
        driver.get(base + "/VIEW")
        WebDriverWait(driver, PATIENCE).until(lambda d: d.find_elements(By.NAME, "form1"))
        check(names(driver).count("甲") == 2, "both 甲 listed: %r" % names(driver))
        check(tell("delete " + first) == ["deleted"], "the first 甲 deleted elsewhere")
        delete_ticked(driver, first)
        check(red_line(driver) == TWIN_DELETED, "the delete of the first 甲: %r" % red_line(driver))
        check(names(driver).count("甲") == 1, "the other 甲 stays: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_twin_delete.png")

        # A third 甲 added elsewhere; the second 甲's edit form open, 甲改
        # typed; elsewhere the second 甲 deleted. Sent: nobody changed, the
        # third 甲 named as possibly another child.
        tell("add 甲")
        open_form(driver, base, "/BAOMING1?id=" + second)
        fill(driver, "甲改", long_jump(driver))
        check(tell("delete " + second) == ["deleted"], "the second 甲 deleted elsewhere")
        send(driver)
        check(red_line(driver) == TWIN_EDIT, "the edit form of the second 甲: %r" % red_line(driver))
        check(names(driver).count("甲") == 1 and "甲改" not in names(driver), "the third 甲 unchanged: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_twin_edit.png")
    return finish("browser shown")


if __name__ == "__main__":
    sys.exit(main())
