#!/usr/bin/python3
"""Phones in a real browser: Debian's chromium, headless, at a phone's viewport (390 x 844), each phone with
a profile of its own. Talks to 127.0.0.1 only; every wait is bounded.
Usage: phone_browser.py <port> <name> [<work number>]   prints what #message shows."""
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

port, name = sys.argv[1], sys.argv[2]
work_id = sys.argv[3] if len(sys.argv) > 3 else None

with tempfile.TemporaryDirectory() as profile:
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=390,844",
                "--user-data-dir=" + profile, "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(15)
    try:
        driver.get("http://127.0.0.1:%s/" % port)
        wait = WebDriverWait(driver, 10)
        message = driver.find_element(By.ID, "message")

        def sign_in():
            before = message.get_attribute("textContent")
            driver.execute_script("arguments[0].textContent = ''", message)
            driver.find_element(By.ID, "signin").click()
            wait.until(lambda d: message.get_attribute("textContent") != "")
            return before

        driver.find_element(By.ID, "name").send_keys(name)
        sign_in()
        if work_id is not None:
            # The work number is asked for only when the name is not unique.
            work = driver.find_element(By.ID, "workId")
            wait.until(lambda d: work.is_displayed())
            work.send_keys(work_id)
            sign_in()
        # Markup never becomes elements: #message holds text only.
        assert driver.execute_script("return arguments[0].children.length", message) == 0
        print(message.get_attribute("textContent"))
    finally:
        driver.quit()
