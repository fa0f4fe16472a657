"""pelto-display's start-up up to the page address: the command line, where display.json is
looked for, what it may hold, and the address that the program prints."""

import os
from pathlib import Path

import pytest

from display_testing import DEFAULT_ADDRESS, XSession
from pelto_testing import PATIENCE, PLATFORM


def write(path, content):
    path.write_bytes(content.encode() if isinstance(content, str) else content)
    return path


def test_without_arguments_or_files_the_default_address_is_printed(display):
    assert display.address_of(display.open()) == DEFAULT_ADDRESS
    if not display.kit.windows:  # on Windows: test_window_windows.py, on a desktop
        # A start that succeeds writes no log; the one trace it may leave is the web view's
        # browser data, made as far as the display got before the run was ended (once the
        # monitor is reported): nothing, the user data folder, or also its "webview" folder.
        folder = display.local_app_data / "PELTO"
        assert not display.log.exists()
        assert not folder.exists() or os.listdir(folder) in ([], ["webview"])


@pytest.mark.parametrize(
    "args, expected_port",
    [
        (["a", "--config", "{one}", "b"], 1),
        (["--config", "{one}", "--config", "{two}"], 1),
        # Joined by "=" the option is not recognised: the working folder's display.json applies.
        (["--config={two}"], 3),
        (["--CONFIG", "{two}"], 3),
        # The scan stops at the first pair, so a dangling "--config" after it is never seen.
        (["--config", "{one}", "--config"], 1),
    ],
)
def test_the_config_path_is_the_argument_after_the_first_config(display, args, expected_port):
    paths = {
        "one": display.path(write(display.root / "one.json", '{"port": 1}')),
        "two": display.path(write(display.root / "two.json", '{"port": 2}')),
    }
    write(display.work / "display.json", '{"port": 3}')
    args = [arg.format(**paths) for arg in args]
    assert display.address_of(display.open(*args)) == f"http://127.0.0.1:{expected_port}/customer"


def test_a_path_that_looks_like_an_option_is_taken_as_the_path(display):
    write(display.work / "--fullscreen", '{"port": 4}')
    assert display.address_of(display.open("--config", "--fullscreen")) == "http://127.0.0.1:4/customer"


def test_a_path_with_spaces_and_non_ascii_letters_reaches_the_program_whole(display):
    folder = display.root / "kassa två"
    folder.mkdir()
    write(folder / "kund ö.json", '{"panel": "ö"}')
    result = display.open("--config", display.path(folder / "kund ö.json"))
    assert display.address_of(result) == DEFAULT_ADDRESS + "?panel=%C3%B6"


def test_config_as_the_last_argument_is_fatal(display):
    assert display.fatal_message(display.run("x", "--config")) == "--config kräver en sökväg"


def test_a_config_path_that_does_not_exist_gives_the_defaults(display):
    result = display.open("--config", display.path(display.root / "saknas" / "kund.json"))
    assert display.address_of(result) == DEFAULT_ADDRESS


@pytest.mark.parametrize("where", ["a file where a folder should be", "a name too long for the system"])
def test_a_config_path_that_cannot_name_a_file_gives_the_defaults(display, where):
    if where == "a file where a folder should be":
        write(display.root / "kassa.txt", '{"port": 1}')
        path = display.root / "kassa.txt" / "x.json"
    else:
        # The length is in the extension, so that the configuration name ("kassa") still names
        # a web view data folder the system can create.
        path = display.root / ("kassa." + "x" * 300)
    assert display.address_of(display.open("--config", display.path(path))) == DEFAULT_ADDRESS


@pytest.mark.skipif(PLATFORM != "linux", reason="a FIFO is a Linux file system entry")
def test_a_fifo_as_display_json_is_a_fatal_report_not_a_hang(display):
    os.mkfifo(display.work / "display.json")
    message = display.fatal_message(display.run(timeout=PATIENCE))
    assert message == "display.json: not a regular file"


def test_a_relative_config_path_is_read_from_the_working_folder(display):
    (display.work / "sub").mkdir()
    write(display.work / "sub" / "kund.json", '{"host": "kassa"}')
    relative = "sub\\kund.json" if display.kit.windows else "sub/kund.json"
    assert display.address_of(display.open("--config", relative)) == "http://kassa:8090/customer"


class TestLookupOrder:
    def test_the_program_folder_comes_before_the_working_folder(self, display):
        program_folder = display.own_copy()
        write(program_folder / "display.json", '{"port": 1}')
        write(display.work / "display.json", '{"port": 2}')
        assert display.address_of(display.open()) == "http://127.0.0.1:1/customer"

    def test_the_working_folder_is_used_when_the_program_folder_has_none(self, display):
        display.own_copy()
        write(display.work / "display.json", '{"port": 2}')
        assert display.address_of(display.open()) == "http://127.0.0.1:2/customer"

    def test_a_folder_named_display_json_beside_the_program_is_chosen_and_fails(self, display):
        program_folder = display.own_copy()
        (program_folder / "display.json").mkdir()
        write(display.work / "display.json", '{"port": 2}')
        message = display.fatal_message(display.run())
        expected_path = display.path(program_folder / "display.json")
        code = 5 if display.kit.windows else 21  # access denied / is a directory
        assert message.startswith(expected_path + ": ")
        assert message.endswith(f" (os error {code})")

    def test_a_fault_in_the_working_folders_file_names_the_relative_path(self, display):
        write(display.work / "display.json", "{")
        assert display.fatal_message(display.run()).startswith("display.json: ")


def test_a_config_path_naming_a_folder_fails_with_the_systems_error(display):
    folder = display.root / "kund.json"
    folder.mkdir()
    message = display.fatal_message(display.run("--config", display.path(folder)))
    code = 5 if display.kit.windows else 21
    assert message.startswith(display.path(folder) + ": ") and message.endswith(f" (os error {code})")


@pytest.mark.parametrize(
    "content, address",
    [
        ("{}", DEFAULT_ADDRESS),
        ('{"host": "kassa", "port": 81, "path": "/k", "scale": 1.5, "panel": "  Höger "}',
         "http://kassa:81/k?scale=1.5&panel=H%C3%B6ger"),
        ('{"scale": 2, "panel": "kampanj 1"}', DEFAULT_ADDRESS + "?scale=2&panel=kampanj%201"),
        ('{"scale": 1.00000001, "panel": " \\t "}', DEFAULT_ADDRESS),
        ('{"scale": 0.0000001}', DEFAULT_ADDRESS + "?scale=0.0000001"),
        ('{"scale": 1e39}', DEFAULT_ADDRESS + "?scale=inf"),
        ('{"scale": 100000, "path": "/customer?kassa=2"}',
         "http://127.0.0.1:8090/customer?kassa=2?scale=100000"),
        ('{"path": "", "port": 80}', "http://127.0.0.1:80"),
        ('["kassa", 81]', "http://kassa:81/customer"),
        # Not the key hideCursor, and so skipped with its value, however odd.
        ('{"hidecursor": false, "extra": {"a": [1, 2, {"b": null}]}, "extra": 1, "monitor": null}',
         DEFAULT_ADDRESS),
    ],
)
def test_the_printed_address_follows_the_configuration(display, content, address):
    config = write(display.root / "kund.json", content)
    assert display.address_of(display.open("--config", display.path(config))) == address


@pytest.mark.parametrize(
    "content, description",
    [
        ('{"port": 8090.0}',
         "invalid type for `port`: number `8090.0`, expected an integer from 0 to 65535 at line 1 "
         "column 15"),
        ('{"port": 70000}',
         "invalid value for `port`: integer `70000`, expected an integer from 0 to 65535 at line 1 "
         "column 14"),
        ('{\n  "fullscreen": "true"\n}',
         'invalid type for `fullscreen`: string "true", expected true or false at line 2 column 22'),
        ('{"host": "a", "host": "b"}', "duplicate field `host` at line 1 column 20"),
        ('"kassa"', 'invalid type: string "kassa", expected struct DisplayConfig at line 1 column 7'),
        ("[" + ", ".join(["1"] * 12) + "]",
         "invalid type for `host`: integer `1`, expected a string at line 1 column 2"),
    ],
)
def test_a_faulty_configuration_is_fatal_with_the_readers_description(display, content,
                                                                      description):
    config = display.path(write(display.root / "kund.json", content))
    assert display.fatal_message(display.run("--config", config)) == f"{config}: {description}"


@pytest.mark.parametrize(
    "content, fault",
    [
        (b"", "unexpected end of input"),
        (b" \r\n\t ", "unexpected end of input"),
        (b"\xef\xbb\xbf{}", "unexpected byte-order mark at line 1 column 1"),
        (b'{"port": 1} {}', "at line 1 column 13"),
    ],
)
def test_empty_and_decorated_files_are_syntax_faults(display, content, fault):
    config = display.path(write(display.root / "kund.json", content))
    message = display.fatal_message(display.run("--config", config))
    assert message.startswith(config + ": ") and fault in message


class TestMissingStandardStreams:
    def run_without_streams(self, display, *args):
        if display.kit.windows:
            return display.run(*args, no_stdio=True)
        return display.run(*args, closed_streams=True)

    def test_the_address_line_is_dropped_and_start_up_succeeds(self, display, kit, request):
        if kit.windows:
            # Up to the window, which this desktop-less session cannot have (with a desktop:
            # test_window_windows.py).
            assert display.fatal_report_of_the_window(self.run_without_streams(display))
            return
        # All the way to the window, which then ends the run on a close request.
        session = XSession(kit, request.getfixturevalue("xvfb"))
        process = display.start(closed_streams=True, env={"DISPLAY": session.name})
        try:
            session.close(session.find_window())
            assert process.wait(timeout=PATIENCE) == 0
        finally:
            if process.poll() is None:
                process.kill()
            process.wait(timeout=PATIENCE)

    def test_a_fatal_report_still_reaches_the_log_and_exits_with_one(self, display):
        result = self.run_without_streams(display, "--config")
        assert result.returncode == 1
        assert display.log_text() == "pelto display: --config kräver en sökväg\n"


def test_the_example_configuration_is_accepted(display):
    example = display.path(Path(__file__).resolve().parents[2] / "examples" / "display.json")
    address = display.address_of(display.open("--config", example))
    assert address == DEFAULT_ADDRESS + "?scale=1.25&panel=kampanj"
