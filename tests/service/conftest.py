"""Fixtures of the service host's black-box tests (what they share is in service_testing.py)."""

import pytest

from service_testing import ConsoleHost


@pytest.fixture
def host(kit, tmp_path):
    console_host = ConsoleHost(kit, tmp_path)
    yield console_host
    console_host.cleanup()
