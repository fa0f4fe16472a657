"""Checks a host log that holds the output of `pelto-testchild flood`: every record each thread
wrote is there once, whole and in the thread's order, and every other line is a whole host line.
Used by the load test and by the benchmark (bench/), which floods for longer."""

import re
from dataclasses import dataclass, field

RECORD = re.compile(rb"([oe])(\d\d):(\d{6,}):([a-z]*)\n")
SUMMARY = re.compile(rb"flood: (\d+) threads (\d+) records (\d+) bytes\n")
HOST_LINE = re.compile(rb"\[pelto-service \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] [^\n]*\n")


@dataclass
class FloodLog:
    records: int = 0
    record_bytes: int = 0
    host_lines: int = 0
    summaries: list = field(default_factory=list)  # (threads, records, bytes) as the child counted
    faults: list = field(default_factory=list)     # the first few lines that are wrong, and why
    next_sequence: dict = field(default_factory=dict)

    def fault(self, number, line, why):
        if len(self.faults) < 10:
            self.faults.append(f"line {number}: {why}: {line[:120]!r}")


def expected_record(stream, thread, sequence):
    return (b"%c%02d:%06d:" % (stream, thread, sequence)
            + bytes([ord("a") + (thread + sequence) % 26]) * (sequence % 97) + b"\n")


def check_flood_log(path):
    result = FloodLog()
    with open(path, "rb") as log:
        for number, line in enumerate(log, start=1):
            if line.startswith(b"[pelto-service "):
                if HOST_LINE.fullmatch(line):
                    result.host_lines += 1
                else:
                    result.fault(number, line, "a host line that is not whole")
                continue
            summary = SUMMARY.fullmatch(line)
            if summary:
                result.summaries.append(tuple(int(g) for g in summary.groups()))
                continue
            record = RECORD.fullmatch(line)
            if not record:
                result.fault(number, line, "neither a record nor a host line")
                continue
            thread, sequence = int(record.group(2)), int(record.group(3))
            stream = b"e" if sequence % 2 else b"o"
            if line != expected_record(stream[0], thread, sequence):
                result.fault(number, line, "a record with wrong bytes")
            wanted = result.next_sequence.get(thread, 0)
            if sequence != wanted:
                result.fault(number, line, f"thread {thread} record {sequence} where {wanted} was due")
            result.next_sequence[thread] = sequence + 1
            result.records += 1
            result.record_bytes += len(line)
    return result
