"""The example till server (examples/example-till-server) for a benchmark: its customer page is a
receipt that gains a line every three seconds, fetched by the page every two, with a campaign in
a frame, the closest the kit has to a real till's page. It reports no `load` event; a program has
the page shown once the page has fetched the receipt."""

import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests"))
from pelto_testing import free_port, wait_for  # noqa: E402


class ExampleServer:
    def __init__(self, folder):
        self.port = free_port()
        self.log = Path(folder) / "example-requests.log"
        self.log.touch()
        self.process = subprocess.Popen(
            [sys.executable, str(ROOT / "examples" / "example-till-server"), "--port", str(self.port),
             "--request-log", str(self.log)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "START" in self.log.read_text(), what="the example server's start")
        self.address = f"http://127.0.0.1:{self.port}/customer"

    def receipt_fetches(self):
        return self.log.read_text().count("GET /receipt.json")

    def wait_for_fetch_after(self, count, timeout=120):
        """Waits until the page has fetched the receipt again after `count` fetches in all."""
        deadline = time.monotonic() + timeout
        while self.receipt_fetches() <= count:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.01)
        return True

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)
