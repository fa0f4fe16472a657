"""No content of services.json makes the host crash, hang or stop: each is one failure and a retry."""

import os
import resource

import pytest

from pelto_testing import PLATFORM

BAD_TABLES = {
    "binary garbage": bytes(range(256)) * 64,
    "byte-order mark": b'\xef\xbb\xbf{"kassa": {"exe": "x"}}',
    "deep nesting": b'{"kassa": ' + b"[" * 100000 + b"]" * 100000 + b"}",
    "deep nesting, unclosed": b"[" * 100000,
    "numbers beyond every range": (b'{"kassa": {"exe": 1e999999, "args": [-1e999999, '
                                   b'123456789012345678901234567890123456789, -0.0e-99999]}}'),
    "an unterminated long string": b'{"kassa": "' + b"a" * 5_000_000,
    # Not the end of the text: the entry before it is not taken with the rest unread.
    "a NUL byte after the table": b'{"kassa": {"exe": "x"}}\0{"kassa": 1}',
}


@pytest.mark.parametrize("content", BAD_TABLES.values(), ids=BAD_TABLES.keys())
def test_bad_table_gives_one_failure_and_a_retry(host, content):
    host.write_table(content)
    process = host.start("kassa", "--console")
    messages = host.wait_for_count("kunde inte starta", 2)
    assert messages[1] == "startar om om 1 s"
    assert messages[0] == messages[2]
    assert len(messages[0]) < 1000, "the log line carries no large part of the file"
    assert process.poll() is None


def test_a_nul_byte_is_a_fault_at_its_place(host):
    host.write_table(b'{"kassa": {"exe": "x"}}\0 junk')
    host.start("kassa", "--console")
    messages = host.wait_for_count("kunde inte starta", 1)
    assert messages[0].endswith("services.json: unexpected NUL byte at line 1 column 24")


@pytest.mark.skipif(PLATFORM != "linux", reason="a FIFO is a Linux file system entry")
def test_a_table_that_is_a_fifo_is_a_failure_not_a_wait(host):
    os.mkfifo(host.data / "services.json")
    process = host.start("kassa", "--console")
    messages = host.wait_for_count("kunde inte starta", 2)
    assert messages[0].endswith("services.json: not a regular file")
    assert process.poll() is None


def test_a_100_mb_table_is_read_and_retried(host):
    # 100 MB of other entries: read, checked and thrown away; only the named entry is kept.
    with open(host.data / "services.json", "wb") as table:
        table.write(b'{"annan": [')
        table.write(b"12345678," * (100 * 1024 * 1024 // 9))
        table.write(b'0], "kassa": {"exe": 7}}')
    process = host.start("kassa", "--console")
    messages = host.wait_for_count("kunde inte starta", 2, timeout=240)
    assert messages[0] == 'kunde inte starta: kassa: "exe" saknas'
    assert process.poll() is None


@pytest.mark.skipif(PLATFORM != "linux", reason="an address-space limit is set with setrlimit")
@pytest.mark.skipif(bool(os.environ.get("PELTO_SANITIZED")),
                    reason="AddressSanitizer reserves more address space than the limit")
def test_a_table_too_large_for_the_memory_left_is_one_more_failure(host):
    # 100 MB of one unterminated string: the reader needs several times that, more than the
    # host may have here, and the host must fail the start and go on, not die.
    host.write_table(b'{"kassa": {"exe": "' + b"a" * (100 * 1024 * 1024))
    limit = 400 * 1024 * 1024
    process = host.start("kassa", "--console",
                         preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
    messages = host.wait_for_count("kunde inte starta", 2, timeout=240)
    assert messages[0].endswith("services.json: not enough memory to read the file")
    assert process.poll() is None
