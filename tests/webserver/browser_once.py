#!/usr/bin/env python3
"""Each athlete form is stored once, in headless Chromium.

    browser_once.py REGDEMO [SCREENSHOT_PREFIX]

REGDEMO serves the test meet with its events on a loopback port (it prints
"port N" and "delete yes|no"). A class teacher adds an athlete, goes Back
and sends the form again; double-clicks 提交; sends one form twice at once
from the page's script; edits an athlete and sends the edit again after
Back; and adds two pupils of one name from two forms opened apart. Each
form stores once; a second sending is told that the form was stored.
"""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # kzbrowser beside this file
from kzbrowser import athlete_rows, check, finish, log_in, session, wait_replaced  # noqa: E402

STORED_BEFORE = "的这份报名表已经保存过，这次重复提交没有再保存。"


def names(driver):
    """The names of the men's block of the class page, in order."""
    return [name for name, _ in athlete_rows(driver)]


def open_form(driver, base, path):
    driver.get(base + path)
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.NAME, "T1"))


def fill(driver, name, box):
    field = driver.find_element(By.NAME, "T1")
    field.clear()
    field.send_keys(name)
    boxes = driver.find_elements(By.NAME, "C1")
    for b in boxes:
        if b.is_selected():
            b.click()
    boxes[box].click()


def send(driver):
    page = driver.find_element(By.TAG_NAME, "html")
    driver.find_element(By.NAME, "B1").click()
    wait_replaced(driver, page)
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.NAME, "form1"))


def main():
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    with session(sys.argv[1], 1000) as (server, driver, base):
        server.stdout.readline()
        log_in(driver, base, "初一(1)班", "3517")
        WebDriverWait(driver, 10).until(lambda d: d.current_url.endswith("/VIEW"))

        # Added, then Back and 提交 again: one pupil, and the page says so.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "张三", 0)
        send(driver)
        check(names(driver) == ["张三"], "after adding: %r" % names(driver))
        driver.back()
        WebDriverWait(driver, 10).until(lambda d: "/BAOMING1" in d.current_url)
        check(driver.find_element(By.NAME, "T1").get_attribute("value") == "张三", "Back shows the form as sent")
        send(driver)
        body = driver.find_element(By.TAG_NAME, "body").text
        check("“张三”" + STORED_BEFORE in body, "Back and 提交: %r" % body[:200])
        check(names(driver) == ["张三"], "Back and 提交 stored nothing more: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_again.png")

        # A double click on 提交.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "李四", 0)
        page = driver.find_element(By.TAG_NAME, "html")
        driver.execute_script("var b=document.dd.B1;b.click();b.click();")
        wait_replaced(driver, page)
        WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.NAME, "form1"))
        driver.get(base + "/VIEW")
        check(names(driver) == ["张三", "李四"], "a double click: %r" % names(driver))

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
        check(names(driver) == ["张三", "李四", "WangWu"], "two at once stored one: %r" % names(driver))

        # An edit sent again after Back changes nothing more.
        driver.find_element(By.LINK_TEXT, "张三").click()
        WebDriverWait(driver, 10).until(lambda d: "/BAOMING1?id=" in d.current_url)
        fill(driver, "张三丰", 0)
        send(driver)
        driver.back()
        WebDriverWait(driver, 10).until(lambda d: "/BAOMING1?id=" in d.current_url)
        fill(driver, "张三峰", 0)
        send(driver)
        body = driver.find_element(By.TAG_NAME, "body").text
        check("“张三峰”" + STORED_BEFORE in body, "an edit sent again: %r" % body[:200])
        check(names(driver) == ["张三丰", "李四", "WangWu"], "the edit sent again changed nothing: %r" % names(driver))

        # Two forms opened apart with one name: two pupils.
        open_form(driver, base, "/BAOMING1")
        fill(driver, "李四", 1)
        send(driver)
        check(names(driver) == ["张三丰", "李四", "WangWu", "李四"], "two pupils of one name: %r" % names(driver))
        if shots:
            driver.save_screenshot(shots + "_class.png")

    return finish("browser once")


if __name__ == "__main__":
    sys.exit(main())
