#!/usr/bin/env python3
"""The class page's forms through headless Chromium: a page of another site
that posts the leader names with the teacher's cookie, deleting athletes,
changing the password and logging in with the new one, the read-only page
once registration has closed, and the administrator's pages.

    browser_forms.py FORMSDEMO [SCREENSHOT-PREFIX]

FORMSDEMO serves the test meet with its athletes on a loopback port.
"""
import os
import sys
import time

from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # kzbrowser beside this file
from kzbrowser import PATIENCE, log_in, session, wait_replaced  # noqa: E402

failures = 0
passes = 0


def check(ok, what):
    global failures, passes
    if ok:
        passes += 1
    else:
        failures += 1
        print("FAIL", what)


def alert_text(driver):
    alert = WebDriverWait(driver, PATIENCE).until(lambda d: d.switch_to.alert)
    text = alert.text
    alert.accept()
    return text


def body(driver):
    # A page being replaced (the count-down's jump back to the class page)
    # can drop the element between finding it and reading it: read the new
    # page's body then.
    for _ in range(50):
        try:
            return driver.find_element(By.TAG_NAME, "body").text
        except (NoSuchElementException, StaleElementReferenceException):
            time.sleep(0.1)
    return driver.find_element(By.TAG_NAME, "body").text


def main():
    shots = sys.argv[2] if len(sys.argv) > 2 else None

    def shot(driver, name):
        if shots:
            driver.save_screenshot(shots + name + ".png")

    with session(sys.argv[1], 800) as (server, driver, base):
        def tell(line):
            server.stdin.write(line + "\n")
            server.stdin.flush()
            return server.stdout.readline().split()

        log_in(driver, base, "初一(1)班", "3517")
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))

        # A page of another site, opened just after the log-in, posts new
        # leader names with the teacher's cookie: refused, nothing stored.
        other = tell("site")
        check(other[0] == "site" and int(other[1]) > 0, "the other site serves: %s" % other)
        driver.get("http://127.0.0.1:%s/" % other[1])
        WebDriverWait(driver, PATIENCE).until(lambda d: "此表单来自其他网站的网页" in body(d))
        check("已拒绝，未做任何修改" in body(driver), "the refusal says nothing was changed")
        shot(driver, "_cross_site")
        driver.get(base + "/VIEW")
        check(driver.find_element(By.NAME, "TL").get_attribute("value") == "", "the leader names are not stored")
        check("张三" in body(driver), "the teacher is still logged in")

        # Deleting: the page's own check first, then two ticked men.
        check("张三" in body(driver) and "李四" in body(driver), "the class page lists the athletes")
        shot(driver, "_before_delete")
        driver.find_element(By.NAME, "B7").click()
        check(alert_text(driver) == "请勾选需要删除的女运动员!", "nothing ticked: the page's alert")
        for box in driver.find_elements(By.NAME, "manc1"):
            if box.get_attribute("value").split(".")[0] in ("1", "2"):
                box.click()
        driver.find_element(By.NAME, "B4").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: "张三" not in body(d))
        text = body(driver)
        check("李四" not in text and "王五" in text and "赵六" in text, "two men deleted, the others kept")
        shot(driver, "_after_delete")

        # The password: the page's checks, then a change.
        driver.find_element(By.LINK_TEXT, "修改密码").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/PASS"))
        driver.find_element(By.NAME, "pold").send_keys("a+")
        check(alert_text(driver) == "只能输入字母和数字！", "a sign in a password field: the page's alert")
        check(driver.find_element(By.NAME, "pold").get_attribute("value") == "a", "the sign taken out again")
        driver.find_element(By.NAME, "pold").clear()
        driver.find_element(By.NAME, "pold").send_keys("3517")
        driver.find_element(By.NAME, "pnew1").send_keys("Neu42")
        driver.find_element(By.NAME, "pnew2").send_keys("Neu43")
        driver.find_element(By.NAME, "B1").click()
        check(alert_text(driver) == "两次输入的新密码不一样，请重输！", "different new passwords: the page's alert")
        driver.find_element(By.NAME, "pnew2").clear()
        driver.find_element(By.NAME, "pnew2").send_keys("Neu42")
        shot(driver, "_password_form")
        driver.find_element(By.NAME, "B1").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: "密码修改成功" in body(d))
        check(driver.find_element(By.NAME, "B1").get_attribute("disabled") is not None, "the form is disabled")
        shot(driver, "_password_changed")
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW") and "王五" in body(d))
        check(True, "back on the class page after the count")

        # Logged out: the old password no more, the new one at once.
        page = driver.find_element(By.TAG_NAME, "html")
        driver.find_element(By.LINK_TEXT, "退出报名").click()
        # The log-out must have been answered before the next page is asked
        # for, which would otherwise cancel it.
        wait_replaced(driver, page)
        log_in(driver, base, "初一(1)班", "3517")
        check("密码输入错误，请重输！" in body(driver), "the old password is refused")
        log_in(driver, base, "初一(1)班", "Neu42")
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))
        check("王五" in body(driver), "logged in with the new password")

        # Registration closes: the same page, read-only.
        check(tell("close") == ["closed"], "a round stored")
        driver.get(base + "/VIEW")
        check("运动会报名已截止，您不能再修改报名信息！" in body(driver), "the closed page's line")
        disabled = [name for form, names in (("ldname", ["B1"]), ("form1", ["B3", "B4", "B5"]),
                                             ("form2", ["B6", "B7", "B8"]))
                    for name in names
                    if driver.find_element(By.CSS_SELECTOR, 'form[name="%s"] [name="%s"]' % (form, name))
                    .get_attribute("disabled") is not None]
        check(disabled == ["B1", "B3", "B4", "B5", "B6", "B7", "B8"], "every button disabled: %s" % disabled)
        shot(driver, "_closed")
        page = driver.find_element(By.TAG_NAME, "html")
        driver.find_element(By.LINK_TEXT, "王五").click()
        wait_replaced(driver, page)
        check("运动会报名已截止" in body(driver), "an athlete's link leads back to the closed page")

        # The operator's pages: with a class session the closed page still
        # answers; the operator's own browser has none.
        key = tell("key")[1]
        driver.get(base + "/ADMIN?B=" + key)
        check("运动会报名已截止" in body(driver), "a class session gets the closed page")
        driver.delete_all_cookies()
        driver.get(base + "/ADMIN?B=" + key)
        check("报名详细列表：" in body(driver) and "王五" in body(driver), "the entries page")
        shot(driver, "_admin_entries")
        driver.get(base + "/ADMIN?P=" + key)
        check("密码：Neu42" in body(driver), "the passwords page shows the new password")
        shot(driver, "_admin_passwords")
    print("browser forms: %d passed, %d failed" % (passes, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
