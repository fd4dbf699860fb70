#!/usr/bin/env python3
"""Checks tools/qlcrypt against independent implementations.

AES comes from python3-cryptography, SHA-1 from hashlib, the word CRC from a
bitwise register; the authentication key, the path identity and the command
envelope are computed here from the link's own description, on top of
those. Published vectors first (FIPS-197 C.1 and C.3, SP 800-38A F.2.1,
FIPS 180-1's two examples, the CRC check value), then random inputs with a
fixed seed.

Usage: qlcrypt_oracle.py QLCRYPT
"""
import hashlib
import random
import struct
import subprocess
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

QLCRYPT = sys.argv[1]
SEED = bytes.fromhex("c60220a0f88d96b11886bd1408e8a1d7bf43101b5704fbb3a0aa5609ff139cdb")
failures = 0


def run(*args, expect_ok=True):
    p = subprocess.run([QLCRYPT, *args], capture_output=True, text=True)
    if expect_ok and p.returncode != 0:
        raise SystemExit(f"qlcrypt {' '.join(args)} failed: {p.stderr}")
    return p.returncode, p.stdout.strip()


def check(name, got, want):
    global failures
    if got != want:
        failures += 1
        print(f"FAIL {name}: got {got} want {want}")


def cbc(key, data, encrypt):
    c = Cipher(algorithms.AES(key), modes.CBC(bytes(16)))
    op = c.encryptor() if encrypt else c.decryptor()
    return op.update(data) + op.finalize()


def crc_bitwise(start, words):
    crc = start
    for w in words:
        for byte in w.to_bytes(4, "big"):
            crc ^= byte << 24
            for _ in range(8):
                crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def auth_key():
    k = bytearray(SEED)
    for i in range(9, 233):
        k[i % 32] ^= k[(3 * i + 17) % 32]
    return bytes(k)


def uid(mac, name, count, time):
    h = hashlib.sha1(mac + name + struct.pack("<II", count, time)).digest()
    h0, h1 = struct.unpack(">II", h[:8])
    return ((h1 & 0x0FFF) | 0x6000) << 32 | h0


def envelope_cmd(key, iv, cmd, p1, p2):
    plain = struct.pack("<IIII", 1, cmd, p1, p2)
    n = len(plain)
    total = (n + 33) & ~15
    new_iv = struct.pack("<I", (struct.unpack("<I", iv[:4])[0] + 11) & 0xFFFFFFFF) + iv[4:]
    filler = iv[16 - (total - 18 - n):] if total - 18 - n else b""
    env = new_iv + struct.pack("<H", n) + plain + filler
    assert len(env) == total
    return cbc(key, env, True)


# --- published vectors -------------------------------------------------------
pt = bytes.fromhex("00112233445566778899aabbccddeeff")
check("FIPS-197 C.1", run("aes-cbc-enc", "000102030405060708090a0b0c0d0e0f", pt.hex())[1],
      "69c4e0d86a7b0430d8cdb78070b4c55a")
check("FIPS-197 C.3", run("aes-cbc-enc", bytes(range(32)).hex(), pt.hex())[1],
      "8ea2b7ca516745bfeafc49904b496089")
check("FIPS-197 C.3 inverse", run("aes-cbc-dec", bytes(range(32)).hex(), "8ea2b7ca516745bfeafc49904b496089")[1],
      pt.hex())
# SP 800-38A F.2.1: CBC-AES128 with IV 000102..0f. Our chain starts from zero,
# so the IV is folded into the first plaintext block.
sp_key = bytes.fromhex("2b7e151628aed2a6abf7158809cf4f3c")
sp_iv = bytes(range(16))
sp_pt = bytes.fromhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710")
sp_ct = ("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7")
folded = bytes(a ^ b for a, b in zip(sp_pt[:16], sp_iv)) + sp_pt[16:]
check("SP 800-38A F.2.1", run("aes-cbc-enc", sp_key.hex(), folded.hex())[1], sp_ct)
check("SP 800-38A F.2.2", bytes(a ^ b for a, b in zip(bytes.fromhex(run("aes-cbc-dec", sp_key.hex(), sp_ct)[1])[:16], sp_iv)).hex()
      + run("aes-cbc-dec", sp_key.hex(), sp_ct)[1][32:], sp_pt.hex())
check("SHA-1 abc", run("sha1", b"abc".hex())[1], "a9993e364706816aba3e25717850c26c9cd0d89d")
two = b"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
check("SHA-1 two blocks", run("sha1", two.hex())[1], "84983e441c3bd26ebaae4aa1f95129e5e54670f1")
check("CRC check value", run("crc32w", "ffffffff", "12345678")[1], "df8a8a2b")
check("CRC no words", run("crc32w", "89abcdef")[1], "89abcdef")

# --- random inputs ---------------------------------------------------------------
rng = random.Random(71)
for keylen in (16, 24, 32):
    for _ in range(8):
        key = rng.randbytes(keylen)
        data = rng.randbytes(16 * rng.randint(1, 8))
        check(f"aes-cbc-enc {keylen}", run("aes-cbc-enc", key.hex(), data.hex())[1], cbc(key, data, True).hex())
        check(f"aes-cbc-dec {keylen}", run("aes-cbc-dec", key.hex(), data.hex())[1], cbc(key, data, False).hex())
# Every padding case of SHA-1: lengths around the 55/56/64-byte boundaries.
for n in list(range(0, 130)) + [rng.randint(130, 2000) for _ in range(5)]:
    data = rng.randbytes(n)
    check(f"sha1 {n}", run("sha1", data.hex())[1], hashlib.sha1(data).hexdigest())
for _ in range(25):
    start = rng.getrandbits(32)
    words = [rng.getrandbits(32) for _ in range(rng.randint(0, 9))]
    check("crc32w", run("crc32w", f"{start:08x}", *[f"{w:08x}" for w in words])[1], f"{crc_bitwise(start, words):08x}")

check("authkey", run("authkey")[1], auth_key().hex())
for name in ("", "a", "LORPATH 1", "abcdefghijkl"):
    for _ in range(5):
        mac = rng.randbytes(6)
        count, time = rng.getrandbits(32), rng.getrandbits(32)
        got = run("uid", mac.hex(), name, str(count), str(time))[1]
        check(f"uid {name!r}", got, f"{uid(mac, name.encode(), count, time):016x}")
        assert 0x6000 <= int(got[:8], 16) <= 0x6FFF
# The IV's first word wraps without carrying into its fifth byte.
ivs = [bytes.fromhex("fffffff9" + "ee" * 12), bytes.fromhex("ffffffff" + "00" * 12)] + [rng.randbytes(16) for _ in range(20)]
for iv in ivs:
    key = rng.randbytes(16)
    cmd, p1, p2 = rng.getrandbits(32), rng.getrandbits(32), rng.getrandbits(32)
    got = run("envelope-cmd", key.hex(), iv.hex(), str(cmd), str(p1), str(p2))[1]
    check(f"envelope-cmd iv {iv.hex()}", got, envelope_cmd(key, iv, cmd, p1, p2).hex())

# --- refused input -----------------------------------------------------------------
for bad in (["aes-cbc-enc", "0011", "00" * 16], ["aes-cbc-enc", "00" * 16, "00" * 15], ["sha1", "abc"],
            ["crc32w", "ffffffff", "1234"], ["uid", "0102", "x", "1", "2"], ["envelope-cmd", "00", "00", "1", "2", "3"],
            ["nothing"]):
    code, _ = run(*bad, expect_ok=False)
    check(f"refuses {bad}", code, 1)

if failures:
    sys.exit(f"{failures} check(s) failed")
print("qlcrypt agrees with the oracles")
