#!/usr/bin/python3
"""Guests and the organiser in a real browser (Debian's chromium, headless, 390 x 844): the results page stays
open while the remote control starts and stops a draw; the page must show the new winners without being
reloaded. Talks to 127.0.0.1 only; every wait is bounded.
Usage: phone_live.py <port> <remote code> <prize> <screenshot folder>
Prints one JSON line: the names the remote showed and the names the results page shows under <prize>."""
import json
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

port, code, prize, shots = sys.argv[1:5]
base = "http://127.0.0.1:%s" % port


def phone(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=390,844",
                "--user-data-dir=" + profile, "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(15)
    return driver


def winners_of(driver, title):
    return driver.execute_script("""
        var title = arguments[0], out = null;
        document.querySelectorAll('.prize').forEach(function (p) {
          if (p.querySelector('h2').firstChild.textContent === title)
            out = Array.prototype.map.call(p.querySelectorAll('.winner'), function (w) { return w.textContent; });
        });
        return out;""", title)


with tempfile.TemporaryDirectory() as one, tempfile.TemporaryDirectory() as two:
    guest, organiser = phone(one), phone(two)
    try:
        guest.get(base + "/results")
        WebDriverWait(guest, 10).until(lambda d: d.find_element(By.ID, "state").text != "")
        guest.execute_script("window.notReloaded = true")
        before = winners_of(guest, prize)
        assert before == [], before

        organiser.get(base + "/remote")
        wait = WebDriverWait(organiser, 10)
        status = organiser.find_element(By.ID, "status")
        organiser.find_element(By.ID, "code").send_keys(code)
        organiser.find_element(By.ID, "login").click()
        space = organiser.find_element(By.ID, "space")
        wait.until(lambda d: space.is_displayed())
        space.click()  # the names roll
        wait.until(lambda d: status.text.startswith("正在"))
        time.sleep(1)  # as a hand would: a stop before the first names are on screen records nobody
        space.click()  # and stop
        try:
            wait.until(lambda d: "中奖：" in status.text)
        except Exception:
            raise SystemExit("the remote never showed the names recorded; it shows: " + status.text)
        shown = status.text.split("中奖：", 1)[1].split("、")
        organiser.save_screenshot(shots + "/phone-remote.png")

        WebDriverWait(guest, 5).until(lambda d: winners_of(d, prize) == shown)
        assert guest.execute_script("return window.notReloaded === true"), "the results page was reloaded"
        # Names stay text: no markup of a name ever becomes an element.
        assert guest.execute_script("return document.querySelectorAll('.winner *').length") == 0
        guest.save_screenshot(shots + "/phone-results.png")
        print(json.dumps({"remote": shown, "results": winners_of(guest, prize)}, ensure_ascii=False))
    finally:
        guest.quit()
        organiser.quit()
