"""services.json: lookup, placeholders and every message of a failed lookup, as the host logs them."""

import json
import os
import re

import pytest

from pelto_testing import PLATFORM, wait_for


def args_line(messages_or_lines):
    """The argument list the test child reported, from the log."""
    for line in messages_or_lines:
        if line.startswith("args: "):
            return json.loads(line[len("args: "):])
    return None


def test_placeholders_are_expanded_in_exe_and_every_string_argument(host, kit):
    bin_folder = kit.native_path(host.own_copy("pelto-testchild"))
    data = kit.native_path(host.data)
    sep = kit.separator()
    host.write_table({"kassa": {
        # .exe is left out on purpose: Windows adds it when such a file exists.
        "exe": "{bin}" + sep + "pelto-testchild",
        "args": ["args", "{bin}", "{data}" + sep + "in", 1, None, True, [], {}, "{bin}{bin}", "{data}"],
    }})
    process = host.start("kassa", "--console")
    host.wait_for_count("avslutades", 1)
    assert process.poll() is None
    assert args_line(host.log_lines()) == [bin_folder, data + sep + "in", bin_folder * 2, data]
    assert host.messages()[0] == (
        f"startar {bin_folder}{sep}pelto-testchild args {bin_folder} {data}{sep}in "
        f"{bin_folder}{bin_folder} {data}")


def test_a_relative_programdata_gives_full_folders_to_the_child(host, kit):
    # The child works in the data folder, so {data} must name it from there too.
    data = kit.native_path(host.data)
    host.write_table({"kassa": host.child("args", "{data}")})
    relative = "pd"
    host.start("kassa", "--console", env={"ProgramData": relative}, cwd=host.root)
    host.wait_for_count("avslutades", 1)
    assert args_line(host.log_lines()) == [data]


@pytest.mark.parametrize("field", ["exe", "args"])
def test_a_nul_character_in_the_program_or_an_argument_is_a_start_failure(host, field):
    entry = host.child("args", "a")
    if field == "exe":
        entry["exe"] += "\0x"
        expected = 'kunde inte starta: kassa: "exe" innehåller ett NUL-tecken'
    else:
        entry["args"].append("b\0c")
        expected = 'kunde inte starta: kassa: argument 3 i "args" innehåller ett NUL-tecken'
    host.write_table({"kassa": entry})
    host.start("kassa", "--console")
    messages = host.wait_for_count("startar om om", 1)
    # Refused before the "startar" line, which would carry the raw byte.
    assert messages[:2] == [expected, "startar om om 1 s"]
    assert b"\0" not in host.log_bytes()


@pytest.mark.skipif(PLATFORM != "linux", reason="Linux paths are bytes; Windows paths are UTF-16")
def test_a_programdata_that_is_not_utf8_names_its_own_folder(host, kit):
    # Files are found where the bytes say; the log and {data} get the text form.
    program_data = host.root / os.fsdecode(b"pd\xff")
    (program_data / "PELTO").mkdir(parents=True)
    (program_data / "PELTO" / "services.json").write_text(json.dumps({"kassa": host.child("args", "{data}")}))
    host.start("kassa", "--console", env={"ProgramData": str(program_data)})
    log = program_data / "PELTO" / "logs" / "kassa.log"
    wait_for(lambda: log.exists() and b"avslutades" in log.read_bytes(), what="the child's end")
    text = log.read_bytes().decode()  # fails on bytes that are not UTF-8
    text_form = str(host.root) + "/pd\ufffd/PELTO"
    assert args_line(text.splitlines()) == [text_form]


@pytest.mark.parametrize("args", ["args", 7, None, {"0": "x"}])
def test_args_that_are_not_an_array_give_no_arguments(host, args):
    entry = host.child()
    entry["args"] = args
    host.write_table({"kassa": entry})
    host.start("kassa", "--console")
    messages = host.wait_for_count("avslutades", 1)
    assert messages[0] == f"startar {entry['exe']} "
    assert messages[1] == "avslutades: exit code: 0"


LOOKUP_FAILURES = [
    # (case, content of services.json or None for no file, expected text; {path} is the file)
    ("missing file", None, r"{path}: .+ \(os error 2\)"),
    ("not UTF-8", b'{"kassa": {"exe": "\xff\xfe"}}', r"{path}: stream did not contain valid UTF-8"),
    ("JSON fault", b'{"kassa": {"exe": }}', r"{path}: .+ at line 1 column \d+"),
    ("JSON fault on a later line", b'{\n  "kassa":\n  {"exe" "x"}\n}', r"{path}: .+ at line 3 column \d+"),
    ("trailing text", b'{"kassa": {"exe": "x"}} {}', r"{path}: .+ at line 1 column \d+"),
    ("empty file", b"", r"{path}: .+ at line 1 column 1"),
    ("top-level array", b'[{"kassa": {"exe": "x"}}]', r"{path}: ingen post för kassa"),
    ("empty object", b"{}", r"{path}: ingen post för kassa"),
    ("name differs in case", b'{"Kassa": {"exe": "x"}}', r"{path}: ingen post för kassa"),
    ("entry is a string", b'{"kassa": "x.exe"}', r'kassa: "exe" saknas'),
    ("exe missing", b'{"kassa": {"args": []}}', r'kassa: "exe" saknas'),
    ("exe is a number", b'{"kassa": {"exe": 5}}', r'kassa: "exe" saknas'),
]


@pytest.mark.parametrize("content, pattern", [case[1:] for case in LOOKUP_FAILURES],
                         ids=[case[0] for case in LOOKUP_FAILURES])
def test_each_lookup_failure_is_logged_and_retried(host, kit, content, pattern):
    if content is not None:
        host.write_table(content)
    host.start("kassa", "--console")
    messages = host.wait_for_count("startar om om", 2)
    path = re.escape(kit.native_path(host.data / "services.json"))
    failure = re.escape("kunde inte starta: ") + pattern.replace("{path}", path) + "$"
    assert re.match(failure, messages[0]), messages[0]
    assert messages[:4] == [messages[0], "startar om om 1 s", messages[0], "startar om om 2 s"]


def test_services_json_folder_instead_of_file_reports_the_system_error(host, kit):
    (host.data / "services.json").mkdir()
    host.start("kassa", "--console")
    messages = host.wait_for_count("kunde inte starta", 1)
    path = re.escape(kit.native_path(host.data / "services.json"))
    assert re.match(rf"kunde inte starta: {path}: .+ \(os error \d+\)$", messages[0])


def test_an_edit_while_the_child_runs_takes_effect_at_the_next_start(host):
    host.write_table({"kassa": host.child("sleep", "1.5", "print", "first table")})
    host.start("kassa", "--console")
    host.wait_for_count("startar", 1)
    host.write_table({"kassa": host.child("print", "second table")})
    host.wait_for_count("startar om om", 2)
    lines = host.log_lines()
    assert "first table" in lines and "second table" in lines
    assert lines.index("first table") < lines.index("second table")
    first_start = host.messages()[0]
    assert first_start.endswith("sleep 1.5 print first table")
