#!/usr/bin/env python3
"""Checks the layering of src/.

Each folder of src/ is one layer, in this order from the bottom:
platform < model < rinex < orbits < decoders < plot < reports < app.
A file may include headers of its own layer and of the layers below it;
platform, at the bottom, may be included from every layer. Only src/app may
include Qt headers (<Q...>, <Qt...>). In the decoders and the user-interface
floors (platform, decoders, plot, reports, app) messages and byte input are
typed: no function there takes an untyped pointer (void*) parameter.

Inside decoders, each protocol has its folder (rtcm3, ubx, binex, greis, nmea,
rinex) beside the stream framework (stream/), with the loader and format
detection at the top of decoders. A protocol folder includes neither another
protocol's headers nor a top-level decoders header; stream/ includes neither
a protocol's headers nor a top-level one; the top may include all.

usage: check_layers.py SRC_DIR      exit 1 and one line per fault
       check_layers.py --self-test  checks the checker on made-up trees
"""

import os
import re
import sys
import tempfile

LAYERS = ["platform", "model", "rinex", "orbits", "decoders", "plot", "reports", "app"]
RANK = {name: i for i, name in enumerate(LAYERS)}
QT_LAYER = "app"
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
DECODER_PROTOCOLS = ("rtcm3", "ubx", "binex", "greis", "nmea", "rinex")
DECODER_FRAMEWORK = "stream"
QT_HEADER = re.compile(r"^Q[A-Za-z]")  # <QString>, <QtCore>, <QtGui/QPainter>
TYPED_MESSAGE_LAYERS = ("platform", "decoders", "plot", "reports", "app")
# A void* parameter: after "(" or "," or at the start of a wrapped line, and
# followed by its name (if any) and "," or ")" or the line's end.
VOID_PARAMETER = re.compile(r"(?:^|[(,])\s*(?:const\s+)?void\s*\*\s*\w*\s*(?:[,)]|$)")


def includes(path):
    """(line number, delimiter, header) of each #include of the file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


def included_parts(src, path, header):
    """Folders and name below src/ of a quoted include, taken as written
    ("model/x.h") or relative to the including file ("../model/x.h"); None
    when neither lies in a layer folder."""
    candidates = [header, os.path.relpath(os.path.join(os.path.dirname(path), header), src)]
    for candidate in candidates:
        parts = os.path.normpath(candidate).split(os.sep)
        if len(parts) > 1 and parts[0] in RANK:
            return parts
    return None


def decoders_room(parts):
    """Room of a path below src/decoders: "top" for a file directly in it,
    else its first sub-folder."""
    return "top" if len(parts) == 2 else parts[1]


def decoders_fault(room, target_room):
    """Why a decoders file of `room` may not include a header of
    `target_room`, or None when it may."""
    if room in DECODER_PROTOCOLS:
        if target_room == "top":
            return "a top-level decoders header, included from a protocol folder"
        if target_room in DECODER_PROTOCOLS and target_room != room:
            return f"of protocol folder {target_room}, included from protocol folder {room}"
    if room == DECODER_FRAMEWORK:
        if target_room == "top":
            return f"a top-level decoders header, included from {DECODER_FRAMEWORK}/"
        if target_room in DECODER_PROTOCOLS:
            return f"of protocol folder {target_room}, included from {DECODER_FRAMEWORK}/"
    return None


def untyped_parameters(path):
    """Line numbers of the file's declarations with a void* parameter."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            code = line.split("//", 1)[0]
            if VOID_PARAMETER.search(code):
                yield number


def check(src):
    faults = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            parts = rel.split(os.sep)
            if len(parts) < 2:
                faults.append(f"{rel}: a source file outside the layer folders")
                continue
            layer = parts[0]
            if layer not in RANK:
                faults.append(f"{rel}: folder '{layer}' is not in the layer order ({' < '.join(LAYERS)})")
                continue
            if layer in TYPED_MESSAGE_LAYERS:
                for number in untyped_parameters(path):
                    faults.append(f"{rel}:{number}: a void* parameter: give the call its own argument type")
            for number, delimiter, header in includes(path):
                if delimiter == "<" and QT_HEADER.match(header) and layer != QT_LAYER:
                    faults.append(f"{rel}:{number}: Qt header <{header}> outside src/{QT_LAYER}")
                    continue
                if delimiter != '"':
                    continue
                target_parts = included_parts(src, path, header)
                if target_parts is None:
                    continue
                target = target_parts[0]
                if RANK[target] > RANK[layer]:
                    faults.append(f'{rel}:{number}: "{header}" is of layer {target}, above {layer}')
                elif layer == "decoders" and target == "decoders":
                    why = decoders_fault(decoders_room(parts), decoders_room(target_parts))
                    if why:
                        faults.append(f'{rel}:{number}: "{header}" is {why}')
    return faults


def self_test():
    cases = [
        # (file below src, its text, expected number of faults)
        ("model/a.h", '#include "platform/message_sink.h"\n#include "model/b.h"\n#include <vector>\n', 0),
        ("app/view.cpp", "#include <QPainter>\n#include <QtWidgets/QWidget>\n#include \"plot/x.h\"\n", 0),
        ("plot/engine.cpp", '#include "decoders/d.h"\n#include "reports/page.h"\n', 1),
        ("platform/sink.h", '#include "model/epoch.h"\n', 1),
        ("orbits/o.cpp", "#include <QString>\n  #  include <QtCore>\n", 2),
        ("rinex/r.cpp", '#include "../decoders/loader.h"\n#include "text.h"\n', 1),
        ("util/u.h", "#include <vector>\n", 1),
        ("model/m.cpp", "// #include <QString>\n#include <queue>\n", 0),
        ("app/v.h", "int send(int id, const void* data);\nvoid post(void *p);\n", 2),
        ("plot/p.cpp", "// send(const void* data)\nauto* raw = static_cast<void*>(p);\n"
         "    void* block = ::operator new(64);\nvoid* allocate(int n);\n", 0),
        ("reports/r.h", "void write(int id,\n           const void* data);\nvoid f(int,\n       void*\n);\n", 2),
        ("decoders/d.h", "void feed(const void* bytes, int n);\n", 1),
        ("decoders/stream/hub.h", "    virtual void onRecord1(const void* record) = 0;\n"
         "using Handler = void (*)(Parser& parser, void* context);\n", 2),
        ("decoders/nmea/c.cpp", "    auto put = [&](Kind kind, const void* record, std::size_t size) {\n"
         "    const void* hit = std::memchr(p + i, '$', n - i);\nbool feed(std::span<const std::uint8_t> bytes);\n", 1),
        ("orbits/o.h", "void feed(const void* bytes, int n);\n", 0),
        # Rooms of decoders: protocol folders, the stream framework, the top.
        ("decoders/rtcm3/c.cpp", '#include "decoders/rtcm3/r.h"\n#include "decoders/stream/hub.h"\n'
         '#include "r.h"\n#include "model/m.h"\n', 0),
        ("decoders/ubx/u.cpp", '#include "decoders/rtcm3/r.h"\n#include "../binex/b.h"\n', 2),
        ("decoders/nmea/n.cpp", '#include "decoders/input_loader.h"\n#include "../input_format.h"\n', 2),
        ("decoders/stream/k.h", '#include "decoders/greis/g.h"\n#include "decoders/input_loader.h"\n'
         '#include "decoders/stream/ring.h"\n', 2),
        ("decoders/input_loader.cpp", '#include "decoders/rinex/c.h"\n#include "decoders/stream/s.h"\n'
         '#include "decoders/input_format.h"\n', 0),
        ("decoders/rinex/c.cpp", '#include "rinex/reader.h"\n#include "decoders/rinex/steps.h"\n', 0),
    ]
    failed = 0
    for rel, text, expected in cases:
        with tempfile.TemporaryDirectory() as src:
            path = os.path.join(src, rel)
            os.makedirs(os.path.dirname(path))
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            faults = check(src)
        if len(faults) != expected:
            failed += 1
            print(f"self-test {rel}: expected {expected} faults, got {faults}")
    return failed == 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return 0 if self_test() else 1
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip())
        return 2
    faults = check(os.path.abspath(argv[1]))
    for fault in faults:
        print(fault)
    if not faults:
        print(f"layers ok: {' < '.join(LAYERS)}; Qt only in src/{QT_LAYER}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
