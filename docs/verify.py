#!/usr/bin/env python3
"""Checks a lucky-draw certificate (the JSON file) without the lucky-draw program.

Usage: python3 verify.py certificate.json

Recomputes every draw from its seed, its pool and its tick as docs/verify.md describes, and prints per
draw "一致" or what differs. Exit status 0 only when every draw agrees. Python 3 standard library only.
"""
import hashlib
import json
import sys


def be(value, size):
    return (value % (1 << (8 * size))).to_bytes(size, "big")


def pool_hash(pool):
    """SHA-256 of the pool by id: per person the id (8 bytes), the name's UTF-8 length (4 bytes), the name."""
    h = hashlib.sha256()
    for pid, name in pool:
        raw = name.encode("utf-8")
        h.update(be(pid, 8) + be(len(raw), 4) + raw)
    return h.hexdigest()


def commitment(seed, pool_hash_hex, prize_id, draw):
    return hashlib.sha256(seed + bytes.fromhex(pool_hash_hex) + be(prize_id, 8) + be(draw, 8)).hexdigest()


def picks(seed, tick, n, count):
    """Positions in the pool by id: SHA-256 in counter mode, unbiased by rejection, nobody twice."""
    count = min(count, n)
    limit = (1 << 64) // n * n if n else 0
    out, seen, i = [], set(), 0
    while len(out) < count:
        block = hashlib.sha256(seed + b"tick" + be(tick, 8) + be(i, 8)).digest()
        i += 1
        for k in range(4):
            value = int.from_bytes(block[8 * k:8 * k + 8], "big")
            if len(out) == count or value >= limit or value % n in seen:
                continue
            seen.add(value % n)
            out.append(value % n)
    return out


def check(stop, pools):
    """What differs in one stop, as texts (none: it agrees)."""
    differs = []
    pool = pools.get(stop["poolHash"])
    if pool is None:
        return ["证书中没有这次的奖池"]
    pool = sorted(((int(p[0]), str(p[1])) for p in pool), key=lambda p: p[0])
    if pool_hash(pool) != stop["poolHash"].lower():
        differs.append("奖池与奖池指纹不符")
    try:
        seed = bytes.fromhex(stop["seed"])
    except ValueError:
        seed = b""
    if len(seed) != 32:
        return differs + ["种子格式不对"]
    if commitment(seed, stop["poolHash"], int(stop["prizeId"]), int(stop["draw"])) != stop["commitment"].lower():
        differs.append("校验码与种子、奖池指纹、奖项和序号不符")
    winners = [(int(w[0]), str(w[1])) for w in stop["winners"]]
    expected = [pool[at] for at in picks(seed, int(stop["tick"]), len(pool), len(winners))]
    if winners != expected:
        names = "、".join(name for _, name in expected)
        differs.append("中奖名单与种子在第 %d 次跳动算出的不同（应为：%s）" % (int(stop["tick"]), names))
    return differs


def main(argv):
    if len(argv) != 2:
        print("用法：verify.py 证书.json")
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            cert = json.load(f)
        stops, pools = cert["stops"], cert["pools"]
    except (OSError, ValueError, KeyError, TypeError) as e:
        print("无法读取证书：%s" % e)
        return 2
    bad = 0
    for stop in stops:
        differs = check(stop, pools)
        label = "第 %d 次抽奖（%s 第 %d 轮）" % (int(stop["draw"]), stop["prize"], int(stop["round"]))
        print(label + "：" + ("不一致：" + "；".join(differs) if differs else "一致"))
        bad += bool(differs)
    print("全部 %d 次一致" % len(stops) if not bad else "%d 次中有 %d 次不一致" % (len(stops), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
