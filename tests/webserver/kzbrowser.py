"""Headless Chromium against one of the test servers, for the browser tests
beside this file.

The server program prints "port N" as its first line and serves until its
standard input ends. Chromium runs on a private profile, removed afterwards.
A test's checks go on after a failure: each is printed as it comes, and
finish() closes with the count.
"""
import contextlib
import shutil
import subprocess
import tempfile

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import Select, WebDriverWait


failures = []

# What a page load, a script or a step waits for may take. On two cores busy
# with LibreOffice starts and the other tests, Chromium has taken more than
# 30 s to load the log-in page (chromedriver's "Timed out receiving message
# from renderer"): a load that is slow but comes is waited for, and a hang
# still ends within this (and within the test's own time-out).
PATIENCE = 120


def check(ok, what):
    """One check: a failure is printed at once, and the test goes on."""
    if not ok:
        failures.append(what)
        print("FAIL", what)


def finish(title):
    """The closing line, "TITLE: N failed"; the exit code."""
    print("%s: %d failed" % (title, len(failures)))
    return 1 if failures else 0


def athlete_rows(driver):
    """(name, events) of each row of the class page's men's block, in order."""
    rows = []
    form = driver.find_element(By.NAME, "form1")
    for row in form.find_elements(By.CSS_SELECTOR, "tr")[1:]:
        cells = row.find_elements(By.TAG_NAME, "td")
        rows.append((cells[1].text, cells[2].text.strip()))
    return rows


def names(driver):
    """The names of the men's block of the class page, in order."""
    return [name for name, _ in athlete_rows(driver)]


def open_form(driver, base, path):
    """Opens the athlete form at PATH and waits for its name field."""
    driver.get(base + path)
    WebDriverWait(driver, PATIENCE).until(lambda d: d.find_elements(By.NAME, "T1"))


def fill(driver, name, box):
    """Types NAME into the athlete form and ticks its box number BOX alone."""
    field = driver.find_element(By.NAME, "T1")
    field.clear()
    field.send_keys(name)
    boxes = driver.find_elements(By.NAME, "C1")
    for b in boxes:
        if b.is_selected():
            b.click()
    boxes[box].click()


def send(driver):
    """Sends the athlete form (提交) and waits for the class page it leads to."""
    page = driver.find_element(By.TAG_NAME, "html")
    driver.find_element(By.NAME, "B1").click()
    wait_replaced(driver, page)
    WebDriverWait(driver, PATIENCE).until(lambda d: d.find_elements(By.NAME, "form1"))


def chromium(profile, height):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    # A tab in the background keeps its renderer's priority (chromedriver
    # keeps its timers already): on a busy machine a renderer lowered so is
    # starved while a test switches back to it.
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-renderer-backgrounding",
                 "--user-data-dir=" + profile, "--window-size=900,%d" % height):
        options.add_argument(flag)
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.set_page_load_timeout(PATIENCE)
    driver.set_script_timeout(PATIENCE)
    return driver


@contextlib.contextmanager
def session(program, height):
    """Starts PROGRAM and Chromium; yields (server, driver, base URL). The
    server's further lines stay unread on server.stdout."""
    server = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    profile = tempfile.mkdtemp(prefix="kz-chromium-")
    driver = None
    try:
        port = int(server.stdout.readline().split()[1])
        base = "http://127.0.0.1:%d" % port
        driver = chromium(profile, height)
        yield server, driver, base
    finally:
        if driver:
            driver.quit()
        server.stdin.close()
        server.wait(timeout=10)
        shutil.rmtree(profile, ignore_errors=True)


def wait_replaced(driver, page, seconds=PATIENCE):
    """Waits until PAGE, the html element of the page shown before, has been
    replaced. A look at a node Chromium is tearing down may fail with a plain
    error ("Node with given id does not belong to the document") rather
    than a stale element: it is looked at again."""
    WebDriverWait(driver, seconds, ignored_exceptions=[WebDriverException]).until(
        expected_conditions.staleness_of(page))


def delete_ticked(driver, athlete):
    """Ticks ATHLETE (his id) among the men on the class page shown, 删除所选运动员,
    and waits for the page that answers."""
    driver.find_element(By.CSS_SELECTOR, "input[name=manc1][value^='%s.']" % athlete).click()
    page = driver.find_element(By.TAG_NAME, "html")
    driver.find_element(By.NAME, "B4").click()
    wait_replaced(driver, page)
    WebDriverWait(driver, PATIENCE).until(lambda d: d.find_elements(By.NAME, "form1"))


def log_in(driver, base, label, password, title=None):
    """The log-in page: the class LABEL and its PASSWORD, sent. With TITLE,
    the page's title is checked first."""
    driver.get(base + "/")
    if title is not None:
        assert driver.title == title, driver.title
    Select(driver.find_element(By.NAME, "D1")).select_by_visible_text(label)
    driver.find_element(By.NAME, "TP").send_keys(password)
    page = driver.find_element(By.TAG_NAME, "html")
    driver.find_element(By.NAME, "B1").click()
    # The answer must have come: a caller's next page would otherwise cancel
    # this sending while it is still on its way.
    wait_replaced(driver, page)
