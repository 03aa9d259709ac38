#!/usr/bin/env python3
"""Each athlete form is stored once, in headless Chromium.

    browser_once.py REGDEMO [SCREENSHOT_PREFIX]

REGDEMO serves the test meet with its events on a loopback port (it prints
"port N" and "delete yes|no"). A class teacher adds an athlete, goes Back
and sends the form again; double-clicks 提交; sends one form twice at once
from the page's script; edits an athlete and sends the edit again after
Back; and adds two pupils of one name from two forms opened apart. Each
form stores once; a second sending is told that the form was stored.
Back with another pupil, or another name, typed over the form stores
nothing: the page names what the form stored, says that what was just
sent was not saved and how to add or change it, and done so, it stores.
An edit form sent after its athlete was deleted and a new pupil took his
id (in another tab) changes nobody and says so; an add form sent again
after its pupil was deleted stores him anew, once.
"""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # kzbrowser beside this file
from kzbrowser import (PATIENCE, check, delete_ticked, fill, finish, log_in, names, open_form, send,  # noqa: E402
                       session, wait_replaced)

STORED_BEFORE = "的这份报名表已经保存过，这次重复提交没有再保存。"
NOT_SAVED = "这份报名表已经保存过“%s”，刚才提交的“%s”没有保存。"
ADD_HOW = "如要添加新的运动员，请点下面的“添加男子运动员”重新打开报名表；如要修改“%s”，请点下面名单中的姓名。"
EDIT_HOW = "如要再修改，请点下面名单中该运动员的姓名重新打开报名表。"
LOST = ("打开这份报名表以后，“甲”已被删除或在别处改动过，刚才提交的内容没有保存，名单中的运动员都没有改动。"
        "“甲”可能已在别处改名为“乙”，也可能已被删除、“乙”是后来添加的；“乙”现在列在下面的男子名单中。"
        "如“乙”就是改名后的“甲”，请不要重复添加，如要修改，请点下面名单中“乙”的姓名重新打开报名表；"
        "如“甲”已被删除而仍要为其报名，请点下面的“添加男子运动员”重新打开报名表。")


def main():
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    with session(sys.argv[1], 1000) as (server, driver, base):
        server.stdout.readline()
        log_in(driver, base, "初一(1)班", "3517")
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))

        # Added, then Back and 提交 again: one pupil, and the page says so.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "张三", 0)
        send(driver)
        check(names(driver) == ["张三"], "after adding: %r" % names(driver))
        driver.back()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1" in d.current_url)
        check(driver.find_element(By.NAME, "T1").get_attribute("value") == "张三", "Back shows the form as sent")
        send(driver)
        body = driver.find_element(By.TAG_NAME, "body").text
        check("“张三”" + STORED_BEFORE in body, "Back and 提交: %r" % body[:200])
        check(names(driver) == ["张三"], "Back and 提交 stored nothing more: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_again.png")

        # Back once more, the next pupil typed over the form come back to,
        # 提交: not stored, and the page says so in words naming both.
        driver.back()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1" in d.current_url)
        fill(driver, "后退04下一个", 2)
        send(driver)
        body = driver.find_element(By.TAG_NAME, "body").text
        check((NOT_SAVED % ("张三", "后退04下一个")) + (ADD_HOW % "张三") in body, "another pupil on Back: %r" % body[:200])
        check(STORED_BEFORE not in body, "another pupil is not told saved")
        check(names(driver) == ["张三"], "another pupil on Back stored nothing: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_changed.png")
        # Done as the page says: the button opens the form anew, which stores.
        page = driver.find_element(By.TAG_NAME, "html")
        driver.find_element(By.NAME, "B3").click()
        wait_replaced(driver, page)
        WebDriverWait(driver, PATIENCE).until(lambda d: d.find_elements(By.NAME, "T1"))
        fill(driver, "后退04下一个", 2)
        send(driver)
        check(names(driver) == ["张三", "后退04下一个"], "the pupil on a form anew: %r" % names(driver))

        # A double click on 提交.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "李四", 0)
        page = driver.find_element(By.TAG_NAME, "html")
        driver.execute_script("var b=document.dd.B1;b.click();b.click();")
        wait_replaced(driver, page)
        WebDriverWait(driver, PATIENCE).until(lambda d: d.find_elements(By.NAME, "form1"))
        driver.get(base + "/VIEW")
        check(names(driver) == ["张三", "后退04下一个", "李四"], "a double click: %r" % names(driver))

        # One form sent twice at once (a resend racing the first). The
        # script posts the fields as UTF-8, so the name is one that reads
        # the same in CP936.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "Wang Wu", 1)
        statuses = driver.execute_async_script(
            "var done=arguments[arguments.length-1];var f=new FormData(document.dd);"
            "var body=new URLSearchParams();f.forEach(function(v,k){body.append(k,v);});"
            "var one=function(){return fetch('/ADD',{method:'POST',body:body.toString(),redirect:'manual',"
            "headers:{'Content-Type':'application/x-www-form-urlencoded'}}).then(function(r){return r.type+' '+r.status;});};"
            "Promise.all([one(),one()]).then(done,function(e){done(String(e));});")
        check(sorted(statuses) == ["basic 200", "opaqueredirect 0"], "two at once: %r" % statuses)
        driver.get(base + "/VIEW")
        check(names(driver) == ["张三", "后退04下一个", "李四", "WangWu"], "two at once stored one: %r" % names(driver))

        # An edit, Back, another name typed, 提交: changes nothing more, and
        # the page says the new name was not saved; the athlete's form opened
        # anew stores it.
        driver.find_element(By.LINK_TEXT, "张三").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1?id=" in d.current_url)
        fill(driver, "张三丰", 0)
        send(driver)
        driver.back()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1?id=" in d.current_url)
        fill(driver, "张三峰", 0)
        send(driver)
        body = driver.find_element(By.TAG_NAME, "body").text
        check((NOT_SAVED % ("张三丰", "张三峰")) + EDIT_HOW in body, "another name on Back: %r" % body[:200])
        check(names(driver) == ["张三丰", "后退04下一个", "李四", "WangWu"], "the edit sent again changed nothing: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_changed_edit.png")
        driver.find_element(By.LINK_TEXT, "张三丰").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1?id=" in d.current_url)
        fill(driver, "张三峰", 0)
        send(driver)
        check(names(driver) == ["张三峰", "后退04下一个", "李四", "WangWu"], "the edit on its form anew: %r" % names(driver))

        # Two forms opened apart with one name: two pupils.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "李四", 1)
        send(driver)
        check(names(driver) == ["张三峰", "后退04下一个", "李四", "WangWu", "李四"], "two pupils of one name: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_class.png")

        # 甲's edit form open in one tab; in another, 甲 deleted and 乙
        # added, who takes 甲's id (the meet's highest plus one). Sent, the
        # form changes nobody, and the page says what became of 甲.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "甲", 3)
        send(driver)
        editing = driver.current_window_handle
        driver.find_element(By.LINK_TEXT, "甲").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1?id=" in d.current_url)
        athlete = driver.current_url.rsplit("=", 1)[1]
        fill(driver, "甲改", 3)
        driver.switch_to.new_window("tab")
        driver.get(base + "/VIEW")
        delete_ticked(driver, athlete)
        open_form(driver, base, "/BAOMING1")
        fill(driver, "乙", 3)
        send(driver)
        link = driver.find_element(By.LINK_TEXT, "乙").get_attribute("href")
        check(link.endswith("?id=" + athlete), "乙 has 甲's id: %r" % link)
        driver.close()
        driver.switch_to.window(editing)
        send(driver)
        body = driver.find_element(By.TAG_NAME, "body").text
        check(LOST in body, "the edit of a deleted athlete: %r" % body[:300])
        check(names(driver)[-1] == "乙" and "甲改" not in names(driver), "乙 kept: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_lost.png")

        # Added, deleted, Back twice to the add form, 提交: he is stored
        # anew, and once.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "删后01", 3)
        send(driver)
        href = driver.find_element(By.LINK_TEXT, "删后01").get_attribute("href")
        delete_ticked(driver, href.rsplit("=", 1)[1])
        check("删后01" not in names(driver), "deleted: %r" % names(driver))
        driver.back()
        driver.back()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1" in d.current_url)
        send(driver)
        check(names(driver).count("删后01") == 1, "the add form sent again stores him anew: %r" % names(driver))
        driver.back()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1" in d.current_url)
        send(driver)
        body = driver.find_element(By.TAG_NAME, "body").text
        check("“删后01”" + STORED_BEFORE in body, "and once: %r" % body[:200])
        check(names(driver).count("删后01") == 1, "stored once: %r" % names(driver))

    return finish("browser once")


if __name__ == "__main__":
    sys.exit(main())
