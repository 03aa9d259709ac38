#!/usr/bin/env python3
"""A teacher of two classes works in two tabs of one headless Chromium.

    browser_tabs.py REGDEMO [SCREENSHOT_PREFIX]

REGDEMO serves the test meet with its events on a loopback port (it prints
"port N" and "delete yes|no"). The teacher opens 初一(3)'s athlete form, logs
in to 初一(1) in a second tab and sends the first tab's form: it is answered
with the log-in page naming 初一(1) as the class the browser is logged in to
and saying that nothing was stored, and nothing is, in either class; the
second tab goes on. Then a form is sent after the log-in page was opened in
the other tab: the log-in page says that the log-in has lapsed and nothing
was stored.
"""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # kzbrowser beside this file
from kzbrowser import PATIENCE, check, finish, log_in, session, wait_replaced  # noqa: E402

def body(driver):
    return driver.find_element(By.TAG_NAME, "body").text


def fill_form(driver, base, name):
    """The men's athlete form of the tab's class: NAME typed, 100米 ticked."""
    driver.get(base + "/BAOMING1")
    driver.find_element(By.NAME, "T1").send_keys(name)
    for box in driver.find_elements(By.NAME, "C1"):
        label = driver.execute_script("var n=arguments[0].nextSibling;return n?n.textContent:'';", box).strip()
        if label == "100米":
            box.click()


def send_form(driver):
    page = driver.find_element(By.TAG_NAME, "html")
    driver.find_element(By.NAME, "B1").click()
    wait_replaced(driver, page)


def class_page(driver, base):
    driver.get(base + "/VIEW")
    return body(driver)


def main():
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    with session(sys.argv[1], 900) as (server, driver, base):
        server.stdout.readline()  # "delete yes|no"

        # Tab one: 初一(3)'s form, typed in.
        log_in(driver, base, "初一(3)班", "3517")
        first = driver.current_window_handle
        fill_form(driver, base, "甲乙")
        # Tab two: a log-in to 初一(1).
        driver.switch_to.new_window("tab")
        second = driver.current_window_handle
        log_in(driver, base, "初一(1)班", "3517")
        check("初一(1)班 领队：" in class_page(driver, base), "the second tab's class page")

        # Tab one's form is sent with 初一(1)'s cookie.
        driver.switch_to.window(first)
        send_form(driver)
        text = body(driver)
        check("用户登陆" in text and "此浏览器已改为登录初一(1)班，刚才提交的内容没有保存，请重新登录后再提交。" in text,
              "the first tab's answer: %r" % text)
        chosen = Select(driver.find_element(By.NAME, "D1")).first_selected_option.text
        check(chosen == "初一(3)班", "the form's class is chosen: %r" % chosen)
        if shots:
            driver.save_screenshot(shots + "_other_class.png")

        # Stored nowhere; the second tab is still logged in to 初一(1).
        driver.switch_to.window(second)
        text = class_page(driver, base)
        check("初一(1)班 领队：" in text and "甲乙" not in text, "初一(1) after the refused form: %r" % text)
        driver.switch_to.window(first)
        log_in(driver, base, "初一(3)班", "3517")
        text = class_page(driver, base)
        check("初一(3)班 领队：" in text and "甲乙" not in text, "初一(3) after the refused form: %r" % text)

        # 初一(3)'s form again, and the log-in page opened in the other tab
        # meanwhile: the browser's cookie is the log-in page's.
        fill_form(driver, base, "丙丁")
        driver.switch_to.window(second)
        driver.get(base + "/")
        driver.switch_to.window(first)
        send_form(driver)
        text = body(driver)
        check("用户登陆" in text and "登录已失效，刚才提交的内容没有保存，请重新登录后再提交。" in text,
              "the form after the log-in page: %r" % text)
        if shots:
            driver.save_screenshot(shots + "_lapsed.png")
        log_in(driver, base, "初一(3)班", "3517")
        text = class_page(driver, base)
        check("丙丁" not in text, "the form after the log-in page stored nothing: %r" % text)

        # And a form of the class the browser is logged in to is stored.
        fill_form(driver, base, "戊己")
        send_form(driver)
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))
        check("戊己" in body(driver), "the class's own form is stored")
    return finish("browser tabs")


if __name__ == "__main__":
    sys.exit(main())
