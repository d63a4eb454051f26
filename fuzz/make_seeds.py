#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/ from the repository's test data:
the descriptors of tests/data/hid-fixtures/*.json and of the recordings, the
recordings themselves, their input and feature reports (one seed per decoder
that reads that device's reports) and a few hand-picked texts.

    fuzz/make_seeds.py     (rerun after adding a model, a fixture or a decoder)

Seeds are named after their content's source, so a rerun replaces them in
place. The decoder index (byte 0 of a decoders seed) is the decoder's place in
the fuzzer's list: the input decoder of every device type in type-code order
("type N input"), then the rows of kOtherDecoders in decoders_fuzzer.cpp,
read from that file.
"""
import json
import pathlib
import re

FUZZ = pathlib.Path(__file__).resolve().parent
TOP = FUZZ.parent
CORPUS = FUZZ / "corpus"

# Which decoders read the reports of each model (by recording file stem).
# A decoder named here but not (yet) in the table is skipped.
MODEL_DECODERS = {
    "zephal-v1": ["type 12 input", "zephal initial state"],
    "zephal-v2": ["type 12 input", "zephal initial state"],
    "type09": ["type 9 input"],
    "type14": ["type 14 input", "type 14 report"],
    "korvin": ["type 17 input", "korvin seed", "korvin initial line"],
    "maros": ["type 11 input"],
    "telun": ["type 18 input", "raw report line"],
    "type13": ["type 13 input"],
    "type03": ["type 3 input"],
    "type02": ["type 2 input"],
    "type01": ["type 1 input"],
    "type04": ["type 4 input", "type 4 initial state"],
    "type05": ["type 5 input"],
    "type06": ["type 6 input", "type 6 initial state"],
    "type07": ["type 7 input", "type 7 initial state"],
    "type08": ["type 8 input"],
    "type10": ["type 10 input"],
    "drave": ["type 15 input", "drave trace"],
}

# Recordings whose R: line also seeds the caps command's text reader.
CAPS_RECORDINGS = ["zephal-v1", "korvin", "mouse-3-button"]

SEGMENT_TEXTS = {
    "digits-with-dots": b"8.8.8.8.8.",
    "lone-dots": b"..1..",
    "dot-first": b".5",
    "letters": b"HeLLo wOrLd",
    "symbols": b"-_=[] ",
    "high-bytes": b"\x80\xff\x7f.",
    "embedded-zero": b"12\x003.4",
    "empty": b"",
}


# The device types' codes: 1 to 18 but 16.
TYPE_CODES = [code for code in range(1, 19) if code != 16]


def decoder_names():
    source = (FUZZ / "decoders_fuzzer.cpp").read_text()
    table = source[source.index("kOtherDecoders[] = {"):]
    table = table[:table.index("\n};")]
    return [f"type {code} input" for code in TYPE_CODES] + re.findall(r'^\s*\{"([^"]+)"', table, re.M)


def recordings():
    files = sorted((TOP / "models").glob("*.rec"))
    files += sorted((TOP / "tests/data/recordings").glob("*.hid"))
    return files


def hex_bytes(words):
    return bytes(int(w, 16) for w in words)


def read_recording(path):
    """(descriptors, reports, features) of a recording, as byte strings."""
    descriptors, reports, features = [], [], []
    for line in path.read_text().splitlines():
        words = line.split()
        if line.startswith("R:"):
            descriptors.append(hex_bytes(words[2:]))
        elif line.startswith("E:"):
            reports.append(hex_bytes(words[3:]))
        elif line.startswith("# qzdev: feature"):
            features.append(hex_bytes(words[3:]))
    return descriptors, reports, features


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    for folder in CORPUS.glob("*"):
        for seed in folder.glob("*"):
            seed.unlink()

    fixtures = sorted((TOP / "tests/data/hid-fixtures").glob("*.json"))
    for n, fixture in enumerate(fixtures):
        hex_text = json.loads(fixture.read_text())["descriptor_hex"]
        descriptor = bytes.fromhex(hex_text)
        write("descriptor", fixture.stem, descriptor)
        # caps text: byte 0 picks listing or JSON and the collection.
        spaced = " ".join(f"{b:02x}" for b in descriptor)
        write("caps_text", fixture.stem + "-spaced", bytes([n % 2]) + spaced.encode() + b"\n")
        if n < 2:
            write("caps_text", fixture.stem + "-plain", b"\x01" + hex_text.encode())

    write("caps_text", "prefixed-commas",
          b"\x00# a comment\n0x05, 0x01, 0x09, 0x02,\n0xa1, 0x01, 0xc0\n")

    names = decoder_names()
    for path in recordings():
        write("recording", path.name, path.read_bytes())
        descriptors, reports, features = read_recording(path)
        for i, descriptor in enumerate(descriptors):
            write("descriptor", f"{path.stem}-{i}", descriptor)
        if path.stem in CAPS_RECORDINGS and descriptors:
            spaced = " ".join(f"{b:02x}" for b in descriptors[0])
            write("caps_text", path.stem + "-recording",
                  b"\x03" + f"R: {len(descriptors[0])} {spaced}\n".encode())
        decoders = [n for n in MODEL_DECODERS.get(path.stem, []) if n in names]
        for decoder in decoders:
            index = names.index(decoder)
            slug = decoder.replace(" ", "-")
            for i, report in enumerate(reports[:1] + features[:1]):
                write("decoders", f"{slug}-{path.stem}-{i}", bytes([index]) + report)

    # Byte 0 0xFF: every decoder on one report.
    write("decoders", "all-empty", b"\xff")
    write("decoders", "all-long", b"\xff" + bytes(range(1, 65)))
    for name, text in SEGMENT_TEXTS.items():
        write("segments", name, text)


if __name__ == "__main__":
    main()
