"""Fixtures of the display's black-box tests (what they share is in display_testing.py).

No run may reach a real display unless a test asks for one: the box of a fatal report would wait
for a click that never comes.
"""

import pytest

from display_testing import Display


@pytest.fixture(autouse=True)
def no_display(monkeypatch):
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        monkeypatch.delenv(name, raising=False)


@pytest.fixture
def display(kit, tmp_path):
    return Display(kit, tmp_path)
