#!/usr/bin/env python3
"""Known-answer vectors for the user pool's SRP-6a sign-in.

Written from the protocol alone (hashlib, hmac), apart from both C++ sides,
so the client and the fake identity service are each checked against it.
Run once; the output is checked in:

    python3 tools/srp_vectors.py > vondi_common/identity/tests/srp_vectors.json
"""
import base64
import hashlib
import hmac
import json
import time

N = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B"
    "302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE6"
    "49286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D"
    "670C354E4ABC9804F1746C08CA18217C32905E462E36CE3BE39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF695581718"
    "3995497CEA956AE515D2261898FA051015728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7D"
    "B3970F85A6E1E4C7ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C"
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF",
    16,
)
G = 2
INFO = b"Caldera Derived Key"


def pad_hex(value):
    """The service's padding: odd length gets one "0", a first digit of 8-f gets "00"."""
    text = format(value, "x")
    if len(text) % 2 == 1:
        return "0" + text
    if text[0] in "89abcdef":
        return "00" + text
    return text


def hex_hash(hex_text):
    return hashlib.sha256(bytes.fromhex(hex_text)).hexdigest()


K_MULT = int(hex_hash(pad_hex(N) + pad_hex(G)), 16)


def pool_name(pool_id):
    return pool_id.split("_", 1)[1]


def private_x(pool_id, user_id, password, salt):
    inner = hashlib.sha256((pool_name(pool_id) + user_id + ":" + password).encode()).hexdigest()
    return int(hex_hash(pad_hex(salt) + inner), 16)


def timestamp(epoch):
    t = time.gmtime(epoch)
    days = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
    months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    return "%s %s %d %02d:%02d:%02d UTC %d" % (
        days[t.tm_wday], months[t.tm_mon - 1], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year)


def derived_key(S, u):
    prk = hmac.new(bytes.fromhex(pad_hex(u)), bytes.fromhex(pad_hex(S)), hashlib.sha256).digest()
    return hmac.new(prk, INFO + b"\x01", hashlib.sha256).digest()[:16]


def seeded(label, i):
    return int(hashlib.sha256(("%s-%d" % (label, i)).encode()).hexdigest() * 8, 16) % N


def first_seed(label, accept):
    """The first deterministic exponent whose public value has the wanted hex form."""
    i = 0
    while True:
        value = seeded(label, i)
        if accept(format(pow(G, value, N), "x")):
            return value
        i += 1


def case(name, pool_id, user_id, password, salt_text, a, b, secret_block, epoch):
    salt = int(salt_text, 16)
    x = private_x(pool_id, user_id, password, salt)
    v = pow(G, x, N)
    A = pow(G, a, N)
    B = (K_MULT * v + pow(G, b, N)) % N
    u = int(hex_hash(pad_hex(A) + pad_hex(B)), 16)
    S_client = pow((B - K_MULT * pow(G, x, N)) % N, a + u * x, N)
    S_server = pow(A * pow(v, u, N), b, N)
    assert S_client == S_server
    key = derived_key(S_client, u)
    stamp = timestamp(epoch)
    message = pool_name(pool_id).encode() + user_id.encode() + base64.b64decode(secret_block) + stamp.encode()
    signature = base64.b64encode(hmac.new(key, message, hashlib.sha256).digest()).decode()
    return {
        "name": name,
        "poolId": pool_id,
        "userIdForSrp": user_id,
        "password": password,
        "salt": salt_text,
        "a": format(a, "x"),
        "b": format(b, "x"),
        "secretBlock": secret_block,
        "epochSeconds": epoch,
        "timestamp": stamp,
        "x": format(x, "x"),
        "verifier": format(v, "x"),
        "A": format(A, "x"),
        "B": format(B, "x"),
        "u": format(u, "x"),
        "S": format(S_client, "x"),
        "key": key.hex(),
        "signature": signature,
    }


def main():
    block = base64.b64encode(bytes(range(7, 7 + 48))).decode()
    odd_a = first_seed("odd-A", lambda h: len(h) % 2 == 1)
    high_a = first_seed("high-A", lambda h: len(h) % 2 == 0 and h[0] in "89abcdef")
    low_a = first_seed("low-A", lambda h: len(h) % 2 == 0 and h[0] in "1234567")
    cases = [
        # 2026-03-05 is a Thursday: a day below 10, printed without a leading zero.
        case("odd-length A, high-first-digit salt, single-digit day", "eu-west-2_Ab12Cd34", "0f3c2a10-user-a",
             "Correct horse 1", "c4f1e0a7b2", odd_a, seeded("b", 1), block, 1772672703),
        case("high-first-digit A, odd-length salt", "us-east-1_Zz9Yy8", "7b1e5d32-user-b",
             "p\u00e4ssw\u00f6rd!", "3ab", high_a, seeded("b", 2), block, 1767225600 + 40 * 86400 + 3600 * 13 + 7),
        case("plain lengths, salt with leading zero digits", "ap-southeast-2_Qq7", "user-c@example.test",
             "secret", "00000a1b2c3d", low_a, seeded("b", 3), block, 1793527199),
    ]
    forms = [c["A"] for c in cases]
    assert any(len(h) % 2 for h in forms)
    assert any(len(h) % 2 == 0 and h[0] in "89abcdef" for h in forms)
    assert any(c["timestamp"].split(" ")[2] == str(int(c["timestamp"].split(" ")[2])) and
               int(c["timestamp"].split(" ")[2]) < 10 for c in cases)
    out = {
        "N": format(N, "x"),
        "g": format(G, "x"),
        "k": format(K_MULT, "x"),
        "cases": cases,
    }
    print(json.dumps(out, indent=2))


if __name__ == "__main__":
    main()
