#!/usr/bin/env python3
"""Reads every Info.plist of the corpus with python3's plistlib and with the
stand-in (through the dump program), and fails where they differ.

    plistlib_compare.py DUMP FOLDER...

The stand-in leaves out what nobody here uses (dates, data, integers beyond 64
bits, texts over 4,096 bytes) and refuses lists beyond its bounds (65,536
values, each key and each use of a shared value counted, 128 levels); plistlib's
reading is brought to the same before comparing. Entries whose key is not a
text (binary files may have numbers, data or null as keys) are left out as a
bundle's dictionary drops them. Binary files are read with plistlib's reader
set to read as CoreFoundation where the two differ (16-byte integers, a key
given again); XML files with plistlib's reader leaving out a number written
in a form only Python takes. Infinite and NaN reals, which JSON cannot hold,
come from the dump apart and are compared as plistlib reads them. Where
plistlib refuses a file, the stand-in may read it. Where plistlib reads a file that CoreFoundation refuses, the stand-in
refuses it too, for a reason listed in KNOWN_REFUSALS; any other difference
fails."""
import io
import json
import math
import os
import plistlib
import subprocess
import sys
import xml.parsers.expat

MAX_VALUES = 65536
MAX_DEPTH = 128
MAX_TEXT = 4096
DROP = object()


class NaN:
    """A NaN real, on both sides: one NaN is not equal to another, NAN is."""

    def __str__(self):
        return "NaN"


NAN = NaN()


def kept(v):
    if isinstance(v, float) and math.isnan(v):
        return NAN
    if isinstance(v, bool) or isinstance(v, float):
        return v
    if isinstance(v, int):
        return v if -(2**63) <= v < 2**63 else DROP
    if isinstance(v, str):
        return v if len(v.encode("utf-8", "surrogatepass")) <= MAX_TEXT else DROP
    if isinstance(v, list):
        return [x for x in map(kept, v) if x is not DROP]
    if isinstance(v, dict):
        out = {}
        for k, x in v.items():
            x = kept(x)
            if isinstance(k, str) and kept(k) is not DROP and x is not DROP:
                out[k] = x
        return out
    return DROP  # bytes, dates, keyed-archive references


def measure(v, memo, depth=0):
    """(values, containers on the longest chain) of v, shared values counted per use;
    a chain is not followed past the depth limit (such a file is refused anyway)."""
    if not isinstance(v, (list, dict)):
        return 1, 0
    if depth > MAX_DEPTH:
        return 1, MAX_DEPTH + 1
    if id(v) in memo:
        return memo[id(v)]
    values, height = 1, 0
    children = list(v.values()) if isinstance(v, dict) else v
    values += len(v) if isinstance(v, dict) else 0
    for c in children:
        cv, ch = measure(c, memo, depth + 1)
        values += cv
        height = max(height, ch)
        if values > MAX_VALUES:
            break
    memo[id(v)] = (values, height + 1)
    return memo[id(v)]


class FirstKeyKept(dict):
    """A binary dictionary as CoreFoundation builds it: entry by entry, a key
    it already holds ignored (plistlib keeps the last)."""

    def __setitem__(self, key, value):
        if key not in self:
            super().__setitem__(key, value)


class CoreFoundationBinary(plistlib._BinaryPlistParser):
    """plistlib's binary reader, reading as CoreFoundation does where the two
    differ: of a 16-byte integer only the last eight bytes count, unsigned;
    a key given again keeps its first value. It notes whether an object it
    reads runs past the start of the offset table, or starts inside the
    8-byte header."""

    def __init__(self):
        super().__init__(dict_type=FirstKeyKept)
        self.overruns = False
        self.in_header = False

    def parse(self, fp):
        data = fp.getvalue()
        self._table = int.from_bytes(data[-8:], "big")
        return super().parse(fp)

    def _read_object(self, ref):
        if self._objects[ref] is plistlib._undefined:
            offset = self._object_offsets[ref]
            if offset < 8:
                self.in_header = True
            self._fp.seek(offset)
            token = self._fp.read(1)[0]
            if object_end(self._fp, offset, token, self._ref_size) > self._table:
                self.overruns = True
            if token == 0x14:
                self._fp.seek(offset + 9)
                self._objects[ref] = int.from_bytes(self._fp.read(8), "big")
                return self._objects[ref]
        return super()._read_object(ref)


def object_end(fp, offset, token, ref_size):
    """The offset just past the binary object that starts at offset."""
    high, low = token >> 4, token & 0xF
    if high == 0x0:
        return offset + 1
    if high in (0x1, 0x2):
        return offset + 1 + (1 << low)
    if high == 0x3:
        return offset + 9
    if high == 0x8:
        return offset + 2 + low
    start = offset + 1
    if low == 0xF:  # the count follows as an integer
        size = fp.read(1)
        if not size:
            return start
        count_bytes = 1 << (size[0] & 0xF)
        low = int.from_bytes(fp.read(count_bytes), "big")
        start += 1 + count_bytes
    unit = {0x4: 1, 0x5: 1, 0x6: 2, 0xA: ref_size, 0xB: ref_size, 0xC: ref_size, 0xD: 2 * ref_size}.get(high, 0)
    return start + low * unit


def python_only(raw):
    """A number written in a form only Python's int() and float() take: an
    underscore between digits, digits or white space of other scripts."""
    return "_" in raw or any(ord(c) > 127 for c in raw)


class StandInXml(plistlib._PlistParser):
    """plistlib's XML reader, leaving out a number in a form only Python
    takes: CoreFoundation's number scanner takes none of them (it refuses the
    file), and the stand-in leaves out such a value as any number it cannot
    read."""

    def __init__(self):
        super().__init__(dict_type=dict)

    def end_integer(self):
        raw = self.get_data()
        if python_only(raw):
            self.add_object(DROP)
        else:
            self.add_object(int(raw, 16) if raw.startswith(("0x", "0X")) else int(raw))

    def end_real(self):
        raw = self.get_data()
        self.add_object(DROP if python_only(raw) else float(raw))


def read_xml(data):
    return StandInXml().parse(io.BytesIO(data))


def read_binary(data):
    parser = CoreFoundationBinary()
    return parser.parse(io.BytesIO(data)), parser


def overruns_offset_table(data):
    """An object read runs into the offset table: CoreFoundation checks each
    object's end against the start of that table and refuses the file."""
    if not data.startswith(b"bplist00"):
        return False
    try:
        return read_binary(data)[1].overruns
    except Exception:
        return False


def object_in_header(data):
    """An object read starts inside the 8-byte "bplist00" header: plistlib
    reads whatever lies there, CoreFoundation refuses an object before the
    objects' range (offset 8) and with it the file."""
    if not data.startswith(b"bplist00"):
        return False
    try:
        return read_binary(data)[1].in_header
    except Exception:
        return False


def xml_events(data, **handlers):
    """Runs expat over an XML file with handlers that get the names of the
    elements open around each event; False when it is binary or expat refuses
    it."""
    if data.startswith(b"bplist00"):
        return False
    parser = xml.parsers.expat.ParserCreate()
    open_elements = []

    def start(name, attributes):
        if "start" in handlers:
            handlers["start"](open_elements, name)
        open_elements.append(name)

    parser.StartElementHandler = start
    parser.EndElementHandler = lambda name: open_elements.pop()
    for event in ("CharacterDataHandler", "ProcessingInstructionHandler", "CommentHandler",
                  "StartDoctypeDeclHandler"):
        if event in handlers:
            setattr(parser, event, lambda *args, h=handlers[event]: h(open_elements, *args))
    try:
        parser.Parse(data, True)
    except xml.parsers.expat.ExpatError:
        return False
    return True


TEXT_ELEMENTS = ("string", "key", "integer", "real", "date", "data")


def markup_in_text(data):
    """An element, processing instruction or comment inside an element of
    text (a string, key, number, date or data): plistlib joins the text around
    it, CoreFoundation's readers stop at any "<" that does not open a CDATA
    section, then find no close tag there ("Close tag ... does not match open
    tag") or no CDATA ("improper CDATA opening")."""
    found = []
    in_text = lambda open_elements, *args: found.append(open_elements and open_elements[-1] in TEXT_ELEMENTS)
    return xml_events(data, start=in_text, ProcessingInstructionHandler=in_text, CommentHandler=in_text) and any(found)


def content_in_boolean(data):
    """Anything (white space too) between <true> and </true>, or <false> and
    </false>: plistlib ignores it, CoreFoundation expects the close tag at
    once ("Encountered non-empty <true>")."""
    found = []
    inside = lambda open_elements, *args: found.append(open_elements and open_elements[-1] in ("true", "false"))
    return xml_events(data, start=inside, CharacterDataHandler=inside, ProcessingInstructionHandler=inside,
                      CommentHandler=inside) and any(found)


def several_values(data):
    """More than one value inside <plist>: plistlib keeps the last,
    CoreFoundation refuses the file ("plist can only include one object")."""
    found = []
    value = lambda open_elements, name: found.append(open_elements == ["plist"])
    return xml_events(data, start=value) and sum(found) > 1


PLIST_ELEMENTS = {"plist", "dict", "array", "key", "string", "data", "date", "real", "integer", "true", "false"}


def unknown_element(data):
    """An element the property-list vocabulary does not have: plistlib skips
    it, CoreFoundation refuses the file ("Encountered unknown tag")."""
    found = []
    unknown = lambda open_elements, name: found.append(name not in PLIST_ELEMENTS)
    return xml_events(data, start=unknown) and any(found)


def bracket_in_doctype_literal(data):
    """A ">" or "[" inside the quoted identifiers of the DOCTYPE: expat reads
    past it, CoreFoundation ends the DOCTYPE at the first ">" (or takes "[" for
    an internal subset) and then meets the rest of the literal as text."""
    found = []

    def doctype(open_elements, name, system_id, public_id, has_internal_subset):
        found.append(any(c in (system_id or "") + (public_id or "") for c in ">["))
    return xml_events(data, StartDoctypeDeclHandler=doctype) and any(found)


def length_off_trailer(data):
    """The offset table does not end where the trailer begins: CoreFoundation
    requires the file's length to be the table's offset, its size and the
    32-byte trailer exactly."""
    if not data.startswith(b"bplist00") or len(data) < 40:
        return False
    t = data[-32:]
    count, table = int.from_bytes(t[8:16], "big"), int.from_bytes(t[24:32], "big")
    return len(data) != table + count * t[6] + 32


def stray_text(data):
    """Text other than white space between the elements of a plist, dict or
    array: CoreFoundation expects an open tag there and refuses the file."""
    if data.startswith(b"bplist00"):
        return False
    parser = xml.parsers.expat.ParserCreate()
    open_elements, found = [], []
    parser.StartElementHandler = lambda name, attributes: open_elements.append(name)
    parser.EndElementHandler = lambda name: open_elements.pop()

    def text(chars):
        if open_elements and open_elements[-1] in ("plist", "dict", "array") and chars.strip(" \t\r\n"):
            found.append(chars)
    parser.CharacterDataHandler = text
    try:
        parser.Parse(data, True)
    except xml.parsers.expat.ExpatError:
        return False
    return bool(found)


def unknown_entity(data):
    """A reference to an entity the file does not define: plistlib's expat
    skips it where a DOCTYPE names an external DTD, CoreFoundation refuses the
    file ("Encountered unknown ampersand-escape sequence")."""
    if data.startswith(b"bplist00"):
        return False
    parser = xml.parsers.expat.ParserCreate()
    skipped = []
    parser.SkippedEntityHandler = lambda name, is_parameter_entity: skipped.append(name)
    try:
        parser.Parse(data, True)
    except xml.parsers.expat.ExpatError:
        return False
    return bool(skipped)


# Files plistlib reads that CoreFoundation refuses, so the stand-in refuses them
# too: (reason, test of the file's bytes).
KNOWN_REFUSALS = [
    ("text between the elements of a plist, dict or array (CoreFoundation's XML reader expects an open tag: "
     "\"Encountered unexpected character ... while looking for open tag\")", stray_text),
    ("a binary object that runs past the start of the offset table (CoreFoundation's binary reader checks "
     "each object's end against it: \"binary data is corrupt\")", overruns_offset_table),
    ("a binary file whose length is not the offset table's end plus the 32-byte trailer (CoreFoundation's "
     "binary reader checks the length before reading anything)", length_off_trailer),
    ("a reference to an undefined entity (expat skips it where a DOCTYPE names an external DTD; CoreFoundation's "
     "XML reader knows only the five predefined entities and character references: \"Encountered unknown "
     "ampersand-escape sequence\")", unknown_entity),
    ("an element, processing instruction or comment inside a string, key, number, date or data (CoreFoundation's "
     "readers end the text at a \"<\" that opens no CDATA section and find no close tag there)", markup_in_text),
    ("more than one value inside <plist> (CoreFoundation: \"plist can only include one object\")", several_values),
    ("anything inside <true> or <false> (CoreFoundation: \"Encountered non-empty <true>\")", content_in_boolean),
    ("an element outside the property-list vocabulary (CoreFoundation: \"Encountered unknown tag\")",
     unknown_element),
    ("a \">\" or \"[\" inside the DOCTYPE's quoted identifiers (CoreFoundation ends the DOCTYPE at the first "
     "\">\", or takes \"[\" for an internal subset, and meets the rest as text)", bracket_in_doctype_literal),
    ("a binary object that starts inside the 8-byte header (CoreFoundation reads objects from offset 8 on "
     "and refuses one before it)", object_in_header),
]


def with_reals(record):
    """What the stand-in read, its infinite and NaN reals (null in JSON) put
    back where the record's "reals" says."""
    read = record["read"]
    for pointer, kind in record["reals"].items():
        *path, last = [p.replace("~1", "/").replace("~0", "~") for p in pointer.split("/")[1:]]
        container = read
        for step in path:
            container = container[int(step) if isinstance(container, list) else step]
        container[int(last) if isinstance(container, list) else last] = NAN if kind == "nan" else float(kind)
    return read


def main():
    dump, folders = sys.argv[1], sys.argv[2:]
    files = sorted(os.path.join(f, n) for f in folders for n in os.listdir(f))
    # One record a line, split on "\n" only: a text may hold other line breaks (U+0085, U+2028).
    output = subprocess.run([dump, *files], check=True, capture_output=True).stdout.decode()
    ours = {r["file"]: with_reals(r) for r in map(json.loads, output.split("\n")[:-1])}
    failures = 0
    for path in files:
        data = open(path, "rb").read()
        fmt = plistlib.FMT_BINARY if data.startswith(b"bplist00") else plistlib.FMT_XML
        try:
            theirs = read_binary(data)[0] if fmt == plistlib.FMT_BINARY else read_xml(data)
        except Exception as e:  # a file plistlib refuses: the stand-in may read it
            print(f"{path}: plistlib refuses it ({type(e).__name__}); the stand-in "
                  f"{'reads it' if ours[path] is not None else 'refuses it too'}")
            continue
        if not isinstance(theirs, dict):
            expected = None
        else:
            values, height = measure(theirs, {})
            expected = kept(theirs) if values <= MAX_VALUES and height <= MAX_DEPTH else None
        if ours[path] != expected:
            known = [reason for reason, applies in KNOWN_REFUSALS if ours[path] is None and applies(data)]
            if known:
                print(f"{path}: plistlib reads it; refused as CoreFoundation refuses it: {known[0]}")
                continue
            failures += 1
            print(f"{path}: the stand-in reads {json.dumps(ours[path], default=str)[:400]}\n"
                  f"  plistlib reads {json.dumps(expected, default=str)[:400]}")
    print(f"{len(files)} files, {failures} differing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
