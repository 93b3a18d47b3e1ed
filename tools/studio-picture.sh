#!/usr/bin/env bash
# Builds kuv-studio and writes a screenshot of its page on the sample chart (-pWARM -gv1.2,
# before and after with the divider, a point of the yellow patch pinned in the readout, the
# settings' column from its top, in a window of 1366 x 768) into FILE, the README's picture by
# default:
#   tools/studio-picture.sh [FILE]
# It needs what the test command's browser test needs (chromium, chromedriver, selenium).
set -euo pipefail
cd "$(dirname "$0")/.."
file=$(realpath -m "${1:-docs/kuv-studio.png}")

bash tools/install-deps.sh test
source tools/build-folders.sh
configure_programs
cmake --build build/programs --target kuv-studio

/usr/bin/python3 - "$PWD/build/programs/kuv-studio" "$PWD/samples" "$file" <<'PYTHON'
import sys

sys.path.insert(0, "tests")
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402
from studio_browser_test import Page, close_all, samples_in, start_browser, start_studio, wait_for  # noqa: E402

studio_program, samples, picture = sys.argv[1:]
folder = samples_in(samples, "kuv-studio-picture-")
studio = browser = None
try:
    studio, address, _, _ = start_studio(studio_program, folder)
    browser = start_browser(folder)
    page = Page(browser, folder)
    browser.get(address)
    page.wait_drawn()
    Select(page.element("procedure")).select_by_value("WARM")
    page.type_value("v", "g-v", "1.2")
    # No text cursor in the picture, and the settings' column from its top.
    page.js("document.activeElement.blur(); document.getElementById('controls').scrollTop = 0;")
    page.wait_drawn()
    after = page.element("after")
    box = after.rect
    ActionChains(browser).move_to_element_with_offset(after, int(box["width"] * 0.28), int(box["height"] * -0.34)) \
        .click().move_by_offset(0, int(box["height"] * 0.6)).perform()
    wait_for("the pin read", lambda: page.js("return kuvReadout.settled() && kuvReadout.pins().length === 1"))
    browser.save_screenshot(picture)
finally:
    close_all(browser, studio, folder)
print("wrote", picture)
PYTHON
