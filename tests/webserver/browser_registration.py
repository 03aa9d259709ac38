#!/usr/bin/env python3
"""A class teacher registers athletes through the forms in headless Chromium.

    browser_registration.py REGDEMO [SCREENSHOT_PREFIX]

REGDEMO serves the test meet with its events on a loopback port (it prints
"port N" and "delete yes|no"). The teacher adds an athlete whose name needs
escaping and a character CP936 lacks, renames him 刘䶮 (䶮: GBK bytes the
browser sends, which CP936 lacks), is stopped by the page's script when a
box breaks the limit, is refused by the server when the script is taken out
of the way, and deletes the athlete when the server has the delete forms'
routes. When newer log-ins of the class end the session while the teacher
fills a form in, the add is answered with the log-in page saying that it was
not stored.
"""
import http.client
import os
import sys

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # kzbrowser beside this file
from kzbrowser import PATIENCE, athlete_rows, check, finish, log_in, session, wait_replaced  # noqa: E402

NAME = '张<三>&"한'
# 䶮 is in GBK's row FE50-FEA0, which CP936 lacks: Chromium sends FE 9F.
EDITED = "刘䶮"
def boxes(driver):
    """The event boxes of the athlete form by their label."""
    out = {}
    for box in driver.find_elements(By.NAME, "C1"):
        label = driver.execute_script(
            "var n=arguments[0].nextSibling;return n?n.textContent:'';", box).strip()
        out[label] = box
    return out


def alert_text(driver):
    try:
        WebDriverWait(driver, PATIENCE).until(lambda d: d.switch_to.alert)
        alert = driver.switch_to.alert
        text = alert.text
        alert.accept()
        return text
    except (NoAlertPresentException, Exception):  # noqa: B014 - a missing alert is the failure
        return None


def log_in_elsewhere(base, value, times):
    """TIMES log-ins of the class VALUE ("1%2C1") from this address, as
    another browser behind it would send them."""
    host, port = base[len("http://"):].split(":")
    form = "D1=%s&TP=3517&PS=1&B1=%%CC%%E1%%BD%%BB" % value
    for _ in range(times):
        connection = http.client.HTTPConnection(host, int(port), timeout=10)
        connection.request("POST", "/LOGIN", form, {"Content-Type": "application/x-www-form-urlencoded"})
        status = connection.getresponse().status
        connection.close()
        check(status == 301, "a log-in from elsewhere: %d" % status)


def main():
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    with session(sys.argv[1], 1000) as (server, driver, base):
        can_delete = server.stdout.readline().split()[1] == "yes"

        log_in(driver, base, "初一(1)班", "3517")
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))

        # Adding: the form from the class page's button.
        driver.find_element(By.NAME, "B3").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1" in d.current_url)
        if shots:
            driver.save_screenshot(shots + "_form.png")
        driver.find_element(By.NAME, "T1").send_keys(NAME)
        b = boxes(driver)
        check(set(b) == {"跳远", "铅球", "100米", "4x100米接力-团体赛", "男女混合接力-团体赛(男女混合)", "三项全能"},
              "the men's boxes: %s" % sorted(b))
        b["100米"].click()
        b["跳远"].click()
        b["4x100米接力-团体赛"].click()
        # A third individual event breaks the limit: the script unticks it.
        b["铅球"].click()
        text = alert_text(driver)
        check(text == "运动员每人单项限报2项，不能再报其他项目。", "the script's refusal: %r" % text)
        check(not boxes(driver)["铅球"].is_selected(), "the refused box stays unticked")
        driver.find_element(By.NAME, "B1").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))
        rows = athlete_rows(driver)
        check(rows == [(NAME, "跳远 100米 4x100米接力")], "after adding: %r" % rows)
        if shots:
            driver.save_screenshot(shots + "_class.png")

        # Editing: the name's link opens his form with his entries ticked.
        driver.find_element(By.LINK_TEXT, NAME).click()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1?id=1" in d.current_url)
        field = driver.find_element(By.NAME, "T1")
        check(field.get_attribute("value") == NAME, "the edit form's name: %r" % field.get_attribute("value"))
        b = boxes(driver)
        ticked = sorted(k for k, v in b.items() if v.is_selected())
        check(ticked == sorted(["100米", "跳远", "4x100米接力-团体赛"]), "ticked on editing: %r" % ticked)
        field.clear()
        field.send_keys(EDITED)
        b["100米"].click()  # off
        b["三项全能"].click()
        driver.find_element(By.NAME, "B1").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))
        rows = athlete_rows(driver)
        check(rows == [(EDITED, "跳远 4x100米接力 三项全能 (未报满)")], "after editing: %r" % rows)

        # Past the script: a forged choice of three individual events.
        driver.get(base + "/BAOMING1?id=1")
        driver.execute_script(
            "document.dd.B1.onclick=null;"
            "var c=document.getElementsByName('C1');for(var i=0;i<c.length;i++)c[i].checked=false;"
            "c[0].checked=true;c[1].checked=true;c[2].checked=true;")
        driver.find_element(By.NAME, "B1").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/ADD"))
        body = driver.find_element(By.TAG_NAME, "body").text
        check("超出每人限报" in body, "the server's refusal: %r" % body)
        driver.get(base + "/VIEW")
        rows = athlete_rows(driver)
        check(rows == [(EDITED, "跳远 4x100米接力 三项全能 (未报满)")], "the refusal stored nothing: %r" % rows)

        if can_delete:
            driver.find_element(By.CSS_SELECTOR, "input[name=manc1][value^='1.']").click()
            # The page is /VIEW before the delete and after it: the one shown
            # before must be gone first, or its rows are read as it goes.
            page = driver.find_element(By.TAG_NAME, "html")
            driver.find_element(By.NAME, "B4").click()
            wait_replaced(driver, page)
            WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))
            WebDriverWait(driver, PATIENCE).until(lambda d: d.find_elements(By.NAME, "form1"))
            check(athlete_rows(driver) == [], "after deleting: %r" % athlete_rows(driver))
        else:
            print("delete: the server has no /DEL1 route on this branch; adding and editing tested")
        # The session ends while the teacher fills a form in (newer log-ins
        # of the class from this address): the add is answered with the
        # log-in page saying that nothing was stored, and nothing is.
        before = athlete_rows(driver)
        driver.find_element(By.NAME, "B3").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: "/BAOMING1" in d.current_url)
        driver.find_element(By.NAME, "T1").send_keys("王五")
        boxes(driver)["跳远"].click()
        log_in_elsewhere(base, "1%2C1", 4)
        driver.find_element(By.NAME, "B1").click()
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/ADD"))
        body = driver.find_element(By.TAG_NAME, "body").text
        check("用户登陆" in body and "登录已失效，刚才提交的内容没有保存，请重新登录后再提交。" in body,
              "the lapsed add's page: %r" % body)
        red = driver.find_elements(By.CSS_SELECTOR, "font[color='#FF0000']")
        check(len(red) == 1 and red[0].value_of_css_property("color") == "rgba(255, 0, 0, 1)",
              "the lapsed add's line is red")
        if shots:
            driver.save_screenshot(shots + "_ended.png")
        log_in(driver, base, "初一(1)班", "3517")
        WebDriverWait(driver, PATIENCE).until(lambda d: d.current_url.endswith("/VIEW"))
        check(athlete_rows(driver) == before, "the lapsed add stored nothing: %r" % athlete_rows(driver))
        # A page asked for after the session ended says only that it has.
        log_in_elsewhere(base, "1%2C1", 4)
        driver.get(base + "/VIEW")
        body = driver.find_element(By.TAG_NAME, "body").text
        check("登录已失效，请重新登录。" in body and "没有保存" not in body, "the lapsed page: %r" % body)
        # The log-in page it answered with ended the cookie: no line again.
        driver.get(base + "/VIEW")
        body = driver.find_element(By.TAG_NAME, "body").text
        check("用户登陆" in body and "登录已失效" not in body, "after the lapsed page: %r" % body)
    return finish("browser registration")


if __name__ == "__main__":
    sys.exit(main())
