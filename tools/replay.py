#!/usr/bin/env python3
"""Reads and edits replay files (.tcr) written by the game.

  replay.py info FILE            prints the header and the input counts
  replay.py flip FILE OUT [STEP] writes a copy with the steer of one riding step changed (default:
                                 the middle step), a well-formed file whose run no longer matches
                                 its recorded result: --verify-replay must refuse it (exit 1)
  replay.py craft FILE OUT KEY=VALUE...
                                 writes a resealed copy with fields replaced: mode, tutorial, result,
                                 result_step, frames, steps (that many still riding steps) and
                                 presses (JSON [[frame, step, "name"], ...], replacing them all),
                                 to build hostile replays for tests

The layout is the one of game/state/ReplayFile.cpp: "TCREPLAY", u16 version, u16 simulation,
fixed and varint fields, run-length encoded controls, presses, held frames, CRC-32.
"""
import struct
import sys
import zlib


def varint(b, i):
    v = shift = 0
    while True:
        c = b[i]
        i += 1
        v |= (c & 0x7F) << shift
        shift += 7
        if not c & 0x80:
            return v, i


def put_varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return out


def runs(b, i):
    count, i = varint(b, i)
    values = []
    for _ in range(count):
        v = struct.unpack_from("b", b, i)[0]
        n, i = varint(b, i + 1)
        values += [v] * n
    return values, i


def put_runs(values):
    pairs = []
    for v in values:
        if pairs and pairs[-1][0] == v:
            pairs[-1][1] += 1
        else:
            pairs.append([v, 1])
    out = put_varint(len(pairs))
    for v, n in pairs:
        out += struct.pack("b", v) + put_varint(n)
    return out


def parse(b):
    if b[:8] != b"TCREPLAY":
        raise SystemExit("not a replay file")
    if zlib.crc32(b[:-4]) != struct.unpack_from("<I", b, len(b) - 4)[0]:
        raise SystemExit("checksum mismatch")
    i = 8 + 2 + 2 + 24
    level, rider, mode, tutorial, unlocked, story_seen, result = b[i : i + 7]
    i += 7
    result_step, i = varint(b, i)
    clock, i = varint(b, i)
    i += 8
    frames, i = varint(b, i)
    head_end = i
    steps, i = varint(b, i)
    throttle, i = runs(b, i)
    steer, i = runs(b, i)
    info = dict(level=level, rider=rider, mode=mode, tutorial=tutorial, unlocked=unlocked,
                story_seen=story_seen, result=result,
                result_step=result_step, clock=clock, frames=frames, steps=steps)
    return info, head_end, throttle, steer, i


def craft(b, out, edits):
    import json
    info, head_end, throttle, steer, tail = parse(b)
    i = 8 + 2 + 2 + 24
    head = bytearray(b[:i])
    # level, rider, mode, tutorial, unlocked levels, story seen, result
    fixed = bytearray(b[i:i + 7])
    fixed[2] = int(edits.get("mode", fixed[2]))
    fixed[3] = int(edits.get("tutorial", fixed[3]))
    fixed[6] = int(edits.get("result", fixed[6]))
    j = i + 7
    _, j = varint(b, j)
    _, j = varint(b, j)
    pose = b[j:j + 8]
    body = head + fixed + put_varint(int(edits.get("result_step", info["result_step"])))
    body += put_varint(info["clock"]) + pose + put_varint(int(edits.get("frames", info["frames"])))
    if "steps" in edits:
        throttle = steer = [0] * int(edits["steps"])
    body += put_varint(len(throttle)) + put_runs(throttle) + put_runs(steer)
    splits, k = varint(b, tail)
    for _ in range(splits):
        _, k = varint(b, k)
    body += b[tail:k]
    # The presses as recorded, then the frames a full-screen ad held.
    count, h = varint(b, k)
    for _ in range(count):
        _, h = varint(b, h)
        _, h = varint(b, h)
        h += 1 + b[h]
    if "presses" in edits:
        presses = json.loads(edits["presses"])
        body += put_varint(len(presses))
        last = 0
        for frame, step, name in presses:
            raw = name.encode()
            body += put_varint(frame - last) + put_varint(step) + bytes([len(raw)]) + raw
            last = frame
    else:
        body += b[k:h]
    body += b[h:-4]
    open(out, "wb").write(bytes(body) + struct.pack("<I", zlib.crc32(bytes(body))))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "craft":
        craft(open(sys.argv[2], "rb").read(), sys.argv[3], dict(a.split("=", 1) for a in sys.argv[4:]))
        return
    if len(sys.argv) < 3 or sys.argv[1] not in ("info", "flip"):
        raise SystemExit(__doc__)
    b = open(sys.argv[2], "rb").read()
    info, head_end, throttle, steer, tail = parse(b)
    if sys.argv[1] == "info":
        print(" ".join(f"{k}={v}" for k, v in info.items()), f"bytes={len(b)}")
        return
    step = int(sys.argv[4]) if len(sys.argv) > 4 else len(steer) // 2
    steer[step] = -steer[step] if steer[step] else 127
    body = b[:head_end] + put_varint(len(throttle)) + put_runs(throttle) + put_runs(steer) + b[tail:-4]
    open(sys.argv[3], "wb").write(body + struct.pack("<I", zlib.crc32(body)))


if __name__ == "__main__":
    main()
