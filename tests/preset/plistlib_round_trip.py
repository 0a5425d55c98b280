#!/usr/bin/env python3
"""auhost's presets and Python's plistlib: each reads what the other writes.

Usage: plistlib_round_trip.py AUHOST COMPONENTS_DIR. Exits 0 when every check holds."""
import datetime
import os
import plistlib
import struct
import subprocess
import sys
import tempfile
import wave


def write_wav(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(48000)
        w.writeframes(b"".join(struct.pack("<hh", (i * 37) % 2000 - 1000, -((i * 53) % 2000 - 1000))
                               for i in range(480)))


def render(auhost, components, folder, *extra):
    env = dict(os.environ, AU_COMPONENT_PATH=components, HOME=folder)
    args = [auhost, "render", os.path.join(folder, "in.wav"), os.path.join(folder, "o1.wav"),
            os.path.join(folder, "o2.wav"), "--unit", "aufx", "Qk7n", "Vmra", *extra]
    result = subprocess.run(args, env=env, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"auhost {' '.join(extra)} failed: {result.stderr.strip()}")


def main():
    auhost, components = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        write_wav(os.path.join(folder, "in.wav"))
        saved = os.path.join(folder, "saved.aupreset")
        render(auhost, components, folder, "--set", "Mode=L&S", "--set", "Freq=1234.5", "--save-state", saved)
        with open(saved, "rb") as f:
            state = plistlib.load(f)
        expected = {"version": 65540, "type": 0x61756678, "subtype": 0x516B376E, "manufacturer": 0x566D7261,
                    "name": ""}
        for key, value in expected.items():
            if state.get(key) != value:
                sys.exit(f"plistlib reads {key} = {state.get(key)!r}, expected {value!r}")
        values = struct.unpack("<9d", state["data"][:72])
        if values[0] != 3.0 or values[2] != 1234.5:
            sys.exit(f"plistlib reads the values {values}")

        # Other hosts add keys of their own; plistlib writes both formats.
        state["flag"] = True
        state["saved"] = datetime.datetime(2026, 12, 29, 21, 0, 0)
        state["gain"] = 0.5
        state["version"] = 1.5
        for name, fmt in (("xml", plistlib.FMT_XML), ("binary", plistlib.FMT_BINARY)):
            written = os.path.join(folder, f"{name}.aupreset")
            with open(written, "wb") as f:
                plistlib.dump(state, f, fmt=fmt)
            again = os.path.join(folder, f"{name}-again.aupreset")
            render(auhost, components, folder, "--state", written, "--save-state", again)
            with open(again, "rb") as f:
                restored = plistlib.load(f)
            if restored["data"] != state["data"]:
                sys.exit(f"the {name} preset from plistlib did not restore the values")
    print("plistlib and auhost agree")


if __name__ == "__main__":
    main()
